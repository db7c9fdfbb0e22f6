// Pads: the link to the nearest structure, latching and letting go, the
// free-pad search, repair of friendly units, the capture-the-flag core pad
// (scoring, returning, opening) and the latched unit deleted behind the
// pad's back.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/player/playerRecord.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "tests/support/outpostFixtures.h"
#include "game/units/pad.h"
#include "tests/game/units/unitTestFixtures.h"

namespace {

using test_units::UnitWorld;

// What the pads' state controllers were told, in order.
std::vector<std::string> g_padNotes;
// The pad that fired the trigger is ignored, so all pads of a test write to one list and the order
// of the words is the order of the events.
void padNoteCommand(CConsoleArgs& args, CBaseObject*) {
    g_padNotes.push_back(args.JoinArgs(1));
}
// Registered during static initialisation, so the command is known by the time a pad's state runs
// it.
CConsoleRegistrar gPadNoteReg("padNote", padNoteCommand, false, "padNote <word>: notes the word (tests)");

// The states SetUp writes into PadStates. The exact comparisons of g_padNotes below can see these
// six triggers and no others.
const char* const kPadTriggers[] = {"UnitLatched", "UnitUnlatched", "InfLatched", "InfUnlatched", "Open", "Close"};

// A fortress that records the damage it is dealt.
class CRecordingFortress : public CFortress {
public:
    // One entry per blow in the order dealt, so a test can tell one blow from two as well as check
    // the amount.
    std::vector<float> hits;
    explicit CRecordingFortress(int slot) : CFortress(slot) {}
    // The base class is not called, so the blow is noted and the fortress itself takes no damage,
    // whatever the amount.
    bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int, CPhysObj*, CPhysObj*) override {
        hits.push_back(amount);
        return false;
    }
};

// Adds pads, fortresses and outposts to the unit world, with two players on opposite sides. The
// fixture owns all three kinds of object, and the tests drive the pads by calling Update
// themselves.
class Pads : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        // Adds three types to the shared combat catalogue: a tank and a soldier that are allowed
        // on pads, and a core for the capture-the-flag cases. It must be loaded before a unit is
        // made by one of these names.
        test_units::loadCatalogueText(
            test_units::combatCatalogue() +
            test_units::typeBlock("PadTank", kUnitCategoryCombat, "isTank 1\nokOnPad 1\n") +
            test_units::typeBlock("PadSoldier", kUnitCategoryInfantry, "okOnPad 1\n") +
            test_units::typeBlock("Core", kUnitCategoryCombat, "ability CTFCore\n"));
        std::string states = "StateController PadStates {\n";
        for (const char* trigger : kPadTriggers)
            states += std::string("    State ") + trigger + " {\n        Do [immediate] \"padNote " + trigger +
                      "\"\n    }\n";
        states += "}\n";
        // Must come before the first addPad with states, which loads the controller by this name.
        test_packs::mountMembers({{"data/stateControllers/PadStates.txt", states}}, "padStates");
        g_padNotes.clear();
        // Slot and side have the same number here, 0 and 1, which is why the tests below can
        // compare iTeamID and alliedTeamID with one value.
        addPlayer(0);
        addPlayer(1);
        stepCounter = 1000;
        inGame = true;
    }
    // The order counts: pads go first, as they link to the structures and latch units. The core
    // list holds plain pointers to units that the base fixture owns, so it is emptied before the
    // base teardown. Clearing the controller cache keeps this test's mounted text from serving the
    // next one.
    void TearDown() override {
        pads.clear();
        fortresses.clear();
        outposts.clear();
        ctfCoreList().clear();
        g_padNotes.clear();
        stateControllerCacheClear();
        UnitWorld::TearDown();
    }

    // An owner of -1 makes an unowned pad. The pad is not linked here; that takes an Update or a
    // call to Link, so structures may be added before or after it. Without states the pad has no
    // controller to answer its triggers.
    CPad* addPad(int kind, const Vec3& at, int owner = -1, bool withStates = true) {
        pads.push_back(std::make_unique<CPad>(kind, owner));
        CPad* pad = pads.back().get();
        pad->SetPosition(at);
        if (withStates) {
            EXPECT_TRUE(pad->InitStateController("PadStates"));
        }
        return pad;
    }
    // Returns the recording type so that a test can read hits; the list keeps ownership.
    CRecordingFortress* addFortress(int slot, const Vec3& at) {
        fortresses.push_back(std::make_unique<CRecordingFortress>(slot));
        fortresses.back()->SetPosition(at);
        return fortresses.back().get();
    }
    // A slot of -1 gives a neutral outpost. It is built as a CTestOutpost but kept and returned as
    // a COutpost.
    COutpost* addOutpost(int slot, const Vec3& at) {
        outposts.push_back(std::make_unique<CTestOutpost>(slot));
        outposts.back()->SetPosition(at);
        return outposts.back().get();
    }
    // A capture-the-flag core of the slot's side, at home.
    CUnit* addCore(int slot, const Vec3& at) {
        CUnit* core = addUnit(slot, at, "Core");
        // Both flags are set, so a test that wants the core away from home must clear the second
        // one itself.
        core->unitFlags |= kUnitFlagCore | kUnitFlagCoreAtHome;
        // The list is global and does not own the core, so whoever calls this relies on the list
        // being cleared before the units are deleted.
        ctfCoreList().push_back(core);
        return core;
    }
    // Reads a running total that lasts as long as the player, so a test with several cases has to
    // compare before and after.
    static int stat(int slot, const char* name) {
        return playerAt(slot)->record.counters[statCounterByName(name)];
    }

    // The pads refer to objects in the two lists below, so wherever a test empties them, this list
    // goes first.
    std::vector<std::unique_ptr<CPad>>          pads;
    std::vector<std::unique_ptr<CRecordingFortress>> fortresses;
    std::vector<std::unique_ptr<COutpost>>      outposts;
};

