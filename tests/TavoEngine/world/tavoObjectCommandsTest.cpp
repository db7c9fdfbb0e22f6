/*
 * Tests the text commands that act on world objects, both the configuration lines an object
 * applies to itself and the console lines that run with an optional target object. A test builds
 * objects through the fixture, runs a line or fires a signal link, and then reads the effect from
 * flags, state controllers, script symbols or the console report. Many cases use visibility as the
 * probe: the linked command or the triggered state hides the object it ran on. Objects in a
 * table-driven test are often shared between rows, so the hidden flag is cleared before each row
 * unless the rows are meant to build on each other.
 */
#include "TavoEngine/world/tavoObjectCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "tests/support/testGameApp.h"
#include "worldObjectTestUtil.h"

namespace {

using Names = std::vector<std::string>;

class ObjectCommands : public wo_test::WorldObjectTest {
protected:
    // The hidden bit serves as the trace of a command, since it shows which object a line ran on
    // and not just that it ran.
    static bool hidden(const CPhysObj& o) { return (o.flags & kObjHidden) != 0; }
};

// ---------------------------------------------------------------- configuration lines

TEST_F(ObjectCommands, ConfigurationLines) {
    struct Case {
        const char* line;
        bool        known;
        uint32_t    renderMode;
        uint32_t    configFlags;
    };
    // The key is matched in any letter case, but the number of tokens must fit: ". mtmm 5" has
    // three and is applied, while two or four tokens make the line unknown. An unknown line must
    // leave both flag fields at zero. ". levelSC" is known although neither field checked here
    // changes.
    const Case cases[] = {
        {". mtmm 5", true, 5, 0},
        {". MTMM 12", true, 12, 0},
        {". mtmm 5 x", false, 0, 0},     // four tokens: not the key
        {". mtmm", false, 0, 0},
        {". nsc", true, 0, kObjCfgNoShadowCast},
        {". levelSC", true, 0, 0},
        {"x mtmm 5", false, 0, 0},
        {". unknown 1", false, 0, 0},
    };
    for (const Case& c : cases) {
        // A new object for each line, so that bits set by an earlier row cannot satisfy a later
        // one.
        auto object = Make("Crate");
        CConsoleArgs args(c.line);
        EXPECT_EQ(object->ApplyConfigCommand(&args), c.known) << c.line;
        EXPECT_EQ(object->flags & kObjRenderModeMask, c.renderMode) << c.line;
        EXPECT_EQ(object->configFlags, c.configFlags) << c.line;
    }

    // In order, unknown lines skipped.
    auto object = Make("Crate", {". mtmm 3", ". bogus", ". nsc", ". mtmm 7"});
    // The render mode is replaced, not combined: 3 and then 7 gives 7. The shadow flag set between
    // the two lines survives the second one, so writing the mode must touch only the bits under
    // its mask.
    EXPECT_EQ(object->flags & kObjRenderModeMask, 7u);
    EXPECT_EQ(object->configFlags, kObjCfgNoShadowCast);
}

// ---------------------------------------------------------------- signal links

class SignalLinks : public ObjectCommands {
protected:
    const uint32_t touch = nameHash("touch");
};

// A link first holds an object id and gets its pointer when it is resolved. When it fires, its
// command runs on either the link's target or the other object passed in, and the preferred one
// gives way to the other when it is missing.
TEST_F(SignalLinks, ResolveAndFire) {
    auto holder = Make("Crate");
    auto target = Make("Crate");
    auto other  = Make("Crate");
    const uint16_t id = target->EnsureObjectId();
    physObjAddSignalLink(*holder, {touch, nullptr, id, "wo vis 0"});
    physObjAddSignalLink(*holder, {touch, nullptr, 4000, "wo vis 0"});   // no object has this id
    physObjAddSignalLink(*holder, {nameHash("other"), nullptr, 0, "wo vis 0"});
    // Resolving moves a link from id to pointer: a found target clears the id to 0, while an id
    // without an object stays at 4000 and the pointer stays null.
    physObjResolveSignalTargets(*holder);
    EXPECT_EQ(holder->signalLinks[0].target, target.get());
    EXPECT_EQ(holder->signalLinks[0].targetId, 0);
    EXPECT_EQ(holder->signalLinks[1].target, nullptr);
    EXPECT_EQ(holder->signalLinks[1].targetId, 4000);

    struct Case {
        const char* name;
        bool        withOther;
        bool        preferLinkTarget;
        bool        targetHidden;
        bool        otherHidden;
    };
    // Both touch links fire in each row. In the last row the first link hides its own target and
    // the second, which has none, falls back to the other object, so both end up hidden.
    const Case cases[] = {
        {"prefer the other, none given: the link's target", false, false, true, false},
        {"prefer the other", true, false, false, true},
        // The unresolved link has no target: it runs on the other object.
        {"prefer the link's target", true, true, true, true},
    };
    for (const Case& c : cases) {
        target->flags &= ~kObjHidden;
        other->flags &= ~kObjHidden;
        physObjFireSignal(*holder, touch, c.withOther ? other.get() : nullptr, c.preferLinkTarget);
        EXPECT_EQ(hidden(*target), c.targetHidden) << c.name;
        EXPECT_EQ(hidden(*other), c.otherHidden) << c.name;
        EXPECT_FALSE(hidden(*holder)) << c.name;
    }
}

// A resolved link holds a plain pointer, so the target's release has to take the link out of the
// holder. The release notifier carries that message, and it must be unhooked when the holder goes
// first.
TEST_F(SignalLinks, DropTheTargetWhenItIsReleased) {
    auto holder = Make("Crate");
    // Released from the smart pointer because the world deletes a destroyed object itself; keeping
    // ownership here would delete it twice.
    CWorldObject* target = Make("Crate").release();
    auto bystander = Make("Crate");
    physObjAddSignalLink(*holder, {touch, nullptr, target->EnsureObjectId(), "wo vis 0"});
    physObjAddSignalLink(*holder, {touch, nullptr, bystander->EnsureObjectId(), "wo vis 0"});
    physObjResolveSignalTargets(*holder);

    target->Destroy();
    EXPECT_EQ(holder->signalLinks.size(), 2u);                 // killed, not yet released
    world_test::resetWorld();                                  // deleted
    ASSERT_EQ(holder->signalLinks.size(), 1u);
    EXPECT_EQ(holder->signalLinks[0].target, bystander.get());

    // Firing walks the links that are left, so a stale entry for the deleted target would be used
    // here.
    physObjFireSignal(*holder, touch, nullptr, true);
    EXPECT_TRUE(hidden(*bystander));

    // The holder going first leaves the target's list.
    CWorldObject* early = Make("Crate").release();
    auto late = Make("Crate");
    physObjAddSignalLink(*early, {touch, nullptr, late->EnsureObjectId(), "wo vis 0"});
    physObjResolveSignalTargets(*early);
    // Resolving registered the link with its target, which is the one entry counted here.
    EXPECT_EQ(late->releaseNotifier.Count(), 1);
    delete early;
    EXPECT_EQ(late->releaseNotifier.Count(), 0);
}

// Remapping rewrites unresolved ids from a table of old and new ids, and returns true only if each
// nonzero id was found in it.
TEST_F(SignalLinks, Remap) {
    auto holder = Make("Crate");
    physObjAddSignalLink(*holder, {touch, nullptr, 3, "a"});
    physObjAddSignalLink(*holder, {touch, nullptr, 4, "b"});
    physObjAddSignalLink(*holder, {touch, nullptr, 0, "c"});
    // 3 becomes 12, but 4 is not in the table, so the result is false even though the first link
    // was changed. The id 0 means no target and does not count as missing.
    EXPECT_FALSE(physObjRemapSignalTargets(*holder, {{3, 12}}));
    EXPECT_EQ(holder->signalLinks[0].targetId, 12);
    EXPECT_EQ(holder->signalLinks[1].targetId, 4);
    EXPECT_EQ(holder->signalLinks[2].targetId, 0);
    // The table is looked up with the ids as they are now, 12 and 4, so the first link's old id 3
    // is no longer needed.
    EXPECT_TRUE(physObjRemapSignalTargets(*holder, {{12, 5}, {4, 6}}));
}

// ---------------------------------------------------------------- state

class StateCommand : public ObjectCommands {
protected:
    static std::string stateOf(const CPhysObj& o) {
        const CStateController* sc = o.stateController;
        if (sc == nullptr) return "<none>";
        // A requested change may still be pending, so the pending state is preferred to the
        // current one; otherwise a goto would go unseen until the next update.
        const GameStateBlock* s = sc->PendingState() != nullptr ? sc->PendingState() : sc->CurrentState();
        return s != nullptr ? s->name : "<none>";
    }
};

TEST_F(StateCommand, GotoByNameIdOrTarget) {
    auto gate = Make("Crate");
    ASSERT_TRUE(gate->InitStateController("WoGate"));
    gate->SetName("gate");
    const uint16_t id = gate->EnsureObjectId();

    struct Step {
        std::string line;
        CPhysObj*   target;
        const char* stateAfter;
    };
    // The rows run on one gate and build on each other: a line that must do nothing is checked by
    // the state the row before it left. The unknown id row needs the gate's own id to differ from
    // 77.
    const Step steps[] = {
        {"state .gate goto closed", nullptr, "closed"},
        {"state .GATE goto initial", nullptr, "initial"},
        {"state 77 goto closed", nullptr, "initial"},             // no object 77
        {"state .nobody goto closed", nullptr, "initial"},
        {"state " + std::to_string(id) + " goto closed", nullptr, "closed"},
        {"state goto initial", gate.get(), "initial"},
        {"state .gate goto", nullptr, "initial"},                 // too few tokens without a target
        {"state .gate GoTo closed", nullptr, "closed"},           // the sub-command in any letter case
    };
    for (const Step& s : steps) {
        consoleExecute(s.line.c_str(), s.target);
        gate->stateController->Update(1.0f, gate.get());   // the change completes
        EXPECT_EQ(stateOf(*gate), s.stateAfter) << s.line;
    }
}

// The trigger's script reads the argument symbols, so they have to be set before it runs.
// Arguments stored afterwards would leave woGateOpened without "a-b-c".
TEST_F(StateCommand, DoStoresTheArgumentsFirst) {
    auto gate = Make("Crate");
    ASSERT_TRUE(gate->InitStateController("WoGate"));
    consoleExecute("state do Open a b c", gate.get());
    EXPECT_EQ(script_test::sym("_Arg1_"), "a");
    EXPECT_EQ(script_test::sym("_Arg3_"), "c");
    EXPECT_EQ(script_test::sym("woGateOpened"), "a-b-c");
}

TEST_F(StateCommand, DoOnChildAndReports) {
    auto parent = Make("Crate");
    auto child  = Make("Crate");
    ASSERT_TRUE(child->InitStateController("WoPing"));
    CParticleEmitter notPlaced;
    parent->AddChild(child.get());
    // Child 0 can take a trigger, child 1 is an emitter that fails the child check, and index 2 is
    // past the end, which gives the two different error reports below.
    parent->AddChild(&notPlaced);

    struct Case {
        const char* line;
        bool        childHidden;
        const char* report;   // "" for none
    };
    // The near misses have the length of a real sub-command: "gone" that of "goto", "dx" that of
    // "do" and "doOnChilds" that of "doOnNearby". A match by length or first letters alone would
    // accept them.
    const Case cases[] = {
        {"state doOnChild 0 Ping", true, ""},
        {"state doOnChild 2 Ping", false, "Parser Error: Invalid 'state doOnChild' command"},
        {"state doOnChild 1 Ping", false, "Parser Error: Child check failed on state doOnChild toChild"},
        {"state doOnChild 0", false, " - unknown Arg [1], [doOnChild]"},    // too few: falls through
        {"state jump 0", false, " - unknown Arg [1], [jump]"},
        {"state dolater Open", false, " - unknown Arg [1], [dolater]"},
        {"state do", false, ""},                                           // a target needs 3 tokens
        {"state DOONCHILD 0 Ping", true, ""},
        // Words as long as a sub-command but none; one too few tokens.
        {"state doOnChilds 0 Ping", false, " - unknown Arg [1], [doOnChilds]"},
        {"state gone 0 Ping", false, " - unknown Arg [1], [gone]"},
        {"state dx 0 Ping", false, " - unknown Arg [1], [dx]"},
        {"state doOnNearby Crate 10", false, " - unknown Arg [1], [doOnNearby]"},
    };
    for (const Case& c : cases) {
        child->flags &= ~kObjHidden;
        clearConsoleReports();
        consoleExecute(c.line, parent.get());
        EXPECT_EQ(hidden(*child), c.childHidden) << c.line;
        // Only the start of the report is compared. An empty expectation matches any text, which
        // is why the report count is checked as well.
        EXPECT_EQ(lastConsoleReport().rfind(c.report, 0), 0u) << c.line << ": " << lastConsoleReport();
        if (c.report[0] == '\0') {
            EXPECT_EQ(consoleReportCount(), 0) << c.line;
        }
    }
}

TEST_F(StateCommand, DoOnNearbyHasAStrictRadius) {
    struct Placed {
        const char* record;
        Vec3        at;
        bool        triggered;
    };
    // The distance must be less than the radius: 9.99 is in and 10 is out. "Beacon*" takes both
    // Beacon and BeaconBig. Every object gets the same state controller, so the crate is left out
    // by its type alone.
    const Placed placed[] = {
        {"Beacon", {0.0f, 0.0f, 0.0f}, true},       // the addressed object takes part
        {"Beacon", {10.0f, 0.0f, 0.0f}, false},     // exactly at the radius
        {"BeaconBig", {0.0f, 9.5f, 0.0f}, true},
        {"Beacon", {0.0f, 0.0f, -9.99f}, true},
        {"Crate", {1.0f, 0.0f, 0.0f}, false},       // another type
        {"Beacon", {3.0f, 0.0f, 0.0f}, false},      // dead
    };
    std::vector<std::unique_ptr<CWorldObject>> objects;
    for (const Placed& p : placed) {
        objects.push_back(Make(p.record));
        ASSERT_TRUE(objects.back()->InitStateController("WoPing"));
        objects.back()->SetPosition(p.at);
    }
    // Kills the object of the last row, so the row marked dead has to stay last.
    objects.back()->Kill();

    consoleExecute("state doOnNearby Beacon* 10 Ping", objects[0].get());
    for (size_t i = 0; i < objects.size(); ++i)
        EXPECT_EQ(hidden(*objects[i]), placed[i].triggered) << i;
}

// What one line asks for (type, radius, trigger) never leaks into another:
// not into the next line, and not into the walk of a line whose triggers
// run a line of their own that asks for something else.
TEST_F(StateCommand, DoOnNearbyKeepsEachLinesRequest) {
    // Two relays and a crate on one line, at 0, 1 and 2 from the addressed beacon, so a radius can
    // separate them.
    auto beacon      = Make("Beacon");
    auto otherBeacon = Make("Beacon");
    auto crate       = Make("Crate");
    ASSERT_TRUE(beacon->InitStateController("WoRelay"));
    ASSERT_TRUE(otherBeacon->InitStateController("WoRelay"));
    ASSERT_TRUE(crate->InitStateController("WoPing"));
    beacon->SetPosition({0.0f, 0.0f, 0.0f});
    otherBeacon->SetPosition({1.0f, 0.0f, 0.0f});
    crate->SetPosition({2.0f, 0.0f, 0.0f});

    struct Step {
        const char* line;
        bool        beaconHidden, otherHidden, crateHidden;
    };
    // In the sixth row the outer walk is still going when the first beacon's relay runs its own
    // line for crates. If that line replaced the outer request, the second beacon would be skipped
    // and stay visible. With radius 0.5 only the addressed beacon relays, yet its relay still
    // reaches the crate.
    const Step steps[] = {
        {"state doOnNearby Crate 10 Ping", false, false, true},
        {"state doOnNearby Crate 10 Ping", false, false, true},      // the same line again
        {"state doOnNearby beacon 10 Ping", false, false, false},    // no Ping state on a relay
        {"state doOnNearby Crate 1.5 Ping", false, false, false},    // the crate is 2 away
        {"state doOnNearby Crate 10 Relay", false, false, false},    // no Relay state on the crate
        // Each beacon relays, and each relay pings the crate.
        {"state doOnNearby Beacon* 10 Relay", true, true, true},
        {"state doOnNearby Beacon* 0.5 Relay", true, false, true},
    };
    for (const Step& s : steps) {
        for (CWorldObject* o : {beacon.get(), otherBeacon.get(), crate.get()}) o->flags &= ~kObjHidden;
        consoleExecute(s.line, beacon.get());
        EXPECT_EQ(hidden(*beacon), s.beaconHidden) << s.line;
        EXPECT_EQ(hidden(*otherBeacon), s.otherHidden) << s.line;
        EXPECT_EQ(hidden(*crate), s.crateHidden) << s.line;
    }
}

// The trigger is only noted on the controller with its countdown of 2.5; no update runs here, so
// both values can be read back unchanged.
TEST_F(StateCommand, DoLater) {
    auto gate = Make("Crate");
    ASSERT_TRUE(gate->InitStateController("WoGate"));
    consoleExecute("state dolater Open 2.5", gate.get());
    EXPECT_EQ(gate->stateController->DelayedTriggerName(), "Open");
    EXPECT_FLOAT_EQ(gate->stateController->DelayedTriggerCountdown(), 2.5f);
}

// ---------------------------------------------------------------- pausegame and terminate

// "pausegame" asks the game object, which decides whether it may pause.
class CPauseRequestApp : public CTestGameApp {
public:
    // Records the request without calling the base, so any change of the pause level would have to
    // come from the command itself.
    void RequestPause(bool push) override { requests.push_back(push); }

