#include "TavoEngine/app/tavoStartupModules.h"

#include <strings.h>

#include <iterator>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoMeshDraw.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/sound/tavoMixer.h"
#include "TavoEngine/sound/tavoMusic.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoConsole.h"

namespace {

// The rows, in the order the modules come up. Objects that are plain
// statics of their files are built by their own constructors (their order
// does not matter to anyone); the rows build what sits behind a first-use
// accessor and release what a module can give back.
const CStartupModule kRows[] = {
    {"skinning palette and mesh instance pool", [] { bonePaletteReset(); }, nullptr},
    {"material cache", nullptr, nullptr},
    {"sound cache", nullptr, nullptr},
    {"music lock", [] { (void)musicState(); }, nullptr},
    {"music buffers", nullptr, nullptr},
    {"attachment and animation queue pools", nullptr, nullptr},
    {"model update registry", nullptr, nullptr},
    {"live particle emitters", nullptr, nullptr},
    {"pfx", nullptr, nullptr},
    {"binding tables and inputBinding", nullptr, nullptr},
    {"pad states", nullptr, nullptr},
    {"input", nullptr, nullptr},
    {"shader caches", nullptr, nullptr},
    {"screen text pool", [] { createTextPools(); }, [] { destroyTextPools(); }},
    {"text tags, text links and fnt", nullptr, [] { clearTextLinks(); }},
    {"game-loop event queue and pool", nullptr, nullptr},
    {"anim", nullptr, nullptr},
    {"rumble and camera-shake lists, rumble and camShake", nullptr,
     [] {
         clearCameraShakes();
         clearRumbles();
     }},
    {"decal types and decals", nullptr, [] { clearDecals(); }},
    {"playerinputpause and cbinding", nullptr, nullptr},
    {"modules with only a tick length", nullptr, nullptr},
    {"echo, log and the map, menu and prefab commands", nullptr, nullptr},
    {"prop lists and mdlProp", nullptr, nullptr},
    {"deferred draw list", nullptr, nullptr},
    {"mesh atlas tile inset", nullptr, nullptr},
    {"texture cache", nullptr, nullptr},
    {"gameEvent table", nullptr, nullptr},
    {"animation-script tables, addAnim, addUIAnim and stopAnim", nullptr, nullptr},
    {"menucmd maps", nullptr, nullptr},
    {"record field pools", nullptr, nullptr},
    {"host-name cache", nullptr, nullptr},
    // The sound commands are in the map from here on, answering with nothing
    // until sound output starts (or stays off) in the data load.
    {"sound output callback and sound commands", [] {
         (void)mixerSettingsState();
         // Once per run: a later start-up in the same process keeps the
         // answer sound output gave them.
         if (consoleFind(nameHashNoCaseConst("music")) == nullptr) registerSoundCommands(false);
     },
     nullptr},
    {"screen messages", nullptr, nullptr},
    {"navigation debug drawing", nullptr, nullptr},
};

const CStartupCommand kCommands[] = {
    {"pfx", true},
    {"inputBinding", false},
    {"input", false},
    {"fnt", false},
    {"anim", false},
    {"rumble", false},
    {"camShake", false},
    {"decals", false},
    {"playerinputpause", false},
    {"cbinding", false},
    {"echo", false},
    {"log", false},
    {"clearmap", false},
    {"loadmap", false},
    {"loadmenu", false},
    {"clearmenu", false},
    {"loadPrefab", false},
    {"mdlProp", false},
    {"addAnim", false},
    {"addUIAnim", false},
    {"stopAnim", false},
    // The other registrations of these layers.
    {"gfx", false},
    {"freecamera", false},
    {"alienfx", false},
    {"music", false},
    {"managedSoundLoop", false},
    {"playSoundForPlayer", true},
    {"playSound", true},
    {"announce", true},
    {"sound", false},
    {"floatsym", false},
    {"gameui", false},
    {"menu3d", false},
    {"gamemsg", true},
    {"gmnr", true},
    {"gmsg", true},
};

CModuleList& engineList() {
    static CModuleList list(kRows, std::size(kRows));
    return list;
}

}  // namespace

void CModuleList::Build() {
    while (built_ < count_) {
        const CStartupModule& row = modules_[built_];
        if (row.build != nullptr) row.build();
        ++built_;
    }
}

void CModuleList::Release() {
    while (built_ > 0) {
        --built_;
        const CStartupModule& row = modules_[built_];
        if (row.release != nullptr) row.release();
    }
}

const CStartupModule* startupModuleRows(size_t& count) {
    count = std::size(kRows);
    return kRows;
}

const CStartupCommand* startupCommands(size_t& count) {
    count = std::size(kCommands);
    return kCommands;
}

const CStartupCommand* firstWrongStartupCommand() {
    for (const CStartupCommand& c : kCommands) {
        const CConsoleEntry* entry = consoleFind(nameHashNoCase(c.name));
        // Another name with the same hash would answer in its place.
        if (entry == nullptr || entry->name == nullptr || strcasecmp(entry->name, c.name) != 0 ||
            entry->levelBound != c.levelBound)
            return &c;
    }
    return nullptr;
}

void startupModulesBuild() {
    engineList().Build();
    if (const CStartupCommand* wrong = firstWrongStartupCommand())
        fatalError("firstWrongStartupCommand() == nullptr", "tavoStartupModules", __LINE__, kHelpConsole,
                   "console command %s is not registered as it should be", wrong->name);
}

void startupModulesRelease() {
    engineList().Release();
}
