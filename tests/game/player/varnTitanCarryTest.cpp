// The craft's carry chain without physics: pick-ups against the capacity
// and the count, reserved pick-ups, drops by the unit's special kind, the
// pick-up search with and without abduction, pruning, recycling, the
// craft's loss with its refunds, the echo's chain and the chain following
// units deleted behind the craft's back.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/projectile.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/game/units/unitTestFixtures.h"

namespace {

// Checks the bookkeeping of carried units through direct calls: chain, load, count and
// reservations have to stay in step whichever way a unit enters or leaves. A chain is singly
// linked through carryNext, newest unit first. The primary craft uses link 0 and the echo, the
// owner's second craft, link 1, so one unit can hang in both chains at once. The step counter
// stands at 1000, which makes the ticks noted by the craft predictable. Tests that need the echo
// must call echoCraft() first, since the fixture starts with the primary alone.
class VarnTitanCarry : public test_units::UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        owner = addPlayer(0);
        enemy = addPlayer(1);
        owner->def.TransportHPCapacity = 1200.0f;
        owner->def.TransportMaxUnitCount = 3;
        // A squared distance, so the reach is 10 units. The search test places its candidates at 4
        // and 8, both inside.
        owner->def.TransportPickupRangeSq = 100.0f;
        // The tests compare noted ticks with this value, and 999 is "last tick" for the hold trap.
        stepCounter = 1000;
        craft = giveCraft(0, {0.0f, 0.0f, 10.0f});
        // The craft shares the player's first control block, so a test may set a value through the
        // craft and read it through the owner.
        craft->control = &owner->control[0];
        // The pick-up search does nothing without energy.
        craft->control->energy = 50.0f;
    }

    // A unit of the slot weighing `weight` (its maximum hit points).
    CUnit* unitOf(int slot, float weight, const Vec3& at = {0.0f, 0.0f, 0.0f}, const char* type = "Tank") {
        CUnit* unit = addUnit(slot, at, type);
        unit->maxHitPoints = weight;
        unit->hitPoints = weight;
        // The id is given out at once because the tests compare the craft's target ids and the
        // echo's record with it.
        unit->EnsureObjectId();
        return unit;
    }
    // The chain from the head, by link.
    static std::vector<CUnit*> chain(const CVarnTitan* c, int link) {
        // The link has to be the craft's own, 0 for the primary and 1 for the echo. With the other
        // one the walk would start at this craft's head and then follow the other craft's chain.
        std::vector<CUnit*> out;
        for (CUnit* unit = c->carriedHead; unit != nullptr; unit = unit->carryNext[link])
            out.push_back(unit);
        return out;
    }
    // Units of 100, 200 and 300 picked up in that order.
    void carryThree(CUnit*& a, CUnit*& b, CUnit*& c) {
        // Leaves the chain c, b, a with a load of 600. A failed ASSERT returns from this helper
        // alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop as well.
        a = unitOf(0, 100.0f);
        b = unitOf(0, 200.0f);
        c = unitOf(0, 300.0f);
        for (CUnit* unit : {a, b, c})
            ASSERT_TRUE(craft->PickUp(unit));
    }
    // The second craft of the owner, paired with the primary.
    CVarnTitan* echoCraft() {
        // The fixture's `crafts` owns the echo. Both control blocks are told that a second craft
        // exists, but only the second block is marked as belonging to it.
        crafts.push_back(std::make_unique<CVarnTitan>(owner));
        CVarnTitan* echo = crafts.back().get();
        echo->control = &owner->control[1];
        owner->control[1].isSecondCraft = 1;
        owner->control[0].hasSecondCraft = 1;
        owner->control[1].hasSecondCraft = 1;
        owner->secondCraft = echo;
        return echo;
    }

    CPlayer*    owner = nullptr;
    CPlayer*    enemy = nullptr;
    CVarnTitan* craft = nullptr;
};

