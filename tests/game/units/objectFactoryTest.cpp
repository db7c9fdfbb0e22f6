// The object factory: records by name, the capture-the-flag redirects, the
// unit filters, collision groups, scales, bodies and animation scripts.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "TavoEngine/util/tavoConsole.h"
#include "game/frontend/varnMenus.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/objectFactory.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/support/modelFixtures.h"
#include "tests/support/testGameApp.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

// A pad name long enough that "%sCore" in 32 characters would lose letters.
const std::string kLongPad = "PadOfAVeryLongNameForTheTest";   // 28 + "Core" = 32

// As each "set" belongs to the "add" before it, a line moved between groups changes another
// record. What a record leaves out comes from the template, such as Mass 10 and group World, and
// the body tests count on both. LoneFort has no "LoneFortCTF" beside it, which the
// capture-the-flag test needs.
std::vector<std::string> recordLines() {
    std::vector<std::string> lines = {
        "template WorldObject",
        "property Name type string, flag keyfield",
        "property SpecialType type string",
        "property RenderScale type vector3, default 1",
        "property Mass type float, default 10.0",
        "property LinearDamp type float, default 0.0",
        "property AngularDamp type float, default 0.6",
        "property PhysCollisionGroup type string, default World",
        "property PhysMaterial type string, default default",
        "property Collision type string",
        "add WorldObject", "set Name Pad", "set SpecialType Pad", "set Collision \"Box 1\"",
        "add WorldObject", "set Name PadCore", "set SpecialType PadCore", "set Collision \"Box 1\"",
        // A core record that is a "Pad" again: the redirect is not taken twice.
        "add WorldObject", "set Name LoopPad", "set SpecialType Pad",
        "add WorldObject", "set Name LoopPadCore", "set SpecialType Pad",
        "add WorldObject", "set Name " + kLongPad, "set SpecialType Pad",
        "add WorldObject", "set Name " + kLongPad + "Core", "set SpecialType PadCore",
        // What a name cut to 31 characters would find instead.
        "add WorldObject", "set Name " + (kLongPad + "Core").substr(0, 31), "set SpecialType PadCore",
        "add WorldObject", "set Name VarnFort", "set SpecialType VarnFort", "set Collision \"Box 5\"",
        "add WorldObject", "set Name LoneFort", "set SpecialType VarnFort",
        "add WorldObject", "set Name VarnFortCTF", "set SpecialType VarnFortCTF", "set Collision \"Box 5\"",
        "add WorldObject", "set Name Crate", "set Mass 5", "set Collision \"Box 0.5\"",
        "set PhysCollisionGroup Scenery",
        "add WorldObject", "set Name Scaled", "set RenderScale \"0.5 0.5 1\"", "set Collision \"Box 1\"",
        "add WorldObject", "set Name Tank", "set SpecialType Unit", "set Collision \"Box 1\"",
        "add WorldObject", "set Name Trooper", "set SpecialType Unit", "set Collision \"Box 0.3\"",
        "add WorldObject", "set Name Rock", "set SpecialType Unit", "set Collision \"Box 2\"",
        "set PhysCollisionGroup Scenery",
        "add WorldObject", "set Name FlatMine", "set SpecialType Unit", "set Mass 0",
        "set Collision \"Box 0.2\"",
        "add WorldObject", "set Name HeavyMine", "set SpecialType Unit", "set Mass 3",
        "set Collision \"Box 0.2\"",
    };
    return lines;
}

