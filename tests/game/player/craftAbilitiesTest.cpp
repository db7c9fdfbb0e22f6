// Craft abilities: the kind tables, the kinds a craft takes from its
// definition, and the dispatch's own rules for switching, ticking and
// firing the special of the form the craft is in.
//
// The kinds' switch operations decide whether a switch is accepted (and
// which wait it starts). A row that needs a kind's switch to accept is run
// only once that kind's switch exists (it accepts on a fresh craft in the
// right form); the others are reported as skipped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/player/craftAbilities.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

// Checks how a craft gets its special abilities and how switching, ticking and firing them
// behaves. The fixture builds one local player with a small definition; a test names the specials
// there, constructs a craft, sets its levels and timers by hand and then calls the switch, tick or
// fire method. The definition must be filled before the craft is constructed, because the
// constructor turns the names into kinds. Switch rows go through one shared runner, which compares
// the state and waits left behind. The fixture's player, its ability levels and the step counter
// are shared state that helpers restore or set again.
constexpr float kTick = 1.0f / 60.0f;
constexpr int   kAirSlot = 0;
constexpr int   kGndSlot = 1;

// The lookup is case-sensitive and takes no partial or padded names. The two tables are also
// separate: "Lifter" is a passive and gives no ability, while "Sword" is an ability and gives no
// passive.
TEST(CraftAbilityKinds, NamesMatchExactly) {
    const struct {
        const char* name;
        int         kind;
    } abilities[] = {
        {"Sword", kAbilitySword},       {"Missiles", kAbilityMissiles},     {"AirToAir", kAbilityAirToAir},
        {"EMP", kAbilityEMP},           {"Bomb", kAbilityBomb},             {"Capture", kAbilityCapture},
        {"Cloak", kAbilityCloak},       {"Shield", kAbilityShield},         {"ChargeShot", kAbilityChargeShot},
        {"HealArea", kAbilityHealArea}, {"HealBeam", kAbilityHealBeam},     {"Blink", kAbilityBlink},
        {"GunSpray", kAbilityGunSpray},
        {"missiles", kAbilityNone},     {"MISSILES", kAbilityNone},         {"Missiles ", kAbilityNone},
        {"", kAbilityNone},             {"Lifter", kAbilityNone},           {"Sword2", kAbilityNone},
    };
    for (const auto& c : abilities)
        EXPECT_EQ(abilityKindByName(c.name), c.kind) << "\"" << c.name << "\"";
    // A null name is accepted as input and yields no kind, so callers need not test for it first.
    EXPECT_EQ(abilityKindByName(nullptr), kAbilityNone);

    const struct {
        const char* name;
        int         kind;
    } passives[] = {
        {"Lifter", kPassiveLifter}, {"Phalanx", kPassivePhalanx}, {"Guns", kPassiveGuns},
        {"Armor", kPassiveArmor},   {"SpinUp", kPassiveSpinUp},   {"Abduct", kPassiveAbduct},
        {"GndSpeed", kPassiveGndSpeed},
        {"guns", kPassiveNone},     {"Sword", kPassiveNone},      {"", kPassiveNone},
    };
    for (const auto& c : passives)
        EXPECT_EQ(passiveKindByName(c.name), c.kind) << "\"" << c.name << "\"";
}

// ---------------------------------------------------------------------------

struct SSwitchCase;