TEST_F(VarnTitanCarry, WeightCountsHitPointsTheTransportAddendAndTheCarryFactor) {
    CUnit* unit = unitOf(0, 300.0f);
    unit->HPModTransportWeight = 100.0f;
    unit->CarryWeightMod = 0.5f;
    // The addend comes before the factor: (300 + 100) * 0.5 = 200. The type below works the same
    // way: (250 + 50) * 2 = 600.
    EXPECT_FLOAT_EQ(craft->UnitWeight(unit), 200.0f);

    CUnitTypeInfo type;
    type.category = kUnitCategoryCombat;
    type.transportWeight = 50.0f;
    type.hitPoints = 250.0f;
    type.carryWeightMod = 2.0f;
    EXPECT_FLOAT_EQ(craft->UnitTypeWeight(&type), 600.0f);
    type.category = kUnitCategoryGuardian;
    EXPECT_EQ(craft->UnitTypeWeight(&type), 0.0f) << "a guardian type weighs nothing";

    // A Lifter passive at level 2 scales both.
    craft->passiveKind = kPassiveLifter;
    owner->def.AbilityPassiveSlot = 0;
    owner->abilities.level[0] = 2;
    // The level is the index, so level 2 takes the third entry: 200 * 0.75 = 150.
    owner->def.AbilityLifterScalars = {1.0f, 0.9f, 0.75f};
    EXPECT_FLOAT_EQ(craft->UnitWeight(unit), 150.0f);
}

TEST_F(VarnTitanCarry, CapacityFollowsTheItemFactorTheLevelAndTheBoosters) {
    owner->totalStats.unitsCarryMassBonus = 1.5f;
    owner->def.LvlCarryMult = {2.0f};
    craft->boosterCapacityAdd = 800.0f;
    // The booster's 800 is set but not counted, because no booster is attached yet: 1.5 * 2400 =
    // 3600. With one attached it is added before the item factor, 1.5 * (2400 + 800) = 4800.
    EXPECT_FLOAT_EQ(craft->CarryCapacity(), 1.5f * (2.0f * 1200.0f));
    craft->boosterAttachments[0] = 1;
    EXPECT_FLOAT_EQ(craft->CarryCapacity(), 1.5f * (2.0f * 1200.0f + 800.0f));
}

TEST_F(VarnTitanCarry, PickUpsStopAtTheCapacityOrTheCountButTheFirstIsAlwaysTaken) {
    struct Case {
        const char*        name;
        std::vector<float> weights;     // picked up in order while the craft is not full
        float              next;        // the weight asked about afterwards
        bool               full;
        int                count;
    } cases[] = {
        {"a first unit heavier than the capacity", {1500.0f}, 100.0f, true, 1},
        {"room left", {500.0f}, 600.0f, false, 1},
        {"exactly at the capacity is full", {500.0f}, 700.0f, true, 1},
        {"the fourth is refused under the capacity", {100.0f, 100.0f, 100.0f}, 100.0f, true, 3},
    };
    // The craft is full once the load plus the next weight reaches 1200: 500 + 600 leaves room,
    // 500 + 700 does not. An empty craft is never full in these cases, so even 1500 is taken,
    // after which 100 more is refused. The last case has a load of only 300 and is stopped by the
    // limit of three units.
    for (const Case& c : cases) {
        craft->Recycle();
        for (float w : c.weights) {
            ASSERT_FALSE(craft->IsCarryFull(w)) << c.name;
            ASSERT_TRUE(craft->PickUp(unitOf(0, w))) << c.name;
        }
        EXPECT_EQ(craft->IsCarryFull(c.next), c.full) << c.name;
        EXPECT_EQ(craft->carriedCount, c.count) << c.name;
    }
}

