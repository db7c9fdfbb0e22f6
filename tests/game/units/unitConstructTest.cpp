// The unit object: construction from its record through the factory, the
// shared definitions, the lists, owner changes, the "TeamID" property and
// the pointers a unit follows.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/objectFactory.h"
#include "game/units/pad.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// The template declares a part of the unit keys with the data's schema
// defaults; keys it lacks keep the constructor's built-in defaults.
std::vector<std::string> recordLines() {
    // LoadRecordsAndTypes runs these lines one by one through ExecLine, in this order: the
    // template has to come first, and each "set" applies to the record opened by the last "add".
    // Most records from BigTank on borrow the type Tank through TypeNameOverride and change only a
    // key or two, so their rows in the tests below differ from plain Tank just where the key
    // matters.
    return {
        "template WorldObject",
        "property Name type string, flag keyfield",
        "property SpecialType type string",
        "property TypeNameOverride type string",
        "property VariantOf type string",
        "property Mass type float, default 10.0",
        "property Collision type string",
        "property TeamID type int, default 1",
        "property Range type float, default 12",
        "property RangeMod type float, default 1.0",
        "property RangeArc type float, default 70",
        "property HitPoints type float, default 150",
        "property HitPointsMod type float, default 1.0",
        "property MineDisarmResistance type float, default 1.0",
        "property NavmeshObstacle type int, default 1",
        "property NavmeshAvoid type int, default 1",
        "property ShotDamageOnAirMult type float, default 0.5",
        "property CanHitAir type bool, default 0",
        "property GuardianPower type int, default 0",
        "property ZSpinDefs type string",
        "property MinRange type float, default 0",
        "property StateController type string",
        "add WorldObject", "set Name Tank", "set SpecialType Unit", "set Collision \"Box 1\"",
        "add WorldObject", "set Name Trooper", "set SpecialType Unit", "set Collision \"Box 0.3\"",
        "add WorldObject", "set Name Gunship", "set SpecialType Unit", "set Collision \"Box 1\"",
        "add WorldObject", "set Name ProxMine", "set SpecialType Unit", "set Collision \"Box 0.2\"",
        "add WorldObject", "set Name Core", "set SpecialType Unit", "set Collision \"Box 0.5\"",
        "add WorldObject", "set Name Tree", "set SpecialType Unit", "set Collision \"Box 1\"",
        "add WorldObject", "set Name BigTank", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set Range 10", "set RangeMod 2", "set HitPoints 200", "set HitPointsMod 1.5",
        "add WorldObject", "set Name Plain", "set SpecialType Unit", "set TypeNameOverride \"\"",
        "add WorldObject", "set Name WideArc", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set RangeArc 180",
        "add WorldObject", "set Name RightArc", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set RangeArc 90",
        "add WorldObject", "set Name Resistant", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set MineDisarmResistance 2",
        "add WorldObject", "set Name Unresisting", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set MineDisarmResistance 0",
        "add WorldObject", "set Name Pinned", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set NavmeshObstacle 3", "set NavmeshAvoid 0",
        "add WorldObject", "set Name Ghost", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set NavmeshObstacle 0",
        "add WorldObject", "set Name STEAMROLLER", "set SpecialType Unit", "set TypeNameOverride Tank",
        "add WorldObject", "set Name FarTeam", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set TeamID 9",
        "add WorldObject", "set Name Slot6", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set TeamID 6",
        "add WorldObject", "set Name Watcher", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set GuardianPower 1",
        "add WorldObject", "set Name Variant", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set VariantOf BigTank",
        "add WorldObject", "set Name Probe", "set SpecialType Unit", "set TypeNameOverride Tank",
        "set StateController UnitProbe",
    };
}

