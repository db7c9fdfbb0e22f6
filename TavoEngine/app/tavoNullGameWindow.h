#pragma once
// What the engine application and the frame driver need of the game window
// (app/tavoGameWindow.h), kept apart so that the application's own
// code does not depend on the window system.
//
// `CEngineApp::CreateGameWindow` is the window module's `createGameWindow`
// and `CEngineApp::MessageLoop` its `runMessageLoop`. A run without a
// display gets the null window: nothing is shown, the frames are still
// simulated and submitted to the null renderer, and the symbol
// "SYS_Headless" is "1", which data scripts read to decide what to do when
// nobody can see the game (the boot script ends a headless run once the
// boot is over).
//
// The mouse-inside flag (`mouseInsideClient`, `setMouseInsideClient`) is
// kept with the application object (core/tavoGameApp.h), where the input
// layer reads it.
//
// Main thread only.

#include "TavoEngine/core/tavoGameApp.h"

constexpr const char* kHeadlessSymbol = "SYS_Headless";

// True while the open game window is the null window (the run is headless).
bool gameWindowIsHeadless();
