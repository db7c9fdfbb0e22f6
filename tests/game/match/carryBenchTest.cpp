// Carrying on the shipped map: player 0's craft picks up a unit by its
// order, flies off with it, drops it where the drop point says, picks up a
// second unit and recycles it for the credits it banked, with the same
// checksum at every tick in two runs. And where an infantry unit is set
// down beside an outpost.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/simBench.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/objectFactory.h"
#include "game/units/outpost.h"
#include "tests/support/outpostFixtures.h"
#include "game/units/unit.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

constexpr int kBank = 500;   // credits the recycled unit banked

CUnit* placeUnit(const char* record, int slot, const Vec3& at) {
    CPhysObj* object = createWorldObject(record, matTranslation(at), {1.0f, 1.0f, 1.0f}, {}, slot);
    return object != nullptr && object->GetKind() == kUnitKind ? static_cast<CUnit*>(object) : nullptr;
}

// What one run saw.
struct SCarryRun {
    std::vector<uint32_t> checksums;
    bool  pickedFirst   = false;   // the first unit rode in the chain
    bool  secondHeldBack = false;  // a pick-up right after it was refused
    float flown         = 0.0f;    // ground distance flown while carrying it
    bool  dropped       = false;   // set down, no longer carried
    Vec3  dropPoint     = {0.0f, 0.0f, 0.0f};
    Vec3  landedAt      = {0.0f, 0.0f, 0.0f};   // where the drop put it
    bool  pickedSecond  = false;
    bool  recycled      = false;   // removed from play, nothing carried
    int   creditsGained = 0;       // over the recycle
};

class CarryBench : public match_test::ShippedMapTest {
protected:
    void TearDown() override {
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    // Queues a command of player 0's for the next tick.
    static void order(CPlayer& player, uint32_t type, int16_t objectId = 0, int16_t x = 0, int16_t y = 0,
                      const Vec3* at = nullptr) {
        CPlayerCommand command;
        command.Init(type);
        command.objectId = objectId;
        command.stickX = x;
        command.stickY = y;
        if (at != nullptr)
            command.pos = *at;
        player.commandQueue.Append(command);
    }

    // The point between the two starts, on the ground units stand on.
    static Vec3 field() {
        const Vec3 a = playerStart(0).position;
        const Vec3 b = playerStart(1).position;
        return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    }

    // One more tick, its checksum kept.
    bool tick(SCarryRun& out) {
        const std::vector<uint32_t> one = runFrames(1);
        out.checksums.insert(out.checksums.end(), one.begin(), one.end());
        return one.size() == 1;
    }

    void run(SCarryRun& out) {
        CUnit* first = nullptr;
        CUnit* second = nullptr;
        SSimBenchConfig config;
        config.ticks = 1;
        config.afterLoad = [&] {
            const Vec3 at = field();
            first = placeUnit("Infantry", 0, {at.x + 1.0f, at.y, at.z});
            second = placeUnit("Infantry", 0, {at.x - 1.0f, at.y, at.z});
        };
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, out.checksums, error)) << error;
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        second->interestBank = kBank;
        CPlayer& player = *playerAt(0);
        CVarnTitan* craft = player.craft;
        ASSERT_NE(craft, nullptr);
        ASSERT_TRUE(craft->flying);
        const uint16_t firstId = first->EnsureObjectId();
        const uint16_t secondId = second->EnsureObjectId();

        // Pick up, fly a second and a half, let go of the stick.
        order(player, kCmdPickUpUnit, static_cast<int16_t>(firstId));
        ASSERT_TRUE(tick(out));
        // A pick-up holds the next one for a tenth of a second.
        order(player, kCmdPickUpUnit, static_cast<int16_t>(secondId));
        ASSERT_TRUE(tick(out));
        out.pickedFirst = craft->carriedHead == first && (first->unitFlags & kUnitFlagCarried) != 0;
        out.secondHeldBack = craft->carriedCount == 1 && (second->unitFlags & kUnitFlagCarried) == 0;
        Vec3 last = craft->Position();
        order(player, kCmdMoveStick, 0, 32767, 0);
        for (int i = 0; i < 90; ++i) {
            ASSERT_TRUE(tick(out));
            const Vec3 p = craft->Position();
            out.flown += vec3Length({p.x - last.x, p.y - last.y, 0.0f});
            last = p;
        }
        order(player, kCmdMoveStickRelease);
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(tick(out));

