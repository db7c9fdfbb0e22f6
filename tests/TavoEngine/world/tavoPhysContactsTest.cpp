// Contacts: the contact hook's rules, contacts raised by real steps, the
// game's callbacks that pass them on to the objects, reactions that add or
// remove bodies during the step, and the order of the reports.

#include <cstring>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoObjectCommands.h"
#include "TavoEngine/world/tavoPhysContacts.h"
#include "tests/TavoEngine/world/physicsTestUtil.h"

namespace {

using phys_test::PhysicsTest;

// ---------------------------------------------------------------------------
// What the callbacks and the objects saw

struct Report {
    char      kind;           // 'b' contact-begin, 'c' contact
    // The pointers serve to identify the objects. They are valid only while the fixture keeps the
    // objects, so the list is cleared before each test.
    CPhysObj* a;
    CPhysObj* b;
    // The contact-begin callback gets no flags, so its reports hold 0 here.
    uint32_t  flags;
    // A copy, since the callback's record is only lent for the call. The extra data it points to
    // still belongs to the bodies and must not be read once they are deleted.
    PhysContactRecord record;
};

// The physics callbacks are plain functions without a user pointer, so what they saw has to live
// outside the fixture. SetUp empties it.
std::vector<Report>& reports() {
    static std::vector<Report> list;
    return list;
}

// What the callbacks do besides recording (a reaction under test).
void (*g_reaction)(PhysContactRecord* contact) = nullptr;

// Records before it reacts, so a reaction that removes the bodies cannot change what was noted
// about the contact.
void recordBegin(PhysContactRecord* contact) {
    reports().push_back({'b', contact->objectA, contact->objectB, 0, *contact});
    if (g_reaction != nullptr)
        g_reaction(contact);
}

// Shares the list with recordBegin, so the order between the two kinds of callback can be read
// from it.
void recordContact(PhysContactRecord* contact, uint32_t flags) {
    reports().push_back({'c', contact->objectA, contact->objectB, flags, *contact});
    if (g_reaction != nullptr)
        g_reaction(contact);
}

// The objects' side: who was asked, with what.
std::vector<std::string>& asked() {
    // One list for all objects, so the order in which the two sides of a contact were asked is
    // kept.
    static std::vector<std::string> list;
    return list;
}

// An object that writes down each contact call and answers it as the test has set. A true answer
// means handled, which can keep the second object from being asked.
class CContactObj : public CPhysObj {
public:
    std::string tag;
    // Decides whether this object's touch counts as one of a player craft, which fires the other
    // side's touch signal.
    bool        craft         = false;
    bool        handleBegin   = false;
    bool        handleContact = false;

    explicit CContactObj(const char* t, bool secondary = false) : CPhysObj(secondary), tag(t) {}

    bool IsPlayerCraft() override { return craft; }
    bool OnContactBegin(CPhysObj* other, const PhysBodyExtra* otherBody, const PhysContactRecord* contact) override {
        // Yields text such as "A begin B", with a remark at the end only if the body data was
        // wrong. Comparing the text therefore checks the data too.
        asked().push_back(tag + " begin " + Tag(other) + Extra(otherBody, contact));
        return handleBegin;
    }
    bool OnContact(CPhysObj* other, const PhysBodyExtra* otherBody, const PhysContactRecord* contact,
                   uint32_t flags) override {
        asked().push_back(tag + " contact " + Tag(other) + " " + std::to_string(flags) + Extra(otherBody, contact));
        return handleContact;
    }

    static std::string Tag(CPhysObj* object) {
        // A null pointer and an object of another class both give "?", because the cast of either
        // yields null.
        const CContactObj* o = dynamic_cast<const CContactObj*>(object);
        return o != nullptr ? o->tag : "?";
    }
    // The other body's extra data must be the one the record holds for it.
    std::string Extra(const PhysBodyExtra* otherBody, const PhysContactRecord* contact) const {
        // Finds this object's side by its pointer: if it is A in the record, the other body's data
        // is extraB, else extraA.
        const PhysBodyExtra* expected = contact->objectA == this ? contact->extraB : contact->extraA;
        return otherBody == expected ? "" : " (wrong body data)";
    }
};

// The touch-signal links run this command: it notes its argument and the
// line's target.
std::vector<std::string>& touches() {
    static std::vector<std::string> list;
    return list;
}

// Notes which link ran and on whom: the link command "contactsTestTouch B" fired with A as the
// target gives "B on A". A missing argument or target is noted as well and does not crash the
// test.
void contactTouchCommand(CConsoleArgs& args, CBaseObject* target) {
    touches().push_back(std::string(args.Arg(1) != nullptr ? args.Arg(1) : "") + " on " +
                        CContactObj::Tag(target != nullptr ? target->AsPhysObj() : nullptr));
}
// Registers the command while the program's globals are set up, before any test runs.
CConsoleRegistrar g_touchReg("contactsTestTouch", contactTouchCommand, false, "test: note a touch");

void noGravity(CPhysBodyDesc& d) { d.noGravity = 1; }
void neverSleep(CPhysBodyDesc& d) { d.neverSleep = 1; }
// By default a description makes a body in both worlds; these two tweaks switch one of them off.
// Tests that count reports or bodies depend on which worlds are used.
void primaryOnly(CPhysBodyDesc& d) { d.inSecondaryWorld = 0; }
void secondaryOnly(CPhysBodyDesc& d) { d.inPrimaryWorld = 0; }

class PhysContactsTest : public PhysicsTest {
protected:
    // Owns the objects, while the tests hold plain pointers. Growing the list moves only the smart
    // pointers, so those plain pointers stay valid until it is cleared.
    std::vector<std::unique_ptr<CContactObj>> contactObjects;

