/*
 * Keeps the ticker's message list and refreshes each message's stored size only when it may be out
 * of date. Console lines reach the list through the same add and clear functions that other code
 * calls, and both mark the sizes stale. The next measuring call with a non-empty list and an
 * available font then measures the whole list again. Download requests go to whichever downloader
 * is installed.
 */
#include "TavoEngine/menus/tavoNews.h"

#include "TavoEngine/core/tavoInstalled.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

// Adding and clearing set `needed`; a measuring remembers its font and
// scale, and a later call with others measures again.
struct NewsMeasureState {
    bool  needed   = false;
    bool  measured = false;
    int   fontId   = -1;
    float scale    = 0.0f;
};

NewsMeasureState g_measure;

CInstalled<INewsDownloader>& downloaderSlot() {
    static CInstalled<INewsDownloader> slot;
    return slot;
}

enum NewsSub : int32_t { kClear, kAddMsg, kAddLink, kRequest };

const CKeywordTable& newsSubCommands() {
    static const CKeywordTable table({{"clear", kClear}, {"addMsg", kAddMsg}, {"addLink", kAddLink}, {"request", kRequest}},
                                     -1);
    return table;
}

constexpr const char* kNewsUsage =
    "news clear | addMsg <text> [noSep] | addLink <text> <link> [noSep] | request <address>";

void newsCommand(CConsoleArgs& args, CBaseObject*) {
    // Token counts include "news" itself, so "news addLink A B noSep" has five tokens and the flag
    // is token 4. A break reaches the usage report below; a return skips it.
    if (!args.HasArgs(2)) return;
    switch (newsSubCommands().ValueOfName(args.Arg(1))) {
        case kClear:
            newsClear();
            return;
        case kAddMsg:
            if (!args.HasArgs(3)) break;
            newsAddMessage(args.Arg(2), args.HasArgs(4) && args.ArgIs(3, "noSep"), "");
            return;
        case kAddLink:
            if (!args.HasArgs(4)) break;
            newsAddMessage(args.Arg(2), args.HasArgs(5) && args.ArgIs(4, "noSep"), args.Arg(3));
            return;
        case kRequest:
            if (!args.HasArgs(3)) break;
            newsDownloader().Download(args.Arg(2));
            return;
        default:
            break;
    }
    args.UnknownArg(1, kNewsUsage);
}

// Must stay above the registrar, which takes it by reference while statics are constructed in
// order.
CFunctionCommand  g_newsRegCommand(newsCommand, false);
CConsoleRegistrar g_newsReg(g_newsRegCommand, "news", kNewsUsage);

}  // namespace

void installNewsDownloader(INewsDownloader* downloader) { downloaderSlot().Install(downloader); }
INewsDownloader& newsDownloader() { return downloaderSlot().Get(); }

std::vector<CNewsMessage>& newsMessages() {
    static std::vector<CNewsMessage> messages;
    return messages;
}

void newsAddMessage(const std::string& text, bool noSeparator, const std::string& link) {
    CNewsMessage message;
    message.text        = text;
    message.link        = link;
    message.noSeparator = noSeparator;
    newsMessages().push_back(message);
    g_measure.needed = true;
}

void newsClear() {
    newsMessages().clear();
    g_measure.needed = true;
}

const std::vector<CNewsMessage>& newsMeasure(int fontId, float textScale) {
    std::vector<CNewsMessage>& news = newsMessages();
    if (news.empty()) return news;
    const bool sameLook = g_measure.fontId == fontId && g_measure.scale == textScale;
    // With nothing marked stale and no earlier measuring, sizes set directly in the list are kept.
    // After a measuring at font 7, scale 1.0, a call with scale 1.5 measures again.
    if (!g_measure.needed && (!g_measure.measured || sameLook)) return news;
    float scale = textScale;
    const CFont* font = getFont(fontId, &scale);
    // Leaves `needed` and the remembered look as they were, so a later call tries again.
    if (font == nullptr) return news;
    for (CNewsMessage& m : news) font->MeasureText(m.text.c_str(), scale, m.width, m.height);
    g_measure.needed   = false;
    g_measure.measured = true;
    g_measure.fontId   = fontId;
    // Stores the caller's scale, not the local copy `getFont` may have changed; otherwise the
    // comparison above could fail on every call.
    g_measure.scale  = textScale;
    return news;
}

void newsResetForTest() {
    newsMessages().clear();
    g_measure = NewsMeasureState();
}
