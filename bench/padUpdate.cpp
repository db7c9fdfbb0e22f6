// The cost of one frame's pad update: 32 pad slots, the local one read from
// one connected controller in pad mode whose A button and left stick change
// every frame (so each frame raises a press or a release through the key
// bindings), and four computer-driven slots stepping through staged
// frames. Measured with the controller behind the null pad back end and
// with a virtual game controller behind SDL's. The baseline is the bare
// read of that controller into a pad frame (`readPad`), without the slots,
// the edges and the input mode.

#include <benchmark/benchmark.h>

#include <SDL.h>

#include <memory>
#include <string>

#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoPads.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

constexpr int kComputerSlots[] = {3, 9, 17, 30};

void prepare(COsPads* pads) {
    inputStateReset();
    keyStatesResetForTest();
    setPadBackEnd(pads);
    setPadFocusQuery([] { return true; });
    setNetLocalPlayerIndex(0);
    setInputUsingMouseKeyboard(false);
}

void stageComputers(int frame) {
    for (const int slot : kComputerSlots) {
        setPadInUse(slot, true);
        CPadFrame staged;
        staged.buttons = (frame & 1) != 0 ? 1u << 2 : 0u;
        staged.lx = static_cast<int16_t>(frame * 37);
        stagePadFrame(slot, staged);
    }
}

void finish() {
    setPadBackEnd(nullptr);
    inputStateReset();
    keyStatesResetForTest();
    consoleCancelAll();
}

void BM_UpdatePadsNullController(benchmark::State& state) {
    CNullPads pads;
    prepare(&pads);
    int frame = 0;
    for (auto _ : state) {
        OsPadState s;
        s.buttons = (frame & 1) != 0 ? 1u << kOsPadA : 0u;
        s.axes[kOsPadLeftX] = static_cast<int16_t>((frame * 523) % 32767);
        pads.Set(0, s);
        stageComputers(frame);
        updatePads();
        benchmark::DoNotOptimize(getPadThumbLX(0));
        ++frame;
    }
    finish();
}
BENCHMARK(BM_UpdatePadsNullController);

// A virtual controller behind SDL's game controllers; skipped where SDL's
// controller layer or its virtual joysticks are missing.
struct SVirtualPad {
    std::unique_ptr<COsPads> pads;
    int                      device = -1;
    SDL_Joystick*            joystick = nullptr;
    std::string              error;

    SVirtualPad() {
        pads = osOpenSdlPads(error);
        if (!pads) return;
        device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                           SDL_CONTROLLER_BUTTON_DPAD_RIGHT + 1, 0);
        joystick = device >= 0 ? SDL_JoystickOpen(device) : nullptr;
        if (joystick == nullptr) error = SDL_GetError();
    }
    ~SVirtualPad() {
        if (joystick != nullptr) SDL_JoystickClose(joystick);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
    }
    bool Ready() const { return joystick != nullptr; }
    void Press(int frame) {
        SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_A, (frame & 1) != 0 ? 1 : 0);
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, static_cast<int16_t>((frame * 523) % 32767));
    }
};

void BM_UpdatePadsSdlController(benchmark::State& state) {
    SVirtualPad pad;
    if (!pad.Ready()) {
        state.SkipWithError(("no virtual game controller: " + pad.error).c_str());
        return;
    }
    prepare(pad.pads.get());
    int frame = 0;
    for (auto _ : state) {
        pad.Press(frame);
        stageComputers(frame);
        updatePads();
        benchmark::DoNotOptimize(getPadThumbLX(0));
        ++frame;
    }
    finish();
}
BENCHMARK(BM_UpdatePadsSdlController);

void BM_ReadPadOnlySdlController(benchmark::State& state) {
    SVirtualPad pad;
    if (!pad.Ready()) {
        state.SkipWithError(("no virtual game controller: " + pad.error).c_str());
        return;
    }
    prepare(pad.pads.get());
    int frame = 0;
    for (auto _ : state) {
        pad.Press(frame);
        pad.pads->Update();
        CPadFrame read;
        benchmark::DoNotOptimize(readPad(0, read));
        benchmark::DoNotOptimize(read.lx);
        ++frame;
    }
    finish();
}
BENCHMARK(BM_ReadPadOnlySdlController);

}  // namespace
