// The OpenGL back end of the render-submission layer: a 3.3 core context on
// the game window, its functions loaded through the window (tavoGl.h).
//
// How the layer's model becomes OpenGL:
// - The back buffer is a frame buffer of the reset size (RGBA8 colour, 24-bit
//   depth with stencil). `Frame` runs the views into it and into the render
//   targets, then copies it to the window, letter-boxed to the window's
//   aspect, and presents.
// - Render targets are frame buffers with an RGBA8 colour texture and a
//   depth-stencil render buffer. A multisampled one renders into
//   multisample render buffers and is resolved into its texture by a blit
//   before it is sampled (and at the end of the frame). A sample count above
//   the context's maximum uses the maximum.
// - View rects count from the top-left of their target; OpenGL's from the
//   bottom-left, so a rect becomes glViewport(x, H - y - h, w, h). Nothing
//   is flipped otherwise: a target's texture row 0 is its bottom row (v = 0
//   at the bottom, as the layer promises), texture data is uploaded as
//   stored (v = 0 at its first row).
// - One vertex array per vertex layout; attribute i of the layout goes to
//   location i (`Attrib` order), bound by name before linking: a_position,
//   a_normal, a_color0, a_indices, a_texcoord0..7. Byte attributes that are
//   not normalised arrive as 0..255. Transient vertices and indices go into
//   a ring of buffers made once at start-up, one pair per frame in turn,
//   rewritten in place: a frame asks the driver for no new storage (a new
//   store every frame churns the driver's large blocks, and the C
//   library's heap grows around them over a long session), and a pair is
//   written again only when the frames that read it are long presented.
// - Uniforms are found by name in every linked program; a program uploads a
//   value only when it changed since that program last saw it. Samplers
//   take the stage `setTexture` put them on; the texture flags become
//   sampler objects. Matrices go up unchanged: GLSL reads the engine's
//   row-major storage as the transpose, so `M * v` in a shader is the
//   engine's row-vector `v x M`.
// - The state word: blend factors, depth test and write, colour and alpha
//   masks, culling (clockwise on the screen is OpenGL's back face with the
//   default counter-clockwise front face), line lists, multisampling; its
//   alpha reference reaches u_alphaRef.
// - Program binaries: when the driver offers a format, every program linked
//   from its sources is stored through the shader-cache callback under a
//   hash of both sources and the renderer string, and read back before the
//   next link; a stored binary of a format the driver does not offer, of an
//   unlikely size, or one the driver refuses is not used.
//
// Fatal codes: 1 below OpenGL 3.3 or a texture limit below 2048; 3 no
// window context; 6 a shader that does not compile or a program that does
// not link (the message carries the driver's log). Textures and render
// targets the driver cannot make fail their creation (the layer reports 5
// and 4).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "TavoEngine/platform/tavoDxt.h"
#include "TavoEngine/platform/tavoGl.h"
#include "TavoEngine/platform/tavoRenderHash.h"
#include "TavoEngine/platform/tavoRendererBackEnd.h"
#include "TavoEngine/platform/tavoSdlWindow.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>

namespace renderer {
namespace {

constexpr uint32_t kMinTextureSize     = 2048;
constexpr uint32_t kMaxProgramBinary   = 64u << 20;
constexpr int      kTransientRing      = 3;                      // frames whose transient buffers are kept
constexpr GLint    kIdle2dUnit         = kMaxTextureStages;      // units past the stages, nothing bound
constexpr GLint    kIdleCubeUnit       = kMaxTextureStages + 1;
constexpr GLint    kIdle3dUnit         = kMaxTextureStages + 2;
constexpr GLenum   kS3tcDxt1           = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
constexpr GLenum   kS3tcDxt3           = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
constexpr GLenum   kS3tcDxt5           = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;

const char* const kAttribNames[] = {
    "a_position", "a_normal", "a_color0", "a_indices", "a_texcoord0", "a_texcoord1",
    "a_texcoord2", "a_texcoord3", "a_texcoord4", "a_texcoord5", "a_texcoord6", "a_texcoord7",
};
static_assert(sizeof kAttribNames / sizeof kAttribNames[0] == static_cast<size_t>(Attrib::count), "attributes");

// The whole 4 x 4 product a x b of row-vector matrices. The engine's
// `matMultiply` treats both as affine and drops column 3, which holds a
// perspective projection's w: view x projection and model x view x
// projection are formed here in full.
Matrix4 fullProduct(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            r.m[4 * row + col] = a.m[4 * row] * b.m[col] + a.m[4 * row + 1] * b.m[4 + col] +
                                 a.m[4 * row + 2] * b.m[8 + col] + a.m[4 * row + 3] * b.m[12 + col];
    return r;
}


// --- Resources -------------------------------------------------------------------

struct CGlVertexBuffer {
    GLuint        buffer = 0;
    CVertexLayout layout;
};

struct CGlShader {
    GLuint      shader = 0;
    ShaderKind  kind = ShaderKind::vertex;
    std::string source;
};

struct CBinding {                         // one active uniform of a program
    std::string name;                     // without "[0]"
    GLint       location = -1;
    GLint       size = 1;                 // array elements
    uint16_t    uniform = kInvalidHandle; // the layer's uniform, once it exists
    uint64_t    version = 0;              // of the value last uploaded
    GLint       unit = -1;                // samplers: the texture unit set
    GLint       idleUnit = -1;            // samplers: the unit when no stage names them
};

struct CGlProgram {
    GLuint                program = 0;
    GLint                 predefined[kPredefinedCount];
    std::vector<CBinding> bindings;
    size_t                resolvedUniforms = 0;   // uniforms looked up so far
};

struct CGlTexture {
    GLuint   texture = 0;
    GLenum   target = GL_TEXTURE_2D;
    uint32_t flags = 0;
};

struct CGlTarget {
    GLuint   fbo = 0;                     // draws go here
    GLuint   resolveFbo = 0;              // multisampled: the texture's frame buffer
    GLuint   colour = 0;                  // texture, 0 without colour
    GLuint   msaaColour = 0;
    GLuint   depth = 0;                   // render buffer
    uint32_t width = 0, height = 0;
    uint32_t textureFlags = 0;
    GLsizei  samples = 0;
    bool     dirty = false;               // multisampled contents not resolved yet
};

struct CGlUniform {
    std::string        name;
    UniformType        type = UniformType::vec4;
    uint16_t           num = 1;
    std::vector<float> values;
    uint64_t           version = 1;
};

struct CVao {
    GLuint vao = 0;
    GLuint vertexBuffer = 0;              // the buffer the attribute pointers name
    GLuint indexBuffer = 0;
};

class CGlBackEnd : public CBackEnd {
public:
    explicit CGlBackEnd(COsWindow& window) : window_(window) {}
    ~CGlBackEnd() override { Shutdown(); }

