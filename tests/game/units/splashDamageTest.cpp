// Splash damage: the order and reach of a blast's visits (player slots with
// their recCrafts and ground units, then outposts), friendly fire, the linear
// fall-off, outposts measured from their size, mines, fliers, the hit
// cooldown keys and the count of targets struck.

#include "game/units/splashDamage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/outpostFixtures.h"

namespace {

using test_units::UnitWorld;

// Every hit a target takes, in order, by the target's tag.
struct Hit {
    std::string tag;
    float       amount;
    int         kind;
    // The player behind the damage source, worked out when the hit is recorded. It is null when
    // the blast had no source.
    CPlayer*    player;
    CPhysObj*   object;
};
// Global because crafts, outposts and unit callbacks all write to it, which gives one common
// order. A test with several blasts has to clear it between them.
std::vector<Hit> g_hits;

void record(const std::string& tag, float amount, int kind, CPhysObj* source, CPhysObj* object) {
    g_hits.push_back({tag, amount, kind, damageSourcePlayer(source), object});
}

// Records a hit in place of taking it, so the craft survives any number of blasts. It returns
// false, yet the blasts below still count it as struck: the count does not depend on this result.
class CRecordingCraft : public CVarnTitan {
public:
    std::string tag;
    CRecordingCraft(CPlayer* owner, std::string t) : CVarnTitan(owner), tag(std::move(t)) {}
    bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int kind, CPhysObj* source,
                    CPhysObj* object) override {
        record(tag, amount, kind, source, object);
        return false;
    }
};

// The same for outposts: the hit is written down, the owner and the outpost's state stay
// untouched, and the result is false.
class CRecordingOutpost : public CTestOutpost {
public:
    std::string tag;
    CRecordingOutpost(int owner, std::string t) : CTestOutpost(owner), tag(std::move(t)) {}
    bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int kind, CPhysObj* source,
                    CPhysObj* object) override {
        record(tag, amount, kind, source, object);
        return false;
    }
};

// Gives each test four players on two teams. Slots 4 and up have no player, and the tests use them
// for units that belong to nobody in the match.
class SplashDamage : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        g_hits.clear();
        // Slots 0..3: teams 0, 1, 0, 1.
        for (int i = 0; i < 4; ++i)
            addPlayer(i % 2);
    }
    void TearDown() override {
        // The crafts were built with their players as owners, so they go before the base fixture
        // is torn down.
        recCrafts.clear();
        outposts.clear();
        g_hits.clear();
        UnitWorld::TearDown();
    }

    // recCrafts owns the craft, and the player's pointer makes it reachable for a blast. A slot
    // has one craft: a second call for the same slot replaces the link.
    CRecordingCraft* craftFor(int slot, const Vec3& at, bool flying, const std::string& tag) {
        recCrafts.push_back(std::make_unique<CRecordingCraft>(playerAt(slot), tag));
        CRecordingCraft* craft = recCrafts.back().get();
        craft->SetPosition(at);
        craft->flying = flying ? 1 : 0;
        playerAt(slot)->craft = craft;
        return craft;
    }
    // An owner of -1 makes an outpost that belongs to no team. PointSize is the radius that a
    // blast takes off the distance.
    CRecordingOutpost* outpostAtPoint(int owner, const Vec3& at, float size, const std::string& tag) {
        outposts.push_back(std::make_unique<CRecordingOutpost>(owner, tag));
        CRecordingOutpost* outpost = outposts.back().get();
        outpost->SetPosition(at);
        outpost->PointSize = size;
        return outpost;
    }
    // A recording unit of the slot's list.
    CUnit* recorder(int slot, const Vec3& at, const std::string& tag, int category = kUnitCategoryCombat) {
        // The tag is captured by copy, because the callback lives as long as the unit and the
        // argument does not.
        return addRecordingUnit(slot, at, category, [tag](float amount, int kind, CPhysObj* source, CPhysObj* object) {
            record(tag, amount, kind, source, object);
        });
    }

    static std::vector<std::string> tags() {
        std::vector<std::string> out;
        for (const Hit& hit : g_hits)
            out.push_back(hit.tag);
        return out;
    }

    std::vector<std::unique_ptr<CRecordingCraft>>   recCrafts;
    std::vector<std::unique_ptr<CRecordingOutpost>> outposts;
};

const Vec3 kOrigin = {0.0f, 0.0f, 0.0f};

