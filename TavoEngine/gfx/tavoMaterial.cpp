/*
 * Reads materials from text files, keeps them in one cache keyed by a case-folding name hash, and
 * binds them for drawing. A lookup that misses loads the file of that name, whose lines fill in
 * textures, colour, shadow flags and a core material that carries the program and draw state. The
 * cache owns the loaded materials, while the named and menu tables only point into it. Bind is
 * also where a change of material flushes the quad batch, so quads are drawn with the material
 * they were added under.
 */
#include "TavoEngine/gfx/tavoMaterial.h"

#include <cstring>
#include <map>
#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoCoreMaterial.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// ---------------------------------------------------------------- tables

struct SlotBinding {
    const char*   keyword;     // in a maps block
    int           stage;       // render stage; 4 is the shadow map's
    ShaderUniform sampler;
};

// Indexed by slot number, so the rows must stay in the order of the slot constants.
const SlotBinding kSlots[kMaterialSlots] = {
    {"color", 0, kUniformTexColor},
    {"tile", 1, kUniformTexTiled},
    {"remap", 2, kUniformTexColorRemap},
    {"specular", 3, kUniformTexSpecular},
    {"cube", 5, kUniformTexCube},
};

const char* const kNamedMaterials[] = {
    "defaultMaterial2D", "menu2DGreyed", "defaultMaterial2DNoTexBlendStd", "physDebugLines",
    "navMeshDebug", "mat_font2dbase", "mat_font3dbase",
};
constexpr int kNamedCount = static_cast<int>(sizeof(kNamedMaterials) / sizeof(kNamedMaterials[0]));

// A row's position is the index getMenuMaterial takes, so reordering the rows changes what callers
// get.
const char* const kMenuMaterials[] = {
    "menu2D", "menu2DBlendStd", "menu2DBlendStdAlphaTest", "menu2DBlendAdd", "menu2DBlendColorAdd",
    "menu2DBlendDestColor", "menu2DBlendNoneAlphaTest",
};
constexpr int kMenuCount = static_cast<int>(sizeof(kMenuMaterials) / sizeof(kMenuMaterials[0]));

// ---------------------------------------------------------------- state

struct MaterialState {
    // Keyed by the folding hash: lookups are by hash only, never walked in
    // hash order.
    std::map<uint32_t, std::unique_ptr<CMaterial>> cache;
    CMaterial* named[kNamedCount] = {};
    CMaterial* menu[kMenuCount]   = {};
    CMaterial* current            = nullptr;   // the immediate-drawing material
    void (*flush)()               = nullptr;   // tests only
};

MaterialState& state() {
    static MaterialState s;
    return s;
}

// ---------------------------------------------------------------- reading

std::string materialPath(const char* name) {
    std::string path = std::string("data/materials/") + name;
    // "blur" becomes data/materials/blur.mtl, while a name with a dot anywhere in it gets no
    // extension added.
    if (std::strchr(name, '.') == nullptr) path += ".mtl";
    return path;
}

// "$fn": the requested file name cut at its last '.'.
std::string fileNameStem(const char* name) {
    std::string stem = name;
    const size_t dot = stem.find_last_of('.');
    if (dot != std::string::npos) stem.resize(dot);
    return stem;
}

bool startsWith(const char* token, char c) {
    return token != nullptr && token[0] == c;
}

const char* lastToken(const CConsoleArgs& line) {
    return line.tokenCount > 0 ? line.Arg(line.tokenCount - 1) : nullptr;
}

void emptySlots(CMaterial& m) {
    for (CTexture*& t : m.textures) t = nullptr;
    // The specular slot gets a default texture instead of null, because Bind skips a null slot and
    // would leave an earlier draw's texture at that stage.
    m.textures[kSlotSpecular] = getTexture(kNoSpecularTexture, false, 0);
}

// The texture flags of the words from token `first` on. Bare names know
// only "uvClamp".
uint32_t textureFlags(const CConsoleArgs& line, int first, bool cube, bool keywordLine) {
    uint32_t flags = 0;
    for (int i = first; i < line.tokenCount; ++i) {
        if (line.ArgIs(i, "uvClamp")) {
            flags |= renderer::kTextureClampU | renderer::kTextureClampV;
            if (cube) flags |= renderer::kTextureClampW;
        } else if (keywordLine && line.ArgIs(i, "noFilter")) {
            flags |= renderer::kTextureMinPoint | renderer::kTextureMagPoint | renderer::kTextureMipPoint;
        } else {
            line.UnknownArg(i, "material maps");
        }
    }
    return flags;
}