// Builds objects from small in-memory records with real physics worlds and two players. Each
// object a test makes has to be passed to Keep, directly or through Create, or Reset will not
// destroy it.
class ObjectFactory : public testing::Test {
protected:
    void SetUp() override {
        Reset();
        // Each type block shares its name with a record whose SpecialType is Unit; the category
        // given here decides how the factory treats that unit's body.
        std::string types = test_units::typeBlock("Tank", kUnitCategoryCombat) +
                            test_units::typeBlock("Trooper", kUnitCategoryInfantry) +
                            test_units::typeBlock("Rock", kUnitCategoryEnvironmental) +
                            test_units::typeBlock("FlatMine", kUnitCategoryMine) +
                            test_units::typeBlock("HeavyMine", kUnitCategoryMine);
        root_ = std::make_unique<CRecord>();
        for (const std::string& line : recordLines())
            ASSERT_TRUE(root_->ExecLine(line.c_str())) << line;
        root_->BuildQuickRecordLookup("WorldObject", "Name");
        setWorldObjectRecords(root_.get());
        ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(types));
        // The game's own group and material files are mounted before physInit, so that names such
        // as "1TU" and "Scenery" can be resolved.
        test_packs::mountMembers(
            {{kCollisionGroupsFile, test_packs::sourceText("data/gameScripts/Physics/CollisionGroups.txt")},
             {kMaterialsFile, test_packs::sourceText("data/gameScripts/Physics/Materials.txt")}},
            "physics");
        setVisLatency(true);   // the secondary world exists
        physInit(nullptr, nullptr);
        ensurePlayerCount(1);
        for (int slot = 0; slot < 2; ++slot) {
            // Slot and team are the same number, so owner 1 in the tests also means side 1, and
            // its units belong in the groups starting with "1".
            playerAt(slot)->team = slot;
            playerAt(slot)->SetExists(true);
        }
    }
    // Objects are destroyed before the records they were built from are taken away. The records
    // themselves live in root_ until the fixture goes.
    void TearDown() override {
        Reset();
        setWorldObjectRecords(nullptr);
    }
    // The order matters: placed objects go first, then the pending deletions are run, and only
    // after that are the players and the physics worlds taken down, so no object is destroyed
    // after the world its body is in.
    static void Reset() {
        for (CPhysObj* object : made())
            destroyPlacedObject(object);
        made().clear();
        // Repeats while deletions are still pending, but at most eight times, so a queue that
        // keeps refilling cannot hang the test.
        for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i)
            deleteAllPending();
        unitListsClear();
        destroyAllPlayers();
        physShutdown();
        physResetCollisionGroups();
        physClearMaterials();
        unitTypeTableResetForTest();
        unmountAllPacks();
        matchStateReset();
        setSessionFlags(0);
        setVisLatency(false);
    }
    // Static because Reset and Keep are static. The list outlasts a single fixture, so Reset
    // empties it after destroying what it holds.
    static std::vector<CPhysObj*>& made() {
        static std::vector<CPhysObj*> objects;
        return objects;
    }
    // Passes the object through so that calls can be nested, and ignores null. An object should be
    // kept once only, since Reset destroys each entry of the list.
    static CPhysObj* Keep(CPhysObj* object) {
        if (object != nullptr)
            made().push_back(object);
        return object;
    }
    // Places the object at (1, 2, 3), which later checks compare against. Owner -1 stands for no
    // owner.
    static CPhysObj* Create(const char* name, int owner = -1, const std::vector<std::string>& lines = {},
                            const Vec3& scale = {1.0f, 1.0f, 1.0f}) {
        return Keep(createWorldObject(name, matTranslation({1.0f, 2.0f, 3.0f}), scale, lines, owner));
    }
    // Returns the body in the primary world, or null when there is no object or no body; the
    // secondary world is checked separately where it matters.
    static const CPhysBody* Body(CPhysObj* object) {
        return object != nullptr ? object->bodies[kPhysWorldPrimary] : nullptr;
    }

    // Owns the records, while setWorldObjectRecords is given a plain pointer to them.
    std::unique_ptr<CRecord> root_;
};