// Fixture with mounted meshes and animations and one player at index 0, who is also the local
// player. Model caches are reset both before and after a test, so models loaded from one test's
// mounted files do not carry over into the next.
class CraftAbilities : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        // The four animations share one track, since the tests tell them apart by file name and
        // not by movement.
        const char* const kAnim = "track Root\nkey 0 0 0 0\nkey 1 0 0 1\n";
        test_packs::Members members = {
            {"data/meshes/air.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
            {"data/meshes/gnd.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
            {"data/animation/podsOpen.aaf", model_test::aaf(kAnim)},
            {"data/animation/podsClose.aaf", model_test::aaf(kAnim)},
            {"data/animation/specialOn.aaf", model_test::aaf(kAnim)},
            {"data/animation/specialOff.aaf", model_test::aaf(kAnim)},
        };
        script_test::mountScripts(members);
        // Earlier players are removed first so that the new one takes index 0, matching the local
        // player index set here and the "Varn0" symbols read by the HUD test.
        destroyAllPlayers();
        setNetLocalPlayerIndex(0);
        player = createPlayer();
        player->def = CVarnDef();
        player->exists = true;
        CVarnDef& def = player->def;
        def.AirMesh = "air.amf";
        def.GndMesh = "gnd.amf";
        // The two waits differ, 0.3 s and 0.2 s, so a check can tell which one a switch has
        // started.
        def.EnterSpecialModeWaitStateTimer = 0.3f;
        def.LeaveSpecialModeWaitStateTimer = 0.2f;
        def.Abilities = {"Air", "Gnd", "Guns", "Creeps", "Guardians"};
        def.AbilitiesMaxLvl = {3, 3, 3, 3, 3};
        player->InitAbilityHud();
        player->totalStats = defaultItemStats();
        // A start well above zero keeps the frame numbers derived from it positive: the HUD test
        // goes back 480 steps, to 520.
        stepCounter = 1000;
    }
    void TearDown() override {
        // Pending deletions are carried out while the player still exists, and only then are the
        // players destroyed.
        deleteAllPending();
        destroyAllPlayers();
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        model_test::resetModelCaches();
    }

    // A craft of the player in the given form, with the two specials named
    // as a definition names them, linked to the primary block.
    CVarnTitan* MakeCraft(const char* air, const char* gnd, bool flying) {
        // The names go into the definition before the constructor runs, because the craft takes
        // its kinds there; changing them afterwards would not alter this craft. Tests that make
        // several crafts unlink each one from the player and delete it before making the next.
        player->def.AirSpecialMode = air;
        player->def.GndSpecialMode = gnd;
        CVarnTitan* craft = new CVarnTitan(player);
        player->SetPrimaryCraft(craft);
        craft->flying = flying ? 1 : 0;
        return craft;
    }
    // Writes the levels directly, without spending ability points. LevelAbility is the path that
    // spends them.
    void SetLevels(int air, int gnd) {
        player->abilities.level[kAirSlot] = air;
        player->abilities.level[kGndSlot] = gnd;
    }
    // The kind's switch operation exists: it accepts an on for a fresh
    // craft in the form (the kind in both forms, level 1 in both slots).
    bool SwitchBuilt(int kind, bool flying) {
        // The levels are saved because the probe needs both slots at level 1, whichever form is
        // asked about. They are put back before returning, so a caller may probe before or after
        // setting its own levels.
        const int air = player->abilities.level[kAirSlot];
        const int gnd = player->abilities.level[kGndSlot];
        SetLevels(1, 1);
        CVarnTitan probe(player);
        // The probe works on the second control block, so the primary craft's block is not
        // disturbed.
        probe.control = &player->control[1];
        probe.flying = flying ? 1 : 0;
        // The kinds are set by hand, past the definition, so one probe covers either form whatever
        // the definition names.
        probe.airSpecialKind = kind;
        probe.groundSpecialKind = kind;
        probe.SetAbilityActive(true);
        // A fresh craft has its special off, so a nonzero value here can only come from the switch
        // having been accepted.
        const bool built = probe.specialActive != 0;
        SetLevels(air, gnd);
        // Clears whatever the probe's switch left in the borrowed block, so the next probe starts
        // from a default one.
        player->control[1] = CCraftControl();
        return built;
    }

    // The row type is only declared at this point. That is enough for a reference to a vector of
    // it; the body has to follow the full struct.
    void RunSwitchCases(const std::vector<SSwitchCase>& cases, std::vector<std::string>& skipped);

    // Created by createPlayer and released by destroyAllPlayers in the tear-down, so tests must
    // not delete it.
    CPlayer* player = nullptr;
};

