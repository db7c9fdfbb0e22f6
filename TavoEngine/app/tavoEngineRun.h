#pragma once
// Program start-up and shutdown.
//
// `main` hands the command line over (`processSetArguments`) and calls
// `engineRun`, which runs the whole program and returns its exit code.
// Start-up is a fixed sequence; each step completes before the next starts,
// and later steps read what earlier ones set (settings before the window,
// the window before the renderer, boot scripts before the log-in screen).
// The steps that do game work go through the game's installed start-up
// services (app/tavoStartupServices.h) and installation
// (core/tavoInstallation.h).
//
// `engineRun` (argc, argv):
//   1. the program path goes to the settings store ("Exe"); the browser
//      command stays the desktop's launcher; the browser log-in's web
//      server is started;
//   2. the game's unit lists, the program file for its digest (the MD5 of
//      the program file, computed when first asked for), the crash handler, the settings object (`CGameSettings`,
//      never destroyed);
//   3. the application's `ParseCommandLine`: "/version" and the patcher's
//      relaunch and uninstall end the program here, before any window;
//   4. `CEngineApp::Run`.
//
// `CEngineApp::Run` (argc, argv, settings):
//    0 the start-up list of the graphics, sound and input layers' module
//      objects, with its registration check (tavoStartupModules.h)
//    1 JSON tables          2 network client reset    3 player net handlers
//    4 platform symbols     5 self-install and unpack: a program file that
//                             cannot be read shows "Corrupt Executable" and
//                             ends start-up (exit code kExitCorruptProgram)
//    6 settings load: mounts "varnBase.tpk" and reads "config.txt"; without
//      the base pack nothing can run (fatal error, files help page)
//    7 version step (slot 1)  8 pad library   9 clocks   10 key bindings
//   11 C-runtime random seed from the time of day
//   12 `ParseCommandLine` again (every option acts twice)
//   13 screen size   14 view defaults from the settings
//   15 the game window and the renderer: a window that cannot be made ends
//      start-up (exit code kExitStartupFailed)
//   16-19 frame vertex ring, ground probes, text pools, navigation
//   20 language 0    21 mouse at (0, 0) (the input handler is installed)
//   22 "defaultMaterial.mtl"   23 boot scripts (slot 3)
//   24 queue "menucmd MP_LoadLoginBackdrop" (runs at the end of the first tick)
//   25 version file request   26 the memory self-test switched on, then
//      the message loop, until the window's quit
//   27 a map still loaded cleared through the game object's `ClearMap`
//      (its objects hold what the shutdown frees)
//   28 menucmd scripts forgotten (slot 6)   29 `engineShutdown`
//   30 the data counted as not loaded (a later run in the same process
//      loads it again)   31 the start-up list released backwards
// and returns 0 (a normal quit). A quit through `quitNow` (core/tavoQuit.h:
// "exit", "/version", the patcher) ends the process inside that call
// instead, without the shutdown.
//
// `engineShutdown`: what holds materials goes before them (the 3-D menu
// elements, the menus, the decal types, the cached models), then the
// materials, the fonts and every cached texture; the game window closed,
// the record database destroyed with every record (its lookups forgotten),
// then the current game left (`netLeaveGame`: the leave message, sockets
// shut).
//
// The game data proper is not loaded here: once the backend reports the
// log-in as authorized, the clocks start the patch check, whose end runs
// the application's `LoadData`.
//
// Exit codes: 0 after a normal quit; kExitCorruptProgram and
// kExitStartupFailed when start-up stops; fatal errors end the process with
// their own code (core/tavoFatal.h). Every failure path is non-zero.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoDigest.h"

constexpr int         kExitCorruptProgram   = 2;
constexpr int         kExitStartupFailed    = 4;
constexpr const char* kCorruptCaption       = "Corrupt Executable";
constexpr const char* kDownloadSiteAddress  = "https://www.ostrelgames.com/quorvel";

int            engineRun(int argc, const char* const* argv);
void           engineShutdown();

// The MD5 of the program file, all zero when it could not be read (the
// game-server join message carries it). The file is hashed once, at the
// first call, not at start-up.
const uint8_t* programDigest();

// The text of the "Corrupt Executable" box.
const char*    corruptProgramText();
