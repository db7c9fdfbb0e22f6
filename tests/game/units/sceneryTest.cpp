// Scenery: props crushed by touch, damaged through the scalar, their wear
// triggers and destruction (once, however many hits arrive in the tick),
// and the active props' spinning nodes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/units/objectFactory.h"
#include "game/units/scenery.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/modelFixtures.h"

namespace {

using test_units::UnitWorld;

// What the props' controllers and signals said, in order.
std::vector<std::string> g_sceneryNotes;
void sceneryNoteCommand(CConsoleArgs& args, CBaseObject*) {
    // Joining from index 1 leaves out the command word, so "sceneryNote D66" is stored as "D66",
    // the form the tests compare with.
    g_sceneryNotes.push_back(args.JoinArgs(1));
}
// Registered during static initialisation, before any test runs. The state scripts and the signal
// line built below call the command by this exact name.
CConsoleRegistrar gSceneryNoteReg("sceneryNote", sceneryNoteCommand, false,
                                  "sceneryNote <word>: notes the word (tests)");

std::vector<std::string> recordLines() {
    // The template and its properties come first because the records use them, and each "set"
    // applies to the record added last. The repeated ZSpinDefs lines of Mill add up instead of
    // replacing each other: four are given and the last test expects two usable spins.
    return {
        "template WorldObject",
        "property Name type string, flag keyfield",
        "property SpecialType type string",
        "property Model type string",
        "property StateController type string",
        "property HitPoints type float, default 150",
        "property GeneralDmgScalar type float, default 1.0",
        "property ZSpinDefs type string",
        "property DestroySounds type string, default DestroyDefault.wav",
        "add WorldObject", "set Name Barrel", "set SpecialType Scenery", "set HitPoints 5",
        "set StateController SceneryStates",
        "add WorldObject", "set Name Shed", "set SpecialType Scenery", "set HitPoints 100",
        "set StateController SceneryStates",
        "add WorldObject", "set Name Statue", "set SpecialType Scenery", "set HitPoints 100",
        "set GeneralDmgScalar 0", "set StateController SceneryStates",
        "add WorldObject", "set Name Mill", "set SpecialType SceneryActive", "set Model props/testMill.amf",
        "set ZSpinDefs \"bone_spinA 300.0\"", "set ZSpinDefs \"bone_spinB -300.0\"",
        "set ZSpinDefs \"bone_spinA 1 2\"", "set ZSpinDefs \"bone_missing 10\"",
    };
}

// A shot touching the prop (it is of the unit kind, so only its being a
// projectile keeps it from crushing).
class CProbeShot : public CPhysObj {
public:
    CProbeShot() : CPhysObj(false) {}
    int  GetKind() const override { return 4; }
    bool IsProjectile() override { return true; }
};

// Each test builds its props through make(), which also lists them in props so that TearDown can
// free whatever the test leaves behind.
class Scenery : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        root_ = std::make_unique<CRecord>();
        // A line that fails ends SetUp here, and gtest then skips the test body but still runs
        // TearDown.
        for (const std::string& line : recordLines())
            ASSERT_TRUE(root_->ExecLine(line.c_str())) << line;
        // Built once all records are in, so that make() can find each of them by its Name.
        root_->BuildQuickRecordLookup("WorldObject", "Name");
        setWorldObjectRecords(root_.get());
        std::string states = "StateController SceneryStates {\n";
        // Gives each wear trigger a state that notes the trigger's own name, so the order of the
        // notes is the order of firing.
        for (const char* trigger : {"D66", "D50", "D33"})
            states += std::string("    State ") + trigger + " {\n        Do [immediate] \"sceneryNote " + trigger +
                      "\"\n    }\n";
        states += "}\n";
        // The model is mounted under data/obj/, while the record names it from props/ on. It has
        // bone_spinA and bone_spinB but no bone_missing, which leaves one of Mill's spins without
        // a node.
        test_packs::mountMembers(
            {{"data/stateControllers/SceneryStates.txt", states},
             {"data/obj/props/testMill.amf",
              model_test::amf("node Root\nnode bone_spinA Root 0 0 1\nnode bone_spinB Root 0 0 2\nbox Root 1 1 1\n")}},
            "sceneryData");
        g_sceneryNotes.clear();
        addPlayer(0);
    }
    void TearDown() override {
        // Must come before deleteAllPending(), which frees the dead props: asking IsDead()
        // afterwards would read freed memory. The entries set to null are harmless to the delete
        // loop below.
        for (CScenery*& prop : props)
            if (prop->IsDead())
                prop = nullptr;      // queued: the deferred deletion frees it
        deleteAllPending();
        for (CScenery* prop : props)
            delete prop;
        props.clear();
        // Withdrawn only after the props are gone, and while root_ still owns the records.
        setWorldObjectRecords(nullptr);
        stateControllerCacheClear();
        g_sceneryNotes.clear();
        UnitWorld::TearDown();
    }

    // The prop of the record, as the factory's class registry builds it.
    CScenery* make(const char* recordName) {
        CWorldObjectSpawn spawn;
        spawn.record = findWorldObjectRecord(recordName);
        EXPECT_NE(spawn.record, nullptr) << recordName;
        // The spawn keeps only a pointer to this empty list, so the list has to outlive the
        // builder call.
        const std::vector<std::string> lines;
        spawn.configLines = &lines;
        // SpecialType picks the class to build: Scenery for Barrel, Shed and Statue, SceneryActive
        // for Mill.
        const std::string special = recordText(spawn.record, "SpecialType");
        const WorldObjectBuilder builder = worldObjectClass(special.c_str());
        EXPECT_NE(builder, nullptr) << special;
        auto* prop = dynamic_cast<CScenery*>(builder(spawn));
        EXPECT_NE(prop, nullptr);
        // Signal 1 (destroyed) notes itself.
        SignalLink link;
        link.signalHash = 1;
        // Goes through the same command as the wear triggers, so destruction and wear end up in
        // one ordered list.
        link.line = "sceneryNote destroyed";
        prop->AddSignalLink(link);
        props.push_back(prop);
        return prop;
    }

    std::unique_ptr<CRecord> root_;
    // Raw pointers: a live prop is deleted by TearDown, a dead one belongs to the deferred
    // deletion.
    std::vector<CScenery*>   props;
};

