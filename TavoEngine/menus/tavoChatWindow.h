#pragma once
// Chat lines shown in the chat window.
//
//   formatChatLine  (text, line type, tick) formats a chat line (speaker,
//                   the suffix of its type, the words) and posts it to the
//                   window of its type; a tick above 0 holds the line until
//                   the match reaches that tick. The replay reader calls it
//                   for recorded chat, and so does the chat that is sent.
//
// This is the chat window's stand-in until the chat window is built:
// nothing is drawn; every line handed over is kept, in order, in
// `chatWindowLines` so tests can read what would have been shown.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

void formatChatLine(const char* text, int lineType, uint32_t tick);   // null text reads as ""

struct CChatWindowLine {
    std::string text;
    int         lineType = 0;
    uint32_t    tick     = 0;
};
const std::vector<CChatWindowLine>& chatWindowLines();
void chatWindowResetForTest();
