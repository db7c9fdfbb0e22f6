/*
 * Turns the world's object lists into one drawn frame. A single file-level state carries the work:
 * gathering fills a fixed pointer array, the scene pass walks it, and a `Render` call may queue a
 * later draw that the same pass runs once the decals are done. The order of steps matters, since
 * culling reads the frustum that the camera step sets, and the console line must post its text
 * before the screen messages are drawn. The log counters are updated along the way and read
 * through one accessor.
 */
#include "TavoEngine/gfx/tavoFrameRenderer.h"

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoPostFilters.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/gfx/tavoScreenMessages.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelObjects.h"
#include "TavoEngine/world/tavoNavDebugDraw.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoObjectRef.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

// Skipped outright by the scene pass: dead, the level's detail templates,
// hidden.
constexpr uint32_t kSceneSkipped = kObjDead | kObjKeepOnClear | kObjHidden;

// The console line's place and look, in 2-D view pixels (y upwards).
constexpr float kConsoleTextX         = 13.0f;
// On a screen 720 pixels high the text is posted at y 687, between the rectangle's edges at 665
// and 689.
constexpr float kConsoleTextFromTop   = 33.0f;
constexpr float kConsoleRectInset     = 8.0f;
constexpr float kConsoleRectLowFromTop  = 55.0f;
constexpr float kConsoleRectHighFromTop = 31.0f;
constexpr Vec4  kConsoleRectColour    = {0.1f, 0.1f, 0.1f, 0.8f};
constexpr double kCursorBlinksPerSecond = 5.0;   // on and off: 2.5 Hz

// One queued deferred draw; it drops its object when the object goes away.
struct DeferredDraw {
    CObjectRef<CDrawableObject> object;
    // A copy made when the draw is queued, so the caller's matrix may change or go away before it
    // is used.
    Matrix4                     transform;
};

struct FrameState {
    CFrameRendererLog                          log;
    // Plain pointers, refilled every frame. Slots from `drawCount` on may still hold objects of an
    // earlier frame and must not be read.
    CPhysObj*                                  drawArray[kMaxFrameObjects] = {};
    int                                        drawCount = 0;
    std::vector<std::unique_ptr<DeferredDraw>> deferred;
};

FrameState g_frameState;

// The limit covers both lists together: with 4000 objects in the first and 200 in the second, only
// 96 of the second are taken. Null slots are passed over and use up no place.
void gather() {
    FrameState& s = g_frameState;
    s.drawCount = 0;
    for (const EObjectList list : {kListAllObjects, kListAllObjects2}) {
        const CObjectList& objects = objectList(list);
        const int count = objects.Count();
        for (int i = 0; i < count && s.drawCount < kMaxFrameObjects; ++i) {
            CPhysObj* object = objects.At(i);
            if (object != nullptr) s.drawArray[s.drawCount++] = object;
        }
    }
    s.log.gathered = s.drawCount;
}

// The always-visible test returns first, so it wins over the editor-only flag when an object
// carries both. For the rest, the sphere is taken from the render matrix, which must be current
// when this is called.
bool inView(CPhysObj* object, const CFrustum& frustum) {
    if ((object->flags & kObjAlwaysVisible) != 0) return true;
    Vec3  centre;
    float radius = 0.0f;
    if ((object->flags & kObjTunedSphere) != 0) {
        Vec4 sphere = {0.0f, 0.0f, 0.0f, 0.0f};
        object->GetWorldBoundingSphere(&sphere, &object->renderMatrix);
        centre = {sphere.x, sphere.y, sphere.z};
        radius = sphere.w;
    } else {
        centre = matTranslationOf(object->renderMatrix);
        radius = object->GetBoundingRadius();
    }
    return frustum.TestSphere(centre, radius) && (object->flags & kObjEditorOnly) == 0;
}

