#pragma once
// What the render-submission layer (tavoRenderer.h) hands its back end.
// Only the layer and the back ends of this folder include this.
//
// The layer checks everything before a back end sees it: a back end gets
// only sound descriptions and live handles, and the frame's draws with
// their views already resolved. Creations may still fail in the back end
// (a shader that does not compile); the layer then refuses the handle.
// Destructions come at the end of the frame that asked for them, after the
// frame's draws.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"

namespace renderer {

// The uniforms the layer sets itself for every draw, in this order.
enum PredefinedUniform : int {
    kModelViewProj, kModel, kViewProj, kView, kProj, kViewProjX, kAlphaRef, kPredefinedCount
};
extern const char* const kPredefinedUniformNames[kPredefinedCount];

// Floats per element of a uniform of the type.
int uniformComponents(UniformType type);

enum class ResourceKind : uint8_t { vertexBuffer, indexBuffer, shader, program, texture, renderTarget };

enum class BufferSource : uint8_t { none, staticBuffer, transient };
enum class StageSource  : uint8_t { none, texture, renderTarget };

// One submitted draw as the back end executes it.
struct CDrawRecord {
    uint64_t     state         = kStateDefault;
    uint16_t     program       = kInvalidHandle;
    StageSource  stageSource[kMaxTextureStages] = {};
    uint16_t     stageSampler[kMaxTextureStages];     // uniform handle
    uint16_t     stageHandle[kMaxTextureStages];      // texture or render target
    BufferSource vbSource      = BufferSource::none;
    uint16_t     vb            = kInvalidHandle;      // static buffer, or transient layout
    uint32_t     vbFirst       = 0;                   // vertices; transient: from the arena's start
    uint32_t     vbNum         = 0;
    BufferSource ibSource      = BufferSource::none;
    uint16_t     ib            = kInvalidHandle;
    uint32_t     ibFirst       = 0;                   // indices; transient: from the arena's start
    uint32_t     ibNum         = 0;
    uint32_t     transform     = kInvalidTransform;   // into the frame's transform cache
    uint16_t     transformCount = 0;
    uint64_t     uniformDigest = 0;
    uint64_t     readDigest    = 0;                   // of the values in force its program declares
    uint32_t     uniformChanges = 0;                  // the frame's uniform changes made before it
    uint32_t     uniformSnapshot = 0xFFFFFFFF;        // recording: into the frame's snapshots

    CDrawRecord() {
        for (int i = 0; i < kMaxTextureStages; ++i) {
            stageSampler[i] = kInvalidHandle;
            stageHandle[i]  = kInvalidHandle;
        }
    }
};

// A view as it stands at `frame`.
struct CViewRecord {
    uint16_t rect[4]      = {0, 0, 0, 0};
    uint16_t clearFlags   = 0;
    uint32_t clearRgba    = 0x000000FF;
    float    clearDepth   = 1.0f;
    uint8_t  clearStencil = 0;
    uint16_t target       = kInvalidHandle;           // render target, invalid = back buffer
    bool     sequential   = false;
    Matrix4  view         = matIdentity();
    Matrix4  proj         = matIdentity();
    uint8_t  other        = kNoOtherView;
};

// One setUniform of the frame: the uniform's first `count` floats became
// values[offset..offset + count) of the frame's value pool.
struct CUniformChange {
    uint16_t uniform;
    uint32_t offset;
    uint32_t count;
};

// The frame: views 0-31 in id order; the touched ones with the indices of
// their draws (into draws) in submission order. A draw dropped at `frame`
// (indices past its vertex range) is not listed.
struct CSubmittedFrame {
    const CViewRecord*              views;             // kMaxViews
    const bool*                     touched;           // kMaxViews
    const std::vector<uint32_t>*    viewDraws;         // kMaxViews
    const std::vector<CDrawRecord>* draws;
    const std::vector<Matrix4>*     transforms;
    const uint8_t*                  transientVertices;
    const uint8_t*                  transientIndices;
    const CVertexLayout*            layouts;           // transient layouts by index
    // A draw sees the values in force at the frame's start, changed by the
    // first draw.uniformChanges entries of uniformChanges. A back end keeps
    // the values in force itself and applies all of the frame's changes,
    // in order, once its draws are done.
    const std::vector<CUniformChange>* uniformChanges;
    const std::vector<float>*          uniformValues;
    // kMaxViews: a view into a render target that would draw again what
    // the target holds; the back end leaves it out (not its clear either).
    const bool*                        skipped = nullptr;
};

class CBackEnd {
public:
    virtual      ~CBackEnd() = default;
    virtual bool Init(FatalFn fatal, ShaderCacheFn cache) = 0;
    virtual void Shutdown() = 0;
    virtual void Reset(uint32_t width, uint32_t height, uint32_t flags) = 0;
    virtual void SetDebug(uint32_t bits) = 0;
    virtual bool CreateVertexBuffer(uint16_t idx, const uint8_t* data, uint32_t size, const CVertexLayout& layout) = 0;
    virtual bool CreateIndexBuffer(uint16_t idx, const uint8_t* data, uint32_t size) = 0;
    virtual bool CreateShader(uint16_t idx, ShaderKind kind, const std::string& source) = 0;
    virtual bool CreateProgram(uint16_t idx, uint16_t vertexShader, uint16_t fragmentShader) = 0;
    virtual bool CreateTexture(uint16_t idx, const CTextureDesc& desc, uint32_t flags) = 0;
    virtual bool CreateRenderTarget(uint16_t idx, uint32_t width, uint32_t height, uint32_t targetFlags,
                                    uint32_t textureFlags) = 0;
    // Uniforms are never destroyed; a second call for idx only grows num.
    virtual void CreateUniform(uint16_t idx, const char* name, UniformType type, uint16_t num) = 0;
    virtual void Destroy(ResourceKind kind, uint16_t idx) = 0;
    virtual void Frame(const CSubmittedFrame& frame) = 0;
    // A frame the same as the last one drawn: nothing is drawn, the
    // frame's uniform changes are kept, and the picture already made is
    // shown again only where the window lost it (uncovered).
    virtual void FrameUnchanged(const CSubmittedFrame& frame) = 0;
    // After the frame: the screenshot of a null back end is the frame log.
    virtual bool SaveScreenShot(const char* path, const CFrameLog& log) = 0;
    // The names a linked program reads (uniforms without "[0]").
    virtual bool ActiveNames(uint16_t, std::vector<std::string>&, std::vector<std::string>&) { return false; }
    virtual const CBackEndInfo& Info() const {
        static const CBackEndInfo none;
        return none;
    }
};

std::unique_ptr<CBackEnd> createNullBackEnd();
// Draws into the window's OpenGL context, made by its Init.
std::unique_ptr<CBackEnd> createOpenGlBackEnd(COsWindow& window);
// Starts the layer over the given back end (what `init` does with the one
// it makes); tests hand in back ends that watch what they are given.
bool initWithBackEnd(std::unique_ptr<CBackEnd> backEnd, BackEnd kind, FatalFn fatal, ShaderCacheFn cache);

}  // namespace renderer
