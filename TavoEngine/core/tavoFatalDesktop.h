#pragma once
// What the fatal report and the help pages ask of the desktop
// (core/tavoFatal.h): a warning box with the report, whether a window
// system is up (help pages open only then), and opening a web page. The
// platform installs the first two (platform/tavoPlatformRegistrations.cpp)
// and the registry the third (util/tavoRegistry.cpp) when the program
// starts; with nothing installed no box is shown and no page is opened.
//
// Installed once, before main; read from any thread.

using FatalMessageBoxFn   = void (*)(const char* caption, const char* text);
using FatalWindowSystemFn = bool (*)();
using FatalOpenUrlFn      = bool (*)(const char* address);

void setFatalMessageBox(FatalMessageBoxFn show);
void setFatalWindowSystem(FatalWindowSystemFn up);
void setFatalOpenUrl(FatalOpenUrlFn open);