TEST_F(Scenery, TouchesCrushAPropByWhatTouchesIt) {
    struct Case {
        const char* name;
        int         toucher;       // 0 unit, 1 craft, 2 projectile, 3 plain object
        int         touches;
        int         breaksAt;      // 0: never
    };
    const Case cases[] = {
        {"a unit's third touch breaks a 5-point barrel", 0, 4, 3},
        {"a craft's first touch", 1, 2, 1},
        {"a projectile never crushes", 2, 5, 0},
        {"a plain object never crushes", 3, 5, 0},
    };
    CUnit* unit = addUnit(0, {0.0f, 0.0f, 0.0f}, "Tank");
    CVarnTitan* craft = giveCraft(0, {0.0f, 0.0f, 5.0f});
    CProbeShot shot;
    CWorldObject plain(nullptr, {1.0f, 1.0f, 1.0f}, nullptr, false, false);
    // The order must match the numbers in Case::toucher, which index this array.
    CPhysObj* const touchers[] = {unit, craft, &shot, &plain};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_sceneryNotes.clear();
        // A new barrel for each case, because the damage of earlier touches stays on a prop.
        CScenery* barrel = make("Barrel");
        for (int touch = 1; touch <= c.touches; ++touch) {
            EXPECT_FALSE(barrel->OnContactBegin(touchers[c.toucher], nullptr, nullptr));
            // With breaksAt 3 and four touches the expected values are false, false, true, true;
            // the fourth touch meets a barrel that is already dead.
            EXPECT_EQ(barrel->IsDead(), c.breaksAt != 0 && touch >= c.breaksAt) << "touch " << touch;
        }
        // Broken once, however often it was touched after.
        const int destroyed = static_cast<int>(std::count(g_sceneryNotes.begin(), g_sceneryNotes.end(), "destroyed"));
        // Only "destroyed" is counted, since a barrel's wear triggers may write to the same list.
        EXPECT_EQ(destroyed, c.breaksAt != 0 ? 1 : 0);
    }
}

