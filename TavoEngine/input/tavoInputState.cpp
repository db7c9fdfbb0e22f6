#include "TavoEngine/input/tavoInputState.h"

#include <set>
#include <utility>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/input/tavoPadButtons.h"
#include "TavoEngine/net/tavoNetClient.h"
#include "TavoEngine/world/tavoLevel.h"

namespace {

struct PadFrame {
    uint32_t current  = 0;
    uint32_t previous = 0;
};

struct InputState {
    InputState() {
        for (int& user : padUsers) user = -1;
    }
    bool                              mouseKeyboard = true;
    std::set<std::pair<int, uint32_t>> disabled;   // (slot, folded name hash)
    PadFrame                          pads[kPadCount];
    bool                              paused[kInputPauseSlots] = {};
    int                               keySlot = 0;
    int                               padUsers[kPadUserSlots];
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

bool isBindingEnabled(int slot, const char* bindingName) {
    if (bindingName == nullptr) return true;
    return state().disabled.count({slot, nameHashNoCase(bindingName)}) == 0;
}

void setBindingEnabled(int slot, const char* bindingName, bool enabled) {
    if (bindingName == nullptr) return;
    const std::pair<int, uint32_t> key{slot, nameHashNoCase(bindingName)};
    if (enabled)
        state().disabled.erase(key);
    else
        state().disabled.insert(key);
}

bool padButtonPressed(int button, int pad) {
    if (button < 1 || button > kPadButtonCount || !padInRange(pad)) return false;
    const uint32_t bit = 1u << button;
    const PadFrame& frame = state().pads[pad];
    return (frame.current & bit) != 0 && (frame.previous & bit) == 0;
}

void setPadButtons(int pad, uint32_t current, uint32_t previous) {
    if (!padInRange(pad)) return;
    state().pads[pad] = {current, previous};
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

void inputClearLevel() {
    const int local = netLocalPlayerIndex();
    setKeySlot(local);
    setPadUserIndex(local, 0);
}

void inputStateReset() {
    state() = InputState();
}
