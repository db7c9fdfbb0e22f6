#pragma once
// Fatal errors and help pages.
//
// A fatal error ends the program when one of its own checks finds something
// it cannot continue from: a window that cannot be created, a pack member
// that cannot be read, a console command registered twice, a record-hash
// collision, a memory self-test failure, a renderer error. `fatalError`
// writes one report to the debugger output (standard error), points the
// player at the help page of the failing subsystem and ends the process at
// once with `kFatalExitCode` (no stdio buffers are flushed and no static
// destructors run, so a half-broken program cannot make things worse on
// its way out). No report ever asks whether to go on.
//
// The report, between two lines of 80 '#':
//
//   Fatal #<n> at:
//   <source> line <line>
//
//   Condition:
//   <condition>
//
//   Message:
//   <message>
//
//   Pid: <pid>, Tid: <tid>
//
//   Build: <build number> (<origin tag>)
//
//   Callstack (base: 0x<load address>):
//
// <n> counts the reports of the run from 0. The message is cut to 2047
// characters; a missing text reads "(none)".
//
// Help pages: each subsystem has a page on the help site,
// "<site>/err/err<page>.html" with the pages 0-3 (renderer), 4 (sound
// device), 5 (pad library), 8 (memory self-test), 9 (files and the record
// database) and 10 (console and window). The page is opened with the
// message as its "desc" query value, percent-encoded (letters, digits and
// "-._~" kept, every other byte as "%XX"). A number without a page opens
// nothing. `openHelpPage` is the variant that opens the page and returns
// (a failed sound device is not fatal).
//
// The browser is only started for a player at a desktop: while a window
// system is up (the game window has started the video layer) and the
// environment does not hold QUORVEL_NO_HELP_PAGES. Tests, tools and
// headless runs therefore never start one. Either way the address is
// written to the debugger output after the report and kept for the tests
// (`lastHelpPageAddress`).
//
// `reportDialog` is the formatter under both: it writes a report with the
// given caption and, when asked, also shows it in a message box with one
// OK button (platform/tavoMessageBox.h).
//
// Any thread may report; reports are serialised by one lock, and a second
// report waits for the first. A fatal report that starts while its own
// thread is already reporting ends the process at once.

#include <cstdarg>
#include <cstddef>
#include <string>

// Help page numbers per subsystem. Renderer errors use 0-3.
enum FatalHelpPage : int {
    kHelpGraphics   = 0,
    kHelpSound      = 4,
    kHelpInput      = 5,
    kHelpStressTest = 8,
    kHelpFiles      = 9,
    kHelpConsole    = 10,
};

constexpr int         kFatalExitCode     = 3;
constexpr const char* kDefaultHelpSite   = "https://help.ostrelgames.com";
constexpr const char* kNoHelpPagesSwitch = "QUORVEL_NO_HELP_PAGES";

// condition: the failed check as text; source: the source file's name.
[[noreturn]] void fatalError(const char* condition, const char* source, int line, int helpPage,
                             const char* format, ...) __attribute__((format(printf, 5, 6)));
// Opens the help page (as the fatal error does) and returns; true when a
// browser was started.
bool              openHelpPage(const char* condition, const char* source, int line, int helpPage,
                               const char* format, ...) __attribute__((format(printf, 5, 6)));

// Writes a report (caption, condition, source, line, message) to the
// debugger output; with showBox also in a message box. False when a box was
// shown, true otherwise.
bool              reportDialog(const char* caption, const char* condition, const char* source, int line,
                               bool showBox, const char* format, va_list args);

// Formats into 8192 bytes and writes the text to the debugger output.
void              debugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Ends the process at once with kFatalExitCode.
[[noreturn]] void terminateNow();

// The origin tag of this build, as it appears in reports and crash dumps.
const char*       buildOriginTag();

// Help site and pages.
void              setHelpSiteAddress(const char* address);                 // null or "" = the default
std::string       helpSiteAddress();
std::string       helpPageAddress(int helpPage, const char* message);     // "" for a number without a page
bool              helpPagesMayOpen();                                      // a desktop and no switch
const std::string& lastHelpPageAddress();                                  // "" until a page was asked for
