#pragma once
// What the engine application and the frame driver need of the game window
// (core/loop/tavoGameWindow.h), kept apart so that the application's own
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
// The mouse-inside flag: mouse events drained by the frame driver set it,
// the window clears it when the pointer leaves the client area.
//
// Main thread only.

constexpr const char* kHeadlessSymbol = "SYS_Headless";

// The mouse pointer is inside the client area.
bool mouseInsideClient();
void setMouseInsideClient(bool inside);

// True while the open game window is the null window (the run is headless).
bool gameWindowIsHeadless();
