#pragma once
// The drawn-menu report: what the menus of the last drawn frame showed,
// written to a file for a program that drives this one from outside the
// process (the end-to-end tests, which click and type through the desktop's
// own input and read back what the screen holds).
//
// Off unless a file is named (`drawnReportSetFile`; the program's start-up
// takes it from the environment variable "QUORVEL_DRAWN_REPORT"). While on,
// every `drawMenus` records its text runs (tavoMenuText.h's draw log) and
// then hands the frame here. The report is plain text, one fact a line:
//
//   frame <n>                       the drawn frames counted so far
//   focus <item name>               the focused item ("-" for none)
//   input <1|0>                     whether the menus' next update takes the
//                                   pointer's presses (no ignore time, no
//                                   skipped frame, no asynchronous wait, the
//                                   mouse in use: tavoGameUi.h)
//   item <name> <l> <t> <r> <b>     a menu item that takes the pointer and
//                                   was drawn this frame, with its pointer
//                                   rectangle in window pixels (left, top,
//                                   right, bottom; y down), in draw order
//   text <item> <x> <y> <text>      a text run drawn this frame (its shadow
//                                   and outline copies left out): the item
//                                   that drew it ("-" when unknown), its
//                                   window pixel position, the text (line
//                                   breaks and control characters become
//                                   blanks)
//
// The file is replaced whole (written beside it under a temporary name,
// then renamed over it), so a reader never sees half a report: when the
// texts or items changed, and otherwise at most four times a second, so the
// frame count shows the program is still drawing.
//
// Main thread only, from the frame's draw.

#include <string>

struct CMenuDrawLog;

constexpr const char* kDrawnReportVariable = "QUORVEL_DRAWN_REPORT";

void drawnReportSetFile(const char* path);   // null or "": off
bool drawnReportOn();

// The report's text of one frame from its draw log and the drawn items.
std::string drawnReportText(unsigned frame, const CMenuDrawLog& log);

// `drawMenus` calls these around its draw: the first switches the draw log
// on, the second writes the report when it is due.
void drawnReportBeginFrame();
void drawnReportEndFrame();
