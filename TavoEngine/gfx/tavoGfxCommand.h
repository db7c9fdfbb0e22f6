#pragma once
// The "gfx" console command: the scripting interface to the graphics layer
// (debug toggles, camera defaults, resolution and quality, uniforms,
// materials, shaders, screenshots, post effects). It registers itself here,
// local lines only (it writes files).
//
// Tokens after the command word; keywords ignore case; "n+" counts every
// token, "gfx" included:
//   toggle wireframeMode | stats | text | ifh       3+  renderer debug bits 1, 4, 8, 2
//   toggle orthographicProjection                   3+  the view's orthographic switch
//   toggle screenmsg | uimsg                        3+  screen messages, floating notices
//   enable screenmsg / disable screenmsg            3+
//   set orthoHalfDims w h                           5+
//   set ScissorOffsetScalar v                       4+  accepted, no effect
//   set floatSym name value lo hi                   7+  float symbol = (value - lo) / (hi - lo);
//                                                       nothing when hi equals lo
//   set defaultViewPos x y z, defaultLookPos x y z  6+
//   set clearColor r g b a                          7+  the level's clear colour (0..1)
//   set resolution ...                              5+  below
//   set fullscreen b / windowed b                   4+  full screen on / off
//   set camerafx b, decalfx b                       4+
//   set scale s                                     4+  the maximum render scale
//   set uniform name values                         5+  below
//   lerp name start end seconds                     exactly 6; start may be "$current"
//   loadmaterial name                               3+
//   reloadshaders, cyclequality                     2+
//   reloadMasterMaterial file args...               3+  "_Arg1_", "_Arg2_", ... = args, then
//   loadMasterMaterial file args...                 3+  the material file, reloaded or not
//   screenShot [name]                               2+  below
//   updateGfxDestructionDetail [symbol]             2+  the symbol's integer value
//                                                       (default "GfxDestructionDetail")
// Anything else is reported to the console debug log and ignored.
//
// set resolution: "set resolution WxH msaa quality" (exactly 6 tokens, the
// size and msaa tokens not integers; "WindowSize" for the remembered
// window size; msaa "x2".."x16"; quality above 2 is 2), or "set resolution
// W H [msaa index]", which remembers W x H and applies it (quality 0) only
// while the symbol "Resolution" reads "WindowSize". A size is applied when
// both sides are above 0: each side is kept within the back end's largest
// texture, then the screen size, the HUD's text caches, the chat layout and
// the graphics reset follow (windowed).
//
// set uniform:
//   interlace, rgbdisplacement, zoom, blur, blurzoom   value 1     (5+)
//   blurcenter                                         values 1-2  (6+)
//   fogcolor, shadowcolor                              values 1-4 / 255 (8+)
//   fogargs                                            values 1-2  (6+)
//   fogmods                                            values 1-4  (8+)
//   stealthargs                                        values 1-3  (7+)
//   filterargs                                         filter type = integer value 1,
//                                                      then filter arguments 1-4 =
//                                                      values 2-5, each only when given
// Other names, and lines with too few values, change nothing.
//
// screenShot: the name is a relative file name (no "..", no control
// characters, no '\\'); the picture goes into "Screenshots" beside the
// settings store (platform/tavoKeyValueStore.h), and a console debug line
// names the file. Anything else is refused with a debug line. Without a
// name (the screenshot keys' binding) the picture is "screenshot<n>.png",
// n at least three digits, one past the highest number in that folder and
// past the last unnamed one of this run, so none is written over.
//
// Main thread only.

#include <string>

#include "TavoEngine/gfx/tavoPostFilters.h"

constexpr char kScreenShotPrefix[] = "screenshot";

// The screenshot folder: "Screenshots" in the settings store's folder.
std::string screenShotFolder();

// Tests: the scene values, the post effects and the remembered window size
// back to their start.
void gfxCommandResetForTest();