// The units live on global state: packs, players, physics, the type table and the unit lists.
// Reset therefore runs both before and after a test, so that neither an earlier test nor this one
// leaves objects or tables to the next.
class UnitObject : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        // EnvObj is the fallback for a record whose type name the catalogue lacks: Tree has no
        // block here and still comes out environmental. Core shares its category with Tank and
        // differs by its ability, which lets the tests tell the effect of the one from the other.
        const std::string types =
            test_units::typeBlock("Tank", kUnitCategoryCombat, "isTank 1\n") +
            test_units::typeBlock("Trooper", kUnitCategoryInfantry) +
            test_units::typeBlock("Gunship", kUnitCategoryFlier) +
            test_units::typeBlock("ProxMine", kUnitCategoryMine) +
            test_units::typeBlock("Core", kUnitCategoryCombat, "ability CTFCore\n") +
            test_units::typeBlock("EnvObj", kUnitCategoryEnvironmental);
        LoadRecordsAndTypes(types);
    }
    // Reset destroys the units while their records still exist. The global record pointer is then
    // cleared because root_ is a member and dies with the fixture right after this. gameDataClear
    // drops the server values that the tuning tests parse, which would otherwise change the units
    // of later tests.
    void TearDown() override {
        Reset();
        setWorldObjectRecords(nullptr);
        gameDataClear();
        stateControllerCacheClear();
    }

    // Replacing root_ frees the former record tree, and shared definitions keep pointers into it,
    // so a second load within a test needs a Reset first. The ASSERT macros return from this
    // function alone, which is why it has to be void and why a caller can carry on after a
    // failure.
    void LoadRecordsAndTypes(const std::string& types) {
        root_ = std::make_unique<CRecord>();
        for (const std::string& line : recordLines())
            ASSERT_TRUE(root_->ExecLine(line.c_str())) << line;
        // Built after the last line has run, so that the lookup by Name covers all the records
        // added above.
        root_->BuildQuickRecordLookup("WorldObject", "Name");
        setWorldObjectRecords(root_.get());
        ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(types));
        // The groups and materials come from the game's own data files and are mounted ahead of
        // physInit. The owner change test looks up groups such as "1TU" by name, so a made-up
        // group file would have to carry the same names.
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")}},
            "physics");
        physInit(nullptr, nullptr);
        // The argument is the highest slot that must exist, not a number of players: 1 gives slots
        // 0 and 1, the two the loop then writes to. Each gets its own slot number as team, so for
        // these owners the owner and the side are the same number.
        ensurePlayerCount(1);
        for (int slot = 0; slot < 2; ++slot) {
            playerAt(slot)->team = slot;
            playerAt(slot)->SetExists(true);
        }
    }

    // The order matters. Units go first, then the shared definitions they point to, then the
    // players, the physics and the type table. Unmounting the packs and resetting the match come
    // last, when nothing built from them is left.
    static void Reset() {
        for (CPhysObj* object : made())
            destroyPlacedObject(object);
        made().clear();
        // The queue is drained in rounds, because one round may leave further objects pending. The
        // limit of eight keeps a queue that does not empty from hanging the test run.
        for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i)
            deleteAllPending();
        createUnitLists();
        freeAllSharedDefs();
        destroyAllPlayers();
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
        unitTypeTableResetForTest();
        unmountAllPacks();
        matchStateReset();
    }
    // A function-local static, because Create, DeleteNow and Reset are static and the list has to
    // outlast a single fixture object. It holds plain pointers: an object deleted by another way
    // than DeleteNow would stay listed, and Reset would destroy it a second time.
    static std::vector<CPhysObj*>& made() {
        static std::vector<CPhysObj*> objects;
        return objects;
    }
    // Owner -1 leaves the choice to the record's TeamID, so "Tank" gets the template's 1 and
    // "Slot6" gets 6, while 0 or more overrides it. The object is listed for Reset before the
    // cast, so one that is no unit is still cleaned up. Null comes back both for a failed build
    // and for an object that is not a CUnit.
    static CUnit* Create(const char* name, int owner = -1, const std::vector<std::string>& lines = {}) {
        CPhysObj* object = createWorldObject(name, matTranslation({1.0f, 2.0f, 3.0f}), {1.0f, 1.0f, 1.0f},
                                             lines, owner);
        if (object != nullptr)
            made().push_back(object);
        return dynamic_cast<CUnit*>(object);
    }
    // Deletes an object within the test and returns once the pending deletions have run, so the
    // caller can check at once what its death changed elsewhere.
    static void DeleteNow(CPhysObj* object) {
        for (auto it = made().begin(); it != made().end(); ++it)
            if (*it == object) {
                // Taken off the list before it is destroyed, so that Reset does not destroy it
                // again. The erase invalidates the iterator, hence the break right after it.
                made().erase(it);
                break;
            }
        destroyPlacedObject(object);
        for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i)
            deleteAllPending();
    }

    std::unique_ptr<CRecord> root_;
};

int typeCategory(const CUnit& unit) {
    return unit.Category();
}

