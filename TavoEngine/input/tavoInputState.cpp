/*
 * Stores small pieces of shared input state in one object and hands them out through plain getters
 * and setters. The pause flags are range-checked on reading and on writing, while the key slot is
 * stored unchecked, so code that indexes with it must test the range first. The level clear
 * reaches inputClearLevel through a static registrar.
 */
#include "TavoEngine/input/tavoInputState.h"

#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/world/tavoLevel.h"

namespace {

struct InputState {
    bool                              paused[kInputPauseSlots] = {};
    int                               keySlot = 0;
    uint32_t                          mouseMasks[2] = {0, 0};   // this frame, the one before
    bool                              cursorShown = true;
    std::string                       padFallback;
};

InputState& state() {
    static InputState s;
    return s;
}

bool pauseSlotInRange(int slot) { return slot >= 0 && slot < kInputPauseSlots; }

CLevelClearRegistrar g_clearPlayerPads(kLevelClearPlayerPads, inputClearLevel);

}  // namespace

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
    // The range test must stay first: it keeps a slot such as -1 or 8 from indexing the array.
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
    const int local = netServices().LocalPlayerIndex();
    setKeySlot(local);
    setPadUserIndex(local, 0);
}

void inputStateReset() {
    // Assigning a fresh object takes the start values from the member initialisers, so a new field
    // is reset without a change here.
    state() = InputState();
    padsResetForTest();
}
