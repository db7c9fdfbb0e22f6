#pragma once
// Which keys are held, per player slot, and the players' action sets.
//
// Each of the 8 player slots has 160 key-state bits (bit n while key code n
// is held, input/tavoKeyNames.h) and a 64-bit action set: bit i while a key
// in one of action i's two slots (input/tavoInputActions.h) is held. The
// keyboard drives the key slot (input/tavoInputState.h `getKeySlot`); the
// player controller samples a slot's action set once per tick.
//
// Taps. Key events are drained at the start of a frame and a tick samples
// the actions afterwards, at most once a frame, so a key pressed and
// released between two samples (a quick tap, or a slow frame) would never
// be seen held. Each slot therefore also keeps the actions pressed since
// its last sample: a sample returns them with the held ones, as pressed
// for that tick, and forgets them, so the next sample sees them released.
//
//   setKeyBits(slot, code, released)   the key's bit, and the bit of every
//                                      action with that key in a slot, set
//                                      on press and cleared on release; a
//                                      press also marks the actions tapped.
//                                      Slots outside 0..7 and codes outside
//                                      1..159 change nothing.
//   getPlayerBindingBits(slot)         the actions held now (a look: the
//                                      taps stay)
//   samplePlayerBindingBits(slot)      the actions held now and those
//                                      pressed since the slot's last
//                                      sample, which it forgets: the one
//                                      read a tick makes of a slot
//   clearKeyStates()                   forgets every held key, action, tap
//                                      and modifier: the window calls it when
//                                      it loses or gains the keyboard focus
//                                      (releases during that time never
//                                      arrive) and a session start begins
//                                      from a clean keyboard
//   modifier mask                      the held modifiers (1 shift, 2 alt,
//                                      4 control), kept by the key events
//
// Main thread only.

#include <cstdint>

constexpr int kKeyStateWords = 5;     // 160 bits

void     setKeyBits(int slot, int code, bool released);
bool     isKeyDown(int slot, int code);             // false outside the slots and codes 1..159
uint64_t getPlayerBindingBits(int slot);            // 0 outside 0..7
uint64_t samplePlayerBindingBits(int slot);         // 0 outside 0..7
void     clearKeyStates();

uint32_t getModifierState();
void     setModifierBit(uint32_t bit, bool held);

void     keyStatesResetForTest();
