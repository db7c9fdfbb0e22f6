#pragma once
// The navigation debug drawing of the scene pass.
//
// The frame's scene pass (gfx/tavoFrameRenderer.h) hands the navigation layer the frame's
// view once per drawn frame, after the objects, details and deferred draws, so
// that a debug view of the navigation mesh and the physics lines could be
// drawn over the scene. This build has no such view: the hook draws
// nothing, reads nothing of the navigation state and changes nothing, so a
// match draws and ticks alike with or without it.
//
// Main thread only.

struct CViewInfo;

class CNavDebugDraw {
public:
    // Draws the navigation debug lines seen from the view: nothing here.
    static void Draw(const CViewInfo& view);
};
