/*
 * Parses shader-and-state descriptions from script files and owns the results in one static cache
 * keyed by a hash of the requested name. On a miss getCoreMaterial calls loadCoreMaterial, which
 * passes each line to applyCoreLine to edit fields of a 64-bit state word and then builds the
 * program from the shader names gathered. Failed lookups return null until setDefaultCoreMaterial
 * has found its fallback. Programs can be forgotten and rebuilt in place, so pointers to cached
 * entries stay good until the test reset.
 */
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine//gfx/tavoCoreMaterial.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"

using renderer::BlendFactor;
using renderer::Cull;
using renderer::DepthTest;

namespace {

// ---------------------------------------------------------------- tables

enum CoreKeyword : int32_t {
    kKeyUnknown, kKeyCore, kKeyShaders, kKeyBlendMode, kKeyNoZWrite, kKeyNoMsaa, kKeyNoCullFace,
    kKeyCullFrontFaces, kKeyNoAlphaWrite, kKeyNoColorWrite, kKeyZFunction, kKeyAlphaTest, kKeyLines,
    kKeyCastsShadows, kKeyShadowAlphaTest,
};

const CKeywordTable& coreKeywords() {
    static const CKeywordTable table(
        {
            {"core", kKeyCore}, {"shaders", kKeyShaders}, {"blendMode", kKeyBlendMode},
            {"noZWrite", kKeyNoZWrite}, {"noMSAA", kKeyNoMsaa}, {"noCullFace", kKeyNoCullFace},
            {"cullFrontFaces", kKeyCullFrontFaces}, {"noAlphaWrite", kKeyNoAlphaWrite},
            {"noColorWrite", kKeyNoColorWrite}, {"zFunction", kKeyZFunction}, {"alphaTest", kKeyAlphaTest},
            {"lines", kKeyLines}, {"castsShadows", kKeyCastsShadows}, {"shadowAlphaTest", kKeyShadowAlphaTest},
        },
        kKeyUnknown);
    return table;
}

// Names ignore case, like the keywords.
const CKeywordTable& blendFactors() {
    static const CKeywordTable table(
        {
            {"ZERO", static_cast<int32_t>(BlendFactor::zero)},
            {"ONE", static_cast<int32_t>(BlendFactor::one)},
            {"SRC_COLOR", static_cast<int32_t>(BlendFactor::srcColor)},
            {"ONE_MINUS_SRC_COLOR", static_cast<int32_t>(BlendFactor::invSrcColor)},
            {"SRC_ALPHA", static_cast<int32_t>(BlendFactor::srcAlpha)},
            {"ONE_MINUS_SRC_ALPHA", static_cast<int32_t>(BlendFactor::invSrcAlpha)},
            {"DST_ALPHA", static_cast<int32_t>(BlendFactor::dstAlpha)},
            {"ONE_MINUS_DST_ALPHA", static_cast<int32_t>(BlendFactor::invDstAlpha)},
            {"DST_COLOR", static_cast<int32_t>(BlendFactor::dstColor)},
            {"ONE_MINUS_DST_COLOR", static_cast<int32_t>(BlendFactor::invDstColor)},
            {"SRC_ALPHA_SATURATE", static_cast<int32_t>(BlendFactor::srcAlphaSat)},
        },
        static_cast<int32_t>(BlendFactor::one));
    return table;
}

const CKeywordTable& depthFunctions() {
    static const CKeywordTable table(
        {
            {"NEVER", static_cast<int32_t>(DepthTest::never)},
            {"LESS", static_cast<int32_t>(DepthTest::less)},
            {"EQUAL", static_cast<int32_t>(DepthTest::equal)},
            {"LEQUAL", static_cast<int32_t>(DepthTest::lequal)},
            {"GREATER", static_cast<int32_t>(DepthTest::greater)},
            {"NOTEQUAL", static_cast<int32_t>(DepthTest::notEqual)},
            {"GEQUAL", static_cast<int32_t>(DepthTest::gequal)},
            {"ALWAYS", static_cast<int32_t>(DepthTest::always)},
        },
        static_cast<int32_t>(DepthTest::less));
    return table;
}

// The table carries enumerators as int32_t, and its value for unlisted names is itself an
// enumerator, so the cast back yields a real blend factor for a misspelt name too.
BlendFactor blendFactorByName(const char* name) {
    return static_cast<BlendFactor>(blendFactors().ValueOfName(name));
}

DepthTest depthTestByName(const char* name) {
    return static_cast<DepthTest>(depthFunctions().ValueOfName(name));
}

// The alpha reference as the state word's byte: 0..1 (anything else, NaN
// included, is held at the nearer end) x 255, truncated.
uint8_t alphaRefByte(float ref) {
    // The negated test also catches NaN, whose conversion to int would be undefined. A reference
    // of 0.5 gives 127.5, which truncates to 127.
    if (!(ref > 0.0f)) return 0;
    if (ref >= 1.0f) return 255;
    return static_cast<uint8_t>(static_cast<int>(ref * 255.0f) & 0xFF);
}

// ---------------------------------------------------------------- cache

struct CoreCache {
    std::map<uint32_t, std::unique_ptr<CCoreMaterial>> entries;   // by nameHash of the name as asked
    // Not owned: it points at an object held by entries, so whoever clears entries has to null
    // this as well.
    CCoreMaterial*                                     fallback = nullptr;
};

CoreCache& coreCache() {
    static CoreCache cache;
    return cache;
}

// ---------------------------------------------------------------- reading

// "//" ends the line's content. The tokenizer cannot see it here because
// '/' separates tokens, so the line is cut before it and tokenised again.
void dropSlashComment(CConsoleArgs& args) {
    const std::string& raw = args.rawLine;
    bool quoted = false;
    // Comparing i + 1 with the size keeps raw[i + 1] in range and makes an empty line skip the
    // loop. A "//" inside double quotes is passed over, because quoted flips at each quote mark.
    for (size_t i = 0; i + 1 < raw.size(); ++i) {
        if (raw[i] == '"') quoted = !quoted;
        if (!quoted && raw[i] == '/' && raw[i + 1] == '/') {
            // The kept part is copied out first because raw refers to a member of the very object
            // that is about to be tokenised again.
            const std::string kept = raw.substr(0, i);
            args.TokenizeString(kept);
            return;
        }
    }
}


void setStateField(uint64_t& state, uint64_t mask, uint64_t value) {
    // Masking the value as well keeps stray bits out of neighbouring fields: state 0xF5, mask 0xF0
    // and value 0x23 give 0x25.
    state = (state & ~mask) | (value & mask);
}

// One line of a core material file; false when it is not one the format
// knows (with its token count).
bool applyCoreLine(CCoreMaterial& m, const CConsoleArgs& line) {
    // Token counts are checked before anything is written, so a refused line leaves the material
    // as it was.
    const int n = line.tokenCount;
    switch (coreKeywords().ValueOfName(line.Arg(0))) {
    case kKeyShaders:
        if (n < 3) return false;
        m.vertexShader   = std::string("vs_") + line.Arg(1);
        m.fragmentShader = std::string("fs_") + line.Arg(2);
        // Both flags are assigned, not or-ed, so a later shaders line fully replaces what an
        // earlier one set.
        m.wiggle         = containsNoCase(line.Arg(1), "wiggle");
        m.skinned        = containsNoCase(line.Arg(1), "meshskin");
        return true;
    case kKeyBlendMode:
        if (n != 3) return false;
        setStateField(m.state, renderer::kStateBlendMask,
                      renderer::stateBlend(blendFactorByName(line.Arg(1)), blendFactorByName(line.Arg(2))));
        return true;
    case kKeyNoZWrite:
        // Nothing in the format sets this bit again once it is cleared, except a new core line,
        // which starts over from kStateDefault.
        m.state &= ~renderer::kStateDepthWrite;
        return true;
    case kKeyNoMsaa:
        m.state &= ~renderer::kStateMsaa;
        return true;
    case kKeyNoCullFace:
        // This and cullFrontFaces write the same field, so the later of the two lines wins.
        setStateField(m.state, renderer::kStateCullMask, renderer::stateCull(Cull::none));
        return true;
    case kKeyCullFrontFaces:
        setStateField(m.state, renderer::kStateCullMask, renderer::stateCull(Cull::counterClockwise));
        return true;
    case kKeyNoAlphaWrite:
        m.state &= ~renderer::kStateAlphaWrite;
        return true;
    case kKeyNoColorWrite:
        m.state &= ~renderer::kStateRgbWrite;
        return true;
    case kKeyZFunction:
        if (n != 2) return false;
        setStateField(m.state, renderer::kStateDepthTestMask, renderer::stateDepthTest(depthTestByName(line.Arg(1))));
        return true;
    case kKeyAlphaTest: {
        if (n != 3) return false;
        m.alphaRef = line.ArgFloat(2);
        // The field only marks the state as alpha-tested; a bind writes the
        // reference itself (DrawState). A reference of 0 still marks it.
        const uint8_t ref = alphaRefByte(m.alphaRef);
        setStateField(m.state, renderer::kStateAlphaRefMask, renderer::stateAlphaRef(ref != 0 ? ref : 1));
        return true;
    }
    case kKeyLines:
        m.state |= renderer::kStateLines;
        return true;
    case kKeyCastsShadows:
        if (n < 2) return false;
        m.castsShadows = line.ArgBool(1);
        return true;
    case kKeyShadowAlphaTest:
        if (n < 2) return false;
        m.shadowAlphaTest = line.ArgBool(1);
        return true;
    // A core line with a wrong token count lands here too, since kKeyCore has no case of its own,
    // and is reported like an unknown word.
    default:
        return false;
    }
}

}  // namespace