TEST_F(VarnTitanCarry, APickUpIsRefusedForACarriedHeldOrChainedUnit) {
    CUnit* unit = unitOf(0, 100.0f);
    ASSERT_TRUE(craft->PickUp(unit));
    EXPECT_TRUE(unit->unitFlags & kUnitFlagCarried);
    EXPECT_FALSE(craft->PickUp(unit)) << "already carried";

    CUnit* held = unitOf(0, 100.0f);
    // The step counter is at 1000, so 999 is one tick ago and blocks the pick-up. With 998 the
    // unit is free again.
    held->heldTick = 999;
    EXPECT_FALSE(craft->PickUp(held)) << "a hold trap held it last tick";
    held->heldTick = 998;
    EXPECT_TRUE(craft->PickUp(held));

    // The echo may take a unit the primary carries, but not twice.
    CVarnTitan* echo = echoCraft();
    // The carried flag set by the primary does not stop the echo, which refuses a unit only when
    // it is already in its own chain.
    EXPECT_TRUE(echo->PickUp(unit));
    EXPECT_FALSE(echo->PickUp(unit)) << "already in its chain";
    EXPECT_EQ(chain(echo, 1), std::vector<CUnit*>{unit});
    EXPECT_EQ(chain(craft, 0), (std::vector<CUnit*>{held, unit})) << "newest first";
    // Two pick-ups by the primary succeeded. The refused ones and the echo's do not show up in
    // this count.
    EXPECT_EQ(owner->control[0].specialHeldNext, 2) << "the pick-up count";
}

TEST_F(VarnTitanCarry, AReservedPickUpAddsNoWeight) {
    // The weight is booked before the unit arrives. The pick-up then uses up the reservation
    // instead of adding its 400 again, so the load stays at 400 and not 800.
    craft->ReserveLoad(400.0f);
    EXPECT_EQ(craft->reservedPickups, 1);
    EXPECT_FLOAT_EQ(craft->carriedLoad, 400.0f);
    ASSERT_TRUE(craft->PickUp(unitOf(0, 400.0f)));
    EXPECT_EQ(craft->reservedPickups, 0);
    EXPECT_FLOAT_EQ(craft->carriedLoad, 400.0f);

    craft->ReserveLoad(100.0f);
    craft->ReleaseReserve(100.0f);
    EXPECT_EQ(craft->reservedPickups, 0);
    EXPECT_FLOAT_EQ(craft->carriedLoad, 400.0f);
    // 400 - 1000 would be negative, so the load stops at 0.
    craft->ReleaseReserve(1000.0f);
    EXPECT_EQ(craft->carriedLoad, 0.0f) << "never below 0";
}

TEST_F(VarnTitanCarry, TheLastDropLeavesNoRemainder) {
    CUnit* a = unitOf(0, 0.1f);
    CUnit* b = unitOf(0, 0.2f);
    ASSERT_TRUE(craft->PickUp(a));
    ASSERT_TRUE(craft->PickUp(b));
    craft->carriedLoad += 1e-3f;   // what rounding may leave
    // Takes the newest unit, b, and subtracts its 0.2. About 0.101 remains, the weight of a plus
    // the added error. The drop of a then sets the load to exactly 0, where subtracting would have
    // left the error behind.
    ASSERT_TRUE(craft->Drop({1.0f, 2.0f, 0.0f}, nullptr));
    EXPECT_GT(craft->carriedLoad, 0.0f);
    EXPECT_EQ(craft->carriedHead, a);
    ASSERT_TRUE(craft->Drop({1.0f, 2.0f, 0.0f}, nullptr));
    EXPECT_EQ(craft->carriedLoad, 0.0f);
    EXPECT_EQ(craft->carriedCount, 0);
    EXPECT_EQ(craft->carriedHead, nullptr);
    EXPECT_FALSE(craft->Drop({1.0f, 2.0f, 0.0f}, nullptr)) << "nothing left";
    // Both the craft and the control block note the step of the change, here the fixed 1000.
    EXPECT_EQ(craft->lastCarryChangeFrame, 1000);
    EXPECT_EQ(owner->control[0].specialTiming, 1000);
}

