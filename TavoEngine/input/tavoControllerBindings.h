#pragma once
// Controller bindings: what the pad's buttons do beyond the key bindings.
//
// `controllerBindingsUpdate` (slot) runs the controller bindings of a
// player slot once a frame; the pad layer (input/tavoPads.h) calls it for
// the local player's slot after that slot's button edges went to the key
// bindings, unless a computer player drives the slot.
//
// This is the controller bindings' stand-in until they are built: there
// are no controller bindings; the calls are counted.
//
// Main thread only.

void controllerBindingsUpdate(int slot);

struct CControllerBindingsLog {
    int updates  = 0;      // controllerBindingsUpdate calls
    int lastSlot = -1;
};
const CControllerBindingsLog& controllerBindingsLog();
void controllerBindingsResetForTest();
