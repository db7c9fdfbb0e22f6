/*
 * Asks the drawable objects of both all-objects lists to render, then draws the level details and
 * the navigation debug view, and counts the passes.
 */
#include "TavoEngine/world/tavoScenePass.h"

#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoNavDebugDraw.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

int g_passes = 0;

// Detail templates (kept on clear) draw only through the detail pass;
// editor-only objects never draw in the game.
constexpr uint32_t kNotDrawn = kObjDead | kObjHidden | kObjDetail | kObjKeepOnClear | kObjEditorOnly;

int drawList(CObjectList& list) {
    int drawn = 0;
    const int count = list.Count();
    // The live count is tested too, because a Render may shorten the list. Objects appended during
    // the walk lie beyond the starting count and are not reached.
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
    const int drawn = drawList(objectList(kListAllObjects)) + drawList(objectList(kListAllObjects2));
    drawLevelDetails();
    CNavDebugDraw::Draw(getView());
    return drawn;
}

int scenePassCount() {
    return g_passes;
}

void scenePassResetForTest() {
    g_passes = 0;
}