// Each row builds one unit with no owner given, so that the team too comes from the record. The
// units of earlier rows stay in the world while the later ones are built.
TEST_F(UnitObject, RecordsBuildTheirFields) {
    // RangeArc is the full angle in degrees and the unit keeps the cosine of its half. An arc of
    // 90 gives cos 45, about 0.707, and the template's 70 gives cos 35, about 0.819.
    const float cos45 = std::cos(3.14159265f / 4.0f);
    struct Case {
        const char* name;
        int         category;
        float       range;
        float       rangeArcCos;
        float       hitPoints;
        float       disarmFactor;
        int         navFlags;
        int         teamId;
    };
    // Modifiers are multiplied in: BigTank has range 10 x 2 = 20 and hit points 200 x 1.5 = 300.
    // An arc of 180 is stored as -1, a full circle, and not as cos 90. The disarm factor is 1 /
    // resistance, so 2 gives 0.5, while a resistance of 0 gives 1 instead of a division by zero.
    // Ghost's obstacle value of 0 clears the navigation flags although its NavmeshAvoid is still
    // 1. FarTeam's 9 lies outside the eight slots and becomes owner 0.
    const Case cases[] = {
        // name           category                     range  arc cos  hp     disarm nav team
        {"Tank",          kUnitCategoryCombat,         12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 1.0f, 5, 1},
        {"BigTank",       kUnitCategoryCombat,         20.0f, std::cos(35.0f * 3.14159265f / 180.0f), 300.0f, 1.0f, 5, 1},
        {"Plain",         kUnitCategoryEnvironmental,  12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 1.0f, 5, 1},
        {"Tree",          kUnitCategoryEnvironmental,  12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 1.0f, 5, 1},
        {"WideArc",       kUnitCategoryCombat,         12.0f, -1.0f,  150.0f, 1.0f, 5, 1},
        {"RightArc",      kUnitCategoryCombat,         12.0f, cos45,  150.0f, 1.0f, 5, 1},
        {"Resistant",     kUnitCategoryCombat,         12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 0.5f, 5, 1},
        {"Unresisting",   kUnitCategoryCombat,         12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 1.0f, 5, 1},
        {"Pinned",        kUnitCategoryCombat,         12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 1.0f, 18, 1},
        {"Ghost",         kUnitCategoryCombat,         12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 1.0f, 0, 1},
        {"FarTeam",       kUnitCategoryCombat,         12.0f, std::cos(35.0f * 3.14159265f / 180.0f), 150.0f, 1.0f, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = Create(c.name);
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->Name, c.name);
        EXPECT_EQ(typeCategory(*unit), c.category);
        EXPECT_FLOAT_EQ(unit->Range, c.range);
        EXPECT_FLOAT_EQ(unit->rangeSq, c.range * c.range);
        // Compared with a tolerance, since both sides go through a rounded pi and a float cosine.
        EXPECT_NEAR(unit->rangeArcCos, c.rangeArcCos, 1e-5f);
        EXPECT_FLOAT_EQ(unit->hitPoints, c.hitPoints);
        EXPECT_FLOAT_EQ(unit->maxHitPoints, c.hitPoints);
        EXPECT_FLOAT_EQ(unit->mineDisarmFactor, c.disarmFactor);
        EXPECT_EQ(unit->navFlags, c.navFlags);
        // A unit without navigation flags gets no agent, which is written as -1.
        if (c.navFlags == 0) {
            EXPECT_EQ(unit->navAgent, -1);
        }
        EXPECT_EQ(unit->TeamID, c.teamId);
        // Compares pointers: the shared definition must refer to the very record the lookup finds,
        // not to a copy with equal values. The null test comes first so that a unit without a
        // definition fails the check instead of crashing.
        EXPECT_EQ(unit->sharedDef != nullptr && unit->sharedDef->record == findWorldObjectRecord(c.name), true);
        // A key of the template keeps the schema default, one it lacks the
        // built-in default.
        EXPECT_FLOAT_EQ(unit->ShotDamageOnAirMult, 0.5f);
        EXPECT_EQ(unit->ShotAimWiggle, 10);
        EXPECT_EQ(unit->order, kOrderHoldPosition);
        EXPECT_NE(unit->updateCallback, nullptr);
        EXPECT_NE(unit->drawCallback, nullptr);
    }
}