TEST_F(SplashDamage, VisitsSlotsInOrderCraftFirstThenOutposts) {
    // The targets are created out of order, slot 7 first and slot 5 after the outpost, so the
    // expected list can only come from the order of the visits and not from the order of creation.
    recorder(7, kOrigin, "creep");
    craftFor(1, kOrigin, false, "craft1");
    recorder(1, kOrigin, "unit1a");
    recorder(1, kOrigin, "unit1b");
    craftFor(3, kOrigin, false, "craft3");
    recorder(3, kOrigin, "unit3");
    outpostAtPoint(1, kOrigin, 2.0f, "outpost");
    recorder(5, kOrigin, "no player");

    // All targets stand at the centre, inside the inner radius of 1, so each takes the full 50.
    // The result counts all eight, the outpost included.
    EXPECT_EQ(applySplashDamage(kOrigin, 50.0f, 1.0f, 10.0f, 0, false, 7, nullptr, nullptr, 0.0f, 0), 8);
    EXPECT_EQ(tags(), (std::vector<std::string>{"craft1", "unit1a", "unit1b", "craft3", "unit3", "no player",
                                                "creep", "outpost"}));
    for (const Hit& hit : g_hits) {
        EXPECT_EQ(hit.amount, 50.0f) << hit.tag;
        EXPECT_EQ(hit.kind, 7) << hit.tag;
    }
}

