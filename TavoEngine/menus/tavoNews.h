#pragma once
// The news ticker's messages: the list the "news" command fills and the
// ticker (`_DrawNews`, tavoHudReadouts.h) scrolls.
//
//   news clear                        empties the list
//   news addMsg text [noSep]          a message without a link
//   news addLink text link [noSep]    a message with a link (opened by the
//                                     ticker only for http and https)
// Sub-commands in any letter case; a text of several words is one quoted
// token. A line with fewer than two tokens does nothing; an unknown
// sub-command or one with too few tokens is reported and changes nothing.
// The boot data adds the start screen's messages this way.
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

void newsAddMessage(const std::string& text, bool noSeparator, const std::string& link);
void newsClear();
const std::vector<CNewsMessage>& newsMeasure(int fontId, float textScale);
// Tests: no messages, nothing measured.
void newsResetForTest();
