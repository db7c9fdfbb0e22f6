/*
 * Exercises a placed object's bookkeeping: list membership, transforms and what physics is told of
 * them, cooldowns, names, sound slots, particle emitters, properties and state controllers. Tests
 * put an object into some state, often run worldUpdateObjects or worldUpdateObjectSounds by hand,
 * and then read the shared event log, the object lists or the mixer. Objects made with new go
 * through destroyPlacedObject, which leaves them in their lists as dead, and deleteAllPending,
 * which frees them, so checks on destructor effects must come after the second call. Objects on
 * the stack skip that path and end with their scope.
 */
#include "TavoEngine/world/tavoPhysObj.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "worldTestObjects.h"
#include "tests/support/heardSounds.h"
#include "tests/support/testGameApp.h"

namespace {

using world_test::CTestObj;
using world_test::log;
using Events = std::vector<std::string>;

class PhysObjTest : public world_test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        sound_test::resetHeard();
        // The sample rate is part of the expectations: SoundSlots computes its fade rate from
        // 44100, so changing it here breaks that test.
        mixerInit(44100, nullptr);
        sound_test::audibleSound("Hum");
    }
    void TearDown() override {
        sound_test::resetHeard();
        WorldTest::TearDown();
    }
    // A looping voice, as game code starts them.
    static SoundVoice loop() {
        // A failed start is recorded as a test failure but does not stop the test.
        SoundVoice handle = 0;
        EXPECT_TRUE(playSoundLoop2D(getSound("Hum"), handle));
        return handle;
    }
};

// Returns the tags in list order and checks on the way that each member's stored handle for this
// list equals its index. The cast needs a list that holds nothing but CTestObj.
std::vector<std::string> tagsOf(const CObjectList& list) {
    std::vector<std::string> tags;
    for (int i = 0; i < list.Count(); ++i) {
        tags.push_back(static_cast<CTestObj*>(list.At(i))->tag);
        EXPECT_EQ(list.At(i)->listHandles[list.Handle()], i) << "handle of " << tags.back();
    }
    return tags;
}

// ---------------------------------------------------------------- lists

TEST_F(PhysObjTest, RemovingTheFirstOfThree) {
    struct Case {
        const char*              name;
        bool                     keepsOrder;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"unordered: the last fills the gap", false, {"c", "b"}},
        {"early update: the order stays", true, {"b", "c"}},
    };
    for (const Case& c : cases) {
        // The list is tied to the kHandleUpdate entry of each object's listHandles, which is why
        // that entry is read back after the removal.
        CObjectList list(kHandleUpdate, c.keepsOrder, 2, 2);   // grows past its capacity
        // Declared after the list, so the objects are destroyed before it; the removals at the end
        // of the loop body take b and cc out first.
        CTestObj a("a"), b("b"), cc("c");
        for (CTestObj* o : {&a, &b, &cc}) ASSERT_TRUE(list.Add(o)) << c.name;
        EXPECT_FALSE(list.Add(&b)) << c.name;                  // already a member
        // Index 0 is freed. Without order, c moves from 2 to 0 and b stays at 1; with order, b
        // goes from 1 to 0 and c from 2 to 1. The moved objects' handles must follow, which tagsOf
        // checks.
        list.Remove(&a);
        EXPECT_EQ(tagsOf(list), c.left) << c.name;
        EXPECT_EQ(a.listHandles[kHandleUpdate], kNoListHandle) << c.name;
        list.Remove(&a);                                       // not a member: nothing
        EXPECT_EQ(list.Count(), 2) << c.name;
        list.Remove(&b);
        list.Remove(&cc);
    }
}

TEST_F(PhysObjTest, ObjectsJoinAndLeaveTheListsOfTheirWorld) {
    auto* primary   = new CTestObj("p");
    // The second argument places the object in the secondary world, so the same join calls must
    // lead it to the lists ending in 2.
    auto* secondary = new CTestObj("s", true);
    EXPECT_TRUE(objectList(kListAllObjects).Contains(primary));
    EXPECT_TRUE(objectList(kListAllObjects2).Contains(secondary));
    EXPECT_FALSE(objectList(kListAllObjects).Contains(secondary));

    primary->RegisterPhysicsSync();
    secondary->RegisterPhysicsSync();
    EXPECT_TRUE(objectList(kListPhysicsSync).Contains(primary));
    EXPECT_TRUE(objectList(kListPhysicsSync2).Contains(secondary));

    primary->JoinUpdateList(true);
    EXPECT_TRUE(objectList(kListEarlyUpdate).Contains(primary));
    primary->JoinUpdateList(false);                   // moves from early to update
    EXPECT_TRUE(objectList(kListUpdate).Contains(primary));
    EXPECT_FALSE(objectList(kListEarlyUpdate).Contains(primary));
    secondary->JoinUpdateList(false);
    EXPECT_TRUE(objectList(kListUpdate2).Contains(secondary));
    EXPECT_FALSE(objectList(kListUpdate).Contains(secondary));
    primary->JoinAttachments();

    destroyPlacedObject(primary);
    destroyPlacedObject(secondary);
    EXPECT_TRUE(objectList(kListUpdate).Contains(primary));   // dead, still a member
    deleteAllPending();
    // Only addresses are compared, because both objects have been deleted by now. Walking all the
    // lists also covers the attachments and physics sync lists joined above.
    for (int l = 0; l < kObjectListCount; ++l)
        for (int i = 0; i < objectList(static_cast<EObjectList>(l)).Count(); ++i)
            EXPECT_TRUE(objectList(static_cast<EObjectList>(l)).At(i) != primary &&
                        objectList(static_cast<EObjectList>(l)).At(i) != secondary) << "list " << l;
}

