/*
 * Checks the base of placed objects: delayed deletion, object ids, parent and child links, and a
 * few small queries. A destroyed object is marked dead with the current step and waits in a queue
 * until worldDeleteDeferred finds it three steps old, so tests drive time by setting stepCounter
 * themselves. Ids come from one shared table with a cursor that tells where the search for a free
 * id begins. Links are made either directly or from stored ids that are resolved later, and
 * releasing an object must clear both its table entry and its links. The log records the order in
 * which bodies and objects go.
 */
#include "TavoEngine/world/tavoBaseObject.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "worldTestObjects.h"

namespace {

using world_test::CTestObj;
using world_test::log;
using Events = std::vector<std::string>;

// The tests expect exact ids and queue lengths, so each must begin with an empty id table, the
// cursor at 1 and nothing waiting for deletion.
class BaseObjectTest : public world_test::WorldTest {};

// ---------------------------------------------------------------- deferred deletion

TEST_F(BaseObjectTest, KilledObjectIsDeletedThreeTicksLater) {
    stepCounter = 100;
    CTestObj* object = new CTestObj("a");
    destroyPlacedObject(object);
    destroyPlacedObject(object);                 // a second destroy queues nothing
    EXPECT_TRUE(object->IsDead());
    EXPECT_EQ(object->deathStep, 100u);
    EXPECT_EQ(pendingDeleteCount(), 1);

    // At steps 101 and 102 the object is one and two steps old, so it stays queued although its
    // bodies are already removed.
    for (uint32_t step = 101; step <= 102; ++step) {
        stepCounter = step;
        worldDeleteDeferred();
        EXPECT_EQ(pendingDeleteCount(), 1) << "step " << step;
    }
    stepCounter = 103;
    worldDeleteDeferred();
    EXPECT_EQ(pendingDeleteCount(), 0);
    // Its bodies went at every pass; the object itself once, at s + 3.
    EXPECT_EQ(log().events, (Events{"bodies a", "bodies a", "bodies a", "delete a"}));
}

TEST_F(BaseObjectTest, NoDeletionWhilePhysicsSteps) {
    stepCounter = 10;
    destroyPlacedObject(new CTestObj("a"));
    // Ten steps after the kill the object is long due, so the stepping flag is the one thing that
    // holds it back. The whole pass is skipped, bodies included, and the next pass at the same
    // step completes it.
    stepCounter = 20;
    log().stepping = true;
    worldDeleteDeferred();
    EXPECT_TRUE(log().events.empty());
    EXPECT_EQ(pendingDeleteCount(), 1);
    log().stepping = false;
    worldDeleteDeferred();
    EXPECT_EQ(log().events, (Events{"bodies a", "delete a"}));
}

// A parent whose destructor destroys its child, as world objects do.
class CParentObj : public CTestObj {
public:
    // Handed to the delete queue by the destructor, so it must come from new and have no other
    // owner.
    CTestObj* child;
    explicit  CParentObj(CTestObj* c) : CTestObj("parent"), child(c) {}
              ~CParentObj() override { destroyPlacedObject(child); }
};

TEST_F(BaseObjectTest, ObjectsDestroyedDuringAPassWaitForTheNextPass) {
    stepCounter = 0;
    auto* child = new CTestObj("child");
    // Killed at step 0 and therefore due at step 3. Its destructor adds the child to the queue
    // while the pass is still working through it.
    destroyPlacedObject(new CParentObj(child));
    stepCounter = 3;
    worldDeleteDeferred();
    // The child, killed during the pass at step 3, is queued, not lost.
    EXPECT_TRUE(child->IsDead());
    // The child's age counts from the pass that killed it, so it is due at 3 + 3 = 6 and not
    // together with its parent.
    EXPECT_EQ(child->deathStep, 3u);
    EXPECT_EQ(pendingDeleteCount(), 1);
    stepCounter = 6;
    worldDeleteDeferred();
    EXPECT_EQ(log().events, (Events{"bodies parent", "delete parent", "bodies child", "delete child"}));
}

// The step never advances, so both objects have age 0 and would survive an ordinary pass. They go
// in the order they were queued, each losing its bodies just before it is deleted.
TEST_F(BaseObjectTest, DeleteAllPendingIgnoresAge) {
    stepCounter = 50;
    destroyPlacedObject(new CTestObj("a"));
    destroyPlacedObject(new CTestObj("b"));
    deleteAllPending();
    EXPECT_EQ(log().events, (Events{"bodies a", "delete a", "bodies b", "delete b"}));
    EXPECT_EQ(pendingDeleteCount(), 0);
}

// The queue deletes what it holds, so a plain object on the stack must not enter it. The holder is
// not a placed object either: Destroy passes the call on to its children without marking the
// holder dead.
TEST_F(BaseObjectTest, DestroyQueuesPlacedChildrenOnly) {
    CBaseObject holder;
    CBaseObject plain;
    auto* placed = new CTestObj("placed");
    holder.AddChild(&plain);
    holder.AddChild(placed);
    EXPECT_TRUE(holder.Destroy());
    EXPECT_TRUE(placed->IsDead());
    EXPECT_FALSE(plain.IsDead());
    EXPECT_FALSE(holder.IsDead());
    EXPECT_EQ(pendingDeleteCount(), 1);
    deleteAllPending();
    EXPECT_TRUE(holder.children == std::vector<CBaseObject*>{&plain});   // the deleted child left
}

// ---------------------------------------------------------------- ids

TEST_F(BaseObjectTest, IdsComeFromTheCursorAndWrap) {
    CBaseObject a, b, c;
    EXPECT_EQ(a.EnsureObjectId(), 1);
    EXPECT_EQ(a.EnsureObjectId(), 1);            // kept
    EXPECT_EQ(objectById(1), &a);

    // Setting an id by hand moves the cursor to the number after it, here 4095, the last id of the
    // table.
    b.SetObjectId(4094);
    EXPECT_EQ(objectIdCursor(), 4095);
    EXPECT_EQ(c.EnsureObjectId(), 4095);
    EXPECT_EQ(objectIdCursor(), 2);               // 1 is used: moved past it

    CBaseObject d;
    d.SetObjectId(4095);                          // taken by c: the table keeps c
    // The cursor wraps from 4095 to 1 without a check that 1 is free; a still holds it.
    EXPECT_EQ(objectIdCursor(), 1);
    EXPECT_EQ(objectById(4095), &c);
    EXPECT_EQ(d.objectId, 4095);
    // Two objects now carry the same number, so a release must compare the table entry with the
    // object before clearing it.
    d.ReleaseObjectId();                          // ...and d never frees c's entry
    EXPECT_EQ(objectById(4095), &c);
}

TEST_F(BaseObjectTest, ObjectByIdOutsideTheTableIsNull) {
    CBaseObject a;
    a.EnsureObjectId();
    // Id 0 means none, 2 is in range but unused, and 4096 is the first number past the table.
    for (uint16_t id : {uint16_t(0), uint16_t(2), uint16_t(4096), uint16_t(5000), uint16_t(0xffff)})
        EXPECT_EQ(objectById(id), nullptr) << id;
}

TEST_F(BaseObjectTest, CursorNeverHandsOutAUsedId) {
    CBaseObject a, b, c, last;
    a.SetObjectId(7);
    last.SetObjectId(4095);           // the cursor wraps to 1
    b.SetObjectId(6);                 // cursor 7, which a holds
    EXPECT_EQ(objectIdCursor(), 7);
    // The cursor may rest on a used id, as 7 is here, so the search has to test each number before
    // handing it out and goes on to 8.
    EXPECT_EQ(c.EnsureObjectId(), 8);
    EXPECT_EQ(objectById(7), &a);
    EXPECT_EQ(objectById(8), &c);
}

TEST_F(BaseObjectTest, IdOutsideTheTableLeavesNoId) {
    CBaseObject a;
    a.SetObjectId(12);
    // A number beyond the table still gives up the old id first, so the object ends with none
    // instead of keeping 12.
    a.SetObjectId(5000);
    EXPECT_EQ(a.objectId, 0);
    EXPECT_EQ(objectById(12), nullptr);
    EXPECT_EQ(objectIdsInUse(), 0);
    a.SetObjectId(0);                 // 0 does nothing
    EXPECT_EQ(a.objectId, 0);
}

TEST_F(BaseObjectTest, RenewTakesAFreshId) {
    CBaseObject a;
    a.SetObjectId(40);
    // Passing 0 renews nothing and returns 0, and the object keeps its id.
    EXPECT_EQ(a.RenewObjectId(0), 0);
    EXPECT_EQ(a.objectId, 40);
    const uint16_t fresh = a.RenewObjectId(40);
    EXPECT_NE(fresh, 0);
    EXPECT_EQ(a.objectId, fresh);
    EXPECT_EQ(objectById(fresh), &a);
}

TEST_F(BaseObjectTest, ExhaustedIdsReportNoIdAndRecover) {
    std::vector<std::unique_ptr<CBaseObject>> objects;
    for (int i = 0; i < kObjectIdMax; ++i) {
        objects.push_back(std::make_unique<CBaseObject>());
        // The object at index i holds id i + 1, which is why freeing index 99 below brings back id
        // 100.
        ASSERT_EQ(objects.back()->EnsureObjectId(), i + 1);
    }
    CBaseObject late;
    // With the table full the search must stop after one round. The failure does not last: the
    // same object gets an id as soon as one is free.
    EXPECT_EQ(late.EnsureObjectId(), 0);          // ends instead of searching for ever
    EXPECT_EQ(late.objectId, 0);
    objects[99].reset();                          // id 100 comes back at release
    EXPECT_EQ(late.EnsureObjectId(), 100);
    EXPECT_EQ(objectById(100), &late);
}

// ---------------------------------------------------------------- parent and children

TEST_F(BaseObjectTest, ResolveChildIdsLinksExistingObjects) {
    auto parent = std::make_unique<CBaseObject>();
    auto nine   = std::make_unique<CBaseObject>();
    nine->SetObjectId(9);
    // No object has id 7 and 0 stands for no id, so both vanish and 9 alone becomes a link. The
    // stored ids are used up by resolving, so the later call handles just the new 11.
    parent->AppendChildIds({7, 0, 9});
    parent->ResolveChildIds();
    EXPECT_TRUE(parent->children == std::vector<CBaseObject*>{nine.get()});
    EXPECT_TRUE(parent->childIds.empty());
    EXPECT_EQ(nine->parent, parent.get());
    EXPECT_NE(parent->objectId, 0);

    // Releasing the child takes it out of the parent...
    auto other = std::make_unique<CBaseObject>();
    other->SetObjectId(11);
    parent->AppendChildIds({11});
    parent->ResolveChildIds();
    ASSERT_EQ(parent->children.size(), 2u);
    other.reset();
    EXPECT_TRUE(parent->children == std::vector<CBaseObject*>{nine.get()});
    // ...and releasing the parent leaves the child without one.
    parent.reset();
    EXPECT_EQ(nine->parent, nullptr);
}

TEST_F(BaseObjectTest, ResolveMovesAChildFromItsOldParent) {
    CBaseObject oldParent, newParent, child;
    child.SetObjectId(5);
    oldParent.AppendChildIds({5});
    oldParent.ResolveChildIds();
    newParent.AppendChildIds({5});
    // The child must leave the old parent's list as well as change its parent pointer. Otherwise
    // the release of the old parent would clear a link that now belongs to the new one.
    newParent.ResolveChildIds();
    EXPECT_EQ(child.parent, &newParent);
    oldParent.ReleaseLinks(true);        // the old parent's release no longer touches the child
    EXPECT_EQ(child.parent, &newParent);
}

TEST_F(BaseObjectTest, AddChildOnceAndNeverItsOwnParent) {
    CBaseObject parent, child;
    // Only the upward pointer is set by hand, so the refusal that follows must come from that
    // pointer, not from a child list. It prevents a loop in which two objects are each other's
    // parent.
    child.parent = &parent;
    child.AddChild(&parent);
    EXPECT_TRUE(child.children.empty());
    // The pointer set above does not stop the child from being listed, while the second call finds
    // it there and adds nothing. Linking also gives both objects an id.
    parent.AddChild(&child);
    parent.AddChild(&child);
    EXPECT_EQ(parent.children.size(), 1u);
    EXPECT_NE(parent.objectId, 0);
    EXPECT_NE(child.objectId, 0);
}

TEST_F(BaseObjectTest, RemapChildIds) {
    struct Case {
        const char*                  name;
        std::map<uint16_t, uint16_t> newIds;
        std::vector<uint16_t>        ids;
        std::vector<uint16_t>        expected;
        bool                         result;
    };
    // Ids are replaced in their stored order. One without a mapping is dropped and makes the
    // result false, as 4 is in the first row, while a dropped zero does not count as a failure.
    const Case cases[] = {
        {"unmapped id dropped", {{3, 12}}, {3, 4}, {12}, false},
        {"all mapped", {{3, 12}, {4, 20}, {5, 21}}, {4, 3, 5}, {20, 12, 21}, true},
        {"zeros dropped", {{3, 12}}, {0, 3, 0}, {12}, true},
        {"empty", {}, {}, {}, true},
    };
    for (const Case& c : cases) {
        CBaseObject object;
        object.AppendChildIds(c.ids);
        EXPECT_EQ(object.RemapChildIds(c.newIds), c.result) << c.name;
        EXPECT_EQ(object.childIds, c.expected) << c.name;
    }
}

// ---------------------------------------------------------------- release and small operations

TEST_F(BaseObjectTest, ReleaseLinksGivesTheIdBackAndMayKeepTheMarker) {
    CBaseObject a;
    a.EnsureObjectId();
    a.ReleaseLinks(true);
    EXPECT_TRUE(a.IsAlive());
    EXPECT_EQ(a.objectId, 0);
    EXPECT_EQ(objectById(1), nullptr);
    // The argument decides whether the alive marker survives; the id went with the first call. A
    // second release of an already released object is allowed.
    a.ReleaseLinks(false);
    EXPECT_FALSE(a.IsAlive());
}

TEST_F(BaseObjectTest, VisibleWithinTwoFrames) {
    struct Case {
        uint32_t lastVisible, frame;
        bool     visible;
    };
    // A difference of two frames still counts as visible (12 - 10), three does not (13 - 10). In
    // the last row, frame 0 is a valid last sighting.
    const Case cases[] = {{10, 10, true}, {10, 12, true}, {10, 13, false}, {0, 0, true}};
    CBaseObject object;
    for (const Case& c : cases) {
        object.lastVisibleFrame = c.lastVisible;
        frameCounter            = c.frame;
        EXPECT_EQ(object.WasVisibleRecently(), c.visible) << c.lastVisible << " at " << c.frame;
    }
}

TEST_F(BaseObjectTest, DisplayNameIsBounded) {
    CBaseObject object;
    char buffer[8];
    // The size includes the closing zero, so 5 leaves room for four characters and 1 for an empty
    // string.
    object.GetDisplayName(buffer, 5);
    EXPECT_STREQ(buffer, "_Tav");
    object.GetDisplayName(buffer, 1);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(object.flags, 0x10u);               // render group 1
    object.SetRenderGroup(5);
    // The group number sits above the lowest four bits: 5 shifted left by 4 is 0x50, as 1 was
    // 0x10.
    EXPECT_EQ(object.flags, 0x50u);
}

}  // namespace