TEST_F(VarnTitanCarry, ADropDependsOnTheUnitsSpecialKind) {
    struct Case {
        const char* name;
        int         special;
        bool        placed;      // set down at the point, no longer carried, guarding it
        // A row with neither flag set stands for a unit that leaves the chain but keeps its
        // carried flag and is not set down.
        bool        destroyed;
    } cases[] = {
        {"plain", kUnitSpecialNone, true, false},
        {"artillery", kUnitSpecialArtillery, true, false},
        {"aegis", kUnitSpecialAegis, true, false},
        {"a booster only leaves the chain", kUnitSpecialBooster, false, false},
        {"bombs go off as big bombs", kUnitSpecialBombs, false, true},
    };
    const Vec3 point = {4.0f, 5.0f, 0.5f};
    for (const Case& c : cases) {
        CUnit* unit = unitOf(0, 100.0f);
        unit->UnitSpecial = c.special;
        unit->carryValue = 0.0f;   // a heading along +y
        ASSERT_TRUE(craft->PickUp(unit)) << c.name;
        // Only projectiles made after this count belong to the drop. A unit with bombs is expected
        // to release three.
        const int shots = projectileCount();
        ASSERT_TRUE(craft->Drop(point, nullptr)) << c.name;
        EXPECT_EQ(projectileCount() - shots, c.destroyed ? 3 : 0) << c.name << ": big bombs";
        // Goes from the last one down, so that removing a projectile does not shift the indices
        // still to be visited.
        for (int i = projectileCount() - 1; i >= shots; --i)
            destroyPlacedObject(projectileAt(i));
        EXPECT_EQ(craft->carriedHead, nullptr) << c.name;
        EXPECT_EQ(unit->carryNext[0], nullptr) << c.name;
        EXPECT_EQ(unit->IsDead(), c.destroyed) << c.name;
        EXPECT_EQ((unit->unitFlags & kUnitFlagCarried) == 0, c.placed) << c.name;
        EXPECT_EQ((unit->unitFlags & kUnitFlagGuardPointSet) != 0, c.placed) << c.name;
        if (c.placed) {
            EXPECT_EQ(unit->Position().x, point.x) << c.name;
            EXPECT_EQ(unit->Position().y, point.y) << c.name;
            EXPECT_EQ(unit->guardPoint.y, point.y) << c.name;
            // The second diagonal element is 1 when the unit is not turned about the vertical, as
            // its heading of 0 requires.
            EXPECT_NEAR(unit->worldMatrix.m[5], 1.0f, 1e-6f) << c.name << ": facing its heading";
        }
    }
}

TEST_F(VarnTitanCarry, APadDropTakesThePadsTurn) {
    CUnit* unit = unitOf(0, 100.0f);
    ASSERT_TRUE(craft->PickUp(unit));
    const Matrix4 pad = matRotationZ(90.0f);
    ASSERT_TRUE(craft->Drop({3.0f, 0.0f, 0.0f}, &pad));
    // A quarter turn makes the first element about 0 where an unturned unit has 1, so these two
    // checks tell the pad's turn from the unit's own heading. The place comes from the point that
    // is passed in.
    EXPECT_NEAR(unit->worldMatrix.m[0], pad.m[0], 1e-6f);
    EXPECT_NEAR(unit->worldMatrix.m[1], pad.m[1], 1e-6f);
    EXPECT_EQ(unit->Position().x, 3.0f);
}