TEST_F(PhysObjTest, TickWalksSkipDeadObjects) {
    auto* att   = new CTestObj("att");
    auto* early = new CTestObj("early");
    auto* a     = new CTestObj("a");
    auto* dead  = new CTestObj("dead");
    auto* b     = new CTestObj("b");
    auto* sec   = new CTestObj("sec", true);
    att->JoinAttachments();
    early->JoinUpdateList(true);
    for (CTestObj* o : {a, dead, b}) o->JoinUpdateList(false);
    sec->JoinUpdateList(false);
    // An object can be in several lists at once. With dead in both the update and the attachments
    // list, its absence from the log shows that the walks over both skip it.
    dead->JoinAttachments();
    destroyPlacedObject(dead);

    // No deleteAllPending has run, so dead is still a member during this walk. The expected order
    // is attachments, early update, update, then the secondary world's update, with a before b as
    // they joined.
    worldUpdateObjects(1.0f / 60.0f);
    EXPECT_EQ(log().events, (Events{"attach att", "update early", "update a", "update b", "update sec"}));
    log().events.clear();
    // The sound walk visits the attachments only, so of the five live objects just att is logged.
    worldUpdateObjectSounds();
    EXPECT_EQ(log().events, Events{"sounds att"});

    for (CTestObj* o : {att, early, a, b, sec}) destroyPlacedObject(o);
}

// ---------------------------------------------------------------- transform

Matrix4 placed(const Vec3& position, float degreesAboutZ) {
    // The translation sits in elements 12 to 14, the fourth row, so writing it afterwards leaves
    // the rotation untouched.
    Matrix4 m = matRotationZ(degreesAboutZ);
    m.m[12]   = position.x;
    m.m[13]   = position.y;
    m.m[14]   = position.z;
    return m;
}

TEST_F(PhysObjTest, SetTransformTellsPhysicsOnlyWhatChanged) {
    struct Case {
        const char* name;
        Matrix4     next;
        int         moves, turns;
    };
    const Matrix4 start = placed({1, 2, 3}, 30);
    // Each case differs from start in position, rotation, both or neither. For example, going from
    // 30 to 31 degrees at the same place must give one rotation call and no position call.
    const Case cases[] = {
        {"same matrix", start, 0, 0},
        {"new position", placed({1, 2, 4}, 30), 1, 0},
        {"new rotation", placed({1, 2, 3}, 31), 0, 1},
        {"both", placed({0, 2, 3}, 90), 1, 1},
    };
    for (const Case& c : cases) {
        CTestObj object;
        object.SetWorldMatrix(start);                 // stored without a physics call
        // The log outlives the loop body, so the counters are zeroed for each case, right before
        // the one call being measured.
        log().setPosition = log().setRotation = 0;
        object.SetTransform(c.next);
        EXPECT_EQ(log().setPosition, c.moves) << c.name;
        EXPECT_EQ(log().setRotation, c.turns) << c.name;
        // The full matrix must be stored exactly, even when only one part of it was passed on to
        // physics.
        EXPECT_EQ(std::vector<float>(object.worldMatrix.m, object.worldMatrix.m + 16),
                  std::vector<float>(c.next.m, c.next.m + 16)) << c.name;
    }
}

TEST_F(PhysObjTest, OrientationFromForwardAndUp) {
    CTestObj object;
    object.SetPosition({5, 6, 7});
    // Neither vector has unit length, yet the rows come out normalized: forward becomes the y row
    // (1, 0, 0), up the z row (0, 0, 1), and their cross product the x row (0, -1, 0). The
    // position set before must survive.
    object.SetOrientation({2, 0, 0}, {0, 0, 3});
    const float expected[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};   // x, y, z rows
    for (int i = 0; i < 12; ++i) EXPECT_FLOAT_EQ(object.worldMatrix.m[i], expected[i]) << i;
    EXPECT_EQ(object.Position().x, 5.0f);
    EXPECT_EQ(object.Position().z, 7.0f);
}

