#pragma once
// Level files: the line dispatcher, imports and the level clear.
//
// A level (a map) is a text file "data/levels/<name>" read line by line with
// the script reader (tavoScriptFile.h). Token 0 of a line is its keyword,
// compared ignoring case. A block is a keyword line whose last token begins
// with '{'; its reader reads the member lines itself up to and including the
// first line whose last token begins with '}' (a file that ends inside a
// block ends the block). A "{" standing alone on the line after the keyword
// opens nothing: the keyword line is not a block and every following line
// is offered to the dispatcher on its own.
//
// Dispatch. `readLevelFile` first (re)loads the navigation meshes of the
// current map, then offers each line to the section readers in the fixed
// order of `ELevelSection`; the first reader that claims the line (and, for
// a block, its members) ends the handling of that line. A line no reader
// claims is ignored without a report. Every reader has one contract: given
// the script reader positioned on a line, it answers false without reading
// when the line is not its own, otherwise it consumes the line (and the rest
// of its block) and answers true.
//
// The readers of this folder's level records, objects, gravity, console
// lines and imports are called directly. The other readers plug in by order
// with `CLevelSectionRegistrar` from their own source file (a static
// registration, one reader per order; a later registration replaces an
// earlier one): editor layers, prefabs, particles, the game's "quorvel"
// block, the global light, force boxes, patrol nodes, details and area
// masks. An order with no reader registered claims nothing.
//
// Imports. "IMPORT <name>" (at least 2 tokens) appends the name to the
// level's import list, then reads "data/levels/<name>" at that point with the
// same two object lists, so whatever it places or records joins the level
// exactly as if its lines stood there. A name that is refused (absolute,
// "..", control characters), a file that does not open, and a file that is
// already being read further up the current chain of imports (which would
// never end) are all reported alike ("** failed to open import map file
// <path> ** ") and reading of the importing file goes on. A file imported
// twice one after the other is read twice. The import chain is at most
// `kMaxLevelImportDepth` files deep.
//
// Object lists. One reading of a main file and all its imports fills two
// lists that belong to the caller: the placed objects that declared signal
// links and those that declared children. After `readLevelFile` returns the
// caller resolves the signal targets of the first list, then the child ids
// of the second (`resolveLevelObjectLinks`), so a link may name an object
// that stands later in the file or in another import.
//
// The level clear `clearLevel` (new-map flag) removes what a level put into
// the world, in this order:
//   1. every object of the main object list (count taken first) without
//      flag 0x4000 has its links released (alive marker kept) and, when it
//      is a model object or its kind is 0 or 1, is destroyed;
//   2. the same for the secondary list, without the 0x4000 test;
//   3. force boxes off and their recorded lines dropped (hook) when physics
//      is ready, then every pending deletion carried out;
//   4. the console forgets the level (`consoleLevelExit`);
//   5. `clearLevelLists`: prefab lines (hook), level starts, rally points,
//      game locations, import names, particles (hook); the level camera
//      rotation, then the session's camera extents and match clock (hook)
//      are reset. The camera list is kept;
//   6. navigation, patrol nodes (hook), sample maps, pending destruction
//      effects (hook), details (hook), the physics worlds (when ready), area
//      masks (hook);
//   7. the rendering side (hook);
//   8. the object id table and the player starts; the local player's pads
//      (hook);
//   9. with the flag, the current map name becomes "newmap.lvl".
// Steps owned by other modules are reached through `CLevelClearRegistrar`
// (one hook per step; none registered: the step does nothing).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CPhysObj;
class CScriptFile;

constexpr int kMaxLevelImportDepth = 16;       // files on one import chain, the main file included
constexpr int kLevelPathMax        = 259;      // level paths are cut to this many characters

