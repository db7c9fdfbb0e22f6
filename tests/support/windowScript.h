#pragma once
// A scripted run of the program's window (programWindowTest.h): a list of
// steps that the game's own console queue drives, one call per tick. A
// step answers false to be called again next tick, true to hand over to
// the next one; a step that keeps answering false for a minute of play
// ends the run with a failure. Once the last step is done, or on a
// failure, the window is closed and the program's run returns.
//
//   SRun : window_script::Script { ...what the test notes... };
//   run.steps.push_back(window_script::waitFor(...));
//   window_script::start(run);   // then runProgram(...)
//
// `mark` is a drawn-frame count the steps wait from: `waitFor` sets it when
// its condition holds, `settleThen` waits that many drawn frames past it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "tests/support/programWindowTest.h"

namespace window_script {

constexpr int kStepTickLimit = 60 * 60;   // no step may wait longer than a minute of play

struct Script {
    std::vector<std::function<bool()>> steps;
    size_t      step   = 0;
    int         waited = 0;
    uint32_t    mark   = 0;
    std::string failure;
    bool        done = false;
    // Called every tick before the step (may be empty).
    std::function<void()> beforeStep;
    // What a stalled step's failure adds after "step N waited more than a
    // minute of play" (may be empty).
    std::function<std::string()> stallReport;
};

inline Script*& current() {
    static Script* script = nullptr;
    return script;
}

inline uint32_t drawnFrames() { return renderer::stats().frame; }

inline void finish(const std::string& failure) {
    current()->failure = failure;
    current()->done    = true;
    program_window::closeProgramWindow();
}

inline void stepCommand(CConsoleArgs&, CBaseObject*) {
    Script* run = current();
    if (run == nullptr || run->done) return;
    if (run->step >= run->steps.size()) {
        finish("");
        return;
    }
    if (run->beforeStep) run->beforeStep();
    if (run->steps[run->step]()) {
        ++run->step;
        run->waited = 0;
    } else if (++run->waited > kStepTickLimit) {
        finish("step " + std::to_string(run->step) + " waited more than a minute of play" +
               (run->stallReport ? run->stallReport() : std::string()));
        return;
    }
    consoleQueue("windowScriptStep");
}
inline CConsoleRegistrar g_windowScriptReg("windowScriptStep", stepCommand, false,
                                           "windowScriptStep: a window test's scripted steps, one per tick",
                                           ConsoleGate::localOnly);

// Starts driving the script from the first tick the program runs.
inline void start(Script& run) {
    current() = &run;
    consoleQueue("windowScriptStep");
}
inline void stop() { current() = nullptr; }

inline std::function<bool()> waitFor(std::function<bool()> condition) {
    return [condition] {
        if (!condition()) return false;
        current()->mark = drawnFrames();
        return true;
    };
}
inline std::function<bool()> settleThen(int frames, std::function<void()> action) {
    return [frames, action] {
        if (drawnFrames() - current()->mark < static_cast<uint32_t>(frames)) return false;
        action();
        current()->mark = drawnFrames();
        return true;
    };
}
inline std::function<bool()> once(std::function<void()> action) {
    return [action] {
        action();
        return true;
    };
}

}  // namespace window_script
