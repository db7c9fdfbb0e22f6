/*
 * Carries text messages to four ring-buffered windows or to the floating notices. Chat enters
 * through sendChatLine, which also writes it to a running replay recording, then passes
 * formatChatLine for the speaker checks and the suffix, and postChatLine, which shows the line or
 * queues it for a later tick. drainDelayedChatLines releases queued lines, and both routes end in
 * showChatLine, which decorates the line and has gameMessage pick the window. Windows, queue and
 * mute list sit in one shared state object.
 */
#include "TavoEngine/menus/tavoChatWindow.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/util/tavoSymbolJournal.h"

namespace {

struct ChatLogState {
    // The order must match the kChatWindow indices, because chatWindow() uses the index directly.
    CChatWindow windows[kChatWindowCount] = {
        {64, "_pchat_d_"},
        {512, "_gchat_d_"},
        {512, "_fchat_d_"},
        {128, "_lchat_d_"},
    };
    // Kept in order of arrival, not sorted by tick; drainDelayedChatLines takes lines from the
    // front.
    std::vector<ChatLine>    delayed;
    std::vector<std::string> muted;
};

// Built on first use, so a message sent during another file's static initialisation still finds
// the windows ready.
ChatLogState& chatLog() {
    static ChatLogState s;
    return s;
}

const char* lineSuffix(int type) {
    switch (type) {
    case kChatTeam:      return " (team)";
    case kChatWhisper:   return " (whisper)";
    case kChatSpectator: return " (spec)";
    case kChatSystem:    return " (system)";
    case kChatGlobal:
    case kChatFaction:
    case kChatPrivate:   return "";
    default:             return " (all)";
    }
}

// Without a game object chat counts as switched on. gameMessage asks this for global chat alone.
bool chatSwitchedOff() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && !app->options.chatEnabled;
}

bool isMuted(const char* speaker) {
    for (const std::string& pattern : chatLog().muted)
        if (wildcardMatch(speaker, pattern.c_str()))
            return true;
    return false;
}

