#pragma once
// Frames not drawn again (the render layer, tavoRenderer.h, decides at
// `frame`).
//
// A frame whose picture checksum (the frame log's, with each draw's
// uniforms cut to those its program's sources declare) equals that of the
// last frame the back end drew is handed to the back end as unchanged:
// nothing is drawn, the window is shown the kept picture again only when
// the desktop uncovered it. In a frame that is drawn, a view into a render
// target that would draw again what the target holds (its own checksum as
// at its last run, its target drawn by no other view since, no source it
// samples drawn again in this frame) is left out. Frames whose picture
// depends on earlier frames (a target sampled before it is drawn into in
// the frame, a blend over colour not cleared in the frame), the first
// frame after `init` or `reset`, and frames with a screenshot asked for are
// always drawn whole. The frame log and its checksum are the same either
// way.
//
// Main thread only.

#include <cstdint>

namespace renderer {

// True: every frame is drawn whole, as a comparison for benchmarks (for
// every run of the layer; false at start).
void     setDrawEveryFrame(bool on);
// Frames of this run of the layer left out as the same as the last drawn.
uint32_t framesNotDrawn();

}  // namespace renderer
