// The key binding readers: the binding files (actions, keys and chord
// blocks, from the packs) and the saved bindings (JSON the backend hands
// back).

#include <string>

#include "TavoEngine/core/tavoStringBuilder.h"
#include "TavoEngine/input/tavoControllerBindings.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

constexpr char kFuzzActions[] = "data/gameScripts/keyBindings/fuzz.txt";
constexpr char kFuzzGlobal[]  = "data/gameScripts/keyBindings/fuzzGlobal.txt";

void resetBindings() {
    inputActionsResetForTest();
    keyBindingsResetForTest();
    keyStatesResetForTest();
    inputStateReset();
}

// Every key a table holds is a code of the key state.
bool keysInRange() {
    for (int i = 0; i < inputActionCount(); ++i)
        for (int slot = 0; slot < kActionKeySlots; ++slot) {
            const int key = inputAction(i)->keys[slot];
            if (key < 0 || key >= kKeyStateBits)
                return false;
        }
    return true;
}

std::string savedJson() {
    CStringBuilder out;
    writeBindingsJson(out);
    return out.CStr();
}

}  // namespace

bool fuzzKeyBindings(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    resetBindings();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, kFuzzActions))) return true;
    loadInputActions(kFuzzActions);
    loadChordBindings(EChordList::match, kFuzzActions);
    loadChordBindings(EChordList::global, kFuzzGlobal);
    bool kept = inputActionCount() <= kMaxInputActions && keysInRange();
    for (const EChordList list : {EChordList::match, EChordList::global})
        for (const CChordBinding& chord : chordBindings(list))
            for (const int key : chord.keys)
                kept = kept && key >= 0 && key < kKeyStateBits;
    // Every key pressed and released, the chords firing as they may; then
    // every action given every key.
    setKeySlot(0);
    for (int code = -1; code <= kKeyStateBits; ++code)
        onKeyEvent(code, false);
    for (int code = -1; code <= kKeyStateBits; ++code)
        onKeyEvent(code, true);
    kept = kept && getPlayerBindingBits(0) == 0;
    for (int action = 0; action < kMaxInputActions + 2; ++action)
        rebindActionKey(action, action & 1, (action * 7) % (kKeyStateBits + 8));
    kept = kept && keysInRange();
    resetBindings();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzSavedBindings(const uint8_t* data, size_t size) {
    resetBindings();
    loadKeyBindings();   // the game's own table
    loadBindingsJson(reinterpret_cast<const char*>(data), size);
    bool kept = keysInRange();
    // What is written reads back to the same bindings.
    const std::string written = savedJson();
    kept = kept && loadBindingsJson(written.data(), written.size()) && savedJson() == written;
    resetBindings();
    return kept;
}

// The controller bindings file with its includes ("@@ keyBindings/..."
// members); then a few pad frames through every button, paused and not,
// firing whatever was read.
bool fuzzControllerBindings(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    resetBindings();
    controllerBindingsResetForTest();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, kControllerBindingsFile))) return true;
    loadControllerBindings(kControllerBindingsFile);
    bool kept = true;
    for (const CControllerBinding& b : multiPressControllerBindings())
        kept = kept && b.retail && (b.keyWord & kCBindMultiPress) != 0;
    CNullPads pads;
    setPadBackEnd(&pads);
    setPadFocusQuery([] { return true; });
    setInputUsingMouseKeyboard(false);
    const uint32_t frames[] = {0x7fffu, 0u, 0x0600u, 0x0601u, 0x0040u, 0u};
    for (const uint32_t buttons : frames) {
        OsPadState s;
        s.buttons = buttons;
        pads.Set(0, s);
        updatePads();
    }
    for (int slot = -1; slot <= kControllerBindingSlots; ++slot) {
        enableControllerGroup("", slot);
        fireControllerBindings(kCBindA | kCBindPressed, slot);
    }
    setPadBackEnd(nullptr);
    controllerBindingsResetForTest();
    resetBindings();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}
