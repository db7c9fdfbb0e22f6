#pragma once
// A game object for engine tests: every operation the engine interface
// leaves pure answers neutrally (nothing to tick, no players, not in a
// match), so a test overrides only what it watches.

#include "TavoEngine/app/tavoEngineApp.h"

class CTestGameApp : public CGameAppBase {
public:
    void     UpdateObjects(float) override {}
    void     Tick(float) override {}
    void     PausedFrame() override {}
    void     IdleFrame() override {}
    void     UpdatePendingMapLoad() override {}
    void     OnMouseMove(int, int) override {}
    void     PreTick() override {}
    void     PostTick() override {}
    uint32_t ComputeSyncChecksum() override { return 0; }
    int      PlayerCount() const override { return 0; }
    bool     IsPlayerInPlay(int) const override { return false; }
    bool     IsPlayerFortressStanding(int) const override { return false; }
    bool     IsMatchOverToo() const override { return false; }
    bool     CameraFollowsGame() override { return false; }
    bool     IsInGame() const override { return false; }
    bool     IsInMatch() const override { return false; }
};