    void SetUp() override {
        // The base prepares the physics first; then the shared lists and the reaction are reset,
        // as they outlive a single test.
        PhysicsTest::SetUp();
        reports().clear();
        asked().clear();
        touches().clear();
        g_reaction = nullptr;
    }
    void TearDown() override {
        // The reaction is dropped first so that it cannot run during the teardown. The objects go
        // last, because bodies point to their owners.
        g_reaction = nullptr;
        PhysicsTest::TearDown();
        contactObjects.clear();
    }

    void StartRecording(const std::string& groups = phys_test::kThreeGroups) {
        // The group and material files have to be in place before physInit, and the two recorders
        // are handed over in the order contact-begin, contact.
        phys_test::mountFiles({{kCollisionGroupsFile, groups}, {kMaterialsFile, phys_test::kTwoMaterials}});
        physInit(&recordBegin, &recordContact);
    }

    CContactObj* Obj(const char* tag, bool secondary = false) {
        contactObjects.push_back(std::make_unique<CContactObj>(tag, secondary));
        return contactObjects.back().get();
    }

    // An object with bodies from one shape text at a position.
    CContactObj* Body(const char* tag, const char* text, float mass, const Vec3& at,
                      std::initializer_list<void (*)(CPhysBodyDesc&)> tweaks = {}) {
        // Builds the description, lets the tweaks change it, and creates the bodies for a new
        // object. A mass of 0 makes a body that does not move.
        CPhysBodyDesc desc;
        desc.transform = matTranslation(at);
        desc.mass = mass;
        desc.AddShape(text, {1.0f, 1.0f, 1.0f});
        bool secondary = false;
        for (auto tweak : tweaks) {
            tweak(desc);
            // An object whose bodies are left out of the primary world is itself created as a
            // secondary one. The flag stays set whatever later tweaks do.
            secondary = secondary || desc.inPrimaryWorld == 0;
        }
        CContactObj* object = Obj(tag, secondary);
        // A failed creation is reported with the tag, but the object is still returned, so a test
        // goes on and may find no body on it.
        EXPECT_TRUE(physCreateBodies(desc, object)) << tag;
        // Tests that read an object's position after a tick rely on this registration.
        object->RegisterPhysicsSync();
        return object;
    }

    CContactObj* Ground(std::initializer_list<void (*)(CPhysBodyDesc&)> tweaks = {}) {
        // The sizes are half extents: 1 in height around z = -1 puts the top at z = 0. A "Box 0.5"
        // therefore rests with its centre at 0.5.
        return Body("ground", "Box 20 20 1", 0.0f, {0.0f, 0.0f, -1.0f}, tweaks);
    }

    // The reports of one tick, as text: "b box/ground", "c trigger/box 0".
    static std::vector<std::string> TickReports() {
        // Emptied before the tick, so the result holds this tick alone. The full records stay in
        // reports() for tests that need the position too.
        reports().clear();
        Tick();
        std::vector<std::string> out;
        for (const Report& r : reports()) {
            std::string s = std::string(1, r.kind) + " " + CContactObj::Tag(r.a) + "/" + CContactObj::Tag(r.b);
            if (r.kind == 'c')
                s += " " + std::to_string(r.flags);
            out.push_back(s);
        }
        return out;
    }
};

// Reports about one pair (in either order), in the order they came.
std::vector<std::string> aboutPair(const std::vector<std::string>& all, const std::string& x, const std::string& y) {
    // Looks for " x/y" and " y/x", since which body comes first is up to the library. The space
    // keeps a tag from matching the tail of another one; the end is open, so the second tag must
    // not be the beginning of a different tag.
    std::vector<std::string> out;
    for (const std::string& s : all)
        if (s.find(" " + x + "/" + y) != std::string::npos || s.find(" " + y + "/" + x) != std::string::npos)
            out.push_back(s);
    return out;
}

// Makes one line of the list for comparisons and failure messages; an empty list gives an empty
// string.
std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& s : lines)
        out += (out.empty() ? "" : ", ") + s;
    return out;
}

// ---------------------------------------------------------------------------
// The hook's rules, called as the library calls it