// Tuned keys take the server's value of the unit's record, then of its
// variant record; other keys never do.
TEST_F(UnitObject, TheServerTunesTheMarkedKeys) {
    // The header line names the keys and each further line tunes one record. An empty cell tunes
    // nothing: BigTank has no server value for HitPoints, and Tank has none for Range and
    // RangeMod.
    const std::string text = "Units, Range, RangeMod, MinRange, HitPoints\n"
                             "BigTank, 30, 3, 7,\n"
                             "Tank, , , 9, 80\n";
    // Parsed before any unit is built, because the values are taken during construction. They stay
    // in force for each unit created after this, until TearDown clears them.
    ASSERT_TRUE(gameDataParseText(text.data(), text.size()));
    struct Case {
        const char* name;
        float       range;
        float       minRange;
        float       hitPoints;
    };
    // Tank keeps its range of 12 and takes 80 hit points. BigTank gets 30 x 3 = 90 for range and
    // keeps 200 x 1.5 = 300 hit points. Variant has no line of its own and takes range and
    // modifier from BigTank's. BigTank's empty cell leaves it at its own 150 hit points, so the
    // server's values are passed on but not the variant record's. MinRange stays 0 despite the 7
    // and the 9, as it is not a tuned key.
    const Case cases[] = {
        {"Tank", 12.0f, 0.0f, 80.0f},
        {"BigTank", 90.0f, 0.0f, 300.0f},
        {"Variant", 90.0f, 0.0f, 150.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = Create(c.name);
        ASSERT_NE(unit, nullptr);
        EXPECT_FLOAT_EQ(unit->Range, c.range);
        EXPECT_FLOAT_EQ(unit->MinRange, c.minRange);
        EXPECT_FLOAT_EQ(unit->maxHitPoints, c.hitPoints);
    }
}

// A reload time tuned below 0 would make sustained fire load up while it
// should cool down: it is taken as 0, the unit that never locks.
TEST_F(UnitObject, AReloadTimeTunedBelowZeroIsTakenAsZero) {
    const std::string text = "Units, ReloadTime\n"
                             "Tank, -1.5\n"
                             "BigTank, 1.5\n";
    ASSERT_TRUE(gameDataParseText(text.data(), text.size()));
    // The second row shows that only values below 0 are changed: 1.5 comes through as it was
    // written.
    const struct {
        const char* name;
        float       reload;
    } cases[] = {{"Tank", 0.0f}, {"BigTank", 1.5f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* unit = Create(c.name);
        ASSERT_NE(unit, nullptr);
        EXPECT_FLOAT_EQ(unit->ReloadTime, c.reload);
    }
}

TEST_F(UnitObject, FlagsFollowTheKindAndTheRecord) {
    // This record has the type Tank and sets no key that could mark it, so the steamroller flag
    // can only come from the record's name.
    CUnit* roller = Create("STEAMROLLER");
    CUnit* tank   = Create("Tank");
    CUnit* mine   = Create("ProxMine");
    CUnit* guard  = Create("Watcher");
    CUnit* core   = Create("Core", 1);
    ASSERT_TRUE(roller && tank && mine && guard && core);
    // The whole word is compared here, so a stray extra bit in unitFlags2 fails as well as an
    // absent one.
    EXPECT_EQ(roller->unitFlags2, kUnitFlag2ShotCanDmgFort | kUnitFlag2Steamroller);
    EXPECT_EQ(tank->unitFlags2, kUnitFlag2ShotCanDmgFort);
    EXPECT_EQ(tank->unitFlags & kUnitFlagCanHitAir, 0u) << "the template's false clears the built-in bit";
    // With the air bit masked out on both sides, a plain tank must carry exactly the built-in
    // flags.
    EXPECT_EQ(tank->unitFlags & ~kUnitFlagCanHitAir, kUnitFlagsBuiltIn & ~kUnitFlagCanHitAir);
    EXPECT_NE(mine->unitFlags & kUnitFlagMine, 0u);
    EXPECT_NE(guard->unitFlags & kUnitFlagGuardian, 0u);
    EXPECT_EQ(core->unitFlags & (kUnitFlagCore | kUnitFlagCoreAtHome), kUnitFlagCore | kUnitFlagCoreAtHome);
    ASSERT_EQ(ctfCoreList().size(), 1u);
    EXPECT_EQ(ctfCoreList()[0], core);
    // Building the core also writes the symbol that ends in its number, here 1 for both owner and
    // team. The value "0" goes with the core standing at home.
    EXPECT_STREQ(symGetPtr("CTFCoreOut1"), "0");
    DeleteNow(core);
    EXPECT_TRUE(ctfCoreList().empty()) << "a deleted core leaves the core list";
}

// The unit list holds the ground units of an owner in the order they were built. A mine stands in
// it and in the mine list as well, whereas a flier is kept in the flier list alone.
TEST_F(UnitObject, UnitsJoinTheListsOfTheirKind) {
    CUnit* tank    = Create("Tank", 0);
    CUnit* gunship = Create("Gunship", 0);
    CUnit* mine    = Create("ProxMine", 0);
    ASSERT_TRUE(tank && gunship && mine);
    EXPECT_EQ(unitListSize(0), 2) << "the tank and the mine";
    EXPECT_EQ(unitListAt(0, 0), tank);
    EXPECT_EQ(unitListAt(0, 1), mine);
    EXPECT_EQ(flierListSize(0), 1);
    EXPECT_EQ(flierListAt(0, 0), gunship);
    EXPECT_EQ(mineListSize(0), 1);
    EXPECT_EQ(mineListAt(0, 0), mine);
    // A new unit starts with the number of ground units already listed, here the tank and the
    // mine; the gunship does not count. This tank is the third entry, so deleting the mine below
    // brings the list back to 2.
    EXPECT_EQ(Create("Tank", 0)->lastScanTick, 2) << "the ground units built before it";
    DeleteNow(mine);
    EXPECT_EQ(mineListSize(0), 0);
    EXPECT_EQ(unitListSize(0), 2);
}

// Slot6 belongs to owner 6 whether or not that slot has a player, and only the side depends on it.
// With 8 players slot 6 is there and gives side 0. With 6 players the slots end at 5, so the unit
// keeps owner 6 but has no side.
TEST_F(UnitObject, SideOfAnOwnerWithoutAPlayer) {
    struct Case {
        const char* label;
        int         players;
        int         side;
    };
    const Case cases[] = {
        {"slot 6 below the player count", 8, 0},
        {"slot 6 at the player count", 6, kUnitNoSide},
        {"slot 6 beyond the player count", 2, kUnitNoSide},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The players are thrown away for each case because ensurePlayerCount takes the highest
        // slot wanted; the case with 8 players asks for slot 7. The team and the existence set up
        // by the fixture go with them, which is why player 1 is set up again after the loop.
        destroyAllPlayers();
        if (c.players > 0)
            ensurePlayerCount(c.players - 1);
        CUnit* unit = Create("Slot6");
        ASSERT_NE(unit, nullptr);
        EXPECT_EQ(unit->TeamID, 6);
        EXPECT_EQ(unit->alliedTeamID, c.side);
    }
    ensurePlayerCount(1);
    playerAt(1)->team = 1;
    playerAt(1)->SetExists(true);
    EXPECT_EQ(Create("Tank")->alliedTeamID, 1) << "an existing player's team";
}

TEST_F(UnitObject, WithoutEnvObjAnUnknownTypeBuildsAUnitWithoutType) {
    // Clears the type table of SetUp, which still holds EnvObj. The new catalogue has Tank alone,
    // so Tree finds neither its own type nor the fallback.
    Reset();
    LoadRecordsAndTypes(test_units::typeBlock("Tank", kUnitCategoryCombat));
    CUnit* tree = Create("Tree");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->typeId, -1);
    EXPECT_EQ(tree->typeInfo, nullptr);
    // Category and Ability answer -1 when typeInfo is null, so code that compares them with a
    // known kind needs no null test of its own.
    EXPECT_EQ(tree->Category(), -1);
    EXPECT_EQ(tree->Ability(), -1);
    EXPECT_EQ(tree->updateCallback, &CUnit::UpdateDefault);
    EXPECT_EQ(tree->drawCallback, &CUnit::DrawDefault);
}

TEST_F(UnitObject, OneSharedDefinitionPerRecordUntilTheMapClear) {
    CUnit* first  = Create("Tank");
    CUnit* second = Create("Tank");
    CUnit* other  = Create("Trooper");
    ASSERT_TRUE(first && second && other);
    EXPECT_EQ(first->sharedDef, second->sharedDef);
    EXPECT_NE(first->sharedDef, other->sharedDef);
    // Three units but two records. Units of one record point to the same definition, so a change
    // made through one of them would show in the other.
    EXPECT_EQ(unitSharedDefCount(), 2);
    EXPECT_EQ(first->sharedDef->MissileModel, "effects/Rocket.amf") << "the built-in default";
    // The units have to go before the definitions are freed, because each one keeps a plain
    // sharedDef pointer that would be left dangling.
    DeleteNow(first);
    DeleteNow(second);
    DeleteNow(other);
    freeAllSharedDefs();
    EXPECT_EQ(unitSharedDefCount(), 0);
    CUnit* again = Create("Tank");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(unitSharedDefCount(), 1) << "built anew after the clear";
    EXPECT_EQ(again->sharedDef->record, findWorldObjectRecord("Tank"));
}

// The tank moves through ChangeOwner and the other two through SetOwner, and the lists must come
// out the same way for both calls.
TEST_F(UnitObject, OwnerChangesMoveListsAndCollisionGroups) {
    CUnit* tank    = Create("Tank", 0);
    CUnit* trooper = Create("Trooper", 0);
    CUnit* gunship = Create("Gunship", 0);
    ASSERT_TRUE(tank && trooper && gunship);
    // Built before the moves, so it holds index 0 of owner 1's list and the units that change over
    // line up behind it.
    CUnit* other = Create("Tank", 1);
    tank->target = other;
    tank->abductProgress = 5.0f;
    tank->ChangeOwner(1, 1);
    trooper->SetOwner(1, 1);
    gunship->SetOwner(1, 1);
    EXPECT_EQ(unitListSize(0), 0);
    EXPECT_EQ(flierListSize(0), 0);
    ASSERT_EQ(unitListSize(1), 3);
    EXPECT_EQ(unitListAt(1, 1), tank) << "rejoins at the end";
    EXPECT_EQ(unitListAt(1, 2), trooper);
    EXPECT_EQ(flierListAt(1, 0), gunship);
    // The body's collision group must follow the new owner too: "1TU" for the tank and "1TUNC" for
    // the infantry. A body left in its old group would go on colliding as a unit of player 0.
    EXPECT_EQ(tank->bodies[0]->group, physGroupIndexByName("1TU"));
    EXPECT_EQ(trooper->bodies[0]->group, physGroupIndexByName("1TUNC"));
    EXPECT_EQ(tank->target.Get(), nullptr) << "a new owner drops its target";
    EXPECT_EQ(tank->abductProgress, 0.0f);
    // The current owner again changes nothing, not even the side.
    tank->SetOwner(1, 0);
    // The call just made asked for side 0 with the owner unchanged. Had it been carried out, the
    // side would now be 0, and leaving and rejoining the list would have put the tank behind the
    // trooper, at index 2.
    EXPECT_EQ(tank->alliedTeamID, 1);
    EXPECT_EQ(unitListAt(1, 1), tank);
}

TEST_F(UnitObject, TeamIdPropertyKeepsOwnersInTheEightSlots) {
    struct Case {
        const char* text;
        int         owner;
        int         side;
    };
    // A number outside 0 to 7 becomes owner 0, so 9 and -1 end alike. Slots 3 and 6 have no player
    // set up here, and the expected sides, 1 and 0, match the owner number modulo 2.
    const Case cases[] = {{"9", 0, 0}, {"-1", 0, 0}, {"3", 3, 1}, {"6", 6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts at owner 2, which is in none of the rows, so each case is a real change of owner.
        CUnit* unit = Create("Tank", 2);
        ASSERT_NE(unit, nullptr);
        CPropertyTable table;
        CKeywordTable keywords;
        unit->RegisterProperties(table, keywords);
        // Points into the table, so it is valid only until destroyPropertyTable at the end of the
        // loop body.
        CPropertyDesc* teamId = nullptr;
        for (CPropertyDesc& desc : table)
            if (desc.nameHash == nameHash("TeamID"))
                teamId = &desc;
        ASSERT_NE(teamId, nullptr);
        propertySetFromText(*teamId, c.text);
        EXPECT_EQ(unit->GetTeam(), c.owner);
        EXPECT_EQ(unit->GetAlliedTeam(), c.side);
        std::string shown;
        // The text is read back from the unit's actual owner: after "9" it shows "0", not what was
        // typed in.
        teamId->Listener()->ValueText(shown);
        EXPECT_EQ(shown, std::to_string(c.owner));
        EXPECT_EQ(unitListAt(c.owner, unitListSize(c.owner) - 1), unit);
        destroyPropertyTable(table);
    }
}

TEST_F(UnitObject, AUnitDropsWhatIsDeletedAndLetsGoOfWhatItDrops) {
    CUnit* hunter = Create("Tank", 0);
    CUnit* prey   = Create("Tank", 1);
    CUnit* friendUnit = Create("Trooper", 0);
    ASSERT_TRUE(hunter && prey && friendUnit);
    hunter->target = prey;
    hunter->linkTarget = friendUnit;
    hunter->mount = friendUnit;
    // The notifier counts subscriptions by pointer, not by follower. The hunter's linkTarget and
    // mount both refer to the trooper, which makes 2, and clearing one of them leaves the other in
    // place.
    EXPECT_EQ(prey->destroyNotifier.Count(), 1);
    EXPECT_EQ(friendUnit->destroyNotifier.Count(), 2);
    hunter->mount = nullptr;
    EXPECT_EQ(friendUnit->destroyNotifier.Count(), 1) << "letting go unsubscribes";
    DeleteNow(prey);
    EXPECT_EQ(hunter->target.Get(), nullptr);
    DeleteNow(friendUnit);
    EXPECT_EQ(hunter->linkTarget.Get(), nullptr);
    // A pad lets go of the unit latched on it.
    CUnit* parked = Create("Tank", 0);
    CPad pad(kPadKindPad, 0);
    Vec3 point;
    ASSERT_TRUE(pad.Latch(parked, point, 0, false));
    DeleteNow(parked);
    EXPECT_EQ(pad.mLatchedUnit, nullptr);
    // The follower going first leaves nothing behind at the followed.
    CUnit* stalker = Create("Tank", 0);
    CUnit* quarry  = Create("Tank", 1);
    stalker->target = quarry;
    DeleteNow(stalker);
    // A subscription left behind would refer to the freed stalker when the quarry dies later.
    EXPECT_EQ(quarry->destroyNotifier.Count(), 0);
}

// The link target's death notice sees the dying unit whole.
int g_orderSeen = -1;

TEST_F(UnitObject, ALinkTargetsNoticeSeesTheDyingUnit) {
    CUnit* follower = Create("Tank", 0);
    CUnit* leader   = Create("Tank", 0);
    ASSERT_TRUE(follower && leader);
    // Any order other than the hold position a unit starts with will do, so that the value seen in
    // the notice must come from this unit.
    leader->order = kOrderPatrolArea;
    // The handler captures nothing, so it reports through the global. It runs while linkTarget
    // still yields the dying unit and may read its fields; the pointer is empty only once the
    // deletion is over.
    follower->linkTarget.Bind(follower, [](CUnit& owner, CPhysObj* gone) {
        if (gone == owner.linkTarget.Get())
            g_orderSeen = owner.linkTarget->order;
    });
    follower->linkTarget = leader;
    DeleteNow(leader);
    EXPECT_EQ(g_orderSeen, kOrderPatrolArea);
    EXPECT_EQ(follower->linkTarget.Get(), nullptr);
}

TEST_F(UnitObject, ACallbackSetBeforeTheChoiceStays) {
    CUnit* unit = Create("Tank");
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->updateCallback, &CUnit::UpdateDefault);
    unit->updateCallback = &CUnit::UpdateUnitProp;
    unit->drawCallback   = &CUnit::DrawUnitProp;
    // The constructor's choice is already overwritten here. Running the choice again fills in
    // callbacks that are not set and leaves these two alone.
    unit->ChooseCallbacks();
    EXPECT_EQ(unit->updateCallback, &CUnit::UpdateUnitProp);
    EXPECT_EQ(unit->drawCallback, &CUnit::DrawUnitProp);
    // The core is of the combat category like the tank, so its ability decides before the category
    // does. Tree arrives at the environmental update through the fallback type.
    EXPECT_EQ(Create("Core")->updateCallback, &CUnit::UpdateCTFCore);
    EXPECT_EQ(Create("ProxMine")->updateCallback, &CUnit::UpdateMine);
    EXPECT_EQ(Create("Gunship")->updateCallback, &CUnit::UpdateFlier);
    EXPECT_EQ(Create("Tree")->updateCallback, &CUnit::UpdateEnvironmental);
}

// The shipped records: every type of the shipped catalogue has a unit
// record that builds through the factory.
TEST_F(UnitObject, ShippedRecordsBuildEveryCatalogueType) {
    // Throws away the small world of SetUp, so that types, records and packs come from the shipped
    // data alone.
    Reset();
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(test_packs::sourceText("data/gameScripts/varnUnitTypeInfo.txt")));
    test_packs::Members members = {
        {"data/gameScripts/rdb_VarnData.txt", test_packs::sourceText("data/gameScripts/rdb_VarnData.txt")},
        {kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
        {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")},
    };
    for (const char* file : {"_templatesWorldObjects.txt", "levelProps.txt", "structures.txt", "units.txt"}) {
        const std::string path = std::string("data/gameScripts/WorldObjects/") + file;
        members.push_back({path, test_packs::sourceText(path)});
    }
    test_packs::mountMembers(members, "shippedUnits");
    // Makes the bare name in the exec line below resolve to the member mounted as
    // data/gameScripts/rdb_VarnData.txt.
    recordSetBaseFolder("data/gameScripts");
    root_ = std::make_unique<CRecord>();
    ASSERT_TRUE(root_->ExecLine("exec rdb_VarnData.txt"));
    root_->BuildQuickRecordLookup("WorldObject", "Name");
    setWorldObjectRecords(root_.get());
    physInit(nullptr, nullptr);
    ensurePlayerCount(1);
    for (int slot = 0; slot < 2; ++slot) {
        playerAt(slot)->team = slot;
        playerAt(slot)->SetExists(true);
    }

    ASSERT_GT(unitTypeCount(), 0);
    // A type added to the catalogue is tested without a change here, but it fails until a record
    // of the same name exists that builds a unit of that type.
    for (int id = 0; id < unitTypeCount(); ++id) {
        const CUnitTypeInfo* type = unitTypeByIndex(id);
        SCOPED_TRACE(type->name);
        CUnit* unit = Create(type->name.c_str(), 1);
        ASSERT_NE(unit, nullptr) << "no unit record for the type";
        EXPECT_EQ(unit->typeId, id);
        EXPECT_EQ(unit->Name, type->name);
        EXPECT_GT(unit->maxHitPoints, 0.0f);
        EXPECT_FLOAT_EQ(unit->RangeFalloff, type->name == "ProxMine" ? 0.5f : 0.9f) << "the template's value";
        EXPECT_EQ(unit->TeamID, 1);
        EXPECT_EQ(unit->alliedTeamID, 1);
    }
    // Without this flag the checks on the missile tank would pass unnoticed if no such unit were
    // in the list.
    bool sawMissileTank = false;
    for (int i = 0; i < unitListSize(1); ++i) {
        const CUnit* unit = unitListAt(1, i);
        if (unit->Name == "MissileTank") {
            sawMissileTank = true;
            EXPECT_FLOAT_EQ(unit->hitPoints, 320.0f) << "from the tank it starts from";
            EXPECT_NE(unit->unitFlags & kUnitFlagMissiles, 0u);
            EXPECT_EQ(unit->unitFlags & kUnitFlagRegularShot, 0u);
        }
        EXPECT_FALSE(unit->IsFlier());
    }
    EXPECT_TRUE(sawMissileTank);
    // These two counts hang on the catalogue: another flier or mine type in the shipped data means
    // raising them.
    EXPECT_EQ(flierListSize(1), 1) << "the gunship";
    EXPECT_EQ(mineListSize(1), 1) << "the proximity mine";
    CUnit* rock = Create("EnvObj", 1);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->Category(), kUnitCategoryEnvironmental);
    EXPECT_EQ(rock->updateCallback, &CUnit::UpdateEnvironmental);
}

TEST_F(UnitObject, TheStateControllerGivesItsValue) {
    // Mounted before the unit is created, because the controller is loaded and its data read
    // during construction. The Data int becomes stateValue, and the Data hash names a model node,
    // which stays null for a unit without a model.
    test_packs::mountMembers({{"data/stateControllers/UnitProbe.txt",
                               std::string("StateController UnitProbe {\n") +
                                   "    Data int " + kUnitStateValueName + " 7\n" +
                                   "    Data hash " + kUnitBoneStateAimName + " Turret\n" +
                                   "    State initial {\n    }\n}\n"}},
                             "controllers");
    CUnit* probe = Create("Probe");
    ASSERT_NE(probe, nullptr);
    ASSERT_NE(probe->stateController, nullptr);
    EXPECT_EQ(probe->stateValue, 7);
    EXPECT_EQ(probe->boneStateAim, nullptr) << "no model, no node";
    EXPECT_EQ(Create("Tank")->stateValue, 0) << "no controller";
}

// The keys are constants kept beside their readable names, so a change to a name has to be made to
// its key as well.
TEST(UnitStateKeys, TheReadableNamesHashToTheKeys) {
    EXPECT_EQ(nameHash(kUnitStateValueName), kUnitStateValueKey);
    EXPECT_EQ(nameHash(kUnitBoneStateAimName), kUnitBoneStateAimKey);
}

// The tokens are the decal name, the two offsets and the spacing, and distanceLeft starts out at
// one full spacing. The decal's hash ignores case.
TEST(TreadMarks, FourTokensEnableAMark) {
    CTreadMarkDef mark;
    EXPECT_TRUE(mark.Parse("tankTreads -0.53 -0.3 0.35"));
    EXPECT_EQ(mark.enabled, 1);
    EXPECT_FLOAT_EQ(mark.offsetX, -0.53f);
    EXPECT_FLOAT_EQ(mark.offsetY, -0.3f);
    EXPECT_FLOAT_EQ(mark.spacing, 0.35f);
    EXPECT_FLOAT_EQ(mark.distanceLeft, 0.35f);
    EXPECT_EQ(mark.decal, nameHashNoCase("TANKTREADS"));
    // Parsed into the mark that was enabled above: a line with three tokens is refused and also
    // switches the mark off, rather than leaving the old values in use.
    EXPECT_FALSE(mark.Parse("tankTreads 1 2"));
    EXPECT_EQ(mark.enabled, 0);
}

}  // namespace
