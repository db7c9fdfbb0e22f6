// The submission side of the render-submission layer: resource tables,
// checks, the frame's views and draws, the frame log and its checksum.
// Back ends (tavoRendererBackEnd.h) see only what passed the checks.

#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoRendererRedraw.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>

#include "TavoEngine/platform/tavoRenderHash.h"
#include "TavoEngine/platform/tavoRendererBackEnd.h"
#include "TavoEngine/platform/tavoRendererCanonical.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/platform/tavoShaderContainer.h"

namespace renderer {

// createUniform refuses these names, so a caller cannot make a uniform that collides with one of
// them.
const char* const kPredefinedUniformNames[kPredefinedCount] = {
    "u_modelViewProj", "u_model", "u_viewProj", "u_view", "u_proj", "u_viewProjX", "u_alphaRef",
};

// A type outside the four vectors, such as a sampler, gives 0. Its value array is then empty, and
// setUniform turns samplers away before it copies.
int uniformComponents(UniformType type) {
    switch (type) {
        case UniformType::vec1: return 1;
        case UniformType::vec2: return 2;
        case UniformType::vec3: return 3;
        case UniformType::vec4: return 4;
        default:                return 0;
    }
}

namespace {

// The largest block alloc hands out, 268435456 bytes; exactly this size is still accepted.
constexpr uint32_t kMaxMemoryBlock   = 256u << 20;
constexpr int      kMaxUniformName   = 63;
// Bounds the distinct layouts used with transient vertices over the whole run, since frame() does
// not empty the layout table.
constexpr size_t   kMaxLayouts       = 256;

// Zeroed bytes whose pages the system makes only where they are first
// written: each transient buffer takes megabytes, and frames that nobody
// sees write little or nothing into them.
class CZeroedBytes {
public:
    bool     Allocate(size_t size) {
        bytes_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
        return bytes_ != nullptr;
    }
    uint8_t* data() const { return bytes_.get(); }

private:
    // The bytes come from calloc, so they must go back through free and not through delete.
    struct Free {
        void operator()(uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> bytes_;
};

// A table of one kind of resource. Slots are alive, dying (destroyed this
// frame, released at its end) or free; a freed slot is reused only once
// the table has grown to its capacity, oldest first.
template <class T>
class CPool {
public:
    // Indices are handed out as 16-bit values, so the capacity must keep them below
    // kInvalidHandle.
    explicit CPool(uint32_t capacity) : capacity_(capacity) {}

    // With capacity 128 the first 128 calls return 0 to 127 even if slots were freed in between.
    // The pool keeps no generation count, so this late reuse is what lets a stale handle be
    // recognised as dead for as long as possible. A full table returns kInvalidHandle.
    uint16_t Alloc() {
        uint16_t idx;
        if (slots_.size() < capacity_) {
            idx = static_cast<uint16_t>(slots_.size());
            slots_.emplace_back();
        } else if (!free_.empty()) {
            idx = free_.front();
            free_.pop_front();
            slots_[idx] = Slot();
        } else {
            return kInvalidHandle;
        }
        slots_[idx].state = kAlive;
        ++live_;
        return idx;
    }
    void Unalloc(uint16_t idx) {                     // a creation that failed after Alloc
        // The slot goes to the front of the free list, so an attempt the back end refused does not
        // disturb the age order of the others. Nothing is queued for release, because the back end
        // made nothing.
        slots_[idx].state = kFree;
        free_.push_front(idx);
        --live_;
    }
    // A dying slot is not alive, so new uses of it are refused at once, while draws submitted
    // earlier in the frame still reach its value through Get.
    bool Alive(uint16_t idx) const { return idx < slots_.size() && slots_[idx].state == kAlive; }
    bool Usable(uint16_t idx) const { return idx < slots_.size() && slots_[idx].state != kFree; }
    // No check is made here: idx must come from Alloc or have passed a check. The reference is
    // lost when a later Alloc grows the vector.
    T&   Get(uint16_t idx) { return slots_[idx].value; }
    const T& Get(uint16_t idx) const { return slots_[idx].value; }
    // A second destroy of the same handle finds the slot dying and returns false, so it is queued
    // for release once. The live count drops at once, not at the end of the frame.
    bool Kill(uint16_t idx) {
        if (!Alive(idx)) return false;
        slots_[idx].state = kDying;
        dying_.push_back(idx);
        --live_;
        return true;
    }
    template <class F> void ReleaseDying(F onRelease) {
        for (uint16_t idx : dying_) {
            // The callback runs while the value is still there; only afterwards is the slot
            // emptied and made ready for reuse.
            onRelease(idx, slots_[idx].value);
            slots_[idx].state = kFree;
            slots_[idx].value = T();
            free_.push_back(idx);
        }
        dying_.clear();
    }
    template <class F> void ForEachAlive(F f) const {
        for (size_t i = 0; i < slots_.size(); ++i)
            if (slots_[i].state == kAlive) f(static_cast<uint16_t>(i), slots_[i].value);
    }
    uint32_t Live() const { return live_; }

private:
    static constexpr uint8_t kFree = 0, kAlive = 1, kDying = 2;
    struct Slot {
        T       value{};
        uint8_t state = kFree;
    };
    std::vector<Slot>    slots_;
    std::deque<uint16_t> free_;
    std::vector<uint16_t> dying_;
    uint32_t             capacity_;
    uint32_t             live_ = 0;
};

struct CVertexBufferRes {
    uint64_t      hash = 0;
    uint32_t      numVertices = 0;
    CVertexLayout layout;
};

struct CIndexBufferRes {
    uint64_t              hash = 0;
    uint32_t              numIndices = 0;
    uint16_t              maxIndex = 0;
    std::vector<uint16_t> indices;          // to check ranges that may reach past their vertices
};

struct CShaderRes {
    uint64_t   hash = 0;
    ShaderKind kind = ShaderKind::vertex;
    // The uniforms its source declares; all of them count when the source
    // declares one that the simple scan below cannot read (a block).
    std::vector<std::string> uniforms;
    bool       readsAll = false;
};

struct CProgramRes {
    uint64_t hash = 0;
    std::vector<std::string> uniforms;      // of both shaders
    bool     readsAll = false;
    std::vector<uint16_t> resolved;         // their uniform handles, as far as made
    // Serves as the key of the cached handles. Uniforms are added but not removed, so an equal
    // count means the same set of names; SIZE_MAX matches no count and forces the first lookup.
    size_t   resolvedWith = SIZE_MAX;       // the count of uniforms when resolved
};

// The names of the "uniform <type> <name>" declarations of a GLSL source;
// false when it declares anything else after "uniform" (a block).
bool declaredUniforms(const std::string& source, std::vector<std::string>& names) {
    const auto nameChar = [&](size_t at) {
        return at < source.size() && (std::isalnum(static_cast<unsigned char>(source[at])) || source[at] == '_');
    };
    // Skips blanks, returns the name that follows and leaves the position just behind it.
    // Punctuation or the end of the text gives an empty word, which the caller takes as
    // unreadable.
    const auto word = [&](size_t& at) {
        while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at]))) ++at;
        const size_t start = at;
        while (nameChar(at)) ++at;
        return source.substr(start, at - start);
    };
    bool readable = true;
    // "uniform mediump vec4 u_tint;" skips the precision, takes "vec4" as type and "u_tint" as
    // name, and the ';' confirms it. "uniform Block {" yields no name and makes the source
    // unreadable.
    for (size_t at = source.find("uniform"); at != std::string::npos; at = source.find("uniform", at)) {
        // The characters on both sides are checked so that longer names such as "myuniform" or
        // "uniforms" do not count as the keyword.
        const bool alone = at == 0 || !nameChar(at - 1);
        at += 7;
        if (!alone || nameChar(at)) continue;
        std::string type = word(at);
        while (type == "lowp" || type == "mediump" || type == "highp") type = word(at);
        const std::string name = word(at);
        while (at < source.size() && std::isspace(static_cast<unsigned char>(source[at]))) ++at;
        // A list such as "uniform vec4 a, b;" stops at the comma and is unreadable too. Prose in a
        // comment usually ends here as well. This errs on the careful side: the program then
        // counts as reading all uniforms, which costs extra drawing but misses no change.
        if (type.empty() || name.empty() || at >= source.size() || (source[at] != ';' && source[at] != '[')) {
            readable = false;
            continue;
        }
        names.push_back(name);
    }
    return readable;
}

struct CTextureRes {
    uint64_t hash = 0;
    uint32_t width = 0, height = 0;
};

// What a target holds changes with each drawing, so its contents cannot name it. Its hash is made
// from its description and its rank among live targets of the same description.
struct CRenderTargetRes {
    uint64_t descHash = 0;
    uint32_t rank = 0;
    uint64_t hash = 0;
    uint32_t width = 0, height = 0;
};

struct CUniformRes {
    std::string        name;
    uint64_t           nameHash = 0;
    UniformType        type = UniformType::vec4;
    uint16_t           num = 1;
    // A uniform that was never given a value takes no part in the digests or the snapshots.
    bool               set = false;
    // This uniform's term in the context's uniformDigest. It is kept so that the old term can be
    // subtracted exactly when the value changes.
    uint64_t           share = 0;
    std::vector<float> values;
};

struct CMemoryBlock {
    Memory mem;
};

constexpr uint32_t kMaxRenderTargets = 128;

// Holds everything between init and shutdown. Resources, uniform values and view settings last
// across frames; draws, transforms, transient fill marks, uniform changes and snapshots belong to
// the open frame and are cleared at the end of frame().
struct CContext {
    std::unique_ptr<CBackEnd> backEnd;
    BackEnd       kind = BackEnd::null;
    FatalFn       fatal = nullptr;
    ShaderCacheFn cache = nullptr;
    uint32_t      width = 0, height = 0, resetFlags = 0, debug = 0;
    uint32_t      frameNumber = 0;

    // Blocks handed out by alloc and not yet consumed by a create call. Membership is what makes a
    // block usable, and shutdown frees the ones left over.
    std::unordered_set<const Memory*> memory;

