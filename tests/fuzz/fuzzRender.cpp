// The render-submission layer's readers of outside data: shader containers
// as the shader loader hands them over, and texture descriptions as the DDS
// reader makes them from a file. Both go to the layer's null back end too,
// which must refuse exactly what the checks refuse.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/platform/tavoDxt.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// The layer on its null back end, started once; each input's resources go
// at the end of its frame, so the tables never fill.
void startRenderer() {
    if (renderer::isInitialized()) return;
    renderer::init(renderer::BackEnd::null, nullptr, nullptr);
    renderer::reset(1280, 720, 0);
}

}  // namespace

bool fuzzShaderContainer(const uint8_t* data, size_t size) {
    CShaderContainer container;
    std::string error;
    const bool read = readShaderContainer(data, size, container, error);
    if (read != error.empty()) return false;
    if (read) {
        // Written again it gives the input, without the loader's terminator.
        std::string bytes;
        if (!writeShaderContainer(container.kind, container.source, bytes, error)) return false;
        const size_t body = size > 0 && data[size - 1] == 0 ? size - 1 : size;
        if (bytes.size() != body || std::memcmp(bytes.data(), data, body) != 0) return false;
    }
    startRenderer();
    const uint32_t size32 = static_cast<uint32_t>(std::min<size_t>(size, UINT32_MAX));
    const renderer::ShaderHandle vs = renderer::createVertexShader(renderer::copy(data, size32));
    const renderer::ShaderHandle fs = renderer::createFragmentShader(renderer::copy(data, size32));
    const bool isVertex = read && container.kind == ShaderKind::vertex;
    const bool isFragment = read && container.kind == ShaderKind::fragment;
    const bool ok = renderer::isValid(vs) == isVertex && renderer::isValid(fs) == isFragment;
    renderer::destroyShader(vs);
    renderer::destroyShader(fs);
    renderer::frame();
    return ok;
}

// Sound DXT descriptions are also decoded as a context without S3TC would.
// Input: format u8 (any value), cube u8 (bit 0), width u32, height u32,
// level count u8, surface count u8, texture flags u32, then one u32 size
// per surface; the rest is the pixel bytes the surfaces take in turn (a
// surface that claims more than is left gets what is left, so the
// description never points past the input).
bool fuzzTextureDesc(const uint8_t* data, size_t size) {
    fuzz::CInputCursor in(data, size);
    renderer::CTextureDesc desc;
    desc.format = static_cast<renderer::TextureFormat>(in.U8() % (static_cast<int>(renderer::TextureFormat::count) + 1));
    desc.cube = (in.U8() & 1) != 0;
    desc.width = in.U32();
    desc.height = in.U32();
    desc.mipCount = in.U8();
    const int surfaces = in.U8();
    const uint32_t flags = in.U32();
    std::vector<uint32_t> sizes;
    for (int i = 0; i < surfaces; ++i) sizes.push_back(in.U32());
    for (uint32_t claimed : sizes) {
        const uint32_t take = static_cast<uint32_t>(std::min<size_t>(claimed, in.Left()));
        desc.surfaces.push_back({in.Here(), take});
        in.Skip(take);
    }
    std::string error;
    const bool valid = renderer::validateTextureDesc(desc, error);
    if (valid != error.empty()) return false;
    // What a context without S3TC does with a sound DXT description.
    const bool dxt = desc.format == renderer::TextureFormat::dxt1 || desc.format == renderer::TextureFormat::dxt3 ||
                     desc.format == renderer::TextureFormat::dxt5;
    if (valid && dxt && static_cast<uint64_t>(desc.width) * desc.height <= (1u << 20)) {
        std::vector<uint8_t> pixels;
        for (size_t i = 0; i < desc.surfaces.size(); ++i) {
            const uint32_t level = static_cast<uint32_t>(i % desc.mipCount);
            const uint32_t w = std::max(1u, desc.width >> level), h = std::max(1u, desc.height >> level);
            renderer::decodeDxtSurface(desc.format, desc.surfaces[i].data, w, h, pixels);
            if (pixels.size() != static_cast<size_t>(w) * h * 4) return false;
        }
    }
    startRenderer();
    renderer::CTextureInfo info;
    const renderer::TextureHandle texture = renderer::createTexture(desc, flags, &info);
    const bool expected = valid && (flags & ~renderer::kTextureFlagsMask) == 0;
    bool ok = renderer::isValid(texture) == expected;
    if (ok && expected) ok = info.width == desc.width && info.height == desc.height;
    renderer::destroyTexture(texture);
    renderer::frame();
    return ok;
}

