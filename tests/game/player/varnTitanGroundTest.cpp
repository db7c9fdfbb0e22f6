// The craft's ground contact in the physics world: the support probe under
// a walking or flying craft, the time a walking craft spends without
// support, and the support height the flight update stands it on.

#include <gtest/gtest.h>

#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "game/player/craftControl.h"
#include "game/player/varnTitan.h"
#include "tests/game/player/craftPhysicsFixture.h"

namespace {

class CGround : public CPhysObj {
public:
    CGround() : CPhysObj(false) {}
};

class CraftGround : public craft_physics::CraftPhysicsTest {
protected:
    void SetUp() override {
        CraftPhysicsTest::SetUp();
        // A slab of terrain 60 by 60 whose top is at z = 0.
        CPhysBodyDesc desc;
        desc.transform = matTranslation({0.0f, 0.0f, -1.0f});
        desc.mass = 0.0f;
        desc.AddShape("Group Terrain Box 30 30 1", {1.0f, 1.0f, 1.0f});
        ground = new CGround();
        physCreateBodies(desc, ground);
    }
    void TearDown() override {
        delete ground;
        CraftPhysicsTest::TearDown();
    }
    CGround* ground = nullptr;
};

TEST_F(CraftGround, OnlyAWalkingCraftOverAHoleLosesItsSupport) {
    struct Case {
        const char* name;
        bool        flying;
        Vec3        at;
        float       unsupported;     // after 30 ticks
        float       support;         // supportHeight
        float       probe;           // supportProbeHeight
    };
    const float dt = 1.0f / 60.0f;
    const Case cases[] = {
        {"walking on the ground", false, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
        {"walking over a hole", false, {100.0f, 0.0f, 2.0f}, 30.0f * dt, -500.0f, 2.0f - 9.8f * dt},
        {"flying over the ground", true, {0.0f, 0.0f, 6.0f}, 0.0f, 0.0f, 0.0f},
        {"flying over a hole keeps the last support", true, {100.0f, 0.0f, 6.0f}, 0.0f, 7.0f, 7.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        craft->flying = c.flying ? 1 : 0;
        craft->control->cameraBlend = c.flying ? 1.0f : 0.0f;
        craft->unsupportedTime = 0.0f;
        craft->supportHeight = 7.0f;
        place(craft, c.at);
        for (int tick = 0; tick < 30; ++tick)
            craft->UpdateAttachments(&c.at, dt);
        EXPECT_NEAR(craft->unsupportedTime, c.unsupported, 1e-5f);
        EXPECT_NEAR(craft->supportHeight, c.support, 1e-3f) << "never the craft's own body";
        EXPECT_NEAR(craft->supportProbeHeight, c.probe, 1e-3f);
    }
}

}  // namespace