// ---------------------------------------------------------------- cooldowns, names

TEST_F(PhysObjTest, Cooldowns) {
    CTestObj object;
    struct Step {
        uint32_t step;
        uint16_t key;
        bool     fires;
    };
    // A key that fires at step 100 with a length of 60 is refused up to and including 160 and
    // fires again at 161. The refused checks at 150 and 160 do not extend the wait. Keys 1 and 2
    // then run until 210, so at 300 nothing is busy.
    const Step steps[] = {
        {100, 7, true},  {150, 7, false}, {160, 7, false}, {161, 7, true},
        {150, 1, true},  {150, 2, true},                    // three keys busy now (7 until 221)
        {160, 3, false},                                    // no free cooldown
        {300, 3, true},                                     // expired ones are reused
    };
    for (const Step& s : steps) {
        // The global step is written directly, so the table may also go back in time, as from 161
        // to 150.
        stepCounter = s.step;
        EXPECT_EQ(object.CheckCooldown(60, s.key), s.fires) << "key " << s.key << " at " << s.step;
    }
}

TEST_F(PhysObjTest, NamesAreSetOnceAndFoundIgnoringCase) {
    auto* tower = new CTestObj("t");
    auto* gate  = new CTestObj("g");
    tower->SetName("tower");
    // The second name is ignored altogether: the first one stays, and a lookup of "other" finds
    // nothing.
    tower->SetName("other");
    gate->SetName("Gate");
    EXPECT_EQ(tower->name, "tower");
    EXPECT_EQ(findWorldObject("TOWER"), tower);
    EXPECT_EQ(findWorldObject("gATE"), gate);
    EXPECT_EQ(findWorldObject("other"), nullptr);
    EXPECT_EQ(findWorldObject(""), nullptr);
    destroyPlacedObject(tower);
    deleteAllPending();
    EXPECT_EQ(findWorldObject("tower"), nullptr);
    destroyPlacedObject(gate);
}

// ---------------------------------------------------------------- sounds

class CPauseApp : public CTestGameApp {
public:
};

TEST_F(PhysObjTest, SoundSlots) {
    auto* object = new CTestObj("s");
    const SoundVoice first = loop();
    const SoundVoice stray = loop();
    object->SetSoundSlot(0, first);
    object->SetSoundSlot(4, stray);                   // not a slot
    object->SetSoundSlot(-1, stray);
    EXPECT_TRUE(object->HasSoundSlot(0));
    EXPECT_FALSE(object->HasSoundSlot(4));
    // A refused index leaves the voice playing, so it still belongs to the caller. Slots 0 to 3
    // are the ones these tests use successfully.
    EXPECT_FALSE(sound_test::loopEnded(stray));
    // Filling a slot joins the attachments list by itself; JoinAttachments was not called here.
    EXPECT_TRUE(objectList(kListAttachments).Contains(object));

    const SoundVoice second = loop();
    object->SetSoundSlot(0, second);                  // the old voice runs out
    EXPECT_TRUE(sound_test::loopEnded(first));
    // The slot is free at once, although the voice plays on while it fades.
    object->StopSoundSlot(0, 0.5f);
    EXPECT_TRUE(mixerVoiceState(second).flags & kVoiceFading);
    EXPECT_FLOAT_EQ(mixerVoiceState(second).fadeRate, 1.0f / 22050.0f) << "half a second at 44100";
    EXPECT_FALSE(object->HasSoundSlot(0));

    const SoundVoice placed = loop();
    object->SetSoundSlot(2, placed);
    object->SetPosition({1, 2, 3});
    // The tick hands the object's position on to the voice in its slot.
    worldUpdateObjects(1.0f / 60.0f);
    EXPECT_EQ(mixerVoiceState(placed).z, 3.0f);

    destroyPlacedObject(object);
    deleteAllPending();
    EXPECT_TRUE(sound_test::loopEnded(placed));                       // the destructor ends occupied slots
}

TEST_F(PhysObjTest, PausingSilencesSlotsAndRestoresEachVolume) {
    auto* object = new CTestObj("s");
    const SoundVoice a = loop();
    const SoundVoice b = loop();
    // Slots 1 and 3 are filled and 0 and 2 left empty, so both walks have to cope with gaps. The
    // two different volumes would reveal a mix-up on restoring.
    object->SetSoundSlot(1, a);
    object->SetSoundSlot(3, b);
    setSoundLoopVolume(a, 0.25f);
    setSoundLoopVolume(b, 0.75f);
    {
        CPauseApp app;
        app.pauseLevel = 1;
        worldUpdateObjectSounds();
        EXPECT_EQ(getSoundLoopVolume(a), 0.0f);
        EXPECT_EQ(getSoundLoopVolume(b), 0.0f);
        // Saving again here would store the muted volume 0, and both loops would stay silent after
        // the pause.
        worldUpdateObjectSounds();                    // still paused: nothing saved again
        app.pauseLevel = 0;
        worldUpdateObjectSounds();
    }
    EXPECT_EQ(getSoundLoopVolume(a), 0.25f);
    EXPECT_EQ(getSoundLoopVolume(b), 0.75f);
    destroyPlacedObject(object);
}