uint64_t CCoreMaterial::DrawState() const {
    // A non-zero field is only the mark left by alphaTest; the value comes from alphaRef on each
    // call. A reference of 0 is therefore stored as 1 in state but drawn as 0, and a later change
    // to alphaRef takes effect without touching state.
    if ((state & renderer::kStateAlphaRefMask) == 0) return state;
    uint64_t s = state;
    setStateField(s, renderer::kStateAlphaRefMask, renderer::stateAlphaRef(alphaRefByte(alphaRef)));
    return s;
}

std::unique_ptr<CCoreMaterial> loadCoreMaterial(const char* fileName) {
    if (fileName == nullptr || !isSafeMemberPath(fileName)) return nullptr;
    const std::string path = std::string(kCoreMaterialFolder) + fileName;
    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) return nullptr;
    // These options decide how lines are split, so they are set before the first line is read.
    // With '/' as a separator, "shaders a/b" gives the same three tokens as "shaders a b".
    file.args.splitOnComma = false;
    file.args.splitOnSlash = true;
    file.args.hashComments = true;

    std::unique_ptr<CCoreMaterial> material;   // the last "core" line's
    while (file.NextRawLine()) {
        CConsoleArgs& line = file.args;
        dropSlashComment(line);
        // Cutting a comment can leave a line without tokens, so emptiness is tested after the cut
        // and before argument 0 is used.
        if (line.tokenCount == 0) continue;
        if (line.ArgIs(0, "core") && line.NumArgsIs(2)) {
            // A further core line replaces the material built so far, so only the last section of
            // a file survives.
            material       = std::make_unique<CCoreMaterial>();
            material->name = fileName;
            continue;
        }
        if (!material) continue;   // nothing started yet
        if (!applyCoreLine(*material, line)) line.UnknownArg(0, "core material");
    }
    // The program is built once, after the last line, because any later line may still replace the
    // shader names. Without a core line there is nothing to build and null is returned.
    if (material) buildProgram(material->program, material->vertexShader.c_str(), material->fragmentShader.c_str());
    return material;
}