// The dispatch order of the section readers.
enum ELevelSection : int {
    kLevelSectionEditorLayers   = 1,    // "editorLayers" block
    kLevelSectionSampleMap      = 2,    // "WORLDSAMPLEMAP"
    kLevelSectionCameraSettings = 3,    // view and fog lines
    kLevelSectionLevelStart     = 4,    // "LEVELSTART", "LEVELSTARTSDONE"
    kLevelSectionRallyPoint     = 5,    // "RALLYPOINT"
    kLevelSectionGameLocations  = 6,    // "gamelocations" block
    kLevelSectionObjects        = 7,    // "objects" block of "WO" blocks
    kLevelSectionPrefabs        = 8,    // "prefabs" block
    kLevelSectionParticles      = 9,    // "PARTICLES"
    kLevelSectionQuorvel        = 10,   // the game's "quorvel" block
    kLevelSectionDirLight       = 11,   // "DIR_LIGHT" block
    kLevelSectionGravity        = 12,   // "PHYSICS_GRAVITY"
    kLevelSectionForceBox       = 13,   // "FORCEBOX", "FORCEBOX2"
    kLevelSectionConsole        = 14,   // "CONSOLE" and its three forms
    kLevelSectionPatrolNode     = 15,   // "PATROLNODE" block
    kLevelSectionDetails        = 16,   // "details" block
    kLevelSectionAreaMask       = 17,   // "AREAMASK"
    kLevelSectionImport         = 18,   // "IMPORT"
    kLevelSectionCameras        = 19,   // "cameras" block
    kLevelSectionCount          = 20,
};

// A section reader: false without reading when the line is not its own.
using LevelSectionReader = bool (*)(CScriptFile& file);

void registerLevelSection(ELevelSection order, LevelSectionReader reader);   // null unregisters
LevelSectionReader levelSectionReader(ELevelSection order);                  // null when none

struct CLevelSectionRegistrar {
    CLevelSectionRegistrar(ELevelSection order, LevelSectionReader reader) { registerLevelSection(order, reader); }
};

// The steps of the level clear that belong to other modules.
enum ELevelClearStep : int {
    kLevelClearForceBoxLines      = 0,   // step 3: the recorded force-box lines (physics ready)
    kLevelClearPrefabLines        = 1,   // step 5: the prefab line list
    kLevelClearParticles          = 2,   // step 5: particle lines and emitter groups
    kLevelClearSession            = 3,   // step 5: the session's camera extents and match clock
    kLevelClearPatrolNodes        = 4,   // step 6
    kLevelClearDestructionEffects = 5,   // step 6
    kLevelClearDetails            = 6,   // step 6
    kLevelClearAreaMasks          = 7,   // step 6
    kLevelClearRendering          = 8,   // step 7: emitters, decals, props, shakes, screen effects, input pause
    kLevelClearPlayerPads         = 9,   // step 8: the local player's active pad and pad mapping
    kLevelClearStepCount          = 10,
};

using LevelClearHook = void (*)();

void registerLevelClearHook(ELevelClearStep step, LevelClearHook hook);       // null unregisters
LevelClearHook levelClearHook(ELevelClearStep step);                          // null when none

struct CLevelClearRegistrar {
    CLevelClearRegistrar(ELevelClearStep step, LevelClearHook hook) { registerLevelClearHook(step, hook); }
};

// Reading.
using LevelObjectList = std::vector<CPhysObj*>;

void readLevelFile(CScriptFile& file, LevelObjectList& signalObjects, LevelObjectList& childObjects);
// The caller's step after the whole file: signal targets of the first list,
// then child ids of the second.
void resolveLevelObjectLinks(LevelObjectList& signalObjects, LevelObjectList& childObjects);

// "data/levels/<name>" cut to 259 characters. False (path left empty) when
// the name is empty, absolute, holds ".." or a control character.
bool levelFilePath(const char* name, std::string& path);
// Opens a level by name and reads it as a main file (lists as above, not
// resolved). False when the name is refused or the file does not open.
bool readLevelByName(const char* name, LevelObjectList& signalObjects, LevelObjectList& childObjects);

// The files being read right now, the main file first (empty between reads).
const std::vector<std::string>& levelImportChain();
// The names of the level's "IMPORT" lines, in file order.
const std::vector<std::string>& levelImportNames();

// Level clear.
void clearLevel(bool newMap);
void clearLevelLists();

// The level's "PHYSICS_GRAVITY" reader (order 12) and the import reader
// (order 18), for the dispatcher and tests.
bool readPhysicsGravity(CScriptFile& file);
bool readLevelImport(CScriptFile& file);
