#include "TavoEngine/world/tavoEditorLayers.h"

#include <string>

namespace {

struct Layers {
    std::string names[kEditorLayerCount];
    Layers() { names[0] = "default"; }
};

Layers& layers() {
    static Layers table;
    return table;
}

}  // namespace

int editorLayerIndex(const char* name) {
    const std::string text = name != nullptr ? name : "";
    for (int i = 0; i < kEditorLayerCount; ++i)
        if (layers().names[i] == text) return i;
    return 0;
}

void setEditorLayerName(int index, const char* name) {
    if (index < 0 || index >= kEditorLayerCount) return;
    layers().names[index] = name != nullptr ? name : "";
}

const char* editorLayerName(int index) {
    return index >= 0 && index < kEditorLayerCount ? layers().names[index].c_str() : "";
}

void editorLayersResetForTest() {
    layers() = Layers();
}