        // The drop order names the craft's drop point.
        CPad* pad = nullptr;
        ASSERT_TRUE(craft->DropPoint(out.dropPoint, pad));
        order(player, kCmdDropAt, 0, 0, 0, &out.dropPoint);
        ASSERT_TRUE(tick(out));
        out.landedAt = first->Position();
        for (int i = 0; i < 19; ++i)
            ASSERT_TRUE(tick(out));
        out.dropped = craft->carriedHead == nullptr && (first->unitFlags & kUnitFlagCarried) == 0;

        // The second unit, recycled for its bank.
        order(player, kCmdPickUpUnit, static_cast<int16_t>(secondId));
        for (int i = 0; i < 20; ++i)
            ASSERT_TRUE(tick(out));
        out.pickedSecond = craft->carriedHead == second;
        const int creditsBefore = player.credits;
        order(player, kCmdRecycleOn);
        for (int i = 0; i < 120; ++i)
            ASSERT_TRUE(tick(out));
        order(player, kCmdRecycleOff);
        ASSERT_TRUE(tick(out));
        // A recycled unit may already be deleted: look it up by its id, never through the old pointer.
        const CBaseObject* left = objectById(secondId);
        out.recycled = (left != second || second->IsDead()) && craft->carriedHead == nullptr &&
                       craft->carriedCount == 0;
        out.creditsGained = player.credits - creditsBefore;
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(tick(out));
    }
};

TEST_F(CarryBench, ACraftPicksUpFliesDropsAndRecyclesAlikeInTwoRuns) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SCarryRun first;
    ASSERT_NO_FATAL_FAILURE(run(first));
    EXPECT_TRUE(first.pickedFirst);
    EXPECT_TRUE(first.secondHeldBack) << "the second pick-up came inside the cooldown";
    EXPECT_GT(first.flown, 5.0f) << "it flew with the unit";
    EXPECT_TRUE(first.dropped);
    EXPECT_NEAR(first.landedAt.x, first.dropPoint.x, 1e-3f);
    EXPECT_NEAR(first.landedAt.y, first.dropPoint.y, 1e-3f);
    EXPECT_TRUE(first.pickedSecond);
    EXPECT_TRUE(first.recycled);
    EXPECT_GE(first.creditsGained, kBank) << "the recycled unit's bank came back";

    SCarryRun second;
    ASSERT_NO_FATAL_FAILURE(run(second));
    ASSERT_EQ(second.checksums.size(), first.checksums.size());
    for (size_t tick = 0; tick < first.checksums.size(); ++tick)
        ASSERT_EQ(second.checksums[tick], first.checksums[tick]) << "the runs part at tick " << tick + 1;
    EXPECT_EQ(second.creditsGained, first.creditsGained);
}

// An infantry unit is not set down inside an outpost's capture circle: from
// 3 units off the centre it is pushed out to 6.75.
TEST_F(CarryBench, InfantryIsSetDownOutsideAnOutpostsCircle) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.ticks = 1;
    std::string error;
    std::vector<uint32_t> checksums;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;
    CVarnTitan* craft = playerAt(0)->craft;
    ASSERT_NE(craft, nullptr);
    const Vec3 centre = field();
    CUnit* unit = placeUnit("Infantry", 0, centre);
    ASSERT_NE(unit, nullptr);
    ASSERT_TRUE(unit->IsInfantry());
    unit->heldTick = static_cast<int32_t>(stepCounter) - 2;   // no hold trap held it
    ASSERT_TRUE(craft->PickUp(unit));

    struct Case {
        const char* name;
        bool        capturable;
        float       expected;   // ground distance from the centre
    } cases[] = {
        {"a capturable outpost pushes out", true, 6.75f},
        {"one marked nocap does not", false, 3.0f},
    };
    for (const Case& c : cases) {
        COutpost* outpost = new CTestOutpost(-1);
        outpost->SetPosition(centre);
        outpost->nocap = !c.capturable;
        craft->SetPosition({centre.x + 3.0f, centre.y, centre.z + 5.0f});
        Vec3 point = {0.0f, 0.0f, 0.0f};
        CPad* pad = nullptr;
        ASSERT_TRUE(craft->DropPoint(point, pad)) << c.name;
        EXPECT_EQ(pad, nullptr) << c.name;
        EXPECT_NEAR(vec3Length({point.x - centre.x, point.y - centre.y, 0.0f}), c.expected, 0.01f) << c.name;
        destroyPlacedObject(outpost);
        deleteAllPending();
    }
}

}  // namespace