void drawObjects() {
    FrameState& s = g_frameState;
    const CFrustum& frustum = getView().frustum;
    int drawn = 0;
    // The array is taken before the pass: an object made while drawing
    // waits for the next frame. Objects are deleted only by the tick's
    // deletion step, never while a frame draws.
    for (int i = 0; i < s.drawCount; ++i) {
        CPhysObj* object = s.drawArray[i];
        if ((object->flags & kSceneSkipped) != 0) continue;
        // Has to come before `inView`, which places the bounding sphere by the render matrix. An
        // object skipped above keeps the matrix it had.
        object->SyncRenderTransform();
        if (!inView(object, frustum)) continue;
        // Stamped before `Render`, so code running inside that call already sees the object as
        // visible in this frame.
        object->lastVisibleFrame = frameCounter;
        object->Render(&object->renderMatrix);
        ++drawn;
    }
    s.log.drawn = drawn;
}

void scenePass() {
    menu3dDraw();
    if (CGameAppBase* app = getGameApp()) app->BeginSceneDraw();
    drawObjects();
    drawProps();
    drawLevelDetails();
    drawDecals();
    // Runs after `drawObjects`, because the `Render` calls made there fill the queue.
    runDeferredDraws();
    CNavDebugDraw::Draw(getView());
    drawWorldTexts();
}

void consoleLine() {
    if (!chatLineIsOpen()) return;
    const CScreenSize& screen = getScreenSizeRecord();
    // drawRect2D counts from the top edge downwards.
    drawRect2D(kConsoleRectInset, kConsoleRectLowFromTop, screen.width - kConsoleRectInset, kConsoleRectHighFromTop,
               kConsoleRectColour, 0);
    // At 10.3 seconds the product is 51.5, cut to 51, which is odd, so the cursor shows; at 10.5
    // seconds it is 52 and the cursor is hidden.
    const bool cursor = (static_cast<int64_t>(perfSeconds() * kCursorBlinksPerSecond) & 1) != 0;
    const std::string line = chatLinePrompt() + chatLineText() + (cursor ? "_" : "");
    addScreenMessage(kConsoleTextX, screen.height - kConsoleTextFromTop, "%s", line.c_str());
}

void pass2D() {
    // Only the view set-up depends on started graphics. The text, game and message calls below run
    // either way.
    if (graphicsStarted()) {
        const CScreenSize& screen = getScreenSizeRecord();
        const Matrix4 projection = matOrtho(0.0f, screen.width, 0.0f, screen.height, -1.0f, 1.0f);
        renderer::setViewTransform(kView2D, nullptr, &projection);
        renderer::setViewTransform(kView2DTop, nullptr, &projection);
    }
    drawText2DBack();
    if (CGameAppBase* app = getGameApp()) app->EndSceneDraw();
    consoleLine();
    drawScreenMessages();
    drawText2DFront();
    screenTextsEndFrame();
}

}  // namespace

void renderFrame() {
    ++g_frameState.log.frames;
    beginPostFilters();
    gather();
    setupCamera();
    scenePass();
    pass2D();
    endFrame();
}

// A null object is ignored. An object queued twice is drawn twice, each time with its own
// transform.
void queueDeferredDraw(CDrawableObject* object, const Matrix4& transform) {
    if (object == nullptr) return;
    auto entry       = std::make_unique<DeferredDraw>();
    entry->object    = object;
    entry->transform = transform;
    g_frameState.deferred.push_back(std::move(entry));
}

void runDeferredDraws() {
    std::vector<std::unique_ptr<DeferredDraw>> queued;
    // The queue is emptied into a local vector first. A `DrawQueued` that queues another draw then
    // appends to the member vector and cannot invalidate the loop below.
    queued.swap(g_frameState.deferred);
    for (const std::unique_ptr<DeferredDraw>& entry : queued) {
        // The reference reads as null once its object has gone; such an entry is neither drawn nor
        // counted.
        if (entry->object == nullptr) continue;
        entry->object->DrawQueued(&entry->transform);
        ++g_frameState.log.deferredDraws;
    }
}

// Counts entries, including those whose object has gone since it was queued.
int deferredDrawCount() {
    return static_cast<int>(g_frameState.deferred.size());
}

const CFrameRendererLog& frameRendererLog() {
    return g_frameState.log;
}

void frameRendererResetForTest() {
    g_frameState.deferred.clear();
    g_frameState.log       = CFrameRendererLog();
    // The pointers stay in the array; a count of 0 is what puts them out of reach.
    g_frameState.drawCount = 0;
}
