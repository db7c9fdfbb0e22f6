#pragma once
// The chat windows and the game log: every message the game shows the
// player as text.
//
// Messages are routed by a message type (`gameMessage`):
//
//   0        a floating notice of kind 0 (tavoFloatingNotices.h)
//   1        the centred notice (kind 1)
//   2        the chat window
//   3        global chat (dropped while chat is switched off, "/nochat")
//   4        faction chat
//   5        the game log
//   6        nothing: the text is formatted and dropped
//   7 and up a floating notice of that kind
//
// The four windows (`chatWindow`, index 0 to 3) keep their newest lines in
// a ring: once full, a new line replaces the oldest. A window that changes
// sets its dirty symbol to "1"; the pane that draws it takes the flag
// (`TakeDirty`, which sets the symbol back to "0") and rebuilds its text.
//
//   0 chat window     64 lines    "_pchat_d_"
//   1 global chat    512 lines    "_gchat_d_"
//   2 faction chat   512 lines    "_fchat_d_"
//   3 game log       128 lines    "_lchat_d_"
//
// Chat lines have a line type (the sub-commands of "gamemsg" and the game
// server's `gmsg` pick it):
//
//   type  suffix         shown in                replay
//   0     " (all)"       chat window + notice    yes
//   1     " (team)"      chat window + notice    yes
//   2     " (whisper)"   chat window + notice    yes
//   3     " (spec)"      chat window + notice    yes   only while spectator chat is shown
//   4     " (system)"    chat window + notice    no
//   5     none           global chat             no    not from ignored speakers
//   6     none           faction chat            no    not from ignored speakers
//   7     none           chat window             no
//   8     (unformatted)  game log                no
//   9+    " (all)"       chat window + notice    yes
//
// "+ notice": while the game object says chat notices are wanted (a match
// is being played and no lobby menu is up) the line, before decoration, is
// also raised as a floating notice of kind 0.
//
// A chat line "speaker:words" (the speaker is the text before the first
// ':' within its first 139 characters) becomes "speaker<suffix>:words",
// cut to 255 characters. A line without a ':' is shown as it is. Lines
// from a speaker on the mute list (name patterns with '*' at either end)
// or on the game's ignore list are dropped.
//
// Lines stamped with a tick wait in the delayed queue until the match
// reaches that tick (`drainDelayedChatLines`, once a frame), so spectators
// and replays show them in step with the match. The queue holds at most
// 512 lines; a further one is dropped (a server may stamp lines with any
// tick). Every layout update empties it. While a game-server match is being
// watched as a spectator, untimed lines are dropped during the match.
//
// Peer text is only ever shown: it never becomes a format (texts reach
// `gameMessage` as the argument of "%s") nor a console line, and the
// game's decoration strips any reference tags it holds before a window
// sees it.
//
// While a replay is being recorded, chat of the types 0 to 3 and 9 and up
// is written to it (`sendChatLine`):
//   250, type, length, text                      tick 0
//   251, type, tick (32-bit little-endian), length, text
// with at most 255 bytes of text. The replay reader shows recorded chat
// through `formatChatLine`.
//
// The windows, the queue and the mute list live for the whole run; windows
// lose lines only through the clear sub-commands of "gamemsg".
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Message types.
constexpr int kMsgNotice        = 0;
constexpr int kMsgCentredNotice = 1;
constexpr int kMsgChatWindow    = 2;
constexpr int kMsgGlobalChat    = 3;
constexpr int kMsgFactionChat   = 4;
constexpr int kMsgGameLog       = 5;
constexpr int kMsgDropped       = 6;

// Chat line types.
constexpr int kChatAll          = 0;
constexpr int kChatTeam         = 1;
constexpr int kChatWhisper      = 2;
constexpr int kChatSpectator    = 3;
constexpr int kChatSystem       = 4;
constexpr int kChatGlobal       = 5;
constexpr int kChatFaction      = 6;
constexpr int kChatPrivate      = 7;
constexpr int kChatLog          = 8;

// Windows.
constexpr int kChatWindowMain    = 0;
constexpr int kChatWindowGlobal  = 1;
constexpr int kChatWindowFaction = 2;
constexpr int kChatWindowGameLog = 3;
constexpr int kChatWindowCount   = 4;

// Limits.
constexpr size_t kGameMessageLimit  = 511;   // characters of one message
constexpr size_t kChatSpeakerScan   = 139;   // where the speaker's ':' is looked for
constexpr size_t kChatLineLimit     = 255;   // a formatted line
constexpr size_t kChatRecordLimit   = 255;   // text bytes of a replay record
constexpr size_t kDelayedChatLimit  = 512;   // lines waiting for their tick

// Replay records.
constexpr uint8_t kReplayRecordChat      = 250;
constexpr uint8_t kReplayRecordChatTimed = 251;

class CChatWindow {
public:
    CChatWindow(int limit, const char* dirtySymbolName)
        : lineLimit(limit), dirtySymbol(dirtySymbolName) {}

    void           AddLine(const char* text);   // null reads as ""
    void           Clear();
    bool           TakeDirty();
    // Oldest line first, each followed by a line break; each byte one
    // 16-bit character.
    std::u16string BuildText() const;

    int                      lineLimit;
    int                      writeIndex = 0;    // the oldest line once full
    std::vector<std::string> lines;
    const char*              dirtySymbol;
    bool                     dirty = false;

private:
    void           MarkDirty();
};

// A line held back until its tick.
struct ChatLine {
    std::string text;
    uint8_t     type = 0;
    int         tick = 0;
};

// Window 0 for any index other than 1, 2 and 3.
CChatWindow& chatWindow(int index);

void gameMessage(int type, const char* format, ...) __attribute__((format(printf, 2, 3)));
void formatChatLine(const char* text, int lineType, int tick);          // null text reads as ""
void sendChatLine(int lineType, int tick, const char* text);
void postChatLine(int tick, const char* line, int lineType, bool forced);
void drainDelayedChatLines();
// The notice layout from the screen height (and the canvas height); the
// delayed queue is emptied.
void chatLogUpdateLayout();

// The mute list.
void muteChatName(const char* name);
void unmuteChatName(const char* name);      // null: every name
const std::vector<std::string>& chatMuteList();

const std::vector<ChatLine>& delayedChatLines();
// Windows, queue and mute list emptied, the dirty symbols left alone.
void chatLogResetForTest();
