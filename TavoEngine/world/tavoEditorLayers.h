#pragma once
// Editor layers: the sixteen named layers level objects are sorted into.
//
// Layer 0 is "default" from program start; the others are named by the
// level's "editorLayers" block. Names are looked up exactly (case
// matters); a name no layer has gives layer 0. World objects take their
// layer from their record's "EditLayer" key. Clearing a level does not
// reset the layers.
//
// This is the level reader's stand-in until the "editorLayers" block is
// read: the table and its look-up, filled by `setEditorLayerName`.
//
// Main thread only.

constexpr int kEditorLayerCount = 16;

int         editorLayerIndex(const char* name);            // first layer of that exact name, else 0
void        setEditorLayerName(int index, const char* name);   // indexes outside 0..15 are ignored
const char* editorLayerName(int index);                     // "" outside 0..15
void        editorLayersResetForTest();                     // "default", then 15 empty names