    bool Init(FatalFn fatal, ShaderCacheFn cache) override;
    void Shutdown() override;
    void Reset(uint32_t width, uint32_t height, uint32_t flags) override;
    void SetDebug(uint32_t bits) override { debug_ = bits; }
    bool CreateVertexBuffer(uint16_t idx, const uint8_t* data, uint32_t size, const CVertexLayout& layout) override;
    bool CreateIndexBuffer(uint16_t idx, const uint8_t* data, uint32_t size) override;
    bool CreateShader(uint16_t idx, ShaderKind kind, const std::string& source) override;
    bool CreateProgram(uint16_t idx, uint16_t vertexShader, uint16_t fragmentShader) override;
    bool CreateTexture(uint16_t idx, const CTextureDesc& desc, uint32_t flags) override;
    bool CreateRenderTarget(uint16_t idx, uint32_t width, uint32_t height, uint32_t targetFlags,
                            uint32_t textureFlags) override;
    void CreateUniform(uint16_t idx, const char* name, UniformType type, uint16_t num) override;
    void Destroy(ResourceKind kind, uint16_t idx) override;
    void Frame(const CSubmittedFrame& frame) override;
    void FrameUnchanged(const CSubmittedFrame& frame) override;
    bool SaveScreenShot(const char* path, const CFrameLog& log) override;
    const CBackEndInfo& Info() const override { return info_; }
    bool ActiveNames(uint16_t idx, std::vector<std::string>& uniforms, std::vector<std::string>& attributes) override;

private:
    template <class T> static T& slot(std::vector<T>& v, uint16_t idx) {
        if (v.size() <= idx) v.resize(static_cast<size_t>(idx) + 1);
        return v[idx];
    }
    // An error left by earlier calls must not fail the next creation.
    void ClearErrors() {
        for (int i = 0; i < 16 && gl.GetError() != GL_NO_ERROR; ++i) {}
    }
    // Every buffer store the driver makes goes through here and is counted.
    void StoreBuffer(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
        gl.BufferData(target, size, data, usage);
        ++info_.bufferStores;
    }
    void Fatal(int code, const std::string& message) {
        if (fatal_ != nullptr) fatal_(code, message.c_str());
    }
    bool MakeBackBuffer(uint32_t width, uint32_t height);
    void FreeBackBuffer();
    void FreeTarget(CGlTarget& t);
    GLuint Sampler(uint32_t flags);
    bool CompileAndLink(CGlProgram& p, const CGlShader& vs, const CGlShader& fs, std::string& log);
    bool LinkFromCache(CGlProgram& p, uint64_t id);
    void StoreBinary(const CGlProgram& p, uint64_t id);
    void Introspect(CGlProgram& p);
    void ResolveBindings(CGlProgram& p);
    void Resolve(CGlTarget& t);
    void ApplyState(uint64_t state);
    void BindVertices(const CDrawRecord& d, const CSubmittedFrame& f, GLint& baseVertex);
    void SeekUniforms(uint32_t changes, const CSubmittedFrame& f);
    void SetUniformValues(uint16_t u, const float* values, uint32_t count);
    void UploadUniforms(CGlProgram& p, const CDrawRecord& d, const CViewRecord& view, const Matrix4& viewProjX,
                        const CSubmittedFrame& f);
    void Present();
    void Statistics(uint32_t draws, uint32_t triangles, uint32_t targets);

    COsWindow&    window_;
    int           presentedW_ = 0, presentedH_ = 0;   // the window's drawable at the last Present
    CGl           gl;
    bool          ready_ = false;
    FatalFn       fatal_ = nullptr;
    ShaderCacheFn cache_ = nullptr;
    CBackEndInfo  info_;
    std::vector<GLint> binaryFormats_;

    uint32_t width_ = 0, height_ = 0, flags_ = 0, debug_ = 0;
    GLuint   backFbo_ = 0, backColour_ = 0, backDepth_ = 0;

    std::vector<CGlVertexBuffer> vertexBuffers_;
    std::vector<GLuint>          indexBuffers_;
    std::vector<CGlShader>       shaders_;
    std::vector<CGlProgram>      programs_;
    std::vector<CGlTexture>      textures_;
    std::vector<CGlTarget>       targets_;
    std::vector<CGlUniform>      uniforms_;
    std::unordered_map<std::string, uint16_t> uniformByName_;
    std::unordered_map<uint64_t, CVao>     vaos_;
    std::unordered_map<uint32_t, GLuint>   samplers_;
    GLuint transientVb_[kTransientRing] = {}, transientIb_[kTransientRing] = {};
    int    transientSlot_ = 0;
    GLuint frameVb_ = 0, frameIb_ = 0;    // this frame's pair of the ring

    // Uniform values during a frame: the frame's first `applied_` changes
    // are in uniforms_; startValues_ keeps what they replaced.
    uint32_t applied_ = 0;
    std::unordered_map<uint16_t, std::vector<float>> startValues_;
    uint64_t nextVersion_ = 2;

    uint64_t lastState_ = ~0ull;
    bool     stateKnown_ = false;
    std::chrono::steady_clock::time_point lastStats_ = std::chrono::steady_clock::now();
};

// --- Start-up ----------------------------------------------------------------------

bool CGlBackEnd::Init(FatalFn fatal, ShaderCacheFn cache) {
    fatal_ = fatal;
    cache_ = cache;
    std::string error;
    if (!window_.CreateGlContext(error)) {
        Fatal(kFatalDevice, "OpenGL context: " + error);
        return false;
    }
    const char* missing = nullptr;
    if (!gl.Load([this](const char* name) { return window_.GlProcAddress(name); }, missing)) {
        Fatal(kFatalMinimumSpec, std::string("OpenGL 3.3 is needed; the driver lacks ") + missing);
        window_.DestroyGlContext();
        return false;
    }
    GLint major = 0, minor = 0, maxTexture = 0, maxSamples = 0, formats = 0, extensions = 0;
    gl.GetIntegerv(GL_MAJOR_VERSION, &major);
    gl.GetIntegerv(GL_MINOR_VERSION, &minor);
    gl.GetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    gl.GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    gl.GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    gl.GetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    const GLubyte* rendererName = gl.GetString(GL_RENDERER);
    info_.renderer = rendererName != nullptr ? reinterpret_cast<const char*>(rendererName) : "";
    info_.glVersion = static_cast<uint32_t>(major * 10 + minor);
    info_.maxTextureSize = static_cast<uint32_t>(std::max(maxTexture, 0));
    info_.maxSamples = static_cast<uint32_t>(std::max(maxSamples, 0));
    if (major * 10 + minor < 33) {
        char text[96];
        std::snprintf(text, sizeof text, "OpenGL 3.3 is needed; the context offers %d.%d", major, minor);
        Fatal(kFatalMinimumSpec, text);
        window_.DestroyGlContext();
        return false;
    }
    if (info_.maxTextureSize < kMinTextureSize) {
        char text[96];
        std::snprintf(text, sizeof text, "textures of %u pixels are needed; the context allows %u", kMinTextureSize,
                      info_.maxTextureSize);
        Fatal(kFatalMinimumSpec, text);
        window_.DestroyGlContext();
        return false;
    }
    for (GLint i = 0; i < extensions; ++i) {
        const GLubyte* e = gl.GetStringi(GL_EXTENSIONS, static_cast<GLuint>(i));
        if (e != nullptr && std::strcmp(reinterpret_cast<const char*>(e), "GL_EXT_texture_compression_s3tc") == 0)
            info_.s3tc = true;
    }
    if (formats > 0) {
        binaryFormats_.resize(static_cast<size_t>(formats));
        gl.GetIntegerv(GL_PROGRAM_BINARY_FORMATS, binaryFormats_.data());
    }
    info_.binaryFormats = static_cast<uint32_t>(binaryFormats_.size());

    gl.GenBuffers(kTransientRing, transientVb_);
    gl.GenBuffers(kTransientRing, transientIb_);
    for (int i = 0; i < kTransientRing; ++i) {
        gl.BindBuffer(GL_ARRAY_BUFFER, transientVb_[i]);
        StoreBuffer(GL_ARRAY_BUFFER, kTransientBufferSize, nullptr, GL_STREAM_DRAW);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, transientIb_[i]);
        StoreBuffer(GL_ELEMENT_ARRAY_BUFFER, kTransientBufferSize, nullptr, GL_STREAM_DRAW);
    }
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_PACK_ALIGNMENT, 1);

