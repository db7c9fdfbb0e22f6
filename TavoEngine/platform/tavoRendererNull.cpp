// The null back end: accepts every sound resource and frame the layer
// hands it and draws nothing. Its screenshot is the frame log as text.

#include <cstdio>

#include "TavoEngine/platform/tavoRendererBackEnd.h"

namespace renderer {
namespace {

// Holds no state of its own. Creation calls report success without looking at their arguments, so
// callers go on as with a real back end, and the one visible result is the file SaveScreenShot
// writes from the log it is given.
class CNullBackEnd : public CBackEnd {
public:
    bool Init(FatalFn, ShaderCacheFn) override { return true; }
    void Shutdown() override {}
    void Reset(uint32_t, uint32_t, uint32_t) override {}
    void SetDebug(uint32_t) override {}
    bool CreateVertexBuffer(uint16_t, const uint8_t*, uint32_t, const CVertexLayout&) override { return true; }
    bool CreateIndexBuffer(uint16_t, const uint8_t*, uint32_t) override { return true; }
    bool CreateShader(uint16_t, ShaderKind, const std::string&) override { return true; }
    bool CreateProgram(uint16_t, uint16_t, uint16_t) override { return true; }
    bool CreateTexture(uint16_t, const CTextureDesc&, uint32_t) override { return true; }
    bool CreateRenderTarget(uint16_t, uint32_t, uint32_t, uint32_t, uint32_t) override { return true; }
    void CreateUniform(uint16_t, const char*, UniformType, uint16_t) override {}
    void Destroy(ResourceKind, uint16_t) override {}
    void Frame(const CSubmittedFrame&) override {}
    void FrameUnchanged(const CSubmittedFrame&) override {}

    bool SaveScreenShot(const char* path, const CFrameLog& log) override {
        // Binary mode keeps each '\n' as one byte on platforms that would otherwise translate line
        // ends.
        FILE* f = std::fopen(path, "wb");
        if (f == nullptr) return false;
        const std::string text = frameLogText(log);
        const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
        // fclose comes first in the expression so that the file is closed even after a short
        // write. Its result counts too, since buffered bytes may fail to reach the disk only at
        // this point.
        return std::fclose(f) == 0 && ok;
    }
};

}  // namespace

std::unique_ptr<CBackEnd> createNullBackEnd() { return std::make_unique<CNullBackEnd>(); }

}  // namespace renderer
