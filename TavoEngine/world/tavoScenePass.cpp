#include "TavoEngine/world/tavoScenePass.h"

#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

int g_passes = 0;

constexpr uint32_t kNotDrawn = kObjDead | kObjHidden | kObjDetail;

int drawList(CObjectList& list) {
    int drawn = 0;
    const int count = list.Count();
    for (int i = 0; i < count && i < list.Count(); ++i) {
        CPhysObj* object = list.At(i);
        if (object == nullptr || (object->flags & kNotDrawn) != 0) continue;
        object->Render(&object->renderMatrix);
        ++drawn;
    }
    return drawn;
}

}  // namespace

int worldDrawObjects() {
    ++g_passes;
    return drawList(objectList(kListAllObjects)) + drawList(objectList(kListAllObjects2));
}

int scenePassCount() {
    return g_passes;
}

void scenePassResetForTest() {
    g_passes = 0;
}
