/*
 * Turns key presses and releases into one bit per key and one bit per action for each player slot,
 * all held in one static record. setKeyBits writes both sets together, and samplePlayerBindingBits
 * returns and uses up the slot's taps. The modifiers are a single mask shared by the slots, which
 * setKeyBits does not touch: the caller sets them through setModifierBit.
 */
#include "TavoEngine/input/tavoKeyStates.h"

#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoKeyNames.h"

namespace {

struct KeyStates {
    uint32_t keys[kBindingSlots][kKeyStateWords] = {};
    uint64_t actions[kBindingSlots]              = {};
    uint64_t tapped[kBindingSlots]               = {};   // pressed since the last sample
    uint32_t modifiers                           = 0;
};

KeyStates g_states;

bool slotInRange(int slot) {
    return slot >= 0 && slot < kBindingSlots;
}

bool codeInRange(int code) {
    // Code 0 is no key; the upper bound keeps code / 32 inside the slot's 5 words.
    return code > kKeyNone && code < kKeyStateBits;
}

}  // namespace

void setKeyBits(int slot, int code, bool released) {
    if (!slotInRange(slot) || !codeInRange(code))
        return;
    uint32_t& word = g_states.keys[slot][code / 32];
    // Code 99, for example, is bit 3 of word 3 (99 / 32 and 99 % 32).
    const uint32_t bit = 1u << (code % 32);
    word = released ? (word & ~bit) : (word | bit);
    uint64_t& set = g_states.actions[slot];
    const int count = inputActionCount();
    for (int i = 0; i < count; ++i) {
        const CInputAction& action = *inputAction(i);
        for (const int key : action.keys) {
            if (key != code)
                continue;
            // 1ull keeps the shift 64 bits wide for action indices from 32 up; the set has room
            // for 0..63.
            const uint64_t actionBit = 1ull << i;
            // A release leaves the tapped set alone, so a press that is already over still reaches
            // the next sample.
            set = released ? (set & ~actionBit) : (set | actionBit);
            if (!released)
                g_states.tapped[slot] |= actionBit;
        }
    }
}

bool isKeyDown(int slot, int code) {
    if (!slotInRange(slot) || !codeInRange(code))
        return false;
    return (g_states.keys[slot][code / 32] & (1u << (code % 32))) != 0;
}

uint64_t getPlayerBindingBits(int slot) {
    return slotInRange(slot) ? g_states.actions[slot] : 0;
}

uint64_t samplePlayerBindingBits(int slot) {
    if (!slotInRange(slot))
        return 0;
    const uint64_t bits = g_states.actions[slot] | g_states.tapped[slot];
    g_states.tapped[slot] = 0;
    return bits;
}

void clearKeyStates() {
    g_states = KeyStates();
}

uint32_t getModifierState() {
    return g_states.modifiers;
}

void setModifierBit(uint32_t bit, bool held) {
    g_states.modifiers = held ? (g_states.modifiers | bit) : (g_states.modifiers & ~bit);
}

void keyStatesResetForTest() {
    g_states = KeyStates();
}