    CPool<CVertexBufferRes> vertexBuffers{4096};
    CPool<CIndexBufferRes>  indexBuffers{4096};
    CPool<CShaderRes>       shaders{1024};
    CPool<CProgramRes>      programs{1024};
    CPool<CTextureRes>      textures{4096};
    CPool<CRenderTargetRes> targets{kMaxRenderTargets};
    std::vector<CUniformRes> uniforms;
    std::unordered_map<std::string, uint16_t> uniformByName;
    // The sum, modulo 2^64, of the shares of the uniforms that are set. A sum lets one change be
    // applied without visiting the others and does not depend on the order of setting.
    uint64_t                uniformDigest = 0;
    // Each entry names a range of uniformPool. A draw stores how many entries came before it, so
    // the values in force at that draw can be rebuilt by applying the entries in order.
    std::vector<CUniformChange> uniformChanges;      // this frame's, in order
    std::vector<float>          uniformPool;

    std::vector<CVertexLayout> layouts;
    std::unordered_map<uint64_t, uint16_t> layoutByHash;

    CZeroedBytes         transientVertices;           // kTransientBufferSize bytes each
    CZeroedBytes         transientIndices;
    uint32_t             transientVertexUsed = 0;
    uint32_t             transientIndexUsed = 0;
    // Draws refer to this by index and not by pointer, so it may grow while the frame is being
    // submitted.
    std::vector<Matrix4> transforms;

    CViewRecord           views[kMaxViews];
    // Set by submitMask even when no draw comes of it, so a view that only clears still takes part
    // in the frame.
    bool                  touched[kMaxViews] = {};
    // Indices into draws, in the order of submission. A draw sent to several views is stored once
    // and listed in each of them.
    std::vector<uint32_t> viewDraws[kMaxViews];
    std::vector<CDrawRecord> draws;

    CDrawRecord pending;
    // Set by a refused setter call. The remaining calls for the draw go on as usual, and the next
    // submit counts the draw as dropped instead of storing it.
    bool        pendingDropped = false;
    uint32_t    droppedThisFrame = 0;

    bool        recording = false;
    std::vector<std::vector<CLogUniform>> snapshots;
    // True when a uniform has changed since the last snapshot, so draws with the same values can
    // share one.
    bool        snapshotStale = true;
    std::vector<std::string> screenShots;

    // The picture checksum of the last frame the back end drew; a frame
    // with the same one makes the same picture and is not drawn again, unless the
    // back end's picture is gone (started or reset: `redraw`).
    uint64_t    drawnChecksum = 0;
    bool        redraw = true;
    // A view into a render target that draws what it drew when it last ran,
    // from unchanged sources, is left out: the target still holds it. Per
    // view, the picture checksum of its last run; per render target, the
    // view that last drew into it (kMaxViews: none, or its content is gone).
    uint32_t    framesNotDrawn = 0;
    uint64_t    viewChecksum[kMaxViews] = {};
    std::vector<uint8_t> targetWriter;
    bool        viewSkipped[kMaxViews] = {};

    CFrameLog      log;
    CRendererStats stats;
};

// Null outside init and shutdown. The public calls test it first and then do nothing or give an
// empty answer; the helpers further down rely on that test.
std::unique_ptr<CContext> g;
bool g_drawEveryFrame = false;   // for every run of the layer

// --- Memory -------------------------------------------------------------------

// Takes a block out of the live set; false when it is not a live block.
bool consume(const Memory* mem) {
    // The pointer is only looked up, not read through, so a block that was consumed before is
    // refused without touching its freed bytes.
    if (mem == nullptr || g->memory.erase(mem) == 0) return false;
    return true;
}

// Header and bytes are one allocation made by operator new in alloc, so one operator delete
// releases both.
void freeBlock(const Memory* mem) { ::operator delete(const_cast<Memory*>(mem)); }

// Consumes mem for one create call: the block is freed when the holder goes.
class CConsumed {
public:
    // The block leaves the live set whether or not the creation succeeds; the caller must not use
    // it again after a failed create call. An unknown or null block leaves the holder empty.
    explicit CConsumed(const Memory* mem) : mem_(consume(mem) ? mem : nullptr) {}
    ~CConsumed() { if (mem_ != nullptr) freeBlock(mem_); }
    // A copy would free the same block twice.
    CConsumed(const CConsumed&) = delete;
    CConsumed& operator=(const CConsumed&) = delete;
    const Memory* get() const { return mem_; }
private:
    const Memory* mem_;
};

void reportFatal(int code, const char* message) {
    if (g->fatal != nullptr) g->fatal(code, message);
}

// --- Draw state -----------------------------------------------------------------

void resetPending() {
    // Returns every field to its default, so nothing set for one draw carries over to the next.
    static const CDrawRecord empty;
    g->pending = empty;
    g->pendingDropped = false;
}

void dropPending() { g->pendingDropped = true; }

uint16_t layoutIndex(const CVertexLayout& layout) {
    const uint64_t h = layout.Hash();
    // Layouts are told apart by their hash alone, so equal layouts built separately share one
    // index. Only a layout not seen before can fail for lack of room.
    auto it = g->layoutByHash.find(h);
    if (it != g->layoutByHash.end()) return it->second;
    if (g->layouts.size() >= kMaxLayouts) return kInvalidHandle;
    const uint16_t idx = static_cast<uint16_t>(g->layouts.size());
    g->layouts.push_back(layout);
    g->layoutByHash.emplace(h, idx);
    return idx;
}

uint32_t vertexSpace(uint32_t stride) {
    // Vertices start at a multiple of their stride, so that the first vertex
    // of an allocation is a whole vertex index into the arena.
    const uint32_t start = (g->transientVertexUsed + stride - 1) / stride * stride;
    if (start >= kTransientBufferSize) return 0;
    // The rest is counted from the rounded start, so the bytes skipped by the rounding are not
    // promised to the caller. A stride of 0 would divide by zero here; the caller asks
    // layout.Valid() first.
    return (kTransientBufferSize - start) / stride;
}

// --- Frame ----------------------------------------------------------------------

void snapshotUniforms() {
    std::vector<CLogUniform> snap;
    for (const CUniformRes& u : g->uniforms) {
        if (!u.set) continue;
        CLogUniform l;
        l.name = u.name;
        l.type = u.type;
        l.num = u.num;
        l.values = u.values;
        snap.push_back(std::move(l));
    }
    // Sorting by name keeps the log free of the order in which the uniforms happened to be
    // created.
    std::sort(snap.begin(), snap.end(), [](const CLogUniform& a, const CLogUniform& b) { return a.name < b.name; });
    g->snapshots.push_back(std::move(snap));
    g->snapshotStale = false;
}

// Uses Get without asking Alive: a texture or target destroyed after the submit is dying, and
// keeps its hash until the end of the frame. A stage with nothing bound gives 0.
uint64_t stageTextureHash(const CDrawRecord& d, int stage) {
    switch (d.stageSource[stage]) {
        case StageSource::texture:      return g->textures.Get(d.stageHandle[stage]).hash;
        case StageSource::renderTarget: return g->targets.Get(d.stageHandle[stage]).hash;
        default:                        return 0;
    }
}

// What a draw contributes to the log; false when it must not run.
struct CResolvedDraw {
    uint64_t  program;
    CLogStage stages[kMaxTextureStages];
    uint64_t  vb;
    uint32_t  firstVertex, numVertices;
    uint64_t  ib;
    uint32_t  firstIndex, numIndices;
};

// Replaces the handles of a draw by content hashes and checks that its indices stay within its
// vertices. It runs in frame() and not at submit, so what it hashes is what the transient buffers
// hold when the frame closes.
bool resolveDraw(const CDrawRecord& d, CResolvedDraw& r) {
    r.program = g->programs.Get(d.program).hash;
    for (int i = 0; i < kMaxTextureStages; ++i) {
        // A stage that was never bound logs 0 as its sampler.
        r.stages[i].sampler = d.stageSampler[i] != kInvalidHandle ? g->uniforms[d.stageSampler[i]].nameHash : 0;
        r.stages[i].texture = stageTextureHash(d, i);
    }
    r.vb = 0;
    r.firstVertex = r.numVertices = 0;
    if (d.vbSource == BufferSource::staticBuffer) {
        r.vb = g->vertexBuffers.Get(d.vb).hash;
        r.firstVertex = d.vbFirst;
        r.numVertices = d.vbNum;
    } else if (d.vbSource == BufferSource::transient) {
        const CVertexLayout& layout = g->layouts[d.vb];
        const uint32_t stride = layout.Stride();
        // Hashes the layout and then the bytes, as createVertexBuffer does, so the same vertices
        // give the same value from either kind of buffer. firstVertex stays 0, because the place
        // within the transient buffer is not part of the content.
        CHash64 h;
        h.U64(layout.Hash());
        h.Update(g->transientVertices.data() + static_cast<size_t>(d.vbFirst) * stride,
                 static_cast<size_t>(d.vbNum) * stride);
        r.vb = h.Digest();
        r.numVertices = d.vbNum;
    }
    r.ib = 0;
    r.firstIndex = r.numIndices = 0;
    if (d.ibSource == BufferSource::none) return true;
    const uint16_t* indices;
    if (d.ibSource == BufferSource::staticBuffer) {
        const CIndexBufferRes& ib = g->indexBuffers.Get(d.ib);
        r.ib = ib.hash;
        r.firstIndex = d.ibFirst;
        r.numIndices = d.ibNum;
        // Spares the scan in the common case: with a largest index of 99 and a range of 100
        // vertices, no part of the buffer can reach past the end.
        if (ib.maxIndex < d.vbNum) return true;   // no index of the buffer can reach past the range
        indices = ib.indices.data() + d.ibFirst;
    } else {
        indices = reinterpret_cast<const uint16_t*>(g->transientIndices.data()) + d.ibFirst;
        r.ib = hash64Bytes(indices, static_cast<size_t>(d.ibNum) * 2);
        r.numIndices = d.ibNum;
    }
    uint16_t top = 0;
    // Indices count from the start of the vertex range. Indices 0, 2 and 5 pass with 6 vertices;
    // with 5 vertices the largest one is past the end and the draw is dropped.
    for (uint32_t i = 0; i < d.ibNum; ++i) top = std::max(top, indices[i]);
    return top < d.vbNum;
}

}  // namespace

