// Supply units and carriers: which work a supply unit picks (damaged
// allies by path or by reach, its link first, enemy mines, wrecks), the
// work itself (repair with whole healing numbers, disarming, reclaiming for
// credits, following, the beams, facing, the work animation and the repair
// loop), the drop-zone test, recruiting for a link leader or carrier,
// riding on a carrier with its outpost markers and being set down.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoDebris.h"
#include "TavoEngine/world/tavoNav.h"
#include "TavoEngine/world/tavoNavAgents.h"
#include "game/player/playerRecord.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/TavoEngine/world/navTestUtil.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/heardSounds.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/outpostFixtures.h"

namespace {

using test_units::UnitWorld;

// The triggers the supply unit's state controller fired, in order.
std::vector<std::string> g_fired;
// The state script mounted in SetUp runs "supplyNote RetractSupply" as a console line, and
// JoinArgs(1) drops the command name, so g_fired receives just "RetractSupply". Tests compare the
// whole vector, so a trigger fired twice shows up as well.
void supplyNoteCommand(CConsoleArgs& args, CBaseObject*) {
    g_fired.push_back(args.JoinArgs(1));
}
// Registered during static initialisation, before a fixture mounts its scripts. The name here and
// the one in the SupplyStates script text must stay the same, or no trigger is noted.
CConsoleRegistrar gSupplyNoteReg("supplyNote", supplyNoteCommand, false, "supplyNote <word>: notes the word (tests)");

// The time step handed to SupplyStep. Rates are given per second, so a repair rate of 30 gives 30
// / 60 = 0.5 points a call.
const float kTick = 1.0f / 60.0f;

// Lets EXPECT_EQ compare vectors and print them readably on failure. std::to_string keeps six
// decimals, so smaller differences vanish, but a negative zero prints as "-0.000000" and does not
// match "0.000000".
std::string text(const Vec3& v) {
    return std::to_string(v.x) + " " + std::to_string(v.y) + " " + std::to_string(v.z);
}

// The scripts in SetUp are written with the readable names, so a name or a key changed alone has
// to fail here, before the animation test fails for a less obvious reason.
TEST(SupplyStateKeys, TheReadableNamesHashToTheKeys) {
    EXPECT_EQ(nameHash(CUnit::kSupplyStartAnimName), CUnit::kSupplyStartAnimKey);
    EXPECT_EQ(nameHash(CUnit::kSupplyLoopAnimName), CUnit::kSupplyLoopAnimKey);
}

// Players 0 and 1 on teams 0 and 1. "Medic" supplies and takes orders,
// "Depot" supplies from a pad only; "Carrier" carries two riders, "Leader"
// leads two followers, both recruiting within 10.
class UnitSupply : public UnitWorld {
protected:
    // The order matters: the base world comes first, then the catalogue, which must be loaded
    // before a test creates units by type name, and then the scripts and players those units refer
    // to.
    void SetUp() override {
        UnitWorld::SetUp();
        using test_units::typeBlock;
        // Tank, Soldier, Mine and Creep are used by the tests but have no block here, so they must
        // come from combatCatalogue(). Dropping one of them there breaks the scenes below.
        test_units::loadCatalogueText(
            test_units::combatCatalogue() + typeBlock("Medic", kUnitCategorySupport, "ability Supply\n") +
            typeBlock("Depot", kUnitCategorySupport, "ability SupplyTurret\nacceptsOrders 0\n") +
            typeBlock("Carrier", kUnitCategoryCombat,
                      "ability AttractInfantryCarry\nabilityRange 10\nabilityParamCount 2\n") +
            typeBlock("Leader", kUnitCategoryCombat,
                      "ability AttractInfantryLinks\nabilityRange 10\nabilityParamCount 2\n") +
            typeBlock("Linker", kUnitCategoryInfantry, "ability AttractInfantryLinks\n"));
        // The work animations: a loop leading in and a start repeating, or
        // only the start.
        test_packs::mountMembers(
            {{"data/stateControllers/SupplyStates.txt",
              "StateController SupplyStates {\n"
              "    Data string repairAudio Test_Repair\n"
              "    State RetractSupply {\n        Do [immediate] \"supplyNote RetractSupply\"\n    }\n"
              "}\n"},
             {"data/stateControllers/SupplyAnims.txt",
              std::string("StateController SupplyAnims {\n") + "    Data string " + CUnit::kSupplyStartAnimName +
                  " supplyWork.aaf\n" + "    Data string " + CUnit::kSupplyLoopAnimName + " supplyOpen.aaf\n" +
                  "    State initial {\n    }\n}\n"},
             {"data/stateControllers/SupplyStartOnly.txt",
              std::string("StateController SupplyStartOnly {\n") + "    Data string " +
                  CUnit::kSupplyStartAnimName + " supplyWork.aaf\n    State initial {\n    }\n}\n"}},
            "supplyStates");
        addPlayer(0);
        addPlayer(1);
        inGame = true;
        // 12800 is 128 * 100, the same base searchTick() uses. Tests that depend on the phase set
        // their own tick before they call a step.
        stepCounter = 12800;
        // g_fired is a global and outlives the fixture, so it is emptied here and again in
        // TearDown to keep one test's triggers out of the next.
        g_fired.clear();
        sound_test::resetHeard();
        clearFloatingTexts();
        // This is the sound that the repairAudio entry of the SupplyStates script names. The two
        // spellings must agree for the repair loop test to hear it.
        sound_test::listenFor({"Test_Repair"});
        frames.Start();
        // The repair test expects its beams to carry exactly this material name, so the material
        // has to be mounted before a beam is drawn.
        test_packs::mountMembers(drawn_beams::beamMaterialMembers({"mat_RechargeLineStrip"}), "supplyBeams");
    }
    // The scene's own objects go first, while the world they were placed in still exists, and the
    // base class tears that world down last.
    void TearDown() override {
        for (CPhysObjSimple* wreck : wrecks)
            delete wreck;
        wrecks.clear();
        outposts.clear();
        forts.clear();
        g_fired.clear();
        clearFloatingTexts();
        frames.Stop();
        UnitWorld::TearDown();
    }
    drawn_beams::CRecordedFrames frames;

public:     // the scene builders of the case tables
    // The object id is forced into being here because searchTick() and the link phase are computed
    // from its low bits. A unit made without it could not be stepped on a known tick.
    CUnit* unitAt(int slot, const Vec3& at, const char* type) {
        CUnit* unit = addUnit(slot, at, type);
        unit->EnsureObjectId();
        return unit;
    }
    // A damaged unit: hit points at the fraction of 100.
    CUnit* patient(int slot, const Vec3& at, float fraction, const char* type = "Tank") {
        // Maximum health is fixed at 100 so that the fraction reads as points: 0.97 gives 97, and
        // 1.0 gives a unit that needs no repair.
        CUnit* unit = unitAt(slot, at, type);
        unit->maxHitPoints = 100.0f;
        unit->hitPoints    = 100.0f * fraction;
        return unit;
    }
    // Belongs to slot 0 in every scene. EXPECT_TRUE is used because the fatal ASSERT macros need a
    // function returning void, so a missing script is reported but the test runs on.
    CUnit* supplier(const Vec3& at = {0.0f, 0.0f, 0.0f}, const char* type = "Medic") {
        CUnit* unit = unitAt(0, at, type);
        EXPECT_TRUE(unit->InitStateController("SupplyStates"));
        // The working radius is stored squared, so 25 means a reach of 5, while the detect radius
        // of 20 is a plain distance. The 0.8 threshold is a fraction of health: a patient at 0.85
        // lies above it.
        unit->supplyWorkingRadiusSq  = 25.0f;
        unit->SupplyDetectRadius     = 20.0f;
        unit->SupplyServiceThreshold = 0.8f;
        return unit;
    }
    CUnit* mine(int slot, const Vec3& at) {
        return unitAt(slot, at, "Mine");
    }
    // The piece is allocated raw and kept in wrecks, which frees it in TearDown. A test that
    // deletes pieces itself must also clear the list, or they are deleted twice. With
    // reclaimDuration at 1, timeLeft is also the share of the work that remains.
    CPhysObjSimple* wreck(const Vec3& at, float value = 300.0f, float timeLeft = 1.0f) {
        auto* piece = new CPhysObjSimple(1.0f, 100.0f, false, value);
        piece->reclaimDuration = 1.0f;
        piece->reclaimTimeLeft = timeLeft;
        piece->SetPosition(at);
        wrecks.push_back(piece);
        return piece;
    }
    // The fixture owns the outpost, and the returned pointer is good until outposts is cleared. A
    // side of -1 makes it neutral.
    COutpost* outpost(const Vec3& at, int side) {
        outposts.push_back(std::make_unique<CTestOutpost>(side));
        outposts.back()->SetPosition(at);
        return outposts.back().get();
    }
    CFortress* fortress(const Vec3& at, int side) {
        forts.push_back(std::make_unique<CFortress>(side));
        forts.back()->SetPosition(at);
        return forts.back().get();
    }
    // The tick on which the unit looks for work, and one on which it does
    // not (the link step's phase is every 32 of them).
    static uint32_t searchTick(const CUnit& u)    { return 128u * 100u + (u.objectId & 0x7fu); }
    // One tick later the low seven bits no longer match the id, even at the wrap: id 127 searches
    // at 12927, and 12928 has low bits of 0. Tests use it to step a target they set by hand
    // without a new search.
    static uint32_t offSearchTick(const CUnit& u) { return searchTick(u) + 1u; }

