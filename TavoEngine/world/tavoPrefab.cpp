/*
 * Places prefab files into the running level and remembers what was placed. A level's prefabs
 * block feeds its p lines to readPrefabLine, which gathers substitutions and conditions and then
 * calls placePrefab. That opens the file, takes an instance number, reads the objects, and relinks
 * them in a fixed order: remap first, resolve after. The recorded line list and the request log
 * share one static state; the length of the list supplies the instance numbers, so anything that
 * appends to it shifts the numbers of later placements.
 */
#include "TavoEngine/world/tavoPrefab.h"

#include <cstdint>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoObjectCommands.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

constexpr const char* kPrefabFolder = "data/prefabs/";

struct PrefabState {
    std::vector<std::string> lines;     // the level's "p" lines
    CPrefabLog               log;
};

PrefabState& prefabs() {
    static PrefabState s;
    return s;
}

void note(const CPrefabRequest& request) {
    std::vector<CPrefabRequest>& requests = prefabs().log.requests;
    // Drops the oldest entry before appending, so the log never grows past its limit.
    if (static_cast<int>(requests.size()) >= kPrefabLogMax) requests.erase(requests.begin());
    requests.push_back(request);
}

// The caller picks the value for a missing symbol. The sym condition passes 0 and !sym passes 1,
// so a symbol that does not exist fails both.
int symbolIntOr(const char* name, int missing) {
    if (!symExists(name)) return missing;
    return symGetInt(name);
}

// One "/if" at token i. Sets `consumed` to the tokens it takes and answers
// whether the condition passes.
bool checkCondition(const CConsoleArgs& args, int i, int& consumed) {
    // HasArgs counts tokens, not indexes: an "/if" at token 8 needs 10 tokens to have its word.
    // Without one only the "/if" itself is consumed.
    if (!args.HasArgs(i + 2)) {
        args.UnknownArg(i, "prefab condition without a word");
        consumed = 1;
        return true;
    }
    const CGameAppBase* app = getGameApp();
    if (args.ArgIs(i + 1, "storyMode") || args.ArgIs(i + 1, "notStoryMode")) {
        consumed = 2;
        const bool story = app != nullptr && app->IsStoryMode();
        return args.ArgIs(i + 1, "storyMode") ? story : !story;
    }
    // Three tokens are assumed from here on, and cut to two if the argument is absent. An unknown
    // word still takes its argument along, so that argument is not read as an option.
    consumed = 3;
    if (!args.HasArgs(i + 3)) {
        args.UnknownArg(i + 1, "prefab condition without its argument");
        consumed = 2;
        return true;
    }
    const int players = app != nullptr ? app->PlayerCount() : 0;
    const int n       = args.ArgInt(i + 2);
    if (args.ArgIs(i + 1, "players>"))  return players > n;
    if (args.ArgIs(i + 1, "players<"))  return players < n;
    if (args.ArgIs(i + 1, "players>=")) return players >= n;
    if (args.ArgIs(i + 1, "players<=")) return players <= n;
    if (args.ArgIs(i + 1, "players="))  return players == n;
    if (args.ArgIs(i + 1, "netgame"))   return args.ArgBool(i + 2) == netServices().IsConnected();
    if (args.ArgIs(i + 1, "sym"))       return symbolIntOr(args.Arg(i + 2), 0) != 0;
    if (args.ArgIs(i + 1, "!sym"))      return symbolIntOr(args.Arg(i + 2), 1) == 0;
    if (args.ArgIs(i + 1, "gameMode"))  return app != nullptr && app->MatchesGameMode(n);
    // The application knows no further prefab conditions.
    args.UnknownArg(i + 1, "unknown prefab condition");
    return true;
}

// Reads the prefab's lines: "objects" blocks with the placement, "DIR_LIGHT"
// blocks through the level's light reader, nothing else.
void readPrefabFile(CScriptFile& file, const CLevelPlacement& placement, std::vector<CPhysObj*>& signalObjects,
                    std::vector<CPhysObj*>& childObjects) {
    // May be null when no light reader is registered; the lines that the objects reader declines
    // are then simply passed over.
    const LevelSectionReader light = levelSectionReader(kLevelSectionDirLight);
    while (file.NextLine()) {
        if (readObjectsBlock(file, signalObjects, childObjects, &placement)) continue;
        if (light != nullptr) light(file);
    }
}

}  // namespace

bool prefabFilePath(const char* name, std::string& path) {
    // Emptied before the checks so that a refusal leaves no old path behind; placePrefab tests for
    // the empty path to choose the text of its report.
    path.clear();
    if (name == nullptr || name[0] == '\0' || !isSafeMemberPath(name)) return false;
    path = kPrefabFolder;
    path += name;
    // The limit covers the folder too: its 13 characters leave 246 for the name.
    if (path.size() > static_cast<size_t>(kPrefabPathMax)) path.resize(kPrefabPathMax);
    return true;
}

int recordPrefabLine(const char* lineText) {
    std::vector<std::string>& lines = prefabs().lines;
    // A null text is stored as an empty line, so the placement still gets its own number.
    lines.push_back(lineText != nullptr ? lineText : "");
    return static_cast<int>(lines.size());
}

const std::vector<std::string>& prefabLines() {
    return prefabs().lines;
}

void clearPrefabLines() {
    prefabs().lines.clear();
}

