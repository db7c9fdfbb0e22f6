#pragma once
// The engine settings.
//
// One small engine object whose fields are named, typed properties
// (tavoProperty.h), so "data/gameScripts/config.txt" sets them. There is one
// instance, created at start-up before any data is read; values read before
// its `Load` see the defaults below. The object is never destroyed or
// reloaded in the program (tests make their own instances).
//
//   property                type      default        read by
//   File_EnableTavoFS       bool      true           the file layer
//   File_EnableDiskFS       bool      false          (loaded, not used: data comes from packs only)
//   File_PreferDiskFS       bool      false          (loaded, not used)
//   Gfx_TextScrollEnabled   bool      true           the game object
//   Gfx_FOV                 float     35.0           the camera (degrees, vertical)
//   Gfx_NearPlane           float     0.2            the camera
//   Gfx_FarPlane            float     80.0           the camera
//   Edit_SnapGrid           float     0.5            the game object's editing
//   Edit_SnapRotate         float     5.0            the game object's editing
//   Edit_ScaleScalar        3-vector  (1, 1, 0.1)    the game object's editing
//
// The pack cache switch is a field too, though not a property: the command
// line ("/notpkcache") clears it.
//
// The file layer keeps its own switches (`setFileEnableTavoFS`,
// `setPackCacheEnabled`); the settings drive them: `ApplyFileSwitches` hands
// both over, and `Load` does so before it mounts the base pack and again
// after reading the file. So File_EnableTavoFS = 0 in "config.txt" takes
// effect only after the base pack it was read from is mounted.
//
// The view values and the snap values are divisors downstream (projection,
// snapping). A value that is not above zero (or a far plane not beyond the
// near plane) is never kept: `Load` puts the default back and reports it.
//
// `CGameSettings::Load`:
//   0. tell the installation (core/tavoInstallation.h `SettingsLoading`);
//   1. mount "varnBase.tpk" from the base folder (the program's folder unless
//      a test sets another with `SetBaseFolder`);
//   2. read "data/gameScripts/config.txt" (file flags 2) into the fields.
// A missing file keeps every default and gives false; start-up goes on.
//
// `getEngineSettings` is the instance made last and still alive (the
// constructor registers it, the destructor unregisters it); likewise
// `getGameSettings` for the game's own class.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/world/tavoBaseObject.h"

constexpr const char* kBasePackName    = "varnBase.tpk";
constexpr const char* kConfigFilePath  = "data/gameScripts/config.txt";
constexpr int         kConfigFileFlags = 2;
constexpr int         kEngineSettingCount = 10;

class CEngineSettings : public CBaseObject {
public:
    // Defaults.
    static constexpr bool  kDefaultEnableTavoFS    = true;
    static constexpr bool  kDefaultEnableDiskFS    = false;
    static constexpr bool  kDefaultPreferDiskFS    = false;
    static constexpr bool  kDefaultTextScroll      = true;
    static constexpr float kDefaultFOV             = 35.0f;
    static constexpr float kDefaultNearPlane       = 0.2f;
    static constexpr float kDefaultFarPlane        = 80.0f;
    static constexpr float kDefaultSnapGrid        = 0.5f;
    static constexpr float kDefaultSnapRotate      = 5.0f;
    static constexpr Vec3  kDefaultScaleScalar     = {1.0f, 1.0f, 0.1f};

    // Fields, in property order.
    bool   fileEnableTavoFS     = kDefaultEnableTavoFS;    // File_EnableTavoFS
    bool   fileEnableDiskFS     = kDefaultEnableDiskFS;    // File_EnableDiskFS
    bool   filePreferDiskFS     = kDefaultPreferDiskFS;    // File_PreferDiskFS
    bool   gfxTextScrollEnabled = kDefaultTextScroll;      // Gfx_TextScrollEnabled
    float  gfxFOV               = kDefaultFOV;             // Gfx_FOV
    float  gfxNearPlane         = kDefaultNearPlane;       // Gfx_NearPlane
    float  gfxFarPlane          = kDefaultFarPlane;        // Gfx_FarPlane
    float  editSnapGrid         = kDefaultSnapGrid;        // Edit_SnapGrid
    float  editSnapRotate       = kDefaultSnapRotate;      // Edit_SnapRotate
    Vec3   editScaleScalar      = kDefaultScaleScalar;     // Edit_ScaleScalar

    // Not a property: the command line switches it off.
    bool   packCacheEnabled     = true;

                   CEngineSettings();                 // registers as the engine settings
                   ~CEngineSettings() override;       // unregisters when it is the one
                   CEngineSettings(const CEngineSettings&) = delete;
    CEngineSettings& operator=(const CEngineSettings&) = delete;

    // Appends the ten descriptors in the order above, each with the flag
    // kPropFlagSetting, adding (name, index) to the keyword table first.
    virtual void   RegisterProperties(CPropertyTable& table, CKeywordTable& keywords);
    // The engine has no load step of its own.
    virtual bool   Load()                              { return false; }

    // Builds the descriptors, reads the property file into the fields, then
    // puts back the default of any divisor that is not above zero. False
    // when the file cannot be opened (every field unchanged).
    bool           LoadProperties(const char* path, int fileFlags);
    // Restores the default of each divisor that is not above zero, and of
    // both planes when the far plane is not beyond the near one; reported.
    // Returns the number of values restored.
    int            RestoreBadDivisors();
    // Hands File_EnableTavoFS and the pack cache switch to the file layer.
    void           ApplyFileSwitches() const;
};

class CGameSettings : public CEngineSettings {
public:
                   CGameSettings();                   // also registers as the game settings
                   ~CGameSettings() override;

    void           RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) override;
    bool           Load() override;

    // The folder holding "varnBase.tpk"; "" (the default) means the
    // program's own folder.
    void           SetBaseFolder(const std::string& folder)   { baseFolder_ = folder; }
    std::string    BasePackPath() const;

private:
    std::string    baseFolder_;
};

CEngineSettings* getEngineSettings();     // null before one is made
CGameSettings*   getGameSettings();       // null before one is made
