#pragma once
// The render-submission layer: everything the graphics layer draws goes
// through here, and this folder is the only place that knows a back end.
//
// The model is a submission interface. During a frame the program creates
// resources (vertex layouts, static vertex and 16-bit index buffers,
// shaders, programs, textures, render targets, uniforms), sets up views
// 0-31 and submits draws: for each draw it latches a program, a state word,
// textures by stage, buffers and transforms, then `submit`s it to a view.
// `frame` closes the frame: the views run in id order, the draws of a view
// in submission order (the layer never sorts), and the back end executes
// them.
//
// Back ends (renderer::BackEnd):
//   null     draws nothing; tests and headless runs use it.
//   openGl   OpenGL 3.3 core in the SDL window (tavoRendererGl.cpp): a
//            context on the game window, used whenever that window is a
//            desktop window; `init` refuses it without one.
// The checks, the resources' descriptions and the frame log belong to the
// submission side, so both back ends refuse exactly the same input.
// `backEndForWindow` is the one place that picks one: OpenGL for a desktop
// window, null for the null window. Both report the OpenGL renderer type,
// so headless and windowed runs submit the same draws.
//
// What every back end shares (the submission side keeps it):
// - Views run in id order at `frame`; a view that received any submit in
//   the frame is cleared once, before its first draw (an empty submit, one
//   without a program, only touches its view, so it is cleared).
// - View settings (rect, clear, target, sequential flag, transforms) last
//   until changed, across frames; those made at any time in the frame apply
//   to every draw of that view, also to draws submitted before them. The
//   "other" view's view-projection (`u_viewProjX`) is read at `frame` too.
// - View rects are measured from the top-left of their target, y
//   downwards. A render target sampled as a texture has v = 0 at its bottom
//   row.
// - A uniform keeps its value for every later submit, in this and later
//   frames, until set again; a draw uses the values in force when it was
//   submitted. `frame` does not clear uniform values.
// - After each submit the program, state word (back to kStateDefault),
//   textures, buffers and transform are cleared.
// - Transient buffers and the transform cache live until `frame`.
// - Matrices are the engine's row-vector matrices (core/tavoMath.h) and
//   reach the shaders unchanged. Predefined uniforms every program may read
//   (no program creates them): u_modelViewProj (first transform x view x
//   projection), u_model (the draw's transforms, at most 32), u_viewProj,
//   u_view, u_proj, u_viewProjX and u_alphaRef (the state word's alpha
//   field / 255). A draw without transforms has the identity.
//
// Checked input: a view id of 32 or more, a texture stage above 5, a
// transform count above 32, a cache index outside this frame's cache, a
// range outside its buffer, and a stale or destroyed handle make that call
// do nothing; when the call is a draw setter (`setState`, `setTransform`,
// `setVertexBuffer`, `setIndexBuffer`, `setProgram`, `setTexture`) the
// pending draw is dropped at its submit (the view is still touched), so a
// draw never runs with a part of it missing. The invalid handle (0xFFFF)
// itself means "none" and is accepted where a draw may have none (a
// texture stage, a buffer, a view's target: the back buffer). A draw with
// indices but no vertices is dropped at its submit, one whose indices reach
// past its vertex range at `frame`. Creations refuse malformed input
// (shader containers, texture descriptions, layouts, buffer sizes) and
// return the invalid handle; a render target that cannot be made reports
// fatal code 4, a texture code 5, a malformed shader container (or, on
// OpenGL, GLSL that does not compile or link) code 6, through the fatal
// callback. Transient
// allocations that do not fit fail; nothing grows.
//
// Destruction is deferred to the end of the frame: a destroyed handle is
// refused by every later call at once, the draws already submitted with it
// still run, and its slot is reused only after `frame` (oldest free slot
// first, so a stale handle keeps failing for as long as possible). A view
// whose render target goes draws into the back buffer from the next frame.
//
// The frame log: the submission side can record each frame. Per view in id
// order (only the views touched in the frame): rect, clear, target,
// sequential flag, view and projection transforms, the other view and its
// view-projection; per draw in submission order: program, state word,
// textures by stage, the uniform values in force, the buffers with their
// ranges, the transforms. Static buffers, textures, shaders and programs
// appear by a hash of their contents taken at creation, render targets by
// a hash of their description and their rank among live targets of that
// description, transient buffers by a hash of the bytes the draw uses;
// never by handle. `frame` closes the log with the 64-bit checksum of its
// canonical bytes (`frameLogCanonicalBytes`), which never depends on
// pointers, handle numbers, allocation order or hash-map order. The
// checksum is computed on every frame; the full log is kept only while
// recording is on (`setRecording`), so headless runs only validate, count
// and checksum. `saveScreenShot` writes the frame's log as text once the
// frame is done.
//
// Main thread only; there is no render thread. The fatal and shader-cache
// callbacks run on the main thread, inside the call that needs them.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class COsWindow;

