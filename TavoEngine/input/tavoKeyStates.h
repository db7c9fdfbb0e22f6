#pragma once
// Forgetting which keys are held.
//
// The input layer keeps the state of every key (held or not) and a word of
// held modifier keys. When the game window loses or regains the keyboard
// focus, or the application loses the activation, the releases of keys
// that were held meanwhile never reach the program; a session start begins
// from a clean keyboard too. `clearKeyStates` then clears the key state
// arrays and the held-key word, so no key stays "stuck".
//
// This is the input layer's stand-in until the key state is built: there is
// no key state yet, so clearing only counts the calls for the tests.
//
// Main thread only.

void clearKeyStates();
int  keyStateClearCount();        // calls since the start (or the last reset)
void keyStatesResetForTest();
