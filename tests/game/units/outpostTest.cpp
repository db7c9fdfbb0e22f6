// Outposts: capture and neutralising, bulb damage and regeneration, the
// held tick and income, reservations, the configuration lines, capture
// claims (slots past the table), supporters followed through their
// destroy notifiers, and the checksum fold.

#include "game/units/outpost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/unit.h"
#include "tests/game/units/unitTestFixtures.h"
#include "tests/support/testPacks.h"

namespace {

using test_units::UnitWorld;

// The triggers the outposts fired, in order.
std::vector<std::string> g_notes;
// Keeps the words after the command's own name, so "outpostNote TickHeld" leaves "TickHeld". The
// object that ran it is ignored: the notes of two outposts in one test land in the same list and
// cannot be told apart.
void outpostNoteCommand(CConsoleArgs& args, CBaseObject*) {
    g_notes.push_back(args.JoinArgs(1));
}
// A namespace-scope object, so the command is registered during static initialisation, before a
// fixture mounts the controller that calls it.
CConsoleRegistrar gOutpostNoteReg("outpostNote", outpostNoteCommand, false, "outpostNote <word>: notes the word (tests)");

// SetUp writes one state for each name here. A trigger missing from this table has no state of its
// own, so count() would report 0 for it even if the outpost fired it.
const char* const kTriggers[] = {"TickHeld", "TickNeutral", "OutpostCaptured", "OutpostLost",
                                 "OutpostEnteredFriendly", "OutpostEnteredEnemy"};

// Rounded in float, so a sum of 900 of these need not come to exactly 15.
constexpr float kTick = 1.0f / 60.0f;

// Each test gets three players in a fresh world, a controller that turns triggers into notes, and
// a list that owns the outposts it builds.
class Outposts : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        // Builds the controller as text. For TickHeld the loop adds a state of that name whose
        // immediate action is "outpostNote TickHeld", so firing the trigger puts that word into
        // g_notes before the call under test returns.
        std::string states = "StateController OutpostNotes {\n";
        for (const char* trigger : kTriggers)
            states += std::string("    State ") + trigger + " {\n        Do [immediate] \"outpostNote " + trigger +
                      "\"\n    }\n";
        states += "}\n";
        // Has to be mounted before the first outpost(), which loads the controller by this name.
        test_packs::mountMembers({{"data/stateControllers/OutpostNotes.txt", states}}, "outpostNotes");
        g_notes.clear();
        // The argument is the side and the slot follows from the order of the calls. Swapping
        // these lines would change which slots are allies throughout the tests.
        addPlayer(0);    // slot 0
        addPlayer(1);    // slot 1
        addPlayer(0);    // slot 2, slot 0's ally
        inGame = true;
        // A known tick well above 0: the capture test expects this number as the capture frame,
        // and the regeneration test subtracts from it to make older stamps.
        stepCounter = 1000;
    }
    // The outposts go while the units they may be following still exist; the base fixture clears
    // up after them. GameMode is a global that some tests set to Survival, so it is put back here
    // for the next test.
    void TearDown() override {
        outposts.clear();
        g_notes.clear();
        GameMode = 0;
        UnitWorld::TearDown();
    }
    // Builds an outpost from configuration lines, one string per line. The list keeps ownership
    // and the caller borrows the pointer. It stays valid when further outposts are added, since
    // the vector moves its unique_ptrs and not the outposts, and it dies with outposts.clear().
    COutpost* outpost(const std::vector<std::string>& lines = {}) {
        outposts.push_back(std::make_unique<COutpost>(nullptr, Vec3{1.0f, 1.0f, 1.0f}, &lines));
        COutpost* o = outposts.back().get();
        EXPECT_TRUE(o->InitStateController("OutpostNotes"));
        return o;
    }
    // Looks the counter up by name and reads it from the player's record. The slot must hold a
    // player, as the result of playerAt is dereferenced unchecked; here that means 0 to 2.
    static int stat(int slot, const char* name) {
        return playerAt(slot)->record.counters[statCounterByName(name)];
    }
    // Counts whole-word matches by content, so "TickHeld" does not pick up other notes that merely
    // contain it.
    static int count(const char* note) {
        int n = 0;
        for (const std::string& s : g_notes)
            n += s == note ? 1 : 0;
        return n;
    }

    std::vector<std::unique_ptr<COutpost>> outposts;
};

