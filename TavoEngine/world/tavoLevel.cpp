/*
 * Feeds a level's lines one at a time to the section readers, and later takes out of the world
 * what the level put there. `readLevelFile` points the shared `LevelState` at the caller's object
 * lists and `dispatchLine` asks the readers in turn. The import reader calls `readLevelFile`
 * again, so the chain of open paths and the list pointers work as a stack and must be restored on
 * the way out. Object links are resolved in a separate call once reading is over. `clearLevel`
 * mixes direct calls with registered hooks, and releases the objects before it resets the physics
 * worlds and the id table.
 */
#include "TavoEngine/world/tavoLevel.h"

#include <cstdlib>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoObjectCommands.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoSampleMap.h"

namespace {

constexpr const char* kLevelFolder  = "data/levels/";
constexpr const char* kNewMapName   = "newmap.lvl";

// One instance serves nested reads as well. The two list pointers are borrowed from the caller of
// `readLevelFile` and own nothing.
struct LevelState {
    LevelSectionReader       readers[kLevelSectionCount] = {};
    LevelClearHook           clearHooks[kLevelClearStepCount] = {};
    std::vector<std::string> importChain;      // normalised paths being read, main file first
    std::vector<std::string> importNames;      // "IMPORT" names, file order
    LevelObjectList*         signalObjects = nullptr;   // the lists of the read in progress
    LevelObjectList*         childObjects  = nullptr;
};

LevelState& level() {
    // Built on first use, so registrar objects in other source files can fill the tables during
    // static initialisation, whatever order those files are initialised in.
    static LevelState s;
    return s;
}

void runClearHook(ELevelClearStep step) {
    if (LevelClearHook hook = level().clearHooks[step]) hook();
}

// The normalised form of a path, for comparing files on the import chain.
std::string chainKey(const std::string& path) {
    char out[kFilePathMax];
    if (!normalizePath(out, sizeof out, path.c_str())) return path;
    return out;
}

bool onImportChain(const std::string& key) {
    // Compares the text exactly, so the key must come from `chainKey`; otherwise two spellings of
    // one file would pass as two files.
    for (const std::string& entry : level().importChain)
        if (entry == key) return true;
    return false;
}

bool readSampleMapLine(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "WORLDSAMPLEMAP") || !args.HasArgs(2)) return false;
    loadSampleMap(args.Arg(1));
    return true;
}

bool readObjectsSection(CScriptFile& file) {
    LevelState& s = level();
    // Used when this reader runs outside `readLevelFile`: the block is still read, but the lists
    // gathered here are gone on return.
    LevelObjectList scratchSignals, scratchChildren;
    return readObjectsBlock(file, s.signalObjects ? *s.signalObjects : scratchSignals,
                            s.childObjects ? *s.childObjects : scratchChildren, nullptr);
}

bool readConsoleSection(CScriptFile& file) {
    return consoleReadLevelSection(file.args);
}

// One line through the readers in their fixed order.
void dispatchLine(CScriptFile& file) {
    // Starts at 1 because order 0 is no section. Orders named in the switch go straight to their
    // function, so a reader registered under one of them is stored but not consulted here.
    for (int order = 1; order < kLevelSectionCount; ++order) {
        LevelSectionReader reader = nullptr;
        switch (order) {
        case kLevelSectionSampleMap:      reader = readSampleMapLine; break;
        case kLevelSectionCameraSettings: reader = readLevelCameraSettings; break;
        case kLevelSectionLevelStart:     reader = readLevelStart; break;
        case kLevelSectionRallyPoint:     reader = readRallyPoint; break;
        case kLevelSectionGameLocations:  reader = readGameLocations; break;
        case kLevelSectionObjects:        reader = readObjectsSection; break;
        case kLevelSectionGravity:        reader = readPhysicsGravity; break;
        case kLevelSectionConsole:        reader = readConsoleSection; break;
        case kLevelSectionImport:         reader = readLevelImport; break;
        case kLevelSectionCameras:        reader = readCameras; break;
        default:                          reader = level().readers[order]; break;
        }
        if (reader != nullptr && reader(file)) return;
    }
}