TEST_F(PhysContactsTest, TheHookFiltersAndRoutesAPairByItsOrder) {
    // Calls the hook directly, without a step, so A and B are fixed and rules that depend on the
    // order can be told apart. The expected text lists callbacks in order: "c0 b" is the contact
    // callback with flags 0, then contact-begin.
    struct Case {
        const char* name;
        void (*setup)(CPhysBody* a, CPhysBody* b);
        const char* expected;       // the callbacks reached, in order
    };
    // One trigger sends the pair to both callbacks, two send it to the contact callback alone with
    // flag 4. The secondary world drops the contact-begin part, so a trigger there leaves "c0" and
    // a solid pair leaves nothing. Ignoring works from either side, while the mask is asked on A
    // only.
    const Case cases[] = {
        {"two solid bodies", nullptr, "b"},
        {"B is A's ignored body", [](CPhysBody* a, CPhysBody* b) { a->ignored = b; }, ""},
        {"A is B's ignored body", [](CPhysBody* a, CPhysBody* b) { b->ignored = a; }, ""},
        {"B's group missing from A's mask",
         [](CPhysBody* a, CPhysBody* b) { a->collideMask &= ~physGroupBit(b->group); }, ""},
        {"A's group missing from B's mask: only A's mask is asked",
         [](CPhysBody* a, CPhysBody* b) { b->collideMask &= ~physGroupBit(a->group); }, "b"},
        {"A is a trigger", [](CPhysBody* a, CPhysBody*) { a->extra.trigger = 1; }, "c0 b"},
        {"B is a trigger", [](CPhysBody*, CPhysBody* b) { b->extra.trigger = 1; }, "c0 b"},
        {"both are triggers",
         [](CPhysBody* a, CPhysBody* b) { a->extra.trigger = b->extra.trigger = 1; }, "c4"},
        {"A in the secondary world", [](CPhysBody* a, CPhysBody*) { a->worldIndex = kPhysWorldSecondary; }, ""},
        {"A in the secondary world with a trigger",
         [](CPhysBody* a, CPhysBody* b) { a->worldIndex = kPhysWorldSecondary; b->extra.trigger = 1; }, "c0"},
        {"A's body waits for deletion (no owner)", [](CPhysBody* a, CPhysBody*) { a->owner = nullptr; }, ""},
    };
    StartRecording(std::string(phys_test::kThreeGroups));
    for (const Case& c : cases) {
        // Each row gets new bodies because the setups change masks, owners and world indexes in
        // place. Only A has the damage multiplier, so finding 2.5 in extraA shows that the sides
        // were not swapped.
        CContactObj* objA = Body("A", "Group B dmult 2.5 Box 1", 0.0f, {0.0f, 0.0f, 0.0f}, {primaryOnly});
        CContactObj* objB = Body("B", "Group C Box 1", 0.0f, {0.0f, 0.0f, 0.0f}, {primaryOnly});
        CPhysBody* a = physFirstBody(objA, kPhysWorldPrimary);
        CPhysBody* b = physFirstBody(objB, kPhysWorldPrimary);
        if (c.setup != nullptr)
            c.setup(a, b);
        // The constructor takes local points and leaves the world positions to the caller. The
        // local point on B, (1, 2, 3), differs from the world position set next, so a record
        // filled from the wrong field would show.
        btManifoldPoint point(btVector3(0, 0, 0), btVector3(1, 2, 3), btVector3(0, 0, 1), -0.1f);
        point.m_positionWorldOnB = btVector3(1.5f, -2.0f, 3.25f);
        reports().clear();
        physContactProcessed(point, a, b);

        // Collects the reached callbacks as text and checks each record on the way. The text is
        // compared after the loop, so a row that expects no callback is checked too.
        std::string seen;
        for (const Report& r : reports()) {
            seen += (seen.empty() ? "" : " ") + std::string(1, r.kind);
            if (r.kind == 'c')
                seen += std::to_string(r.flags);
            EXPECT_EQ(r.a, objA) << c.name;
            EXPECT_EQ(r.b, objB) << c.name;
            EXPECT_EQ(r.record.extraA, &a->extra) << c.name;
            EXPECT_EQ(r.record.extraB, &b->extra) << c.name;
            EXPECT_EQ(r.record.extraA->damageMultiplier, 2.5f) << c.name;
            EXPECT_EQ(r.record.reserved, 0u) << c.name;
            EXPECT_EQ(r.record.position.x, 1.5f) << c.name;
            EXPECT_EQ(r.record.position.y, -2.0f) << c.name;
            EXPECT_EQ(r.record.position.z, 3.25f) << c.name;
        }
        EXPECT_EQ(seen, c.expected) << c.name;
        a->owner = objA;                      // the world deletes the bodies with their owners known
        // The bodies leave the world before the next row puts its own at the same place.
        physDestroyBodiesNow(objA);
        physDestroyBodiesNow(objB);
    }
}

// The callback is a global pointer of the physics library, so it has to be cleared at shutdown;
// otherwise it would still point at the hook without a running physics system.
TEST_F(PhysContactsTest, TheHookIsInstalledByTheStartAndRemovedByTheShutdown) {
    EXPECT_NE(gContactProcessedCallback, &physContactProcessed);
    StartRecording();
    EXPECT_EQ(gContactProcessedCallback, &physContactProcessed);
    physShutdown();
    EXPECT_EQ(gContactProcessedCallback, nullptr);
}

// ---------------------------------------------------------------------------
// Contacts raised by the step

TEST_F(PhysContactsTest, ARestingPairIsReportedOnEveryStepOncePerContactPoint) {
    // The hook is called for each contact point, not for each pair: a box standing on four corners
    // gives four reports in one step.
    StartRecording();
    CContactObj* ground = Ground({primaryOnly});
    // Kept awake, because the library stops processing the contacts of a pair once its moving body
    // sleeps.
    CContactObj* box = Body("box", "Box 0.5", 1.0f, {0.0f, 0.0f, 0.5f}, {primaryOnly, neverSleep});
    btDispatcher* dispatcher = physWorld(kPhysWorldPrimary).dispatcher;
    for (int step = 0; step < 30; ++step) {
        const std::vector<std::string> seen = TickReports();
        // The library's own manifolds are counted after the tick as an independent measure. The
        // two numbers can agree only if each point raised one report in this step.
        int points = 0;
        for (int m = 0; m < dispatcher->getNumManifolds(); ++m)
            points += dispatcher->getManifoldByIndexInternal(m)->getNumContacts();
        ASSERT_GT(points, 0) << "step " << step;
        ASSERT_EQ(static_cast<int>(seen.size()), points) << "step " << step << ": " << joined(seen);
        for (const Report& r : reports()) {
            EXPECT_EQ(r.kind, 'b');
            EXPECT_TRUE((r.a == box && r.b == ground) || (r.a == ground && r.b == box));
            EXPECT_NEAR(r.record.position.z, 0.0f, 0.05f);    // on the ground's top
        }
    }
    EXPECT_NEAR(box->Position().z, 0.5f, 0.05f);
}

