#pragma once
// Map and menu state kept by the map and menu commands.
//
//   loaded menus      the set of menu files that "loadmenu" added and
//                     "clearmenu" has not removed, kept as the folding name
//                     hashes of their file names. A menu's file name is its
//                     name with ".txt" appended unless the name holds a '.',
//                     so "Main" and "main.txt" are one menu. The set records
//                     what the commands were told, not what the menu layer
//                     shows.
//   current map name  the map the level loader loaded last (empty at start;
//                     the level clear changes it)
//   player starts     eight slots of a position and a set flag, filled by
//                     the level's "P_START" lines and cleared by the level
//                     clear; the player code reads them when it places a
//                     craft
//
// The commands live with what they act on (world/tavoMapCommands.cpp,
// world/tavoMenuCommands.cpp): "loadmenu" (true) and "clearmenu" (false)
// update the set through `setMenuLoaded`; the level loader and the level
// clear set the map name and the starts. `mapMenuStateReset` empties all
// three.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoMath.h"

uint32_t           menuFileHash(const char* name);     // hash of the file name derived from name
bool               isMenuLoaded(const char* name);     // false for null
void               setMenuLoaded(const char* name, bool loaded);

const std::string& getCurrentMapName();
void               setCurrentMapName(const char* name);   // null = empty

// Player starts.
constexpr int      kPlayerStartSlots = 8;
struct CPlayerStart {
    Vec3  position = {0.0f, 0.0f, 0.0f};
    bool  set      = false;
};
bool               setPlayerStart(int slot, const Vec3& position);   // false outside 0..7
const CPlayerStart& playerStart(int slot);                // slots outside 0..7 read as an unset start
void               clearPlayerStarts();

void               mapMenuStateReset();
