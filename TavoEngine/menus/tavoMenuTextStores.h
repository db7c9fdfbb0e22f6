#pragma once
// Downloaded texts the menus show: the FAQ and patch-notes pages and the
// news messages.
//
//   CTextStore     one page of downloaded text: its lines in order, a dirty
//                  flag set whenever new content arrives (the panes that
//                  show it clear it once they have laid the text out),
//                  `BuildText` writing the whole page as one 16-bit text
//                  with a line break after every line, and the line count
//   getFaqStore, getPatchNotesStore
//                  the FAQ store and the patch-notes store
//   newsMessages   the messages of the "news" command, each with its text,
//                  an optional link, the width and height measured in the
//                  last font and scale asked for (0 until measured) and a
//                  no-separator flag
//
// These are the stores' stand-ins until the pages and the news panel are
// built: the stores keep what they are given (by tests and, later, by the
// download code), nothing is downloaded or measured here.
//
// Main thread only.

#include <string>
#include <vector>

class CTextStore {
public:
    bool                     dirty = false;

    void                     SetLines(std::vector<std::string> lines);   // new content: dirty
    void                     AddLine(const std::string& line);            // new content: dirty
    void                     Clear();                                     // no lines, dirty
    void                     BuildText(std::u16string& out) const;        // each byte one character
    int                      LineCount() const { return static_cast<int>(lines_.size()); }
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

CTextStore& getFaqStore();
CTextStore& getPatchNotesStore();

struct CNewsMessage {
    std::string text;
    std::string link;              // "" = none
    float       width  = 0.0f;     // as last measured
    float       height = 0.0f;
    bool        noSeparator = false;
};

std::vector<CNewsMessage>& newsMessages();

// Tests: both stores and the news emptied, flags clear.
void menuTextStoresResetForTest();