// In a real step either mask is enough to stop a pair, unlike in the hook, which asks A's mask
// alone. The library filters pairs with both masks before any contact exists.
TEST_F(PhysContactsTest, APairTheMasksOrTheIgnoreLinkForbidRaisesNothing) {
    struct Case {
        const char* name;
        void (*setup)(CPhysObj* ground, CPhysObj* box);
        bool reported;
    };
    const Case cases[] = {
        {"both masks allow", nullptr, true},
        {"the ground's mask lacks the box, the box's allows the ground",
         [](CPhysObj* g, CPhysObj*) { physFirstBody(g, 0)->collideMask &= ~physGroupBit(2); }, false},
        {"the box's mask lacks the ground, the ground's allows the box",
         [](CPhysObj*, CPhysObj* b) { physFirstBody(b, 0)->collideMask &= ~physGroupBit(0); }, false},
        {"the box ignores the ground", [](CPhysObj* g, CPhysObj* b) { physIgnoreCollisionsWith(b, g); }, false},
        {"the ground ignores the box", [](CPhysObj* g, CPhysObj* b) { physIgnoreCollisionsWith(g, b); }, false},
    };
    for (const Case& c : cases) {
        StartRecording();
        CContactObj* ground = Body("ground", "Group A Box 20 20 1", 0.0f, {0.0f, 0.0f, -1.0f}, {primaryOnly});
        // Starts with its bottom at 0.1 above the ground, so the setup can change masks and ignore
        // links before the two touch.
        CContactObj* box = Body("box", "Group C Box 0.5", 1.0f, {0.0f, 0.0f, 0.6f}, {primaryOnly});
        if (c.setup != nullptr)
            c.setup(ground, box);
        int count = 0;
        // Enough ticks for the box to close the gap. Only whether anything was reported matters,
        // not how often.
        for (int i = 0; i < 20; ++i)
            count += static_cast<int>(TickReports().size());
        EXPECT_EQ(count > 0, c.reported) << c.name << ": " << count;
        // Shut down before the objects are freed, as the bodies still point to them. The next row
        // then starts the physics again.
        physShutdown();
        contactObjects.clear();
    }
}

TEST_F(PhysContactsTest, TriggersReachTheContactCallbackFirstAndTwoTriggersOnlyIt) {
    StartRecording();
    // The zone reaches from z = 0 to 6 and the box starts in its middle, so they overlap from the
    // first tick. The two small triggers float apart from the rest, overlapping by 1.5 along x.
    Ground({primaryOnly});
    Body("zone", "Trigger Box 3", 0.0f, {0.0f, 0.0f, 3.0f}, {primaryOnly});
    Body("box", "Box 0.5", 1.0f, {0.0f, 0.0f, 3.0f}, {primaryOnly, neverSleep});
    Body("t1", "Trigger Box 1", 1.0f, {10.0f, 0.0f, 5.0f}, {primaryOnly, noGravity, neverSleep});
    Body("t2", "Trigger Box 1", 1.0f, {10.5f, 0.0f, 5.0f}, {primaryOnly, noGravity, neverSleep});

    std::vector<std::string> all;
    for (int i = 0; i < 60; ++i) {
        const std::vector<std::string> seen = TickReports();
        all.insert(all.end(), seen.begin(), seen.end());
    }
    // The box falls through the zone (no response) onto the ground.
    const std::vector<std::string> zone = aboutPair(all, "zone", "box");
    ASSERT_FALSE(zone.empty());
    // Each contact point of a trigger and a solid body gives two reports in a row, contact and
    // then contact-begin, so the count is even and the list can be read in steps of two.
    ASSERT_EQ(zone.size() % 2, 0u) << joined(zone);
    for (size_t i = 0; i < zone.size(); i += 2) {
        EXPECT_EQ(zone[i].substr(0, 2), "c ") << joined(zone);
        EXPECT_EQ(zone[i].substr(zone[i].size() - 2), " 0") << zone[i];
        EXPECT_EQ(zone[i + 1].substr(0, 2), "b ") << joined(zone);
    }
    const std::vector<std::string> ground = aboutPair(all, "box", "ground");
    ASSERT_FALSE(ground.empty());
    // No trigger takes part in this pair, so the contact callback must not appear at all.
    for (const std::string& s : ground)
        EXPECT_EQ(s[0], 'b') << s;
    const std::vector<std::string> triggers = aboutPair(all, "t1", "t2");
    ASSERT_FALSE(triggers.empty());
    for (const std::string& s : triggers) {
        EXPECT_EQ(s[0], 'c') << s;
        EXPECT_EQ(s.substr(s.size() - 2), " 4") << s;
    }
}