namespace renderer {

// --- Handles ----------------------------------------------------------------

constexpr uint16_t kInvalidHandle = 0xFFFF;

struct VertexBufferHandle { uint16_t idx = kInvalidHandle; };
struct IndexBufferHandle  { uint16_t idx = kInvalidHandle; };
struct ShaderHandle       { uint16_t idx = kInvalidHandle; };
struct ProgramHandle      { uint16_t idx = kInvalidHandle; };
struct TextureHandle      { uint16_t idx = kInvalidHandle; };
struct RenderTargetHandle { uint16_t idx = kInvalidHandle; };
struct UniformHandle      { uint16_t idx = kInvalidHandle; };

template <class H> inline bool isValid(H h) { return h.idx != kInvalidHandle; }

// --- Start-up -----------------------------------------------------------------

enum class BackEnd : uint8_t { null, openGl };
enum class RendererType : uint8_t { noop = 0, direct3d9 = 1, openGlEs = 2, openGl = 3 };

// Fatal codes: 1 minimum requirements, 2 library missing, 3 device
// creation, 4 render target, 5 texture, 6 internal.
constexpr int kFatalMinimumSpec    = 1;
constexpr int kFatalLibraryMissing = 2;
constexpr int kFatalDevice         = 3;
constexpr int kFatalRenderTarget   = 4;
constexpr int kFatalTexture        = 5;
constexpr int kFatalInternal       = 6;

using FatalFn       = void (*)(int code, const char* message);
// Compiled-program cache: store (data, length) under id; or read into data
// (length in: room, out: size); or, data null, query the stored size.
using ShaderCacheFn = bool (*)(uint64_t id, bool store, void* data, uint32_t& length);

BackEnd      backEndForWindow(bool windowIsNull);     // the selection point
// The OpenGL back end draws into window (a desktop window, which must
// outlive the layer); the null one takes none. A window whose context
// cannot be made (none, the null window) is fatal code 3.
bool         init(BackEnd backEnd, FatalFn fatal, ShaderCacheFn cache, COsWindow* window = nullptr);  // false: not available
void         shutdown();                              // every resource gone, ready for init
bool         isInitialized();
BackEnd      getBackEnd();
RendererType getRendererType();                       // openGl for both back ends

// Reset flags.
constexpr uint32_t kResetFullscreen  = 0x02;
constexpr uint32_t kResetMsaaShift   = 4;             // 1..4: x2, x4, x8, x16
constexpr uint32_t kResetMsaaMask    = 0x70;
constexpr uint32_t kResetVsync       = 0x80;

// Back buffer size (1..16384 each) and flags; the back buffer is never
// multisampled. False, and nothing changes, for a size out of range or
// unknown flag bits.
bool         reset(uint32_t width, uint32_t height, uint32_t flags);
uint32_t     frame();                                 // closes the frame; returns the new frame's number

// Debug bits.
constexpr uint32_t kDebugWireframe = 0x1;
constexpr uint32_t kDebugIfh       = 0x2;             // skip all GPU work
constexpr uint32_t kDebugStats     = 0x4;
constexpr uint32_t kDebugText      = 0x8;
void         setDebug(uint32_t bits);

// --- Memory -------------------------------------------------------------------

// A block for exactly one create call, which consumes (frees) it whether it
// succeeds or not. A block not from `alloc`/`copy`, or already consumed, is
// refused and not touched. Blocks above 256 MB are refused (null).
struct Memory {
    uint8_t* data;
    uint32_t size;
};
const Memory* alloc(uint32_t size);
const Memory* copy(const void* data, uint32_t size);

// --- Vertex layouts -----------------------------------------------------------

enum class Attrib : uint8_t {
    position, normal, color0, indices,
    texCoord0, texCoord1, texCoord2, texCoord3, texCoord4, texCoord5, texCoord6, texCoord7,
    count
};
enum class AttribType : uint8_t { uint8, float32 };

// Begin, one Add per attribute (1-4 components, each attribute once), End.
// The stride is the sum of the attributes' sizes, in the order added. A
// layout that broke these rules is not valid and every create or
// allocation refuses it.
class CVertexLayout {
public:
    struct Element {
        Attrib     attrib;
        uint8_t    num;
        AttribType type;
        bool       normalized;
        uint16_t   offset;
    };

