#pragma once
// The game object (stand-in).
//
// `CGameApp` is the one application object: it implements the engine's
// application interface (`CGameAppBase`, core/loop/tavoEngineApp.h),
// through which the engine reaches everything that belongs to the game.
// The one instance is constructed before `main` runs and registers itself
// as the application.
//
// This is the stand-in until the game object is built. There is no match
// yet, so it answers as the game does outside one: no player slots, not in
// game, not in a match, sync checksum 0, nothing to load. What it does:
//   slot 1   the version step: "SYS_Version" = the build number, and
//            "data/gameScripts" as the folder of record scripts;
//   slot 3   the boot scripts: the menucmd scripts of
//            "data/gameScripts/MenuCmdsBase.txt", the console script
//            "boot.txt", the player input actions, "SYS_VersionNumber"
//            ("Quorvel Win32 <channel> <build>") and "SYS_VersionNumberShort"
//            ("<channel> Version <build>"), each at most 31 characters, then
//            16 runs of the pending queue so that lines "boot.txt" queued
//            with short delays have run;
//   slots 4, 6  the menucmd scripts read again (base file, then the
//            game's "MenuCmds.txt") and forgotten;
//   slot 10  one game tick: the engine's world update, then its end-of-tick
//            step (due console lines, timed events, UI, objects);
//   slots 11, 12  the engine's paused and stalled frames;
//   slot 45  while a replay is recorded, the end-of-tick byte 0.
// Slots 9, 16, 35 and 44 have nothing to do without a match.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/loop/tavoEngineApp.h"

constexpr const char* kVersionSymbol          = "SYS_Version";
constexpr const char* kVersionNumberSymbol    = "SYS_VersionNumber";
constexpr const char* kVersionShortSymbol     = "SYS_VersionNumberShort";
constexpr const char* kBootScript             = "boot.txt";
constexpr const char* kGameScriptsFolder      = "data/gameScripts";
constexpr size_t      kVersionTextSize        = 32;

class CGameApp : public CGameAppBase {
public:
                 CGameApp();
                 ~CGameApp() override;

    void         GetVersionString() override;                          //  1
    void         RunBootScripts() override;                            //  3
    void         ReloadMenuCmdScripts() override;                      //  4
    void         ClearMenuCmdScripts() override;                       //  6
    void         UpdateObjects(float dt) override;                     //  9
    void         Tick(float dt) override;                              // 10
    void         PausedFrame() override;                               // 11
    void         IdleFrame() override;                                 // 12
    void         UpdatePendingMapLoad() override;                      // 16
    void         OnMouseMove(int x, int y) override;                   // 35
    void         PreTick() override;                                   // 44
    void         PostTick() override;                                  // 45
    uint32_t     ComputeSyncChecksum() override;                       // 47
    int          PlayerCount() const override;                         // 48
    bool         IsPlayerInPlay(int slot) const override;              // 49
    bool         IsPlayerFortressStanding(int slot) const override;    // 50
    bool         IsMatchOverToo() const override;                      // 51
    bool         CameraFollowsGame() override;                         // 60
    bool         IsInGame() const override;                            // 80
    bool         IsInMatch() const override;                           // 82
};

// The one instance.
CGameApp& theGameApp();

// The two version texts for a release channel name (each cut to 31
// characters, as they are formatted into 32 bytes).
void formatVersionTexts(const char* channel, char (&full)[kVersionTextSize],
                        char (&shortText)[kVersionTextSize]);
