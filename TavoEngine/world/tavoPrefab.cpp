#include "TavoEngine/world/tavoPrefab.h"

#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

// The pack layer keeps the packed bytes of a file opened with this flag.
constexpr int kPrefabFileFlags = 2;

CPrefabLog g_prefabs;

}  // namespace

bool prefabFilePath(const char* name, std::string& path) {
    path.clear();
    if (name == nullptr || !isSafeMemberPath(name)) return false;
    path = std::string("data/prefabs/") + name;
    if (path.size() > static_cast<size_t>(kPrefabPathMax)) path.resize(kPrefabPathMax);
    return true;
}

void placePrefab(const char* name, const Vec3* position, const Vec3* /*rotation*/,
                 const PrefabSubstitutions* /*substitutions*/, const char* /*lineText*/, bool /*euler*/) {
    CPrefabRequest request;
    request.name        = name != nullptr ? name : "";
    request.hasPosition = position != nullptr;
    if (position != nullptr) request.position = *position;

    std::string path;
    CScriptFile file;
    if (prefabFilePath(name, path) && file.Open(path.c_str(), kPrefabFileFlags)) {
        request.found = true;
    } else {
        debugPrintf("** failed to open prefab file %s ** ", path.empty() ? request.name.c_str() : path.c_str());
    }
    if (g_prefabs.requests.size() < 1024) g_prefabs.requests.push_back(request);
}

const CPrefabLog& prefabLog() {
    return g_prefabs;
}

void prefabResetForTest() {
    g_prefabs = CPrefabLog();
}