CCoreMaterial* getCoreMaterial(const char* fileName) {
    CoreCache& cache = coreCache();
    if (fileName == nullptr) return cache.fallback;
    const uint32_t hash = nameHash(fileName);
    auto it = cache.entries.find(hash);
    if (it != cache.entries.end()) return it->second.get();
    std::unique_ptr<CCoreMaterial> loaded = loadCoreMaterial(fileName);
    if (!loaded) return cache.fallback;
    // The raw pointer is taken before the move, which leaves loaded empty.
    CCoreMaterial* result = loaded.get();
    cache.entries.emplace(hash, std::move(loaded));
    return result;
}

CCoreMaterial* defaultCoreMaterial() {
    return coreCache().fallback;
}

void setDefaultCoreMaterial() {
    // The fallback is set before the list runs, so lookups made while preloading already have
    // something to fall back on.
    coreCache().fallback = getCoreMaterial("default.mtc");
    runPreloadList(kCorePreloadBaseList);
}

bool runPreloadList(const char* path) {
    CScriptFile file;
    if (path == nullptr || !file.Open(path, 0)) {
        consoleDebugLogf("preload list %s cannot be read", path != nullptr ? path : "(none)");
        return false;
    }
    file.args.splitOnComma = false;
    file.args.hashComments = true;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        const char* name = line.Arg(1);
        // A line of a single token has no name to load, so it is reported before any keyword is
        // compared.
        if (name == nullptr) {
            line.UnknownArg(0, "preload list");
        } else if (line.ArgIs(0, "core")) {
            getCoreMaterial(name);
        } else if (line.ArgIs(0, "loadMaterial")) {
            getMaterial(name);
        } else if (line.ArgIs(0, "loadModel")) {
            getModel(name);
        } else if (line.ArgIs(0, "loadAnim")) {
            getAnimation(name);
        } else {
            line.UnknownArg(0, "preload list");
        }
    }
    // True means only that the list could be opened; reported lines and names that failed to load
    // do not change it.
    return true;
}

// Reaches cached entries only; a material obtained straight from loadCoreMaterial has to be
// rebuilt by its owner.
void rebuildCorePrograms() {
    for (auto& entry : coreCache().entries) {
        CCoreMaterial& m = *entry.second;
        buildProgram(m.program, m.vertexShader.c_str(), m.fragmentShader.c_str());
    }
}

void forgetCorePrograms() {
    for (auto& entry : coreCache().entries) entry.second->program = renderer::ProgramHandle{};
}

// Frees the objects, so every pointer handed out by getCoreMaterial or defaultCoreMaterial dangles
// afterwards.
void coreMaterialCacheResetForTest() {
    coreCache().entries.clear();
    coreCache().fallback = nullptr;
}