// The texture a maps line names, expanded through the symbols; null, and
// reported, when the result breaks the file layer's name rule.
CTexture* mapTexture(const CScriptFile& file, const char* token, uint32_t flags) {
    std::string name = token;
    symExpand(name, false);
    // Checked after the symbols are expanded, since the expanded name is the one that gets loaded.
    if (name.empty() || !isSafeMemberPath(name.c_str())) {
        consoleDebugLogf("%s(%d): refused texture name '%s'", file.fileName.c_str(), file.lineNumber, name.c_str());
        return nullptr;
    }
    return getTexture(name.c_str(), false, flags);
}

void readMapsLine(CMaterial& m, const CScriptFile& file) {
    const CConsoleArgs& line = file.args;
    if (line.tokenCount == 0) return;
    // A keyword counts only with a texture name after it; a line holding just "color" is read as a
    // bare texture name.
    if (line.tokenCount >= 2) {
        for (int slot = 0; slot < kMaterialSlots; ++slot) {
            if (!line.ArgIs(0, kSlots[slot].keyword)) continue;
            const uint32_t flags = textureFlags(line, 2, slot == kSlotCube, true);
            if (CTexture* t = mapTexture(file, line.Arg(1), flags)) m.textures[slot] = t;
            return;
        }
    }
    // A bare name: the first empty slot of colour, tile and remap.
    for (int slot : {kSlotColor, kSlotTile, kSlotRemap}) {
        // With colour filled, the next bare name goes to tile and then to remap; once all three
        // are filled the line is dropped. A refused name leaves its slot empty for the next bare
        // line.
        if (m.textures[slot] != nullptr) continue;
        const uint32_t flags = textureFlags(line, 1, false, false);
        if (CTexture* t = mapTexture(file, line.Arg(0), flags)) m.textures[slot] = t;
        return;
    }
}

// One line of the current material; false when the format does not know it.
bool applyMaterialLine(CMaterial& m, CScriptFile& file) {
    const CConsoleArgs& line = file.args;
    if (line.ArgIs(0, "core") && line.HasArgs(2)) {
        const char* coreName = line.Arg(1);
        if (!isSafeMemberPath(coreName)) {
            consoleDebugLogf("%s(%d): refused core material name '%s'", file.fileName.c_str(), file.lineNumber,
                             coreName);
            return true;
        }
        m.core = getCoreMaterial(coreName);
        if (m.core != nullptr) {
            // Copied when the core line is read, so a castsShadows line must come after it to
            // last.
            m.castsShadows = m.core->castsShadows;
            m.wiggle       = m.core->wiggle;
        }
        return true;
    }
    // Accepted so that it is not reported as unknown, but its values are not used.
    if (line.ArgIs(0, "ambient") && line.HasArgs(4)) return true;
    if (line.ArgIs(0, "diffuse") && line.HasArgs(4)) {
        m.diffuse = {line.ArgFloat(1), line.ArgFloat(2), line.ArgFloat(3), line.HasArgs(5) ? line.ArgFloat(4) : 1.0f};
        return true;
    }
    if (line.ArgIs(0, "castsShadows") && line.HasArgs(2)) {
        m.castsShadows = line.ArgBool(1);
        return true;
    }
    if (line.ArgIs(0, "shadowAlphaTest") && line.HasArgs(2)) {
        m.shadowAlphaTest = line.ArgBool(1);
        return true;
    }
    // The block takes its lines from the same file object, so the caller's loop goes on after the
    // closing brace. Without one, the block runs to the end of the file.
    if (line.ArgIs(0, "maps") && startsWith(lastToken(line), '{')) {
        while (file.NextLine()) {
            if (startsWith(lastToken(file.args), '}')) break;
            readMapsLine(m, file);
        }
        return true;
    }
    return false;
}

void flushBatch() {
    if (state().flush != nullptr)
        state().flush();
    else
        flushQuads();
}

}  // namespace

// ---------------------------------------------------------------- CMaterial

int materialSlotStage(int slot) {
    return slot >= 0 && slot < kMaterialSlots ? kSlots[slot].stage : -1;
}

CMaterial::CMaterial() {
    textures[kSlotSpecular] = getTexture(kNoSpecularTexture, false, 0);
}

CMaterial::~CMaterial() {
    // Otherwise the next flush would bind a deleted material.
    if (state().current == this) state().current = nullptr;
}

// The copy shares the core and texture pointers and is not put in the cache, so the caller owns it
// and a lookup does not return it.
CMaterial* CMaterial::Clone(const char* newName) const {
    auto* copy     = new CMaterial(*this);
    copy->name     = newName != nullptr ? newName : "";
    copy->nameHash = nameHashNoCase(copy->name.c_str());
    return copy;
}

void CMaterial::SetAlphaRef(float value) {
    alphaRef = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;   // NaN gives 0
    // Writes through to the core, so other materials that point to the same core, clones included,
    // share the new value.
    if (core != nullptr) core->alphaRef = alphaRef;
}

