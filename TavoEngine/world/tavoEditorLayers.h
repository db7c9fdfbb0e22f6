#pragma once
// Editor layers: the sixteen named layers level objects are sorted into.
//
// Each layer has a name, a visible flag and a pickable flag. Layer 0 is
// "default" from program start, the others are empty with both flags 0;
// the level's "editorLayers" block (world/tavoLevelObjects.h) is the only
// writer, and the level clear does not reset them. Names are looked up
// exactly (case matters); a name no layer has gives layer 0. World objects
// take their layer from their record's "EditLayer" key. The two flags are
// kept for the level editor; nothing in the game reads them.
//
// Main thread only.

#include <cstdint>

constexpr int kEditorLayerCount = 16;

int         editorLayerIndex(const char* name);            // first layer of that exact name, else 0
void        setEditorLayerName(int index, const char* name);   // indexes outside 0..15 are ignored
const char* editorLayerName(int index);                     // "" outside 0..15
void        setEditorLayerVisible(int index, bool on);      // indexes outside 0..15 are ignored
void        setEditorLayerPickable(int index, bool on);
bool        editorLayerVisible(int index);                  // false outside 0..15
bool        editorLayerPickable(int index);
void        editorLayersResetForTest();                     // "default", then 15 empty names; flags 0
