#include "TavoEngine/gfx/tavoMaterial.h"

#include <cstring>
#include <map>
#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

// Keyed by the folding hash: lookups are by hash only, never walked in
// hash order by the simulation.
std::map<uint32_t, std::unique_ptr<CMaterial>>& cache() {
    static std::map<uint32_t, std::unique_ptr<CMaterial>> materials;
    return materials;
}

std::string materialPath(const char* name) {
    std::string path = std::string("data/materials/") + name;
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

}  // namespace

CMaterial* findMaterial(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    auto it = cache().find(nameHashNoCase(name));
    return it != cache().end() ? it->second.get() : nullptr;
}

bool loadMaterialFile(const char* name, bool /*reload*/) {
    if (name == nullptr || name[0] == '\0' || !isSafeMemberPath(name)) return false;
    const std::string path = materialPath(name);
    CScriptFile file;
    if (!file.Open(path.c_str(), 0)) return false;
    file.args.splitOnComma = false;
    file.args.hashComments = true;

    CMaterial* current = nullptr;   // the material the lines belong to
    while (file.NextLine()) {
        CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "new") && line.NumArgsIs(2)) {
            const std::string materialName =
                std::strcmp(line.Arg(1), "$fn") == 0 ? fileNameStem(name) : std::string(line.Arg(1));
            const uint32_t hash = nameHashNoCase(materialName.c_str());
            auto it = cache().find(hash);
            if (it == cache().end()) {
                auto material        = std::make_unique<CMaterial>();
                material->name       = materialName;
                material->nameHash   = hash;
                material->sourcePath = path;
                current              = material.get();
                cache().emplace(hash, std::move(material));
            } else {
                current = it->second.get();   // later lines add to the first definition
            }
            continue;
        }
        if (current != nullptr && line.ArgIs(0, "castsShadows") && line.HasArgs(2)) {
            current->castsShadows = line.ArgBool(1);
            continue;
        }
        if (current != nullptr && line.ArgIs(0, "diffuse") && line.HasArgs(4)) {
            current->diffuse = {line.ArgFloat(1), line.ArgFloat(2), line.ArgFloat(3),
                                line.HasArgs(5) ? line.ArgFloat(4) : 1.0f};
        }
    }
    return true;
}

void CMaterial::SetAlphaRef(float value) {
    alphaRef = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
}

CMaterial* getMaterial(const char* name) {
    if (CMaterial* found = findMaterial(name)) return found;
    if (!loadMaterialFile(name, false)) return nullptr;
    return findMaterial(name);
}

int materialCacheCount() {
    return static_cast<int>(cache().size());
}

void materialCacheResetForTest() {
    cache().clear();
}