// The pick-up search: which unit becomes the target, and what an enemy
// unit under the beam of an abducting craft gets.
TEST_F(VarnTitanCarry, ThePickUpSearchChoosesTheBestUnit) {
    // Names the unit a row expects, once for the plain pick-up target and once for the beam; the
    // two results are independent. The rows with a load start at 1000 of 1200: 300 more would
    // reach 1300 and is skipped, 100 more makes 1100 and fits.
    enum Want { kNone, kNear, kFar };
    struct Case {
        const char* name;
        bool        abduct;          // the Abduct passive at level 1
        int         nearSlot;        // 4 units away
        float       nearWeight;
        float       nearAbductRes;
        bool        nearIsMine;
        int         farSlot;         // 8 units away
        float       farWeight;
        bool        carrying;        // one unit of 1000 already carried
        Want        target;          // the plain pick-up target
        Want        beamed;          // the enemy under the beam
    } cases[] = {
        {"the nearer own unit", false, 0, 100.0f, 1.0f, false, 0, 100.0f, false, kNear, kNone},
        {"a mine counts as further away", false, 0, 100.0f, 1.0f, true, 0, 100.0f, false, kFar, kNone},
        {"an own unit that would overload is skipped", false, 0, 300.0f, 1.0f, false, 0, 100.0f, true, kFar, kNone},
        {"enemies are not searched without abduction", false, 1, 100.0f, 1.0f, false, 1, 100.0f, false, kNone, kNone},
        {"abduction beams the nearer enemy", true, 1, 100.0f, 1.0f, false, 1, 100.0f, false, kNone, kNear},
        {"abduction skips resistance 0", true, 1, 100.0f, 0.0f, false, 1, 100.0f, false, kNone, kFar},
        {"abduction still picks up own units", true, 1, 100.0f, 0.0f, false, 0, 100.0f, false, kFar, kNone},
        {"an overloading own unit under abduction", true, 0, 300.0f, 1.0f, false, 1, 100.0f, true, kNone, kFar},
    };
    for (const Case& c : cases) {
        // Empties the craft and clears the target and beam of the case before, so what is checked
        // below was set by this case's search.
        craft->Recycle();
        craft->abductTargetId = 0;
        craft->abductEventOn = 0;
        craft->passiveKind = c.abduct ? kPassiveAbduct : kPassiveNone;
        owner->def.AbilityPassiveSlot = 0;
        owner->abilities.level[0] = c.abduct ? 1 : 0;
        if (c.carrying) {
            CUnit* load = unitOf(0, 1000.0f, {50.0f, 50.0f, 0.0f});
            ASSERT_TRUE(craft->PickUp(load)) << c.name;
        }
        CUnit* nearUnit = unitOf(c.nearSlot, c.nearWeight, {4.0f, 0.0f, 0.0f});
        nearUnit->AbductRes = c.nearAbductRes;
        if (c.nearIsMine) {
            nearUnit->unitFlags |= kUnitFlagMine;
            // The mine bit alone is not enough for this row: the spent bit has to be clear, so
            // that the unit counts as a live mine.
            nearUnit->flags &= ~kObjMineSpent;
        }
        CUnit* farUnit = unitOf(c.farSlot, c.farWeight, {0.0f, -8.0f, 0.0f});
        CUnit* want = c.target == kNear ? nearUnit : c.target == kFar ? farUnit : nullptr;
        CUnit* beam = c.beamed == kNear ? nearUnit : c.beamed == kFar ? farUnit : nullptr;

        // The result reports a plain pick-up target only. When an enemy is merely beamed, the call
        // returns false and abductEventOn is 1.
        EXPECT_EQ(craft->AbductTick(1.0f / 60.0f), want != nullptr) << c.name;
        EXPECT_EQ(craft->abductTargetId, want != nullptr ? want->objectId : 0) << c.name;
        if (want != nullptr) {
            EXPECT_EQ(want->pickupHoverTick, 1000) << c.name;
        }
        EXPECT_EQ(craft->abductEventOn, beam != nullptr ? 1 : 0) << c.name;
        for (CUnit* unit : {nearUnit, farUnit}) {
            // The beamed unit is the one stamped with the current step. The other must not carry
            // the stamp.
            EXPECT_EQ(unit->abductTick == 1000, unit == beam) << c.name;
            unit->Destroy();   // out of the next case's search
        }
    }
}

TEST_F(VarnTitanCarry, ThePickUpSearchWaitsForEnergyAndTakesAHandedInTarget) {
    CUnit* unit = unitOf(0, 100.0f, {1.0f, 0.0f, 0.0f});
    craft->control->energy = 0.0f;
    craft->abductTargetId = 99;
    // The unit is 1 away and would be found, so the lack of energy is the reason for the refusal.
    // The old target 99 is cleared as well instead of being left standing.
    EXPECT_FALSE(craft->AbductTick(1.0f / 60.0f));
    EXPECT_EQ(craft->abductTargetId, 0);
    craft->control->energy = 10.0f;
    craft->control->transformLock = 1;
    EXPECT_FALSE(craft->AbductTick(1.0f / 60.0f)) << "a transform lock";
    craft->control->transformLock = 0;
    EXPECT_TRUE(craft->AbductTick(1.0f / 60.0f));
    EXPECT_EQ(craft->abductTargetId, unit->objectId);

    // An id handed in this way takes the place of the search result and is used up by the call, so
    // it counts for one tick.
    craft->pendingTargetId = 77;
    EXPECT_TRUE(craft->AbductTick(1.0f / 60.0f));
    EXPECT_EQ(craft->abductTargetId, 77);
    EXPECT_EQ(craft->pendingTargetId, 0);
}