TEST_F(SplashDamage, FriendlyFireDecidesOverTheAttackersOwnSlots) {
    craftFor(0, kOrigin, false, "craft0");
    recorder(0, kOrigin, "unit0");
    recorder(2, kOrigin, "unit2");          // slot 2 is on team 0 too
    recorder(1, kOrigin, "unit1");
    recorder(6, kOrigin, "neutral");        // no player in slot 6
    outpostAtPoint(0, kOrigin, 2.0f, "own outpost");

    struct Case {
        bool                     friendlyFire;
        std::vector<std::string> hit;
    };
    // The attacker is team 0, which holds slots 0 and 2. With friendly fire their craft and units
    // join the list in slot order, so unit2 comes after unit1. The unit without a player is struck
    // either way, the attacker's own outpost in neither case.
    const Case cases[] = {
        {false, {"unit1", "neutral"}},
        {true, {"craft0", "unit0", "unit1", "unit2", "neutral"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friendlyFire);
        g_hits.clear();
        EXPECT_EQ(applySplashDamage(kOrigin, 10.0f, 1.0f, 5.0f, 0, c.friendlyFire, 7, nullptr, nullptr, 0.0f, 0),
                  static_cast<int>(c.hit.size()));
        EXPECT_EQ(tags(), c.hit);
    }
}

TEST_F(SplashDamage, FallsOffLinearlyFromTheInnerToTheOuterRadius) {
    struct Case {
        const char* name;
        Vec3        at;
        bool        flying;
        float       amount;     // -1: not struck
    };
    // Between the radii 2 and 10 the share is (10 - distance) / 8. At 6 that is 0.5, so 50 of the
    // 100. At 8 it is 0.25, so 25, and a flying craft takes a tenth of this kind of damage, which
    // leaves 2.5. The inner radius still gives the full amount; the outer one is already out of
    // reach.
    const Case cases[] = {
        {"a flying craft at the centre", kOrigin, true, 10.0f},
        {"a walking craft at the centre", kOrigin, false, 100.0f},
        {"exactly at the inner radius", {2.0f, 0.0f, 0.0f}, false, 100.0f},
        {"half way out", {0.0f, 6.0f, 0.0f}, false, 50.0f},
        {"three quarters out, flying", {0.0f, 0.0f, 8.0f}, true, 2.5f},
        {"exactly at the outer radius", {10.0f, 0.0f, 0.0f}, false, -1.0f},
        {"beyond it", {11.0f, 0.0f, 0.0f}, false, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_hits.clear();
        // Slot 1 still points at the craft freed here until craftFor links the new one, so nothing
        // that visits the slots may run in between.
        recCrafts.clear();
        craftFor(1, c.at, c.flying, "craft");
        const int struck = applySplashDamage(kOrigin, 100.0f, 2.0f, 10.0f, 0, false, 6, nullptr, nullptr, 0.0f, 0);
        if (c.amount < 0.0f) {
            EXPECT_EQ(struck, 0);
            EXPECT_TRUE(g_hits.empty());
        } else {
            EXPECT_EQ(struck, 1);
            ASSERT_EQ(g_hits.size(), 1u);
            EXPECT_FLOAT_EQ(g_hits[0].amount, c.amount);
        }
    }
}

TEST_F(SplashDamage, OutpostsAreMeasuredFromTheirSizeAndSpareTheAttacker) {
    // Measured from its centre this outpost would lie exactly on the outer radius and be missed.
    // Less its size of 2 it is 4 away, and (6 - 4) / (6 - 2) gives half the damage.
    outpostAtPoint(1, {6.0f, 0.0f, 0.0f}, 2.0f, "sized");          // 4.0 away: half way from 2 to 6
    // As far away as the sized one, so the flag is the only reason it is spared.
    outpostAtPoint(1, {0.0f, 6.0f, 0.0f}, 2.0f, "nocap")->nocap = true;
    outpostAtPoint(0, {0.0f, 0.0f, 0.0f}, 2.0f, "attacker's");
    // An outpost without an owner is struck like an enemy one, here at the centre with the full
    // 100.
    outpostAtPoint(-1, {0.0f, 0.0f, 0.0f}, 0.0f, "free");

    // Friendly fire does not matter to outposts either way.
    for (const bool friendlyFire : {false, true}) {
        g_hits.clear();
        EXPECT_EQ(applySplashDamage(kOrigin, 100.0f, 2.0f, 6.0f, 0, friendlyFire, 3, nullptr, nullptr, 0.0f, 0), 2);
        ASSERT_EQ(tags(), (std::vector<std::string>{"sized", "free"}));
        EXPECT_FLOAT_EQ(g_hits[0].amount, 50.0f);      // treated as 4.0 away
        EXPECT_FLOAT_EQ(g_hits[1].amount, 100.0f);
    }
}

TEST_F(SplashDamage, EmptyMinesAndFliersAreNeverHit) {
    CUnit* emptyMine = recorder(1, kOrigin, "empty mine", kUnitCategoryMine);
    CUnit* holdingMine = recorder(1, kOrigin, "holding mine", kUnitCategoryMine);
    // The held unit stands 50 units away, far outside the radius of 5, so the one hit counted
    // below is the mine's own.
    CUnit* held = recorder(7, {50.0f, 0.0f, 0.0f}, "held");
    holdingMine->heldUnit = held;
    recorder(1, kOrigin, "flier", kUnitCategoryFlier);   // in the flier list only

    EXPECT_EQ(applySplashDamage(kOrigin, 30.0f, 1.0f, 5.0f, 0, false, 13, nullptr, nullptr, 0.0f, 0), 1);
    EXPECT_EQ(tags(), (std::vector<std::string>{"holding mine"}));
    EXPECT_EQ(emptyMine->hitPoints, emptyMine->maxHitPoints);
    // The link is cut before the teardown destroys the two units.
    holdingMine->heldUnit = nullptr;
}

TEST_F(SplashDamage, RepeatingBlastsKeepToTheTargetsCooldowns) {
    craftFor(1, kOrigin, false, "craft");
    resetClockForTest();
    // The cooldown of 0.5 seconds is the 30 ticks that the steps below count with.
    const auto blast = [](int key) {
        return applySplashDamage(kOrigin, 10.0f, 1.0f, 5.0f, 0, false, 16, nullptr, nullptr, 0.5f, key);
    };
    struct Step {
        uint32_t    tick;
        int         key;
        int         struck;
    };
    // Key 1 strikes at tick 100 and blocks through 130. The refused tries at 110 and 130 do not
    // prolong that, or 131 would fail too. The strike at 131 blocks through 161, so at 162 its
    // place is free for key 4. The steps build on each other and have to stay in this order.
    const Step steps[] = {
        {100, 0x10001, 1},   // the low 16 bits make the key
        {110, 1, 0},         // the same key within 30 ticks
        {130, 1, 0},         // still within: until tick 130 inclusive
        {131, 1, 1},
        {132, 2, 1},
        {133, 3, 1},
        {134, 4, 0},         // three keys cooling down: a fourth is refused
        {135, 0x10000, 1},   // low bits 0: no cooldown at all
        {162, 4, 1},         // key 1 has run out: its slot is free again
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "tick " << s.tick << " key " << s.key);
        // The clock is set by hand, so the ticks between two steps pass without any update.
        stepCounter = s.tick;
        EXPECT_EQ(blast(s.key), s.struck);
    }
    // Without a cooldown the keys are never asked.
    stepCounter = 163;
    EXPECT_EQ(applySplashDamage(kOrigin, 10.0f, 1.0f, 5.0f, 0, false, 16, nullptr, nullptr, 0.0f, 2), 1);
}

TEST_F(SplashDamage, NothingForNoDamageAndTheSourcesPassedOn) {
    craftFor(1, kOrigin, false, "craft");
    recorder(1, kOrigin, "unit");
    // Zero and negative damage end the blast before any visit, though both targets stand at the
    // centre.
    EXPECT_EQ(applySplashDamage(kOrigin, 0.0f, 1.0f, 5.0f, 0, false, 7, nullptr, nullptr, 0.0f, 0), 0);
    EXPECT_EQ(applySplashDamage(kOrigin, -5.0f, 1.0f, 5.0f, 0, false, 7, nullptr, nullptr, 0.0f, 0), 0);
    EXPECT_TRUE(g_hits.empty());

    // Player 0 gets a craft so that the blast has one to name as its source; the recorded player
    // is found back from that source. Being on the attacker's team, this craft is not struck.
    CVarnTitan own(playerAt(0));
    playerAt(0)->craft = &own;
    CRecordingOutpost object(-1, "source");
    // The three hits are the craft, the unit and the source outpost itself: it has no owner and
    // stands within reach, so passing it as the object does not spare it.
    EXPECT_EQ(applySplashDamage(kOrigin, 5.0f, 1.0f, 5.0f, 0, false, 15, playerAt(0), &object, 0.0f, 0), 3);
    for (const Hit& hit : g_hits) {
        EXPECT_EQ(hit.player, playerAt(0)) << hit.tag;
        EXPECT_EQ(hit.object, &object) << hit.tag;
    }
    // The craft is a local variable, so the player must let go of it before it disappears.
    playerAt(0)->craft = nullptr;
}

}  // namespace
