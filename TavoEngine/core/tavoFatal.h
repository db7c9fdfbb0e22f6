#pragma once
// Fatal errors.
//
// A fatal error ends the program when one of its own checks finds something
// it cannot continue from: a window that cannot be created, a pack member
// that cannot be read, a console command registered twice, a record-hash
// collision, a memory self-test failure, a renderer error. `fatalError`
// writes one report to standard error and ends the process at once with
// exit code 3 (no stdio buffers are flushed and no static destructors run,
// so a half-broken program cannot make things worse on its way out).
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
// Each subsystem has its help page (the page the player is pointed at for
// the problem); the caller names it with `FatalHelpPage`.
//
// Any thread may call it; reports are serialised.

// Help page numbers per subsystem. Renderer errors use 0-3.
enum FatalHelpPage : int {
    kHelpGraphics   = 0,
    kHelpSound      = 4,
    kHelpInput      = 5,
    kHelpStressTest = 8,
    kHelpFiles      = 9,
    kHelpConsole    = 10,
};

// condition: the failed check as text; source: the source file's name.
[[noreturn]] void fatalError(const char* condition, const char* source, int line, int helpPage,
                             const char* format, ...) __attribute__((format(printf, 5, 6)));

// The origin tag of this build, as it appears in reports.
const char* buildOriginTag();