// A DDS file as the texture loader will hand it over: refused with a
// message and nothing kept, or a description the layer takes, which the
// writer writes back into a file that reads to the same texture.
bool fuzzDds(const uint8_t* data, size_t size) {
    renderer::CTextureDesc desc;
    std::string error;
    const bool read = readDds(data, size, desc, error);
    if (read != error.empty()) return false;
    if (!read) return desc.surfaces.empty() && desc.width == 0;
    if (!renderer::validateTextureDesc(desc, error)) return false;
    std::vector<uint8_t> file;
    renderer::CTextureDesc again;
    if (!encodeDds(desc, file, error) || !readDds(file.data(), file.size(), again, error)) return false;
    if (again.format != desc.format || again.width != desc.width || again.height != desc.height ||
        again.mipCount != desc.mipCount || again.cube != desc.cube || again.surfaces.size() != desc.surfaces.size())
        return false;
    for (size_t i = 0; i < desc.surfaces.size(); ++i) {
        const renderer::CTextureSurface &a = desc.surfaces[i], &b = again.surfaces[i];
        if (a.size != b.size || std::memcmp(a.data, b.data, a.size) != 0) return false;
    }
    startRenderer();
    const renderer::TextureHandle texture = renderer::createTexture(desc, 0);
    const bool ok = renderer::isValid(texture);
    renderer::destroyTexture(texture);
    renderer::frame();
    return ok;
}

// A material file (".mtl", with the core materials and textures of the data
// tree) read, read again on top, reloaded, and every material it names
// cloned and bound. Whatever the file says, each material is found under
// its own name, and a bind never reaches a texture the material does not
// hold.
bool fuzzMaterial(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    clearMaterialCache();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/materials/fuzz.mtl"))) return true;
    startRenderer();
    bool kept = true;
    for (bool reload : {false, false, true})
        if (!loadMaterialFile("fuzz", reload)) kept = false;
    // The names the file defines: "fuzz" for "$fn", and the word after
    // each "new".
    std::vector<std::string> names = {"fuzz"};
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (size_t at = text.find("new"); at != std::string::npos && names.size() < 64; at = text.find("new", at + 1)) {
        CConsoleArgs line(text.substr(at, text.find('\n', at) - at).c_str());
        if (line.HasArgs(2)) names.push_back(line.Arg(1));
    }
    for (const std::string& name : names) {
        CMaterial* m = findMaterial(name.c_str());
        if (m == nullptr) continue;
        if (m->nameHash != nameHashNoCase(m->name.c_str()) || findMaterial(m->name.c_str()) != m) kept = false;
        std::unique_ptr<CMaterial> copy(m->Clone("fuzzCopy"));
        m->SetAlphaRef(0.5f);
        m->Bind();
        renderer::submit(2);
        copy->Bind();
        renderer::submit(2);
    }
    renderer::frame();
    clearMaterialCache();
    fuzz::unmountInput();
    return kept;
}

namespace {

// Flat ground at z = 0 with off-limits ground east of x = 2 and nothing
// west of x = -2.
bool fuzzGround(const Vec3& from, const Vec3& to, uint32_t, Vec3* hit, int32_t* archetype) {
    if (from.z < 0.0f || to.z > 0.0f || from.z == to.z) return false;
    const float t = from.z / (from.z - to.z);
    *hit = {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, 0.0f};
    if (hit->x < -2.0f) return false;
    *archetype = hit->x > 2.0f ? 3 : 1;
    return true;
}

}  // namespace

// The decal types file: every type kept has a grid of 2 to 32 points a
// side, a count of at least one that fits its one batch, and its grid's
// texture coordinates; spawned, placed and drawn its batches index only
// their own points.
bool fuzzDecalTypes(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    decalsResetForTest();
    clearMaterialCache();
    const char* path = "data/fuzz/decals.txt";
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, path))) return true;
    startRenderer();
    // The main file's text, up to the first member line.
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t member = text.find("@@ ");
    if (member != std::string::npos) text.resize(member);
    loadDecalTypesFromBuffer(text.data(), text.size());
    setDecalRayTest(fuzzGround);
    bool kept = true;
    for (const auto& entry : decalManager().types) {
        const CDecalType& t = *entry.second;
        if (t.dimX < 2 || t.dimX > kDecalMaxGridSide || t.dimY < 2 || t.dimY > kDecalMaxGridSide) kept = false;
        if (t.maxCount < 1 || int64_t(t.maxCount) * t.vertsPerDecal > kDecalMaxBatchVerts) kept = false;
        if (t.gridUV.size() != static_cast<size_t>(t.dimX * t.dimY) || t.material == nullptr) kept = false;
        for (int i = 0; i < 3; ++i) spawnDecal(entry.first, {float(i) * 2.0f - 2.0f, 0.0f, 1.0f});
    }
    renderer::setRecording(true);
    for (int frame = 0; frame < 4; ++frame) {
        updateDecals(0.25f);
        drawDecals();
        renderer::frame();
        for (const renderer::CLogView& view : renderer::lastFrameLog().views)
            for (const renderer::CLogDraw& draw : view.draws)
                for (uint16_t index : draw.transientIndices)
                    if (index >= draw.transientVertexBytes.size() / sizeof(CUiVertex)) kept = false;
    }
    renderer::setRecording(false);
    decalsResetForTest();
    clearMaterialCache();
    fuzz::unmountInput();
    return kept;
}