// ---------------------------------------------------------------- capture

TEST_F(Outposts, CaptureStepsAddMarkersKnockOutEnemyOnesAndNeutraliseAtTheLast) {
    COutpost* o = outpost();
    struct Step {
        const char* what;
        int         slot;
        bool        result;
        int         markers;
        int         owner;
        int         team;
    };
    // The rows run in order on one outpost, each starting from what the last one left. Markers go
    // 1, 2, 1, 2, 3, 4, stay at 4 for the two refused steps, then fall 3, 2, 1, 0. Owner and team
    // appear with the fourth marker and stay until the last is gone, so a partly emptied outpost
    // still has its owner.
    const Step steps[] = {
        {"slot 0 adds a marker", 0, true, 1, -1, -1},
        {"its ally adds one", 2, true, 2, -1, -1},
        {"an enemy step knocks one out", 1, true, 1, -1, -1},
        {"slot 0 again", 0, true, 2, -1, -1},
        {"and again", 0, true, 3, -1, -1},
        {"the fourth makes it slot 0's", 0, true, 4, 0, 0},
        {"an allied step when all are held changes nothing", 2, false, 4, 0, 0},
        {"a slot without alliance data changes nothing", 5, false, 4, 0, 0},
        {"enemy step 1: still owned", 1, true, 3, 0, 0},
        {"enemy step 2: still owned", 1, true, 2, 0, 0},
        {"enemy step 3", 1, true, 1, 0, 0},
        {"enemy step 4: neutral", 1, true, 0, -1, -1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_EQ(o->Capture(s.slot), s.result);
        EXPECT_EQ(o->OccupantCount(), s.markers);
        EXPECT_EQ(o->GetTeam(), s.owner);
        EXPECT_EQ(o->GetAlliedTeam(), s.team);
    }
    // The third row also removed an enemy marker, but from an outpost nobody owned yet and with
    // one marker left. Just the fall to 0 at the end counts.
    EXPECT_EQ(o->mNeutralizeCount, 1);
    EXPECT_EQ(stat(0, "CapturedOutpost"), 1) << "the first capture of a neutral outpost";
    EXPECT_EQ(count("OutpostCaptured"), 1) << "the local player (slot 0) is on its team";

    // Taken by the other side after a neutralising: a recapture.
    for (int i = 0; i < 4; ++i)
        o->Capture(1);
    // Four steps are enough because the outpost was empty: no enemy marker has to be knocked out
    // first.
    EXPECT_EQ(o->GetTeam(), 1);
    EXPECT_EQ(stat(1, "ReCapturedOutpost"), 1);
    // One capture raises one of the two counters, so the recapture must not show up here as well.
    EXPECT_EQ(stat(1, "CapturedOutpost"), 0);
    // Covers the neutralising and the recapture together: between them they told the local player
    // of the loss once.
    EXPECT_EQ(count("OutpostLost"), 1);
    EXPECT_EQ(o->mLastCapturer, 1);
    // The value of stepCounter from SetUp, which stands still during the test.
    EXPECT_EQ(o->mLastCaptureFrame, 1000);
}

// ---------------------------------------------------------------- damage

TEST_F(Outposts, HitsKnockOutOneBulbAtATimeAndTheLastNeutralises) {
    COutpost* o = outpost({". team 0"});
    // An ASSERT because the table below is worked out for 100 points per bulb; with another value
    // its rows would mean nothing.
    ASSERT_EQ(o->BulbHP, 100.0f);
    struct Hit {
        float amount;
        float damageAfter;
        int   markersAfter;
    };
    // The damage that knocks a bulb out is not carried over to the next.
    const Hit hits[] = {{40.0f, 40.0f, 4}, {40.0f, 80.0f, 4}, {40.0f, 0.0f, 3}, {40.0f, 40.0f, 3}};
    // Traced: 40, then 80, then 120, which passes 100, so a marker goes and the damage restarts at
    // 0 and not at 20. The fourth hit therefore shows 40 on the next bulb.
    for (const Hit& h : hits) {
        // The result is false for the knocking-out hit too, so a caller cannot learn from it that
        // a marker fell.
        EXPECT_FALSE(o->TakeDamage(h.amount, nullptr, nullptr, 1, nullptr, nullptr));
        EXPECT_EQ(o->mBulbDamage, h.damageAfter);
        EXPECT_EQ(o->OccupantCount(), h.markersAfter);
    }
    EXPECT_FALSE(o->mMarkerHeld[0]) << "the first held marker goes first";
    // 40 points are left from the table, so the first of these hits reaches 140 and the other two
    // exactly 100. Reaching BulbHP is enough to knock a bulb out, and a hit takes one bulb at
    // most, however much is left over.
    for (int i = 0; i < 3; ++i)
        o->TakeDamage(100.0f, nullptr, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(o->OccupantCount(), 0);
    EXPECT_EQ(o->GetAlliedTeam(), -1);
    EXPECT_EQ(o->mNeutralizeCount, 1);
    o->TakeDamage(100.0f, nullptr, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(o->mBulbDamage, 0.0f) << "no marker: nothing to hit";

    // With nocap the team line gives an owner but no markers, so 500 points find no bulb and the
    // outpost keeps its team.
    COutpost* immune = outpost({". nocap", ". team 0"});
    immune->TakeDamage(500.0f, nullptr, nullptr, 1, nullptr, nullptr);
    EXPECT_EQ(immune->mBulbDamage, 0.0f);
    EXPECT_EQ(immune->GetAlliedTeam(), 0);
}

// Half a second at 10 a second takes 5 off the 50 points, leaving 45; at the doubled rate it takes
// 10, leaving 40.
TEST_F(Outposts, BulbsRegenerateTwiceAsFastWhileSupported) {
    COutpost* o = outpost({". team 0"});
    struct Case {
        const char* what;
        int         stampedTicksAgo;   // -1: never
        float       left;
    };
    const Case cases[] = {
        {"unsupported: 10 a second", -1, 45.0f},
        {"stamped this tick: doubled", 0, 40.0f},
        {"two ticks ago: still doubled", 2, 40.0f},
        {"three ticks ago: plain", 3, 45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A stamp of 0 serves as "never", being 1000 ticks old at this stepCounter. The other rows
        // stamp 1000, 998 and 997, which puts the end of the doubled rate between two and three
        // ticks.
        o->mSupportedFrame = c.stampedTicksAgo < 0 ? 0 : static_cast<int32_t>(stepCounter) - c.stampedTicksAgo;
        // Set afresh for each row, since all rows share one outpost.
        o->mBulbDamage = 50.0f;
        o->Update(0.5f);
        EXPECT_FLOAT_EQ(o->mBulbDamage, c.left);
    }
    // The last row left an old stamp, so the plain rate applies: 2 minus 5 would be -3 without the
    // lower limit.
    o->mBulbDamage = 2.0f;
    o->Update(0.5f);
    EXPECT_EQ(o->mBulbDamage, 0.0f) << "not below 0";
}

// ---------------------------------------------------------------- the held tick

TEST_F(Outposts, TickHeldEveryTickHeldOutpostEvery15SecondsAndIncomeEverySecond) {
    COutpost* o = outpost({". team 0"});
    o->CreditsEarned = 4;
    // The starting credits are the fixture's affair, so the test compares against what each player
    // had before.
    int credits[3];
    for (int slot = 0; slot < 3; ++slot)
        credits[slot] = playerAt(slot)->credits;
    // One tick short of 15 seconds: TickHeld has fired on each update, while the 15-second stat is
    // still untouched.
    for (int i = 0; i < 899; ++i)
        o->Update(kTick);
    EXPECT_EQ(count("TickHeld"), 899);
    EXPECT_EQ(count("TickNeutral"), 0);
    EXPECT_EQ(stat(0, "HeldOutpost"), 0) << "14.98 s";
    // Two ticks and not one, because a running float sum of 900 rounded sixtieths can end a hair
    // under 15. The 901st takes it past without reaching a sixteenth payment.
    o->Update(kTick);
    o->Update(kTick);
    EXPECT_EQ(stat(0, "HeldOutpost"), 1);
    EXPECT_EQ(stat(2, "HeldOutpost"), 1) << "every player of the team";
    EXPECT_EQ(stat(1, "HeldOutpost"), 0);
    EXPECT_EQ(playerAt(1)->credits, credits[1]) << "the other team earns nothing";
    // The two allies are summed because the test fixes the total of 60 and leaves open how it is
    // split between slots 0 and 2.
    EXPECT_EQ(playerAt(0)->credits + playerAt(2)->credits - credits[0] - credits[2], 15 * 4)
        << "15 payments of 4, shared by the owner's team";

    // The notes are cleared and the held outpost is no longer updated, so the list must consist of
    // the neutral outpost's single trigger.
    COutpost* neutral = outpost();
    g_notes.clear();
    neutral->Update(kTick);
    EXPECT_EQ(g_notes, std::vector<std::string>{"TickNeutral"});
}

// ---------------------------------------------------------------- reservations

TEST_F(Outposts, ReservationsReachTheMissingMarkersAndLapseAfterFiveSeconds) {
    COutpost* o = outpost({". team 0"});
    // Slot 1's steps remove markers without taking the outpost, so slot 0 still owns it with two
    // places to refill.
    o->Capture(1);
    o->Capture(1);   // two of slot 0's markers knocked out
    ASSERT_EQ(o->OccupantCount(), 2);
    // This one does not use up a place of the owner's side: both of slot 0's reservations below
    // still succeed.
    EXPECT_TRUE(o->ReserveCapture(1, 1)) << "another side may always set out";
    EXPECT_TRUE(o->ReserveCapture(0, 0));
    EXPECT_TRUE(o->ReserveCapture(0, 0));
    EXPECT_FALSE(o->ReserveCapture(0, 0)) << "two markers missing, two reserved";
    // 5.0 is exact in float, so this tests the limit itself: a reservation lapses when more than 5
    // seconds have gone by, not at 5.
    o->Update(5.0f);
    EXPECT_FALSE(o->ReserveCapture(0, 0)) << "5 s is not past 5";
    o->Update(0.1f);
    // One of the two reservations has lapsed, not both. That leaves room for exactly one more,
    // which the next line takes, bringing the count back to 2.
    EXPECT_EQ(o->mPendingCaptures, 1);
    EXPECT_TRUE(o->ReserveCapture(0, 0));
    o->Capture(0);
    EXPECT_EQ(o->mPendingCaptures, 1) << "a marker added uses one up";

    // All four markers are in place, so there is nothing for an ally to set out for.
    COutpost* whole = outpost({". team 0"});
    EXPECT_FALSE(whole->ReserveCapture(0, 0)) << "owned and held by its allies";
}

// ---------------------------------------------------------------- configuration

TEST_F(Outposts, ConfigurationLines) {
    struct Case {
        const char*              what;
        std::vector<std::string> lines;
        int                      owner;
        int                      team;
        int                      markers;
    };
    // The keyword's case does not matter, as ". TEAM 1" shows. Owner and team are separate
    // results: ". team 9" stores the owner 9 although no such player exists, and the team stays
    // -1.
    const Case cases[] = {
        {"no line: neutral", {}, -1, -1, 0},
        {"team 0", {". team 0"}, 0, 0, 4},
        {"team 1", {". TEAM 1"}, 1, 1, 4},
        {"team 9: no player, no markers, no team", {". team 9"}, 9, -1, 0},
        {"nocap: the team without markers", {". nocap", ". team 0"}, 0, 0, 0},
        {"a line without the dot goes to the base", {"team 1"}, -1, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COutpost* o = outpost(c.lines);
        EXPECT_EQ(o->GetTeam(), c.owner);
        EXPECT_EQ(o->GetAlliedTeam(), c.team);
        EXPECT_EQ(o->OccupantCount(), c.markers);
    }
    // The name runs to the end of the line, space included. pfxRot45 takes no value, its presence
    // switches it on, and nocap stays off when no line names it.
    COutpost* named = outpost({". name North Bank", ". isoRange 12.5", ". pfxRot45"});
    EXPECT_EQ(named->mDisplayName, "North Bank");
    EXPECT_EQ(named->isoRange, 12.5f);
    EXPECT_TRUE(named->pfxRot45);
    EXPECT_FALSE(named->nocap);

    // Owned by slot 9, nobody is paid or allied.
    COutpost* nine = outpost({". team 9"});
    const int before = playerAt(0)->credits + playerAt(1)->credits;
    // A whole second, the interval at which income is paid, so a payment would be due here if the
    // owner had a player.
    nine->Update(1.0f);
    EXPECT_EQ(playerAt(0)->credits + playerAt(1)->credits, before);
    EXPECT_FALSE(nine->IsAlliedWith(0));
    EXPECT_FALSE(nine->IsAlliedWith(1));
}

// ---------------------------------------------------------------- claims

TEST_F(Outposts, ClaimsKeepToTheTableOfSlots0To7) {
    COutpost* o = outpost({". team 0"});
    o->Capture(1);   // one marker knocked out: three of slot 0's remain
    // Rebuilds the table from the markers: the three that slot 0 still holds fill entries 0 to 2
    // of its row, and entry 3 is left for a claim.
    o->ResetCaptureClaims();
    // Points into the live table, so the checks below see each later change without fetching the
    // row again.
    const uint16_t* row0 = o->mCaptureClaims[0];
    EXPECT_EQ(row0[0], kClaimHeldByMarker);
    EXPECT_EQ(row0[2], kClaimHeldByMarker);
    EXPECT_EQ(row0[3], 0) << "one entry per held marker";
    EXPECT_TRUE(o->AddCaptureClaim(77, 0));
    EXPECT_EQ(row0[3], 77);
    EXPECT_FALSE(o->AddCaptureClaim(78, 0)) << "four entries used";
    // Gives back the entry of that claimant alone; the marker entries before it stay as they are.
    o->RemoveCaptureClaim(77, 0);
    EXPECT_EQ(row0[3], 0);
    // The second argument picks the row. Row 1 is empty, so the claim goes into its first entry.
    EXPECT_TRUE(o->AddCaptureClaim(79, 1));
    EXPECT_EQ(o->mCaptureClaims[1][0], 79);
    o->ResetCaptureClaims();
    EXPECT_EQ(o->mCaptureClaims[1][0], 0) << "forgotten every tick";

    // Survival's horde plays from slots past the table: it takes the
    // outpost whole, and neither its markers nor its claims are written.
    GameMode = kGameModeSurvival;
    // Made after GameMode is set, so it lives under Survival rules from the start.
    COutpost* horde = outpost();
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(horde->Capture(12));
    // The condition the rest depends on: the markers now name slot 12, for which the table has no
    // row, and the reset has to cope with that.
    ASSERT_EQ(horde->mMarkerOwner[3], 12);
    horde->ResetCaptureClaims();
    // Returns true although nothing is stored, so true does not prove that an entry was taken.
    EXPECT_TRUE(horde->AddCaptureClaim(55, 12)) << "ignored like a negative slot";
    EXPECT_TRUE(horde->AddCaptureClaim(56, -1));
    horde->RemoveCaptureClaim(55, 12);
    for (const auto& row : horde->mCaptureClaims)
        for (uint16_t entry : row)
            EXPECT_EQ(entry, 0);
    // These fields serve as witnesses: they must still have their starting values after the calls
    // for slot 12.
    EXPECT_FALSE(horde->mPlatformOpen);
    EXPECT_EQ(horde->mPlatformNode, nullptr);
    EXPECT_EQ(horde->mPlatformAngle, 0.0f);
    EXPECT_TRUE(horde->mShownUnitName.empty()) << "nothing written past the table";
}

// ---------------------------------------------------------------- queries

TEST_F(Outposts, OccupiedByTheFirstMarkersTeam) {
    struct Case {
        const char* what;
        int         mode;
        int         holder;   // of marker 1 (marker 0 absent); -1 none
        int         side;
        bool        occupied;
    };
    // In the ordinary rows the side is the slot's parity. In Survival it is not: odd slot 5 counts
    // as team 0 and even slot 6 as team 1.
    const Case cases[] = {
        {"no marker", 0, -1, 0, false},
        {"slot 2 is even: team 0", 0, 2, 0, true},
        {"slot 3 is odd: team 1", 0, 3, 1, true},
        {"slot 3 is not team 0", 0, 3, 0, false},
        {"team 2 is never asked", 0, 2, 2, false},
        {"Survival: slot 5 is team 0", kGameModeSurvival, 5, 0, true},
        {"Survival: slot 6 is team 1", kGameModeSurvival, 6, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameMode = c.mode;
        COutpost* o = outpost();
        if (c.holder >= 0) {
            // Marker 0 stays absent, so the query has to pass over it and find the holder of
            // marker 1. The fields are written directly, without Capture, so the answer must come
            // from the markers.
            o->mMarkerHeld[1] = true;
            o->mMarkerOwner[1] = c.holder;
        }
        EXPECT_EQ(o->IsOccupiedByTeam(c.side), c.occupied);
    }
}

// ---------------------------------------------------------------- support

TEST_F(Outposts, SupportersTakeFreePointsAndLeaveWhenDeleted) {
    // Owned by side 1, yet side 0's units get points as well: support is kept per side and does
    // not ask who owns the outpost.
    COutpost* o = outpost({". team 1"});
    o->SetPosition({10.0f, 0.0f, 0.0f});
    // All three stand on the same spot, so the different corners they get cannot come from their
    // own positions.
    CUnit* first = addUnit(0, {0.0f, 0.0f, 0.0f});
    CUnit* second = addUnit(2, {0.0f, 0.0f, 0.0f});
    CUnit* enemy = addUnit(1, {0.0f, 0.0f, 0.0f});

    // The corners lie 6.5 from the centre on each axis. With the outpost at x 10 that gives 16.5
    // on one side and 3.5 on the other.
    const Vec3 p1 = o->AssignSupportPoint(first);
    EXPECT_EQ(p1.x, 16.5f);
    EXPECT_EQ(p1.y, 6.5f) << "the first corner";
    const Vec3 again = o->AssignSupportPoint(first);
    EXPECT_EQ(again.x, p1.x) << "its own point again";
    // Slot 2 is on slot 0's side, so it shares that side's points and the first corner is already
    // taken.
    const Vec3 p2 = o->AssignSupportPoint(second);
    EXPECT_EQ(p2.x, 3.5f) << "the next free corner";
    const Vec3 e1 = o->AssignSupportPoint(enemy);
    EXPECT_EQ(e1.x, 16.5f) << "each side has its own points";

    bool member = false;
    // This overload tells whether the side's points are all taken and reports through member
    // whether the unit is one of the supporters; the one below returns the number.
    EXPECT_FALSE(o->SupportCount(0, first, member)) << "2 of 4 points";
    EXPECT_TRUE(member);
    EXPECT_EQ(o->SupportCount(0), 2);
    EXPECT_EQ(o->SupportCount(1), 1);

    // Deleted without leaving: the outpost hears of it and forgets it.
    units.erase(std::find(units.begin(), units.end(), first));
    // Taken out of the fixture's list just before, or the teardown would delete it a second time.
    delete first;
    EXPECT_EQ(o->SupportCount(0), 1);
    CUnit* third = addUnit(0, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(o->AssignSupportPoint(third).x, 16.5f) << "the freed point is handed out again";
    // Leaving by the direct call: the side had second and third, and third remains.
    o->RemoveSupporter(second);
    EXPECT_EQ(o->SupportCount(0), 1);

    // The outpost goes first: the units' later deletion reaches nothing.
    outposts.clear();
}

// ---------------------------------------------------------------- checksum

TEST_F(Outposts, TheChecksumFollowsMarkersAndClaims) {
    COutpost* o = outpost({". team 0"});
    // Takes no outpost: the fold finds them by itself. State and parity are passed by reference
    // and start from the same values on each call, otherwise two results could not be compared.
    auto checksum = [] {
        uint32_t state = kNameHashStart;
        bool parity = true;
        outpostsAddToSyncChecksum(state, parity);
        return state;
    };
    const uint32_t start = checksum();
    // Taking the checksum changes nothing in the outpost, so a second run gives the same number.
    EXPECT_EQ(checksum(), start);
    o->Capture(1);
    const uint32_t knocked = checksum();
    EXPECT_NE(knocked, start);
    o->AddCaptureClaim(9, 1);
    // Compared with the value after the capture and not with the start, so the difference is due
    // to the claim alone.
    EXPECT_NE(checksum(), knocked);
}

}  // namespace
