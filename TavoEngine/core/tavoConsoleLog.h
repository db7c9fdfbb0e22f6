#pragma once
// The console language's debug log.
//
// Reports of the console language (parser errors, bad or unknown arguments,
// missing exec scripts, "msg") are formatted in full and handed to this one
// sink. The log is switched off by default: the text is then dropped and
// nothing reaches the player or the terminal. Switched on, each report is
// written to stderr on a line of its own.
//
// Whatever the switch says, the sink keeps a copy of the last report so that
// tests can check the exact texts (`lastConsoleReport`), and counts the
// reports since the last clear.
//
// Main thread only, like the rest of the console language.

#include <string>

void               consoleDebugLog(const char* text);            // null is ignored
void               consoleDebugLogf(const char* format, ...)     // formatted form, no length limit
                       __attribute__((format(printf, 1, 2)));
void               setConsoleDebugLog(bool on);                  // default off
bool               consoleDebugLogEnabled();

// Test hooks.
const std::string& lastConsoleReport();                          // "" when none since the clear
int                consoleReportCount();                         // reports since the clear
void               clearConsoleReports();
