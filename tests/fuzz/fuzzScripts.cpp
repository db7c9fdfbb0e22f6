// The text languages of the data tree (record scripts, property files,
// state controllers, menucmd scripts) and console lines from peers.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/gfx/tavoParticleDefs.h"
#include "TavoEngine/gfx/tavoParticleDraw.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordQuery.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoGameEvent.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

// --- Record scripts ----------------------------------------------------------

// The game indexes its records by a key after loading; two records under
// one key are a fatal error by design, so the index is only built when the
// keys are unique.
void indexWhenKeysUnique(CRecord& root, const char* query, const char* key) {
    CConsoleArgs args(query);
    std::vector<CRecord*> found;
    recordWhere(&root, args, 0, found, true);
    std::vector<uint32_t> hashes;
    for (CRecord* r : found) {
        const CBaseType* field = r->FindProperty(nameHash(key));
        hashes.push_back(nameHash(field != nullptr ? field->ToString().c_str() : ""));
    }
    std::sort(hashes.begin(), hashes.end());
    if (std::adjacent_find(hashes.begin(), hashes.end()) != hashes.end()) return;
    root.BuildQuickRecordLookup(query, key);
}

// Every field of every record as text, so a field that points at freed or
// foreign memory is read.
void readEveryField(const CRecord& record, int depth) {
    if (depth > 64) return;
    for (const auto& pair : record.properties) (void)pair.second->ToString();
    for (const CRecord* child : record.children) readEveryField(*child, depth + 1);
}

// --- Property files ----------------------------------------------------------

struct EveryType {
    int32_t                  i = 0, i32 = 0, pad = 0, ticks = 0;
    float                    f = 0.0f;
    std::string              s;
    uint32_t                 hash = 0, hashNoCase = 0;
    Vec3                     v{};
    Color                    c{};
    bool                     b = false;
    std::vector<std::string> strings;
    std::vector<uint32_t>    hashes;
    std::vector<Vec3>        vectors;
    std::vector<Color>       colors;
    std::vector<float>       floats;
    std::vector<int32_t>     ints;
    int32_t                  custom = 0;
};

// --- Remote console lines ----------------------------------------------------

// Commands of the fuzz run only. "fuzzAllowed" is on every remote list,
// "fuzzLocalOnly" too but registered local-only, "fuzzForbidden" on none.
// While a remote line (or anything it queued) runs, neither of the last
// two may run, and the first must see the remote origin.
struct RemoteWatch {
    bool remoteRunning = false;
    bool broken        = false;
};

RemoteWatch& watch() {
    static RemoteWatch w;
    return w;
}

void fuzzAllowedCommand(CConsoleArgs&, CBaseObject*) {
    if (watch().remoteRunning && !consoleOriginIsRemote(consoleCurrentOrigin())) watch().broken = true;
}

void fuzzForbiddenCommand(CConsoleArgs&, CBaseObject*) {
    if (watch().remoteRunning) watch().broken = true;
}

CConsoleRegistrar fuzzAllowedReg("fuzzAllowed", fuzzAllowedCommand, false, "fuzz runs: allowed from peers");
CConsoleRegistrar fuzzForbiddenReg("fuzzForbidden", fuzzForbiddenCommand, false, "fuzz runs: never from peers");
CConsoleRegistrar fuzzLocalOnlyReg("fuzzLocalOnly", fuzzForbiddenCommand, false, "fuzz runs: local only",
                                   ConsoleGate::localOnly);

// What a peer may send in these runs: the watch commands, and the
// commands that run or queue further lines or write symbols.
const char* const kSymSubs[] = {"set", "setConcat2", "append", "add", "inc", "check", "setFrom",
                                "clear", "init", "toggle", "op", "setIfTrue", nullptr};
// Chat as the backend and the game server send it: its text must stay text.
const char* const kChatSubs[] = {"chat", "achat", "tchat", "wchat", "schat", "syschat",
                                 "gchat", "fchat", "pchat", "log", nullptr};
const ConsoleAllowRule kRemoteRules[] = {
    {"fuzzAllowed", nullptr}, {"fuzzLocalOnly", nullptr}, {"sym", kSymSubs}, {"if", nullptr},
    {"pcmd", nullptr},        {"pcmd_seq", nullptr},      {"msg", nullptr},  {"gameEvent", nullptr},
    {"gamemsg", kChatSubs},   {"gmnr", kChatSubs},        {"gmsg", nullptr},
};
const ConsoleAllowList kRemoteList = {kRemoteRules, static_cast<int>(sizeof kRemoteRules / sizeof kRemoteRules[0])};