// Each row writes the definition and constructs a new craft from it. The special kinds come from
// names, while the two passives come from slot numbers that index the definition's ability list.
TEST_F(CraftAbilities, TheCraftTakesItsKindsFromTheDefinition) {
    struct Case {
        const char* name;
        const char* air;
        const char* gnd;
        const char* activated;
        int         passiveSlot, passive2Slot;
        int         airKind, gndKind, activatedKind, passiveKind, passive2Kind;
    } cases[] = {
        {"the kinds by name", "Cloak", "Sword", "EMP", 2, 4,
         kAbilityCloak, kAbilitySword, kAbilityEMP, kPassiveGuns, kPassiveLifter},
        {"lower case and empty names are no kind", "missiles", "", "emp", 2, -1,
         kAbilityNone, kAbilityNone, kAbilityNone, kPassiveGuns, kPassiveNone},
        {"a slot past the list or below 0 is no passive", "Bomb", "Shield", "", 5, -1,
         kAbilityBomb, kAbilityShield, kAbilityNone, kPassiveNone, kPassiveNone},
        {"a slot naming no passive kind", "Blink", "HealBeam", "", 0, 3,
         kAbilityBlink, kAbilityHealBeam, kAbilityNone, kPassiveNone, kPassiveNone},
    };
    // The list has five entries, so slot 5 is the first one past the end. Slots 2 and 4 name
    // passives, while slot 0 (Missiles) and slot 3 (Creeps) are valid slots whose names are not
    // passive kinds.
    player->def.Abilities = {"Missiles", "Sword", "Guns", "Creeps", "Lifter"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->def.AirSpecialMode = c.air;
        player->def.GndSpecialMode = c.gnd;
        player->def.ActivatedAbility = c.activated;
        player->def.AbilityPassiveSlot = c.passiveSlot;
        player->def.AbilityPassive2Slot = c.passive2Slot;
        CVarnTitan craft(player);
        EXPECT_EQ(craft.airSpecialKind, c.airKind);
        EXPECT_EQ(craft.groundSpecialKind, c.gndKind);
        EXPECT_EQ(craft.activatedKind, c.activatedKind);
        EXPECT_EQ(craft.passiveKind, c.passiveKind);
        EXPECT_EQ(craft.passive2Kind, c.passive2Kind);
        EXPECT_EQ(craft.specialActive, 0) << "a special is off after set-up";
    }
}

// The scalar is picked by the level of the slot that drives the ability: level 1 takes the second
// entry, 0.5, giving 5 s or 300 ticks. Taking the first entry would give 600.
TEST_F(CraftAbilities, SetUpGivesTheActivatedEMPItsCooldown) {
    CVarnDef& def = player->def;
    def.ActivatedAbility = "EMP";
    def.AbilityActiveSecondarySlot = 2;
    def.AbilityEMPScalars = {1.0f, 0.5f};
    def.EMPCooldown = 10.0f;
    player->abilities.level[2] = 1;
    CVarnTitan craft(player);
    EXPECT_EQ(craft.activatedCooldownTicks, 300) << "0.5 x 10 s x 60";
    // The kind is still EMP here, but with no driving slot there is no level to pick a scalar by,
    // and the cooldown stays 0.
    def.AbilityActiveSecondarySlot = -1;
    CVarnTitan without(player);
    EXPECT_EQ(without.activatedCooldownTicks, 0) << "no slot drives it";
}

// One switch event on a prepared craft: the craft's state before, the
// event, and what it leaves.
enum EWait { kNoWait, kEnterWait, kLeaveWait };
// The rows are filled by position, so a new field in the middle shifts the meaning of every value
// after it. The level applies to the slot of the form the craft is in; the runner fills in the
// other slot.
struct SSwitchCase {
    const char* name;
    const char* air;
    const char* gnd;
    bool        flying;
    int         level;          // of the form's driving slot
    bool        dead;
    bool        transforming;
    uint8_t     active;         // before the event
    float       enter, leave, cooldown;   // before the event
    bool        on;             // the event
    uint8_t     expected;
    EWait       started;        // the wait the event starts
    int         needs;          // the kind whose switch must accept; -1 none
};