// --- Start-up -------------------------------------------------------------------

BackEnd backEndForWindow(bool windowIsNull) { return windowIsNull ? BackEnd::null : BackEnd::openGl; }

bool init(BackEnd backEnd, FatalFn fatal, ShaderCacheFn cache, COsWindow* window) {
    std::unique_ptr<CBackEnd> impl;
    if (backEnd == BackEnd::null) {
        impl = createNullBackEnd();
    } else if (backEnd == BackEnd::openGl) {
        // Without a desktop window there is no context to make (the null
        // window's refuses, with the same code).
        if (window == nullptr) {
            if (fatal != nullptr) fatal(kFatalDevice, "OpenGL context: no window to draw in");
            return false;
        }
        impl = createOpenGlBackEnd(*window);
    }
    // Another backEnd value leaves impl null, which the call below refuses.
    return initWithBackEnd(std::move(impl), backEnd, fatal, cache);
}

bool initWithBackEnd(std::unique_ptr<CBackEnd> impl, BackEnd backEnd, FatalFn fatal, ShaderCacheFn cache) {
    if (g || !impl) return false;
    auto context = std::make_unique<CContext>();
    // Both buffers are made before the back end starts, so running out of memory needs no back end
    // to be shut down again.
    if (!context->transientVertices.Allocate(kTransientBufferSize) ||
        !context->transientIndices.Allocate(kTransientBufferSize))
        return false;
    if (!impl->Init(fatal, cache)) return false;
    // The context becomes visible only once the back end has started; a failure up to here leaves
    // the layer uninitialised, and init may be tried again.
    g = std::move(context);
    g->backEnd = std::move(impl);
    g->kind = backEnd;
    g->fatal = fatal;
    g->cache = cache;
    g->transforms.reserve(1024);
    resetPending();
    return true;
}

void shutdown() {
    if (!g) return;
    // The back end ends first, while the context still exists. Blocks that no create call took are
    // freed next, so their pointers are dead after this call.
    g->backEnd->Shutdown();
    for (const Memory* mem : g->memory) freeBlock(mem);
    g.reset();
}

bool isInitialized() { return g != nullptr; }

bool programActiveNames(ProgramHandle program, std::vector<std::string>& uniforms,
                        std::vector<std::string>& attributes) {
    // The lists are emptied before the checks, so a false answer does not leave old names in them.
    uniforms.clear();
    attributes.clear();
    if (!g || !g->programs.Alive(program.idx)) return false;
    return g->backEnd->ActiveNames(program.idx, uniforms, attributes);
}

const CBackEndInfo& backEndInfo() {
    static const CBackEndInfo none;
    // Before start-up this refers to a default record and not to a null one, so callers may read
    // it at any time.
    return g ? g->backEnd->Info() : none;
}
BackEnd getBackEnd() { return g ? g->kind : BackEnd::null; }
// Tells only whether the layer is started: it answers openGl with the null back end too, and
// getBackEnd tells the two apart.
RendererType getRendererType() { return g ? RendererType::openGl : RendererType::noop; }

bool reset(uint32_t width, uint32_t height, uint32_t flags) {
    if (!g) return false;
    if (width == 0 || height == 0 || width > kMaxTextureSize || height > kMaxTextureSize) return false;
    // A refused reset returns before anything is stored, so the former size and flags stay in
    // force.
    if ((flags & ~(kResetFullscreen | kResetMsaaMask | kResetVsync)) != 0) return false;
    if (((flags & kResetMsaaMask) >> kResetMsaaShift) > 4) return false;
    g->width = width;
    g->height = height;
    g->resetFlags = flags;
    // The pictures the back end held cannot be relied on after a reset, so the next frame is drawn
    // even if its checksum is the same.
    g->redraw = true;
    // The multisample bits are kept in resetFlags, and so enter the checksums, but are not passed
    // to the back end.
    g->backEnd->Reset(width, height, flags & ~kResetMsaaMask);
    return true;
}

void setDebug(uint32_t bits) {
    if (!g) return;
    // Unknown bits are dropped silently here, while reset refuses them. The bits enter both
    // checksums, so switching one makes the next frame draw again.
    g->debug = bits & (kDebugWireframe | kDebugIfh | kDebugStats | kDebugText);
    g->backEnd->SetDebug(g->debug);
}