// Both a solid pair and a trigger pair touch in the secondary world, but only the trigger pair may
// be reported.
TEST_F(PhysContactsTest, TheSecondaryWorldReportsOnlyTriggerContactsToTheContactCallback) {
    StartRecording();
    Ground({secondaryOnly});
    Body("box", "Box 0.5", 1.0f, {0.0f, 0.0f, 0.5f}, {secondaryOnly, neverSleep});
    Body("zone", "Trigger Box 2", 1.0f, {5.0f, 0.0f, 0.9f}, {secondaryOnly, noGravity, neverSleep});
    Body("rock", "Box 0.5", 1.0f, {5.0f, 0.0f, 0.5f}, {secondaryOnly, neverSleep});
    std::vector<std::string> all;
    for (int i = 0; i < 20; ++i) {
        const std::vector<std::string> seen = TickReports();
        all.insert(all.end(), seen.begin(), seen.end());
    }
    EXPECT_TRUE(aboutPair(all, "box", "ground").empty()) << joined(all);
    const std::vector<std::string> zone = aboutPair(all, "zone", "rock");
    // Proves that the secondary world was stepped and its contacts reached the hook; without it
    // the checks for empty lists would also pass in a world that did nothing.
    ASSERT_FALSE(zone.empty()) << joined(all);
    for (const std::string& s : zone)
        EXPECT_EQ(s.substr(0, 2), "c ") << s;
    EXPECT_TRUE(aboutPair(all, "rock", "ground").empty()) << joined(all);
}

// ---------------------------------------------------------------------------
// Reactions during the step

CContactObj* g_victim  = nullptr;
// The reaction is a plain function pointer and cannot capture anything, so its objects and results
// are globals that the test sets before the step.
CContactObj* g_newborn = nullptr;
// Counts reports that still name the victim after its removal; it has to stay 0.
int          g_victimReportsAfterRemoval = 0;
bool         g_removed = false;

// Acts on the first contact that names the victim. Later calls only count, so the removal and the
// creation happen once however many contact points follow.
void removeVictimOnFirstTouch(PhysContactRecord* contact) {
    if (g_removed) {
        if (contact->objectA == g_victim || contact->objectB == g_victim)
            ++g_victimReportsAfterRemoval;
        return;
    }
    if (contact->objectA != g_victim && contact->objectB != g_victim)
        return;
    g_removed = true;
    // Makes sure the calls below are made inside the library's step, where its body lists must not
    // change and the work is therefore queued.
    EXPECT_TRUE(physLibraryStepRunning());
    physDestroyBodiesNow(g_victim);
    EXPECT_EQ(physFirstBody(g_victim, kPhysWorldPrimary), nullptr);   // off the object at once
    EXPECT_EQ(physFirstBody(g_victim, kPhysWorldSecondary), nullptr);
    physDestroyBodiesNow(g_victim);                                   // again: nothing more
    // And a new body in its place, from the same callback.
    CPhysBodyDesc desc;
    // High above the ground, so the new body has to fall, which later shows that it really takes
    // part in the simulation.
    desc.transform = matTranslation({0.0f, 0.0f, 4.0f});
    desc.mass = 1.0f;
    desc.AddShape("Box 0.5", {1.0f, 1.0f, 1.0f});
    EXPECT_TRUE(physCreateBodies(desc, g_newborn));
    EXPECT_EQ(physFirstBody(g_newborn, kPhysWorldPrimary), nullptr);  // not yet
}

// Checks three moments: inside the callback the victim has lost its bodies, after the step the
// worlds are still unchanged, and after the sync the queued commands have run.
TEST_F(PhysContactsTest, BodiesRemovedOrAddedFromACallbackChangeTheWorldsAfterTheStep) {
    StartRecording();
    Ground();
    g_victim  = Body("victim", "Box 0.5", 1.0f, {0.0f, 0.0f, 0.5f}, {neverSleep});
    Body("other", "Box 0.5", 1.0f, {3.0f, 0.0f, 0.5f}, {neverSleep});
    g_newborn = Obj("newborn");
    // The newborn has no body yet, so it is registered by hand and not through Body().
    g_newborn->RegisterPhysicsSync();
    g_removed = false;
    g_victimReportsAfterRemoval = 0;
    g_reaction = &removeVictimOnFirstTouch;

    CPhysWorld& primary = physWorld(kPhysWorldPrimary);
    CPhysWorld& secondary = physWorld(kPhysWorldSecondary);
    // The bodies here are in both worlds, so both counts are taken and the removal and creation
    // must show in each.
    const int primaryBefore = primary.dynamics->getNumCollisionObjects();
    const int secondaryBefore = secondary.dynamics->getNumCollisionObjects();

    // The step and the sync are called separately, where Tick() would leave no chance to look at
    // the state between them.
    physStep(physFixedStep());
    ASSERT_TRUE(g_removed);
    EXPECT_FALSE(physLibraryStepRunning());
    EXPECT_EQ(g_victimReportsAfterRemoval, 0);
    // Still in the worlds until the sync, without an owner.
    EXPECT_EQ(primary.dynamics->getNumCollisionObjects(), primaryBefore);
    EXPECT_EQ(secondary.dynamics->getNumCollisionObjects(), secondaryBefore);
    // One removal and one creation. Each covers both worlds, and the second removal of the same
    // object adds nothing.
    EXPECT_EQ(physPendingCommandCount(), 2);
    physSyncTransforms();

    EXPECT_EQ(primary.dynamics->getNumCollisionObjects(), primaryBefore);      // one out, one in
    EXPECT_EQ(secondary.dynamics->getNumCollisionObjects(), secondaryBefore);
    EXPECT_EQ(physPendingCommandCount(), 0);
    ASSERT_NE(physFirstBody(g_newborn, kPhysWorldPrimary), nullptr);
    EXPECT_EQ(physFirstBody(g_victim, kPhysWorldPrimary), nullptr);
    // A body waiting for deletion has no owner, so one without an owner at this point would be a
    // removed body that was left behind.
    for (int w = 0; w < kPhysWorldCount; ++w) {
        btCollisionObjectArray& bodies = physWorld(w).dynamics->getCollisionObjectArray();
        for (int i = 0; i < bodies.size(); ++i)
            EXPECT_NE(static_cast<CPhysBody*>(bodies[i])->owner, nullptr) << w;
    }

    // Later steps run on without it; the new box falls onto the ground.
    for (int i = 0; i < 120; ++i) {
        // A late report about the victim would mean that a contact of the removed body survived in
        // the library.
        for (const std::string& s : TickReports())
            EXPECT_EQ(s.find("victim"), std::string::npos) << s;
    }
    // Having started at z = 4, the new box comes to rest with its centre at its half height above
    // the ground's top.
    EXPECT_NEAR(g_newborn->Position().z, 0.5f, 0.05f);
    // The objects are freed in TearDown, so the globals must not keep pointing to them.
    g_victim = g_newborn = nullptr;
}

