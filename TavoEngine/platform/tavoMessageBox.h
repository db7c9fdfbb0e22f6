#pragma once
// Message boxes: a caption and a text the player must see, shown when the
// program cannot go on as it should (a corrupt program file, a crash).
//
// With a desktop the box is a window of its own with one OK button. Without
// one (headless runs, tests) the null back end writes the box to standard
// error as "<caption>: <text>" and keeps the last box so tests can read it.
// Either way the call returns once the box is gone.
//
// Main thread only.

#include <string>

enum class MessageBoxIcon {
    error,
    warning,
};

void osShowMessageBox(const char* caption, const char* text, MessageBoxIcon icon);

// What the last box showed ("" when none since the clear).
struct COsMessageBoxRecord {
    std::string    caption;
    std::string    text;
    MessageBoxIcon icon  = MessageBoxIcon::error;
    int            shown = 0;
};
const COsMessageBoxRecord& osLastMessageBox();
void                       osClearMessageBoxes();