TEST_F(Pads, APadLinksToTheNearestStructureTheOutpostWinningATie) {
    struct Case {
        const char* name;
        bool        fortress;
        float       fortressX;
        bool        outpost;
        float       outpostX;
        int         linked;      // 0 none, 1 fortress, 2 outpost
    };
    // Distance is what counts, not direction: 10 to the right and 10 to the left tie, and the
    // outpost wins. Between 5 and 6 the nearer one wins whichever kind it is, and a fortress 40
    // away is still linked.
    const Case cases[] = {
        {"equally near: the outpost", true, 10.0f, true, -10.0f, 2},
        {"the fortress nearer", true, 5.0f, true, 6.0f, 1},
        {"the outpost nearer", true, 6.0f, true, 5.0f, 2},
        {"only a fortress", true, 40.0f, false, 0.0f, 1},
        {"nothing to link to", false, 0.0f, false, 0.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A pad may link to whatever stands in the world, so structures from the row before would
        // spoil the result.
        pads.clear();
        fortresses.clear();
        outposts.clear();
        CFortress* fortress = c.fortress ? addFortress(1, {c.fortressX, 0.0f, 0.0f}) : nullptr;
        COutpost*  outpost  = c.outpost ? addOutpost(-1, {c.outpostX, 0.0f, 0.0f}) : nullptr;
        CPad* pad = addPad(kPadKindPad, {0.0f, 0.0f, 0.0f});
        // One update is enough to find the link and, for a fortress, to take over its owner.
        pad->Update(1.0f / 60.0f);
        EXPECT_EQ(pad->mLinkedFortress.Get(), c.linked == 1 ? fortress : nullptr);
        EXPECT_EQ(pad->mLinkedOutpost.Get(), c.linked == 2 ? outpost : nullptr);
        // A fortress's pad is its owner's at once; the others stay unowned.
        EXPECT_EQ(pad->iTeamID, c.linked == 1 ? 1 : -1);
        EXPECT_EQ(pad->alliedTeamID, c.linked == 1 ? 1 : -1);
    }
}

TEST_F(Pads, AnOutpostPadFollowsItsOutpostsOwner) {
    COutpost* outpost = addOutpost(-1, {3.0f, 0.0f, 0.0f});
    CPad* pad = addPad(kPadKindOutpost, {0.0f, 0.0f, 0.0f});
    pad->Update(1.0f / 60.0f);
    ASSERT_EQ(pad->mLinkedOutpost.Get(), outpost);
    // The change comes after linking, so the update below shows that the pad keeps following its
    // outpost and does not just copy the owner once.
    holdOutpostWhole(*outpost, 1);
    pad->Update(1.0f / 60.0f);
    // Owner, alliance and the team field must move together.
    EXPECT_EQ(pad->iTeamID, 1);
    EXPECT_EQ(pad->alliedTeamID, 1);
    EXPECT_EQ(pad->team, 1);
}

// Infantry may take an outpost pad only while their alliance owns the
// outpost and holds every marker; other units only need the pad's side.
TEST_F(Pads, InfantryTakeAnOutpostPadOnlyWhileTheirAllianceHoldsTheOutpostWhole) {
    COutpost* outpost = addOutpost(0, {3.0f, 0.0f, 0.0f});
    CPad* pad = addPad(kPadKindOutpost, {0.0f, 0.0f, 0.0f});
    pad->Update(1.0f / 60.0f);   // links
    pad->Update(1.0f / 60.0f);   // follows the owner
    ASSERT_EQ(pad->mLinkedOutpost.Get(), outpost);
    ASSERT_EQ(pad->alliedTeamID, 0);
    // Both stand well away from the pad, so neither is latched by the updates and the pad stays
    // free for the search.
    CUnit* soldier = addUnit(0, {9.0f, 9.0f, 0.0f}, "PadSoldier");
    CUnit* tank    = addUnit(0, {9.0f, -9.0f, 0.0f}, "PadTank");
    struct Case {
        const char* name;
        int         lostMarkers;   // markers the other side holds
        bool        infantryFind;
    } cases[] = {{"held whole", 0, true}, {"one marker lost", 1, false}, {"all but one lost", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Restores all markers first, so the rows do not build on each other's losses.
        holdOutpostWhole(*outpost, 0);
        // Changes the markers alone. The outpost keeps its owner and the pad its side, which is
        // why the tank still finds the pad with three markers lost and the soldier fails after
        // one.
        for (int i = 0; i < c.lostMarkers; ++i)
            outpost->mMarkerOwner[i] = 1;
        uint16_t handle = 0;
        // Read as the centre of the search and overwritten with the latch point on success. In the
        // first row the tank's search therefore starts from the pad's own latch point, still close
        // to it.
        Vec3 point = {0.0f, 0.0f, 0.0f};
        EXPECT_EQ(findNearestFreePad(handle, point, 0, kPadKindOutpost, 0, soldier), c.infantryFind);
        EXPECT_TRUE(findNearestFreePad(handle, point, 0, kPadKindOutpost, 0, tank));
    }
}

TEST_F(Pads, LinkingToAFortressLatchesTheUnitStandingOnThePad) {
    addFortress(0, {-6.0f, 0.0f, 0.0f});
    CUnit* plain = addUnit(0, {0.5f, 0.0f, 0.0f}, "Tank");           // not allowed on pads
    CUnit* far   = addUnit(0, {1.5f, 0.0f, 0.0f}, "PadTank");        // 2.25 away (squared)
    // 1 squared plus 1 squared is 2, while 1.5 squared is 2.25, so the limit lies between them.
    // The unit belongs to the other side, and linking latches it all the same.
    CUnit* near  = addUnit(1, {1.0f, 1.0f, 0.0f}, "PadTank");        // 2: on the pad
    CPad* pad = addPad(kPadKindPad, {0.0f, 0.0f, 0.0f});
    // The same update that links the pad also latches the unit on it; no second one is needed.
    pad->Update(1.0f / 60.0f);
    EXPECT_EQ(pad->mLatchedUnit, near);
    EXPECT_EQ(near->latchMode, kUnitLatchPad);
    EXPECT_EQ(near->latchPadKind, kPadKindPad);
    // The unit is pulled from (1, 1) to the pad's centre and set to the latch height.
    EXPECT_EQ(near->Position().x, 0.0f);
    EXPECT_FLOAT_EQ(near->Position().z, kPadLatchHeight);
    // It was the nearest of the three, at 0.5, so being close does not help a type that is not
    // allowed on pads.
    EXPECT_EQ(plain->latchMode, kUnitLatchFree);
    EXPECT_EQ(far->latchMode, kUnitLatchFree);
    EXPECT_EQ(g_padNotes, (std::vector<std::string>{"UnitLatched"}));
}

TEST_F(Pads, LatchingByADropAndLettingGo) {
    struct Case {
        const char* name;
        int         kind;
        const char* type;
        int         side;        // the side the drop names
        int         mode;        // the unit's latch mode
        const char* latched;
        const char* unlatched;
    };
    // The infantry triggers need both infantry and an outpost pad; with either one missing the
    // unit triggers fire. The side named by the drop changes the unit's latch mode and not the
    // notes.
    const Case cases[] = {
        {"own side", kPadKindPad, "PadTank", 0, kUnitLatchPad, "UnitLatched", "UnitUnlatched"},
        {"another side", kPadKindPad, "PadTank", 1, kUnitLatchOther, "UnitLatched", "UnitUnlatched"},
        {"infantry on an outpost pad", kPadKindOutpost, "Soldier", 0, kUnitLatchPad, "InfLatched", "InfUnlatched"},
        {"a tank on an outpost pad", kPadKindOutpost, "PadTank", 0, kUnitLatchPad, "UnitLatched",
         "UnitUnlatched"},
        {"infantry on a plain pad", kPadKindPad, "Soldier", 0, kUnitLatchPad, "UnitLatched", "UnitUnlatched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_padNotes.clear();
        // The pads of earlier rows stay in the world. That does no harm here, since Latch is
        // called on the pad itself and no search takes place.
        CPad* pad = addPad(c.kind, {0.0f, 0.0f, 1.0f}, 0);
        CUnit* unit = addUnit(0, {5.0f, 0.0f, 0.0f}, c.type);
        // Starts far from any right answer, so the check of z shows that Latch wrote the point.
        Vec3 point = {9.0f, 9.0f, 9.0f};
        // As a query it answers and fills in the point like a real latch, but the pad stays empty
        // and the real call below still succeeds.
        ASSERT_TRUE(pad->Latch(unit, point, c.side, true));        // a query only
        EXPECT_EQ(point.z, 1.0f + kPadLatchHeight);
        EXPECT_EQ(pad->mLatchedUnit, nullptr);
        ASSERT_TRUE(pad->Latch(unit, point, c.side, false));
        EXPECT_EQ(unit->latchMode, c.mode);
        EXPECT_EQ(unit->latchPadKind, c.kind);
        CUnit* other = addUnit(0, {5.0f, 0.0f, 0.0f}, c.type);
        // A refusal leaves the second unit untouched, and the first stays latched.
        EXPECT_FALSE(pad->Latch(other, point, c.side, false)) << "taken";
        EXPECT_EQ(other->latchMode, kUnitLatchFree);
        pad->Unlatch(true);                                          // kept
        EXPECT_EQ(pad->mLatchedUnit, unit);
        // The true passed above keeps the unit; false lets it go and resets both fields on the
        // unit, the pad kind to -1.
        pad->Unlatch(false);
        EXPECT_EQ(pad->mLatchedUnit, nullptr);
        EXPECT_EQ(unit->latchMode, kUnitLatchFree);
        EXPECT_EQ(unit->latchPadKind, -1);
        // Exactly two words: neither the query, nor the refused unit, nor the Unlatch that kept
        // its unit fired a trigger.
        EXPECT_EQ(g_padNotes, (std::vector<std::string>{c.latched, c.unlatched}));
    }
}

TEST_F(Pads, TheUpdateLetsGoOfDeadCarriedAndLeavingUnitsAndHoldsTheOthersInPlace) {
    struct Case {
        const char* name;
        // A plain function pointer will do, because none of the lambdas in the table captures
        // anything.
        void (*change)(CUnit&);
        bool        released;
    };
    // The first three rows change the unit's state and lose the latch. The last two merely move
    // it: 0.04 is within the 0.05 allowed, so it is left there, and 0.3 is not, so it goes back to
    // the latch point.
    const Case cases[] = {
        {"destroyed", [](CUnit& u) { u.Destroy(); }, true},
        {"carried", [](CUnit& u) { u.unitFlags |= kUnitFlagCarried; }, true},
        {"leaving for a capture", [](CUnit& u) { u.latchFlag = 1; }, true},
        {"pushed off a little", [](CUnit& u) { u.SetPosition(u.Position() + Vec3{0.04f, 0.0f, 0.0f}); }, false},
        {"pushed off", [](CUnit& u) { u.SetPosition(u.Position() + Vec3{0.3f, 0.0f, 0.0f}); }, false},
    };
    float y = 0.0f;     // each case on its own spot, away from the units before
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        y += 20.0f;
        addFortress(0, {-5.0f, y, 0.0f});
        CPad* pad = addPad(kPadKindPad, {0.0f, y, 0.0f}, 0);
        // Linked before the unit exists, so the latch under test comes from the explicit Latch
        // call and not from linking to a fortress with a unit on the pad.
        pad->Link();
        CUnit* unit = addUnit(0, {0.0f, y, 0.0f}, "PadTank");
        // At full strength there is nothing to repair, which leaves the update with just the
        // holding and letting go.
        unit->hitPoints = unit->maxHitPoints;
        Vec3 point;
        ASSERT_TRUE(pad->Latch(unit, point, 0, false));
        // Puts the unit exactly on the latch point, so the pushes in the table are measured from
        // there.
        unit->SetPosition(point);
        c.change(*unit);
        // Taken after the change, so for the pushed units it is the pushed position that the
        // update either accepts or corrects.
        const Vec3 before = unit->Position();
        pad->Update(1.0f / 60.0f);
        EXPECT_EQ(pad->mLatchedUnit == nullptr, c.released);
        if (!c.released) {
            // Within 0.05 it stays; farther it is put back on the latch point.
            const bool within = before.x - point.x <= 0.05f;
            EXPECT_EQ(unit->Position().x, within ? before.x : point.x);
        }
        // The units remain in the world after their pad is gone, which is why y moves on by 20 for
        // each row.
        pads.clear();
        fortresses.clear();
    }
}

TEST_F(Pads, ALatchedUnitDeletedBehindThePadsBackIsForgotten) {
    CPad* pad = addPad(kPadKindPad, {0.0f, 0.0f, 0.0f}, 0);
    // Made with new and kept out of the fixture's list, because the test deletes it itself.
    CUnit* unit = new CUnit(test_units::typeId("PadTank"), 0);
    unit->EnsureObjectId();
    Vec3 point;
    ASSERT_TRUE(pad->Latch(unit, point, 0, false));
    uint32_t held = 0, empty = 0;
    bool parity = false;
    // Taken while the unit is latched, for comparison with the empty pad further down.
    pad->AddToSyncHash(held, parity);
    delete unit;
    // Checked before the next Update: the pad must drop the pointer during the delete, not when it
    // next looks at its unit.
    EXPECT_EQ(pad->mLatchedUnit, nullptr);
    pad->Update(1.0f / 60.0f);       // nothing of the unit is read
    // Parity is passed by reference and may have been changed by the first fold. Without the reset
    // the two hashes could differ for that reason alone.
    parity = false;
    pad->AddToSyncHash(empty, parity);
    EXPECT_NE(held, empty);
    EXPECT_TRUE(pad->Latch(addUnit(0, {}, "PadTank"), point, 0, false)) << "free again";
}

TEST_F(Pads, TheFreePadSearchFindsTheNearestPadThatPassesItsKindsRule) {
    struct Case {
        const char* name;
        // A std::function, because these lambdas capture the fixture to reach its helpers. Each
        // one runs inside the loop, after the previous row's pads are gone.
        std::function<void()> build;   // pads around the origin
        int         side;
        int         kind;
        int         slot;
        float       foundX;                 // NAN: none
    };
    // Marks a row that must find nothing. NaN does not compare equal even to itself, so the loop
    // tests for it with isnan.
    const float none = std::nanf("");
    // The reach lies between 2.8 and 2.9. The bare kind numbers follow from the pads each row
    // builds: 0 is a plain pad, 1 a core pad and 2 an outpost pad. Ownership differs by kind: an
    // unowned plain pad serves either side, an unowned outpost pad none.
    const Case cases[] = {
        {"2.8 away: found", [this] { addPad(kPadKindPad, {2.8f, 0.0f, 0.0f}, 0); }, 0, 0, -1, 2.8f},
        {"2.9 away: too far", [this] { addPad(kPadKindPad, {2.9f, 0.0f, 0.0f}, 0); }, 0, 0, -1, none},
        {"the nearer of two",
         [this] {
             // The farther pad is added first, so taking the first match would give 2 and fail.
             addPad(kPadKindPad, {2.0f, 0.0f, 0.0f}, 0);
             addPad(kPadKindPad, {-1.0f, 0.0f, 0.0f}, 0);
         },
         0, 0, -1, -1.0f},
        {"an occupied pad is skipped",
         [this] {
             // The occupied pad is the nearer one, so the search must skip it and carry on to the
             // pad at 2.
             CPad* taken = addPad(kPadKindPad, {1.0f, 0.0f, 0.0f}, 0);
             Vec3 p;
             taken->Latch(addUnit(0, {5.0f, 5.0f, 0.0f}, "PadTank"), p, 0, false);
             addPad(kPadKindPad, {2.0f, 0.0f, 0.0f}, 0);
         },
         0, 0, -1, 2.0f},
        {"another kind is skipped", [this] { addPad(kPadKindCore, {1.0f, 0.0f, 0.0f}, 0); }, 0, 0, -1, none},
        {"a plain pad of another side", [this] { addPad(kPadKindPad, {1.0f, 0.0f, 0.0f}, 1); }, 0, 0, -1,
         none},
        {"an unowned plain pad serves every side", [this] { addPad(kPadKindPad, {1.0f, 0.0f, 0.0f}); }, 1,
         0, -1, 1.0f},
        {"an unowned outpost pad serves no side", [this] { addPad(kPadKindOutpost, {1.0f, 0.0f, 0.0f}); },
         0, 2, -1, none},
        {"a core pad of the side", [this] { addPad(kPadKindCore, {1.0f, 0.0f, 0.0f}, 0); }, 0, 1, 0, 1.0f},
        {"a core pad for another slot's side needs a fortress link",
         [this] { addPad(kPadKindCore, {1.0f, 0.0f, 0.0f}, 0); }, 0, 1, 1, none},
        {"a fortress's core pad for another slot's side",
         [this] {
             // The fortress is all that differs from the row before. Neither Link nor Update is
             // called on the pad in this test, so its presence alone has to be enough for the
             // search.
             addFortress(0, {5.0f, 0.0f, 0.0f});
             addPad(kPadKindCore, {1.0f, 0.0f, 0.0f}, 0);
         },
         0, 1, 1, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pads.clear();
        fortresses.clear();
        c.build();
        uint16_t handle = 0;
        Vec3 point = {0.0f, 0.0f, 0.0f};
        // No unit is passed, so the rule that depends on the unit, infantry on outpost pads, plays
        // no part here.
        const bool found = findNearestFreePad(handle, point, c.side, c.kind, c.slot, nullptr);
        EXPECT_EQ(found, !std::isnan(c.foundX));
        if (!found) {
            EXPECT_EQ(point.x, 0.0f) << "the point is left alone";
            // There is no handle to look up after a failed search, so the rest of the row is
            // skipped.
            continue;
        }
        EXPECT_EQ(point.x, c.foundX);
        EXPECT_FLOAT_EQ(point.z, kPadLatchHeight);
        CBaseObject* object = objectById(handle);
        ASSERT_NE(object, nullptr);
        // Confirms the kind before the cast below, which does no checking of its own.
        EXPECT_EQ(object->GetKind(), kPadKind);
        EXPECT_EQ(static_cast<CPad*>(object)->Position().x, c.foundX);
    }
}

TEST_F(Pads, FriendlyUnitsAreRepairedOnFortressPadsAndInfantryOnOutpostPads) {
    struct Case {
        const char* name;
        int         kind;
        const char* type;
        int         unitSlot;
        float       bonus;      // the owner's padRepairBonus
        float       gain;       // in one second
        int         mode;
    };
    // The gain is rate times bonus times one second: 30 times 1.5 gives 45. Which units are
    // repaired depends on the kind of pad: a tank gets nothing on an outpost pad where infantry
    // gets the full 30. The enemy tank stays latched but gains nothing.
    const Case cases[] = {
        {"a tank on a fortress pad", kPadKindPad, "PadTank", 0, 1.0f, 30.0f, kUnitLatchPad},
        {"with the owner's bonus", kPadKindPad, "PadTank", 0, 1.5f, 45.0f, kUnitLatchPad},
        {"a tank on an outpost pad", kPadKindOutpost, "PadTank", 0, 1.0f, 0.0f, kUnitLatchPad},
        {"infantry on an outpost pad", kPadKindOutpost, "Soldier", 0, 1.0f, 30.0f, kUnitLatchPad},
        {"an enemy tank", kPadKindPad, "PadTank", 1, 1.0f, 0.0f, kUnitLatchOther},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPad* pad = addPad(c.kind, {0.0f, 0.0f, 0.0f}, 0);
        // Set by hand so that the expected gains do not depend on the pad's default rate.
        pad->SupplyRepairRate = 30.0f;
        addFortress(0, {4.0f, 0.0f, 0.0f});
        pad->Link();
        // Belongs to the unit's player, not the pad's. It stays with the player after the row, so
        // the end of the loop puts the default stats back.
        playerAt(c.unitSlot)->totalStats.padRepairBonus = c.bonus;
        CUnit* unit = addUnit(c.unitSlot, {0.0f, 0.0f, 0.0f}, c.type);
        // Leaves room for 50 points, so even the largest gain, 45, ends at 95 and is not cut off
        // at the maximum.
        unit->maxHitPoints = 100.0f;
        unit->hitPoints    = 50.0f;
        Vec3 point;
        // Dropped as if by its own side: the update judges by the unit's side.
        ASSERT_TRUE(pad->Latch(unit, point, unit->alliedTeamID, false));
        // A step of one whole second makes the gain equal to the hourless rate in the table:
        // points per second.
        pad->Update(1.0f);
        EXPECT_FLOAT_EQ(unit->hitPoints, 50.0f + c.gain);
        EXPECT_EQ(unit->latchMode, c.mode);
        pads.clear();
        fortresses.clear();
        playerAt(c.unitSlot)->totalStats = defaultItemStats();
    }
}

TEST_F(Pads, ACorePadScoresAnEnemyCoreOnlyWhileItsOwnSidesCoreIsHome) {
    struct Case {
        const char* name;
        int         coreSlot;       // the latched core's side
        bool        ownCoreHome;    // side 0's core
        bool        open;
        float       damage;         // dealt to side 1's fortress
        bool        returned;
        const char* stat;           // the carrier's stat
    };
    // An enemy core scores if ours is home, and otherwise waits on the pad. Our own core goes home
    // without damage to anyone, unless the pad is open, in which case it stays latched too.
    const Case cases[] = {
        {"an enemy core while ours is home", 1, true, false, kPadCoreScoreDamage, true, "CTFScr"},
        {"an enemy core while ours is out", 1, false, false, 0.0f, false, nullptr},
        {"our own core", 0, false, false, 0.0f, true, "CTFRet"},
        {"our own core while the pad is open", 0, true, true, 0.0f, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pad at -15 is 5 from this fortress and 35 from the other, so it links to side 0.
        CRecordingFortress* fort0 = addFortress(0, {-20.0f, 0.0f, 0.0f});
        CRecordingFortress* fort1 = addFortress(1, {20.0f, 0.0f, 0.0f});
        CUnit* core0 = addCore(0, {-18.0f, 0.0f, 0.0f});
        CUnit* core1 = addCore(1, {18.0f, 0.0f, 0.0f});
        if (!c.ownCoreHome)
            core0->unitFlags &= ~kUnitFlagCoreAtHome;
        CUnit* core = c.coreSlot == 0 ? core0 : core1;
        // In the rows with our own core this is core0 itself, so it counts as away whatever
        // ownCoreHome says.
        core->unitFlags &= ~kUnitFlagCoreAtHome;
        // Names the slot that gets the stat, for a score as well as for a return.
        core->lastCarrier = 0;
        // The counters add up over the rows, so each row checks the difference.
        const int scoresBefore = stat(0, "CTFScr"), returnsBefore = stat(0, "CTFRet");

        CPad* pad = addPad(kPadKindCore, {-15.0f, 0.0f, 0.0f});
        pad->Update(1.0f / 60.0f);      // links to side 0's fortress
        ASSERT_EQ(pad->alliedTeamID, 0);
        // Set after the linking update and written directly, so the row needs no craft near the
        // pad to have it open.
        pad->mOpen = c.open;
        Vec3 point;
        ASSERT_TRUE(pad->Latch(core, point, core->alliedTeamID, false));
        core->SetPosition(point);
        // The first update linked the pad and this one deals with the core, so each effect checked
        // below comes from a single update.
        pad->Update(1.0f / 60.0f);

        // Compares whole lists: a second blow to the enemy fortress would fail here even if its
        // amount were right.
        EXPECT_EQ(fort1->hits, c.damage > 0.0f ? std::vector<float>{c.damage} : std::vector<float>{});
        EXPECT_TRUE(fort0->hits.empty());
        EXPECT_EQ(pad->mLatchedUnit == nullptr, c.returned);
        // Letting go and being home go together: a core is either still on the pad and away, or
        // released and home.
        EXPECT_EQ((core->unitFlags & kUnitFlagCoreAtHome) != 0, c.returned);
        // A std::string must not be built from a null pointer, so rows without a stat use an empty
        // one, which matches neither name.
        const std::string awarded = c.stat != nullptr ? c.stat : "";
        EXPECT_EQ(stat(0, "CTFScr") - scoresBefore, awarded == "CTFScr" ? 1 : 0);
        EXPECT_EQ(stat(0, "CTFRet") - returnsBefore, awarded == "CTFRet" ? 1 : 0);
        pads.clear();
        fortresses.clear();
        // The cores themselves stay in the world until teardown; emptying the list keeps them out
        // of the next row.
        ctfCoreList().clear();
    }
}

TEST_F(Pads, ACorePadOpensForAFriendlyCraftBringingACoreWhenItsControllerAccepts) {
    addFortress(0, {-10.0f, 0.0f, 0.0f});
    CPad* pad = addPad(kPadKindCore, {0.0f, 0.0f, 0.0f});
    CPad* mute = addPad(kPadKindCore, {0.0f, 1.0f, 0.0f}, -1, false);   // no controller: never opens
    // The craft hovers 10 above the pad. On the ground 7 squared is 49, inside the limit of 64;
    // with the height counted it would be 149 and out of reach.
    CVarnTitan* craft = giveCraft(0, {7.0f, 0.0f, 10.0f});               // 7 away on the ground
    CUnit* core = addCore(1, {0.0f, 0.0f, 0.0f});
    // Links both pads to the fortress, so they are on side 0 before the craft carries anything.
    pad->Update(1.0f / 60.0f);
    mute->Update(1.0f / 60.0f);
    EXPECT_FALSE(pad->mOpen) << "no core carried";

    // Hung on the craft directly, without a pickup. The core is side 1's, so this is a friendly
    // craft bringing an enemy core.
    craft->carriedHead = core;
    pad->Update(1.0f / 60.0f);
    mute->Update(1.0f / 60.0f);
    EXPECT_TRUE(pad->mOpen);
    EXPECT_FALSE(mute->mOpen);
    // One word for two pads: the one without a controller had the same craft in reach and stayed
    // shut.
    EXPECT_EQ(g_padNotes, (std::vector<std::string>{"Open"}));

    craft->SetPosition({8.0f, 0.0f, 10.0f});                             // 64: out of reach
    pad->Update(1.0f / 60.0f);
    // The craft still carries the core, so moving out of reach is enough to close the pad. 64
    // itself is already outside.
    EXPECT_FALSE(pad->mOpen);
    EXPECT_EQ(g_padNotes, (std::vector<std::string>{"Open", "Close"}));
    // The core was attached by hand, so it is detached by hand before the teardown deletes units
    // and craft.
    craft->carriedHead = nullptr;
}

}  // namespace