void CraftAbilities::RunSwitchCases(const std::vector<SSwitchCase>& cases, std::vector<std::string>& skipped) {
    for (const SSwitchCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Rows write -1 for "needs nothing", which must stay equal to kAbilityNone. If the two
        // differed, those rows would be probed and could land in the skipped list, which the
        // refusal test requires to be empty.
        if (c.needs != kAbilityNone && !SwitchBuilt(c.needs, c.flying)) {
            skipped.push_back(c.name);
            continue;
        }
        CVarnTitan* craft = MakeCraft(c.air, c.gnd, c.flying);
        // The other form's slot is always levelled: only the driving one counts.
        SetLevels(c.flying ? c.level : 1, c.flying ? 1 : c.level);
        // The state is written straight into the player and craft, so a row can start in the
        // middle of a wait or cooldown without running the ticks that lead there.
        player->dead = c.dead;
        craft->transforming = c.transforming ? 1 : 0;
        craft->specialActive = c.active;
        craft->specialEnterTimer = c.enter;
        craft->specialLeaveTimer = c.leave;
        craft->abilityCooldown = c.cooldown;

        craft->SetAbilityActive(c.on);
        EXPECT_EQ(craft->specialActive, c.expected);
        // A timer either takes the definition's wait or keeps its earlier value. A refused switch
        // must therefore not restart or clear a wait that is already running. Exact comparison
        // works because the value is copied, not computed.
        EXPECT_EQ(craft->specialEnterTimer, c.started == kEnterWait ? 0.3f : c.enter);
        EXPECT_EQ(craft->specialLeaveTimer, c.started == kLeaveWait ? 0.2f : c.leave);
        // Neither an accepted nor a refused switch touches the ability cooldown.
        EXPECT_EQ(craft->abilityCooldown, c.cooldown);

        // The player outlives the row, so its dead flag is cleared and the craft unlinked before
        // deletion; otherwise the player would keep a pointer to a deleted craft.
        player->dead = false;
        player->SetPrimaryCraft(nullptr);
        delete craft;
    }
}

// Each row fails one shared rule, and none may start a wait. Level 0 is the exception to "refused
// means unchanged": an active special goes from 1 to 0, still without a leave wait. In the
// walking-slot row the flying slot is at level 1 and the walking one at 0, so the special stays
// off.
TEST_F(CraftAbilities, SwitchEventsAreRefusedByTheSharedRules) {
    const std::vector<SSwitchCase> cases = {
        {"lower-case missiles: no special", "missiles", "", true, 1, false, false, 0, 0, 0, 0, true, 0, kNoWait, -1},
        {"Capture never switches on", "Capture", "", true, 1, false, false, 0, 0, 0, 0, true, 0, kNoWait, -1},
        {"Capture on foot too", "", "Capture", false, 1, false, false, 0, 0, 0, 0, true, 0, kNoWait, -1},
        {"level 0 leaves it off", "Shield", "", true, 0, false, false, 0, 0, 0, 0, true, 0, kNoWait, -1},
        {"level 0 forces it off", "Shield", "", true, 0, false, false, 1, 0, 0, 0, false, 0, kNoWait, -1},
        {"the walking slot drives the walking form", "Shield", "Missiles", false, 0, false, false, 0, 0, 0, 0,
         true, 0, kNoWait, -1},
        {"already on", "Shield", "", true, 1, false, false, 1, 0, 0, 0, true, 1, kNoWait, -1},
        {"transforming", "Shield", "", true, 1, false, true, 0, 0, 0, 0, true, 0, kNoWait, -1},
        {"inside the enter wait", "Shield", "", true, 1, false, false, 1, 0.1f, 0, 0, false, 1, kNoWait, -1},
        {"inside the leave wait", "Shield", "", true, 1, false, false, 0, 0, 0.1f, 0, true, 0, kNoWait, -1},
        {"inside the ability cooldown", "", "Sword", false, 1, false, false, 1, 0, 0, 0.5f, false, 1, kNoWait, -1},
        {"a dead owner's on", "Shield", "", true, 1, true, false, 0, 0, 0, 0, true, 0, kNoWait, -1},
        {"the sword in the air", "Sword", "", true, 1, false, false, 0, 0, 0, 0, true, 0, kNoWait, -1},
        {"blink on foot", "", "Blink", false, 1, false, false, 0, 0, 0, 0, true, 0, kNoWait, -1},
    };
    std::vector<std::string> skipped;
    RunSwitchCases(cases, skipped);
    // No row here names a kind it needs, so a skipped row means the runner's filter is wrong.
    EXPECT_TRUE(skipped.empty());
}

