#pragma once
// Input pushed into a program window through SDL, as a player's would
// arrive: key presses and releases on the window, and a virtual game
// controller's buttons and axes. The private X server has no window
// manager, so the window is raised and then given the focus, which it
// takes only once it is on the screen; `focusWatch` notes when it has.

#include <SDL.h>

#include <cstdint>

namespace sdl_input {

struct SKeyHold {
    int from, to;   // script ticks [from, to)
    int scancode;
};

enum class PadInput { button, axis };
struct SPadHold {
    int      from, to;   // script ticks [from, to)
    PadInput kind;
    int      index;      // SDL controller button or axis
    int16_t  value;
    int16_t  rest;
};

inline bool g_focusGained = false;

inline int focusWatch(void*, SDL_Event* e) {
    if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_focusGained = true;
    return 0;
}

inline void askForFocus(SDL_Window* window) {
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
    SDL_SetWindowInputFocus(window);
}

inline void pushKey(SDL_Window* window, int scancode, bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.windowID = SDL_GetWindowID(window);
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    e.key.keysym.sym = SDL_GetKeyFromScancode(e.key.keysym.scancode);
    SDL_PushEvent(&e);
}

inline void setPad(SDL_Joystick* pad, const SPadHold& h, bool on) {
    if (h.kind == PadInput::button)
        SDL_JoystickSetVirtualButton(pad, h.index, on ? 1 : 0);
    else
        SDL_JoystickSetVirtualAxis(pad, h.index, on ? h.value : h.rest);
}

// Closes and detaches the virtual controller (either may be absent).
inline void releaseVirtualPad(SDL_Joystick*& pad, int& device) {
    if (pad != nullptr) SDL_JoystickClose(pad);
    if (device >= 0) SDL_JoystickDetachVirtual(device);
    pad = nullptr;
    device = -1;
}

}  // namespace sdl_input
