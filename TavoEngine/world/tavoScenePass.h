#pragma once
// The scene pass: every placed object draws itself once per drawn frame.
//
// `worldDrawObjects` walks the all-objects list of the primary world, then
// the secondary world's (the local echo craft, local-only projectiles), in
// list order, and calls each object's `Render` (slot 26) with its render
// matrix. Dead objects (waiting for deletion), hidden and editor-only
// objects, level details and the level's detail templates (kept on clear)
// are skipped: after the two lists the pass runs the level's detail
// pass (`drawLevelDetails`, tavoLevelObjects.h), which draws each visible
// instance of the detail groups, and then the navigation debug drawing
// (`CNavDebugDraw`, tavoNavDebugDraw.h) with the frame's view. An
// object may queue itself for a later draw (`queueDeferredDraw`,
// gfx/tavoGfxServices.h); the frame's `renderFrame` runs those after this
// pass. The walk reads each list's count once, so an object made while
// drawing waits for the next frame.
//
// Drawing is presentation: nothing a `Render` does may change what the
// simulation computes. The frame driver runs the pass only on drawn frames
// (never with "nodraw" or while frames are skipped), so a match must tick
// alike with and without it.
//
// Main thread only.

// One scene pass; answers how many objects of the two lists were asked to
// draw (detail instances are not counted).
int  worldDrawObjects();
// Scene passes run since start-up (or the last reset).
int  scenePassCount();
void scenePassResetForTest();