// Closes the frame: it resolves and hashes the views in the order of their numbers, hands them to
// the back end or finds the picture unchanged, saves screenshots, releases destroyed resources and
// clears the per-frame state. The order matters, because the back end reads state that the last
// steps throw away. Returns the number of the frame that begins, 1 after the first call, or 0 when
// the layer is not started.
uint32_t frame() {
    if (!g) return 0;
    CContext& c = *g;
    // A screenshot is given the full log, so the views are collected for it even when recording is
    // off.
    const bool keepLog = c.recording || !c.screenShots.empty();

    // Every view as it stands now: view-projections and the other views'.
    Matrix4 viewProj[kMaxViews];
    // Computed for all views up front, because a view may name a higher-numbered one as its other
    // view.
    for (int v = 0; v < kMaxViews; ++v) matMultiply(viewProj[v], c.views[v].view, c.views[v].proj);

    CFrameLog log;
    log.frame = c.frameNumber;
    log.width = c.width;
    log.height = c.height;
    log.resetFlags = c.resetFlags;
    log.debug = c.debug;

    // The picture's checksum: the log's, with each draw's uniforms cut to
    // those its program declares.
    canonical::CHashSink sink, picture;
    // Both checksums cover the same views and draws. They differ in the uniform digest: sink takes
    // all set uniforms, picture only those the draw's program declares, so a change nobody reads
    // alters the log but does not force a redraw.
    canonical::frameHeader(sink, c.width, c.height, c.resetFlags, c.debug);
    canonical::frameHeader(picture, c.width, c.height, c.resetFlags, c.debug);
    uint32_t touchedViews = 0, ran = 0, dropped = 0;
    std::vector<uint32_t> kept;
    // Whether the picture depends on earlier frames: a draw samples a
    // render target before anything drew into it in this frame, or blends
    // into a target (or the back buffer, kInvalidHandle) whose colour was
    // not cleared earlier in this frame.
    std::vector<uint16_t> targetsDrawn, targetsCleared;
    const auto listed = [](const std::vector<uint16_t>& list, uint16_t t) {
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    bool readsEarlierFrame = false;
    // Render targets drawn into by more than one view, and those whose
    // content changes in this frame.
    std::vector<uint16_t> targetsOnce, targetsShared, targetsChanged;
    // Needs a pass of its own before the main loop: the first view into a target must already know
    // that a later view draws into it too.
    for (int v = 0; v < kMaxViews; ++v) {
        const uint16_t t = c.views[v].target;
        if (!c.touched[v] || t == kInvalidHandle) continue;
        if (listed(targetsOnce, t)) targetsShared.push_back(t);
        else targetsOnce.push_back(t);
    }
    // kMaxViews is no view number, so it matches no view and the first run into a target is never
    // left out.
    if (c.targetWriter.empty()) c.targetWriter.assign(kMaxRenderTargets, kMaxViews);
    for (int v = 0; v < kMaxViews; ++v) {
        c.viewSkipped[v] = false;
        if (!c.touched[v]) continue;
        ++touchedViews;
        const CViewRecord& view = c.views[v];
        // A third checksum covers this view alone and is compared with the view's last run.
        canonical::CHashSink viewSink;
        bool viewReadsChanged = false, viewReadsEarlier = false;
        const Matrix4 viewProjX = view.other != kNoOtherView ? viewProj[view.other] : matIdentity();
        const uint64_t target = view.target != kInvalidHandle ? c.targets.Get(view.target).hash : 0;
        // Noted before the view's draws are looked at, because its own clear comes first and makes
        // its own blending independent of earlier frames. The back buffer is listed as
        // kInvalidHandle.
        if ((view.clearFlags & kClearColor) != 0) targetsCleared.push_back(view.target);
        canonical::view(sink, static_cast<uint8_t>(v), view.rect, view.clearFlags, view.clearRgba, view.clearDepth,
                        view.clearStencil, target, view.sequential, view.view, view.proj, view.other, viewProjX);
        canonical::view(picture, static_cast<uint8_t>(v), view.rect, view.clearFlags, view.clearRgba, view.clearDepth,
                        view.clearStencil, target, view.sequential, view.view, view.proj, view.other, viewProjX);
        canonical::view(viewSink, static_cast<uint8_t>(v), view.rect, view.clearFlags, view.clearRgba, view.clearDepth,
                        view.clearStencil, target, view.sequential, view.view, view.proj, view.other, viewProjX);
        CLogView* logView = nullptr;
        if (keepLog) {
            log.views.emplace_back();
            logView = &log.views.back();
            logView->id = static_cast<uint8_t>(v);
            std::memcpy(logView->rect, view.rect, sizeof view.rect);
            logView->clearFlags = view.clearFlags;
            logView->clearRgba = view.clearRgba;
            logView->clearDepth = view.clearDepth;
            logView->clearStencil = view.clearStencil;
            logView->target = target;
            logView->sequential = view.sequential;
            logView->view = view.view;
            logView->proj = view.proj;
            logView->other = view.other;
            logView->viewProjX = viewProjX;
        }
        kept.clear();
        for (uint32_t di : c.viewDraws[v]) {
            const CDrawRecord& d = c.draws[di];
            CResolvedDraw r;
            if (!resolveDraw(d, r)) {
                // Counted for each view, so a bad draw submitted to two views adds 2. It stays out
                // of kept and therefore out of the checksums, the log and the back end.
                ++dropped;
                continue;
            }
            kept.push_back(di);
            for (int st = 0; st < kMaxTextureStages; ++st) {
                if (d.stageSource[st] != StageSource::renderTarget) continue;
                // The view's own target joins targetsDrawn only after this loop, so a view that
                // samples the target it draws into counts as reading an earlier frame.
                if (!listed(targetsDrawn, d.stageHandle[st])) viewReadsEarlier = true;
                // Only targets whose view really runs are in this list. When a view is left out, a
                // later view that samples its target can be left out as well.
                if (listed(targetsChanged, d.stageHandle[st])) viewReadsChanged = true;
            }
            if ((d.state & kStateBlendMask) != 0 && !listed(targetsCleared, view.target))
                viewReadsEarlier = true;
            // The pointer stays valid through the loop because nothing is added to transforms
            // during frame().
            const Matrix4* t = d.transformCount > 0 ? &c.transforms[d.transform] : nullptr;
            canonical::draw(sink, r.program, d.state, r.stages, d.uniformDigest, r.vb, r.firstVertex, r.numVertices,
                            r.ib, r.firstIndex, r.numIndices, t, d.transformCount);
            canonical::draw(picture, r.program, d.state, r.stages, d.readDigest, r.vb, r.firstVertex, r.numVertices,
                            r.ib, r.firstIndex, r.numIndices, t, d.transformCount);
            canonical::draw(viewSink, r.program, d.state, r.stages, d.readDigest, r.vb, r.firstVertex, r.numVertices,
                            r.ib, r.firstIndex, r.numIndices, t, d.transformCount);
            if (logView != nullptr) {
                logView->draws.emplace_back();
                CLogDraw& l = logView->draws.back();
                l.program = r.program;
                l.state = d.state;
                std::copy(r.stages, r.stages + kMaxTextureStages, l.stages);
                l.uniformDigest = d.uniformDigest;
                // With recording off no snapshots are taken, the list is empty and the logged draw
                // carries no uniforms.
                if (d.uniformSnapshot < c.snapshots.size()) l.uniforms = c.snapshots[d.uniformSnapshot];
                l.vertexBuffer = r.vb;
                l.firstVertex = r.firstVertex;
                l.numVertices = r.numVertices;
                l.indexBuffer = r.ib;
                l.firstIndex = r.firstIndex;
                l.numIndices = r.numIndices;
                if (t != nullptr) l.transforms.assign(t, t + d.transformCount);
                // What the transient buffers held for the draw.
                if (d.vbSource == BufferSource::transient) {
                    // The bytes are copied because the next frame writes over the same memory.
                    const uint8_t* bytes =
                        c.transientVertices.data() + static_cast<size_t>(d.vbFirst) * c.layouts[d.vb].Stride();
                    l.transientVertexBytes.assign(bytes, bytes + static_cast<size_t>(d.vbNum) * c.layouts[d.vb].Stride());
                }
                if (d.ibSource == BufferSource::transient) {
                    const uint16_t* first = reinterpret_cast<const uint16_t*>(c.transientIndices.data()) + d.ibFirst;
                    l.transientIndices.assign(first, first + d.ibNum);
                }
            }
        }
        readsEarlierFrame = readsEarlierFrame || viewReadsEarlier;
        // Only views into render targets can be left out one by one. Views into the back buffer
        // are spared only when the whole frame is found unchanged.
        if (view.target != kInvalidHandle) {
            targetsDrawn.push_back(view.target);
            canonical::viewEnd(viewSink, static_cast<uint32_t>(kept.size()));
            const uint64_t viewSum = viewSink.Digest();
            const uint16_t t = view.target;
            // Leaving a view out needs all of these: the back end still has its pictures, the view
            // reads nothing older and nothing changed in this frame, it is alone in its target, it
            // was the last to draw there, and its checksum is that of its last run. If view 5 drew
            // into the target since, view 2 must run again even with an equal checksum.
            c.viewSkipped[v] = !c.redraw && !g_drawEveryFrame && !viewReadsEarlier && !viewReadsChanged &&
                               !listed(targetsShared, t) && c.targetWriter[t] == v && c.viewChecksum[v] == viewSum;
            if (!c.viewSkipped[v]) {
                // Recorded only when the view runs; a view that was left out keeps its former
                // entries, which still describe what the target holds.
                targetsChanged.push_back(t);
                c.targetWriter[t] = static_cast<uint8_t>(v);
                c.viewChecksum[v] = viewSum;
            }
        }
        ran += static_cast<uint32_t>(kept.size());
        // The count closes the view in the checksum, so draws at the end of one view and the start
        // of the next cannot be confused.
        canonical::viewEnd(sink, static_cast<uint32_t>(kept.size()));
        canonical::viewEnd(picture, static_cast<uint32_t>(kept.size()));
        // The view keeps the checked list, and its old list becomes the scratch space for the next
        // view, which clears it first. This saves allocating a list per view.
        c.viewDraws[v].swap(kept);
    }
    canonical::frameEnd(sink, touchedViews);
    canonical::frameEnd(picture, touchedViews);
    log.checksum = sink.Digest();
    const uint64_t pictureChecksum = picture.Digest();

    // Points into the context and owns nothing. It may be used only during the back end call,
    // since the lists are cleared further down.
    CSubmittedFrame submitted;
    submitted.views = c.views;
    submitted.touched = c.touched;
    submitted.viewDraws = c.viewDraws;
    submitted.draws = &c.draws;
    submitted.transforms = &c.transforms;
    submitted.transientVertices = c.transientVertices.data();
    submitted.transientIndices = c.transientIndices.data();
    submitted.layouts = c.layouts.data();
    submitted.uniformChanges = &c.uniformChanges;
    submitted.uniformValues = &c.uniformPool;
    submitted.skipped = c.viewSkipped;
    // Drawing the picture that is already made again would show nothing
    // new: an idle screen costs its ticks and this frame's checks only.
    const bool unchanged = !c.redraw && !g_drawEveryFrame && !readsEarlierFrame && c.screenShots.empty() &&
                           pictureChecksum == c.drawnChecksum;
    if (unchanged) {
        // The back end still gets the submission, uniform changes included, because those changes
        // are cleared below and are not offered again.
        c.backEnd->FrameUnchanged(submitted);
        ++c.framesNotDrawn;
    } else {
        c.backEnd->Frame(submitted);
        c.drawnChecksum = pictureChecksum;
        // Cleared only after the frame was drawn; the choice of views to leave out, made above,
        // still needs the old value.
        c.redraw = false;
    }

    // Runs after the drawing. A waiting screenshot rules out the unchanged path above, so the
    // picture saved is the one just drawn.
    for (const std::string& path : c.screenShots) c.backEnd->SaveScreenShot(path.c_str(), log);
    c.screenShots.clear();

    // Deferred destruction, after the frame's draws.
    CBackEnd& be = *c.backEnd;
    c.vertexBuffers.ReleaseDying([&](uint16_t i, CVertexBufferRes&) { be.Destroy(ResourceKind::vertexBuffer, i); });
    c.indexBuffers.ReleaseDying([&](uint16_t i, CIndexBufferRes&) { be.Destroy(ResourceKind::indexBuffer, i); });
    // Programs are released before the shaders they were made from.
    c.programs.ReleaseDying([&](uint16_t i, CProgramRes&) { be.Destroy(ResourceKind::program, i); });
    c.shaders.ReleaseDying([&](uint16_t i, CShaderRes&) { be.Destroy(ResourceKind::shader, i); });
    c.textures.ReleaseDying([&](uint16_t i, CTextureRes&) { be.Destroy(ResourceKind::texture, i); });
    c.targets.ReleaseDying([&](uint16_t i, CRenderTargetRes&) {
        // Forgets the writer, so that a new target in the same slot is not taken for one that
        // already holds the old picture.
        if (i < c.targetWriter.size()) c.targetWriter[i] = kMaxViews;
        // Views that drew into it draw into the back buffer from now on.
        for (CViewRecord& v : c.views)
            if (v.target == i) v.target = kInvalidHandle;
        be.Destroy(ResourceKind::renderTarget, i);
    });

    // The views of a log kept only for a screenshot are dropped here; the checksum and the header
    // values stay available through lastFrameLog.
    if (!c.recording) log.views.clear();
    c.log = std::move(log);

    // Counts the draws that passed the checks, once per view, including those of views or frames
    // the back end was not asked to draw again.
    c.stats.drawsLastFrame = ran;
    // Adds the draws refused at submit to those whose indices failed the check above.
    c.stats.droppedLastFrame = c.droppedThisFrame + dropped;
    c.stats.viewsLastFrame = touchedViews;
    c.droppedThisFrame = 0;

    // The next frame.
    for (int v = 0; v < kMaxViews; ++v) {
        // Only the draws and the touched mark are cleared. Rectangle, clear values, matrices and
        // target stay as set until they are changed.
        c.touched[v] = false;
        c.viewDraws[v].clear();
    }
    c.draws.clear();
    c.transforms.clear();
    // The buffers are reused from the start without being wiped. Transient buffers of the closed
    // frame are refused from now on because their frame number no longer matches.
    c.transientVertexUsed = 0;
    c.transientIndexUsed = 0;
    c.snapshots.clear();
    c.snapshotStale = true;
    c.uniformChanges.clear();
    c.uniformPool.clear();
    resetPending();
    ++c.frameNumber;
    c.stats.frame = c.frameNumber;
    return c.frameNumber;
}

// --- Memory -------------------------------------------------------------------

const Memory* alloc(uint32_t size) {
    // Size 0 is allowed and gives a block with no bytes; a size above the limit gives null.
    if (!g || size > kMaxMemoryBlock) return nullptr;
    void* raw = ::operator new(sizeof(Memory) + size, std::nothrow);
    if (raw == nullptr) return nullptr;
    Memory* mem = static_cast<Memory*>(raw);
    // The bytes follow the header directly in the same allocation.
    mem->data = reinterpret_cast<uint8_t*>(mem + 1);
    mem->size = size;
    g->memory.insert(mem);
    return mem;
}

const Memory* copy(const void* data, uint32_t size) {
    // Null with size 0 is an empty block, while null with a size is refused before anything is
    // allocated.
    if (data == nullptr && size > 0) return nullptr;
    const Memory* mem = alloc(size);
    if (mem != nullptr && size > 0) std::memcpy(mem->data, data, size);
    return mem;
}

// --- Vertex layouts -----------------------------------------------------------

CVertexLayout& CVertexLayout::Begin() {
    *this = CVertexLayout();
    begun_ = true;
    return *this;
}

CVertexLayout& CVertexLayout::Add(Attrib attrib, uint8_t num, AttribType type, bool normalized) {
    // An error is not reported but remembered in broken_ until the next Begin. It covers calls
    // outside Begin and End, a count outside 1..4, an unknown type and an attribute given twice.
    if (!begun_ || ended_ || attrib >= Attrib::count || num < 1 || num > 4 ||
        (type != AttribType::uint8 && type != AttribType::float32) || Has(attrib)) {
        broken_ = true;
        return *this;
    }
    // Has has ruled out duplicates, so count_ cannot go past the number of attributes.
    Element& e = elements_[count_++];
    e.attrib = attrib;
    e.num = num;
    e.type = type;
    e.normalized = normalized;
    // Elements are packed without padding: three floats followed by four bytes get offsets 0 and
    // 12, and the stride becomes 16.
    e.offset = stride_;
    stride_ = static_cast<uint16_t>(stride_ + num * (type == AttribType::float32 ? 4 : 1));
    return *this;
}

void CVertexLayout::End() {
    // A second End, or one without Begin, spoils the layout.
    if (!begun_ || ended_) broken_ = true;
    ended_ = true;
}

bool CVertexLayout::Has(Attrib attrib) const {
    for (int i = 0; i < count_; ++i)
        if (elements_[i].attrib == attrib) return true;
    return false;
}

uint64_t CVertexLayout::Hash() const {
    CHash64 h;
    // Offsets and stride are not hashed, because they follow from the order, counts and types of
    // the elements.
    h.U8(count_);
    for (int i = 0; i < count_; ++i) {
        h.U8(static_cast<uint8_t>(elements_[i].attrib));
        h.U8(elements_[i].num);
        h.U8(static_cast<uint8_t>(elements_[i].type));
        h.U8(elements_[i].normalized ? 1 : 0);
    }
    return h.Digest();
}

// --- Static resources ---------------------------------------------------------

VertexBufferHandle createVertexBuffer(const Memory* mem, const CVertexLayout& layout) {
    if (!g) return {};
    // From here on the block is used up on each way out, the failing ones included.
    CConsumed block(mem);
    if (block.get() == nullptr || !layout.Valid()) return {};
    const uint32_t size = block.get()->size;
    // Only whole vertices are taken: with stride 32, 96 bytes make 3 vertices and 100 bytes are
    // refused.
    if (size == 0 || size % layout.Stride() != 0) return {};
    const uint16_t idx = g->vertexBuffers.Alloc();
    if (idx == kInvalidHandle) return {};
    if (!g->backEnd->CreateVertexBuffer(idx, block.get()->data, size, layout)) {
        g->vertexBuffers.Unalloc(idx);
        return {};
    }
    CVertexBufferRes& r = g->vertexBuffers.Get(idx);
    CHash64 h;
    h.U64(layout.Hash());
    // Must stay in step with the hash of transient vertices in resolveDraw, or the same content
    // would log differently.
    h.Update(block.get()->data, size);
    r.hash = h.Digest();
    r.numVertices = size / layout.Stride();
    r.layout = layout;
    return {idx};
}

IndexBufferHandle createIndexBuffer(const Memory* mem) {
    if (!g) return {};
    CConsumed block(mem);
    if (block.get() == nullptr) return {};
    const uint32_t size = block.get()->size;
    // Indices are 16 bits wide, so an odd number of bytes is refused.
    if (size == 0 || size % 2 != 0) return {};
    const uint16_t idx = g->indexBuffers.Alloc();
    if (idx == kInvalidHandle) return {};
    if (!g->backEnd->CreateIndexBuffer(idx, block.get()->data, size)) {
        g->indexBuffers.Unalloc(idx);
        return {};
    }
    CIndexBufferRes& r = g->indexBuffers.Get(idx);
    r.hash = hash64Bytes(block.get()->data, size);
    r.numIndices = size / 2;
    r.indices.resize(r.numIndices);
    // A copy stays on this side because the block is freed on return and resolveDraw may need to
    // scan a part of it later.
    std::memcpy(r.indices.data(), block.get()->data, size);
    // The size check above ensures at least one index, so there is a largest one to read.
    r.maxIndex = *std::max_element(r.indices.begin(), r.indices.end());
    return {idx};
}

namespace {

ShaderHandle createShader(const Memory* mem, ShaderKind want) {
    if (!g) return {};
    CConsumed block(mem);
    if (block.get() == nullptr) return {};
    CShaderContainer container;
    std::string error;
    // A container that cannot be read, or one of the wrong kind, goes to the fatal callback and
    // gives an invalid handle. A full table or a back end refusal gives the invalid handle without
    // a report from here.
    if (!readShaderContainer(block.get()->data, block.get()->size, container, error)) {
        error = "shader refused: " + error;
        reportFatal(kFatalInternal, error.c_str());
        return {};
    }
    if (container.kind != want) {
        char text[96];
        std::snprintf(text, sizeof text, "shader refused: a %s container given as a %s shader",
                      shaderKindName(container.kind), shaderKindName(want));
        reportFatal(kFatalInternal, text);
        return {};
    }
    const uint16_t idx = g->shaders.Alloc();
    if (idx == kInvalidHandle) return {};
    if (!g->backEnd->CreateShader(idx, container.kind, container.source)) {
        g->shaders.Unalloc(idx);
        return {};
    }
    CShaderRes& r = g->shaders.Get(idx);
    CHash64 h;
    // The kind is hashed as well, so the same text as a vertex and as a fragment shader gives two
    // hashes.
    h.U8(static_cast<uint8_t>(container.kind));
    h.Update(container.source.data(), container.source.size());
    r.hash = h.Digest();
    r.kind = container.kind;
    r.uniforms.clear();
    // One declaration that cannot be read is enough to make the shader count as reading all
    // uniforms.
    r.readsAll = !declaredUniforms(container.source, r.uniforms);
    return {idx};
}

}  // namespace

ShaderHandle createVertexShader(const Memory* mem) { return createShader(mem, ShaderKind::vertex); }
ShaderHandle createFragmentShader(const Memory* mem) { return createShader(mem, ShaderKind::fragment); }

ProgramHandle createProgram(ShaderHandle vertex, ShaderHandle fragment) {
    if (!g) return {};
    // Both shaders must be alive now. Their hashes and uniform names are copied below, so the
    // program's record does not depend on them afterwards.
    if (!g->shaders.Alive(vertex.idx) || !g->shaders.Alive(fragment.idx)) return {};
    if (g->shaders.Get(vertex.idx).kind != ShaderKind::vertex ||
        g->shaders.Get(fragment.idx).kind != ShaderKind::fragment)
        return {};
    const uint16_t idx = g->programs.Alloc();
    if (idx == kInvalidHandle) return {};
    if (!g->backEnd->CreateProgram(idx, vertex.idx, fragment.idx)) {
        g->programs.Unalloc(idx);
        return {};
    }
    CHash64 h;
    const CShaderRes& vs = g->shaders.Get(vertex.idx);
    const CShaderRes& fs = g->shaders.Get(fragment.idx);
    // The vertex hash goes in first; the order is part of the program's hash.
    h.U64(vs.hash);
    h.U64(fs.hash);
    CProgramRes& r = g->programs.Get(idx);
    r.hash = h.Digest();
    r.uniforms = vs.uniforms;
    r.uniforms.insert(r.uniforms.end(), fs.uniforms.begin(), fs.uniforms.end());
    r.readsAll = vs.readsAll || fs.readsAll;
    r.resolved.clear();
    // Makes the first submit with this program look up its uniform handles.
    r.resolvedWith = SIZE_MAX;
    return {idx};
}

// This and the destroy calls below only mark the resource; frame() releases it after its draws. A
// handle that is unknown or already destroyed is ignored.
void destroyVertexBuffer(VertexBufferHandle handle) { if (g) g->vertexBuffers.Kill(handle.idx); }
void destroyIndexBuffer(IndexBufferHandle handle)   { if (g) g->indexBuffers.Kill(handle.idx); }
void destroyShader(ShaderHandle handle)             { if (g) g->shaders.Kill(handle.idx); }
void destroyProgram(ProgramHandle handle)           { if (g) g->programs.Kill(handle.idx); }
void destroyTexture(TextureHandle handle)           { if (g) g->textures.Kill(handle.idx); }
void destroyRenderTarget(RenderTargetHandle handle) { if (g) g->targets.Kill(handle.idx); }

// --- Textures -------------------------------------------------------------------

uint32_t textureLevelSize(TextureFormat format, uint32_t width, uint32_t height) {
    // A side of 0 counts as 1, which is what halving a long, narrow texture arrives at. The 64-bit
    // sizes keep the products below from overflowing.
    const uint64_t w = std::max<uint32_t>(width, 1), h = std::max<uint32_t>(height, 1);
    uint64_t bytes;
    switch (format) {
        case TextureFormat::rgba8:
        case TextureFormat::bgra8: bytes = w * h * 4; break;
        // Compressed formats store blocks of 4 by 4 pixels, rounded up: 5 x 5 pixels take 2 x 2
        // blocks of 8 bytes, 32 in all, and 1 x 1 still takes 8.
        case TextureFormat::dxt1:  bytes = ((w + 3) / 4) * ((h + 3) / 4) * 8; break;
        case TextureFormat::dxt3:
        case TextureFormat::dxt5:  bytes = ((w + 3) / 4) * ((h + 3) / 4) * 16; break;
        default:                   return 0;
    }
    // 0 stands for an unknown format and for a size that does not fit in 32 bits.
    return bytes > UINT32_MAX ? 0 : static_cast<uint32_t>(bytes);
}

bool validateTextureDesc(const CTextureDesc& desc, std::string& error) {
    char text[160];
    if (desc.format >= TextureFormat::count) {
        error = "texture of an unknown format";
        return false;
    }
    if (desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureSize || desc.height > kMaxTextureSize) {
        std::snprintf(text, sizeof text, "texture size %u x %u outside 1..%u", desc.width, desc.height,
                      kMaxTextureSize);
        error = text;
        return false;
    }
    if (desc.cube && desc.width != desc.height) {
        error = "cube texture whose faces are not square";
        return false;
    }
    uint32_t maxLevels = 1;
    // The longer side sets the count: 256 x 64 halves eight times down to 1, which makes 9 levels.
    for (uint32_t side = std::max(desc.width, desc.height); side > 1; side >>= 1) ++maxLevels;
    if (desc.mipCount == 0 || desc.mipCount > maxLevels) {
        std::snprintf(text, sizeof text, "texture level count %u outside 1..%u", desc.mipCount, maxLevels);
        error = text;
        return false;
    }
    const uint32_t faces = desc.cube ? 6 : 1;
    if (desc.surfaces.size() != static_cast<size_t>(faces) * desc.mipCount) {
        std::snprintf(text, sizeof text, "texture holds %zu surfaces, its faces and levels make %u",
                      desc.surfaces.size(), faces * desc.mipCount);
        error = text;
        return false;
    }
    for (uint32_t f = 0; f < faces; ++f) {
        for (uint32_t l = 0; l < desc.mipCount; ++l) {
            // Surfaces are stored face by face, with the levels of a face together: with 4 levels,
            // face 2 level 1 is surface 9.
            const CTextureSurface& s = desc.surfaces[f * desc.mipCount + l];
            // A shift may reach 0 on the short side, as 64 does at level 7, and textureLevelSize
            // then counts it as 1.
            const uint32_t want = textureLevelSize(desc.format, desc.width >> l, desc.height >> l);
            if (s.size != want || s.data == nullptr) {
                std::snprintf(text, sizeof text, "texture face %u level %u holds %u bytes, its size needs %u", f, l,
                              s.size, want);
                error = text;
                return false;
            }
        }
    }
    return true;
}

TextureHandle createTexture(const CTextureDesc& desc, uint32_t flags, CTextureInfo* info) {
    // Cleared first, so a refused texture leaves size 0 and not the values of an earlier call.
    if (info != nullptr) *info = CTextureInfo();
    if (!g) return {};
    std::string error;
    // Checked before a slot is taken, so these refusals have nothing to undo.
    if ((flags & ~kTextureFlagsMask) != 0) {
        reportFatal(kFatalTexture, "texture refused: unknown texture flags");
        return {};
    }
    if (!validateTextureDesc(desc, error)) {
        error = "texture refused: " + error;
        reportFatal(kFatalTexture, error.c_str());
        return {};
    }
    const uint16_t idx = g->textures.Alloc();
    if (idx == kInvalidHandle) {
        reportFatal(kFatalTexture, "texture refused: too many textures");
        return {};
    }
    if (!g->backEnd->CreateTexture(idx, desc, flags)) {
        g->textures.Unalloc(idx);
        reportFatal(kFatalTexture, "texture refused by the back end");
        return {};
    }
    CHash64 h;
    h.U8(static_cast<uint8_t>(desc.format));
    h.U32(desc.width);
    h.U32(desc.height);
    h.U32(desc.mipCount);
    h.U8(desc.cube ? 1 : 0);
    // The flags are hashed too, so the same pixels used with other flags count as another texture.
    h.U32(flags);
    // The surfaces can be fed without separators because format, size and level count, hashed
    // above, fix the length of each one.
    for (const CTextureSurface& s : desc.surfaces) h.Update(s.data, s.size);
    CTextureRes& r = g->textures.Get(idx);
    r.hash = h.Digest();
    r.width = desc.width;
    r.height = desc.height;
    if (info != nullptr) {
        info->width = desc.width;
        info->height = desc.height;
    }
    return {idx};
}

RenderTargetHandle createRenderTarget(uint32_t width, uint32_t height, uint32_t targetFlags, uint32_t textureFlags) {
    if (!g) return {};
    // The low byte selects colour and the next one depth, each 0 or 1; at least one of the two
    // must be present, so 0x0101 asks for both.
    const uint32_t colour = targetFlags & 0xFF, depth = (targetFlags >> 8) & 0xFF;
    const uint32_t msaa = (targetFlags & kTargetMsaaMask) >> kTargetMsaaShift;
    const bool ok = width > 0 && height > 0 && width <= kMaxTextureSize && height <= kMaxTextureSize &&
                    colour <= 1 && depth <= 1 && (colour | depth) != 0 && msaa <= 4 &&
                    (targetFlags & ~(0xFFFFu | kTargetMsaaMask)) == 0 && (textureFlags & ~kTextureFlagsMask) == 0;
    if (!ok) {
        reportFatal(kFatalRenderTarget, "render target refused: size or flags out of range");
        return {};
    }
    CHash64 d;
    d.U32(width);
    d.U32(height);
    d.U32(targetFlags);
    d.U32(textureFlags);
    const uint64_t descHash = d.Digest();
    // Targets of one description are told apart by their rank among the
    // live ones: the lowest rank not in use.
    std::vector<uint32_t> ranks;
    g->targets.ForEachAlive([&](uint16_t, const CRenderTargetRes& t) {
        if (t.descHash == descHash) ranks.push_back(t.rank);
    });
    std::sort(ranks.begin(), ranks.end());
    uint32_t rank = 0;
    // Finds the first gap in the sorted ranks: 0, 1, 3 gives 2, and no equal target gives 0.
    for (uint32_t r : ranks) {
        if (r != rank) break;
        ++rank;
    }
    const uint16_t idx = g->targets.Alloc();
    if (idx == kInvalidHandle) {
        reportFatal(kFatalRenderTarget, "render target refused: too many render targets");
        return {};
    }
    if (!g->backEnd->CreateRenderTarget(idx, width, height, targetFlags, textureFlags)) {
        g->targets.Unalloc(idx);
        reportFatal(kFatalRenderTarget, "render target refused by the back end");
        return {};
    }
    CRenderTargetRes& r = g->targets.Get(idx);
    r.descHash = descHash;
    r.rank = rank;
    CHash64 h;
    // Made from description and rank and not from the slot number, so the name of a target does
    // not depend on which slot it received.
    h.U64(descHash);
    h.U32(rank);
    r.hash = h.Digest();
    r.width = width;
    r.height = height;
    return {idx};
}

// --- Uniforms -------------------------------------------------------------------

UniformHandle createUniform(const char* name, UniformType type, uint16_t num) {
    // The declared type is limited to the sampler and vector types, and the element count to
    // 1..kMaxUniformElements. Refusals give an invalid handle without a report.
    if (!g || name == nullptr || num < 1 || num > kMaxUniformElements || type > UniformType::vec4) return {};
    const size_t length = std::strlen(name);
    if (length == 0 || length > kMaxUniformName) return {};
    for (const char* p : kPredefinedUniformNames)
        if (std::strcmp(p, name) == 0) return {};
    auto it = g->uniformByName.find(name);
    if (it != g->uniformByName.end()) {
        CUniformRes& u = g->uniforms[it->second];
        if (u.type != type) return {};
        // Asking again for a known name returns the same handle. The array may grow but does not
        // shrink, so a smaller count changes nothing.
        if (num > u.num) {
            u.num = num;
            g->backEnd->CreateUniform(it->second, name, type, num);
            // The elements already set keep their values and the new ones start at 0.
            u.values.resize(static_cast<size_t>(num) * uniformComponents(type), 0.0f);
            if (u.set) {
                // The share covers the count and all values, so a longer array needs a new one;
                // the old term must leave the sum before it is overwritten.
                g->uniformDigest -= u.share;
                u.share = canonical::uniformShare(u.nameHash, u.type, u.num, u.values.data(), u.values.size());
                g->uniformDigest += u.share;
                g->snapshotStale = true;
            }
        }
        return {it->second};
    }
    if (g->uniforms.size() >= 1024) return {};
    const uint16_t idx = static_cast<uint16_t>(g->uniforms.size());
    CUniformRes u;
    u.name = name;
    u.nameHash = hashName(name);
    u.type = type;
    u.num = num;
    // A sampler has 0 components, so its array stays empty.
    u.values.assign(static_cast<size_t>(num) * uniformComponents(type), 0.0f);
    g->uniforms.push_back(std::move(u));
    g->uniformByName.emplace(name, idx);
    g->backEnd->CreateUniform(idx, name, type, num);
    return {idx};
}

void setUniform(UniformHandle handle, const float* values, uint16_t num) {
    if (!g || handle.idx >= g->uniforms.size() || values == nullptr || num == 0) return;
    CUniformRes& u = g->uniforms[handle.idx];
    if (u.type == UniformType::sampler) return;
    // A count above the declared one is cut down. A smaller count writes only the leading elements
    // and leaves the others as they were.
    const size_t count = static_cast<size_t>(std::min(num, u.num)) * uniformComponents(u.type);
    // Must happen before the new share is computed. A uniform set for the first time has no term
    // in the sum yet.
    if (u.set) g->uniformDigest -= u.share;
    std::memcpy(u.values.data(), values, count * sizeof(float));
    // The offset is taken before the values are appended, so it points at the first of them.
    g->uniformChanges.push_back({handle.idx, static_cast<uint32_t>(g->uniformPool.size()),
                                 static_cast<uint32_t>(count)});
    g->uniformPool.insert(g->uniformPool.end(), values, values + count);
    u.set = true;
    // Covers the whole array and not just the part written now.
    u.share = canonical::uniformShare(u.nameHash, u.type, u.num, u.values.data(), u.values.size());
    g->uniformDigest += u.share;
    g->snapshotStale = true;
}

// --- Transient buffers ----------------------------------------------------------

bool checkAvailTransientVertexBuffer(uint32_t num, const CVertexLayout& layout) {
    return g && layout.Valid() && num > 0 && num <= vertexSpace(layout.Stride());
}

bool checkAvailTransientIndexBuffer(uint32_t num) {
    // Counts whole 16-bit indices in the bytes that are left.
    return g && num > 0 && num <= (kTransientBufferSize - g->transientIndexUsed) / 2;
}

bool allocTransientVertexBuffer(TransientVertexBuffer* out, uint32_t num, const CVertexLayout& layout) {
    if (out == nullptr) return false;
    *out = TransientVertexBuffer();
    if (!checkAvailTransientVertexBuffer(num, layout)) return false;
    // This can fail even with room left in the buffer, when the layout is new and the layout table
    // is full. Nothing has been taken from the buffer at that point.
    const uint16_t layoutIdx = layoutIndex(layout);
    if (layoutIdx == kInvalidHandle) return false;
    const uint32_t stride = layout.Stride();
    // Rounds up as vertexSpace does: with 100 bytes used and stride 32 the start is 128 and
    // startVertex is 4.
    const uint32_t start = (g->transientVertexUsed + stride - 1) / stride * stride;
    out->data = g->transientVertices.data() + start;
    out->size = num * stride;
    out->startVertex = start / stride;
    out->stride = static_cast<uint16_t>(stride);
    out->layout = layoutIdx;
    // The frame number lets setVertexBuffer refuse this buffer once the frame is over.
    out->frame = g->frameNumber;
    g->transientVertexUsed = start + num * stride;
    g->stats.transientVertexBytes = g->transientVertexUsed;
    return true;
}

bool allocTransientIndexBuffer(TransientIndexBuffer* out, uint32_t num) {
    if (out == nullptr) return false;
    *out = TransientIndexBuffer();
    if (!checkAvailTransientIndexBuffer(num)) return false;
    out->data = g->transientIndices.data() + g->transientIndexUsed;
    out->size = num * 2;
    // Each allocation takes an even number of bytes, so the division leaves no remainder.
    out->startIndex = g->transientIndexUsed / 2;
    out->frame = g->frameNumber;
    g->transientIndexUsed += num * 2;
    g->stats.transientIndexBytes = g->transientIndexUsed;
    return true;
}

// --- Views ----------------------------------------------------------------------

namespace {

// Calls f for each view whose bit is set in the mask; bits at kMaxViews and above are ignored.
template <class F> void forViews(uint32_t mask, F f) {
    if (!g) return;
    for (int v = 0; v < kMaxViews; ++v)
        if (mask & (1u << v)) f(g->views[v]);
}

bool viewId(int id) { return g && id >= 0 && id < kMaxViews; }

}  // namespace

void setViewRect(int id, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    if (viewId(id)) setViewRectMask(1u << id, x, y, width, height);
}

void setViewRectMask(uint32_t mask, uint16_t x, uint16_t y, uint16_t width, uint16_t height) {
    forViews(mask, [&](CViewRecord& v) {
        v.rect[0] = x;
        v.rect[1] = y;
        v.rect[2] = width;
        v.rect[3] = height;
    });
}

void setViewClear(int id, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil) {
    if (viewId(id)) setViewClearMask(1u << id, flags, rgba, depth, stencil);
}

void setViewClearMask(uint32_t mask, uint16_t flags, uint32_t rgba, float depth, uint8_t stencil) {
    // Written as a negated range so that a depth that is not a number is refused too. A refused
    // call leaves the views as they were.
    if ((flags & ~(kClearColor | kClearDepth | kClearStencil)) != 0 || !(depth >= 0.0f && depth <= 1.0f)) return;
    forViews(mask, [&](CViewRecord& v) {
        v.clearFlags = flags;
        v.clearRgba = rgba;
        v.clearDepth = depth;
        v.clearStencil = stencil;
    });
}

void setViewSeq(int id, bool sequential) {
    if (viewId(id)) setViewSeqMask(1u << id, sequential);
}

void setViewSeqMask(uint32_t mask, bool sequential) {
    forViews(mask, [&](CViewRecord& v) { v.sequential = sequential; });
}

void setViewRenderTarget(int id, RenderTargetHandle target) {
    if (viewId(id)) setViewRenderTargetMask(1u << id, target);
}

void setViewRenderTargetMask(uint32_t mask, RenderTargetHandle target) {
    // kInvalidHandle sends the views to the back buffer. A destroyed target is ignored and the
    // former one stays.
    if (!g || (target.idx != kInvalidHandle && !g->targets.Alive(target.idx))) return;
    forViews(mask, [&](CViewRecord& v) { v.target = target.idx; });
}

void setViewTransform(int id, const Matrix4* view, const Matrix4* proj, uint8_t other) {
    if (viewId(id)) setViewTransformMask(1u << id, view, proj, other);
}

void setViewTransformMask(uint32_t mask, const Matrix4* view, const Matrix4* proj, uint8_t other) {
    // A view number out of range is refused here, because frame() uses it as an index.
    if (other != kNoOtherView && other >= kMaxViews) return;
    // A missing matrix becomes the identity and does not keep the former one.
    const Matrix4 v = view != nullptr ? *view : matIdentity();
    const Matrix4 p = proj != nullptr ? *proj : matIdentity();
    forViews(mask, [&](CViewRecord& r) {
        r.view = v;
        r.proj = p;
        r.other = other;
    });
}

// --- Draws ----------------------------------------------------------------------

bool stateWordValid(uint64_t state) {
    constexpr uint64_t known = kStateRgbWrite | kStateAlphaWrite | kStateDepthWrite | kStateDepthTestMask |
                               kStateBlendMask | kStateCullMask | kStateLines | kStateMsaa | kStateAlphaRefMask;
    // Bits outside the known fields are refused, so two different words cannot stand for the same
    // drawing without being noticed in the log.
    if ((state & ~known) != 0) return false;
    if (((state & kStateDepthTestMask) >> kStateDepthTestShift) > static_cast<uint64_t>(DepthTest::always))
        return false;
    const uint64_t src = (state >> kStateBlendSrcShift) & 0xF, dst = (state >> kStateBlendDstShift) & 0xF;
    const uint64_t lastFactor = static_cast<uint64_t>(BlendFactor::srcAlphaSat);
    // Factor 0 means none is given. Blending needs both factors or neither, so one without the
    // other is refused.
    if (src > lastFactor || dst > lastFactor || (src == 0) != (dst == 0)) return false;
    if (((state & kStateCullMask) >> kStateCullShift) > static_cast<uint64_t>(Cull::counterClockwise)) return false;
    return true;
}

void setState(uint64_t state) {
    if (!g) return;
    if (!stateWordValid(state)) {
        // A bad word drops the whole draw, so it does not run with the state it had before.
        dropPending();
        return;
    }
    g->pending.state = state;
}

uint32_t setTransform(const Matrix4* matrices, uint16_t num) {
    if (!g) return kInvalidTransform;
    if (matrices == nullptr || num == 0 || num > kMaxDrawTransforms ||
        g->transforms.size() + num > kTransformCacheSize) {
        dropPending();
        return kInvalidTransform;
    }
    // The index stays good until the frame ends; further draws may pass it to the other
    // setTransform without storing the matrices again.
    const uint32_t first = static_cast<uint32_t>(g->transforms.size());
    g->transforms.insert(g->transforms.end(), matrices, matrices + num);
    g->pending.transform = first;
    g->pending.transformCount = num;
    g->stats.transformsCached = static_cast<uint32_t>(g->transforms.size());
    return first;
}

void setTransform(uint32_t cacheIndex, uint16_t num) {
    if (!g) return;
    // The comparison is with what is left after cacheIndex, which the test before it keeps from
    // wrapping. With 10 matrices cached, index 8 allows 2 and refuses 3.
    if (num == 0 || num > kMaxDrawTransforms || cacheIndex >= g->transforms.size() ||
        num > g->transforms.size() - cacheIndex) {
        dropPending();
        return;
    }
    g->pending.transform = cacheIndex;
    g->pending.transformCount = num;
}

// A buffer range of `total` elements from `first`: `num` UINT32_MAX means
// the rest; false for a range that is empty or runs past the end.
static bool rangeInside(uint32_t total, uint32_t first, uint32_t& num) {
    if (first >= total) return false;
    if (num == UINT32_MAX) num = total - first;
    // Comparing with the rest avoids the sum first + num, which could overflow. Of 10 elements
    // from 4 on, UINT32_MAX becomes 6, and an explicit 7 is refused.
    return num != 0 && num <= total - first;
}

void setVertexBuffer(VertexBufferHandle handle, uint32_t startVertex, uint32_t num) {
    if (!g) return;
    CDrawRecord& p = g->pending;
    // An invalid handle unbinds the buffer and is no error; a handle to a destroyed buffer drops
    // the draw.
    if (handle.idx == kInvalidHandle) {
        p.vbSource = BufferSource::none;
        return;
    }
    if (!g->vertexBuffers.Alive(handle.idx)) {
        dropPending();
        return;
    }
    const uint32_t total = g->vertexBuffers.Get(handle.idx).numVertices;
    if (!rangeInside(total, startVertex, num)) {
        dropPending();
        return;
    }
    p.vbSource = BufferSource::staticBuffer;
    p.vb = handle.idx;
    p.vbFirst = startVertex;
    p.vbNum = num;
}

void setVertexBuffer(const TransientVertexBuffer* tvb, uint32_t startVertex, uint32_t num) {
    if (!g) return;
    // The frame number rules out buffers from earlier frames, whose bytes may have been reused.
    // The other tests check that the caller's structure still matches what was allocated: layout
    // and stride agree, data lies where startVertex says, and the end is within the part in use.
    if (tvb == nullptr || tvb->data == nullptr || tvb->frame != g->frameNumber || tvb->stride == 0 ||
        tvb->layout >= g->layouts.size() || g->layouts[tvb->layout].Stride() != tvb->stride ||
        tvb->data != g->transientVertices.data() + static_cast<size_t>(tvb->startVertex) * tvb->stride ||
        static_cast<size_t>(tvb->startVertex) * tvb->stride + tvb->size > g->transientVertexUsed) {
        dropPending();
        return;
    }
    const uint32_t total = tvb->size / tvb->stride;
    if (!rangeInside(total, startVertex, num)) {
        dropPending();
        return;
    }
    CDrawRecord& p = g->pending;
    p.vbSource = BufferSource::transient;
    // For transient vertices this field holds the layout index and not a buffer handle; vbSource
    // says which one applies.
    p.vb = tvb->layout;
    // Counts from the start of the shared buffer, in units of the stride, which works because
    // allocations start at a multiple of it.
    p.vbFirst = tvb->startVertex + startVertex;
    p.vbNum = num;
}

void setIndexBuffer(IndexBufferHandle handle, uint32_t firstIndex, uint32_t num) {
    if (!g) return;
    CDrawRecord& p = g->pending;
    if (handle.idx == kInvalidHandle) {
        p.ibSource = BufferSource::none;
        return;
    }
    if (!g->indexBuffers.Alive(handle.idx)) {
        dropPending();
        return;
    }
    const uint32_t total = g->indexBuffers.Get(handle.idx).numIndices;
    if (!rangeInside(total, firstIndex, num)) {
        dropPending();
        return;
    }
    p.ibSource = BufferSource::staticBuffer;
    p.ib = handle.idx;
    p.ibFirst = firstIndex;
    p.ibNum = num;
}

void setIndexBuffer(const TransientIndexBuffer* tib, uint32_t firstIndex, uint32_t num) {
    if (!g) return;
    // The same checks as for transient vertices, with a fixed element size of 2 bytes.
    if (tib == nullptr || tib->data == nullptr || tib->frame != g->frameNumber ||
        tib->data != g->transientIndices.data() + static_cast<size_t>(tib->startIndex) * 2 ||
        static_cast<size_t>(tib->startIndex) * 2 + tib->size > g->transientIndexUsed) {
        dropPending();
        return;
    }
    const uint32_t total = tib->size / 2;
    if (!rangeInside(total, firstIndex, num)) {
        dropPending();
        return;
    }
    CDrawRecord& p = g->pending;
    p.ibSource = BufferSource::transient;
    p.ib = kInvalidHandle;
    // Turned into an index from the start of the shared buffer, which is how resolveDraw finds the
    // data.
    p.ibFirst = tib->startIndex + firstIndex;
    p.ibNum = num;
}

void setProgram(ProgramHandle program) {
    if (!g) return;
    // An invalid handle is accepted and leaves the draw without a program; submitting it touches
    // the view but stores no draw.
    if (program.idx != kInvalidHandle && !g->programs.Alive(program.idx)) {
        dropPending();
        return;
    }
    g->pending.program = program.idx;
}

namespace {

void bindStage(int stage, UniformHandle sampler, StageSource source, uint16_t handle, bool alive) {
    if (!g) return;
    // The caller passes alive because textures and targets live in different pools. Unbinding with
    // an invalid handle still needs a valid stage and a sampler uniform, or the draw is dropped.
    if (stage < 0 || stage >= kMaxTextureStages || sampler.idx >= g->uniforms.size() ||
        g->uniforms[sampler.idx].type != UniformType::sampler || (handle != kInvalidHandle && !alive)) {
        dropPending();
        return;
    }
    CDrawRecord& p = g->pending;
    p.stageSampler[stage] = sampler.idx;
    p.stageSource[stage] = handle == kInvalidHandle ? StageSource::none : source;
    p.stageHandle[stage] = handle;
}

}  // namespace

void setTexture(int stage, UniformHandle sampler, TextureHandle texture) {
    if (!g) return;
    bindStage(stage, sampler, StageSource::texture, texture.idx, g->textures.Alive(texture.idx));
}

void setTexture(int stage, UniformHandle sampler, RenderTargetHandle target) {
    if (!g) return;
    bindStage(stage, sampler, StageSource::renderTarget, target.idx, g->targets.Alive(target.idx));
}

// The digest of the values in force of the uniforms a program declares
// (all of them when its sources could not be read).
static uint64_t readUniformDigest(uint16_t program) {
    CContext& c = *g;
    // The program may have been destroyed between setProgram and submit; the digest of all
    // uniforms then stands in.
    if (!c.programs.Alive(program)) return c.uniformDigest;
    CProgramRes& r = c.programs.Get(program);
    if (r.readsAll) return c.uniformDigest;
    // The handles are looked up again only when uniforms were added since the last time, because a
    // declared name may have been created only now.
    if (r.resolvedWith != c.uniforms.size()) {
        r.resolved.clear();
        for (const std::string& name : r.uniforms) {
            const auto found = c.uniformByName.find(name);
            // Declared names that nobody created, such as the predefined ones, have no handle and
            // are passed over.
            if (found != c.uniformByName.end()) r.resolved.push_back(found->second);
        }
        r.resolvedWith = c.uniforms.size();
    }
    // A sum of shares like uniformDigest, so the order of the declarations does not affect it
    // beyond the names themselves.
    uint64_t digest = 0;
    for (uint16_t u : r.resolved)
        if (c.uniforms[u].set) digest += c.uniforms[u].share;
    return digest;
}

void submitMask(uint32_t viewMask) {
    if (!g) return;
    CContext& c = *g;
    // An empty mask discards the pending draw without counting it as dropped.
    if (viewMask == 0) {
        resetPending();
        return;
    }
    // m &= m - 1 clears the lowest set bit, so mask 10 marks views 1 and 3. This comes before the
    // checks: a dropped draw or a missing program still makes the view run with its clear.
    for (uint32_t m = viewMask; m != 0; m &= m - 1) c.touched[__builtin_ctz(m)] = true;
    CDrawRecord& p = c.pending;
    // Counted once here, however many views the mask names.
    if (c.pendingDropped) {
        ++c.droppedThisFrame;
    } else if (p.program != kInvalidHandle) {
        // Indexed draws need vertices; a draw with indices but no vertex
        // range has nothing to index.
        if (p.ibSource != BufferSource::none && p.vbSource == BufferSource::none) {
            ++c.droppedThisFrame;
        } else {
            // The digests are taken now, so a setUniform after the submit affects later draws and
            // not this one.
            p.uniformDigest = c.uniformDigest;
            p.readDigest = readUniformDigest(p.program);
            // The number of changes made so far in this frame; later ones are not in force for
            // this draw.
            p.uniformChanges = static_cast<uint32_t>(c.uniformChanges.size());
            if (c.recording) {
                // Consecutive draws share a snapshot as long as no uniform changes between them.
                if (c.snapshotStale) snapshotUniforms();
                p.uniformSnapshot = static_cast<uint32_t>(c.snapshots.size() - 1);
            }
            const uint32_t idx = static_cast<uint32_t>(c.draws.size());
            c.draws.push_back(p);
            for (uint32_t m = viewMask; m != 0; m &= m - 1) c.viewDraws[__builtin_ctz(m)].push_back(idx);
        }
    }
    // Runs for stored, dropped and empty draws alike, so the caller must set up the next draw from
    // the beginning.
    resetPending();
}

void submit(int view) {
    if (!g) return;
    // Checked before the shift, which would be undefined for a negative or too large number.
    if (view < 0 || view >= kMaxViews) {
        ++g->droppedThisFrame;
        resetPending();
        return;
    }
    submitMask(1u << view);
}

void saveScreenShot(const char* path) {
    if (!g || path == nullptr || *path == '\0') return;
    // Only queued here; the picture is saved by the next frame(), which draws even if nothing has
    // changed.
    g->screenShots.emplace_back(path);
}

// --- Log and counts ---------------------------------------------------------------

void setDrawEveryFrame(bool on) { g_drawEveryFrame = on; }

uint32_t framesNotDrawn() { return g ? g->framesNotDrawn : 0; }

void setRecording(bool on) {
    if (!g) return;
    g->recording = on;
    // Makes the next recorded draw take a snapshot of its own.
    g->snapshotStale = true;
}

bool recording() { return g && g->recording; }

const CFrameLog& lastFrameLog() {
    static const CFrameLog empty;
    // The reference stays the same from frame to frame, but frame() replaces the contents; copy
    // the log to compare two frames.
    return g ? g->log : empty;
}

uint64_t lastFrameChecksum() { return g ? g->log.checksum : 0; }

bool vertexBufferInfo(VertexBufferHandle handle, CBufferInfo& out) {
    // Destroyed resources are refused at once, even before frame() releases them, and out is then
    // left untouched.
    if (!g || !g->vertexBuffers.Alive(handle.idx)) return false;
    const CVertexBufferRes& r = g->vertexBuffers.Get(handle.idx);
    out.hash = r.hash;
    out.count = r.numVertices;
    out.stride = r.layout.Stride();
    return true;
}

bool indexBufferInfo(IndexBufferHandle handle, CBufferInfo& out) {
    if (!g || !g->indexBuffers.Alive(handle.idx)) return false;
    const CIndexBufferRes& r = g->indexBuffers.Get(handle.idx);
    out.hash = r.hash;
    out.count = r.numIndices;
    out.stride = 2;
    return true;
}

bool textureInfo(TextureHandle handle, CTextureInfo& out) {
    if (!g || !g->textures.Alive(handle.idx)) return false;
    out.width = g->textures.Get(handle.idx).width;
    out.height = g->textures.Get(handle.idx).height;
    return true;
}

const CRendererStats& stats() {
    static CRendererStats empty;
    if (!g) return empty;
    CRendererStats& s = g->stats;
    // The resource counts are filled in when asked for, while the other fields are kept up to date
    // as things happen. A reference kept from an earlier call therefore shows old counts until
    // stats() is called again.
    s.vertexBuffers = g->vertexBuffers.Live();
    s.indexBuffers = g->indexBuffers.Live();
    s.shaders = g->shaders.Live();
    s.programs = g->programs.Live();
    s.textures = g->textures.Live();
    s.renderTargets = g->targets.Live();
    s.uniforms = static_cast<uint32_t>(g->uniforms.size());
    return s;
}

}  // namespace renderer