// Releases one object's links and destroys it when the level owns it.
void clearPlacedObject(CPhysObj* object) {
    object->ReleaseLinks(true);
    const int kind = object->GetKind();
    if (object->IsModelObject() || kind == 0 || kind == 1) destroyPlacedObject(object);
}

}  // namespace

// ---------------------------------------------------------------------------
// Registration

void registerLevelSection(ELevelSection order, LevelSectionReader reader) {
    if (order <= 0 || order >= kLevelSectionCount) return;
    level().readers[order] = reader;
}

LevelSectionReader levelSectionReader(ELevelSection order) {
    if (order <= 0 || order >= kLevelSectionCount) return nullptr;
    return level().readers[order];
}

void registerLevelClearHook(ELevelClearStep step, LevelClearHook hook) {
    if (step < 0 || step >= kLevelClearStepCount) return;
    level().clearHooks[step] = hook;
}

LevelClearHook levelClearHook(ELevelClearStep step) {
    if (step < 0 || step >= kLevelClearStepCount) return nullptr;
    return level().clearHooks[step];
}

// ---------------------------------------------------------------------------
// Reading

bool levelFilePath(const char* name, std::string& path) {
    path.clear();
    if (name == nullptr || name[0] == '\0' || !isSafeMemberPath(name)) return false;
    path = kLevelFolder;
    path += name;
    // The folder takes 12 characters, so at most 247 characters of the name survive the cut to
    // 259.
    if (path.size() > static_cast<size_t>(kLevelPathMax)) path.resize(kLevelPathMax);
    return true;
}

void readLevelFile(CScriptFile& file, LevelObjectList& signalObjects, LevelObjectList& childObjects) {
    LevelState& s = level();
    // Runs for each import too, because the import reader comes back through this function.
    navLoadMeshes();

    LevelObjectList* const outerSignals  = s.signalObjects;
    LevelObjectList* const outerChildren = s.childObjects;
    s.signalObjects = &signalObjects;
    s.childObjects  = &childObjects;
    // A main file opened by the caller joins the chain here; an import was
    // put on it by the import reader before it was opened.
    const std::string key = chainKey(file.fileName);
    const bool pushed = !onImportChain(key);
    if (pushed) s.importChain.push_back(key);

    while (file.NextLine()) dispatchLine(file);

    if (pushed) s.importChain.pop_back();
    // Putting the outer pointers back lets an importing file carry on with its lists. After an
    // outermost read they are null again, so nothing keeps pointing at the caller's vectors.
    s.signalObjects = outerSignals;
    s.childObjects  = outerChildren;
}

void resolveLevelObjectLinks(LevelObjectList& signalObjects, LevelObjectList& childObjects) {
    for (CPhysObj* object : signalObjects)
        if (object != nullptr) physObjResolveSignalTargets(*object);
    for (CPhysObj* object : childObjects)
        if (object != nullptr) object->ResolveChildIds();
}

bool readLevelByName(const char* name, LevelObjectList& signalObjects, LevelObjectList& childObjects) {
    std::string path;
    if (!levelFilePath(name, path)) return false;
    CScriptFile file;
    if (!file.Open(path.c_str(), kFileNoCache)) return false;
    readLevelFile(file, signalObjects, childObjects);
    return true;
}

const std::vector<std::string>& levelImportChain() {
    return level().importChain;
}

const std::vector<std::string>& levelImportNames() {
    return level().importNames;
}

bool readPhysicsGravity(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "PHYSICS_GRAVITY")) return false;
    // The count includes the keyword. A line with another count is still claimed, so no later
    // reader sees it, but gravity stays as it was.
    if (args.NumArgsIs(4)) {
        // The C library's conversion: a malformed number reads as 0.
        const Vec3 gravity = {std::strtof(args.Arg(1), nullptr), std::strtof(args.Arg(2), nullptr),
                              std::strtof(args.Arg(3), nullptr)};
        physSetLevelGravity(gravity);
    }
    return true;
}