    int w = 0, h = 0;
    window_.DrawableSize(w, h);
    if (!MakeBackBuffer(static_cast<uint32_t>(std::max(w, 1)), static_cast<uint32_t>(std::max(h, 1)))) {
        Fatal(kFatalRenderTarget, "the back buffer's frame buffer is incomplete");
        window_.DestroyGlContext();
        return false;
    }
    window_.SetSwapInterval(0);
    ready_ = true;
    return true;
}

void CGlBackEnd::Shutdown() {
    if (!ready_) return;
    for (uint16_t i = 0; i < vertexBuffers_.size(); ++i) Destroy(ResourceKind::vertexBuffer, i);
    for (uint16_t i = 0; i < indexBuffers_.size(); ++i) Destroy(ResourceKind::indexBuffer, i);
    for (uint16_t i = 0; i < programs_.size(); ++i) Destroy(ResourceKind::program, i);
    for (uint16_t i = 0; i < shaders_.size(); ++i) Destroy(ResourceKind::shader, i);
    for (uint16_t i = 0; i < textures_.size(); ++i) Destroy(ResourceKind::texture, i);
    for (uint16_t i = 0; i < targets_.size(); ++i) Destroy(ResourceKind::renderTarget, i);
    for (auto& v : vaos_) gl.DeleteVertexArrays(1, &v.second.vao);
    for (auto& s : samplers_) gl.DeleteSamplers(1, &s.second);
    gl.DeleteBuffers(kTransientRing, transientVb_);
    gl.DeleteBuffers(kTransientRing, transientIb_);
    for (int i = 0; i < kTransientRing; ++i) transientVb_[i] = transientIb_[i] = 0;
    frameVb_ = frameIb_ = 0;
    FreeBackBuffer();
    vaos_.clear();
    samplers_.clear();
    window_.DestroyGlContext();
    ready_ = false;
}

bool CGlBackEnd::MakeBackBuffer(uint32_t width, uint32_t height) {
    FreeBackBuffer();
    gl.GenFramebuffers(1, &backFbo_);
    gl.GenRenderbuffers(1, &backColour_);
    gl.GenRenderbuffers(1, &backDepth_);
    gl.BindRenderbuffer(GL_RENDERBUFFER, backColour_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
    gl.BindRenderbuffer(GL_RENDERBUFFER, backDepth_);
    gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                           static_cast<GLsizei>(height));
    gl.BindFramebuffer(GL_FRAMEBUFFER, backFbo_);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, backColour_);
    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, backDepth_);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    width_ = width;
    height_ = height;
    return complete;
}

void CGlBackEnd::FreeBackBuffer() {
    if (backFbo_ != 0) gl.DeleteFramebuffers(1, &backFbo_);
    if (backColour_ != 0) gl.DeleteRenderbuffers(1, &backColour_);
    if (backDepth_ != 0) gl.DeleteRenderbuffers(1, &backDepth_);
    backFbo_ = backColour_ = backDepth_ = 0;
}

void CGlBackEnd::Reset(uint32_t width, uint32_t height, uint32_t flags) {
    if (!ready_) return;
    if (width != width_ || height != height_) {
        if (!MakeBackBuffer(width, height)) Fatal(kFatalRenderTarget, "the back buffer's frame buffer is incomplete");
    }
    if (((flags ^ flags_) & kResetFullscreen) != 0 || window_.IsFullscreen() != ((flags & kResetFullscreen) != 0))
        window_.SetFullscreen((flags & kResetFullscreen) != 0);
    window_.SetSwapInterval((flags & kResetVsync) != 0 ? 1 : 0);
    flags_ = flags;
}

// --- Buffers -------------------------------------------------------------------------

