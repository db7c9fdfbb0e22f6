/*
 * Loads the engine's tunable values from the config file and keeps them usable. Load hands the
 * file switches to the file layer, mounts the base pack, reads the config and hands the switches
 * over again. Reading goes through a temporary table of pointers to the object's own fields, after
 * which unusable divisors go back to their defaults. Two file-level pointers give other code the
 * registered instances.
 */
#include "TavoEngine/world/tavoSettings.h"

#include "TavoEngine/core/tavoInstallation.h"

#include <cmath>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/core/tavoConsoleLog.h"

namespace {

CEngineSettings* gEngineSettings = nullptr;
CGameSettings*   gGameSettings   = nullptr;

// A divisor is usable when it is a finite number above zero.
bool usableDivisor(float v) {
    // NaN already fails the comparison; isfinite is needed for positive infinity, which passes it.
    return v > 0.0f && std::isfinite(v);
}

}  // namespace

CEngineSettings* getEngineSettings() { return gEngineSettings; }
CGameSettings*   getGameSettings()   { return gGameSettings; }

// ---------------------------------------------------------------------------
// CEngineSettings

CEngineSettings::CEngineSettings() {
    gEngineSettings = this;
}

CEngineSettings::~CEngineSettings() {
    // An older instance destroyed after a newer one was made must leave the newer registration
    // alone.
    if (gEngineSettings == this)
        gEngineSettings = nullptr;
}

void CEngineSettings::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    struct Entry {
        int32_t     type;
        void*       field;
        const char* name;
    };
    // The field pointers are untyped, so each type constant must match its field. The array size
    // is fixed: an entry removed without lowering the count would leave a zeroed one that is still
    // registered below.
    const Entry entries[kEngineSettingCount] = {
        {kPropBool,  &fileEnableTavoFS,     "File_EnableTavoFS"},
        {kPropBool,  &fileEnableDiskFS,     "File_EnableDiskFS"},
        {kPropBool,  &filePreferDiskFS,     "File_PreferDiskFS"},
        {kPropBool,  &gfxTextScrollEnabled, "Gfx_TextScrollEnabled"},
        {kPropFloat, &gfxFOV,               "Gfx_FOV"},
        {kPropFloat, &gfxNearPlane,         "Gfx_NearPlane"},
        {kPropFloat, &gfxFarPlane,          "Gfx_FarPlane"},
        {kPropFloat, &editSnapGrid,         "Edit_SnapGrid"},
        {kPropFloat, &editSnapRotate,       "Edit_SnapRotate"},
        {kPropVec3,  &editScaleScalar,      "Edit_ScaleScalar"},
    };
    table.reserve(table.size() + kEngineSettingCount);
    for (const Entry& e : entries)
        propertyAdd(table, keywords, e.type, e.field, e.name).flags |= kPropFlagSetting;
}

bool CEngineSettings::LoadProperties(const char* path, int fileFlags) {
    // The table points straight into this object, so parsing writes the fields directly.
    // RegisterProperties is virtual, so properties added by a derived class are read too. The
    // divisor check runs even when the load fails.
    CPropertyTable table;
    CKeywordTable  keywords;
    RegisterProperties(table, keywords);
    const bool ok = loadPropertyFile(path, table, fileFlags, keywords);
    destroyPropertyTable(table);
    RestoreBadDivisors();
    return ok;
}

int CEngineSettings::RestoreBadDivisors() {
    struct Divisor {
        float*      field;
        float       fallback;
        const char* name;
    };
    const Divisor divisors[] = {
        {&gfxFOV,         kDefaultFOV,        "Gfx_FOV"},
        {&gfxNearPlane,   kDefaultNearPlane,  "Gfx_NearPlane"},
        {&gfxFarPlane,    kDefaultFarPlane,   "Gfx_FarPlane"},
        {&editSnapGrid,   kDefaultSnapGrid,   "Edit_SnapGrid"},
        {&editSnapRotate, kDefaultSnapRotate, "Edit_SnapRotate"},
    };
    int restored = 0;
    for (const Divisor& d : divisors) {
        if (usableDivisor(*d.field))
            continue;
        consoleDebugLogf("Engine setting %s = %g must be above 0; using %g",
                         d.name, static_cast<double>(*d.field), static_cast<double>(d.fallback));
        *d.field = d.fallback;
        ++restored;
    }
    // The projection divides by the distance between the planes.
    if (!(gfxFarPlane > gfxNearPlane)) {
        // Each plane can pass alone and the pair still be unusable: near 100 and far 80 are both
        // above zero. Resetting only the far plane would leave 80 against 100, so both go back, to
        // 0.2 and 80.
        consoleDebugLogf("Engine setting Gfx_FarPlane = %g must lie beyond Gfx_NearPlane = %g; using %g and %g",
                         static_cast<double>(gfxFarPlane), static_cast<double>(gfxNearPlane),
                         static_cast<double>(kDefaultFarPlane), static_cast<double>(kDefaultNearPlane));
        gfxNearPlane = kDefaultNearPlane;
        gfxFarPlane = kDefaultFarPlane;
        restored += 2;
    }
    return restored;
}

void CEngineSettings::ApplyFileSwitches() const {
    setPackCacheEnabled(packCacheEnabled);
    setFileEnableTavoFS(fileEnableTavoFS);
}

// ---------------------------------------------------------------------------
// CGameSettings

CGameSettings::CGameSettings() {
    gGameSettings = this;
}

CGameSettings::~CGameSettings() {
    if (gGameSettings == this)
        gGameSettings = nullptr;
}

void CGameSettings::RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) {
    CEngineSettings::RegisterProperties(table, keywords);
}

std::string CGameSettings::BasePackPath() const {
    std::string folder = baseFolder_;
    if (folder.empty()) {
        folder = processSelfPath();
        const size_t cut = folder.find_last_of('/');
        // Keeps the folder part: "/games/varn" gives "/games", "/varn" keeps the root "/", and a
        // path without a slash gives an empty folder.
        folder.resize(cut == std::string::npos ? 0 : (cut == 0 ? 1 : cut));
    }
    if (folder.empty())
        return kBasePackName;   // the working folder
    if (folder.back() != '/')
        folder += '/';
    return folder + kBasePackName;
}

bool CGameSettings::Load() {
    installation().SettingsLoading();
    // The switches the command line may have changed decide how the base
    // pack mounts.
    ApplyFileSwitches();
    const std::string packPath = BasePackPath();
    // A failed mount is only logged. The config read is still tried, and its result alone decides
    // what Load returns.
    if (!mountPack(packPath.c_str()))
        consoleDebugLogf("Engine settings: cannot mount %s", packPath.c_str());

    const bool ok = LoadProperties(kConfigFilePath, kConfigFileFlags);
    // The first hand-over carried the values from before the file was read; this one passes on
    // what the file changed.
    ApplyFileSwitches();
    return ok;
}