bool readLevelImport(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "IMPORT") || !args.HasArgs(2)) return false;
    LevelState& s = level();
    const std::string name = args.GetArgString(1);
    // The name is listed before the file is tried, so refused imports appear too. A full list
    // stops the listing, not the import itself.
    if (static_cast<int>(s.importNames.size()) < kMaxLevelRecords)
        s.importNames.push_back(name);

    std::string path;
    const bool safe = levelFilePath(name.c_str(), path);
    // This path is for the message alone; the test of `safe` below keeps it from being opened.
    if (!safe) path = std::string(kLevelFolder) + name;
    const std::string key = chainKey(path);
    // A file already being read further up the chain would import itself
    // without end; a chain too deep is refused the same way.
    CScriptFile import;
    // The chain counts the main file, so with a limit of 16 the fifteenth nested import is still
    // read and the sixteenth is refused. The tests run left to right, so a refused name does not
    // reach `Open`.
    if (!safe || onImportChain(key) || static_cast<int>(s.importChain.size()) >= kMaxLevelImportDepth ||
        !import.Open(path.c_str(), kFileNoCache)) {
        consoleDebugLogf("** failed to open import map file %s ** ", path.c_str());
        return true;
    }
    // Pushed before `readLevelFile`, which then finds the key and does not push it a second time;
    // the matching pop therefore belongs to this function.
    s.importChain.push_back(key);
    LevelObjectList scratchSignals, scratchChildren;
    readLevelFile(import, s.signalObjects ? *s.signalObjects : scratchSignals,
                  s.childObjects ? *s.childObjects : scratchChildren);
    s.importChain.pop_back();
    return true;
}

// ---------------------------------------------------------------------------
// Level clear

void clearLevelLists() {
    runClearHook(kLevelClearPrefabLines);
    clearLevelRecords();
    // Import names are emptied here and not at the start of a read, so reads without a clear
    // between them add to one list.
    level().importNames.clear();
    runClearHook(kLevelClearParticles);
    resetLevelCameraRotation();
    runClearHook(kLevelClearSession);
}

void clearLevel(bool newMap) {
    // 1-2. The level's objects: links released (alive marker kept), level
    // objects destroyed; the craft and engine objects stay.
    CObjectList& primary = objectList(kListAllObjects);
    const int primaryCount = primary.Count();
    // The count taken first leaves out objects added during the loop, and the live count stops the
    // index from running past a list that has shrunk.
    for (int i = 0; i < primaryCount && i < primary.Count(); ++i) {
        CPhysObj* object = primary.At(i);
        if ((object->flags & kObjKeepOnClear) != 0) continue;
        clearPlacedObject(object);
    }
    CObjectList& secondary = objectList(kListAllObjects2);
    const int secondaryCount = secondary.Count();
    for (int i = 0; i < secondaryCount && i < secondary.Count(); ++i)
        clearPlacedObject(secondary.At(i));

    // 3. Force boxes, then every pending deletion at once.
    if (physIsReady()) {
        physClearForceBoxes();
        runClearHook(kLevelClearForceBoxLines);
    }
    // Must stay ahead of `physReset` in step 6, so that pending objects are deleted before the
    // physics worlds are reset.
    deleteAllPending();

    // 4. The console forgets the level.
    consoleLevelExit();

    // 5. The level lists.
    clearLevelLists();

    // 6. Navigation, patrol nodes, sample maps, destruction effects, details,
    // physics worlds, area masks.
    navClear();
    runClearHook(kLevelClearPatrolNodes);
    clearSampleMaps();
    runClearHook(kLevelClearDestructionEffects);
    // Detail template objects carry the keep flag, so the main-list pass left them alone; this
    // hook is where they are destroyed.
    runClearHook(kLevelClearDetails);
    physReset();
    runClearHook(kLevelClearAreaMasks);

    // 7. The rendering side.
    runClearHook(kLevelClearRendering);

    // 8. Object ids, player starts, the local player's pads.
    clearObjectIds();
    clearPlayerStarts();
    runClearHook(kLevelClearPlayerPads);

    // 9. The map name.
    if (newMap) setCurrentMapName(kNewMapName);
}
