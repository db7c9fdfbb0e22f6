#pragma once
// The player code's start-up services.
//
//   registerPlayerNetHandlers  registers the handlers of the network messages
//                              that carry player commands and notices
//                              (messages 18, 19, 20, 23, 26); once, at start-up
//   initPlayerInputActions     resolves the bit numbers of the player input
//                              actions from the key-binding table (boot)
//
// This is the player module's stand-in until players are built: there are
// no handlers and no actions yet, so both only record that they ran.
//
// Main thread only.

void registerPlayerNetHandlers();
bool playerNetHandlersRegistered();
void initPlayerInputActions();
bool playerInputActionsReady();