TEST_F(ObjectFactory, CaptureTheFlagBuildsTheLongerNamedRecordOnce) {
    // In the mode a pad becomes the record with "Core" added to its name and a fortress the one
    // with "CTF" added. LoneFort is refused there because that record does not exist. LoopPadCore
    // is itself of kind Pad, and a second redirect would look for "LoopPadCoreCore".
    struct Case {
        const char* label;
        bool        ctf;
        std::string name;
        const char* typeName;   // null: none built
    };
    const Case cases[] = {
        {"a pad outside the mode", false, "Pad", "Pad"},
        {"a pad in the mode builds its core", true, "Pad", "PadCore"},
        {"a core record of kind Pad is built as it is", true, "LoopPad", "LoopPadCore"},
        {"a long name keeps every letter", true, kLongPad, nullptr},
        {"a fortress outside the mode", false, "VarnFort", "VarnFort"},
        {"a fortress in the mode builds the CTF record", true, "VarnFort", "VarnFortCTF"},
        {"the CTF fortress outside the mode", false, "VarnFortCTF", "VarnFortCTF"},
        {"the CTF fortress in the mode", true, "VarnFortCTF", "VarnFortCTF"},
        {"a fortress without a CTF record outside the mode", false, "LoneFort", "LoneFort"},
        {"a fortress without a CTF record in the mode", true, "LoneFort", nullptr},
        {"no record", false, "Nothing", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ctfMode = c.ctf;
        CPhysObj* object = Create(c.name.c_str(), 0);
        // The expected name of this row is put together at run time, so its typeName is null as in
        // the rows that build nothing. This branch therefore has to come before the null check.
        if (c.name == kLongPad) {
            ASSERT_NE(object, nullptr);
            EXPECT_STREQ(object->GetTypeName(), (kLongPad + "Core").c_str());
        } else if (c.typeName == nullptr) {
            EXPECT_EQ(object, nullptr);
        } else {
            ASSERT_NE(object, nullptr);
            EXPECT_STREQ(object->GetTypeName(), c.typeName);
        }
    }
    // Every fortress record built a fortress (the one in the mode from the
    // CTF record).
    EXPECT_EQ(fortressCount(), 5);
    // The five are VarnFort outside and inside the mode, VarnFortCTF outside and inside it, and
    // LoneFort outside it; LoneFort in the mode added none.
    for (int i = 0; i < fortressCount(); ++i)
        EXPECT_EQ(fortressAt(i)->GetKind(), kFortressKind);
}

TEST_F(ObjectFactory, UnitsFollowTheCoreAndNetworkMapRules) {
    // Two filters are covered. While a network map loads, units of slots 0 and 5 are not built,
    // but those of slots 6 and 7 and those without an owner are. Core units are built in capture
    // the flag only, and the last row shows one of slot 2 passing on a network map, where a plain
    // unit of a low slot would be refused.
    struct Case {
        const char* label;
        bool        netMapLoad;
        bool        ctf;
        bool        core;
        int         owner;
        bool        built;
    };
    const Case cases[] = {
        {"local game", false, false, false, 0, true},
        {"network map, slot 0", true, false, false, 0, false},
        {"network map, slot 5", true, false, false, 5, false},
        {"network map, slot 6", true, false, false, 6, true},
        {"network map, slot 7", true, false, false, 7, true},
        {"network map, no owner", true, false, false, -1, true},
        {"core outside the mode", false, false, true, 0, false},
        {"core in the mode", false, true, true, 0, true},
        {"core on a network map in the mode", true, true, true, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The session flag and loadingMap are set together, as the rows tell only a local game
        // from a network game that is loading its map.
        setSessionFlags(c.netMapLoad ? kSessionNetGame : 0);
        loadingMap = c.netMapLoad;
        ctfMode = c.ctf;
        // The ". core" config line is what makes the unit a core; the other rows pass an ordinary
        // order line in its place.
        const std::vector<std::string> lines = c.core ? std::vector<std::string>{". core"}
                                                      : std::vector<std::string>{". order 2"};
        CPhysObj* unit = Create("Tank", c.owner, lines);
        EXPECT_EQ(unit != nullptr, c.built);
        if (unit != nullptr) {
            EXPECT_EQ(unit->GetKind(), kUnitKind);
        }
    }
}

TEST_F(ObjectFactory, BodiesAndGroupsByClassAndSide) {
    // Units take a group made of their side's digit and "TU", with "NC" added for infantry,
    // whatever group their record names; the environmental Rock is the exception and keeps
    // Scenery. Mass makes only units dynamic: Crate has mass 5 in its record and still ends up
    // static with 0. Mines get no body in the secondary world.
    struct Case {
        const char* label;
        const char* name;
        int         owner;
        const char* group;
        bool        dynamic;
        float       mass;
        bool        inSecondary;
    };
    const Case cases[] = {
        {"a vehicle of side 1", "Tank", 1, "1TU", true, 10.0f, true},
        {"infantry of side 0", "Trooper", 0, "0TUNC", true, 10.0f, true},
        {"an environmental unit keeps its group", "Rock", 1, "Scenery", true, 10.0f, true},
        {"a mine of mass 0 stays static", "FlatMine", 0, "0TU", false, 0.0f, false},
        {"a mine with mass is dynamic", "HeavyMine", 0, "0TU", true, 3.0f, false},
        {"a prop with mass is static", "Crate", 0, "Scenery", false, 0.0f, true},
        {"a fortress is static", "VarnFort", 1, "World", false, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CPhysObj* object = Create(c.name, c.owner);
        ASSERT_NE(object, nullptr);
        const CPhysBody* body = Body(object);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->group, physGroupIndexByName(c.group));
        EXPECT_EQ(!body->isStaticObject(), c.dynamic);
        EXPECT_EQ(physIsDynamic(object), c.dynamic);
        // Bullet keeps the inverse mass, which is 0 for a static body. Turning it back this way
        // gives 10 for 0.1 and 0 for a static body without dividing by zero.
        const float inverse = body->getInvMass();
        EXPECT_FLOAT_EQ(inverse > 0.0f ? 1.0f / inverse : 0.0f, c.mass);
        EXPECT_FLOAT_EQ(object->Position().z, 3.0f);
        EXPECT_EQ(object->bodies[kPhysWorldSecondary] != nullptr, c.inSecondary);
    }
    // The three are Trooper, FlatMine and HeavyMine. Tank and Rock belong to owner 1, and Crate
    // has owner 0 but is no unit.
    EXPECT_EQ(unitListSize(0), 3) << "units join their owner's list";
}

TEST_F(ObjectFactory, ObjectScaleIsTheRecordScaleTimesTheCallers) {
    // The record's (0.5, 0.5, 1) times the caller's (2, 2, 1) gives a render scale of (1, 1, 1),
    // while the relative scale keeps the caller's factor alone. The cast gives null for an object
    // of another class, which the assertion catches.
    auto* object = dynamic_cast<CWorldObject*>(Create("Scaled", -1, {}, {2.0f, 2.0f, 1.0f}));
    ASSERT_NE(object, nullptr);
    Vec3 scale;
    object->GetRenderScale(&scale);
    EXPECT_FLOAT_EQ(scale.x, 1.0f);
    EXPECT_FLOAT_EQ(scale.y, 1.0f);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    object->GetRelativeScale(&scale);
    EXPECT_FLOAT_EQ(scale.x, 2.0f);
    EXPECT_FLOAT_EQ(scale.z, 1.0f);
    // The shape has the object's scale: a unit box, not the record's half.
    const CPhysBody* body = Body(object);
    ASSERT_NE(body, nullptr);
    // The box is measured under the identity transform, so the object's position does not enter.
    // "Box 1" reaches 1 to either side and is 2 wide at scale 1; at the record's 0.5 it would be 1
    // wide, far outside the tolerance of 0.1.
    btVector3 low, high;
    body->getCollisionShape()->getAabb(btTransform::getIdentity(), low, high);
    EXPECT_NEAR(high.x() - low.x(), 2.0f, 0.1f);
    EXPECT_NEAR(high.y() - low.y(), 2.0f, 0.1f);
}

// The relative scale is measured against the record, not against 1, so an object drawn at the
// record's half size still reports 1 when the caller adds no scale.
TEST_F(ObjectFactory, ARecordAtItsOwnScaleHasRelativeScaleOne) {
    auto* object = dynamic_cast<CWorldObject*>(Create("Scaled"));
    ASSERT_NE(object, nullptr);
    Vec3 relative;
    object->GetRelativeScale(&relative);
    EXPECT_FLOAT_EQ(relative.x, 1.0f);
    EXPECT_FLOAT_EQ(relative.y, 1.0f);
    EXPECT_FLOAT_EQ(relative.z, 1.0f);
}

// A builder with the signature the class registry takes. Team 77 is a mark no player in these
// tests has, so finding it on an object proves that this function made it.
CPhysObj* buildMarked(const CWorldObjectSpawn& spawn) {
    auto* object = new CWorldObject(spawn.record, spawn.scale, spawn.configLines, true, false);
    object->team = 77;
    return object;
}

TEST_F(ObjectFactory, RegisteredClassesBuildTheirTypeAndByClassNameMakesNoBody) {
    registerWorldObjectClass("PadCore", buildMarked);
    CPhysObj* core = Create("PadCore");
    // Passing null removes the registration. It is done before the first assertion, so a failure
    // below cannot leave the builder registered for later tests.
    registerWorldObjectClass("PadCore", nullptr);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->team, 77);
    EXPECT_NE(Body(core), nullptr);
    EXPECT_EQ(worldObjectClass("PadCore"), nullptr);

    // Crate's record has a collision box, so the null body checked below comes from this way of
    // building and not from the record. The object still has to be kept for Reset to destroy it.
    CPhysObj* plain = Keep(createObjectByClassName("scenery", findWorldObjectRecord("Crate"), {1, 1, 1}, {}));
    ASSERT_NE(plain, nullptr);
    EXPECT_STREQ(plain->GetTypeName(), "Crate");
    EXPECT_EQ(Body(plain), nullptr);
}

// A level's "anim" lines give three parallel lists; the scripts start
// only when all three are given, each with its own two numbers.
TEST_F(ObjectFactory, AnimationScriptsStartOnlyWithAllThreeLists) {
    // The scripts are found by file name, so "lift" in a list stands for
    // data/animScripts/lift.txt.
    test_packs::mountMembers({{"data/animScripts/lift.txt", "absoluteTimes\nkf time 0 {\n    offset 0 0 1\n}\n"},
                              {"data/animScripts/sink.txt", "absoluteTimes\nkf time 0 {\n    offset 0 0 -1\n}\n"}},
                             "animScripts");
    using Names = std::vector<std::string>;
    using Values = std::vector<float>;
    // Entries with the same index belong together: lift gets 2.0 and 0.25, sink gets 0.5 and 3.0.
    // When the number lists are shorter than the names, the names left over start nothing, as the
    // two names with one pair of numbers show.
    const struct {
        const char* label;
        Names       names;
        Values      first;
        Values      second;
        std::vector<std::pair<float, float>> started;   // speed, start time of each script
    } cases[] = {
        {"all three lists", {"lift", "sink"}, {2.0f, 0.5f}, {0.25f, 3.0f}, {{2.0f, 0.25f}, {0.5f, 3.0f}}},
        {"names only", {"lift"}, {}, {}, {}},
        {"names and the first values", {"lift"}, {2.0f}, {}, {}},
        {"names and the second values", {"lift"}, {}, {0.25f}, {}},
        {"a name without its numbers", {"lift", "sink"}, {2.0f}, {0.25f}, {{2.0f, 0.25f}}},
        {"no lists", {}, {}, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Called directly because Create has no parameters for the three lists.
        CPhysObj* object = Keep(createWorldObject("Crate", matTranslation({1.0f, 2.0f, 3.0f}), {1.0f, 1.0f, 1.0f}, {},
                                                  -1, c.names, c.first, c.second));
        ASSERT_NE(object, nullptr);
        // Stops on a wrong count, since the loop below indexes the object's scripts by the
        // expected number.
        ASSERT_EQ(object->animScripts.size(), c.started.size());
        for (size_t i = 0; i < c.started.size(); ++i) {
            EXPECT_EQ(object->animScripts[i]->speed, c.started[i].first) << i;
            EXPECT_EQ(object->animScripts[i]->startTime, c.started[i].second) << i;
        }
    }
}

// The menu scene's props are replaced through the factory: the new unit
// takes the old one's place and slot, and the old one goes only when the
// new one was made.
TEST_F(ObjectFactory, AMenuScenePropIsReplacedInItsSlot) {
    // Stands in for the running game and lets the test switch between the menu scene and a match.
    // It is a local object, so the previous app is put back at the end.
    class MenuScene : public CTestGameApp {
    public:
        bool IsInGame() const override { return true; }
        bool IsInMenuMap() const override { return menuScene; }
        bool menuScene = true;
    } app;
    CGameAppBase* previous = getGameApp();
    setGameApp(&app);
    // The ". unitProp 3" line enters the unit as the prop of slot 3, where the command later finds
    // it.
    CPhysObj* tank = Create("Tank", 0, {". team 0", ". unitProp 3"});
    ASSERT_NE(tank, nullptr);
    ASSERT_EQ(scenePropOfSlot(3), tank);
    // Copied now, because the tank is dead by the time the replacements are compared with it.
    const Vec3 at = tank->Position();

    struct Case {
        const char* what;
        const char* line;
        bool        replaced;
    };
    // The rows build on each other: both refusals have to leave the first tank in place, then
    // Trooper replaces it and Tank replaces Trooper. 259 is 32 * 8 + 3 and comes out as slot 3.
    const Case cases[] = {
        {"an unknown record keeps the old prop", "varnMenus setUnitProp 3 NoSuchRecord", false},
        {"in a match nothing changes", "varnMenus setUnitProp 3 Trooper", false},
        {"slot 259 is slot 3", "varnMenus setUnitProp 259 Trooper", true},
        {"and again", "varnMenus setUnitProp 3 Tank", true},
    };
    CPhysObj* prop = tank;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scene is chosen by comparing the row's text, so rewording that row means changing
        // this line too.
        app.menuScene = std::string(c.what) != "in a match nothing changes";
        consoleExecute(c.line);
        CUnit* now = scenePropOfSlot(3);
        ASSERT_NE(now, nullptr);
        if (!c.replaced) {
            EXPECT_EQ(now, prop);
            EXPECT_FALSE(prop->IsDead());
            continue;
        }
        EXPECT_NE(now, prop);
        // A replaced prop is marked dead but can still be read here, because it is freed later
        // with the pending deletions.
        EXPECT_TRUE(prop->IsDead());
        // The console command made this unit, not Create, so it is handed to Keep by hand.
        Keep(now);
        EXPECT_FLOAT_EQ(now->Position().x, at.x);
        EXPECT_FLOAT_EQ(now->Position().z, at.z);
        EXPECT_EQ(now->TeamID, 0);
        // The next row has to replace or leave alone the unit made in this one.
        prop = now;
    }
    EXPECT_EQ(scenePropOfSlot(4), nullptr);
    setGameApp(previous);
}

// Dragging turns a slot's node (or the craft's) of the "unitprops" object
// from its rest; a slot's rotation is kept modulo 8.
TEST_F(ObjectFactory, DraggingTurnsTheShowcaseNodes) {
    class MenuScene : public CTestGameApp {
    public:
        bool IsInGame() const override { return true; }
        bool IsInMenuMap() const override { return true; }
    } app;
    CGameAppBase* previous = getGameApp();
    setGameApp(&app);
    // The model has to carry the node names the commands turn: bone_slot3 for slot 3 and
    // bone_quorvel for the craft.
    test_packs::mountMembers({{"data/meshes/showcase.amf",
                               model_test::amf("node Root\nnode bone_slot3 Root 4 0 0\n"
                                               "node bone_quorvel Root 0 4 0\nbox Root 1 1 1\n")}},
                             "showcase");
    auto* showcase = static_cast<CWorldObject*>(Create("Crate"));
    ASSERT_NE(showcase, nullptr);
    CModel* model = getModel("showcase.amf");
    ASSERT_NE(model, nullptr);
    // Crate's record names no model, so the instance is attached by hand to give the commands
    // nodes to turn.
    showcase->modelInstance = new CModelInstance(model, 0, nullptr);
    // These point at the instance's own nodes, so the checks after each command see their current
    // matrices.
    const ModelNode* slot = showcase->modelInstance->FindNode(nameHash("bone_slot3"));
    const ModelNode* craft = showcase->modelInstance->FindNode(nameHash("bone_quorvel"));
    ASSERT_NE(slot, nullptr);
    ASSERT_NE(craft, nullptr);
    // This is the state the console commands change, so the sums can be read directly.
    CVarnMenusCommand& menus = varnMenusCommand();

    consoleExecute("varnMenus rotUnitProp 3 10 0");
    EXPECT_FLOAT_EQ(menus.propRotation[3], 0.0f) << "no object named \"unitprops\" yet";
    // The commands find their object by this name; the same drag that did nothing above takes
    // effect from here on.
    showcase->SetName("unitprops");
    // A horizontal drag of 10 turns a slot by 3.5, or 0.35 for each step. The second command moves
    // only vertically and has to leave that sum as it is.
    consoleExecute("varnMenus rotUnitProp 259 10 0");
    consoleExecute("varnMenus rotUnitProp 3 0 7");
    EXPECT_FLOAT_EQ(menus.propRotation[3], 3.5f) << "slot 259 is slot 3; no horizontal motion turns nothing";
    Matrix4 turned;
    // The local matrix is the total rotation applied to the rest matrix. Building it from the rest
    // each time keeps repeated drags from piling up on an already turned node.
    matMultiply(turned, matRotationZ(3.5f), slot->rest);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(slot->local.m[i], turned.m[i], 1e-5f) << i;

    // The craft turns by 0.25 for each step, so -20 gives -5.0, and the vertical 3 again adds
    // nothing.
    consoleExecute("varnMenus rotQuorvelProp -20 3");
    EXPECT_FLOAT_EQ(menus.craftRotation, -5.0f);
    matMultiply(turned, matRotationZ(-5.0f), craft->rest);
    for (int i = 0; i < 16; ++i) EXPECT_NEAR(craft->local.m[i], turned.m[i], 1e-5f) << i;

    // The command object outlives the test and Reset has no step for it, so the rotations are put
    // back to 0 for the tests that follow.
    menus.propRotation[3] = 0.0f;
    menus.craftRotation   = 0.0f;
    setGameApp(previous);
}

}  // namespace
