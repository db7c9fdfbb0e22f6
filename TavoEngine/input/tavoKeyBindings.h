#pragma once
// Key bindings: the current binding slot.
//
// Bindings, menus, menu command scripts, animation scripts and state
// controllers run console lines on behalf of one player slot. Before they
// do, they make that slot the current binding, and lines read it back
// through the symbol "C_BINDING" (for example "playSoundForPlayer
// $C_BINDING ..."). Setting the slot that is already current changes
// nothing; setting another one remembers it and publishes it as the integer
// symbol "C_BINDING". The remembered slot starts at 0, as the platform
// symbols set "C_BINDING" to 0 at start-up.
//
// This is the key-binding module's stand-in: key state, actions, chords and
// pads come with the input subsystem, which replaces this file.
//
// Main thread only.

int  getCurrentBinding();             // the slot whose bindings are being run
void setCurrentBinding(int slot);     // publishes "C_BINDING" when the slot changes
