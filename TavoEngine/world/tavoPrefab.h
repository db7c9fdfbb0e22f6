#pragma once
// Prefabs: small files of world objects that levels place many times.
//
// A prefab file ("data/prefabs/<name>") uses the level syntax of the
// "objects" block. `placePrefab` reads it and places its objects: with a
// position as one placement of a level's "p" line (fresh object ids, its
// own instance number, text substitutions, conditions already checked by
// the line); without one as the `loadPrefab` console command's form, which
// first clears the current map (keeping its name) and places the objects
// where the file puts them. The file is read with the pack layer's caching
// flag, so later placements reuse its bytes. A prefab name that is empty,
// absolute, holds ".." or a control character is refused with the same
// report as a missing file: "** failed to open prefab file <path> ** ".
//
// This is the prefab loader's stand-in until the loader is built: the name
// is checked and the file looked for exactly as the loader will, but no
// object is placed and the map is not cleared. Every call is recorded in
// `prefabLog` so tests see what was asked.
//
// Main thread only.

#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

constexpr int kPrefabPathMax = 259;     // prefab paths are cut to this many characters

using PrefabSubstitutions = std::map<std::string, std::string>;

// position, rotation (degrees), substitutions and lineText may be null.
void placePrefab(const char* name, const Vec3* position, const Vec3* rotation,
                 const PrefabSubstitutions* substitutions, const char* lineText, bool euler);

// "data/prefabs/<name>" cut to 259 characters; false (path empty) for a
// refused name.
bool prefabFilePath(const char* name, std::string& path);

struct CPrefabRequest {
    std::string name;
    bool        hasPosition = false;
    Vec3        position    = {0.0f, 0.0f, 0.0f};
    bool        found       = false;     // the name was accepted and the file exists
};
struct CPrefabLog {
    std::vector<CPrefabRequest> requests;
};
const CPrefabLog& prefabLog();
void prefabResetForTest();