// Both bodies of the contact being processed lose their owner while the library is still using
// them, so neither may be deleted before the step has ended.
TEST_F(PhysContactsTest, RemovingBothBodiesOfTheReportedPairFromItsOwnCallbackIsSafe) {
    StartRecording();
    Ground({primaryOnly});
    std::vector<CContactObj*> boxes;
    // Six boxes 2 apart on one ground: they do not touch each other, so each possible pair
    // includes the ground.
    for (int i = 0; i < 6; ++i)
        boxes.push_back(Body("box", "Box 0.5", 1.0f, {2.0f * i, 0.0f, 0.5f}, {neverSleep}));
    g_reaction = [](PhysContactRecord* contact) {
        physDestroyBodiesNow(contact->objectA);
        physDestroyBodiesNow(contact->objectB);
    };
    physStep(physFixedStep());
    // Once the ground has no owner, the other boxes' contacts and the first pair's remaining
    // points are dropped by the hook.
    EXPECT_EQ(reports().size(), 1u);          // the ground left with the first pair
    EXPECT_EQ(physWorld(kPhysWorldPrimary).dynamics->getNumCollisionObjects(), 7);   // until the sync
    physSyncTransforms();
    g_reaction = nullptr;
    // The primary world held the ground and six boxes and loses the ground and one box: 7 - 2 = 5.
    // The secondary world held only the boxes: 6 - 1 = 5.
    EXPECT_EQ(physWorld(kPhysWorldPrimary).dynamics->getNumCollisionObjects(), 5);
    EXPECT_EQ(physWorld(kPhysWorldSecondary).dynamics->getNumCollisionObjects(), 5);
    // Further steps would use any contact or pair that still referred to the deleted bodies.
    Ticks(5);
}

TEST_F(PhysContactsTest, AWorldRebuiltWhileDeletionsWaitForgetsThem) {
    StartRecording();
    Ground({primaryOnly});
    Body("box", "Box 0.5", 1.0f, {0.0f, 0.0f, 0.5f}, {neverSleep});
    // Removing one side is enough to leave a command in the queue, and it does not matter which of
    // the two objects the library names as B.
    g_reaction = [](PhysContactRecord* contact) { physDestroyBodiesNow(contact->objectB); };
    physStep(physFixedStep());
    g_reaction = nullptr;
    // Without a waiting command the reset below would prove nothing.
    ASSERT_GT(physPendingCommandCount(), 0);
    physReset();                              // deletes the waiting bodies with the worlds
    physSyncTransforms();                     // the queued deletion must not touch them again
    EXPECT_EQ(physWorld(kPhysWorldPrimary).dynamics->getNumCollisionObjects(), 0);
}