// Symbols a peer's lines may name, with values that try to become more
// than one token or another command.
const char* const kNastyValues[][2] = {
    {"fz0", "fuzzForbidden"}, {"fz1", "fuzzLocalOnly x"}, {"fz2", "a b"},        {"fz3", "]"},
    {"fz4", "// fuzzForbidden"}, {"fz5", "[fuzzForbidden]"}, {"fz6", "\"; fuzzForbidden"},
    {"fz7", "$fz0"},          {"fz8", "#fz0"},            {"fz9", "|fuzzForbidden"},
};

// --- Menucmd scripts -----------------------------------------------------------

// Local lines may end the program ("exit") or reach outside, as the game's
// own scripts do by design; a script is only run when its lines, and those
// of every script it runs, set symbols or run scripts named plainly.
bool runsOnlySafeLines(const char* name, std::set<uint32_t>& seen) {
    const CMenuCmdScript* script = findMenuCmdScript(name);
    if (script == nullptr || !seen.insert(script->scriptHash).second) return true;
    for (const std::vector<std::string>* lines : {&script->cmdLines, &script->rcmdLines}) {
        for (const std::string& text : *lines) {
            CConsoleArgs line(text.c_str());
            if (line.tokenCount == 0 || line.ArgIs(0, "sym")) continue;
            if (line.ArgIs(0, "menucmd") && line.HasArgs(2) && std::strpbrk(line.Arg(1), "$#") == nullptr &&
                runsOnlySafeLines(line.Arg(1), seen))
                continue;
            return false;
        }
    }
    return true;
}

}  // namespace

bool fuzzRecordScript(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/gameScripts/fuzz.txt"))) return true;
    recordScriptReset();
    recordSetBaseFolder("data/gameScripts");
    {
        auto root = std::make_unique<CRecord>();
        root->ExecLine("exec fuzz.txt");
        readEveryField(*root, 0);
        indexWhenKeysUnique(*root, "WorldObject", "Name");
        CConsoleArgs all("WorldObject where Name like *");
        std::vector<CRecord*> found;
        recordWhere(root.get(), all, 0, found, true);
        root.reset();
    }
    recordScriptReset();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return true;
}

// The walks over a built item: searches, predicates, hit tests, the focus
// passes and the setters, whatever the records set.
static void walkMenuTree(CMenuItem* item) {
    const MenuRoots roots = {item};
    resetMouseRectTree(item);
    setMouseRect(item, 0.0f, 0.0f, 64.0f, 64.0f);
    MenuHit hit;
    hitTestMenus(roots, 8.0f, 8.0f, hit);
    hitTestMenuWheelZones(roots, 8.0f, 8.0f);
    std::vector<CMenuItem*> group;
    collectMenuGroup(roots, item->Name.c_str(), group);
    for (CMenuItem* member : group) {
        isItemHidden(member);
        isItemDisabled(member);
        isItemPressed(member);
        effectiveScale(member);
        redirectTarget(roots, member);
    }
    focusGainedPass(item, item->Focus);
    focusLostPass(item, -3);
    setFadeOutTree(item, 0.5f);
    setFadeInTree(item, 0.5f);
    float x = 0.0f, y = 0.0f;
    placeToolTip(item->toolTipPlacement, 100.0f, 50.0f, 20.0f, x, y);
    conditionalValue(item->SymCondRenderOffsetX);
}