TEST_F(Scenery, DamageThroughTheScalarFiresTheWearTriggersItCrosses) {
    struct Case {
        const char*              record;
        std::vector<float>       hits;
        std::vector<std::string> notes;
        float                    hitPoints;
    };
    // One hit of 70 takes the shed from 100 to 30 and fires all three triggers, highest first.
    // Hits of 34, 1 and 16 leave 66, 65 and 49, so D66 and D50 fire once each and D33 does not. A
    // hit of 33 leaves 67, just above the first trigger. The statue's scalar of 0 cancels 570
    // points of damage.
    const Case cases[] = {
        {"Shed", {70.0f}, {"D66", "D50", "D33"}, 30.0f},
        {"Shed", {34.0f, 1.0f, 16.0f}, {"D66", "D50"}, 49.0f},
        {"Shed", {33.0f}, {}, 67.0f},
        {"Statue", {70.0f, 500.0f}, {}, 100.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        g_sceneryNotes.clear();
        CScenery* prop = make(c.record);
        for (float hit : c.hits)
            EXPECT_FALSE(prop->TakeDamage(hit, nullptr, nullptr, 6, nullptr, nullptr));
        EXPECT_EQ(g_sceneryNotes, c.notes);
        EXPECT_FLOAT_EQ(prop->HitPoints, c.hitPoints);
        EXPECT_FALSE(prop->IsDead());
    }
}

TEST_F(Scenery, ASecondHitInTheTickOfTheDestructionIsIgnored) {
    CScenery* shed = make("Shed");
    // 120 points exceed the shed's 100. TakeDamage returns true for the hit that destroys, and
    // false for the surviving hits above and the late one below.
    EXPECT_TRUE(shed->TakeDamage(120.0f, nullptr, nullptr, 6, nullptr, nullptr));
    EXPECT_TRUE(shed->IsDead());
    // A destroying hit fires no wear triggers.
    EXPECT_EQ(g_sceneryNotes, (std::vector<std::string>{"destroyed"}));
    EXPECT_FALSE(shed->TakeDamage(50.0f, nullptr, nullptr, 6, nullptr, nullptr));
    EXPECT_FALSE(shed->OnContactBegin(addUnit(0, {}, "Tank"), nullptr, nullptr));
    EXPECT_EQ(g_sceneryNotes.size(), 1u) << "no second destruction";
    deleteAllPending();     // queued once: freed once
    // The shed is freed by now, so its pointer must be gone before TearDown calls IsDead() on the
    // list.
    props.clear();
}

TEST_F(Scenery, AnActivePropSpinsItsNodesBothWaysWithinAFullTurn) {
    auto* mill = dynamic_cast<CSceneryActive*>(make("Mill"));
    ASSERT_NE(mill, nullptr);
    // Fatal on failure because the lines below index both spins. "bone_spinA 1 2" has a number too
    // many, and bone_missing is not in the model.
    ASSERT_EQ(mill->mZSpins.size(), 2u) << "the malformed and the unknown spins are skipped";
    EXPECT_EQ(mill->mZSpins[0].speed, 300.0f);
    EXPECT_EQ(mill->mZSpins[1].speed, -300.0f);
    mill->Update(1.0f / 60.0f);
    // Speeds are in degrees per second: 300 / 60 gives 5 a tick, and the backward spin goes from 0
    // to -5, which wraps to 355.
    EXPECT_FLOAT_EQ(mill->mZSpins[0].angle, 5.0f);
    EXPECT_FLOAT_EQ(mill->mZSpins[1].angle, 355.0f);
    for (int tick = 0; tick < 200; ++tick) {
        mill->Update(1.0f / 60.0f);
        for (const CScenerySpin& spin : mill->mZSpins) {
            // Checked after every tick, so a wrap missed midway shows even if the final angle is
            // right.
            EXPECT_GE(spin.angle, 0.0f);
            EXPECT_LE(spin.angle, 360.0f);
        }
    }
    // 201 ticks of 5 degrees: 1005 = 285 past two turns, backwards 75.
    EXPECT_NEAR(mill->mZSpins[0].angle, 285.0f, 1e-3f);
    // The tolerance allows for the rounding that 201 float additions build up.
    EXPECT_NEAR(mill->mZSpins[1].angle, 75.0f, 1e-3f);
    const ModelNode* node = mill->mZSpins[1].node;
    // For a turn about z the first matrix element is the cosine of the angle, so this shows that
    // the angle reaches the model node itself. Element 14 is the z offset, still the 2 that the
    // model text gives bone_spinB.
    EXPECT_NEAR(node->local.m[0], std::cos(75.0f * 3.14159265f / 180.0f), 1e-4f);
    EXPECT_EQ(node->local.m[14], 2.0f) << "turned on its rest place";
}

}  // namespace
