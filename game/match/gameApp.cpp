#include "game/match/gameApp.h"

#include <cstdio>

#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/replayStream.h"
#include "game/online/onlineServices.h"
#include "game/player/playerNet.h"

namespace {
CGameApp g_gameApp;
}

CGameApp& theGameApp() {
    return g_gameApp;
}

void formatVersionTexts(const char* channel, char (&full)[kVersionTextSize],
                        char (&shortText)[kVersionTextSize]) {
    std::snprintf(full, sizeof(full), "Quorvel Win32 %s %d", channel, kBuildNumber);
    std::snprintf(shortText, sizeof(shortText), "%s Version %d", channel, kBuildNumber);
}

CGameApp::CGameApp() = default;

CGameApp::~CGameApp() = default;

void CGameApp::GetVersionString() {
    symSetInt(kVersionSymbol, kBuildNumber);
    recordSetBaseFolder(kGameScriptsFolder);
}

void CGameApp::RunBootScripts() {
    loadMenuCmdScripts(kMenuCmdBaseFile);
    consoleExecScript(kBootScript);
    initPlayerInputActions();

    char full[kVersionTextSize];
    char shortText[kVersionTextSize];
    formatVersionTexts(releaseChannelName(), full, shortText);
    symSet(kVersionNumberSymbol, full);
    symSet(kVersionShortSymbol, shortText);

    // Lines the boot script queued with short delays run now, before the
    // log-in screen is loaded.
    consoleFlushPending();
}

void CGameApp::ReloadMenuCmdScripts() {
    reloadMenuCmdScripts();
}

void CGameApp::ClearMenuCmdScripts() {
    clearMenuCmdScripts();
}

void CGameApp::UpdateObjects(float) {}

void CGameApp::Tick(float dt) {
    engineWorldTick(dt);
    engineTickEnd(dt);
}

void CGameApp::PausedFrame() {
    enginePausedFrame();
}

void CGameApp::IdleFrame() {
    engineIdleFrame();
}

void CGameApp::UpdatePendingMapLoad() {}

void CGameApp::OnMouseMove(int, int) {}

void CGameApp::PreTick() {}

void CGameApp::PostTick() {
    if (replayIsRecording()) {
        const uint8_t endOfTick = 0;
        replayWrite(&endOfTick, 1);
    }
}

uint32_t CGameApp::ComputeSyncChecksum() {
    return 0;   // no match runs
}

int  CGameApp::PlayerCount() const                 { return 0; }
bool CGameApp::IsPlayerInPlay(int) const           { return false; }
bool CGameApp::IsPlayerFortressStanding(int) const { return false; }
bool CGameApp::IsMatchOverToo() const              { return false; }
bool CGameApp::CameraFollowsGame()                 { return true; }
bool CGameApp::IsInGame() const                    { return false; }
bool CGameApp::IsInMatch() const                   { return false; }
