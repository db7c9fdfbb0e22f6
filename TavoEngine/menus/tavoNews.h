#pragma once
// The news ticker's messages: the list the "news" command fills and the
// ticker (`_DrawNews`, tavoHudReadouts.h) scrolls.
//
//   news clear                        empties the list
//   news addMsg text [noSep]          a message without a link
//   news addLink text link [noSep]    a message with a link (opened by the
//                                     ticker only for http and https)
//   news request address              downloads a news page: its lines run
//                                     as console lines of the news origin
// Sub-commands in any letter case; a text of several words is one quoted
// token. A line with fewer than two tokens does nothing; an unknown
// sub-command or one with too few tokens is reported and changes nothing.
// The boot data adds the start screen's messages this way.
//
// A news page is the server's list of "news" lines. The download is the
// game's (it owns the HTTP client): it installs an `INewsDownloader`, whose
// finished download goes to `newsDownloadDone` (util/tavoExec.h), which
// runs a body only when it came over https from a verified server. A page
// may only fill the list: the news origin's allow-list holds "news clear",
// "addMsg" and "addLink", so a page cannot download another page or run
// anything else. A failed download changes nothing; nothing is reported
// when a download cannot be started (without a downloader: never).
//
// Measuring: the ticker lays messages out by their stored width and height.
// `newsMeasure` (font id, text scale) measures every message with the font
// `getFont` gives, whenever the list changed ("news" or `newsAddMessage`)
// since the last measuring, or the font or scale differ from that measuring
// (a new screen size changes the scale). A font that is not loaded measures
// nothing and leaves the list waiting for the next call. Messages placed in
// the list directly keep the sizes they were given until then.
//
// Main thread only.

#include <string>
#include <vector>

struct CNewsMessage {
    std::string text;
    std::string link;              // "" = none
    float       width  = 0.0f;     // as last measured
    float       height = 0.0f;
    bool        noSeparator = false;
};

// The list itself, in the order added.
std::vector<CNewsMessage>& newsMessages();

class INewsDownloader {
public:
    virtual ~INewsDownloader() = default;
    // Starts the download; false when it cannot be started.
    virtual bool Download(const char* /*address*/) { return false; }
};

void             installNewsDownloader(INewsDownloader* downloader);   // null: none
INewsDownloader& newsDownloader();

void newsAddMessage(const std::string& text, bool noSeparator, const std::string& link);
void newsClear();
const std::vector<CNewsMessage>& newsMeasure(int fontId, float textScale);
// Tests: no messages, nothing measured.
void newsResetForTest();