void CMaterial::Bind() {
    MaterialState& s = state();
    if (s.current != this) {
        flushBatch();   // what was batched draws with the material it was batched under
        // Changed only after the flush: flushQuads binds the current material again, which must
        // still be the old one. That inner Bind sees no change of material and so does not flush
        // in turn.
        s.current = this;
    }
    // Set after the flush, which has just put the old material's textures in place. Without a core
    // the program and state stay as they were.
    for (int slot = 0; slot < kMaterialSlots; ++slot) {
        if (textures[slot] == nullptr) continue;
        renderer::setTexture(kSlots[slot].stage, getShaderUniform(kSlots[slot].sampler), textures[slot]->handle);
    }
    if (core != nullptr) {
        renderer::setProgram(core->program);
        renderer::setState(core->DrawState());
    }
    const float colour[4] = {diffuse.x, diffuse.y, diffuse.z, diffuse.w};
    setShaderUniform(kUniformMatDiffuse, colour, 4);
}

// ---------------------------------------------------------------- the cache

CMaterial* findMaterial(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    auto& cache = state().cache;
    auto it = cache.find(nameHashNoCase(name));
    return it != cache.end() ? it->second.get() : nullptr;
}

// Reads all the materials a file defines, not just one of the file's name, and returns true once
// the file opens, even when it defines none.
bool loadMaterialFile(const char* name, bool reload) {
    if (name == nullptr || name[0] == '\0') return false;
    if (!isSafeMemberPath(name)) {
        consoleDebugLogf("material: refused file name '%s'", name);
        return false;
    }
    const std::string path = materialPath(name);
    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) return false;
    file.args.splitOnComma = false;
    file.args.hashComments = true;

    auto& cache = state().cache;
    CMaterial* current = nullptr;   // the material the lines belong to
    while (file.NextLine()) {
        CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "new") && line.NumArgsIs(2)) {
            const std::string materialName =
                std::strcmp(line.Arg(1), "$fn") == 0 ? fileNameStem(name) : std::string(line.Arg(1));
            const uint32_t hash = nameHashNoCase(materialName.c_str());
            auto it = cache.find(hash);
            if (it == cache.end()) {
                auto material        = std::make_unique<CMaterial>();
                material->name       = materialName;
                material->nameHash   = hash;
                material->sourcePath = path;
                current              = material.get();
                cache.emplace(hash, std::move(material));
            } else {
                // The object is kept, so pointers held elsewhere stay valid across a reload. The
                // lines that follow are applied with or without reload; the slots are emptied on
                // reload because bare names only fill empty ones. Diffuse colour and flags keep
                // their values unless a line changes them.
                current = it->second.get();
                if (reload) {
                    emptySlots(*current);
                    current->core = nullptr;
                }
            }
            continue;
        }
        if (current == nullptr) continue;   // nothing started yet
        if (!applyMaterialLine(*current, file)) line.UnknownArg(0, "material");
    }
    return true;
}

// The file must define a material of the name asked for, else the result is null, though whatever
// it did define stays cached. A failure is not remembered, so the next call tries the file again.
CMaterial* getMaterial(const char* name) {
    if (CMaterial* found = findMaterial(name)) return found;
    if (!loadMaterialFile(name, false)) return nullptr;
    return findMaterial(name);
}

int materialCacheCount() {
    return static_cast<int>(state().cache.size());
}

// The borrowed pointers are cleared before the materials are destroyed. Pointers that callers kept
// to cached materials are invalid from here on, while the two tables refill on the next request.
void clearMaterialCache() {
    MaterialState& s = state();
    s.current = nullptr;
    for (CMaterial*& m : s.named) m = nullptr;
    for (CMaterial*& m : s.menu) m = nullptr;
    s.cache.clear();
}

// ---------------------------------------------------------------- named materials

CMaterial* getMenuMaterial(int index) {
    if (index < 0 || index >= kMenuCount) return nullptr;
    CMaterial*& slot = state().menu[index];
    if (slot == nullptr) slot = getMaterial(kMenuMaterials[index]);
    return slot;
}

CMaterial* getNamedMaterial(const char* name) {
    if (name == nullptr) return nullptr;
    for (int i = 0; i < kNamedCount; ++i) {
        // The comparison is exact; a name in another case falls through to getMaterial, whose hash
        // ignores case.
        if (std::strcmp(name, kNamedMaterials[i]) != 0) continue;
        CMaterial*& slot = state().named[i];
        if (slot == nullptr) slot = getMaterial(name);
        return slot;
    }
    for (int i = 0; i < kMenuCount; ++i)
        if (std::strcmp(name, kMenuMaterials[i]) == 0) return getMenuMaterial(i);
    return getMaterial(name);
}

// Null before the first Bind, and again after the cache is cleared or the current material is
// deleted.
CMaterial* currentImmediateMaterial() {
    return state().current;
}

void setMaterialFlushForTest(void (*flush)()) {
    state().flush = flush;
}