    std::vector<bool> requests;
};

TEST_F(ObjectCommands, PauseGameGoesThroughTheGameObject) {
    CPauseRequestApp app;
    struct Step {
        const char*       line;
        bool              online;
        std::vector<bool> requests;   // all requests so far
    };
    // The recorded list grows from row to row, so an ignored line shows as an unchanged list. The
    // argument is read as a truth value: "1" pushes a pause, "0" and "f" take one back.
    const Step steps[] = {
        {"pausegame 1", true, {}},                      // ignored during network play
        {"pausegame 1", false, {true}},
        {"pausegame 1 now", false, {true}},             // exactly two tokens
        {"pausegame", false, {true}},
        {"pausegame 0", false, {true, false}},
        {"pausegame f", false, {true, false, false}},
    };
    for (const Step& s : steps) {
        setNetConnectionState(s.online, false);
        consoleExecute(s.line);
        EXPECT_EQ(app.requests, s.requests) << s.line << (s.online ? " online" : "");
        EXPECT_EQ(app.pauseLevel, 0) << s.line << ": the game object moves the pause level, not the command";
    }
    // The connection state is not part of the local app, so it is put back for the tests that
    // follow.
    setNetConnectionState(false, false);
}

// The target is marked dead and queued at once but not yet deleted, which is why it can still be
// read after the command. The world owns it from then on.
TEST_F(ObjectCommands, TerminateDestroysTheTarget) {
    CWorldObject* doomed = Make("Crate").release();
    consoleExecute("terminate");                                 // no target: nothing
    EXPECT_EQ(pendingDeleteCount(), 0);
    consoleExecute("terminate", doomed);
    EXPECT_TRUE(doomed->IsDead());
    EXPECT_EQ(pendingDeleteCount(), 1);
}

}  // namespace