bool CGlBackEnd::CreateVertexBuffer(uint16_t idx, const uint8_t* data, uint32_t size, const CVertexLayout& layout) {
    ClearErrors();
    CGlVertexBuffer& vb = slot(vertexBuffers_, idx);
    gl.GenBuffers(1, &vb.buffer);
    gl.BindBuffer(GL_ARRAY_BUFFER, vb.buffer);
    StoreBuffer(GL_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
    vb.layout = layout;
    if (gl.GetError() != GL_NO_ERROR) {
        Destroy(ResourceKind::vertexBuffer, idx);
        return false;
    }
    return true;
}

bool CGlBackEnd::CreateIndexBuffer(uint16_t idx, const uint8_t* data, uint32_t size) {
    ClearErrors();
    GLuint& ib = slot(indexBuffers_, idx);
    gl.GenBuffers(1, &ib);
    // Bound without a vertex array of ours in the way.
    gl.BindVertexArray(0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, ib);
    StoreBuffer(GL_ELEMENT_ARRAY_BUFFER, size, data, GL_STATIC_DRAW);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    if (gl.GetError() != GL_NO_ERROR) {
        Destroy(ResourceKind::indexBuffer, idx);
        return false;
    }
    return true;
}

// --- Shaders and programs --------------------------------------------------------------

bool CGlBackEnd::CreateShader(uint16_t idx, ShaderKind kind, const std::string& source) {
    CGlShader& s = slot(shaders_, idx);
    s.kind = kind;
    s.source = source;
    s.shader = gl.CreateShader(kind == ShaderKind::vertex ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
    const GLchar* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    gl.ShaderSource(s.shader, 1, &text, &length);
    gl.CompileShader(s.shader);
    GLint ok = GL_FALSE;
    gl.GetShaderiv(s.shader, GL_COMPILE_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint logLength = 0;
    gl.GetShaderiv(s.shader, GL_INFO_LOG_LENGTH, &logLength);
    std::string log(static_cast<size_t>(std::max(logLength, 1)), '\0');
    gl.GetShaderInfoLog(s.shader, logLength, nullptr, &log[0]);
    log.resize(std::strlen(log.c_str()));
    Fatal(kFatalInternal, std::string("the ") + (kind == ShaderKind::vertex ? "vertex" : "fragment") +
                              " shader does not compile:\n" + log);
    Destroy(ResourceKind::shader, idx);
    return false;
}

bool CGlBackEnd::CompileAndLink(CGlProgram& p, const CGlShader& vs, const CGlShader& fs, std::string& log) {
    p.program = gl.CreateProgram();
    for (int a = 0; a < static_cast<int>(Attrib::count); ++a) gl.BindAttribLocation(p.program, a, kAttribNames[a]);
    if (!binaryFormats_.empty() && cache_ != nullptr)
        gl.ProgramParameteri(p.program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    gl.AttachShader(p.program, vs.shader);
    gl.AttachShader(p.program, fs.shader);
    gl.LinkProgram(p.program);
    gl.DetachShader(p.program, vs.shader);
    gl.DetachShader(p.program, fs.shader);
    GLint ok = GL_FALSE;
    gl.GetProgramiv(p.program, GL_LINK_STATUS, &ok);
    if (ok == GL_TRUE) return true;
    GLint logLength = 0;
    gl.GetProgramiv(p.program, GL_INFO_LOG_LENGTH, &logLength);
    log.assign(static_cast<size_t>(std::max(logLength, 1)), '\0');
    gl.GetProgramInfoLog(p.program, logLength, nullptr, &log[0]);
    log.resize(std::strlen(log.c_str()));
    gl.DeleteProgram(p.program);
    p.program = 0;
    return false;
}

// A stored binary: its format (u32, little-endian), then the driver's bytes.
bool CGlBackEnd::LinkFromCache(CGlProgram& p, uint64_t id) {
    if (binaryFormats_.empty() || cache_ == nullptr) return false;
    uint32_t length = 0;
    if (!cache_(id, false, nullptr, length) || length == 0) return false;
    if (length <= 4 || length > kMaxProgramBinary) {
        ++info_.binariesRefused;
        return false;
    }
    std::vector<uint8_t> data(length);
    uint32_t got = length;
    if (!cache_(id, false, data.data(), got) || got != length) {
        ++info_.binariesRefused;
        return false;
    }
    const GLint format = static_cast<GLint>(static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
                                            (static_cast<uint32_t>(data[2]) << 16) |
                                            (static_cast<uint32_t>(data[3]) << 24));
    if (std::find(binaryFormats_.begin(), binaryFormats_.end(), format) == binaryFormats_.end()) {
        ++info_.binariesRefused;
        return false;
    }
    p.program = gl.CreateProgram();
    gl.ProgramBinary(p.program, static_cast<GLenum>(format), data.data() + 4, static_cast<GLsizei>(length - 4));
    GLint ok = GL_FALSE;
    gl.GetProgramiv(p.program, GL_LINK_STATUS, &ok);
    gl.GetError();   // a refused binary may leave an error behind
    if (ok != GL_TRUE) {
        gl.DeleteProgram(p.program);
        p.program = 0;
        ++info_.binariesRefused;
        return false;
    }
    ++info_.programsFromCache;
    return true;
}

void CGlBackEnd::StoreBinary(const CGlProgram& p, uint64_t id) {
    if (binaryFormats_.empty() || cache_ == nullptr) return;
    GLint length = 0;
    gl.GetProgramiv(p.program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0 || static_cast<uint32_t>(length) > kMaxProgramBinary - 4) return;
    std::vector<uint8_t> data(static_cast<size_t>(length) + 4);
    GLenum format = 0;
    GLsizei written = 0;
    gl.GetProgramBinary(p.program, length, &written, &format, data.data() + 4);
    if (written <= 0) return;
    for (int i = 0; i < 4; ++i) data[i] = static_cast<uint8_t>(format >> (8 * i));
    uint32_t size = static_cast<uint32_t>(written) + 4;
    if (cache_(id, true, data.data(), size)) ++info_.binariesStored;
}

bool CGlBackEnd::CreateProgram(uint16_t idx, uint16_t vertexShader, uint16_t fragmentShader) {
    const CGlShader& vs = shaders_[vertexShader];
    const CGlShader& fs = shaders_[fragmentShader];
    CGlProgram& p = slot(programs_, idx);
    p = CGlProgram();
    CHash64 h;
    h.U64(vs.source.size());
    h.Update(vs.source.data(), vs.source.size());
    h.U64(fs.source.size());
    h.Update(fs.source.data(), fs.source.size());
    h.Update(info_.renderer.data(), info_.renderer.size());
    const uint64_t id = h.Digest();
    if (!LinkFromCache(p, id)) {
        std::string log;
        if (!CompileAndLink(p, vs, fs, log)) {
            Fatal(kFatalInternal, "the program does not link:\n" + log);
            return false;
        }
        ++info_.programsLinked;
        StoreBinary(p, id);
    }
    Introspect(p);
    return true;
}

void CGlBackEnd::Introspect(CGlProgram& p) {
    for (int i = 0; i < kPredefinedCount; ++i) p.predefined[i] = gl.GetUniformLocation(p.program, kPredefinedUniformNames[i]);
    GLint count = 0;
    gl.GetProgramiv(p.program, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[128];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        gl.GetActiveUniform(p.program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
        std::string n(name, static_cast<size_t>(std::max(length, 0)));
        const size_t bracket = n.find('[');
        if (bracket != std::string::npos) n.resize(bracket);
        bool predefined = false;
        for (const char* pre : kPredefinedUniformNames) predefined = predefined || n == pre;
        if (predefined) continue;
        CBinding b;
        b.name = n;
        b.location = gl.GetUniformLocation(p.program, n.c_str());
        b.size = size;
        // A sampler no stage names waits on a unit of its own kind, so a 2-D
        // and a cube sampler never share a unit (which would fail the draw).
        if (type == GL_SAMPLER_CUBE) b.idleUnit = kIdleCubeUnit;
        else if (type == GL_SAMPLER_2D || type == GL_SAMPLER_2D_SHADOW) b.idleUnit = kIdle2dUnit;
        else if (type == GL_SAMPLER_3D) b.idleUnit = kIdle3dUnit;
        if (b.location >= 0) p.bindings.push_back(std::move(b));
    }
    gl.UseProgram(p.program);
    for (CBinding& b : p.bindings) {
        if (b.idleUnit < 0) continue;
        gl.Uniform1i(b.location, b.idleUnit);
        b.unit = b.idleUnit;
    }
    gl.UseProgram(0);
    p.resolvedUniforms = 0;
    ResolveBindings(p);
}

bool CGlBackEnd::ActiveNames(uint16_t idx, std::vector<std::string>& uniforms, std::vector<std::string>& attributes) {
    if (idx >= programs_.size() || programs_[idx].program == 0) return false;
    const GLuint program = programs_[idx].program;
    for (int pass = 0; pass < 2; ++pass) {
        GLint count = 0;
        gl.GetProgramiv(program, pass == 0 ? GL_ACTIVE_UNIFORMS : GL_ACTIVE_ATTRIBUTES, &count);
        for (GLint i = 0; i < count; ++i) {
            char name[128];
            GLsizei length = 0;
            GLint size = 0;
            GLenum type = 0;
            if (pass == 0)
                gl.GetActiveUniform(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
            else
                gl.GetActiveAttrib(program, static_cast<GLuint>(i), sizeof name, &length, &size, &type, name);
            std::string n(name, static_cast<size_t>(std::max(length, 0)));
            const size_t bracket = n.find('[');
            if (bracket != std::string::npos) n.resize(bracket);
            (pass == 0 ? uniforms : attributes).push_back(n);
        }
    }
    return true;
}

void CGlBackEnd::ResolveBindings(CGlProgram& p) {
    if (p.resolvedUniforms == uniforms_.size()) return;
    for (CBinding& b : p.bindings) {
        if (b.uniform != kInvalidHandle) continue;
        auto it = uniformByName_.find(b.name);
        if (it != uniformByName_.end()) b.uniform = it->second;
    }
    p.resolvedUniforms = uniforms_.size();
}

void CGlBackEnd::CreateUniform(uint16_t idx, const char* name, UniformType type, uint16_t num) {
    CGlUniform& u = slot(uniforms_, idx);
    u.name = name;
    u.type = type;
    u.num = num;
    u.values.resize(static_cast<size_t>(num) * uniformComponents(type), 0.0f);
    u.version = nextVersion_++;
    uniformByName_[u.name] = idx;
}

// --- Textures and targets ---------------------------------------------------------------

GLuint CGlBackEnd::Sampler(uint32_t flags) {
    auto it = samplers_.find(flags);
    if (it != samplers_.end()) return it->second;
    GLuint s = 0;
    gl.GenSamplers(1, &s);
    const auto wrap = [&](uint32_t bit) { return (flags & bit) != 0 ? GL_CLAMP_TO_EDGE : GL_REPEAT; };
    gl.SamplerParameteri(s, GL_TEXTURE_WRAP_S, wrap(kTextureClampU));
    gl.SamplerParameteri(s, GL_TEXTURE_WRAP_T, wrap(kTextureClampV));
    gl.SamplerParameteri(s, GL_TEXTURE_WRAP_R, wrap(kTextureClampW));
    const bool minPoint = (flags & kTextureMinPoint) != 0, mipPoint = (flags & kTextureMipPoint) != 0;
    const GLint minFilter = minPoint ? (mipPoint ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_LINEAR)
                                     : (mipPoint ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    gl.SamplerParameteri(s, GL_TEXTURE_MIN_FILTER, minFilter);
    gl.SamplerParameteri(s, GL_TEXTURE_MAG_FILTER, (flags & kTextureMagPoint) != 0 ? GL_NEAREST : GL_LINEAR);
    samplers_.emplace(flags, s);
    return s;
}

bool CGlBackEnd::CreateTexture(uint16_t idx, const CTextureDesc& desc, uint32_t flags) {
    // The layer has checked the description against itself; the context
    // may allow less.
    if (desc.width > info_.maxTextureSize || desc.height > info_.maxTextureSize) {
        std::fprintf(stderr, "renderer: texture of %u x %u above the context's %u\n", desc.width, desc.height,
                     info_.maxTextureSize);
        return false;
    }
    ClearErrors();
    CGlTexture& t = slot(textures_, idx);
    t.target = desc.cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    t.flags = flags;
    gl.GenTextures(1, &t.texture);
    gl.ActiveTexture(GL_TEXTURE0);
    gl.BindTexture(t.target, t.texture);
    gl.TexParameteri(t.target, GL_TEXTURE_BASE_LEVEL, 0);
    gl.TexParameteri(t.target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(desc.mipCount - 1));
    const bool compressed = desc.format == TextureFormat::dxt1 || desc.format == TextureFormat::dxt3 ||
                            desc.format == TextureFormat::dxt5;
    std::vector<uint8_t> decoded;
    const uint32_t faces = desc.cube ? 6 : 1;
    for (uint32_t f = 0; f < faces; ++f) {
        const GLenum face = desc.cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + f : GL_TEXTURE_2D;
        for (uint32_t l = 0; l < desc.mipCount; ++l) {
            const CTextureSurface& s = desc.surfaces[f * desc.mipCount + l];
            const GLsizei w = static_cast<GLsizei>(std::max(1u, desc.width >> l));
            const GLsizei hgt = static_cast<GLsizei>(std::max(1u, desc.height >> l));
            if (!compressed) {
                gl.TexImage2D(face, static_cast<GLint>(l), GL_RGBA8, w, hgt, 0,
                              desc.format == TextureFormat::bgra8 ? GL_BGRA : GL_RGBA, GL_UNSIGNED_BYTE, s.data);
            } else if (info_.s3tc) {
                const GLenum internal = desc.format == TextureFormat::dxt1 ? kS3tcDxt1
                                      : desc.format == TextureFormat::dxt3 ? kS3tcDxt3 : kS3tcDxt5;
                gl.CompressedTexImage2D(face, static_cast<GLint>(l), internal, w, hgt, 0,
                                        static_cast<GLsizei>(s.size), s.data);
            } else {
                decodeDxtSurface(desc.format, s.data, static_cast<uint32_t>(w), static_cast<uint32_t>(hgt), decoded);
                gl.TexImage2D(face, static_cast<GLint>(l), GL_RGBA8, w, hgt, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                              decoded.data());
            }
        }
    }
    gl.BindTexture(t.target, 0);
    const GLenum error = gl.GetError();
    if (error != GL_NO_ERROR) {
        std::fprintf(stderr, "renderer: the driver refused a texture (error 0x%x)\n", error);
        Destroy(ResourceKind::texture, idx);
        return false;
    }
    return true;
}

bool CGlBackEnd::CreateRenderTarget(uint16_t idx, uint32_t width, uint32_t height, uint32_t targetFlags,
                                    uint32_t textureFlags) {
    CGlTarget& t = slot(targets_, idx);
    t = CGlTarget();
    if (width > info_.maxTextureSize || height > info_.maxTextureSize) {
        std::fprintf(stderr, "renderer: render target of %u x %u above the context's %u\n", width, height,
                     info_.maxTextureSize);
        return false;
    }
    ClearErrors();
    t.width = width;
    t.height = height;
    t.textureFlags = textureFlags;
    const bool colour = (targetFlags & 0xFF) != 0, depth = ((targetFlags >> 8) & 0xFF) != 0;
    const uint32_t msaa = (targetFlags & kTargetMsaaMask) >> kTargetMsaaShift;
    if (msaa > 0) t.samples = std::min<GLsizei>(1 << msaa, static_cast<GLsizei>(info_.maxSamples));
    if (t.samples < 2) t.samples = 0;
    const GLsizei w = static_cast<GLsizei>(width), h = static_cast<GLsizei>(height);

    if (colour) {
        gl.GenTextures(1, &t.colour);
        gl.ActiveTexture(GL_TEXTURE0);
        gl.BindTexture(GL_TEXTURE_2D, t.colour);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        gl.BindTexture(GL_TEXTURE_2D, 0);
    }
    if (depth) {
        gl.GenRenderbuffers(1, &t.depth);
        gl.BindRenderbuffer(GL_RENDERBUFFER, t.depth);
        if (t.samples > 0)
            gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_DEPTH24_STENCIL8, w, h);
        else
            gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
    }
    gl.GenFramebuffers(1, &t.fbo);
    gl.BindFramebuffer(GL_FRAMEBUFFER, t.fbo);
    if (colour && t.samples > 0) {
        gl.GenRenderbuffers(1, &t.msaaColour);
        gl.BindRenderbuffer(GL_RENDERBUFFER, t.msaaColour);
        gl.RenderbufferStorageMultisample(GL_RENDERBUFFER, t.samples, GL_RGBA8, w, h);
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t.msaaColour);
    } else if (colour) {
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
    }
    if (depth) gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, t.depth);
    gl.DrawBuffer(colour ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    gl.ReadBuffer(colour ? GL_COLOR_ATTACHMENT0 : GL_NONE);
    GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status == GL_FRAMEBUFFER_COMPLETE && colour && t.samples > 0) {
        gl.GenFramebuffers(1, &t.resolveFbo);
        gl.BindFramebuffer(GL_FRAMEBUFFER, t.resolveFbo);
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
        status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    const GLenum error = gl.GetError();
    if (status != GL_FRAMEBUFFER_COMPLETE || error != GL_NO_ERROR) {
        std::fprintf(stderr, "renderer: frame buffer incomplete (status 0x%x, error 0x%x)\n", status, error);
        FreeTarget(t);
        return false;
    }
    return true;
}

void CGlBackEnd::FreeTarget(CGlTarget& t) {
    if (t.fbo != 0) gl.DeleteFramebuffers(1, &t.fbo);
    if (t.resolveFbo != 0) gl.DeleteFramebuffers(1, &t.resolveFbo);
    if (t.colour != 0) gl.DeleteTextures(1, &t.colour);
    if (t.msaaColour != 0) gl.DeleteRenderbuffers(1, &t.msaaColour);
    if (t.depth != 0) gl.DeleteRenderbuffers(1, &t.depth);
    t = CGlTarget();
}

void CGlBackEnd::Destroy(ResourceKind kind, uint16_t idx) {
    switch (kind) {
        case ResourceKind::vertexBuffer:
            if (idx < vertexBuffers_.size() && vertexBuffers_[idx].buffer != 0) {
                // A vertex array that names the buffer forgets it, so a new
                // buffer of the same name is bound afresh.
                for (auto& v : vaos_)
                    if (v.second.vertexBuffer == vertexBuffers_[idx].buffer) v.second.vertexBuffer = 0;
                gl.DeleteBuffers(1, &vertexBuffers_[idx].buffer);
                vertexBuffers_[idx] = CGlVertexBuffer();
            }
            break;
        case ResourceKind::indexBuffer:
            if (idx < indexBuffers_.size() && indexBuffers_[idx] != 0) {
                for (auto& v : vaos_)
                    if (v.second.indexBuffer == indexBuffers_[idx]) v.second.indexBuffer = 0;
                gl.DeleteBuffers(1, &indexBuffers_[idx]);
                indexBuffers_[idx] = 0;
            }
            break;
        case ResourceKind::shader:
            if (idx < shaders_.size() && shaders_[idx].shader != 0) {
                gl.DeleteShader(shaders_[idx].shader);
                shaders_[idx] = CGlShader();
            }
            break;
        case ResourceKind::program:
            if (idx < programs_.size() && programs_[idx].program != 0) {
                gl.DeleteProgram(programs_[idx].program);
                programs_[idx] = CGlProgram();
            }
            break;
        case ResourceKind::texture:
            if (idx < textures_.size() && textures_[idx].texture != 0) {
                gl.DeleteTextures(1, &textures_[idx].texture);
                textures_[idx] = CGlTexture();
            }
            break;
        case ResourceKind::renderTarget:
            if (idx < targets_.size()) FreeTarget(targets_[idx]);
            break;
    }
}

// --- The frame -----------------------------------------------------------------------

void CGlBackEnd::Resolve(CGlTarget& t) {
    if (!t.dirty) return;
    t.dirty = false;
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, t.fbo);
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, t.resolveFbo);
    const GLint w = static_cast<GLint>(t.width), h = static_cast<GLint>(t.height);
    gl.BlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

GLenum blendFactor(uint64_t f) {
    switch (static_cast<BlendFactor>(f)) {
        case BlendFactor::zero:        return GL_ZERO;
        case BlendFactor::one:         return GL_ONE;
        case BlendFactor::srcColor:    return GL_SRC_COLOR;
        case BlendFactor::invSrcColor: return GL_ONE_MINUS_SRC_COLOR;
        case BlendFactor::srcAlpha:    return GL_SRC_ALPHA;
        case BlendFactor::invSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
        case BlendFactor::dstAlpha:    return GL_DST_ALPHA;
        case BlendFactor::invDstAlpha: return GL_ONE_MINUS_DST_ALPHA;
        case BlendFactor::dstColor:    return GL_DST_COLOR;
        case BlendFactor::invDstColor: return GL_ONE_MINUS_DST_COLOR;
        case BlendFactor::srcAlphaSat: return GL_SRC_ALPHA_SATURATE;
        default:                       return GL_ONE;
    }
}

GLenum depthFunc(uint64_t t) {
    switch (static_cast<DepthTest>(t)) {
        case DepthTest::less:     return GL_LESS;
        case DepthTest::lequal:   return GL_LEQUAL;
        case DepthTest::equal:    return GL_EQUAL;
        case DepthTest::gequal:   return GL_GEQUAL;
        case DepthTest::greater:  return GL_GREATER;
        case DepthTest::notEqual: return GL_NOTEQUAL;
        case DepthTest::never:    return GL_NEVER;
        default:                  return GL_ALWAYS;
    }
}

void CGlBackEnd::ApplyState(uint64_t state) {
    if (stateKnown_ && state == lastState_) return;
    lastState_ = state;
    stateKnown_ = true;
    const GLboolean rgb = (state & kStateRgbWrite) != 0 ? GL_TRUE : GL_FALSE;
    gl.ColorMask(rgb, rgb, rgb, (state & kStateAlphaWrite) != 0 ? GL_TRUE : GL_FALSE);
    const bool depthWrite = (state & kStateDepthWrite) != 0;
    const uint64_t test = (state & kStateDepthTestMask) >> kStateDepthTestShift;
    // OpenGL writes no depth without its test: a write without a test is a
    // test that always passes.
    if (test != 0 || depthWrite) {
        gl.Enable(GL_DEPTH_TEST);
        gl.DepthFunc(test != 0 ? depthFunc(test) : GL_ALWAYS);
    } else {
        gl.Disable(GL_DEPTH_TEST);
    }
    gl.DepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    const uint64_t src = (state >> kStateBlendSrcShift) & 0xF, dst = (state >> kStateBlendDstShift) & 0xF;
    if (src != 0) {
        gl.Enable(GL_BLEND);
        gl.BlendFunc(blendFactor(src), blendFactor(dst));
    } else {
        gl.Disable(GL_BLEND);
    }
    switch (static_cast<Cull>((state & kStateCullMask) >> kStateCullShift)) {
        case Cull::clockwise:
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(GL_BACK);
            break;
        case Cull::counterClockwise:
            gl.Enable(GL_CULL_FACE);
            gl.CullFace(GL_FRONT);
            break;
        default:
            gl.Disable(GL_CULL_FACE);
            break;
    }
    if ((state & kStateMsaa) != 0)
        gl.Enable(GL_MULTISAMPLE);
    else
        gl.Disable(GL_MULTISAMPLE);
}

void CGlBackEnd::BindVertices(const CDrawRecord& d, const CSubmittedFrame& f, GLint& baseVertex) {
    const CVertexLayout& layout = d.vbSource == BufferSource::transient ? f.layouts[d.vb] : vertexBuffers_[d.vb].layout;
    const GLuint buffer = d.vbSource == BufferSource::transient ? frameVb_ : vertexBuffers_[d.vb].buffer;
    CVao& vao = vaos_[layout.Hash()];
    if (vao.vao == 0) {
        gl.GenVertexArrays(1, &vao.vao);
        gl.BindVertexArray(vao.vao);
        for (int i = 0; i < layout.ElementCount(); ++i)
            gl.EnableVertexAttribArray(static_cast<GLuint>(layout.ElementAt(i).attrib));
    } else {
        gl.BindVertexArray(vao.vao);
    }
    if (vao.vertexBuffer != buffer) {
        gl.BindBuffer(GL_ARRAY_BUFFER, buffer);
        for (int i = 0; i < layout.ElementCount(); ++i) {
            const CVertexLayout::Element& e = layout.ElementAt(i);
            gl.VertexAttribPointer(static_cast<GLuint>(e.attrib), e.num,
                                   e.type == AttribType::float32 ? GL_FLOAT : GL_UNSIGNED_BYTE,
                                   e.normalized ? GL_TRUE : GL_FALSE, layout.Stride(),
                                   reinterpret_cast<const void*>(static_cast<uintptr_t>(e.offset)));
        }
        vao.vertexBuffer = buffer;
    }
    GLuint indices = 0;
    if (d.ibSource == BufferSource::staticBuffer) indices = indexBuffers_[d.ib];
    else if (d.ibSource == BufferSource::transient) indices = frameIb_;
    if (indices != 0 && vao.indexBuffer != indices) {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices);
        vao.indexBuffer = indices;
    }
    baseVertex = static_cast<GLint>(d.vbFirst);
}

void CGlBackEnd::SetUniformValues(uint16_t u, const float* values, uint32_t count) {
    CGlUniform& un = uniforms_[u];
    std::memcpy(un.values.data(), values, std::min<size_t>(count, un.values.size()) * sizeof(float));
    un.version = nextVersion_++;
}

// Brings the uniforms to the values in force after the frame's first
// `changes` changes.
void CGlBackEnd::SeekUniforms(uint32_t changes, const CSubmittedFrame& f) {
    const std::vector<CUniformChange>& list = *f.uniformChanges;
    if (changes < applied_) {
        for (auto& s : startValues_) {
            CGlUniform& un = uniforms_[s.first];
            un.values = s.second;
            un.version = nextVersion_++;
        }
        applied_ = 0;
    }
    for (; applied_ < changes && applied_ < list.size(); ++applied_) {
        const CUniformChange& c = list[applied_];
        if (c.uniform >= uniforms_.size()) continue;
        if (startValues_.find(c.uniform) == startValues_.end()) startValues_.emplace(c.uniform, uniforms_[c.uniform].values);
        SetUniformValues(c.uniform, f.uniformValues->data() + c.offset, c.count);
    }
}

void CGlBackEnd::UploadUniforms(CGlProgram& p, const CDrawRecord& d, const CViewRecord& view,
                                const Matrix4& viewProjX, const CSubmittedFrame& f) {
    ResolveBindings(p);
    for (CBinding& b : p.bindings) {
        if (b.idleUnit >= 0) {
            GLint unit = b.idleUnit;
            for (int s = 0; s < kMaxTextureStages && b.uniform != kInvalidHandle; ++s)
                if (d.stageSource[s] != StageSource::none && d.stageSampler[s] == b.uniform) unit = s;
            if (unit != b.unit) {
                gl.Uniform1i(b.location, unit);
                b.unit = unit;
            }
            continue;
        }
        if (b.uniform == kInvalidHandle) continue;
        const CGlUniform& u = uniforms_[b.uniform];
        if (u.type == UniformType::sampler) continue;
        if (b.version == u.version) continue;
        b.version = u.version;
        const GLsizei n = std::min<GLsizei>(b.size, u.num);
        switch (u.type) {
            case UniformType::vec1: gl.Uniform1fv(b.location, n, u.values.data()); break;
            case UniformType::vec2: gl.Uniform2fv(b.location, n, u.values.data()); break;
            case UniformType::vec3: gl.Uniform3fv(b.location, n, u.values.data()); break;
            default:                gl.Uniform4fv(b.location, n, u.values.data()); break;
        }
    }
    const GLint* loc = p.predefined;
    const Matrix4 identity = matIdentity();
    const Matrix4* model = d.transformCount > 0 ? &(*f.transforms)[d.transform] : &identity;
    const GLsizei modelCount = d.transformCount > 0 ? d.transformCount : 1;
    Matrix4 viewProj;
    if (loc[kViewProj] >= 0 || loc[kModelViewProj] >= 0) viewProj = fullProduct(view.view, view.proj);
    if (loc[kModelViewProj] >= 0) {
        const Matrix4 mvp = fullProduct(model[0], viewProj);
        gl.UniformMatrix4fv(loc[kModelViewProj], 1, GL_FALSE, mvp.m);
    }
    if (loc[kModel] >= 0) gl.UniformMatrix4fv(loc[kModel], modelCount, GL_FALSE, model[0].m);
    if (loc[kViewProj] >= 0) gl.UniformMatrix4fv(loc[kViewProj], 1, GL_FALSE, viewProj.m);
    if (loc[kView] >= 0) gl.UniformMatrix4fv(loc[kView], 1, GL_FALSE, view.view.m);
    if (loc[kProj] >= 0) gl.UniformMatrix4fv(loc[kProj], 1, GL_FALSE, view.proj.m);
    if (loc[kViewProjX] >= 0) gl.UniformMatrix4fv(loc[kViewProjX], 1, GL_FALSE, viewProjX.m);
    if (loc[kAlphaRef] >= 0) {
        const float ref = static_cast<float>((d.state & kStateAlphaRefMask) >> kStateAlphaRefShift) / 255.0f;
        gl.Uniform1fv(loc[kAlphaRef], 1, &ref);
    }
}

void CGlBackEnd::Frame(const CSubmittedFrame& f) {
    if (!ready_) return;
    const std::vector<CDrawRecord>& draws = *f.draws;

    // This frame's transient data, as far as its draws reach.
    size_t vertexBytes = 0, indexBytes = 0;
    for (int v = 0; v < kMaxViews; ++v) {
        if (!f.touched[v]) continue;
        for (uint32_t di : f.viewDraws[v]) {
            const CDrawRecord& d = draws[di];
            if (d.vbSource == BufferSource::transient)
                vertexBytes = std::max<size_t>(vertexBytes, static_cast<size_t>(d.vbFirst + d.vbNum) * f.layouts[d.vb].Stride());
            if (d.ibSource == BufferSource::transient)
                indexBytes = std::max<size_t>(indexBytes, static_cast<size_t>(d.ibFirst + d.ibNum) * 2);
        }
    }
    gl.BindVertexArray(0);
    transientSlot_ = (transientSlot_ + 1) % kTransientRing;
    frameVb_ = transientVb_[transientSlot_];
    frameIb_ = transientIb_[transientSlot_];
    if (vertexBytes > 0) {
        gl.BindBuffer(GL_ARRAY_BUFFER, frameVb_);
        gl.BufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), f.transientVertices);
    }
    if (indexBytes > 0) {
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, frameIb_);
        gl.BufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes), f.transientIndices);
        gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    Matrix4 viewProj[kMaxViews];
    for (int v = 0; v < kMaxViews; ++v) viewProj[v] = fullProduct(f.views[v].view, f.views[v].proj);

    applied_ = 0;
    startValues_.clear();
    stateKnown_ = false;
    const bool skipGpu = (debug_ & kDebugIfh) != 0;
    gl.PolygonMode(GL_FRONT_AND_BACK, (debug_ & kDebugWireframe) != 0 ? GL_LINE : GL_FILL);
    uint32_t drawn = 0, triangles = 0, targetsDrawn = 0;
    std::vector<bool> targetSeen(targets_.size(), false);
    GLuint program = 0;

    for (int v = 0; v < kMaxViews && !skipGpu; ++v) {
        if (!f.touched[v] || (f.skipped != nullptr && f.skipped[v])) continue;
        const CViewRecord& view = f.views[v];
        CGlTarget* target = view.target != kInvalidHandle && view.target < targets_.size() ? &targets_[view.target] : nullptr;
        const uint32_t targetW = target != nullptr ? target->width : width_;
        const uint32_t targetH = target != nullptr ? target->height : height_;
        gl.BindFramebuffer(GL_FRAMEBUFFER, target != nullptr ? target->fbo : backFbo_);
        if (target != nullptr) {
            if (!targetSeen[view.target]) ++targetsDrawn;
            targetSeen[view.target] = true;
        }
        // A view without a size covers its whole target.
        GLint x = view.rect[0], y = view.rect[1], w = view.rect[2], h = view.rect[3];
        if (w == 0 || h == 0) {
            x = y = 0;
            w = static_cast<GLint>(targetW);
            h = static_cast<GLint>(targetH);
        }
        const GLint glY = static_cast<GLint>(targetH) - y - h;
        gl.Viewport(x, glY, w, h);
        if (view.clearFlags != 0) {
            GLbitfield mask = 0;
            gl.Enable(GL_SCISSOR_TEST);
            gl.Scissor(x, glY, w, h);
            if (view.clearFlags & kClearColor) {
                const uint32_t c = view.clearRgba;
                gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
                gl.ClearColor(static_cast<float>((c >> 24) & 0xFF) / 255.0f, static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                              static_cast<float>((c >> 8) & 0xFF) / 255.0f, static_cast<float>(c & 0xFF) / 255.0f);
                mask |= GL_COLOR_BUFFER_BIT;
            }
            if (view.clearFlags & kClearDepth) {
                gl.DepthMask(GL_TRUE);
                gl.ClearDepth(view.clearDepth);
                mask |= GL_DEPTH_BUFFER_BIT;
            }
            // No state word tests the stencil, so a depth clear takes the
            // stencil with it: the whole depth-stencil word is written,
            // which a software rasteriser fills many times faster than
            // depth alone around kept stencil bits.
            if (view.clearFlags & (kClearStencil | kClearDepth)) {
                gl.ClearStencil(view.clearStencil);
                mask |= GL_STENCIL_BUFFER_BIT;
            }
            gl.Clear(mask);
            gl.Disable(GL_SCISSOR_TEST);
            stateKnown_ = false;
        }
        if (target != nullptr && target->samples > 0) target->dirty = true;
        const Matrix4 viewProjX = view.other != kNoOtherView ? viewProj[view.other] : matIdentity();

        for (uint32_t di : f.viewDraws[v]) {
            const CDrawRecord& d = draws[di];
            if (d.program == kInvalidHandle || d.program >= programs_.size() || programs_[d.program].program == 0 ||
                d.vbSource == BufferSource::none)
                continue;
            // Sampled targets first: a resolve binds frame buffers of its own.
            bool resolved = false;
            for (int s = 0; s < kMaxTextureStages; ++s) {
                if (d.stageSource[s] == StageSource::renderTarget && d.stageHandle[s] < targets_.size() &&
                    targets_[d.stageHandle[s]].dirty && &targets_[d.stageHandle[s]] != target) {
                    Resolve(targets_[d.stageHandle[s]]);
                    resolved = true;
                }
            }
            if (resolved) gl.BindFramebuffer(GL_FRAMEBUFFER, target != nullptr ? target->fbo : backFbo_);
            for (int s = 0; s < kMaxTextureStages; ++s) {
                GLuint tex = 0, sampler = 0;
                GLenum kind = GL_TEXTURE_2D;
                if (d.stageSource[s] == StageSource::texture && d.stageHandle[s] < textures_.size()) {
                    const CGlTexture& t = textures_[d.stageHandle[s]];
                    tex = t.texture;
                    kind = t.target;
                    sampler = Sampler(t.flags);
                } else if (d.stageSource[s] == StageSource::renderTarget && d.stageHandle[s] < targets_.size()) {
                    const CGlTarget& t = targets_[d.stageHandle[s]];
                    tex = t.colour;
                    sampler = Sampler(t.textureFlags);
                }
                if (d.stageSource[s] == StageSource::none) continue;
                gl.ActiveTexture(GL_TEXTURE0 + s);
                gl.BindTexture(kind, tex);
                gl.BindSampler(static_cast<GLuint>(s), sampler);
            }
            ApplyState(d.state);
            CGlProgram& p = programs_[d.program];
            if (p.program != program) {
                gl.UseProgram(p.program);
                program = p.program;
            }
            SeekUniforms(d.uniformChanges, f);
            UploadUniforms(p, d, view, viewProjX, f);
            GLint baseVertex = 0;
            BindVertices(d, f, baseVertex);
            const GLenum mode = (d.state & kStateLines) != 0 ? GL_LINES : GL_TRIANGLES;
            const uint32_t count = d.ibSource != BufferSource::none ? d.ibNum : d.vbNum;
            if (d.ibSource != BufferSource::none) {
                const uintptr_t offset = static_cast<uintptr_t>(d.ibFirst) * 2;
                gl.DrawElementsBaseVertex(mode, static_cast<GLsizei>(d.ibNum), GL_UNSIGNED_SHORT,
                                          reinterpret_cast<const void*>(offset), baseVertex);
            } else {
                gl.DrawArrays(mode, baseVertex, static_cast<GLsizei>(d.vbNum));
            }
            ++drawn;
            if (mode == GL_TRIANGLES) triangles += count / 3;
        }
    }
    SeekUniforms(static_cast<uint32_t>(f.uniformChanges->size()), f);
    startValues_.clear();
    applied_ = 0;

    for (CGlTarget& t : targets_) Resolve(t);
    gl.BindVertexArray(0);
    for (int s = 0; s < kMaxTextureStages; ++s) gl.BindSampler(static_cast<GLuint>(s), 0);
    gl.PolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    Present();
    Statistics(drawn, triangles, targetsDrawn);
}

