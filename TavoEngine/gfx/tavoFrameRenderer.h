#pragma once
// The frame renderer: one drawn frame, from the world's placed objects to
// the frame handed to the renderer.
//
// `renderFrame`, in order:
//   1. `beginPostFilters` (tavoPostFilters.h): the frame's uniforms and the
//      routing of the scene views and filter passes;
//   2. gather: the draw array takes the objects of the primary world's
//      all-objects list, then the secondary world's, each in list order,
//      until 4096 are taken (the tail of the second list waits);
//   3. `setupCamera` (tavoView.h);
//   4. the scene pass:
//      a. the 3-D menu elements (`menu3dDraw`), then the game's
//         `BeginSceneDraw` (slot 36);
//      b. each gathered object: dead (0x80), kept-on-clear detail
//         templates (0x4000) and hidden objects (0x80000) are skipped
//         outright. Every other object syncs its render transform
//         (`SyncRenderTransform`); one flagged 0x40000 is always drawn;
//         the rest are culled by a sphere against the view frustum's side
//         planes (`CFrustum::TestSphere`): the object's tuned world sphere
//         when flagged 0x2000000 (`GetWorldBoundingSphere`), else the
//         render matrix's translation with `GetBoundingRadius`. Editor-only
//         objects (0x100000) are culled but never drawn. Drawing stamps the
//         object's `lastVisibleFrame` with the frame counter and calls its
//         `Render` with the render matrix;
//      c. props (`drawProps`), the level's detail pass
//         (`drawLevelDetails`), decals (`drawDecals`), the deferred draws
//         (`runDeferredDraws`), the navigation debug drawing with the
//         frame's view, and the world texts (`drawWorldTexts`);
//   5. the 2-D pass: views 20 and 21 get an orthographic projection
//      (0, width, 0, height, -1, 1) without a view matrix (pixels from the
//      bottom-left, y upwards); then the back text queue
//      (`drawText2DBack`), the game's `EndSceneDraw` (slot 37, the HUD),
//      the console line, the screen messages (`drawScreenMessages`) and the
//      front text queue (`drawText2DFront`);
//   6. `endFrame` (tavoPostFilters.h): the filters and the frame's submit.
//
// The console line shows the open chat line: a dark rectangle from
// (8, height - 55) to (width - 8, height - 31) through the immediate quad
// batch, and over it the text "| " + the typed text + "_" while the engine
// clock's fifths of a second are odd (a cursor blinking at 2.5 Hz), posted
// as a one-frame screen message at (13, height - 33). The typed text is an
// argument of a "%s" format, never a format itself; being a screen
// message, the line hides with the screen messages but the rectangle stays.
//
// Deferred draws: an object that must draw after the scene (the craft's
// overlays) queues itself during its own `Render` (`queueDeferredDraw`,
// with a transform); `runDeferredDraws` calls `DrawQueued` (slot 13) of
// each queued object in queue order and empties the queue. An object that
// goes away before that is dropped from the queue; draws queued by a
// `DrawQueued` wait for the next frame.
//
// Drawing is presentation: nothing here changes what the simulation
// computes. The frame driver renders only drawn frames.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CDrawableObject;

constexpr int kMaxFrameObjects = 4096;   // the draw array

void renderFrame();

// Deferred draws (see above).
void queueDeferredDraw(CDrawableObject* object, const Matrix4& transform);
void runDeferredDraws();
int  deferredDrawCount();                 // queued and not yet drawn

// What the frames did, for tests and the start-up report.
struct CFrameRendererLog {
    int frames         = 0;   // renderFrame calls
    int gathered       = 0;   // the last frame's draw array
    int drawn          = 0;   // objects the last frame asked to Render
    int deferredDraws  = 0;   // DrawQueued calls made by frames, in all
};
const CFrameRendererLog& frameRendererLog();
void frameRendererResetForTest();         // empty log and queue