// A line that reached its tick: decorated, into its window, and (for the
// chat window's own types) raised as a notice while notices are wanted.
void showChatLine(const char* line, int type) {
    CGameAppBase* app = getGameApp();
    std::string decorated = line;
    // The flag passed along is false for game log lines and true for the other types.
    if (app != nullptr)
        app->DecorateChatText(decorated, type != kChatLog);
    switch (type) {
    case kChatGlobal:  gameMessage(kMsgGlobalChat, "%s", decorated.c_str()); break;
    case kChatFaction: gameMessage(kMsgFactionChat, "%s", decorated.c_str()); break;
    case kChatPrivate: gameMessage(kMsgChatWindow, "%s", decorated.c_str()); break;
    case kChatLog:     gameMessage(kMsgGameLog, "%s", decorated.c_str()); break;
    default:
        // The window gets the decorated text, while the notice below gets the raw line.
        // kChatPrivate has its own case above because it shares this window but raises no notice.
        gameMessage(kMsgChatWindow, "%s", decorated.c_str());
        if (app != nullptr && app->ChatShowsInGame())
            gameMessage(kMsgNotice, "%s", line);
        break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// CChatWindow

void CChatWindow::MarkDirty() {
    // The symbol is written only on the change from clean to dirty, so a burst of lines between
    // two TakeDirty calls costs one symSet.
    if (dirty)
        return;
    dirty = true;
    symSet(dirtySymbol, "1");
}

void CChatWindow::AddLine(const char* text) {
    const char* line = text != nullptr ? text : "";
    if (static_cast<int>(lines.size()) < lineLimit) {
        writeIndex = 0;
        lines.emplace_back(line);
    } else {
        lines[static_cast<size_t>(writeIndex)] = line;
        if (++writeIndex >= lineLimit)
            writeIndex = 0;
    }
    MarkDirty();
}

void CChatWindow::Clear() {
    writeIndex = 0;
    lines.clear();
    MarkDirty();
}

bool CChatWindow::TakeDirty() {
    if (!dirty)
        return false;
    dirty = false;
    symSet(dirtySymbol, "0");
    return true;
}

std::u16string CChatWindow::BuildText() const {
    std::u16string out;
    size_t total = 0;
    for (const std::string& line : lines)
        total += line.size() + 1;
    out.reserve(total);
    const size_t count = lines.size();
    // The clamp keeps the start inside the vector, and with no lines the loop never runs, so the
    // remainder by count cannot divide by zero.
    const size_t start = std::min(static_cast<size_t>(writeIndex), count);
    for (size_t n = 0; n < count; ++n) {
        const std::string& line = lines[(start + n) % count];
        // The step through unsigned char keeps bytes from 0x80 up at 0x80 to 0xFF; a signed char
        // would be widened to 0xFF80 and above.
        for (const char c : line)
            out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
        out.push_back(u'\n');
    }
    return out;
}

CChatWindow& chatWindow(int index) {
    if (index < kChatWindowGlobal || index > kChatWindowGameLog)
        index = kChatWindowMain;
    return chatLog().windows[index];
}

// ---------------------------------------------------------------------------
// Messages

void gameMessage(int type, const char* format, ...) {
    char text[kGameMessageLimit + 1];
    va_list args;
    va_start(args, format);
    // Longer text is cut at kGameMessageLimit characters, and a null format gives an empty
    // message. Formatting comes before the routing, so it also happens for types that show
    // nothing.
    std::vsnprintf(text, sizeof text, format != nullptr ? format : "", args);
    va_end(args);

    switch (type) {
    case kMsgChatWindow:  chatWindow(kChatWindowMain).AddLine(text); break;
    case kMsgGlobalChat:
        if (!chatSwitchedOff())
            chatWindow(kChatWindowGlobal).AddLine(text);
        break;
    case kMsgFactionChat: chatWindow(kChatWindowFaction).AddLine(text); break;
    case kMsgGameLog:     chatWindow(kChatWindowGameLog).AddLine(text); break;
    case kMsgDropped:     break;
    default:
        // 0, 1 and 7 and up are notices of that kind.
        if (type >= 0)
            addNotice(type, text);
        break;
    }
}

void formatChatLine(const char* text, int lineType, int tick) {
    if (text == nullptr)
        text = "";
    // Game log lines skip the speaker checks, so a ':' in them has no special meaning.
    if (lineType == kChatLog) {
        postChatLine(tick, text, lineType, false);
        return;
    }
    // Only this shortened copy is searched, so a ':' further along belongs to the words and the
    // line counts as having no speaker.
    char head[kChatSpeakerScan + 1];
    std::snprintf(head, sizeof head, "%s", text);
    const char* colon = std::strchr(head, ':');
    if (colon == nullptr) {
        postChatLine(tick, text, lineType, false);
        return;
    }
    const std::string speaker(head, static_cast<size_t>(colon - head));
    CGameAppBase* app = getGameApp();
    // The checks run when a line arrives, not when it is shown; muting a name later does not
    // remove its lines from the delayed queue.
    if (isMuted(speaker.c_str()) || (app != nullptr && app->IsIgnoredSender(speaker.c_str())))
        return;
    if (lineType == kChatSpectator && (app == nullptr || !app->ShowSpectatorChat()))
        return;
    if ((lineType == kChatGlobal || lineType == kChatFaction) && app != nullptr &&
        app->IsChatFromIgnored(speaker.c_str()))
        return;

    // Taken from the full text, since head may be cut. "Ann:hi" with kChatTeam has its colon at
    // offset 3, leaves "hi" as words and becomes "Ann (team):hi".
    const char* words = text + (colon - head) + 1;
    char line[kChatLineLimit + 1];
    std::snprintf(line, sizeof line, "%s%s:%s", speaker.c_str(), lineSuffix(lineType), words);
    postChatLine(tick, line, lineType, false);
}

void sendChatLine(int lineType, int tick, const char* text) {
    if (text == nullptr)
        text = "";
    ISymbolJournal& replay = symbolJournal();
    const bool recorded = lineType < kChatSystem || lineType > kChatLog;
    // Recording comes before formatChatLine, so the replay holds the raw text, including lines
    // that the local mute or ignore lists then drop.
    if (recorded && replay.IsRecording()) {
        // Room for the longest header: record code, type, four tick bytes and length. Tick 300 is
        // stored as 2C 01 00 00.
        uint8_t head[7];
        size_t n = 0;
        head[n++] = tick == 0 ? kReplayRecordChat : kReplayRecordChatTimed;
        head[n++] = static_cast<uint8_t>(lineType);
        if (tick != 0) {
            const uint32_t value = static_cast<uint32_t>(tick);
            for (int i = 0; i < 4; ++i)
                head[n++] = static_cast<uint8_t>(value >> (8 * i));
        }
        // The cap makes the length fit its single byte; the text shown below is not cut by it.
        const size_t length = std::min(std::strlen(text), kChatRecordLimit);
        head[n++] = static_cast<uint8_t>(length);
        replay.Serialize(head, n);
        if (length > 0)
            replay.Serialize(const_cast<char*>(text), length);
    }
    formatChatLine(text, lineType, tick);
}

void postChatLine(int tick, const char* line, int lineType, bool forced) {
    if (line == nullptr)
        line = "";
    const int64_t now = static_cast<int64_t>(stepCounter);
    // Tick 0 means untimed. A line whose tick has already been reached is shown at once.
    if (tick != 0 && now < tick) {
        std::vector<ChatLine>& queue = chatLog().delayed;
        if (queue.size() < kDelayedChatLimit)
            queue.push_back({line, static_cast<uint8_t>(lineType), tick});
        return;
    }
    const CGameAppBase* app = getGameApp();
    // Timed lines and forced ones pass this test; forced has no other effect.
    if (tick == 0 && !forced && netServices().IsSpectating() && app != nullptr && app->IsInMatch())
        return;
    showChatLine(line, lineType);
}

void drainDelayedChatLines() {
    std::vector<ChatLine>& queue = chatLog().delayed;
    const int64_t now = static_cast<int64_t>(stepCounter);
    size_t due = 0;
    // Counts the due lines at the front and stops at the first that must wait: ticks 10, 20 and 50
    // at step 30 give 2.
    while (due < queue.size() && now >= queue[due].tick)
        ++due;
    if (due == 0)
        return;
    // The due lines leave the queue in one step, oldest first.
    std::vector<ChatLine> shown(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(due));
    // Erased before showing, so the loop below walks its own copy and does not depend on the queue
    // staying unchanged.
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(due));
    for (const ChatLine& line : shown)
        showChatLine(line.text.c_str(), line.type);
}

void chatLogUpdateLayout() {
    int width = 0, height = 0;
    getScreenSize(width, height);
    const float canvas = canvasHeight();
    // A screen 1080 high on a canvas of 720 gives 1.5; a canvas height of zero falls back to 1
    // instead of dividing by it.
    setNoticeLayoutScale(canvas > 0.0f ? static_cast<float>(height) / canvas : 1.0f);
    chatLog().delayed.clear();
}

// ---------------------------------------------------------------------------
// The mute list

void muteChatName(const char* name) {
    if (name != nullptr)
        chatLog().muted.emplace_back(name);
}

void unmuteChatName(const char* name) {
    std::vector<std::string>& muted = chatLog().muted;
    if (name == nullptr) {
        muted.clear();
        return;
    }
    // Compares the stored text exactly, without wildcards: "Bob*" is removed only by "Bob*". Names
    // added twice go together.
    muted.erase(std::remove(muted.begin(), muted.end(), std::string(name)), muted.end());
}

const std::vector<std::string>& chatMuteList() {
    return chatLog().muted;
}

const std::vector<ChatLine>& delayedChatLines() {
    return chatLog().delayed;
}

void chatLogResetForTest() {
    ChatLogState& s = chatLog();
    // The fields are set directly because Clear() would mark the window dirty and write its
    // symbol.
    for (CChatWindow& window : s.windows) {
        window.lines.clear();
        window.writeIndex = 0;
        window.dirty = false;
    }
    s.delayed.clear();
    s.muted.clear();
}