TEST_F(VarnTitanCarry, PruningTakesDeadUnitsOut) {
    CUnit *a, *b, *c;
    ASSERT_NO_FATAL_FAILURE(carryThree(a, b, c));
    EXPECT_TRUE(craft->PruneCarried()) << "nothing dead";
    // Destroying marks the unit as dead but leaves the object and its links in place. It stays in
    // the chain until the pruning, which returns false when it took something out. The load goes
    // from 600 to 400.
    b->Destroy();
    EXPECT_FALSE(craft->PruneCarried());
    EXPECT_EQ(chain(craft, 0), (std::vector<CUnit*>{c, a}));
    EXPECT_EQ(craft->carriedCount, 2);
    EXPECT_FLOAT_EQ(craft->carriedLoad, 400.0f);
}

TEST_F(VarnTitanCarry, AUnitDeletedBehindTheCraftsBackLeavesTheChain) {
    CUnit *a, *b, *c;
    ASSERT_NO_FATAL_FAILURE(carryThree(a, b, c));
    CVarnTitan* echo = echoCraft();
    ASSERT_TRUE(echo->PickUp(b));

    // The fixture deletes what is in its list at the end, so the unit has to be taken out before
    // the test deletes it.
    units.erase(std::find(units.begin(), units.end(), b));
    delete b;
    EXPECT_EQ(chain(craft, 0), (std::vector<CUnit*>{c, a}));
    EXPECT_EQ(craft->carriedCount, 2);
    EXPECT_FLOAT_EQ(craft->carriedLoad, 400.0f);
    EXPECT_EQ(echo->carriedHead, nullptr) << "the echo's chain follows it too";
    EXPECT_EQ(echo->carriedCount, 0);
    EXPECT_EQ(echo->carriedLoad, 0.0f);

    // A unit that left the chain is no longer followed.
    ASSERT_TRUE(craft->Drop({0.0f, 0.0f, 0.0f}, nullptr));
    // The drop took the newest unit, c, out of the chain. Deleting it now must not lower the count
    // a second time.
    units.erase(std::find(units.begin(), units.end(), c));
    delete c;
    EXPECT_EQ(craft->carriedHead, a);
    EXPECT_EQ(craft->carriedCount, 1);
}

TEST_F(VarnTitanCarry, RecyclingRemovesThePrimarysUnitsAndOnlyClearsTheEchosChain) {
    CUnit* a = unitOf(0, 100.0f);
    CUnit* b = unitOf(0, 200.0f);
    CVarnTitan* echo = echoCraft();
    for (CUnit* unit : {a, b}) {
        ASSERT_TRUE(craft->PickUp(unit));
        ASSERT_TRUE(echo->PickUp(unit));
    }
    // The echo goes first, while the primary still carries both units, so that any effect on the
    // primary's chain or on the units would show.
    echo->Recycle();
    EXPECT_EQ(echo->carriedHead, nullptr);
    EXPECT_EQ(echo->carriedCount, 0);
    EXPECT_FALSE(a->IsDead() || b->IsDead()) << "the echo removes nothing from play";
    EXPECT_EQ(chain(craft, 0), (std::vector<CUnit*>{b, a}));

    craft->Recycle();
    EXPECT_EQ(craft->carriedHead, nullptr);
    EXPECT_EQ(craft->carriedLoad, 0.0f);
    EXPECT_TRUE(a->IsDead() && b->IsDead()) << "removed from play";
    EXPECT_EQ(a->carryNext[0], nullptr);
}

