/*
 * Draws one subset of a mesh into a scene view and, when the conditions hold, again into the
 * shadow view. The draw flags are module state: they are stored once and read by each following
 * part draw, so they must be set before the parts are handed over. Small lookup tables turn bit
 * fields of those flags into an atlas tile, a view and a blink colour. The bone palette is another
 * shared array, filled by the caller and passed back in as the matrices.
 */
#include "TavoEngine/gfx/tavoMeshDraw.h"

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaderUniform.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

uint32_t g_drawFlags = 0;

struct BonePalette {
    Matrix4 m[kBonePaletteSize];
    BonePalette() { bonePaletteResetInto(m); }
    static void bonePaletteResetInto(Matrix4* p) {
        for (int i = 0; i < kBonePaletteSize; ++i) p[i] = matIdentity();
    }
};

BonePalette& palette() {
    static BonePalette p;
    return p;
}

// Column and row of each atlas tile.
constexpr int kTileColumn[16] = {0, 1, 0, 2, 1, 1, 3, 2, 0, 2, 0, 3, 3, 2, 3, 1};
// Read with kTileColumn at the same index; the sixteen pairs cover each cell of the 4 x 4 grid
// once. Tile 3 is column 2, row 1, so its corner is (0.5 + 1/1024, 0.25 + 1/1024).
constexpr int kTileRow[16]    = {0, 3, 3, 1, 2, 1, 0, 2, 2, 0, 1, 2, 1, 3, 3, 0};

constexpr int kSceneViews[8] = {2, 3, 4, 5, 6, 7, 7, 22};

const Vec4 kBlinkColors[4] = {
    {1.0f, 1.0f, 1.0f, 0.4f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};

void setVec4(ShaderUniform which, const Vec4& v) {
    const float values[4] = {v.x, v.y, v.z, v.w};
    setShaderUniform(which, values, 4);
}

}  // namespace

void setMeshDrawFlags(uint32_t flags) {
    g_drawFlags = flags;
}

uint32_t meshDrawFlags() {
    return g_drawFlags;
}

Vec3 meshTileUV(int tile) {
    const int t = tile & 15;
    constexpr float kInset = 1.0f / 1024.0f;
    return {static_cast<float>(kTileColumn[t]) * 0.25f + kInset, static_cast<float>(kTileRow[t]) * 0.25f + kInset,
            0.25f - kInset};
}

int meshSceneView(uint32_t flags) {
    // The mask leaves three bits, so the index stays within the eight entries. Flags 0x00300000
    // select entry 3, view 5.
    return kSceneViews[(flags & kMeshViewMask) >> kMeshViewShift];
}

Vec4 meshBlinkColor(int index) {
    return kBlinkColors[index & 3];
}

Matrix4* bonePalette() {
    return palette().m;
}

void bonePaletteReset() {
    BonePalette::bonePaletteResetInto(palette().m);
}

void drawMeshPart(const CMesh& part, int subset, CMaterial* override, const Matrix4* matrices, int count) {
    if (!renderer::isInitialized() || subset < 0 || subset >= static_cast<int>(part.subsets.size()) ||
        matrices == nullptr || count < 1)
        return;
    const MeshSubset& s = part.subsets[static_cast<size_t>(subset)];
    CMaterial* material = override != nullptr ? override : s.material;
    if (material == nullptr) material = findMaterial("defaultMaterial");
    if (material == nullptr) return;
    const uint32_t flags   = g_drawFlags;
    const bool     skinned = count > 1;

    // Bind comes before the matrices and buffers, since it may flush the quad batch, which is a
    // draw of its own. It also sets the program that the highlight branches below replace.
    material->Bind();
    const renderer::RenderTargetHandle shadowMap = getShadowMapTarget();
    renderer::setTexture(4, getShaderUniform(kUniformTexShadowMap), shadowMap);
    // Matrices past the palette size are not sent. The same clamped count is needed again for the
    // shadow draw, to match the cached block.
    const uint16_t num = static_cast<uint16_t>(count > kBonePaletteSize ? kBonePaletteSize : count);
    const uint32_t cached = renderer::setTransform(matrices, num);
    const renderer::VertexBufferHandle vb{part.vertexBuffer};
    const renderer::IndexBufferHandle  ib{s.indexBuffer};
    renderer::setVertexBuffer(vb);
    renderer::setIndexBuffer(ib);

    const Vec3 tile = meshTileUV(static_cast<int>(flags & kMeshTileMask));
    const float tileValues[3] = {tile.x, tile.y, tile.z};
    setShaderUniform(kUniformMeshTileUV, tileValues, 3);
    const float pan = meshPan();
    setShaderUniform(kUniformPan, &pan, 1);

    const FixedProgram highlight = skinned ? kProgramHighlightSkinned : kProgramHighlight;
    if ((flags & kMeshHighlight) != 0) {
        const float t = shaderUniformValues(kUniformTime)[0];
        setVec4(kUniformHighlightColor, {1.0f, 1.0f, 1.0f, 0.1f + 0.05f * mSin(5.0f * t)});
        renderer::setProgram(getFixedProgram(highlight));
    } else if ((flags & (kMeshBlinkOn | kMeshBlinkColorBit)) != 0 && frameCounter % 8 == 4) {
        // Flags 0x3000 give index 1, opaque red. Bit 14 alone does not start a blink, and a
        // highlighted part does not reach this branch.
        setVec4(kUniformHighlightColor, meshBlinkColor(static_cast<int>((flags >> kMeshBlinkShift) & 3)));
        renderer::setProgram(getFixedProgram(highlight));
    }
    renderer::submit(meshSceneView(flags));

    if (!renderer::isValid(shadowMap) || !material->castsShadows || (flags & kMeshNoShadow) != 0) return;
    renderer::setState(renderer::kStateDefault);
    // The colour texture matters only for unskinned parts: a skinned one takes the skinned shadow
    // program even when its material asks for the alpha test.
    const CTexture* texture = material->shadowAlphaTest ? material->textures[kSlotColor] : nullptr;
    if (skinned || texture == nullptr) {
        renderer::setProgram(getFixedProgram(skinned ? kProgramShadowSkinned : kProgramShadow));
    } else {
        renderer::setTexture(0, getShaderUniform(kUniformTexColor), texture->handle);
        renderer::setProgram(getFixedProgram(material->wiggle ? kProgramShadowAlphaWiggle : kProgramShadowAlpha));
    }
    // Reuses the matrices stored by the scene draw through their cache index instead of passing
    // them again.
    renderer::setTransform(cached, num);
    renderer::setVertexBuffer(vb);
    renderer::setIndexBuffer(ib);
    renderer::submit(kViewShadow);
}
