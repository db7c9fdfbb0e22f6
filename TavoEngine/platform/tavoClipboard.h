#pragma once
// The desktop's text clipboard.
//
// The desktop clipboard belongs to the window system, so it exists only
// while the video layer runs: the game window (SDL) starts it when it opens
// its window and stops it when the window goes. `osClipboardAvailable`
// answers whether that is the case; without it (headless runs, tests,
// tools) the engine keeps its own in-process clipboard instead
// (util/tavoRegistry.h) and never calls the two operations below.
//
// Texts are UTF-8 and end at their first NUL, as the desktop expects.
//
// Main thread only (SDL's video calls are).

#include <string>

bool osClipboardAvailable();                      // a window system is up
bool osClipboardSetText(const char* text);        // false: refused or no window system
bool osClipboardGetText(std::string& out);        // false: cannot be read; "" when it holds no text
