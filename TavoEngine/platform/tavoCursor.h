#pragma once
// The mouse cursor's visibility over the desktop window.
//
// `osShowCursor` shows or hides the pointer while it is over the program's
// window. Without a desktop window (a headless run) nothing is shown; the
// call is still counted, so tests can read what the input layer asked.
//
// Main thread only.

void osShowCursor(bool shown);

struct COsCursorLog {
    int  changes = 0;      // osShowCursor calls
    bool shown   = true;   // the last visibility asked for
};
const COsCursorLog& osCursorLog();
void osCursorResetForTest();