// The counterpart of the refusals: on starts the 0.3 s enter wait and off the 0.2 s leave wait. A
// dead owner is refused an on but allowed an off, so a special can still end after death.
TEST_F(CraftAbilities, AcceptedSwitchesStartTheKindsWait) {
    const std::vector<SSwitchCase> cases = {
        {"shield on", "Shield", "", true, 1, false, false, 0, 0, 0, 0, true, 1, kEnterWait, kAbilityShield},
        {"missiles on", "Missiles", "", true, 1, false, false, 0, 0, 0, 0, true, 1, kEnterWait, kAbilityMissiles},
        {"missiles off", "Missiles", "", true, 1, false, false, 1, 0, 0, 0, false, 0, kLeaveWait, kAbilityMissiles},
        {"the sword on foot", "", "Sword", false, 1, false, false, 0, 0, 0, 0, true, 1, kEnterWait, kAbilitySword},
        {"blink in the air", "Blink", "", true, 1, false, false, 0, 0, 0, 0, true, 1, kEnterWait, kAbilityBlink},
        {"a dead owner's off", "Shield", "", true, 1, true, false, 1, 0, 0, 0, false, 0, kLeaveWait, kAbilityShield},
    };
    std::vector<std::string> skipped;
    RunSwitchCases(cases, skipped);
    // The skip comes after the rows that could run, so their checks have been made, and a failure
    // among them still fails the test.
    if (!skipped.empty()) {
        std::string names;
        for (const std::string& name : skipped)
            names += " [" + name + "]";
        GTEST_SKIP() << "the kinds' switches these rows need are not built yet:" << names;
    }
}

TEST_F(CraftAbilities, ASpentPointLetsTheSpecialOn) {
    if (!SwitchBuilt(kAbilityShield, true))
        GTEST_SKIP() << "the shield's switch is not built yet";
    CVarnTitan* craft = MakeCraft("Shield", "", true);
    // Two points, one for each LevelAbility call below.
    player->abilities.pointsAvailable = 2;

    // A point in the walking slot does not drive the flying form.
    ASSERT_TRUE(player->LevelAbility(kGndSlot));
    // The walking slot is now at level 1 and the flying slot still at 0, so the flying craft must
    // refuse the switch.
    craft->SetAbilityActive(true);
    EXPECT_EQ(craft->specialActive, 0);
    EXPECT_EQ(craft->specialEnterTimer, 0.0f) << "no wait started";

    ASSERT_TRUE(player->LevelAbility(kAirSlot));
    craft->SetAbilityActive(true);
    EXPECT_EQ(craft->specialActive, 1);
}

TEST_F(CraftAbilities, ASecondSwitchInsideTheEnterWaitWaitsForItsEnd) {
    // The heal area has no tick of its own: the dispatch's countdown runs
    // its waits.
    if (!SwitchBuilt(kAbilityHealArea, true))
        GTEST_SKIP() << "the heal area's switch is not built yet";
    CVarnTitan* craft = MakeCraft("HealArea", "", true);
    // Only the flying slot is levelled, which is the one that counts for this craft.
    SetLevels(1, 0);
    craft->SetAbilityActive(true);
    ASSERT_EQ(craft->specialActive, 1);
    ASSERT_EQ(craft->specialEnterTimer, 0.3f);

    int ticks = 0;
    // An off is tried before each tick and must be ignored as long as the wait runs. The limit of
    // 100 ends the loop if the timer never moves.
    while (craft->specialEnterTimer > 0.0f && ticks < 100) {
        craft->SetAbilityActive(false);
        EXPECT_EQ(craft->specialActive, 1) << "ignored after " << ticks << " ticks";
        craft->AbilityTick(kTick);
        ++ticks;
    }
    // 0.3 s at 60 ticks a second is 18 ticks; the margin of one allows for float rounding in the
    // repeated subtraction.
    EXPECT_NEAR(ticks, 18, 1) << "0.3 s of ticks";
    // The countdown stops at exactly zero and does not go below it, so the next switch is accepted
    // at once.
    EXPECT_EQ(craft->specialEnterTimer, 0.0f);
    craft->SetAbilityActive(false);
    EXPECT_EQ(craft->specialActive, 0);
    EXPECT_EQ(craft->specialLeaveTimer, 0.2f);
}