// Changes to a compound shape asked for before the sync are queued and run in the order they were
// asked for.
TEST_F(PhysContactsTest, CompoundChangesAndReinsertionDuringTheStepRunInOrderAfterIt) {
    StartRecording();
    CContactObj* object = Obj("compound");
    CPhysBodyDesc desc;
    desc.AddShape("at 0 0 1 Box 1", {1.0f, 1.0f, 1.0f});
    desc.AddShape("at 0 0 2 Box 2", {1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(physCreateBodies(desc, object));
    CContactObj* plain = Body("plain", "Box 1", 0.0f, {5.0f, 0.0f, 0.0f});
    // The shape is looked up once and watched directly, which requires the commands to change it
    // in place and not replace it.
    const btCompoundShape* shape =
        static_cast<const btCompoundShape*>(physFirstBody(object, kPhysWorldPrimary)->getCollisionShape());

    physStep(physFixedStep());
    EXPECT_TRUE(physAddCompoundPart(object, "at 0 0 3 Box 3", 0, 0, {1.0f, 1.0f, 1.0f}));
    // Refused at once, because the plain body has a single shape without parts. It queues nothing,
    // so the three waiting commands are the add, the trim and the reinsertion.
    EXPECT_FALSE(physAddCompoundPart(plain, "Box 3", 0, 0, {1.0f, 1.0f, 1.0f}));   // nothing to add to
    physTrimCompound(object);
    physReinsertBodies(object);
    EXPECT_EQ(shape->getNumChildShapes(), 2);
    EXPECT_EQ(physPendingCommandCount(), 3);
    physSyncTransforms();
    // Added first (three parts), then trimmed: the part that was second stays.
    ASSERT_EQ(shape->getNumChildShapes(), 1);
    // An add that ran after the trim would leave the part at z = 3 in the shape, so a single part
    // at z = 2 pins the order.
    EXPECT_EQ(shape->getChildTransform(0).getOrigin().z(), 2.0f);
    // One more tick steps the worlds with the reinserted bodies and the smaller shape.
    Tick();
}

// ---------------------------------------------------------------------------
// The game's callbacks

TEST_F(PhysContactsTest, TheGameCallbacksAskTheObjectsInOrderAndHonourTheirSwitches) {
    struct Case {
        const char* name;
        void (*setup)(CContactObj* a, CContactObj* b);
        const char* begin;          // who was asked by the contact-begin callback
        const char* contact;        // ... and by the contact callback (flags 0)
    };
    // A is asked first, and B only if A did not handle the contact. A dead object or one without
    // its alive marker stops both callbacks. The two switches each stop one callback for both
    // objects, while a passive object only keeps the other one from being asked, and only by the
    // contact callback.
    const Case cases[] = {
        {"nobody handles", nullptr,
         "A begin B | B begin A", "A contact B 0 | B contact A 0"},
        {"A handles", [](CContactObj* a, CContactObj*) { a->handleBegin = a->handleContact = true; },
         "A begin B", "A contact B 0"},
        {"B handles", [](CContactObj*, CContactObj* b) { b->handleBegin = b->handleContact = true; },
         "A begin B | B begin A", "A contact B 0 | B contact A 0"},
        {"A is dead", [](CContactObj* a, CContactObj*) { a->flags |= kObjDead; }, "", ""},
        {"B lost its alive marker", [](CContactObj*, CContactObj* b) { b->aliveMarker = 0; }, "", ""},
        {"A switched contact-begin off", [](CContactObj* a, CContactObj*) { a->flags |= kObjNoContact; },
         "", "A contact B 0 | B contact A 0"},
        {"B takes no persistent-contact calls",
         [](CContactObj*, CContactObj* b) { b->flags |= kObjNoPersistContact; },
         "A begin B | B begin A", ""},
        {"B is passive: A is not asked", [](CContactObj*, CContactObj* b) { b->flags |= kObjPassiveContact; },
         "A begin B | B begin A", "B contact A 0"},
        {"A is passive: B is not asked", [](CContactObj* a, CContactObj*) { a->flags |= kObjPassiveContact; },
         "A begin B | B begin A", "A contact B 0"},
    };
    for (const Case& c : cases) {
        // Plain objects without bodies are enough, since the callbacks work from the record alone.
        // New ones in each row keep flags from carrying over.
        CContactObj a("A");
        CContactObj b("B");
        if (c.setup != nullptr)
            c.setup(&a, &b);
        // Two separate blocks, so that an object given its own body's data instead of the other's
        // is noticed by Extra().
        PhysBodyExtra extraA;
        PhysBodyExtra extraB;
        PhysContactRecord record;
        record.objectA = &a;
        record.objectB = &b;
        record.extraA = &extraA;
        record.extraB = &extraB;

        asked().clear();
        physContactBeginToObjects(&record);
        std::string seen;
        for (const std::string& s : asked())
            seen += (seen.empty() ? "" : " | ") + s;
        EXPECT_EQ(seen, c.begin) << c.name;

        asked().clear();
        // The same record goes to the second callback, so a difference between the two lists comes
        // from the callback's own rules.
        physContactToObjects(&record, 0);
        seen.clear();
        for (const std::string& s : asked())
            seen += (seen.empty() ? "" : " | ") + s;
        EXPECT_EQ(seen, c.contact) << c.name;
    }
}

TEST_F(PhysContactsTest, ACraftsTouchFiresTheOtherObjectsTouchSignal) {
    struct Case {
        const char* name;
        bool        craftA;
        bool        craftB;
        uint32_t    flags;          // contact callback flags
        const char* begin;          // touches noted by the contact-begin callback
        const char* contact;        // ... and by the contact callback
    };
    // The touched object's links run with the craft as the target: with A as the craft, "B on A".
    // If both are crafts, only B's link fires. The flags go to the contact callback alone, so in
    // the last row contact-begin still fires.
    const Case cases[] = {
        {"no craft", false, false, 0, "", ""},
        {"A is the craft", true, false, 0, "B on A", "B on A"},
        {"B is the craft", false, true, 0, "A on B", "A on B"},
        {"both are crafts: B fires with A", true, true, 0, "B on A", "B on A"},
        {"two triggers: no signal from the contact callback", true, false, kPhysContactBothTriggers, "B on A", ""},
    };
    for (const Case& c : cases) {
        CContactObj a("A");
        CContactObj b("B");
        a.craft = c.craftA;
        b.craft = c.craftB;
        physObjAddSignalLink(a, {0, nullptr, 0, "contactsTestTouch A"});
        physObjAddSignalLink(b, {0, nullptr, 0, "contactsTestTouch B"});
        // A link for another signal on the same object; its text must not turn up in any row.
        physObjAddSignalLink(b, {12345, nullptr, 0, "contactsTestTouch other-signal"});
        PhysBodyExtra extra;
        PhysContactRecord record;
        record.objectA = &a;
        record.objectB = &b;
        // One block for both sides is enough here, because only the touches are compared and not
        // what the objects were asked.
        record.extraA = record.extraB = &extra;

        touches().clear();
        physContactBeginToObjects(&record);
        EXPECT_EQ(joined(touches()), c.begin) << c.name;
        touches().clear();
        physContactToObjects(&record, c.flags);
        EXPECT_EQ(joined(touches()), c.contact) << c.name;
    }
}

// Joins the parts tested above: the library's step calls the hook, the hook calls the game's
// callbacks, and these ask the objects. The recorders are not installed, so the evidence is in
// asked().
TEST_F(PhysContactsTest, ContactsReachTheObjectsThroughTheGameCallbacksDuringTheStep) {
    phys_test::mountFiles({{kCollisionGroupsFile, phys_test::kThreeGroups}, {kMaterialsFile, phys_test::kTwoMaterials}});
    physInit(&physContactBeginToObjects, &physContactToObjects);
    CContactObj* ground = Ground({primaryOnly});
    CContactObj* box = Body("box", "Box 0.5", 1.0f, {0.0f, 0.0f, 0.5f}, {primaryOnly, neverSleep});
    box->handleBegin = true;
    // Both objects handle the contact, so whichever is A ends the asking. The order of the pair is
    // the library's choice, and both texts are accepted.
    ground->handleBegin = true;
    Tick();
    ASSERT_FALSE(asked().empty());
    for (const std::string& s : asked())
        EXPECT_TRUE(s == "box begin ground" || s == "ground begin box") << s;
    // Switched off: nothing more.
    box->flags |= kObjNoContact;
    asked().clear();
    // The boxes still touch, so the silence in this tick comes from the flag and not from a lost
    // contact.
    Tick();
    EXPECT_TRUE(asked().empty());
}

// ---------------------------------------------------------------------------
// Order

class PhysContactsOrderTest : public PhysContactsTest {
protected:
    // A pile of boxes dropped on the ground through a trigger zone; every
    // report as text with the exact bits of its position.
    std::vector<std::string> RunScene() {
        // Starts the physics from nothing on each call, so a second run cannot inherit contacts or
        // pairs from the first.
        StartRecording();
        Ground();
        Body("zone", "Trigger Box 4 4 2", 0.0f, {0.0f, 0.0f, 2.0f});
        const char* names[] = {"b0", "b1", "b2", "b3", "b4", "b5", "b6", "b7"};
        for (int i = 0; i < 8; ++i) {
            // Spreads the pile over three columns and two rows with growing height: i = 4 gives x
            // = 0, y = -0.3 and z = 5.9. The offsets make the bodies hit each other off centre,
            // for many contacts whose order could vary.
            const float x = static_cast<float>(i % 3) * 0.7f - 0.7f;
            const float y = static_cast<float>(i % 2) * 0.6f - 0.3f;
            Body(names[i], i % 2 != 0 ? "Sphere 0.4" : "Box 0.4", 1.0f, {x, y, 1.5f + 1.1f * i});
        }
        std::vector<std::string> out;
        for (int t = 0; t < 240; ++t) {
            reports().clear();
            Tick();
            for (const Report& r : reports()) {
                uint32_t bits[3];
                // Compares bits and not rounded text, so even the smallest drift between two runs
                // shows. The copy takes twelve bytes and relies on the position starting with its
                // three floats.
                std::memcpy(bits, &r.record.position, sizeof bits);
                out.push_back(std::to_string(t) + " " + r.kind + " " + CContactObj::Tag(r.a) + "/" +
                              CContactObj::Tag(r.b) + " " + std::to_string(r.flags) + " " +
                              std::to_string(bits[0]) + " " + std::to_string(bits[1]) + " " +
                              std::to_string(bits[2]));
            }
        }
        // The bodies go before their owners, and the next run finds no objects left from this one.
        physShutdown();
        contactObjects.clear();
        return out;
    }
};

// The simulation has to be repeatable to the bit, including the order of its callbacks; an order
// that depended on addresses or leftover state would break this.
TEST_F(PhysContactsOrderTest, TwoRunsOfASceneReportTheSameContactsInTheSameOrder) {
    const std::vector<std::string> first = RunScene();
    const std::vector<std::string> second = RunScene();
    // Guards against two empty or tiny runs that would agree without proving anything.
    ASSERT_GT(first.size(), 100u);
    int triggerReports = 0;
    for (const std::string& s : first)
        triggerReports += s.find(" c ") != std::string::npos ? 1 : 0;
    EXPECT_GT(triggerReports, 0);
    // Ends the test on different lengths, since the loop below indexes both lists by the length of
    // the first.
    ASSERT_EQ(first.size(), second.size());
    // Stops at the first difference, which is the useful one: after it the two runs would differ
    // almost everywhere.
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_EQ(first[i], second[i]) << "report " << i;
}

}  // namespace
