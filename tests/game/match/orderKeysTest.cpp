// The keys of a human seat offline, on the shipped small map (player 0 a
// human, no game server): each order key, pressed as the keyboard presses
// it, runs its menucmd script ("OrderCapture", "OrderAttack", ...), whose
// order reaches the unit the craft carries through the player's order
// command ("Repeat Order" gives the last order again); and the build keys
// order the units of the default army the game data gives offline.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "game/match/simBench.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/player/player.h"
#include "game/player/playerNet.h"
#include "game/player/varnTitan.h"
#include "game/units/objectFactory.h"
#include "game/units/unit.h"
#include "game/units/unitTypeInfo.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

class OrderKeys : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    // The key pressed for a tick and let go, then a few ticks for the
    // script's command to come round.
    void press(const char* keyName) {
        const int code = keyCodeByName(keyName);
        ASSERT_NE(code, 0) << keyName;
        setKeyState(0, code, false);
        ASSERT_EQ(runFrames(1).size(), 1u);
        setKeyState(0, code, true);
        ASSERT_EQ(runFrames(5).size(), 5u);
    }
};

TEST_F(OrderKeys, EachOrderKeySetsTheCarriedUnitsOrder) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    registerPlayerNetHandlers();   // the player's own commands come back through the local loop
    symSetInt("C_BINDING", 0);     // as the platform symbols publish it at start-up
    SSimBenchConfig config;
    config.ticks = 1;
    std::string error;
    std::vector<uint32_t> checksums;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
    CPlayer& player = *playerAt(0);
    ASSERT_EQ(player.aiController, nullptr) << "slot 0 is a human seat";
    CVarnTitan* craft = player.craft;
    ASSERT_NE(craft, nullptr);
    // Out on the field, clear of the pads (a unit on a pad holds its place).
    const Vec3 a = playerStart(0).position;
    const Vec3 b = playerStart(1).position;
    const Vec3 at = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    CPhysObj* object = createWorldObject("Infantry", matTranslation(at), {1.0f, 1.0f, 1.0f}, {}, 0);
    ASSERT_TRUE(object != nullptr && object->GetKind() == kUnitKind);
    CUnit* unit = static_cast<CUnit*>(object);
    unit->heldTick = static_cast<int32_t>(stepCounter) - 2;   // no hold trap holds it
    ASSERT_TRUE(craft->PickUp(unit));
    ASSERT_EQ(craft->carriedHead, unit);

    struct Case {
        const char* key;      // the default key of the action
        const char* action;
        int         order;    // the carried unit's order after the press
    };
    const Case cases[] = {
        {"Num4", "Order Attack", kOrderAttackEnemy},
        {"Num6", "Order Patrol", kOrderPatrolArea},
        {"Num2", "Order Link", kOrderLinkUnit},
        {"Num5", "Order Hold", kOrderHoldPosition},
        {"Num8", "Order Capture", kOrderCaptureOutpost},
        {"Num4", "Order Attack", kOrderAttackEnemy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_NO_FATAL_FAILURE(press(c.key));
        EXPECT_EQ(unit->order, c.order) << unit->OrderName();
    }

    // "Repeat Order" gives the last order again (attack, above).
    unit->SetOrder(kOrderHoldPosition);
    ASSERT_NO_FATAL_FAILURE(press("N"));
    EXPECT_EQ(unit->order, kOrderAttackEnemy) << unit->OrderName();
}

// Offline the default army fills the army slots: "Build 1" orders its
// first unit, which enters the build queue and is paid for.
TEST_F(OrderKeys, BuildKeyOneOrdersTheDefaultArmysFirstUnitOffline) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    registerPlayerNetHandlers();
    symSetInt("C_BINDING", 0);
    SSimBenchConfig config;
    config.ticks = 1;
    std::string error;
    std::vector<uint32_t> checksums;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
    const char* slot0 = symGetPtr("ArmySlot0Custom0");
    ASSERT_NE(slot0, nullptr) << "the game data gives a default army";
    EXPECT_STREQ(slot0, "Infantry");
    CPlayer& player = *playerAt(0);
    ASSERT_EQ(player.aiController, nullptr);
    ASSERT_TRUE(player.buildQueue.empty());
    const int credits = player.credits;

    ASSERT_NO_FATAL_FAILURE(press("1"));
    ASSERT_EQ(player.buildQueue.size(), 1u) << "Build 1 ordered a unit";
    EXPECT_EQ(player.buildQueue.front().typeId, unitTypeIdByName("Infantry"));
    EXPECT_GE(player.buildQueue.front().typeId, 0);
    EXPECT_LT(player.credits, credits) << "and paid for it";
}

}  // namespace
