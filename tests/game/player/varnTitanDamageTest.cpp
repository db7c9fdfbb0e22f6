// Hits on a craft: who takes none, the special's soaks, the damage kinds,
// the owner's factors, and the kill with its stats, event feed and the
// spectator camera.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/eventFeed.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/projectile.h"
#include "game/units/splashDamage.h"
#include "game/units/unit.h"
#include "tests/game/units/unitTestFixtures.h"

namespace {

// Each test strikes the victim's craft, either through Hit or through a splash blast, and reads
// the outcome from the owning player: hull, energy, death and counters. SetUp gives two players on
// opposing teams 100 hull and 100 energy, so an expected value is simply 100 less the scaled hit.
// The table tests reuse one world for their rows, so they put back whatever state an earlier row
// may have changed before they strike again. Kills are also followed into the event feed and the
// console queue, which are global and are cleared between uses.
enum : int {
    kKilledCraft = 10, kKilledInAir = 11, kKilledOnGround = 12, kSwordDeflected = 31,
    kDiedToHuman = 77, kDiedToUnit = 80, kDamageDealt = 88, kKillHuman = 116, kCarryKillHuman = 128,
};

class CraftDamage : public test_units::UnitWorld {
protected:
    void SetUp() override {
        reset();
        test_units::loadCatalogueText(test_units::combatCatalogue() +
                                      test_units::typeBlock("Cargo", kUnitCategoryCombat, "killValue 3\n"));
        eventFeedResetForTest();
        consoleCancelAll();
        setNetConnectionState(false, false);
        inGame = true;
        // The tests below take a zero lastHitFrame or stasisFrame to mean that nothing happened,
        // so the step count starts well away from zero.
        stepCounter = 500;
        victim = addPlayer(0);
        killer = addPlayer(1);
        for (CPlayer* p : {victim, killer}) {
            p->def.HullMaxStrength = 100.0f;
            p->def.FuelCapacity = 100.0f;
            p->hullPoints = 100.0f;
            p->control[0].energy = 100.0f;
        }
        craft = giveCraft(0, {0.0f, 0.0f, 0.0f});
        // The craft works on its owner's own control block, so energy drained by a soak can be
        // read back from victim->control[0].
        craft->control = &victim->control[0];
        craft->flying = 0;
        // Ten units along +y from the victim's craft, which makes Hit's default direction of -y a
        // shot coming from here.
        killerCraft = giveCraft(1, {0.0f, 10.0f, 0.0f});
        killerCraft->control = &killer->control[0];
    }
    void TearDown() override {
        // The kill test hangs units on the craft. The head is cleared before the base class takes
        // the world down, and this also runs when an assertion ended the test early.
        craft->carriedHead = nullptr;
        consoleCancelAll();
        setNetConnectionState(false, false);
        UnitWorld::TearDown();
    }
    // A hit travelling along `direction` from the killer (or nobody).
    bool Hit(float amount, int kind, bool byKiller, const Vec3& direction = {0.0f, -1.0f, 0.0f}) {
        // The vector is the way the hit travels, not the way to its source, so a frontal hit runs
        // against the craft's facing. The result is TakeDamage's own: true when the hit killed,
        // false when the craft survived or took nothing.
        CDamageInfo info;
        info.vector = direction;
        const Vec3 at = craft->Position();
        return craft->TakeDamage(amount, &at, &info, kind, byKiller ? damageSourceOf(killer) : nullptr, nullptr);
    }
    static int FeedEntries() { return static_cast<int>(eventFeedEntries().size()); }
    static bool Queued(const char* line) {
        // Entries that are no longer live are passed over, and the text must match in full.
        for (const CPendingCmd* cmd : consolePendingQueue()) {
            if (cmd->IsLive() && std::string(cmd->text) == line)
                return true;
        }
        return false;
    }

