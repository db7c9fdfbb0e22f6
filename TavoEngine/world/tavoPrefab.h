#pragma once
// Prefabs: small files of world objects that levels place many times.
//
// A prefab file ("data/prefabs/<name>") uses the level syntax of the
// "objects" block (tavoLevelRecords.h); "DIR_LIGHT" blocks in it set the
// global light through the level's light reader; every other line is
// ignored. Each placement gives every object a fresh id (file id -> fresh
// id), rewrites the signal targets and child ids of its objects through
// that map, and only then resolves them, so the links inside one copy stay
// inside that copy (child ids the file does not define are dropped).
//
// A level places prefabs with the "p" lines of its "prefabs" block
// (`readPrefabsBlock`, registered with the level reader at its order):
//
//   p name x y z [rx ry rz [options]]
//
// At least 5 tokens, else the line is ignored; tokens 5-7, when there are
// 8 or more, are the rotation in degrees. Options from token 8 on, left to
// right: "/s key value" adds a text substitution ("$key"/"#key" member
// lines of the file's "WO" blocks; a "/s" short of its two words ends the
// options); "/euler" marks the rotation as Euler angles; "/if condition
// [argument]" is a condition (below); any other token is skipped. Every
// "p" line is recorded in the level's prefab line list as "\tp " followed
// by the line from its name on; a placement's instance number is the
// length of the list once its line is in it (so the first is 1). A line
// whose condition fails is recorded all the same (it keeps its number) and
// places nothing; a line whose file is missing or refused places nothing
// and is not recorded, so the next placement takes its number. The level
// clear empties the list.
//
// Conditions ("/if" word argument; the argument is required except for
// "storyMode" and "notStoryMode"):
//   players> n, players< n, players>= n, players<= n, players= n
//              the application's player count against n
//   netgame b  b ('t' true, 'f' false, else an integer) equals whether a
//              game-server connection exists
//   sym s      the symbol's integer (missing: 0) is not 0
//   !sym s     the symbol's integer (missing: 1) is 0
//   gameMode n the application accepts the game mode n
//   storyMode, notStoryMode  the application does (not) report story mode
// Any other word, and a condition missing its argument, is reported as an
// unrecognised argument and passes. Without an application the player
// count is 0, no game mode is accepted and there is no story mode.
//
// The `loadPrefab` console command loads a prefab on its own
// (`placePrefab` without a position): the application first clears the
// current map (keeping its name), the objects stay where the file puts them
// and the instance number is 0.
//
// Rotation. A placement hands its three angles on, but no placed object is
// turned by them: the objects keep the rotation the file gives them and
// only move by the position. (Turning applied only to objects that still
// held unresolved child ids after the links were resolved, which no object
// ever does; every client places prefabs this way.)
//
// Names. A prefab name comes from data: a name that is empty, absolute,
// holds ".." or a control character is refused with the same report as a
// missing file ("** failed to open prefab file <path> ** "). Paths are cut
// to 259 characters. The file is read with the pack layer's caching flag 2,
// so later placements reuse its packed bytes.
//
// Every call of `placePrefab` is noted in `prefabLog` (the latest 1024),
// for tests and the debug display.
//
// Main thread only.

#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CConsoleArgs;
class CScriptFile;

constexpr int kPrefabPathMax = 259;     // prefab paths are cut to this many characters
constexpr int kPrefabLogMax  = 1024;

using PrefabSubstitutions = std::map<std::string, std::string>;

// Reads the prefab and places its objects. position, rotation (degrees),
// substitutions and lineText may be null; without a position it is the
// `loadPrefab` form. False when the name is refused or the file missing.
bool placePrefab(const char* name, const Vec3* position, const Vec3* rotation,
                 const PrefabSubstitutions* substitutions, const char* lineText, bool euler);

// The "prefabs" block (level dispatcher contract: false without reading
// when the line is not its own). Member lines other than "p" lines are
// reported ("expecting prefab") and skipped.
bool readPrefabsBlock(CScriptFile& file);
// One "p" line: conditions, options and placement.
void readPrefabLine(const CConsoleArgs& line);

// The prefab line list.
int  recordPrefabLine(const char* lineText);         // appends; the new count
const std::vector<std::string>& prefabLines();
void clearPrefabLines();

// "data/prefabs/<name>" cut to 259 characters; false (path empty) for a
// refused name.
bool prefabFilePath(const char* name, std::string& path);

// What `placePrefab` was asked and what came of it.
struct CPrefabRequest {
    std::string name;
    bool        hasPosition = false;
    Vec3        position    = {0.0f, 0.0f, 0.0f};
    Vec3        rotation    = {0.0f, 0.0f, 0.0f};
    bool        euler       = false;
    bool        found       = false;     // the name was accepted and the file exists
    int         instance    = 0;
    int         objects     = 0;         // placed objects
};
struct CPrefabLog {
    std::vector<CPrefabRequest> requests;
};
const CPrefabLog& prefabLog();
void prefabResetForTest();               // empty log and line list