    CVertexLayout&  Begin();
    CVertexLayout&  Add(Attrib attrib, uint8_t num, AttribType type, bool normalized = false);
    void            End();

    bool            Valid() const          { return ended_ && !broken_ && count_ > 0; }
    uint16_t        Stride() const         { return stride_; }
    int             ElementCount() const   { return count_; }
    const Element&  ElementAt(int i) const { return elements_[i]; }
    bool            Has(Attrib attrib) const;
    uint64_t        Hash() const;          // of the attributes and their order

private:
    Element  elements_[static_cast<int>(Attrib::count)] = {};
    uint8_t  count_  = 0;
    uint16_t stride_ = 0;
    bool     begun_  = false;
    bool     ended_  = false;
    bool     broken_ = false;
};

// --- Static resources ---------------------------------------------------------

// A whole number of vertices of a valid layout, at least one.
VertexBufferHandle createVertexBuffer(const Memory* mem, const CVertexLayout& layout);
// 16-bit indices, at least one.
IndexBufferHandle  createIndexBuffer(const Memory* mem);
// A shader container (platform/tavoShaderContainer.h) of the matching kind.
ShaderHandle       createVertexShader(const Memory* mem);
ShaderHandle       createFragmentShader(const Memory* mem);
// A vertex and a fragment shader; the invalid handle otherwise.
ProgramHandle      createProgram(ShaderHandle vertex, ShaderHandle fragment);

void destroyVertexBuffer(VertexBufferHandle handle);
void destroyIndexBuffer(IndexBufferHandle handle);
void destroyShader(ShaderHandle handle);
void destroyProgram(ProgramHandle handle);
void destroyTexture(TextureHandle handle);
void destroyRenderTarget(RenderTargetHandle handle);

// Textures from a decoded description. Surfaces are face-major: face f,
// level l at f x mipCount + l; a 2-D texture has one face, a cube six
// (square). Each surface holds exactly the bytes of its level: RGBA8 and
// BGRA8 4 per pixel, DXT1 8 and DXT3/DXT5 16 per 4 x 4 block (at least one
// block), level l being max(1, size >> l) on each side. Width and height
// are 1..16384 and the level count 1..1 + log2 of the larger side. The
// bytes are read during the call only.
enum class TextureFormat : uint8_t { rgba8, bgra8, dxt1, dxt3, dxt5, count };

constexpr uint32_t kMaxTextureSize = 16384;

struct CTextureSurface {
    const uint8_t* data = nullptr;
    uint32_t       size = 0;
};

struct CTextureDesc {
    TextureFormat                format   = TextureFormat::rgba8;
    uint32_t                     width    = 0;
    uint32_t                     height   = 0;
    uint32_t                     mipCount = 1;
    bool                         cube     = false;
    std::vector<CTextureSurface> surfaces;
};

struct CTextureInfo {
    uint32_t width  = 0;
    uint32_t height = 0;
};

// Texture flags (0 = repeat and linear filtering).
constexpr uint32_t kTextureClampU   = 0x2;
constexpr uint32_t kTextureClampV   = 0x20;
constexpr uint32_t kTextureClampW   = 0x200;
constexpr uint32_t kTextureMinPoint = 0x1000;
constexpr uint32_t kTextureMagPoint = 0x10000;
constexpr uint32_t kTextureMipPoint = 0x100000;
constexpr uint32_t kTextureFlagsMask = kTextureClampU | kTextureClampV | kTextureClampW |
                                       kTextureMinPoint | kTextureMagPoint | kTextureMipPoint;

uint32_t textureLevelSize(TextureFormat format, uint32_t width, uint32_t height);   // bytes of one level
// false (and error says why) when the description cannot make a texture.
bool     validateTextureDesc(const CTextureDesc& desc, std::string& error);
// Unknown flag bits, like a bad description, refuse the texture (fatal
// code 5 through the callback, invalid handle). info gets the pixel size.
TextureHandle createTexture(const CTextureDesc& desc, uint32_t flags, CTextureInfo* info = nullptr);

// Render target flags: colour format in the low byte (1 = RGBA8), depth
// format in the second byte (1 = 24-bit depth with stencil), multisampling
// in bits 16-18 (1..4: x2, x4, x8, x16); at least a colour or a depth.
constexpr uint32_t kTargetColorRgba8  = 0x1;
constexpr uint32_t kTargetDepthD24S8  = 0x100;
constexpr uint32_t kTargetMsaaShift   = 16;
constexpr uint32_t kTargetMsaaMask    = 0x70000;
RenderTargetHandle createRenderTarget(uint32_t width, uint32_t height, uint32_t targetFlags,
                                      uint32_t textureFlags);

// Uniforms by name (not one of the predefined names, at most 63
// characters) and type with an element count (1..256). Creating a name
// again gives the same handle when the type agrees (the larger count
// wins), the invalid handle when it does not.
enum class UniformType : uint8_t { sampler, vec1, vec2, vec3, vec4 };
constexpr int kMaxUniformElements = 256;
UniformHandle createUniform(const char* name, UniformType type, uint16_t num = 1);
// num elements of the uniform's float components (at most its count);
// samplers take their value from setTexture and ignore this.
void          setUniform(UniformHandle handle, const float* values, uint16_t num = 1);

// --- Transient buffers --------------------------------------------------------

constexpr uint32_t kTransientBufferSize = 2u << 20;   // per frame, vertices and indices each

struct TransientVertexBuffer {
    uint8_t* data        = nullptr;
    uint32_t size        = 0;
    uint32_t startVertex = 0;
    uint16_t stride      = 0;
    uint16_t layout      = kInvalidHandle;
    uint32_t frame       = 0;
};

struct TransientIndexBuffer {
    uint8_t* data       = nullptr;   // 16-bit indices
    uint32_t size       = 0;
    uint32_t startIndex = 0;
    uint32_t frame      = 0;
};

bool checkAvailTransientVertexBuffer(uint32_t num, const CVertexLayout& layout);
bool checkAvailTransientIndexBuffer(uint32_t num);
// false, and out is left empty, when num is 0 or does not fit.
bool allocTransientVertexBuffer(TransientVertexBuffer* out, uint32_t num, const CVertexLayout& layout);
bool allocTransientIndexBuffer(TransientIndexBuffer* out, uint32_t num);

// --- Views --------------------------------------------------------------------

constexpr int      kMaxViews      = 32;
constexpr uint8_t  kNoOtherView   = 0xFF;
constexpr uint16_t kClearColor    = 0x1;
constexpr uint16_t kClearDepth    = 0x2;
constexpr uint16_t kClearStencil  = 0x4;

void setViewRect(int id, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setViewRectMask(uint32_t mask, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
void setViewClear(int id, uint16_t flags, uint32_t rgba = 0x000000FF, float depth = 1.0f, uint8_t stencil = 0);
void setViewClearMask(uint32_t mask, uint16_t flags, uint32_t rgba = 0x000000FF, float depth = 1.0f,
                      uint8_t stencil = 0);
void setViewSeq(int id, bool sequential);
void setViewSeqMask(uint32_t mask, bool sequential);
// The invalid handle is the back buffer.
void setViewRenderTarget(int id, RenderTargetHandle target);
void setViewRenderTargetMask(uint32_t mask, RenderTargetHandle target);
// Null matrices are the identity; other = the view whose view-projection
// the shaders receive as u_viewProjX (kNoOtherView: the identity).
void setViewTransform(int id, const Matrix4* view, const Matrix4* proj, uint8_t other = kNoOtherView);
void setViewTransformMask(uint32_t mask, const Matrix4* view, const Matrix4* proj,
                          uint8_t other = kNoOtherView);

// --- State word ---------------------------------------------------------------
// Our own layout, by meaning. Fields with values outside these make
// `setState` refuse the word.

constexpr uint64_t kStateRgbWrite      = 0x1;
constexpr uint64_t kStateAlphaWrite    = 0x2;
constexpr uint64_t kStateDepthWrite    = 0x4;

constexpr int      kStateDepthTestShift = 4;           // 0 = no depth test
constexpr uint64_t kStateDepthTestMask  = 0xF0;
enum class DepthTest : uint8_t { none, less, lequal, equal, gequal, greater, notEqual, never, always };

constexpr int      kStateBlendSrcShift = 12;           // 0 in both = no blending
constexpr int      kStateBlendDstShift = 16;
constexpr uint64_t kStateBlendMask     = 0xFF000;
enum class BlendFactor : uint8_t {
    none, zero, one, srcColor, invSrcColor, srcAlpha, invSrcAlpha, dstAlpha, invDstAlpha,
    dstColor, invDstColor, srcAlphaSat
};

constexpr int      kStateCullShift     = 20;
constexpr uint64_t kStateCullMask      = 0x300000;
enum class Cull : uint8_t { none, clockwise, counterClockwise };

constexpr uint64_t kStateLines         = 0x1000000;    // line lists instead of triangle lists
constexpr uint64_t kStateMsaa          = 0x10000000;

constexpr int      kStateAlphaRefShift = 32;
constexpr uint64_t kStateAlphaRefMask  = 0xFF00000000ull;

constexpr uint64_t stateDepthTest(DepthTest t) { return static_cast<uint64_t>(t) << kStateDepthTestShift; }
constexpr uint64_t stateBlend(BlendFactor src, BlendFactor dst) {
    return (static_cast<uint64_t>(src) << kStateBlendSrcShift) | (static_cast<uint64_t>(dst) << kStateBlendDstShift);
}
constexpr uint64_t stateCull(Cull c) { return static_cast<uint64_t>(c) << kStateCullShift; }
constexpr uint64_t stateAlphaRef(uint8_t ref) { return static_cast<uint64_t>(ref) << kStateAlphaRefShift; }

// The default core state: colour, alpha and depth write, depth test less,
// clockwise triangles culled, multisampling; no blending, no alpha
// reference, triangle lists.
constexpr uint64_t kStateDefault = kStateRgbWrite | kStateAlphaWrite | kStateDepthWrite |
                                   stateDepthTest(DepthTest::less) | stateCull(Cull::clockwise) | kStateMsaa;

bool stateWordValid(uint64_t state);

// --- Draws --------------------------------------------------------------------

constexpr uint16_t kMaxDrawTransforms  = 32;
constexpr uint32_t kTransformCacheSize = 65536;        // matrices per frame
constexpr uint32_t kInvalidTransform   = 0xFFFFFFFF;
constexpr int      kMaxTextureStages   = 6;

void     setState(uint64_t state);
// Copies num matrices (1..32) into this frame's cache for the pending draw;
// returns the cache index of the first, kInvalidTransform when refused.
uint32_t setTransform(const Matrix4* matrices, uint16_t num = 1);
// Matrices already in this frame's cache.
void     setTransform(uint32_t cacheIndex, uint16_t num);
// num = UINT32_MAX: to the end of the buffer. Indices count from the
// first vertex of the range.
void     setVertexBuffer(VertexBufferHandle handle, uint32_t startVertex = 0, uint32_t num = UINT32_MAX);
void     setVertexBuffer(const TransientVertexBuffer* tvb, uint32_t startVertex = 0, uint32_t num = UINT32_MAX);
void     setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex = 0, uint32_t num = UINT32_MAX);
void     setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex = 0, uint32_t num = UINT32_MAX);
void     setProgram(ProgramHandle program);
// stage 0..5; sampler is a sampler uniform.
void     setTexture(int stage, UniformHandle sampler, TextureHandle texture);
void     setTexture(int stage, UniformHandle sampler, RenderTargetHandle target);
void     submit(int view);
void     submitMask(uint32_t viewMask);           // one draw into every view of the mask

// Writes this frame's log as text to path when the frame is done.
void     saveScreenShot(const char* path);

// --- Frame log ----------------------------------------------------------------

struct CLogUniform {
    std::string        name;
    UniformType        type = UniformType::vec4;
    uint16_t           num  = 1;
    std::vector<float> values;             // num x components
};

struct CLogStage {
    uint64_t sampler = 0;                  // hash of the sampler uniform's name, 0 = stage unused
    uint64_t texture = 0;                  // texture or render target, 0 = none
};

struct CLogDraw {
    uint64_t                 program      = 0;
    uint64_t                 state        = 0;
    CLogStage                stages[kMaxTextureStages];
    uint64_t                 uniformDigest = 0;    // of the values in force
    std::vector<CLogUniform> uniforms;             // the values in force, by name
    uint64_t                 vertexBuffer = 0;     // 0 = none
    uint32_t                 firstVertex  = 0;
    uint32_t                 numVertices  = 0;
    uint64_t                 indexBuffer  = 0;     // 0 = none
    uint32_t                 firstIndex   = 0;
    uint32_t                 numIndices   = 0;
    std::vector<Matrix4>     transforms;
    // Transient buffers' contents: the vertex bytes and the indices the
    // draw used, kept with the full log only (neither is part of the
    // checksum or the text), so that tests can read what was drawn.
    std::vector<uint8_t>     transientVertexBytes;
    std::vector<uint16_t>    transientIndices;
};

struct CLogView {
    uint8_t               id          = 0;
    uint16_t              rect[4]     = {};        // x, y, width, height
    uint16_t              clearFlags  = 0;
    uint32_t              clearRgba   = 0;
    float                 clearDepth  = 1.0f;
    uint8_t               clearStencil = 0;
    uint64_t              target      = 0;         // 0 = the back buffer
    bool                  sequential  = false;
    Matrix4               view        = matIdentity();
    Matrix4               proj        = matIdentity();
    uint8_t               other       = kNoOtherView;
    Matrix4               viewProjX   = matIdentity();
    std::vector<CLogDraw> draws;
};

struct CFrameLog {
    uint32_t              frame      = 0;           // not part of the checksum
    uint32_t              width      = 0;
    uint32_t              height     = 0;
    uint32_t              resetFlags = 0;
    uint32_t              debug      = 0;
    std::vector<CLogView> views;                   // touched views, in id order
    uint64_t              checksum   = 0;
};

void             setRecording(bool on);
bool             recording();
const CFrameLog& lastFrameLog();                   // full while recording, else header and checksum only
uint64_t         lastFrameChecksum();

// The log's canonical bytes (their hash64Bytes is the checksum) and text.
std::vector<uint8_t> frameLogCanonicalBytes(const CFrameLog& log);
std::string          frameLogText(const CFrameLog& log);
uint64_t             uniformDigest(const std::vector<CLogUniform>& uniforms);
uint64_t             hashName(const char* name);  // how names enter the log

struct CPredefinedUniforms {
    Matrix4              view, proj, viewProj, viewProjX, modelViewProj;
    std::vector<Matrix4> model;
    float                alphaRef = 0.0f;
};
CPredefinedUniforms predefinedUniforms(const CLogView& view, const CLogDraw& draw);

// What the layer keeps of a live resource; false for a handle that is not
// alive.
struct CBufferInfo {
    uint64_t hash   = 0;                   // as the log shows it
    uint32_t count  = 0;                   // vertices or indices
    uint16_t stride = 0;                   // vertex buffers: the layout's
};
bool vertexBufferInfo(VertexBufferHandle handle, CBufferInfo& out);
bool indexBufferInfo(IndexBufferHandle handle, CBufferInfo& out);
bool textureInfo(TextureHandle handle, CTextureInfo& out);

// Counts.
struct CRendererStats {
    uint32_t frame            = 0;                 // the frame being built
    uint32_t drawsLastFrame   = 0;                 // draws that ran (one per view of a mask)
    uint32_t droppedLastFrame = 0;                 // submits dropped for bad input
    uint32_t viewsLastFrame   = 0;                 // views touched
    uint32_t transientVertexBytes = 0;             // used in the frame being built
    uint32_t transientIndexBytes  = 0;
    uint32_t transformsCached     = 0;
    uint32_t vertexBuffers = 0, indexBuffers = 0, shaders = 0, programs = 0;
    uint32_t textures = 0, renderTargets = 0, uniforms = 0;
};
const CRendererStats& stats();

// What the back end found and did (the null back end reports zeros).
struct CBackEndInfo {
    std::string renderer;                          // the driver's renderer string
    uint32_t    glVersion         = 0;             // major x 10 + minor
    uint32_t    maxTextureSize    = 0;
    uint32_t    maxSamples        = 0;
    bool        s3tc              = false;         // DXT uploaded as is, else decoded
    uint32_t    binaryFormats     = 0;             // program binary formats offered
    uint32_t    programsLinked    = 0;             // from their sources
    uint32_t    programsFromCache = 0;             // from a stored binary
    uint32_t    binariesStored    = 0;
    uint32_t    binariesRefused   = 0;             // stored binaries not used
    uint32_t    bufferStores      = 0;             // buffer storage the driver was asked to make
    uint32_t    drawsLastFrame    = 0;             // draws that reached the driver
    uint32_t    trianglesLastFrame = 0;
    uint32_t    targetsLastFrame  = 0;             // render targets drawn into
};
const CBackEndInfo& backEndInfo();
// The uniforms and attributes a live program reads, as the driver reports
// them; false on the null back end and for a handle that is not alive.
bool programActiveNames(ProgramHandle program, std::vector<std::string>& uniforms,
                        std::vector<std::string>& attributes);

}  // namespace renderer
