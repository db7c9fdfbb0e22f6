#pragma once
// The canonical bytes of a frame log (tavoRenderer.h), written to a sink:
// the layer feeds them straight into the checksum at `frame`, and
// `frameLogCanonicalBytes` writes the same bytes from a recorded log. Only
// the layer's files include this.
//
//   frame    width u32, height u32, reset flags u32, debug u32
//   view     (touched views in id order) 'V', id u8, rect 4 x u16, clear
//            flags u16, rgba u32, depth f32, stencil u8, target u64,
//            sequential u8, view 16 x f32, proj 16 x f32, other u8,
//            view-projection of other 16 x f32
//   draw     (the view's draws in submission order) 'D', program u64,
//            state u64, 6 x (sampler u64, texture u64), uniform digest
//            u64, vertex buffer u64, first u32, count u32, index buffer
//            u64, first u32, count u32, transform count u32, transforms
//            16 x f32 each
//   view end 'E', draw count u32
//   end      'F', touched view count u32
//
// Values little-endian; floats by their bits.

#include <cstdint>
#include <cstring>
#include <vector>

#include "TavoEngine/platform/tavoRenderHash.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace renderer {
namespace canonical {

class CByteSink {
public:
    explicit CByteSink(std::vector<uint8_t>& out) : out_(out) {}
    template <class T> void Value(T v) { Put(&v, sizeof v); }
    void Put(const void* p, size_t n) {
        const uint8_t* b = static_cast<const uint8_t*>(p);
        out_.insert(out_.end(), b, b + n);
    }
private:
    std::vector<uint8_t>& out_;
};

// Hashes what it is given through a small buffer, so that many small
// values cost one hash call per buffer.
class CHashSink {
public:
    template <class T> void Value(T v) {
        if (used_ + sizeof v > sizeof buffer_) Flush();
        std::memcpy(buffer_ + used_, &v, sizeof v);
        used_ += sizeof v;
    }
    void Flush() {
        hash_.Update(buffer_, used_);
        used_ = 0;
    }
    void Put(const void* p, size_t n) {
        if (used_ + n > sizeof buffer_) {
            hash_.Update(buffer_, used_);
            used_ = 0;
            if (n > sizeof buffer_) {
                hash_.Update(p, n);
                return;
            }
        }
        std::memcpy(buffer_ + used_, p, n);
        used_ += n;
    }
    uint64_t Digest() {
        hash_.Update(buffer_, used_);
        used_ = 0;
        return hash_.Digest();
    }
private:
    CHash64 hash_;
    uint8_t buffer_[1024];
    size_t  used_ = 0;
};

template <class S, class T> inline void put(S& s, T v) { s.template Value<T>(v); }
template <class S> inline void putMatrix(S& s, const Matrix4& m) { s.Put(m.m, sizeof m.m); }

template <class S>
void frameHeader(S& s, uint32_t width, uint32_t height, uint32_t resetFlags, uint32_t debug) {
    put(s, width);
    put(s, height);
    put(s, resetFlags);
    put(s, debug);
}

template <class S>
void view(S& s, uint8_t id, const uint16_t rect[4], uint16_t clearFlags, uint32_t rgba, float depth,
          uint8_t stencil, uint64_t target, bool sequential, const Matrix4& viewM, const Matrix4& proj,
          uint8_t other, const Matrix4& viewProjX) {
    put(s, static_cast<uint8_t>('V'));
    put(s, id);
    for (int i = 0; i < 4; ++i) put(s, rect[i]);
    put(s, clearFlags);
    put(s, rgba);
    put(s, depth);
    put(s, stencil);
    put(s, target);
    put(s, static_cast<uint8_t>(sequential ? 1 : 0));
    putMatrix(s, viewM);
    putMatrix(s, proj);
    put(s, other);
    putMatrix(s, viewProjX);
}

template <class S>
void draw(S& s, uint64_t program, uint64_t state, const CLogStage* stages, uint64_t uniformDigest,
          uint64_t vb, uint32_t firstVertex, uint32_t numVertices, uint64_t ib, uint32_t firstIndex,
          uint32_t numIndices, const Matrix4* transforms, uint32_t transformCount) {
    put(s, static_cast<uint8_t>('D'));
    put(s, program);
    put(s, state);
    for (int i = 0; i < kMaxTextureStages; ++i) {
        put(s, stages[i].sampler);
        put(s, stages[i].texture);
    }
    put(s, uniformDigest);
    put(s, vb);
    put(s, firstVertex);
    put(s, numVertices);
    put(s, ib);
    put(s, firstIndex);
    put(s, numIndices);
    put(s, transformCount);
    if (transformCount > 0) s.Put(transforms, sizeof(Matrix4) * transformCount);
}

template <class S> void viewEnd(S& s, uint32_t drawCount) {
    put(s, static_cast<uint8_t>('E'));
    put(s, drawCount);
}

template <class S> void frameEnd(S& s, uint32_t viewCount) {
    put(s, static_cast<uint8_t>('F'));
    put(s, viewCount);
}

// One uniform's share of the digest of the values in force (the digest is
// the wrapping sum of the shares, so the order of the uniforms does not
// matter).
inline uint64_t uniformShare(uint64_t nameHash, UniformType type, uint16_t num, const float* values,
                             size_t valueCount) {
    CHash64 h;
    h.U64(nameHash);
    h.U8(static_cast<uint8_t>(type));
    h.U16(num);
    if (valueCount > 0) h.Update(values, valueCount * sizeof(float));
    return h.Digest();
}

}  // namespace canonical
}  // namespace renderer
