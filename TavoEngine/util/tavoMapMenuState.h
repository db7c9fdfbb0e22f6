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
//
// This is the commands' stand-in until "loadmap", "clearmap", "loadmenu"
// and "clearmenu" are built: `setMenuLoaded` is what "loadmenu" (true) and
// "clearmenu" (false) will update, `setCurrentMapName` is already the
// level loader's own call. `mapMenuStateReset` empties both.
//
// Main thread only.

#include <cstdint>
#include <string>

uint32_t           menuFileHash(const char* name);     // hash of the file name derived from name
bool               isMenuLoaded(const char* name);     // false for null
void               setMenuLoaded(const char* name, bool loaded);

const std::string& getCurrentMapName();
void               setCurrentMapName(const char* name);   // null = empty

void               mapMenuStateReset();