void CGlBackEnd::FrameUnchanged(const CSubmittedFrame& f) {
    if (!ready_) return;
    SeekUniforms(static_cast<uint32_t>(f.uniformChanges->size()), f);
    startValues_.clear();
    applied_ = 0;
    // The back buffer still holds the picture; the window needs it again
    // when the desktop uncovered it or its size changed.
    int ww = 0, wh = 0;
    window_.DrawableSize(ww, wh);
    if (window_.TakeExposed() || ww != presentedW_ || wh != presentedH_) Present();
}

void CGlBackEnd::Present() {
    int ww = 0, wh = 0;
    window_.DrawableSize(ww, wh);
    window_.TakeExposed();
    presentedW_ = ww;
    presentedH_ = wh;
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl.Disable(GL_SCISSOR_TEST);
    gl.ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    stateKnown_ = false;
    gl.Viewport(0, 0, ww, wh);
    gl.ClearColor(0, 0, 0, 1);
    gl.Clear(GL_COLOR_BUFFER_BIT);
    if (ww > 0 && wh > 0) {
        // Letter-boxed: the largest rect of the back buffer's aspect.
        const double scale = std::min(static_cast<double>(ww) / width_, static_cast<double>(wh) / height_);
        const GLint dw = static_cast<GLint>(width_ * scale + 0.5), dh = static_cast<GLint>(height_ * scale + 0.5);
        const GLint dx = (ww - dw) / 2, dy = (wh - dh) / 2;
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
        gl.BlitFramebuffer(0, 0, static_cast<GLint>(width_), static_cast<GLint>(height_), dx, dy, dx + dw, dy + dh,
                           GL_COLOR_BUFFER_BIT, dw == static_cast<GLint>(width_) ? GL_NEAREST : GL_LINEAR);
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, 0);
    window_.Present();
}