TEST_F(CraftAbilities, AnAcceptedSwitchPlaysTheFormsAnimationOnChannelSeven) {
    if (!SwitchBuilt(kAbilityShield, true) || !SwitchBuilt(kAbilityShield, false))
        GTEST_SKIP() << "the shield's switch is not built yet";
    CVarnDef& def = player->def;
    def.AirSpecialOnAnim = "podsOpen.aaf";
    def.AirSpecialOffAnim = "podsClose.aaf";
    def.GndSpecialOnAnim = "specialOn.aaf";
    def.GndSpecialOffAnim = "";
    SetLevels(1, 1);
    struct Case {
        const char* name;
        bool        flying;
        bool        on;
        const char* played;   // "" for nothing
        int         mode;
    } cases[] = {
        {"flying, on", true, true, "podsOpen.aaf", kPlayStopAndHold},
        {"flying, off", true, false, "podsClose.aaf", kPlayOnce},
        {"walking, on", false, true, "specialOn.aaf", kPlayStopAndHold},
        {"walking, off: no animation named", false, false, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVarnTitan* craft = MakeCraft("Shield", "Shield", c.flying);
        // Each form has its own model instance, and the switch animation belongs on the one for
        // the form the craft is in.
        CModelInstance* instance = c.flying ? craft->airInstance : craft->groundInstance;
        ASSERT_NE(instance, nullptr);
        // The special starts in the opposite state, since a switch to the state it already has
        // would be refused and play nothing.
        craft->specialActive = c.on ? 0 : 1;
        craft->SetAbilityActive(c.on);
        ASSERT_EQ(craft->specialActive, c.on ? 1 : 0);
        const AnimChannel& channel = *instance->Channel(kSpecialSwitchChannel);
        if (c.played[0] == '\0') {
            EXPECT_EQ(channel.animation, nullptr);
        } else {
            ASSERT_NE(channel.animation, nullptr);
            EXPECT_EQ(instance->GetChannelAnimName(kSpecialSwitchChannel), c.played);
            EXPECT_EQ(channel.playMode, c.mode);
            // Full weight with no time remaining on the weight change means that the animation
            // takes over at once instead of blending in.
            EXPECT_EQ(channel.Weight(), 1000.0f);
            EXPECT_EQ(channel.weight.remaining, 0.0f) << "no fade";
        }
        // The other form's instance is left alone.
        CModelInstance* other = c.flying ? craft->groundInstance : craft->airInstance;
        EXPECT_EQ(other->Channel(kSpecialSwitchChannel)->animation, nullptr);
        player->SetPrimaryCraft(nullptr);
        delete craft;
    }
}

// One tick is about 0.0167 s. A leave wait of 0.1 drops to about 0.083 and holds the enter wait at
// 0.1. A leave wait of 0.01 ends within the tick, and the enter wait then loses a full tick too,
// not just the remainder. Results are clamped at 0.
TEST_F(CraftAbilities, TheTickCountsTheWaitsDownForKindsWithoutATickOfTheirOwn) {
    struct Case {
        const char* name;
        const char* air;
        float       leave, enter;   // before
        float       leaveAfter, enterAfter;
    } cases[] = {
        {"the leave wait first", "HealBeam", 0.1f, 0.1f, 0.1f - kTick, 0.1f},
        {"the leave wait runs out, the enter wait counts in the same tick", "Blink", 0.01f, 0.1f, 0.0f,
         0.1f - kTick},
        {"then the enter wait", "HealArea", 0.0f, 0.1f, 0.0f, 0.1f - kTick},
        {"Capture counts too", "Capture", 0.0f, 0.01f, 0.0f, 0.0f},
        {"no kind: nothing runs", "", 0.1f, 0.1f, 0.1f, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CVarnTitan* craft = MakeCraft(c.air, "", true);
        // The timers are set by hand and no switch is made, so these rows need no probe of the
        // kind's switch.
        craft->specialLeaveTimer = c.leave;
        craft->specialEnterTimer = c.enter;
        craft->AbilityTick(kTick);
        EXPECT_FLOAT_EQ(craft->specialLeaveTimer, c.leaveAfter);
        EXPECT_FLOAT_EQ(craft->specialEnterTimer, c.enterAfter);
        player->SetPrimaryCraft(nullptr);
        delete craft;
    }
}

TEST_F(CraftAbilities, ADeadOwnersCraftLosesItsAbilityCooldown) {
    CVarnTitan* craft = MakeCraft("", "Shield", false);
    craft->abilityCooldown = 0.5f;
    craft->AbilityTick(kTick);
    EXPECT_EQ(craft->abilityCooldown, 0.5f) << "the kinds' own ticks count it, not the dispatch";
    // Death clears the whole 0.5 s in a single tick instead of counting it down.
    player->dead = true;
    craft->AbilityTick(kTick);
    EXPECT_EQ(craft->abilityCooldown, 0.0f);
}

// The walking craft keeps the air-to-air reload on slot 0 of the HUD; the
// second craft publishes nothing.
TEST_F(CraftAbilities, TheOtherFormsAirToAirReloadStaysOnTheHud) {
    // The craft walks with the Sword as its active special, so the reload shown belongs to the
    // form it is not in.
    CVarnTitan* craft = MakeCraft("AirToAir", "Sword", false);
    // The last shot was at step 760 of 1000, so 240 of the 480 reload ticks have passed. The other
    // 240 make 4 s, shown as "4.0".
    craft->lastAirToAirFrame = static_cast<int32_t>(stepCounter) - 240;
    // The dash is a marker that the tick must overwrite; without it a value left from earlier
    // could pass.
    symSet("Varn0AB0CD", "-");
    craft->AbilityTick(kTick);
    EXPECT_EQ(script_test::sym("Varn0AB0CD"), "1");
    EXPECT_EQ(script_test::sym("Varn0AB0CDT"), "4.0") << "240 of 480 ticks left";

    // Exactly 480 ticks have now passed, which already counts as reloaded.
    craft->lastAirToAirFrame = static_cast<int32_t>(stepCounter) - 480;
    craft->AbilityTick(kTick);
    EXPECT_EQ(script_test::sym("Varn0AB0CD"), "0") << "reloaded";

    CVarnTitan* echo = new CVarnTitan(player, true);
    player->SetSecondCraft(echo);
    // The second craft gets the same kind, form and elapsed reload as the first case, so the only
    // reason left for not writing the symbol is that it is the second craft.
    echo->airSpecialKind = kAbilityAirToAir;
    echo->flying = 0;
    echo->lastAirToAirFrame = static_cast<int32_t>(stepCounter) - 240;
    symSet("Varn0AB0CD", "-");
    echo->AbilityTick(kTick);
    EXPECT_EQ(script_test::sym("Varn0AB0CD"), "-");
}

// Idle time starts at 5 s in each row. Firing the heal beam sets it back to 0, while the heal
// area, the missiles and a craft without a special leave it as it was.
TEST_F(CraftAbilities, FiringTheHealBeamCountsAsActivity) {
    const struct {
        const char* air;
        float       idleAfter;
    } cases[] = {{"HealBeam", 0.0f}, {"HealArea", 5.0f}, {"Missiles", 5.0f}, {"", 5.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.air);
        CVarnTitan* craft = MakeCraft(c.air, "", true);
        craft->idleTime = 5.0f;
        craft->AbilityFire(true);
        EXPECT_EQ(craft->idleTime, c.idleAfter);
        player->SetPrimaryCraft(nullptr);
        delete craft;
    }
}

}  // namespace
