/*
 * Holds a fixed table of layer names and flags behind one accessor; setters ignore an index
 * outside the table, while getters answer with an empty name or false for it.
 */
#include "TavoEngine/world/tavoEditorLayers.h"

#include <string>

namespace {

struct Layer {
    std::string name;
    uint8_t     visible  = 0;
    uint8_t     pickable = 0;
};

struct Layers {
    Layer entries[kEditorLayerCount];
    Layers() { entries[0].name = "default"; }
};

Layers& layers() {
    static Layers table;
    return table;
}

bool inRange(int index) {
    return index >= 0 && index < kEditorLayerCount;
}

}  // namespace

// A null name counts as the empty text, so it finds the first unnamed layer: 1 in a fresh table,
// not 0.
int editorLayerIndex(const char* name) {
    const std::string text = name != nullptr ? name : "";
    for (int i = 0; i < kEditorLayerCount; ++i)
        if (layers().entries[i].name == text) return i;
    return 0;
}

void setEditorLayerName(int index, const char* name) {
    if (!inRange(index)) return;
    layers().entries[index].name = name != nullptr ? name : "";
}

// The pointer leads into the layer's own string, so renaming that layer or resetting the table can
// leave it dangling.
const char* editorLayerName(int index) {
    return inRange(index) ? layers().entries[index].name.c_str() : "";
}

void setEditorLayerVisible(int index, bool on) {
    if (inRange(index)) layers().entries[index].visible = on ? 1 : 0;
}

void setEditorLayerPickable(int index, bool on) {
    if (inRange(index)) layers().entries[index].pickable = on ? 1 : 0;
}

bool editorLayerVisible(int index) {
    return inRange(index) && layers().entries[index].visible != 0;
}

bool editorLayerPickable(int index) {
    return inRange(index) && layers().entries[index].pickable != 0;
}

void editorLayersResetForTest() {
    layers() = Layers();
}
