#pragma once
// Mesh part drawing: where every model draw ends, once per subset of a mesh.
//
// A model draw first stores its draw flags (`setMeshDrawFlags`), then hands
// each subset of each mesh to `drawMeshPart` with the model transform: one
// matrix for a static part, or a palette of bone matrices (count above 1)
// for a part that follows several nodes. The subset is drawn with its
// material into one of the scene views, and a second time into the shadow
// map.
//
// Draw flags:
//
//   bits 0-3    atlas tile 0..15 of a 4 x 4 atlas ("u_meshTileUV" =
//               column / 4 + 1/1024, row / 4 + 1/1024, 1/4 - 1/1024)
//   bit 11      highlight pulse: "u_highlightColor" = (1, 1, 1, 0.1 + 0.05
//               sin(5 t)), t = "u_time", with the highlight program
//   bits 12-14  blink: active when bit 12 or 13 is set; on one frame in
//               eight (frame counter mod 8 = 4) the part shows the blink
//               colour of bits 13-14 with the highlight program
//   bit 15      casts no shadow
//   bits 20-22  scene view selector 0..7: views 2, 3, 4, 5, 6, 7, 7, 22
//
// `drawMeshPart` (part, subset, override material, matrices, count):
//   1. material: the override, else the subset's own, else the cached
//      "defaultMaterial" (never loaded here); with none the subset is not
//      drawn;
//   2. the material's bind; the shadow map on stage 4 ("u_texShadowMap",
//      none without a shadow map); the matrices (their cache index is kept
//      for the shadow draw), the part's vertex buffer and the subset's index
//      buffer; "u_meshTileUV" and "u_pan" (tavoShaderUniform.h `meshPan`);
//   3. highlight or blink as above, the skinned programs for counts above 1;
//   4. submitted to the scene view of the selector;
//   5. with a shadow map, a material that casts shadows and bit 15 clear:
//      the default state word, the cached matrices and the same buffers
//      again, submitted to view 1. A material with its shadow alpha test
//      and a colour texture draws with the alpha shadow program (wiggling
//      when the material wiggles) and that texture on stage 0; otherwise
//      the shadow program (skinned for counts above 1).
//
// The bone palette: one module-wide array of 32 matrices (identity at
// start), rewritten by every draw of a mesh with bone references; valid only
// during that draw.
//
// Drawing never writes simulated state. Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CMaterial;
class CMesh;

enum : uint32_t {
    kMeshTileMask       = 0x0000000fu,
    kMeshHighlight      = 0x00000800u,
    kMeshBlinkOn        = 0x00001000u,
    kMeshBlinkColorBit  = 0x00002000u,   // bits 13-14: colour index; bit 13 also turns it on
    kMeshBlinkShift     = 13,
    kMeshNoShadow       = 0x00008000u,
    kMeshViewShift      = 20,
    kMeshViewMask       = 0x00700000u,
};

constexpr int kBonePaletteSize = 32;

void      setMeshDrawFlags(uint32_t flags);
uint32_t  meshDrawFlags();
void      drawMeshPart(const CMesh& part, int subset, CMaterial* override, const Matrix4* matrices, int count);

// The tables behind the flags.
Vec3      meshTileUV(int tile);                   // (u, v, size) of tile 0..15 (taken mod 16)
int       meshSceneView(uint32_t flags);          // the view of bits 20-22
Vec4      meshBlinkColor(int index);              // 0..3 (taken mod 4)

Matrix4*  bonePalette();                          // kBonePaletteSize matrices
void      bonePaletteReset();                     // every entry back to the identity
