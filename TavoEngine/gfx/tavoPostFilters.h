#pragma once
// Post filters and timed post effects: the first and last steps of a drawn
// frame and the five post-effect parameters that console lines animate.
//
//   updatePostEffects(dt)       advances the running parameter lerps (once
//                               per frame, before rendering)
//   beginPostFilters()          the frame's uniforms and the routing of the
//                               scene views and filter passes
//   endFrame()                  applies the filters and submits the frame
//   startPostEffectLerp(name, start, end, seconds) -> bool
//
// Main thread only.

void updatePostEffects(float dt);
void beginPostFilters();
void endFrame();
bool startPostEffectLerp(const char* name, const char* start, float end, float seconds);