TEST_F(VarnTitanCarry, TheLossRefundsUnitsOfOtherSidesAndRemovesEveryUnit) {
    CUnit* own = unitOf(0, 100.0f);
    own->interestBank = 40;
    CUnit* foreign = unitOf(1, 100.0f);
    foreign->interestBank = 75;
    // Its bank of 30 must reach nobody, although its allied team is the enemy's: the enemy ends
    // with 75 and not 105.
    CUnit* orphan = unitOf(5, 100.0f);   // of a slot without a player
    orphan->alliedTeamID = 1;
    orphan->interestBank = 30;
    CVarnTitan* echo = echoCraft();
    for (CUnit* unit : {own, foreign, orphan}) {
        ASSERT_TRUE(craft->PickUp(unit));
        ASSERT_TRUE(echo->PickUp(unit));
    }
    craft->abductEventOn = 1;
    owner->credits = 0;
    enemy->credits = 0;

    // The echo is lost first: had it refunded too, the enemy's credits would already differ from 0
    // here.
    echo->OnLost();
    EXPECT_EQ(echo->carriedHead, nullptr);
    EXPECT_FALSE(own->IsDead() || foreign->IsDead() || orphan->IsDead()) << "the echo only clears its chain";
    EXPECT_EQ(enemy->credits, 0);

    craft->OnLost();
    EXPECT_EQ(enemy->credits, 75) << "the foreign unit's bank goes back to its player";
    EXPECT_EQ(owner->credits, 0) << "the own unit pays nothing back";
    EXPECT_TRUE(own->IsDead() && foreign->IsDead() && orphan->IsDead());
    EXPECT_EQ(craft->carriedHead, nullptr);
    EXPECT_EQ(craft->carriedCount, 0);
    EXPECT_EQ(craft->abductEventOn, 0) << "the abduct beam ends";
}

TEST_F(VarnTitanCarry, TheEchoTakesThePrimarysChain) {
    CUnit* a = unitOf(0, 100.0f);
    CUnit* b = unitOf(0, 200.0f);
    CVarnTitan* echo = echoCraft();
    for (CUnit* unit : {a, b})
        ASSERT_TRUE(craft->PickUp(unit));

    // The echo was behind: it takes load, count and chain.
    SEchoRecord behind;
    // The record still has its default values, which match neither the primary's load of 300 nor
    // its count of 2, so the call takes everything over.
    echo->reservedPickups = 1;
    echo->CopyCarryState(behind, craft);
    EXPECT_EQ(chain(echo, 1), (std::vector<CUnit*>{b, a}));
    EXPECT_FLOAT_EQ(echo->carriedLoad, 300.0f);
    EXPECT_EQ(echo->carriedCount, 2);
    EXPECT_EQ(echo->reservedPickups, 1) << "kept while a load is carried";

    // In step with another head: only the head is taken.
    CUnit* c = unitOf(0, 0.0f);
    ASSERT_TRUE(craft->Drop({0.0f, 0.0f, 0.0f}, nullptr));   // b
    ASSERT_TRUE(craft->PickUp(c));                            // weighs 0
    SEchoRecord inStep;
    // The record agrees with the primary's load and count and names b, the old head, so the head
    // is the one difference.
    inStep.carriedLoad = craft->carriedLoad;
    inStep.carriedCount = craft->carriedCount;
    inStep.firstCarried = b->objectId;
    echo->CopyCarryState(inStep, craft);
    // The echo's chain holds c alone, because c was never linked through the echo's link 1. The
    // load of 300 is the one from before, although the primary now carries 100.
    EXPECT_EQ(chain(echo, 1), std::vector<CUnit*>{c});
    EXPECT_FLOAT_EQ(echo->carriedLoad, 300.0f) << "load and count stay";

    // Nothing carried any more: the reservations go too.
    craft->Recycle();
    // With nothing left on the primary, the reservation that was kept above is dropped too.
    echo->CopyCarryState(inStep, craft);
    EXPECT_EQ(echo->carriedHead, nullptr);
    EXPECT_EQ(echo->carriedLoad, 0.0f);
    EXPECT_EQ(echo->reservedPickups, 0);
}

TEST_F(VarnTitanCarry, TheCarriedCoreIsFound) {
    EXPECT_EQ(craft->FindCarriedCore(), nullptr);
    CUnit* core = unitOf(0, 100.0f);
    core->unitFlags |= kUnitFlagCore;
    ASSERT_TRUE(craft->PickUp(core));
    // The unit picked up last becomes the head, so the search has to go past it to find the core.
    ASSERT_TRUE(craft->PickUp(unitOf(0, 100.0f)));
    EXPECT_EQ(craft->FindCarriedCore(), core);
}

}  // namespace
