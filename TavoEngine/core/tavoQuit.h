#pragma once
// Ending the program at once.
//
// `quitNow` is how the program ends outside the normal shutdown: the "exit"
// console command, "/version" and "/uninstall" on the command line, the
// patcher and the relaunch of "exit restart". It never returns: the process
// ends inside the call with exit code 0 (a normal quit), so no console line
// after the one that asked runs, no further frame runs, and neither the
// shutdown steps (no leave message reaches a game server) nor static
// destructors run. In order:
//   1. the quit steps run, in the order they were registered: what a
//      module must finish so that nothing already written is lost (the
//      keyboard lighting is released, the replay being recorded is closed
//      whole, a headless run prints its summary line);
//   2. standard output, standard error and every other open stream are
//      flushed;
//   3. the process ends.
// The settings store needs no step: it is written, atomically, whenever a
// value changes. A quit step must not call `quitNow` (a nested call ends
// the process at once, without the remaining steps).
//
// The normal end is different: the window's quit lets the message loop
// return, and start-up's caller runs the shutdown sequence
// (app/tavoEngineRun.h).
//
// Tests that watch a quit run the code in a child process (a death test or
// the program itself) and read its exit code and output.
//
// Main thread only.

using QuitStep = void (*)();

[[noreturn]] void quitNow();
// The same for a run that cannot do what it was started for (a headless
// replay that cannot be played): it ends with that failure's exit code.
[[noreturn]] void quitWithCode(int code);

// Static registration from the owning module's source file.
void registerQuitStep(QuitStep step);

struct CQuitStepRegistrar {
    explicit CQuitStepRegistrar(QuitStep step) { registerQuitStep(step); }
};