    int stat(int slot, int id) { return playerAt(slot)->record.counters[id]; }

    // Raw owning pointers, unlike the two lists below. Whoever deletes a piece must remove it from
    // here too.
    std::vector<CPhysObjSimple*>            wrecks;
    std::vector<std::unique_ptr<COutpost>>  outposts;
    std::vector<std::unique_ptr<CFortress>> forts;
};

// ---------------------------------------------------------------- choosing work

TEST_F(UnitSupply, OnlySupplyUnitsSupply) {
    // The damaged ally stands only 2 away and the step runs on the tank's own search tick, so
    // neither timing nor a lack of patients explains why it stays idle.
    patient(0, {2.0f, 0.0f, 0.0f}, 0.5f);
    CUnit* tank = unitAt(0, {0.0f, 0.0f, 0.0f}, "Tank");
    stepCounter = searchTick(*tank);
    EXPECT_FALSE(tank->SupplyStep(kTick));
    EXPECT_EQ(tank->supplyTarget, nullptr);
}

TEST_F(UnitSupply, WithinReachTheLowestScoreWins) {
    // No navigation mesh: a free unit's first pass finds nobody by path, so
    // what lies within the working radius (5) competes by score: damaged
    // allies by squared distance, enemy mines by 1.44 of it (0.09 when they
    // hold a unit), wrecks by 1.96.
    struct Case {
        const char*                                        name;
        // The scene receives the medic as well, because some cases must set its disarm rate before
        // the search. It returns the target that should win, or null when nothing qualifies.
        std::function<CPhysObj*(UnitSupply&, CUnit& medic)> scene;   // the expected pick
    };
    const Case cases[] = {
        {"a damaged ally", [](UnitSupply& t, CUnit&) { return t.patient(0, {3.0f, 0.0f, 0.0f}, 0.9f); }},
        {"the nearer of two allies",
         [](UnitSupply& t, CUnit&) {
             // Squared distances are 16 and 9, so the second ally wins although the first is far
             // more badly hurt: health decides whether an ally is work, not which one is picked.
             t.patient(0, {4.0f, 0.0f, 0.0f}, 0.1f);
             return t.patient(0, {0.0f, 3.0f, 0.0f}, 0.9f);
         }},
        {"allies at full health, beyond reach, carried or of the other side are no work",
         [](UnitSupply& t, CUnit&) -> CPhysObj* {
             // Each of the four fails for a different reason. The second is just out of reach, as
             // 5.1 squared is 26.01 against 25; the others are whole, carried or on team 1.
             t.patient(0, {1.0f, 0.0f, 0.0f}, 1.0f);
             t.patient(0, {5.1f, 0.0f, 0.0f}, 0.5f);
             t.patient(0, {0.0f, 1.0f, 0.0f}, 0.5f)->unitFlags |= kUnitFlagCarried;
             t.patient(1, {0.0f, 2.0f, 0.0f}, 0.5f);
             return nullptr;
         }},
        {"a mine holding a unit before a nearer plain one",
         [](UnitSupply& t, CUnit& medic) {
             // The plain mine scores 1 * 1.44 = 1.44 and the holding one 9 * 0.09 = 0.81, so the
             // farther mine wins.
             medic.MineDisarmRate = 1.0f;
             t.mine(1, {0.0f, 1.0f, 0.0f});
             CUnit* holding = t.mine(1, {3.0f, 0.0f, 0.0f});
             holding->heldUnit = t.unitAt(0, {3.0f, 0.0f, 0.0f}, "Soldier");
             return holding;
         }},
        {"no disarm rate, no mines", [](UnitSupply& t, CUnit&) -> CPhysObj* {
             // The medic's disarm rate is left as the catalogue made it, which is the one
             // difference from the cases where a mine is chosen.
             t.mine(1, {0.0f, 1.0f, 0.0f});
             return nullptr;
         }},
        {"own mines are never disarmed", [](UnitSupply& t, CUnit& medic) -> CPhysObj* {
             medic.MineDisarmRate = 1.0f;
             t.mine(0, {0.0f, 1.0f, 0.0f});
             return nullptr;
         }},
        {"a plain mine at 2 before an ally at 2.5",
         [](UnitSupply& t, CUnit& medic) {
             // The mine scores 4 * 1.44 = 5.76 and the ally 2.5 squared = 6.25, so the mine wins
             // narrowly. A mine weight above about 1.56 would reverse it.
             medic.MineDisarmRate = 1.0f;
             t.patient(0, {2.5f, 0.0f, 0.0f}, 0.5f);
             return t.mine(1, {0.0f, -2.0f, 0.0f});
         }},
        {"an ally at 2.5 before a wreck at 2",
         [](UnitSupply& t, CUnit&) {
             // The wreck scores 4 * 1.96 = 7.84 against the ally's 6.25, so the nearer wreck
             // loses.
             t.wreck({0.0f, -2.0f, 0.0f});
             return t.patient(0, {2.5f, 0.0f, 0.0f}, 0.5f);
         }},
        {"a wreck", [](UnitSupply& t, CUnit&) { return t.wreck({0.0f, -2.0f, 0.0f}); }},
        {"a used-up wreck is no work", [](UnitSupply& t, CUnit&) -> CPhysObj* {
             t.wreck({0.0f, -2.0f, 0.0f})->reclaimFinished = true;
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The medic is made before the scene is built, since the scene may adjust it, and anew for
        // each case so that no target carries over.
        CUnit* medic = supplier();
        CPhysObj* expected = c.scene(*this, *medic);
        // The scene is already complete here, so a step off the search tick proves that the wait
        // comes from the timing and not from missing work.
        stepCounter = offSearchTick(*medic);
        medic->SupplyStep(kTick);
        EXPECT_EQ(medic->supplyTarget, nullptr) << "looks only on its tick";
        stepCounter = searchTick(*medic);
        // The return value says whether the unit has work, so it must agree with the target
        // chosen.
        EXPECT_EQ(medic->SupplyStep(kTick), expected != nullptr);
        EXPECT_EQ(medic->supplyTarget.Get(), expected);
        // Clear the scene.
        for (CUnit* unit : units)
            delete unit;
        units.clear();
        for (CPhysObjSimple* piece : wrecks)
            delete piece;
        wrecks.clear();
    }
}

TEST_F(UnitSupply, AlliesInOtherSlotsAreServedToo) {
    // Adds slot 2 on team 0, so the patient has a different owner but the same team as the medic.
    // Alliance has to be judged by team for it to be found.
    addPlayer(0);
    CUnit* hurt = patient(2, {2.0f, 0.0f, 0.0f}, 0.5f);
    CUnit* medic = supplier();
    stepCounter = searchTick(*medic);
    EXPECT_TRUE(medic->SupplyStep(kTick));
    EXPECT_EQ(medic->supplyTarget.Get(), hurt);
}

TEST_F(UnitSupply, AUnitThatTakesNoOrdersLooksOnlyFromItsPad) {
    CUnit* hurt = patient(0, {2.0f, 0.0f, 0.0f}, 0.5f);
    CUnit* depot = supplier({0.0f, 0.0f, 0.0f}, "Depot");
    stepCounter = searchTick(*depot);
    EXPECT_FALSE(depot->SupplyStep(kTick));
    EXPECT_EQ(depot->supplyTarget, nullptr);
    // The tick and the patient are unchanged from the refused step above, so the latch mode alone
    // makes the difference.
    depot->latchMode = kUnitLatchPad;
    EXPECT_TRUE(depot->SupplyStep(kTick));
    EXPECT_EQ(depot->supplyTarget.Get(), hurt);
}

TEST_F(UnitSupply, WithoutWorkItRetractsAndFallsSilent) {
    CUnit* medic = supplier();
    // The loop is switched on by hand so that there is something to silence. The step then has no
    // target and, being off the search tick, cannot find one.
    medic->SetRepairAudio(true);
    ASSERT_TRUE(medic->HasSoundSlot(0));
    stepCounter = offSearchTick(*medic);
    EXPECT_FALSE(medic->SupplyStep(kTick));
    EXPECT_EQ(g_fired, std::vector<std::string>{"RetractSupply"});
    EXPECT_FALSE(medic->HasSoundSlot(0));
}

// Paths on the sample ground: a 40 x 40 square with a wall along x = 0 from
// y = -20 to 10.
class UnitSupplyNav : public UnitSupply {
protected:
    // The navigation system is initialised and cleared before the mesh is mounted and loaded. A
    // failed load is fatal, so Google Test skips the test body instead of running it without
    // paths.
    void SetUp() override {
        UnitSupply::SetUp();
        setFileEnableTavoFS(true);
        navInit();
        navClear();
        nav_test::mountMembers(nav_test::mapMembers("supply.lvl", {nav_test::sampleMeshBytes()}));
        ASSERT_TRUE(navLoadMeshes("supply.lvl")) << navLastError();
    }
    // The world is taken down before navigation is shut down, the reverse of the order in SetUp.
    void TearDown() override {
        UnitSupply::TearDown();
        navShutdown();
    }
};

TEST_F(UnitSupplyNav, AFreeUnitGoesByPathAndItsLinkFirst) {
    const Vec3 at = {5.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        std::function<CUnit*(UnitSupply& t, CUnit& medic)> scene;
    };
    const Case cases[] = {
        {"near behind the wall but far by path; the shorter path wins",
         [](UnitSupply& t, CUnit&) {
             // Only 10 away in a straight line, but the path must round the wall's end at (0, 10):
             // twice the root of 125 is about 22.4. A search by straight distance would pick this
             // unit and fail the case.
             t.patient(0, {-5.0f, 0.0f, 0.0f}, 0.5f);          // about 22 by path
             t.patient(0, {15.0f, 12.0f, 0.0f}, 0.5f);         // about 15.6
             return t.patient(0, {15.0f, -10.0f, 0.0f}, 0.5f); // about 14.1
         }},
        {"above the service threshold only beyond reach",
         [](UnitSupply& t, CUnit&) -> CUnit* {
             // At 0.85 it is above the 0.8 threshold for the search by path, and at about 14.1 it
             // is outside the reach of 5, so neither pass accepts it.
             t.patient(0, {15.0f, -10.0f, 0.0f}, 0.85f);
             return nullptr;
         }},
        {"the linked unit before a nearer one",
         [](UnitSupply& t, CUnit& medic) {
             // Without the link this unit would win, being nearer and below the threshold. The
             // link is farther and at 0.95, so it shows that both distance order and threshold are
             // set aside for a link.
             t.patient(0, {15.0f, -10.0f, 0.0f}, 0.5f);
             CUnit* link = t.patient(0, {5.0f, 18.0f, 0.0f}, 0.95f);   // 18 by path; above the threshold
             medic.linkTarget = link;
             return link;
         }},
        {"a moving link is taken at once, wherever it is",
         [](UnitSupply& t, CUnit& medic) {
             t.patient(0, {15.0f, -10.0f, 0.0f}, 0.5f);
             // The link is 25 away in a straight line, past the detect radius of 20 and on the far
             // side of the wall. The on-path flag set next is what marks it as moving.
             CUnit* link = t.patient(0, {-15.0f, -15.0f, 0.0f}, 0.95f);
             link->unitFlags |= kUnitFlagOnPath;
             medic.linkTarget = link;
             return link;
         }},
        {"a link at full health is no work",
         [](UnitSupply& t, CUnit& medic) {
             // Same place and same flag as in the case before, only with full health. The link is
             // then passed over and the ordinary search by path goes on.
             CUnit* link = t.patient(0, {-15.0f, -15.0f, 0.0f}, 1.0f);
             link->unitFlags |= kUnitFlagOnPath;
             medic.linkTarget = link;
             return t.patient(0, {15.0f, -10.0f, 0.0f}, 0.5f);
         }},
        {"on a pad: only straight reach counts",
         [](UnitSupply& t, CUnit& medic) {
             medic.latchMode = kUnitLatchPad;
             // This patient would be found by path if the medic were free. The other lies at a
             // squared distance of 9 + 9 = 18, within 25, and is taken even at 0.9 health.
             t.patient(0, {15.0f, -10.0f, 0.0f}, 0.5f);
             return t.patient(0, {8.0f, 3.0f, 0.0f}, 0.9f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* medic = supplier(at);
        CUnit* expected = c.scene(*this, *medic);
        stepCounter = searchTick(*medic);
        medic->SupplyStep(kTick);
        EXPECT_EQ(medic->supplyTarget.Get(), static_cast<CPhysObj*>(expected));
        // The link is let go before the units are deleted, because the linked unit is one of them.
        medic->linkTarget = nullptr;
        for (CUnit* unit : units)
            delete unit;
        units.clear();
    }
}

// ---------------------------------------------------------------- the work

TEST_F(UnitSupply, RepairRunsToFullHealthWithBeamsAndWholeNumbers) {
    symSet("GameShowHealingNumbers", "1");
    CUnit* hurt = patient(0, {0.0f, 3.0f, 0.0f}, 0.97f);
    CUnit* medic = supplier();
    medic->SupplyRepairRate = 30.0f;     // half a point a tick
    // The target is set directly and the tick is off the search, so this test covers the work
    // alone, not the choice.
    medic->supplyTarget = hurt;
    stepCounter = offSearchTick(*medic);

    EXPECT_TRUE(medic->SupplyStep(kTick));
    EXPECT_FLOAT_EQ(hurt->hitPoints, 97.5f);
    EXPECT_TRUE(floatingTexts(3).empty()) << "half a point is not shown yet";
    const std::vector<drawn_beams::CDrawnBeam> beams = drawn_beams::closeFrameBeams();
    ASSERT_EQ(beams.size(), 2u) << "one beam from each source point";
    const drawn_beams::CDrawnBeam& beam = beams.back();
    EXPECT_EQ(text(beam.end), text(hurt->Position()));
    EXPECT_EQ(beam.segments, 16);
    EXPECT_EQ(beam.material, "mat_RechargeLineStrip");
    EXPECT_NEAR(beam.halfWidth, 0.2f, 1e-5f);
    EXPECT_EQ(beam.rgba, colorToPackedABGR({1.0f, 0.4f, 0.2f, 0.8f}));
    EXPECT_TRUE(medic->HasSoundSlot(0)) << "the repair loop plays while it works";

    // The healing gathered so far is now exactly 1.0, which does not yet count as passed. The
    // third step brings 1.5: the number 1 is shown and 0.5 is carried over in healFraction.
    EXPECT_TRUE(medic->SupplyStep(kTick));
    EXPECT_TRUE(floatingTexts(3).empty()) << "a whole point is shown only once passed";
    EXPECT_TRUE(medic->SupplyStep(kTick));
    ASSERT_EQ(floatingTexts(3).size(), 1u);
    EXPECT_EQ(floatingTexts(3)[0].value, 1.0f);
    EXPECT_FLOAT_EQ(medic->healFraction, 0.5f);

    // Three steps have brought the patient to 98.5, and three more reach 100. The bound of 10 only
    // keeps a broken ending from looping forever.
    for (int i = 0; i < 10 && medic->supplyTarget != nullptr; ++i)
        medic->SupplyStep(kTick);
    EXPECT_EQ(hurt->hitPoints, 100.0f);
    EXPECT_EQ(medic->supplyTarget, nullptr) << "the work ends at full health";
    // Not even the step that ends the work retracts the arm; that is left to a later step without
    // a target.
    EXPECT_TRUE(g_fired.empty());
}

TEST_F(UnitSupply, ItFacesItsWorkWithTheAimNodeOrTheBody) {
    CUnit* hurt = patient(0, {-3.0f, 0.0f, 0.0f}, 0.5f);   // to the left of a unit facing +y
    CUnit* medic = supplier();
    // High enough that a single step covers the whole quarter turn, so the checks need not wait
    // for a gradual one.
    medic->UnitTurnRate = 6000.0f;
    medic->supplyTarget = hurt;
    stepCounter = offSearchTick(*medic);
    // The node lives on the stack and the medic only points at it, so the pointer has to be reset
    // before the test ends.
    ModelNode aimNode;
    medic->boneStateAim = &aimNode;
    medic->SupplyStep(kTick);
    // Either sign is accepted, so the test does not depend on which way the offset counts.
    EXPECT_NEAR(medic->aimYawOffset < 0.0f ? -medic->aimYawOffset : medic->aimYawOffset, 90.0f, 0.01f);
    EXPECT_NEAR(medic->worldMatrix.m[5], 1.0f, 1e-6f) << "the body stays";

    medic->boneStateAim = nullptr;
    medic->SupplyStep(kTick);
    // Elements 4 and 5 of the matrix are the x and y of the facing direction: it was (0, 1) at the
    // start and is now (-1, 0), toward the patient.
    EXPECT_NEAR(medic->worldMatrix.m[4], -1.0f, 1e-3f) << "the body turned toward it";
}

TEST_F(UnitSupply, OutOfReachVehiclesAreFollowedAndInfantryAwaited) {
    struct Case { const char* name; const char* type; uint8_t latch; Vec3 at; bool follows; };
    // The 0.65 applies to the squared reach: 0.65 * 25 = 16.25, a distance of about 4.03. At 4.5
    // the square is 20.25 and the tank is followed; at 3.5 it is 12.25 and the medic stays. Taking
    // 0.65 of the plain reach would give 3.25 and break the last case.
    const Case cases[] = {
        {"a tank beyond reach", "Tank", kUnitLatchFree, {0.0f, 8.0f, 0.0f}, true},
        {"a soldier beyond reach", "Soldier", kUnitLatchFree, {0.0f, 8.0f, 0.0f}, false},
        {"from a pad nobody is followed", "Tank", kUnitLatchPad, {0.0f, 8.0f, 0.0f}, false},
        {"a moving tank within reach but past 0.65 of it", "Tank", kUnitLatchFree, {0.0f, 4.5f, 0.0f}, true},
        {"a moving tank close by", "Tank", kUnitLatchFree, {0.0f, 3.5f, 0.0f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_fired.clear();
        CUnit* hurt = patient(0, c.at, 0.5f, c.type);
        // Every patient is marked as moving, so the flag does not separate the cases; type,
        // distance and latch do.
        hurt->unitFlags |= kUnitFlagOnPath;
        CUnit* medic = supplier();
        // Following sends the medic along a path, so it needs a navigation agent of its own. It is
        // released at the end of each case.
        medic->navAgent = navAgentCreate(0, 0, &CUnit::PathCallback, medic);
        ASSERT_GE(medic->navAgent, 0);
        medic->latchMode = c.latch;
        medic->supplyTarget = hurt;
        stepCounter = offSearchTick(*medic);
        EXPECT_TRUE(medic->SupplyStep(kTick));
        EXPECT_EQ((medic->unitFlags & kUnitFlagOnPath) != 0, c.follows);
        // Retracting depends on reach, not on following: the tank at 4.5 is followed while the
        // work goes on, and the soldier at 8 is not followed although the arm retracts.
        const bool beyond = vec3LengthSq(c.at) > medic->supplyWorkingRadiusSq;
        EXPECT_EQ(g_fired, beyond ? std::vector<std::string>{"RetractSupply"} : std::vector<std::string>{});
        EXPECT_EQ(medic->supplyTarget.Get(), hurt) << "kept";
        navAgentRelease(medic->navAgent);
    }
}

TEST_F(UnitSupply, WorkThatWentAwayIsDropped) {
    CUnit* medic = supplier();
    stepCounter = offSearchTick(*medic);
    // The same medic is given three targets in turn, each spoiled after it was assigned: picked
    // up, used up, killed. In each case the step must clear the target and report no work.
    CUnit* carried = patient(0, {0.0f, 2.0f, 0.0f}, 0.5f);
    medic->supplyTarget = carried;
    carried->unitFlags |= kUnitFlagCarried;
    EXPECT_FALSE(medic->SupplyStep(kTick));
    EXPECT_EQ(medic->supplyTarget, nullptr);

    CPhysObjSimple* used = wreck({0.0f, 2.0f, 0.0f});
    medic->supplyTarget = used;
    used->reclaimFinished = true;
    EXPECT_FALSE(medic->SupplyStep(kTick));
    EXPECT_EQ(medic->supplyTarget, nullptr);

    CUnit* dead = patient(0, {0.0f, 2.0f, 0.0f}, 0.5f);
    medic->supplyTarget = dead;
    dead->Kill();
    EXPECT_FALSE(medic->SupplyStep(kTick));
    EXPECT_EQ(medic->supplyTarget, nullptr);
}

TEST_F(UnitSupply, DisarmingDestroysTheMineAndCounts) {
    CUnit* enemyMine = mine(1, {0.0f, 2.0f, 0.0f});
    CUnit* medic = supplier();
    // Three ticks make 0.05 seconds, short of 0.06, and the fourth makes about 0.067. That is why
    // the mine must survive three steps and die on the next.
    medic->MineDisarmRate = 0.06f;      // seconds of work for an unresisting mine
    medic->supplyTarget = enemyMine;
    stepCounter = offSearchTick(*medic);
    for (int i = 0; i < 3; ++i)
        medic->SupplyStep(kTick);
    EXPECT_FALSE(enemyMine->IsDead());
    EXPECT_EQ(medic->supplyTarget.Get(), enemyMine);
    medic->SupplyStep(kTick);
    EXPECT_TRUE(enemyMine->IsDead());
    EXPECT_EQ(medic->supplyTarget, nullptr);
    EXPECT_EQ(stat(0, kStatMineDisarmed), 1);
}

TEST_F(UnitSupply, ReclaimingPaysTheOwnerAndCountsTheUsedUpWreck) {
    symSet("GameShowMoneyNumbers", "1");
    CUnit* medic = supplier();
    medic->SupplyRepairRate = 35.0f;
    // With 0.1 left and 1/15 of a second worked each time, the first working step leaves about
    // 0.033 and the second uses the piece up.
    CPhysObjSimple* piece = wreck({0.0f, 2.0f, 0.0f}, 300.0f, 0.1f);
    medic->supplyTarget = piece;
    const int before = playerAt(0)->credits;

    // 16001 is not a multiple of four, so this step must leave the credits alone even though the
    // target is in reach.
    stepCounter = 4 * 4000 + 1;         // reclaim works on every fourth tick only
    medic->SupplyStep(kTick);
    EXPECT_EQ(playerAt(0)->credits, before);
    stepCounter = 4 * 4001;             // one step of 1/15 s: not used up, the carry stays below 100
    medic->SupplyStep(kTick);
    EXPECT_EQ(playerAt(0)->credits, before);
    EXPECT_GT(medic->reclaimState, 0.0f);
    stepCounter = 4 * 4002;             // used up: the rest of its value and the carry
    medic->SupplyStep(kTick);
    EXPECT_TRUE(piece->reclaimFinished);
    // The whole value of 300 arrives with the last step, since the step before paid nothing out
    // and only added to reclaimState.
    EXPECT_EQ(playerAt(0)->credits, before + 300);
    EXPECT_EQ(medic->reclaimState, 0.0f);
    EXPECT_EQ(stat(0, kStatReclaimU), 1);
    EXPECT_EQ(stat(0, kStatReclaimAll), 1);
    ASSERT_EQ(floatingTexts(4).size(), 1u);
    EXPECT_EQ(floatingTexts(4)[0].value, 300.0f);
    EXPECT_EQ(medic->supplyTarget, nullptr);
}

TEST_F(UnitSupply, TheWorkAnimationLeadsInWithTheLoopAndRepeatsTheStart) {
    test_packs::mountMembers(
        {{"data/obj/units/medic.amf", model_test::amf("node Root\nnode Arm Root 0 0 1\nbox Root 1 1 1\n")},
         {"data/animation/supplyOpen.aaf", model_test::aaf("track Arm\nkey 0 0 0 1\nkey 1 0 0 2\n")},
         {"data/animation/supplyWork.aaf", model_test::aaf("track Arm\nkey 0 0 0 1\nkey 2 0 0 3\n")}},
        "supplyAnims");
    // The two clips have different lengths, 1 second and 2 seconds, and are loaded here so that
    // the channel can be compared by pointer.
    CAnimation* open = getAnimation("supplyOpen.aaf");
    CAnimation* work = getAnimation("supplyWork.aaf");
    ASSERT_NE(open, nullptr);
    ASSERT_NE(work, nullptr);

    // Built with unitAt() and not supplier(), because supplier() would attach the SupplyStates
    // script, which names no animations.
    CUnit* medic = unitAt(0, {0.0f, 0.0f, 0.0f}, "Medic");
    medic->modelInstance = new CModelInstance(getModel("units/medic.amf"), 0, medic);
    ASSERT_TRUE(medic->InitStateController("SupplyAnims"));
    AnimChannel* channel = medic->modelInstance->Channel(1);
    medic->PlaySupplyWorkAnim();
    EXPECT_EQ(channel->animation, open);
    EXPECT_EQ(channel->playMode, kPlayStopAndHold);
    // Moves the clip to its middle by hand. If a repeated call restarted the lead-in, the time
    // would fall back to 0 and the clip would never finish while the unit works.
    channel->time = 0.5f;
    medic->PlaySupplyWorkAnim();
    EXPECT_EQ(channel->animation, open) << "still leading in";
    EXPECT_EQ(channel->time, 0.5f);
    // Puts the lead-in at its end without running animation updates. The next call must notice
    // this and change to the repeating clip.
    channel->time = channel->duration;
    medic->PlaySupplyWorkAnim();
    EXPECT_EQ(channel->animation, work);
    EXPECT_EQ(channel->playMode, kPlayLooping);
    channel->time = 1.5f;
    medic->PlaySupplyWorkAnim();
    EXPECT_EQ(channel->time, 1.5f) << "the work animation goes on";

    // The script is exchanged on the same unit, so the old controller is released first and the
    // channel stopped. Otherwise the clip still playing could hide what the new script selects.
    medic->ReleaseStateController();
    ASSERT_TRUE(medic->InitStateController("SupplyStartOnly"));
    medic->modelInstance->StopChannel(1);
    medic->PlaySupplyWorkAnim();
    EXPECT_EQ(channel->animation, work) << "without a loop the start plays at once";

    medic->ReleaseStateController();
    ASSERT_TRUE(medic->InitStateController("SupplyStates"));
    medic->modelInstance->StopChannel(1);
    medic->PlaySupplyWorkAnim();
    EXPECT_EQ(channel->animation, nullptr) << "no start animation named, none played";
}

TEST_F(UnitSupply, TheRepairLoopPlaysTheScriptsSoundOnce) {
    CUnit* medic = supplier();
    medic->SetRepairAudio(true);
    ASSERT_TRUE(medic->HasSoundSlot(0));
    const MixerVoice voice = mixerVoiceState(medic->soundSlots[0].voice);
    EXPECT_EQ(sound_test::audibleNameOf(voice.sample), "Test_Repair");
    EXPECT_TRUE(voice.flags & kVoiceLooping);
    // The count is taken while the loop is running, so a second start of the same sound would
    // raise it.
    const int played = sound_test::heardCount();
    medic->SetRepairAudio(true);
    EXPECT_EQ(sound_test::heardCount(), played) << "already on";
    medic->SetRepairAudio(false);
    EXPECT_FALSE(medic->HasSoundSlot(0));

    CUnit* silent = unitAt(0, {0.0f, 0.0f, 0.0f}, "Medic");   // no state script: no sound named
    silent->SetRepairAudio(true);
    EXPECT_FALSE(silent->HasSoundSlot(0));
}

// ---------------------------------------------------------------- drop zones, links, carrying

TEST_F(UnitSupply, TheDropZoneIsNearAnOutpostToTakeOrAnEnemyFortress) {
    struct Case {
        const char* name;
        std::function<void(UnitSupply&)> scene;
        bool inZone;
    };
    // The limits are exclusive: 11.9 and 16.9 count as inside, 12.0 and 17.0 do not. Outposts and
    // fortresses have separate ranges, so a change to one must not move the other.
    const Case cases[] = {
        {"nothing near", [](UnitSupply&) {}, false},
        {"an enemy outpost within 12", [](UnitSupply& t) { t.outpost({11.9f, 0.0f, 0.0f}, 1); }, true},
        {"an enemy outpost at 12", [](UnitSupply& t) { t.outpost({12.0f, 0.0f, 0.0f}, 1); }, false},
        {"a neutral outpost", [](UnitSupply& t) { t.outpost({5.0f, 0.0f, 0.0f}, -1); }, true},
        {"an outpost that cannot be taken",
         [](UnitSupply& t) { t.outpost({5.0f, 0.0f, 0.0f}, 1)->nocap = true; }, false},
        {"an own outpost held whole", [](UnitSupply& t) { t.outpost({5.0f, 0.0f, 0.0f}, 0); }, true},
        {"an own outpost not held whole",
         [](UnitSupply& t) { t.outpost({5.0f, 0.0f, 0.0f}, 0)->mMarkerHeld[2] = false; }, false},
        {"an enemy fortress within 17", [](UnitSupply& t) { t.fortress({0.0f, 16.9f, 0.0f}, 1); }, true},
        {"an enemy fortress at 17", [](UnitSupply& t) { t.fortress({0.0f, 17.0f, 0.0f}, 1); }, false},
        {"an own fortress", [](UnitSupply& t) { t.fortress({0.0f, 5.0f, 0.0f}, 0); }, false},
    };
    CUnit* carrier = unitAt(0, {0.0f, 0.0f, 0.0f}, "Carrier");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.scene(*this);
        EXPECT_EQ(carrier->InDropZone(), c.inZone);
        // One carrier serves all the cases, so the buildings must go after each one, or an earlier
        // outpost would keep the zone true.
        outposts.clear();
        forts.clear();
    }
}

TEST_F(UnitSupply, ALeaderRecruitsTheNearestFreeInfantryUpToItsCount) {
    CUnit* leader = unitAt(0, {0.0f, 0.0f, 0.0f}, "Leader");
    // Everyone placed from here to the enemy soldier stands nearer than the first valid recruit at
    // 4, so a missing exclusion makes the wrong unit win: charging, already under a link order, a
    // linker itself, a vehicle, or the other side.
    CUnit* charging = unitAt(0, {1.0f, 0.0f, 0.0f}, "Soldier");
    charging->unitFlags |= kUnitFlagCharging;
    CUnit* busy = unitAt(0, {1.5f, 0.0f, 0.0f}, "Soldier");
    busy->order = kOrderLinkUnit;
    unitAt(0, {2.0f, 0.0f, 0.0f}, "Linker");
    unitAt(0, {2.5f, 0.0f, 0.0f}, "Tank");
    unitAt(1, {3.0f, 0.0f, 0.0f}, "Soldier");
    unitAt(0, {10.5f, 0.0f, 0.0f}, "Soldier");          // beyond its range
    CUnit* near = unitAt(0, {0.0f, 4.0f, 0.0f}, "Creep");
    CUnit* next = unitAt(0, {0.0f, 6.0f, 0.0f}, "Soldier");
    CUnit* third = unitAt(0, {0.0f, 8.0f, 0.0f}, "Soldier");
    // Leftovers of a patrol, planted so that recruiting can be seen to wipe them: the flag must go
    // and the parameter must return to -1.
    near->unitFlags |= kUnitFlagPatrolRouteChosen;
    near->orderParam = 3;

    // The link step uses the low five bits of the id: with id 7 the tick is 16000 + 7 = 16007, and
    // one tick later nothing happens.
    const uint32_t phase = 32u * 500u + (leader->objectId & 31u);
    stepCounter = phase + 1u;
    leader->LinkStep(false);
    EXPECT_EQ(near->linkTarget, nullptr) << "only on its tick of 32";

    stepCounter = phase;
    leader->LinkStep(false);
    EXPECT_EQ(near->linkTarget.Get(), leader);
    EXPECT_EQ(near->order, kOrderLinkUnit);
    EXPECT_EQ(near->orderParam, -1);
    EXPECT_EQ(near->unitFlags & kUnitFlagPatrolRouteChosen, 0u);
    // Each call takes one recruit, and calling again on the same tick works, so the tests need not
    // advance the clock by 32.
    leader->LinkStep(false);
    EXPECT_EQ(next->linkTarget.Get(), leader);
    leader->LinkStep(false);
    EXPECT_EQ(third->linkTarget, nullptr) << "two follow already";
    EXPECT_EQ(busy->linkTarget, nullptr);
    EXPECT_EQ(charging->linkTarget, nullptr);
}

TEST_F(UnitSupply, InfantryRideOnACarrierUpToItsCountWithMarkers) {
    // The model offers three light bones although the carrier holds two riders, so the number of
    // markers follows the riders and not the bones.
    test_packs::mountMembers(
        {{"data/obj/units/carrier.amf",
          model_test::amf("node Root\nnode bone_light1 Root 0 0 1\nnode bone_light2 Root 0 0 1\n"
                          "node bone_light3 Root 0 0 1\nbox Root 1 1 1\n")},
         {"data/meshes/OutpostMarker.amf", model_test::amf("box - 0.1 0.1 0.1 radius 1\n")},
         {"data/materials/mat_OutpostMarkerBlue.mtl", "new $fn\n"},
         {"data/materials/mat_OutpostMarkerRed.mtl", "new $fn\n"}},
        "carrierModels");
    // The symbols give each team's colour word, which completes the marker material name: "Blue"
    // leads to mat_OutpostMarkerBlue.
    symSet("TC0", "Blue");
    symSet("TC1", "Red");
    CUnit* carrier = unitAt(0, {0.0f, 0.0f, 0.0f}, "Carrier");
    carrier->modelInstance = new CModelInstance(getModel("units/carrier.amf"), 0, carrier);
    CUnit* first = unitAt(0, {1.0f, 2.0f, 0.0f}, "Soldier");
    CUnit* second = unitAt(0, {2.0f, 1.0f, 0.0f}, "Soldier");
    CUnit* third = unitAt(0, {2.0f, 2.0f, 0.0f}, "Soldier");

    EXPECT_TRUE(first->StackOn(carrier));
    EXPECT_NE(first->unitFlags & kUnitFlagCarried, 0u);
    EXPECT_EQ(text(first->Position()), text({1.0f, 2.0f, 950.0f})) << "out of sight above where it was";
    EXPECT_TRUE(second->StackOn(carrier));
    // A refused rider must be left as it was, so its flag and height are checked as well as the
    // return value.
    EXPECT_FALSE(third->StackOn(carrier)) << "full";
    EXPECT_EQ(third->unitFlags & kUnitFlagCarried, 0u);
    EXPECT_EQ(third->Position().z, 0.0f);
    EXPECT_EQ(carrier->stackedUnits, (std::vector<CUnit*>{first, second}));

    // A reference to the live list, so the checks after the change of owner see the new markers
    // without fetching it again.
    const auto& attached = carrier->modelInstance->attachments;
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0]->nodeHash, nameHash("bone_light1"));
    EXPECT_EQ(attached[1]->nodeHash, nameHash("bone_light2"));
    EXPECT_EQ(text(attached[0]->scale), text({0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(attached[0]->materials[0], getMaterial("mat_OutpostMarkerBlue"));

    // Markers are recoloured without being added to, which is why the count is checked again. The
    // riders change team along with their carrier.
    carrier->ChangeOwner(1, 1);
    ASSERT_EQ(attached.size(), 2u);
    EXPECT_EQ(attached[0]->materials[0], getMaterial("mat_OutpostMarkerRed")) << "the new owner's colour";
    EXPECT_EQ(first->TeamID, 1);

    // A carrier without a model carries all the same.
    CUnit* bare = unitAt(1, {0.0f, 0.0f, 0.0f}, "Carrier");
    EXPECT_TRUE(third->StackOn(bare));
    EXPECT_FALSE(third->StackOn(nullptr));
}

TEST_F(UnitSupply, ACarrierSetsItsRidersDownInTheDropZoneWhileUnhurt) {
    CUnit* carrier = unitAt(0, {0.0f, 0.0f, 0.0f}, "Carrier");
    CUnit* first = unitAt(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    CUnit* second = unitAt(0, {0.0f, 0.0f, 0.0f}, "Soldier");
    for (CUnit* rider : {first, second}) {
        // The link order and target are set by hand, so that setting a rider down can be seen to
        // replace the order.
        rider->order = kOrderLinkUnit;        // as they came: following the carrier
        rider->linkTarget = carrier;
        ASSERT_TRUE(rider->StackOn(carrier));
    }
    CUnit* idle = unitAt(0, {3.0f, 0.0f, 0.0f}, "Soldier");
    const uint32_t phase = 32u * 500u + (carrier->objectId & 31u);

    stepCounter = phase;
    carrier->LinkStep(true);
    EXPECT_EQ(carrier->stackedUnits.size(), 2u) << "no drop zone";
    // The idle soldier is at 3, inside the recruiting range of 10, so only the full count of two
    // keeps him free.
    EXPECT_EQ(idle->linkTarget, nullptr) << "its riders count as followers: full";

    outpost({8.0f, 0.0f, 0.0f}, 1);
    // A carrier counts as hurt for 120 ticks after a hit, two seconds at this step. 119 still
    // holds the riders back and 120 lets them go.
    carrier->lastDamageTick = static_cast<int32_t>(phase) - 119;
    carrier->LinkStep(true);
    EXPECT_EQ(carrier->stackedUnits.size(), 2u) << "hit 119 ticks ago";
    EXPECT_EQ(idle->linkTarget, nullptr) << "in a drop zone it recruits nobody";

    carrier->lastDamageTick = static_cast<int32_t>(phase) - 120;
    carrier->LinkStep(true);
    // One rider leaves per call and the last to board goes first, so the first one remains.
    EXPECT_EQ(carrier->stackedUnits, std::vector<CUnit*>{first});
    EXPECT_EQ(second->unitFlags & kUnitFlagCarried, 0u);
    EXPECT_EQ(text(second->Position()), text({0.0f, -2.5f, 0.0f})) << "behind the carrier";
    EXPECT_EQ(second->order, kOrderCaptureOutpost);
    // Two calls for the one remaining rider, so stepping an emptied carrier in the zone is covered
    // too.
    carrier->LinkStep(true);
    carrier->LinkStep(true);
    EXPECT_TRUE(carrier->stackedUnits.empty());
    EXPECT_EQ(first->unitFlags & kUnitFlagCarried, 0u);

    // Out of the zone again it recruits: the riders set down count no more,
    // and the nearest of them is taken first.
    outposts.clear();
    // The riders were set down 2.5 behind the carrier and the idle soldier is at 3, so a former
    // rider is nearer. A capture order does not bar him, and one call takes only one, so the
    // second keeps his.
    carrier->LinkStep(true);
    EXPECT_EQ(first->order, kOrderLinkUnit);
    EXPECT_EQ(second->order, kOrderCaptureOutpost);
    EXPECT_EQ(idle->linkTarget, nullptr);
}

}  // namespace
