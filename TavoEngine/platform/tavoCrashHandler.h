#pragma once
// The crash handler.
//
// Start-up installs it with the program's path before anything that could
// crash runs. It reads the symbol file beside the program (the path with
// ".sym" appended, platform/tavoSymbolFile.h) and takes over the crash
// signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (an uncaught C++
// exception and a failed library check end in SIGABRT). The handler runs on
// an alternate stack, so a stack overflow is reported too.
//
// A crash writes one report, in the layout of the fatal report
// (core/tavoFatal.h) with the caption "EXCEPTION", to the debugger output
// (standard error) and appends it to "crash.dmp" in the dump folder,
// followed by the signal, the stack trace and the build tag:
//
//   Signal: <number> (<name>), code <si_code>
//   Stack:
//   <one line per frame>
//   Functions:                            (with a symbol file)
//   <address> <function> line <line>      (per frame in the program's code)
//   # Build: Linux <build number> (<origin tag>)
//
// The report's message names the exception and the faulting function:
//
//   (0xc0000005): ACCESS_VIOLATION Write 0x00000010
//   [Exception]
//   <instruction address> <function> line <line> (<function address>)
//
// ("Read" or "Write" and the accessed address only for an access
// violation). Addresses outside the program's own code (in a library) are
// not looked up: the symbol file does not cover them. A dump left from an earlier crash is kept and the new one
// appended; the next start uploads the file and deletes it once the backend
// has it (game/online/crashUpload.h). The process then ends with
// 128 + the signal number, never 0.
//
// The dump folder is the program's folder, or the folder the caller names
// (tests). Everything the handler needs (paths, symbol table, the stack
// unwinder) is prepared at installation; the handler itself makes
// async-signal-safe calls only, and one crash is reported at a time: a
// second thread that crashes meanwhile waits for the first to end the
// process, a crash inside the handler ends it at once.
//
// The alternate stack belongs to the installing thread. Other threads that
// may crash by overflowing their stack call `crashHandlerThreadInit` once
// when they start.
//
// Installation and removal: main thread, at start-up (tests remove it).

#include <cstdint>

constexpr const char* kCrashDumpName = "crash.dmp";

// programPath: the running program file. dumpFolder: null or "" = the
// program's folder. False when the handlers could not be installed.
bool        installCrashHandler(const char* programPath, const char* dumpFolder = nullptr);
void        uninstallCrashHandler();                  // the previous signal actions again
bool        crashHandlerActive();
bool        crashHandlerThreadInit();                 // an alternate stack for the calling thread
const char* crashDumpPath();                          // "" before installation

// What a crash reports, for the signal and its si_code.
uint32_t    crashExceptionCode(int signal, int code, bool nearStackPointer);
const char* exceptionName(uint32_t code);             // "UNKNOWN" for codes without a name
const char* crashSignalName(int signal);              // "SIGSEGV", ...; "SIG?" for others
constexpr int crashExitCode(int signal) { return 128 + signal; }