    CPlayer*    victim      = nullptr;
    CPlayer*    killer      = nullptr;
    CVarnTitan* craft       = nullptr;
    CVarnTitan* killerCraft = nullptr;
};

// The live primary is the control row: 40 off 100 leaves 60, which shows that the same hit does
// land once none of the three exemptions applies. It returns false as well, because the craft
// survives.
TEST_F(CraftDamage, NoDamageForInactiveSecondAndAfterTheMatchWinningCrafts) {
    struct Case {
        const char* name;
        bool        dead;
        bool        second;
        bool        matchOverWonByVictim;
        float       hull;
    } cases[] = {
        {"live primary", false, false, false, 60.0f},
        {"dead owner", true, false, false, 100.0f},
        {"second craft", false, true, false, 100.0f},
        {"winner after the match", false, false, true, 100.0f},
    };
    for (const Case& c : cases) {
        victim->hullPoints = 100.0f;
        victim->dead = c.dead;
        victim->control[0].isSecondCraft = c.second ? 1 : 0;
        // The exemption needs both halves, a match that has ended and a winning team equal to the
        // victim's. The other rows go back to a running match with no winner.
        inGame = !c.matchOverWonByVictim;
        matchEconomy().winningTeam = c.matchOverWonByVictim ? victim->team : -1;
        EXPECT_FALSE(Hit(40.0f, kDamageKindQuorvelShot, false)) << c.name;
        EXPECT_EQ(victim->hullPoints, c.hull) << c.name;
    }
}

// The two stages multiply. The ability scalar of 0.5 first cuts 100 to 50, then 0.2 of that, 10,
// comes off the hull and 0.4 of it, 20, off the energy, leaving 90 and 80.
TEST_F(CraftDamage, ShieldSoakTurnsAHundredIntoTenAndDrainsEnergy) {
    craft->flying = 1;
    craft->airSpecialKind = kAbilityShield;
    craft->specialActive = 1;
    victim->def.AbilityShieldScalars = {0.5f};
    victim->def.ShieldDamageSoak = 0.2f;
    victim->def.ShieldEnergySoak = 0.4f;
    Hit(100.0f, kDamageKindQuorvelShot, false);
    EXPECT_FLOAT_EQ(victim->hullPoints, 90.0f);
    EXPECT_FLOAT_EQ(victim->control[0].energy, 100.0f - 0.4f * 50.0f);
}

// The limit is a cosine of 0.5, or 60 degrees either side of the facing. At 50 degrees the cosine
// is about 0.64 and the hit is soaked: the hull loses 0.2 * 40 = 8 and the energy 0.05 * 40 = 2.
// At 70 degrees it is about 0.34, so all 40 reach the hull and no energy is spent.
TEST_F(CraftDamage, SwordSoaksOnlyHitsFromTheFront) {
    struct Case {
        const char* name;
        float       degreesOff;
        float       hull;
        float       energy;
        int         deflected;
    } cases[] = {
        {"50 degrees off the facing", 50.0f, 100.0f - 0.2f * 40.0f, 100.0f - 0.05f * 40.0f, 1},
        {"70 degrees off the facing", 70.0f, 60.0f, 100.0f, 0},
        {"from behind", 180.0f, 60.0f, 100.0f, 0},
    };
    for (const Case& c : cases) {
        victim->hullPoints = 100.0f;
        victim->control[0].energy = 100.0f;
        victim->record.counters[kSwordDeflected] = 0;
        craft->groundSpecialKind = kAbilitySword;
        craft->specialActive = 1;
        // With a length of 3, an unscaled dot product at 70 degrees would be about 1.03 and pass
        // the 0.5 limit, so that row fails if the facing is not normalised first.
        craft->facingDirection = {0.0f, 3.0f, 0.0f};   // not normalised on purpose
        victim->def.ShieldDamageSoak_FacingArcMinDot = 0.5f;
        victim->def.ShieldDamageSoak_ConvToDamage = 0.2f;
        victim->def.ShieldDamageSoak_ConvToEnergy = 0.05f;
        // The shot comes from the direction `degreesOff` from the facing.
        const float r = c.degreesOff * 3.14159265f / 180.0f;
        // Both parts are negated because the vector points along the shot's travel. At 0 degrees
        // it would be (0, -1, 0), straight against the +y facing.
        Hit(40.0f, kDamageKindQuorvelShot, false, {-std::sin(r), -std::cos(r), 0.0f});
        EXPECT_NEAR(victim->hullPoints, c.hull, 1e-4f) << c.name;
        EXPECT_NEAR(victim->control[0].energy, c.energy, 1e-4f) << c.name;
        EXPECT_EQ(victim->record.counters[kSwordDeflected], c.deflected) << c.name;
    }
}

// A blast hands the craft the point one unit toward it: the sword judges
// the side from the craft to that point, wherever the craft stands on the
// map (here far from the origin, which lies ahead and to the left).
TEST_F(CraftDamage, SwordSoaksBlastsFromTheFrontWhereverTheCraftStands) {
    // From here the origin lies at a cosine of about 0.83 to the facing, inside the 0.5 limit. A
    // check that measured toward the origin instead of the blast would therefore soak the rows
    // from behind and from the side, and they would fail.
    const Vec3 where = {200.0f, -300.0f, 0.0f};
    const struct {
        const char* name;
        Vec3        blastOffset;   // from the craft, which faces +y
        bool        soaked;
    } cases[] = {
        {"a blast in front", {0.0f, 3.0f, 0.0f}, true},
        {"a blast in front and above", {0.0f, 3.0f, 1.0f}, true},
        {"a blast from behind", {0.0f, -3.0f, 0.0f}, false},
        {"a blast from the side", {3.0f, 0.0f, 0.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        craft->SetPosition(where);
        victim->hullPoints = 100.0f;
        victim->control[0].energy = 100.0f;
        victim->record.counters[kSwordDeflected] = 0;
        craft->groundSpecialKind = kAbilitySword;
        craft->specialActive = 1;
        craft->facingDirection = {0.0f, 1.0f, 0.0f};
        victim->def.ShieldDamageSoak_FacingArcMinDot = 0.5f;
        victim->def.ShieldDamageSoak_ConvToDamage = 0.2f;
        victim->def.ShieldDamageSoak_ConvToEnergy = 0.05f;
        const Vec3 blast = where + c.blastOffset;
        // The blasts go off 3 to about 3.16 units away, and the expected hulls count on the full
        // 40 arriving at that distance. The assertion ends the test if the blast does not report
        // exactly one hit.
        ASSERT_EQ(applySplashDamage(blast, 40.0f, 5.0f, 10.0f, killer->team, false, kDamageKindQuorvelShot, nullptr,
                                    nullptr, 0.0f, 0),
                  1);
        EXPECT_NEAR(victim->hullPoints, c.soaked ? 100.0f - 0.2f * 40.0f : 60.0f, 1e-4f);
        EXPECT_EQ(victim->record.counters[kSwordDeflected], c.soaked ? 1 : 0);
    }
}

// Each row starts from a hit of 20. The power sword's 1.5 makes it 30, and the owner's factor of
// 0.5 makes it 10. EMP costs a walking and a flying craft the same hull, but only the walking one
// goes into stasis.
TEST_F(CraftDamage, KindsAndFactorsScaleTheHit) {
    struct Case {
        const char* name;
        int         kind;
        bool        flying;
        float       reduce;       // the owner's damage-taken factor
        float       hull;
        bool        stasis;
    } cases[] = {
        {"plain", kDamageKindQuorvelShot, false, 1.0f, 80.0f, false},
        {"power sword", kDamageKindPowerSword, false, 1.0f, 70.0f, false},
        {"item reduction", kDamageKindQuorvelShot, false, 0.5f, 90.0f, false},
        {"EMP walking", kDamageKindEMP, false, 1.0f, 80.0f, true},
        {"EMP flying", kDamageKindEMP, true, 1.0f, 80.0f, false},
        {"nothing left", kDamageKindQuorvelShot, false, 0.0f, 100.0f, false},
    };
    for (const Case& c : cases) {
        victim->hullPoints = 100.0f;
        victim->stasisFrame = 0;
        // The scalar belongs to the victim's definition and is set for every row, so the plain row
        // also shows that other kinds ignore it.
        victim->def.DmgScalarPowerSword = 1.5f;
        victim->totalStats.damageReduceBonus = c.reduce;
        craft->flying = c.flying ? 1 : 0;
        craft->lastHitFrame = 0;
        Hit(20.0f, c.kind, false);
        EXPECT_FLOAT_EQ(victim->hullPoints, c.hull) << c.name;
        EXPECT_EQ(victim->stasisFrame != 0, c.stasis) << c.name;
        // A hit reduced to nothing must not count as a hit: the row with factor 0 leaves the stamp
        // at zero.
        EXPECT_EQ(craft->lastHitFrame != 0, c.hull != 100.0f) << c.name;
    }
}

TEST_F(CraftDamage, KillsWithoutAnAttackerByKind) {
    struct Case {
        const char* name;
        int         kind;
        int         feedEntries;
        int         stat;
    } cases[] = {
        {"kill plane", -1, 0, -1},
        {"unit shell", kDamageKindUnitArtillery, 1, kDiedToUnit},
        {"mine", kDamageKindMine, 1, 79},
        {"self-destruct blast", kDamageKindSelfDestruct, 1, 81},
    };
    for (const Case& c : cases) {
        // A dead owner takes no damage, so without this the second row's hit would do nothing.
        victim->dead = false;
        victim->hullPoints = 10.0f;
        eventFeedResetForTest();
        for (int& counter : victim->record.counters)
            counter = 0;
        EXPECT_TRUE(Hit(20.0f, c.kind, false)) << c.name;
        EXPECT_TRUE(victim->dead) << c.name;
        EXPECT_EQ(FeedEntries(), c.feedEntries) << c.name;
        // Summing the three death counters shows that a kill raised only the one for its kind, and
        // that kind -1 raised none of them.
        int counted = 0;
        for (int id : {static_cast<int>(kDiedToUnit), 79, 81})
            counted += victim->record.counters[id];
        EXPECT_EQ(counted, c.stat < 0 ? 0 : 1) << c.name;
        if (c.stat >= 0) {
            EXPECT_EQ(victim->record.counters[c.stat], 1) << c.name;
        }
    }
}

TEST_F(CraftDamage, KillerCountsCarriedKillValuesAndTheVictimItsDeath) {
    CUnit* first = addUnit(0, {0.0f, 0.0f, 0.0f}, "Cargo");
    CUnit* second = addUnit(0, {0.0f, 0.0f, 0.0f}, "Cargo");
    craft->carriedHead = first;
    // The load is a chain from carriedHead through carryNext[0]. Both units have a killValue of 3,
    // so the killer's carry counter must reach 6, which it does only if the walk goes past the
    // head.
    first->carryNext[0] = second;
    victim->hullPoints = 30.0f;
    symSet("P_Name0", "victim");
    symSet("P_Name1", "killer");

    EXPECT_TRUE(Hit(50.0f, kDamageKindQuorvelShot, true));
    // The link between the units is cut here because TearDown clears only the craft's head
    // pointer.
    first->carryNext[0] = nullptr;
    EXPECT_EQ(killer->record.counters[kCarryKillHuman], 6);
    EXPECT_EQ(killer->record.counters[kKilledCraft], 1);
    EXPECT_EQ(killer->record.counters[kKilledOnGround], 1);
    EXPECT_EQ(killer->record.counters[kKilledInAir], 0);
    EXPECT_EQ(killer->record.counters[kKillHuman], 1);
    EXPECT_EQ(killer->record.counters[119], 1) << "the victim was carrying";
    // The damage counter takes the whole hit of 50, although only 30 hull was left.
    EXPECT_EQ(killer->record.counters[kDamageDealt], 50);
    EXPECT_EQ(victim->record.counters[kDiedToHuman], 1);
    const std::vector<EventFeedEntry>& feed = eventFeedEntries();
    ASSERT_EQ(feed.size(), 1u);
    EXPECT_EQ(feed[0].kind, 0);
    EXPECT_EQ(feed[0].team, 1);
    EXPECT_EQ(feed[0].textA, "killer");
    EXPECT_EQ(feed[0].textB, "victim");
    EXPECT_EQ(killer->killStreak.lifeKills, 1);
}

// The victim is player 0 and the killer player 1, so the camera moves only when player 0 is being
// watched. All rows use the same damage kind, which shows that the attacker, not the kind, decides
// between the killer's number and nearestEnemy.
TEST_F(CraftDamage, SpectatorCameraFollowsTheKillOfTheWatchedPlayer) {
    struct Case {
        const char* name;
        bool        spectating;
        bool        byKiller;
        int         watched;
        const char* line;
    } cases[] = {
        {"killed by a player", true, true, 0, "camera watch 1"},
        {"killed by a unit", true, false, 0, "camera watch nearestEnemy"},
        {"another player watched", true, true, 1, nullptr},
        {"playing, not spectating", false, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        consoleCancelAll();
        victim->dead = false;
        victim->hullPoints = 10.0f;
        setNetConnectionState(c.spectating, c.spectating);
        watchedPlayer = c.watched;
        Hit(20.0f, kDamageKindUnitArtillery, c.byKiller);
        // Both possible lines are looked for, so a row that expects no command fails on either of
        // them.
        const bool any = Queued("camera watch 1") || Queued("camera watch nearestEnemy");
        if (c.line == nullptr)
            EXPECT_FALSE(any) << c.name;
        else
            EXPECT_TRUE(Queued(c.line)) << c.name;
    }
}

}  // namespace