// A menu record file beside the game's own: the menu database is loaded
// with it, and every MenuObject record builds an item, which is then
// destroyed. Items built by one record stay within the nesting and count
// limits whatever the records name.
bool fuzzMenuRecords(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/gameScripts/MenuObjects/fuzz.txt"))) return true;
    recordScriptReset();
    recordSetBaseFolder("data/gameScripts");
    menuItemsResetForTest();
    bool kept = true;
    {
        auto root = std::make_unique<CRecord>();
        root->ExecLine("exec rdb_menuData.txt");
        indexWhenKeysUnique(*root, kMenuObjectType, "Name");
        setMenuObjectRecordsForTest(root.get());
        std::vector<std::string> names;
        for (const auto& entry : root->quickLookup)
            if (const CBaseType* name = entry.second->FindPropertyByName("Name")) names.push_back(name->ToString());
        for (size_t i = 0; i < names.size() && i < 64; ++i) {
            CMenuItem* item = new CMenuItem(nullptr, names[i].c_str(), 0, 0, 0);
            menuItemRefresh(item, "*", static_cast<uint32_t>(i & 1));
            walkMenuTree(item);
            delete item;
        }
        setMenuObjectRecordsForTest(nullptr);
        root.reset();
    }
    menuRecordsResetForTest();
    recordScriptReset();
    consoleCancelAll();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

// The particle records: the input is the particle database's script. Every
// record with a name becomes a definition and an emitter that runs and
// draws its geometry for a few frames; whatever the values, the capacity
// stays within 1..16384 and the sprite frames have a frame count of at
// least 1.
bool fuzzParticleRecords(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/gameScripts/rdb_particleData.txt"))) return true;
    recordScriptReset();
    recordSetBaseFolder("data/gameScripts");
    clearParticleEmitters();
    particleDefinitionsResetForTest();
    bool kept = true;
    {
        // Two records under one name end the program by design: the script
        // is run once to see the names, and loaded only when they differ.
        auto probe = std::make_unique<CRecord>();
        probe->ExecLine("exec rdb_particleData.txt");
        CConsoleArgs all("ParticleEmitter");
        std::vector<CRecord*> found;
        recordWhere(probe.get(), all, 0, found, true);
        std::vector<uint32_t> hashes;
        for (CRecord* r : found) {
            const CBaseType* field = r->FindProperty(nameHash("Name"));
            hashes.push_back(nameHash(field != nullptr ? field->ToString().c_str() : ""));
        }
        std::vector<uint32_t> sorted = hashes;
        std::sort(sorted.begin(), sorted.end());
        const bool unique = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
        probe.reset();
        recordScriptReset();
        recordSetBaseFolder("data/gameScripts");
        if (unique) {
            loadParticleDefinitions();
            std::vector<CUiVertex> vertices;
            std::vector<uint16_t>  indices;
            for (size_t i = 0; i < hashes.size() && i < 16; ++i) {
                const CParticleEmitterDef* d = findParticleDefinition(hashes[i]);
                if (d == nullptr) continue;
                if (d->maxParticles < 1 || d->maxParticles > kParticleMaxCapacity || d->frameCount < 1) kept = false;
                CParticleEmitter* e = createParticleEmitter(hashes[i]);
                if (e == nullptr) continue;
                e->SetPosition({0.0f, 0.0f, 0.0f});
                for (int f = 0; f < 4; ++f) {
                    updateParticleEmitters(0.05f);
                    if (std::find(liveParticleEmitters().begin(), liveParticleEmitters().end(), e) ==
                        liveParticleEmitters().end())
                        break;
                    collectDrawIndices(*e);
                    uint32_t nv = 0, ni = 0;
                    particleGeometrySize(*e, nv, ni);
                    vertices.resize(nv);
                    indices.resize(ni);
                    if (nv > 0) buildParticleGeometry(*e, vertices.data(), indices.data());
                    for (uint16_t index : indices)
                        if (index >= nv) kept = false;
                }
            }
        }
    }
    clearParticleEmitters();
    particleDefinitionsResetForTest();
    recordScriptReset();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzPropertyFile(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/gameScripts/fuzz.txt"))) return true;
    bool kept = true;
    {
        // The engine settings, as start-up reads config.txt: whatever the
        // file says, every divisor ends up above zero.
        CEngineSettings settings;
        settings.LoadProperties("data/gameScripts/fuzz.txt", 0);
        if (!(settings.gfxFOV > 0.0f) || !(settings.gfxNearPlane > 0.0f) ||
            !(settings.gfxFarPlane > settings.gfxNearPlane))
            kept = false;
    }
    {
        // A table with a property of every type.
        EveryType v;
        CPropertyTable table;
        CKeywordTable keywords;
        propertyAdd(table, keywords, kPropInt, &v.i, "Int");
        propertyAdd(table, keywords, kPropInt32, &v.i32, "Int32");
        propertyAdd(table, keywords, kPropFloat, &v.f, "Float");
        propertyAdd(table, keywords, kPropString, &v.s, "String");
        propertyAdd(table, keywords, kPropHash, &v.hash, "Hash");
        propertyAdd(table, keywords, kPropHashNoCase, &v.hashNoCase, "HashNoCase");
        propertyAdd(table, keywords, kPropVec3, &v.v, "Vec3");
        propertyAdd(table, keywords, kPropColor, &v.c, "Color");
        propertyAdd(table, keywords, kPropBool, &v.b, "Bool");
        propertyAdd(table, keywords, kPropStringList, &v.strings, "StringList");
        propertyAdd(table, keywords, kPropHashList, &v.hashes, "HashList");
        propertyAdd(table, keywords, kPropVec3List, &v.vectors, "Vec3List");
        propertyAdd(table, keywords, kPropColorList, &v.colors, "ColorList");
        propertyAdd(table, keywords, kPropFloatList, &v.floats, "FloatList");
        propertyAdd(table, keywords, kPropIntList, &v.ints, "IntList");
        propertyAdd(table, keywords, kPropPadButton, &v.pad, "PadButton");
        propertyAdd(table, keywords, kPropTicks, &v.ticks, "Ticks");
        propertyAdd(table, keywords, kPropCustom, &v.custom, "Custom", new CPropertyListener());
        loadPropertyFile("data/gameScripts/fuzz.txt", table, 2, keywords);
        destroyPropertyTable(table);
    }
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzStateController(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    stateControllerCacheClear();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/stateControllers/fuzz.txt"))) return true;
    bool kept = true;
    if (loadStateControllerFile("fuzz")) {
        // Controllers are named inside the file; the usual names and the
        // first word after each "StateController" are looked up.
        std::vector<std::string> names = {"fuzz", "Fuzz"};
        const std::string text(reinterpret_cast<const char*>(data), size);
        for (size_t at = text.find("StateController"); at != std::string::npos && names.size() < 64;
             at = text.find("StateController", at + 1)) {
            CConsoleArgs line(text.substr(at, text.find('\n', at) - at).c_str());
            if (line.HasArgs(2)) names.push_back(line.Arg(1));
        }
        for (const std::string& name : names) {
            std::shared_ptr<const CStateControllerDef> def = findStateControllerDef(name.c_str());
            if (!def) continue;
            for (const CStateControllerDef::StatePair& state : def->states) {
                if (!state.second || def->FindState(state.first) == nullptr) kept = false;
                for (const auto* list : {&state.second->inSequence, &state.second->outSequence, &state.second->doList})
                    for (const CStateCommand& command : *list)
                        if (!std::isfinite(command.time)) kept = false;
            }
        }
    }
    stateControllerCacheClear();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return kept;
}

bool fuzzMenuCmd(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    clearMenuCmdScripts();
    if (!fuzz::mountMembers(fuzz::splitMembers(data, size, "data/gameScripts/fuzz.txt"))) return true;
    loadMenuCmdScripts("data/gameScripts/fuzz.txt");
    // The names the file gives its scripts are looked up and run (what a
    // menu does), then the queue runs for a few ticks: scripts that run and
    // queue themselves must end within them.
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> names;
    for (size_t at = text.find("Script"); at != std::string::npos && names.size() < 64; at = text.find("Script", at + 1)) {
        CConsoleArgs line(text.substr(at, text.find('\n', at) - at).c_str());
        if (!line.HasArgs(2)) continue;
        names.emplace_back(line.Arg(1));
        if (const CMenuCmdScript* script = findMenuCmdScript(line.Arg(1)))
            for (const std::string& l : script->cmdLines) (void)l.size();
    }
    for (size_t i = 0, ran = 0; i < names.size() && ran < 8; ++i) {
        std::set<uint32_t> seen;
        if (!runsOnlySafeLines(names[i].c_str(), seen)) continue;
        runMenuCmdScript(names[i].c_str(), static_cast<int>(ran % 3));
        ++ran;
    }
    for (int tick = 0; tick < 4; ++tick) consoleRunPending(1.0f / 60.0f);
    clearMenuCmdFrameBlocks();
    clearMenuCmdScripts();
    fuzz::resetConsole();
    fuzz::unmountInput();
    return true;
}

bool fuzzRemoteLine(const uint8_t* data, size_t size) {
    // Byte 0 picks the origin, byte 1 whether the lines are run at once,
    // queued, or pushed raw as the backend does; the rest is lines.
    if (size < 2) return true;
    fuzz::resetConsole();
    static const ConsoleOrigin kRemote[] = {ConsoleOrigin::backend, ConsoleOrigin::gameServer,
                                            ConsoleOrigin::news, ConsoleOrigin::replay};
    for (ConsoleOrigin o : kRemote) consoleSetAllowListForTesting(o, &kRemoteList);
    for (const auto& nasty : kNastyValues) symSet(nasty[0], nasty[1]);

    const ConsoleOrigin origin = kRemote[data[0] & 3];
    const int mode = data[1] % 3;
    RemoteWatch& w = watch();
    w.broken = false;
    w.remoteRunning = true;
    const char* text = reinterpret_cast<const char*>(data + 2);
    const size_t length = size - 2;
    size_t pos = 0;
    while (pos < length) {
        const char* end = static_cast<const char*>(std::memchr(text + pos, '\n', length - pos));
        const size_t n = end ? static_cast<size_t>(end - (text + pos)) : length - pos;
        if (mode == 0) {
            consoleExecuteN(text + pos, n, nullptr, origin);
        } else if (mode == 1) {
            consoleQueueN(n, text + pos, 0.0f, nullptr, 0, origin);
        } else {
            consoleQueueRaw(std::string(text + pos, n).c_str());
        }
        pos += n + 1;
    }
    // Whatever the lines queued runs, as later ticks would run it.
    for (int tick = 0; tick < 16; ++tick) {
        consoleRunPending(0.25f);
        gameEventTick(0.25f);
    }
    w.remoteRunning = false;
    const bool kept = !w.broken;

    for (ConsoleOrigin o : kRemote) consoleSetAllowListForTesting(o, nullptr);
    gameEventClearAll();
    fuzz::resetConsole();
    return kept;
}