// ---------------------------------------------------------------- emitters

TEST_F(PhysObjTest, AttachedEmittersFollowAndAreDroppedOnRelease) {
    auto* object = new CTestObj("e");
    // Held by a smart pointer so that it can be destroyed while the object still lists it; the
    // object keeps plain pointers and must not be left with a dangling one.
    auto  gone   = std::make_unique<CParticleEmitter>();
    CParticleEmitter kept;
    object->AttachEmitter(gone.get());
    object->AttachEmitter(&kept);
    EXPECT_TRUE(objectList(kListAttachments).Contains(object));
    gone.reset();                                     // the emitter's release drops it
    EXPECT_TRUE(object->emitters == std::vector<CParticleEmitter*>{&kept});

    object->SetPosition({4, 5, 6});
    worldUpdateObjects(1.0f / 60.0f);
    EXPECT_EQ(kept.position.y, 5.0f);
    object->SetEmittersActive(false);
    EXPECT_TRUE(kept.paused);

    destroyPlacedObject(object);
    // The destructor tells the emitter to finish but does not delete it, as kept lives on the
    // stack.
    deleteAllPending();
    EXPECT_TRUE(kept.finishing);                      // stopped by the destructor
}

// ---------------------------------------------------------------- properties, state controller

TEST_F(PhysObjTest, PositionProperty) {
    script_test::mountScripts({{"data/test/pos.txt", "Position = \"1.5 -2\"\n"}});
    CTestObj object;
    EXPECT_TRUE(object.LoadProperties("data/test/pos.txt", 2));
    EXPECT_EQ(object.Position().x, 1.5f);
    EXPECT_EQ(object.Position().y, -2.0f);
    EXPECT_EQ(object.Position().z, 0.0f);             // missing numbers are 0
    // The loaded position goes through the setter that informs physics, once for the whole
    // property and not once per number.
    EXPECT_EQ(log().setPosition, 1);

    CPropertyTable table;
    CKeywordTable  keywords;
    object.RegisterProperties(table, keywords);
    ASSERT_EQ(table.size(), 1u);
    std::string text;
    // The listener works in the other direction too and prints the object's current position, all
    // three numbers with six decimals.
    table[0].Listener()->ValueText(text);
    EXPECT_EQ(text, "1.500000 -2.000000 0.000000");
    destroyPropertyTable(table);
    EXPECT_FALSE(object.LoadProperties("data/test/missing.txt", 2));
}

TEST_F(PhysObjTest, StateControllerForwarding) {
    script_test::mountScripts({{"data/stateControllers/PhysObjDoor.txt",
                                "StateController PhysObjDoor {\n"
                                "  Data float speed 2.5\n"
                                "  Data string sound creak\n"
                                "  State initial {\n"
                                "  }\n"
                                "  State Open {\n"
                                "  }\n"
                                "}\n"}});
    // Without a controller the forwarding calls must still answer: false, 0, or an empty string
    // that is not null.
    CTestObj bare;
    EXPECT_FALSE(bare.Trigger("Open", nullptr));
    EXPECT_FALSE(bare.SetState("Open"));
    EXPECT_FALSE(bare.TriggerLater("Open", 1.0f));
    EXPECT_EQ(bare.GetStateDataFloat(nameHash("speed")), 0.0f);
    EXPECT_STREQ(bare.GetStateDataString(nameHash("sound")), "");
    EXPECT_FALSE(bare.InitStateController(""));
    EXPECT_FALSE(bare.InitStateController("NoSuchController"));

    CTestObj door;
    ASSERT_TRUE(door.InitStateController("PhysObjDoor"));
    EXPECT_FALSE(door.InitStateController("PhysObjDoor"));   // already has one
    ASSERT_NE(door.stateController->CurrentState(), nullptr);
    // The controller has entered its "initial" state as soon as it is set up, without any trigger.
    EXPECT_EQ(door.stateController->CurrentState()->name, "initial");
    EXPECT_EQ(door.GetStateDataFloat(nameHash("speed")), 2.5f);
    EXPECT_STREQ(door.GetStateDataString(nameHash("sound")), "creak");
    EXPECT_TRUE(door.Trigger("Open", nullptr));
    // "Closed" is not a state of the script, so the trigger is refused.
    EXPECT_FALSE(door.Trigger("Closed", nullptr));
    door.ReleaseStateController();
    EXPECT_EQ(door.stateController, nullptr);
}

}  // namespace