void CGlBackEnd::Statistics(uint32_t draws, uint32_t triangles, uint32_t targets) {
    info_.drawsLastFrame = draws;
    info_.trianglesLastFrame = triangles;
    info_.targetsLastFrame = targets;
    if ((debug_ & kDebugStats) == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastStats_ < std::chrono::seconds(1)) return;
    lastStats_ = now;
    std::fprintf(stderr, "renderer: %u draws, %u triangles, %u render targets\n", draws, triangles, targets);
}

// The back buffer as it stands after the frame, rows top-down.
bool CGlBackEnd::SaveScreenShot(const char* path, const CFrameLog&) {
    if (!ready_ || path == nullptr) return false;
    const size_t row = static_cast<size_t>(width_) * 4;
    std::vector<uint8_t> pixels(row * height_);
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, backFbo_);
    gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    gl.ReadPixels(0, 0, static_cast<GLsizei>(width_), static_cast<GLsizei>(height_), GL_RGBA, GL_UNSIGNED_BYTE,
                  pixels.data());
    gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    std::vector<uint8_t> flipped(pixels.size());
    for (uint32_t y = 0; y < height_; ++y)
        std::memcpy(&flipped[y * row], &pixels[(height_ - 1 - y) * row], row);
    return stbi_write_png(path, static_cast<int>(width_), static_cast<int>(height_), 4, flipped.data(),
                          static_cast<int>(row)) != 0;
}

}  // namespace

std::unique_ptr<CBackEnd> createOpenGlBackEnd(COsWindow& window) { return std::make_unique<CGlBackEnd>(window); }

}  // namespace renderer