// The null or non-null position selects the form: with one, the placement is recorded and
// numbered; without one, the map is cleared and the instance stays 0. Both happen only after the
// file has opened, so a failed load leaves the current map and the line list untouched.
bool placePrefab(const char* name, const Vec3* position, const Vec3* rotation,
                 const PrefabSubstitutions* substitutions, const char* lineText, bool euler) {
    CPrefabRequest request;
    request.name        = name != nullptr ? name : "";
    request.hasPosition = position != nullptr;
    if (position != nullptr) request.position = *position;
    if (rotation != nullptr) request.rotation = *rotation;
    request.euler = euler;

    // 1. The file; a refused name is reported as a missing file.
    std::string path;
    CScriptFile file;
    if (!prefabFilePath(name, path) || !file.Open(path.c_str(), kFileCacheCompressed)) {
        debugPrintf("** failed to open prefab file %s ** ",
                    path.empty() ? (kPrefabFolder + request.name).c_str() : path.c_str());
        note(request);
        return false;
    }
    request.found = true;

    // 2. A level's placement takes the next instance number; the command's
    // form clears the map first.
    if (position != nullptr) {
        request.instance = recordPrefabLine(lineText);
    } else if (CGameAppBase* app = getGameApp()) {
        app->ClearMap(false);
    }

    // 3. The objects, with fresh ids.
    std::map<uint16_t, uint16_t> idMap;
    std::vector<CPhysObj*>       created;
    std::vector<CPhysObj*>       signalObjects;
    std::vector<CPhysObj*>       childObjects;
    CLevelPlacement placement;
    // The placement holds pointers to idMap and created, which are needed again after the read:
    // the map for relinking and the list for the object count.
    placement.offset        = position;
    placement.idMap         = &idMap;
    placement.instance      = request.instance;
    placement.substitutions = substitutions;
    placement.created       = &created;
    readPrefabFile(file, placement, signalObjects, childObjects);

    // 4-5. Links renumbered to this copy, then resolved: signal targets
    // first, then children. The placement's rotation turns no object (see
    // the header).
    for (CPhysObj* object : signalObjects) physObjRemapSignalTargets(*object, idMap);
    for (CPhysObj* object : childObjects) object->RemapChildIds(idMap);
    // Must wait until both remap loops are done. A link resolved while it still held its file id
    // could miss this copy's objects, which carry fresh ids.
    for (CPhysObj* object : signalObjects) physObjResolveSignalTargets(*object);
    for (CPhysObj* object : childObjects) object->ResolveChildIds();

    request.objects = static_cast<int>(created.size());
    // The log stores a copy, so the request is noted only once its instance and object count are
    // filled in.
    note(request);
    return true;
}

void readPrefabLine(const CConsoleArgs& args) {
    if (!args.HasArgs(5)) return;
    const char* name     = args.Arg(1);
    const Vec3  position = {args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)};
    Vec3        rotation = {0.0f, 0.0f, 0.0f};
    // With 5 to 7 tokens the rotation stays zero, and a partial set of angles is ignored.
    if (args.HasArgs(8)) rotation = {args.ArgFloat(5), args.ArgFloat(6), args.ArgFloat(7)};

    std::string rest = args.GetRestFrom(1);
    const size_t start = rest.find_first_not_of(" \t");
    // The npos case covers a rest that is empty or blank, for which substr would throw. "p crate 1
    // 2 3" is recorded as a tab followed by the same text.
    const std::string lineText = "\tp " + (start == std::string::npos ? std::string() : rest.substr(start));

    PrefabSubstitutions substitutions;
    bool euler = false;
    int  i     = 8;
    while (i < args.tokenCount) {
        if (args.ArgIs(i, "/s")) {
            // At token 8 this needs 11 tokens. The break ends the option scan only; the prefab is
            // still placed with what was gathered so far.
            if (!args.HasArgs(i + 3)) break;          // "/s" short of its two words: ignored with them
            // A key given twice keeps its last value.
            substitutions[args.GetArgString(i + 1)] = args.GetArgString(i + 2);
            i += 3;
        } else if (args.ArgIs(i, "/euler")) {
            euler = true;
            ++i;
        } else if (args.ArgIs(i, "/if")) {
            int consumed = 1;
            // The first failing condition ends the line, so several "/if" options must all pass
            // before anything is placed.
            if (!checkCondition(args, i, consumed)) {
                // A failed condition: nothing placed, the line still counts.
                recordPrefabLine(lineText.c_str());
                return;
            }
            i += consumed;
        } else {
            ++i;
        }
    }
    placePrefab(name, &position, &rotation, &substitutions, lineText.c_str(), euler);
}

bool readPrefabsBlock(CScriptFile& file) {
    if (!file.args.ArgIs(0, "prefabs") || !file.args.EndsWithOpenBrace()) return false;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        // Checked before the "p" test, so a line that ends with the closing brace ends the block
        // without being placed. If the file runs out first, the loop stops and the block still
        // counts as handled.
        if (args.EndsWithCloseBrace()) break;
        if (args.ArgIs(0, "p"))
            readPrefabLine(args);
        else
            args.UnknownArg(0, "expecting prefab");
    }
    return true;
}

const CPrefabLog& prefabLog() {
    return prefabs().log;
}

void prefabResetForTest() {
    // Assigns into the existing static instead of replacing it, so references handed out by
    // prefabLines and prefabLog stay valid and see empty lists.
    prefabs() = PrefabState();
}

namespace {

// Constructing these two objects is the registration itself; no code here calls the block reader
// or registers the clearing function in another way, so removing either cuts prefabs off from
// level loading or clearing.
CLevelSectionRegistrar g_prefabsReader(kLevelSectionPrefabs, readPrefabsBlock);
CLevelClearRegistrar   g_clearPrefabLines(kLevelClearPrefabLines, clearPrefabLines);

}  // namespace
