#include "TavoEngine/input/tavoInputState.h"

#include "TavoEngine/input/tavoPadButtons.h"
#include "TavoEngine/net/tavoNetClient.h"
#include "TavoEngine/world/tavoLevel.h"

namespace {

struct PadFrame {
    uint32_t current  = 0;
    uint32_t previous = 0;
    int16_t  thumbs[4] = {0, 0, 0, 0};   // left x, left y, right x, right y
    bool     inUse    = false;
};

struct InputState {
    InputState() {
        for (int& user : padUsers) user = -1;
    }
    bool                              mouseKeyboard = true;
    PadFrame                          pads[kPadCount];
    bool                              paused[kInputPauseSlots] = {};
    int                               keySlot = 0;
    int                               padUsers[kPadUserSlots];
    uint32_t                          mouseMasks[2] = {0, 0};   // this frame, the one before
    bool                              cursorShown = true;
    std::string                       padFallback;
};

InputState& state() {
    static InputState s;
    return s;
}

bool padInRange(int pad) { return pad >= 0 && pad < kPadCount; }
bool pauseSlotInRange(int slot) { return slot >= 0 && slot < kInputPauseSlots; }
bool padUserSlotInRange(int slot) { return slot >= 0 && slot < kPadUserSlots; }

CLevelClearRegistrar g_clearPlayerPads(kLevelClearPlayerPads, inputClearLevel);

}  // namespace

bool inputUsingMouseKeyboard() {
    return state().mouseKeyboard;
}

void setInputUsingMouseKeyboard(bool on) {
    state().mouseKeyboard = on;
}

bool padButtonPressed(int button, int pad) {
    if (button < 1 || button > kPadButtonCount || !padInRange(pad)) return false;
    const uint32_t bit = 1u << button;
    const PadFrame& frame = state().pads[pad];
    return (frame.current & bit) != 0 && (frame.previous & bit) == 0;
}

void setPadButtons(int pad, uint32_t current, uint32_t previous) {
    if (!padInRange(pad)) return;
    state().pads[pad].current  = current;
    state().pads[pad].previous = previous;
}

namespace {
int16_t padThumb(int pad, int axis) {
    return padInRange(pad) ? state().pads[pad].thumbs[axis] : int16_t(0);
}
}  // namespace

int16_t getPadThumbLX(int pad) { return padThumb(pad, 0); }
int16_t getPadThumbLY(int pad) { return padThumb(pad, 1); }
int16_t getPadThumbRX(int pad) { return padThumb(pad, 2); }
int16_t getPadThumbRY(int pad) { return padThumb(pad, 3); }

void setPadThumbs(int pad, int16_t lx, int16_t ly, int16_t rx, int16_t ry) {
    if (!padInRange(pad)) return;
    int16_t* thumbs = state().pads[pad].thumbs;
    thumbs[0] = lx;
    thumbs[1] = ly;
    thumbs[2] = rx;
    thumbs[3] = ry;
}

void setPadInUse(int slot, bool inUse) {
    if (padInRange(slot)) state().pads[slot].inUse = inUse;
}

bool isPadInUse(int slot) {
    return padInRange(slot) && state().pads[slot].inUse;
}

uint32_t mouseButtonMask() {
    return state().mouseMasks[0];
}

uint32_t previousMouseButtonMask() {
    return state().mouseMasks[1];
}

void setMouseButtonMasks(uint32_t current, uint32_t previous) {
    state().mouseMasks[0] = current;
    state().mouseMasks[1] = previous;
}

bool isPlayerInputPaused(int slot) {
    return pauseSlotInRange(slot) && state().paused[slot];
}

void setPlayerInputPaused(int slot, bool paused) {
    if (pauseSlotInRange(slot)) state().paused[slot] = paused;
}

void clearPlayerInputPause() {
    for (bool& paused : state().paused) paused = false;
}

int getKeySlot() {
    return state().keySlot;
}

void setKeySlot(int slot) {
    state().keySlot = slot;
}

int padUserIndex(int slot) {
    return padUserSlotInRange(slot) ? state().padUsers[slot] : -1;
}

void setPadUserIndex(int slot, int user) {
    if (padUserSlotInRange(slot)) state().padUsers[slot] = user;
}

bool cursorWanted() {
    return state().cursorShown;
}

void setCursorWanted(bool shown) {
    state().cursorShown = shown;
}

const std::string& padFocusFallback() {
    return state().padFallback;
}

void setPadFocusFallback(const char* name) {
    state().padFallback = name != nullptr ? name : "";
}

void inputClearLevel() {
    const int local = netLocalPlayerIndex();
    setKeySlot(local);
    setPadUserIndex(local, 0);
}

void inputStateReset() {
    state() = InputState();
}
