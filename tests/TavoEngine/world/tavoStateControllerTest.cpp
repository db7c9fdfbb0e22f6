/*
 * Drives state controllers end to end: definition text is mounted as a script file, parsed into a
 * cached definition, turned into an instance, and then moved along by state changes, updates and
 * triggers. Effects show up in two places, because immediate lines run at once through the test
 * commands and are recorded in globals, while the other lines land in the pending console queue,
 * which the tests read and empty. The fixture resets the cache, clock, player index and globals
 * around each test, so tests do not see each other's definitions or cooldowns. Instances made
 * through the fixture's loader live in one shared holder that the commands also act on, and the
 * tests release the rest themselves.
 */
#include "TavoEngine/world/tavoStateController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "tests/support/testNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using script_test::Members;

// --- Test commands -------------------------------------------------------------------

// What "scRec" saw: its words and the object it ran for.
struct Ran {
    // Words without the command name, so the line "scRec now" is recorded as "now".
    std::string        text;
    const CBaseObject* target;
    bool operator==(const Ran& o) const { return text == o.text && target == o.target; }
};
void PrintTo(const Ran& r, std::ostream* os) { *os << "{\"" << r.text << "\", " << r.target << "}"; }

// Filled only by lines that execute during a test. A line that is merely queued shows up in
// takeQueued() instead, which is how the tests tell immediate lines from queued ones.
std::vector<Ran>   g_ran;
CStateController*  g_holder        = nullptr;   // the controller the commands below act on
int                g_triggerCalls  = 0;

// Joining starts at argument 1 because argument 0 is the command itself.
void recCommand(CConsoleArgs& args, CBaseObject* target) {
    g_ran.push_back({args.JoinArgs(1), target});
}
// The counter goes up before the trigger is tried, so a call refused at the nesting limit is
// counted too. The nesting test relies on this for its exact number.
void triggerCommand(CConsoleArgs& args, CBaseObject* target) {
    ++g_triggerCalls;
    stateTriggerForPlayer(g_holder, args.Arg(1), 0, target, nullptr);
}
// Passing g_holder itself matters: the release sets the caller's pointer to null, so a test can
// see afterwards that the controller went away.
void releaseCommand(CConsoleArgs&, CBaseObject*) {
    releaseStateController(g_holder);
}

// These objects register the commands during static initialisation, before any test runs, so the
// console already knows the names when a controller line uses them.
CConsoleRegistrar recReg("scRec", recCommand, false, "scRec <words>: records the words (tests)");
CConsoleRegistrar triggerReg("scTrigger", triggerCommand, false, "scTrigger <name>: fires a trigger (tests)");
CConsoleRegistrar releaseReg("scRelease", releaseCommand, false, "scRelease: releases the controller (tests)");

// A queued line as the tests compare it.
struct Queued {
    // Holds the line as it was queued, with the command name still in front and any later
    // expansion not yet done.
    std::string        text;
    float              delay;
    const CBaseObject* target;
    uint32_t           flags;
    // The delay is compared exactly. That works because the expected delays are the same literals
    // that the controller text spells out, such as 0.5.
    bool operator==(const Queued& o) const {
        return text == o.text && delay == o.delay && target == o.target && flags == o.flags;
    }
};
void PrintTo(const Queued& q, std::ostream* os) {
    *os << "{\"" << q.text << "\", " << q.delay << ", " << q.target << ", " << q.flags << "}";
}

// The live pending lines, which are then dropped.
std::vector<Queued> takeQueued() {
    std::vector<Queued> out;
    // Entries that are no longer live are passed over. The text is built from pointer and length,
    // and copied into a string of its own so that it does not depend on the queue entry after the
    // drain below.
    for (const CPendingCmd* c : consolePendingQueue())
        if (c->IsLive())
            out.push_back({std::string(c->text, c->length), c->delay, c->target, c->flags});
    // Emptying the queue means the next call reports only what was queued since this one, so a
    // test can check each update on its own.
    script_test::drainPending();
    return out;
}

// Empties the queue just as takeQueued() does, so delay, target and flags cannot be looked at
// afterwards. Use takeQueued() where those matter.
std::vector<std::string> takeQueuedTexts() {
    std::vector<std::string> out;
    for (const Queued& q : takeQueued())
        out.push_back(q.text);
    return out;
}

// Keeps the order of the list, so comparing the result checks the order of the commands as well as
// their words.
std::vector<std::string> texts(const std::vector<CStateCommand>& commands) {
    std::vector<std::string> out;
    for (const CStateCommand& c : commands)
        out.push_back(c.text);
    return out;
}

// Game time moves by whole ticks at a speed the host chooses, so a test can
// put it where it needs it.
class CJumpHost : public CClockHost {
public:
    // Set by gameTimeTo() just before a tick and left at that value, so a further tick would
    // advance by the same amount again.
    float speed = 1.0f;
    int   PauseLevel() const override { return 0; }
    float Speed() const override      { return speed; }
    void  StartPatchCheck() override  {}
};

// Gives the path under which a controller of this name is looked for: "Door" becomes
// "data/stateControllers/Door.txt". Include names resolve to the same folder, so the include tests
// use it for their files too.
std::string controllerFile(const char* name) {
    return std::string("data/stateControllers/") + name + ".txt";
}

class StateControllerTest : public script_test::ScriptTest {
protected:
    // The base class sets up first, then everything a previous test could have left behind is put
    // back to a known value.
    void SetUp() override {
        ScriptTest::SetUp();
        // Definitions outlive the instances made from them. Without this, a test reusing a name
        // such as "Later" would get the text of an earlier test.
        stateControllerCacheClear();
        resetClockForTest();
        // The clock keeps a pointer to the fixture's own member, so TearDown has to take it back
        // before the fixture is destroyed.
        setClockHost(&host_);
        setNetLocalPlayerIndex(0);
        setCurrentBinding(0);
        // A fixed frame number gives the ifVisible test something to count back from: 98 is two
        // frames ago and 97 is three.
        frameCounter = 100;
        g_ran.clear();
        g_triggerCalls = 0;
    }
    // Undoes SetUp in reverse, with the base class last. The holder may already be null here,
    // either because the test never used it or because a line released the controller; releasing
    // null just returns false.
    void TearDown() override {
        releaseStateController(g_holder);
        setClockHost(nullptr);
        resetClockForTest();
        stateControllerCacheClear();
        ScriptTest::TearDown();
    }

    // Reaches the wanted time in a single tick by choosing the speed so that step times speed
    // equals the distance. With a step of 0.02 s, going from 10 to 11 would need a speed of 1 /
    // 0.02 = 50. The division and the sum can round, so compare times derived from it with a
    // tolerance.
    void gameTimeTo(float seconds) {
        host_.speed = (seconds - clockGameTime()) / clockStep();
        clockTick();
    }

    // Mounts one controller file and creates its instance in g_holder.
    CStateController* load(const char* name, const std::string& text) {
        // Overwrites g_holder without releasing what it held, so a test that loads in a loop must
        // release the holder before the next round. Packs and cache are also left as they are; a
        // loop that reuses a name clears both first.
        script_test::mountScripts({{controllerFile(name), text}});
        g_holder = createStateController(name);
        return g_holder;
    }

    // Must stay alive for as long as it is installed as the clock host, which is from SetUp to
    // TearDown.
    CJumpHost host_;
};

// --- Definitions ---------------------------------------------------------------------

const char* const kDoor =
    "StateController Door {\n"
    "    verbose\n"
    "    Data hash kind Metal\n"
    "    Data float speed 2.5\n"
    "    Data float speed 9\n"
    "    Data int count -3\n"
    "    Data string label \"big door\"\n"
    "    Data vector3 offset 1 2.5 -3\n"
    "    Data colour tint red\n"
    "    Declare {\n"
    "        scRec declared  // runs at the end of the tick\n"
    "    }\n"
    "    State initial [local] [levelSC] {\n"
    "        In 0 \"scRec a\"\n"
    "        In 0.5 \"scRec b\" ifVisible\n"
    "        In 0.2 \"scRec c\"\n"
    "        Out 1 \"scRec d\"\n"
    "        Do [immediate] \"scRec e\"\n"
    "        DoTgt [immediate] \"scRec f\"\n"
    "        DoTgt 1.5 \"scRec g\" ifVisible\n"
    "        DoL 0.25 \">scRec @x@\"\n"
    "        DoL 0 \"scRec i\"\n"
    "        Cfg timeBlock 2\n"
    "        Cfg timeBlockOther Open 3\n"
    "    }\n"
    "    State Twice {\n"
    "        In 0 \"scRec first\"\n"
    "    }\n"
    "    State Open {\n"
    "    }\n"
    "    State Twice {\n"
    "        In 0 \"scRec second\"\n"
    "    }\n"
    "}\n"
    "StateController Door {\n"
    "    Data float speed 100\n"
    "}\n"
    "StateController Gate {\n"
    "    Data int count 7\n"
    "}\n";

// Uses one text that contains every kind of line and then checks the parsed definition field by
// field, so a parser change shows up at the field it affects.
TEST_F(StateControllerTest, ParsesEveryLineKindOfAControllerFile) {
    CStateController* door = load("Door", kDoor);
    ASSERT_NE(door, nullptr);
    const CStateControllerDef& def = door->Definition();
    EXPECT_EQ(def.name, "Door");
    EXPECT_EQ(def.verbose, 1);

    // Data: the first entry of a key answers; "colour" carries nothing.
    EXPECT_EQ(door->GetDataHash(nameHash("kind")), nameHash("Metal"));
    // Keys are case-sensitive: "Kind" hashes differently from "kind", and a key that is not found
    // answers 0.
    EXPECT_EQ(door->GetDataHash(nameHash("Kind")), 0u);
    // Starts at a value the file does not contain, so a getter that returned true without writing
    // would be noticed.
    float speed = -1.0f;
    EXPECT_TRUE(door->GetDataFloat(nameHash("speed"), speed));
    // The key appears three times in the text, as 2.5 and 9 in the first Door block and as 100 in
    // the second. The answer 2.5 shows that neither later entry in the block nor the later block
    // overrides the first.
    EXPECT_EQ(speed, 2.5f);
    int count = 0;
    EXPECT_TRUE(door->GetDataInt(nameHash("count"), count));
    EXPECT_EQ(count, -3);
    int untouched = 42;
    // Values are kept by type, so asking for "speed" as an int fails although a float of that name
    // exists. A failed lookup leaves the output as it was, which lets callers preset a default
    // such as the 42 here.
    EXPECT_FALSE(door->GetDataInt(nameHash("speed"), untouched));
    EXPECT_EQ(untouched, 42);
    std::string label;
    EXPECT_TRUE(door->GetDataString(nameHash("label"), label));
    EXPECT_EQ(label, "big door");
    // A type word the parser does not know leaves no entry, not even a string one, so the pointer
    // is null.
    EXPECT_EQ(door->GetDataStringPtr(nameHash("tint")), nullptr);
    Vec3 offset{};
    EXPECT_TRUE(door->GetDataVector3(nameHash("offset"), offset));
    EXPECT_EQ(offset.x, 1.0f);
    EXPECT_EQ(offset.y, 2.5f);
    EXPECT_EQ(offset.z, -3.0f);

    // The Declare lines were queued at load, with no target and no flags.
    EXPECT_EQ(takeQueued(), (std::vector<Queued>{{"        scRec declared  // runs at the end of the tick",
                                                  0.0f, nullptr, 0}}));

    // States in file order; the second "Twice" replaced the first in its place.
    ASSERT_EQ(def.states.size(), 3u);
    EXPECT_EQ(def.states[0].second->name, "initial");
    EXPECT_EQ(def.states[1].second->name, "Twice");
    EXPECT_EQ(def.states[2].second->name, "Open");
    // Only the second body's line is left, so a repeated state is replaced as a whole and not
    // merged. This is the opposite of Data keys, where the first entry answers.
    EXPECT_EQ(texts(def.states[1].second->inSequence), (std::vector<std::string>{"scRec second"}));

    const GameStateBlock* initial = door->FindState(nameHash("initial"));
    ASSERT_NE(initial, nullptr);
    // Comes from the bracketed options between the state's name and its brace.
    EXPECT_EQ(initial->levelFlag, 1);
    EXPECT_EQ(texts(initial->inSequence), (std::vector<std::string>{"scRec a", "scRec b", "scRec c"}));
    // The condition belongs to the one line that carries the word; the line after it starts again
    // at 0.
    EXPECT_EQ(initial->inSequence[1].conditionFlags, kStateCmdIfVisible);
    EXPECT_EQ(initial->inSequence[2].conditionFlags, 0);
    EXPECT_EQ(initial->inLength, 0.2f);   // the last line's time, even out of order
    EXPECT_EQ(initial->outLength, 1.0f);
    EXPECT_EQ(initial->timeBlock, 2.0f);
    // The other state is stored as the hash of its name and not as a pointer. It can therefore be
    // named before it is defined, as Open is here.
    EXPECT_EQ(initial->timeBlockOtherHash, nameHash("Open"));
    EXPECT_EQ(initial->timeBlockOtherSeconds, 3.0f);

    // One expected entry of the state's doList. Do, DoTgt and DoL lines share that single list in
    // file order, and only the flags tell them apart.
    struct DoCase {
        const char* text;
        float       time;
        uint8_t     mode;
        uint8_t     condition;
    };
    // The word [immediate] stands where the time would be, which leaves the time at 0. DoTgt adds
    // the target flag, and a leading '>' after DoL is removed from the text and turned into the
    // expand flag. A DoL line without '>' gets no flag at all, so it ends up like a plain queued
    // Do.
    const DoCase expected[] = {
        {"scRec e",    0.0f,  kStateCmdImmediate, 0},
        {"scRec f",    0.0f,  kStateCmdTarget | kStateCmdImmediate, 0},
        {"scRec g",    1.5f,  kStateCmdTarget, kStateCmdIfVisible},
        {"scRec @x@",  0.25f, kStateCmdExpand, 0},
        {"scRec i",    0.0f,  0, 0},
    };
    // Must be fatal, because the loop below indexes the parsed list by the size of the expected
    // one.
    ASSERT_EQ(initial->doList.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(expected[i].text);
        EXPECT_EQ(initial->doList[i].text, expected[i].text);
        EXPECT_EQ(initial->doList[i].time, expected[i].time);
        EXPECT_EQ(initial->doList[i].modeFlags, expected[i].mode);
        EXPECT_EQ(initial->doList[i].conditionFlags, expected[i].condition);
    }
}

TEST_F(StateControllerTest, OutOfOrderSequenceLinesAreReportedAndKept) {
    CStateController* c = load("Order",
                               "StateController Order {\n"
                               "    State S {\n"
                               "        Out 0 \"scRec x\"\n"
                               "        Out 0.5 \"scRec y\"\n"
                               "        Out 0.2 \"scRec z\"\n"
                               "    }\n"
                               "}\n");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(consoleReportCount(), 1);
    EXPECT_EQ(lastConsoleReport(),
              "Parser Error: Out command sequence out of order on GameStateBlock definition"
              " in file data/stateControllers/Order.txt line 5");
    const GameStateBlock* s = c->FindState(nameHash("S"));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->outSequence.size(), 3u);
    EXPECT_EQ(s->outLength, 0.2f);
}

TEST_F(StateControllerTest, TheFirstDefinitionOfANameWins) {
    // In one file the first "Door" block wins over the second.
    CStateController* door = load("Door", kDoor);
    ASSERT_NE(door, nullptr);
    float speed = 0.0f;
    EXPECT_TRUE(door->GetDataFloat(nameHash("speed"), speed));
    EXPECT_EQ(speed, 2.5f);

    // "Gate" came with the same file: a file of its own is never read.
    script_test::mountScripts({{controllerFile("Gate"), "StateController Gate {\n Data int count 1\n}\n"}});
    // Answered from the blocks read along with Door. Were the newly mounted file read, count would
    // be 1 and not 7.
    CStateController* gate = createStateController("Gate");
    ASSERT_NE(gate, nullptr);
    int count = 0;
    EXPECT_TRUE(gate->GetDataInt(nameHash("count"), count));
    EXPECT_EQ(count, 7);
    // This instance is not in g_holder, so TearDown would not release it.
    releaseStateController(gate);
}

TEST_F(StateControllerTest, BlocksReadOnceServeLaterRequestsWithoutThePacks) {
    ASSERT_NE(load("Door", kDoor), nullptr);
    // With no packs mounted, a request can succeed only from definitions that were already read.
    unmountAllPacks();
    CStateController* gate = createStateController("Gate");
    EXPECT_NE(gate, nullptr);
    releaseStateController(gate);
    CStateController* door = createStateController("Door");
    EXPECT_NE(door, nullptr);
    releaseStateController(door);
}

TEST_F(StateControllerTest, AMissingControllerIsLookedForAgainAtEveryRequest) {
    // Nothing is mounted yet, so this is a plain miss. It must not be remembered, or the requests
    // further down could not succeed once a file appears.
    EXPECT_EQ(createStateController("Ghost"), nullptr);
    // A file that does not define the name it is named after gives nothing.
    script_test::mountScripts({{controllerFile("Ghost"), "StateController Spook {\n}\n"}});
    EXPECT_EQ(createStateController("Ghost"), nullptr);
    // The file named after Ghost was read even though it gave no Ghost, and the block it did
    // contain was kept under its own name.
    EXPECT_NE(findStateControllerDef("Spook"), nullptr);
    // Takes the Spook version away so that the path leads to the new text only.
    unmountAllPacks();
    script_test::mountScripts({{controllerFile("Ghost"), "StateController Ghost {\n}\n"}});
    CStateController* ghost = createStateController("Ghost");
    EXPECT_NE(ghost, nullptr);
    // The release reports whether there was something to release and sets the pointer to null. A
    // second call on the same variable therefore returns false and does no harm.
    EXPECT_TRUE(releaseStateController(ghost));
    EXPECT_EQ(ghost, nullptr);
    EXPECT_FALSE(releaseStateController(ghost));
}

TEST_F(StateControllerTest, RefusedAndTooShortNamesGiveNoController) {
    // "/up" would lead to "data/stateControllers//up.txt", which the packs
    // find as ".../up.txt".
    script_test::mountScripts({
        {controllerFile("up"), "StateController /up {\n}\n"},
        {controllerFile("a"), "StateController a {\n}\n"},
    });
    // The files for "a" and "up" do exist and define matching blocks, so those names fail because
    // they are refused and not because nothing is found. The others cover null, an empty name, a
    // path going up and a control character.
    const char* const names[] = {nullptr, "", "a", "../up.txt", "/up", "ctl\x01x"};
    for (const char* name : names) {
        SCOPED_TRACE(name != nullptr ? name : "(null)");
        EXPECT_EQ(createStateController(name), nullptr);
    }
}

// Every case puts a single bad piece into the same surrounding text. The parser has to report it
// once and then carry on in the right block, which is checked through the In line and the Data
// line that follow it.
TEST_F(StateControllerTest, BadLinesAreReportedAndSkipped) {
    struct Case {
        const char* name;
        const char* outside;         // a line before the block
        const char* controllerLine;  // a line in the controller body
        const char* stateOptions;    // the State line after its name
        const char* stateLine;       // a line in the state body
        const char* report;          // part of the one report
    };
    // Unused slots are empty and just give blank lines, which cause no report. Argument numbers in
    // the reports count from the keyword: in "State S [bogus] {" the option is argument 2. The
    // include case with a control character splits its literal after \x01 because the following b
    // is a hex digit and would otherwise become part of the escape.
    const Case cases[] = {
        {"line outside a block", "Nonsense here", "", "{", "", "unknown Arg [0], [Nonsense]"},
        {"block line without a brace", "StateController Foo", "", "{", "", "unknown Arg [0], [StateController]"},
        {"unknown controller keyword", "", "Bogus 1", "{", "", "unknown Arg [0], [Bogus]"},
        {"data without a value", "", "Data int n", "{", "", "Data needs at least 4 tokens"},
        {"vector with two numbers", "", "Data vector3 v 1 2", "{", "", "Data needs at least 6 tokens"},
        {"absolute include", "", "#include /etc/passwd", "{", "", "refused file name '/etc/passwd'"},
        {"include going up", "", "#include ../secret", "{", "", "refused file name '../secret'"},
        {"include with a control character", "", "#include \"a\x01" "b\"", "{", "", "refused file name"},
        {"unknown state option", "", "", "[bogus] {", "", "unknown Arg [2], [[bogus]]"},
        {"unknown state keyword", "", "", "{", "Jump 1 2", "unknown Arg [0], [Jump]"},
        {"unknown Cfg word", "", "", "{", "Cfg colour 1", "unknown Arg [1], [colour]"},
        {"In without its line", "", "", "{", "In 1", "In needs at least 3 tokens"},
        {"Cfg timeBlock without seconds", "", "", "{", "Cfg timeBlock", "Cfg needs at least 3 tokens"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases define the same name at the same path, so both the cached definition and the
        // mounted file of the previous case have to go before the next load.
        stateControllerCacheClear();
        unmountAllPacks();
        // The report count is checked per case, so it has to start from zero each time.
        clearConsoleReports();
        // The case's lines go before the block, inside the controller body, after the state's name
        // and inside the state body. The kept In line comes right after the bad state line, and
        // the Data line comes after the state has closed.
        const std::string text = std::string(c.outside) + "\n" +
                                 "StateController Bad {\n" + c.controllerLine + "\n" +
                                 "State S " + c.stateOptions + "\n" + c.stateLine + "\n" +
                                 "In 0 \"scRec kept\"\n"
                                 "}\n"
                                 "Data int after 1\n"
                                 "}\n";
        CStateController* bad = load("Bad", text);
        ASSERT_NE(bad, nullptr);
        // Exactly one report also proves that the parser did not lose track of the braces, since
        // the lines after the bad one would then be reported as well.
        EXPECT_EQ(consoleReportCount(), 1) << lastConsoleReport();
        EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
        // The lines after the bad one are still read.
        int after = 0;
        EXPECT_TRUE(bad->GetDataInt(nameHash("after"), after));
        const GameStateBlock* s = bad->FindState(nameHash("S"));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(texts(s->inSequence), (std::vector<std::string>{"scRec kept"}));
        // Has to happen before the next round, because load() overwrites the holder.
        releaseStateController(g_holder);
    }
}

TEST_F(StateControllerTest, ThePreprocessorGovernsStateBodies) {
    // The test is the one word after the directive; symbols play no part.
    const char* const text =
        "StateController Pre {\n"
        "    State S {\n"
        "#if 0\n"
        "        In 0 zero\n"
        "#else\n"
        "        In 0 notZero\n"
        "#endif\n"
        "#if _XMAS\n"
        "        In 0 xmas\n"
        "#elif Flag == off\n"
        "        In 0 elifWord\n"
        "#endif\n"
        "#if 0 == 0\n"
        "    }\n"                     // skipped: does not close the state
        "#endif\n"
        "        In 0 last\n"
        "    }\n"
        "    Data int after 1\n"
        "}\n";
    // Running with both values of Flag shows that the symbol is not looked up: "Flag == off"
    // counts as true either way, since only the word "Flag" is considered.
    for (const char* flag : {"on", "off"}) {
        SCOPED_TRACE(flag);
        stateControllerCacheClear();
        unmountAllPacks();
        symSet("Flag", flag);
        CStateController* pre = load("Pre", text);
        ASSERT_NE(pre, nullptr);
        const GameStateBlock* s = pre->FindState(nameHash("S"));
        ASSERT_NE(s, nullptr);
        // In the first group the word 0 is false, so the #else line is taken. In the second _XMAS
        // is false and the #elif word Flag is true. In "#if 0 == 0" the word is again 0, so the
        // closing brace inside is skipped and "last" still belongs to the state.
        EXPECT_EQ(texts(s->inSequence), (std::vector<std::string>{"notZero", "elifWord", "last"}));
        int after = 0;
        EXPECT_TRUE(pre->GetDataInt(nameHash("after"), after));
        releaseStateController(g_holder);
    }
}

TEST_F(StateControllerTest, IncludesReadBodyLinesIntoTheSameController) {
    script_test::mountScripts({
        {controllerFile("Inc"),
         "StateController Inc {\n"
         "    #include shared.txt\n"          // cut at its last '.': shared.txt
         "    #include missing\n"             // skipped
         "    Data int own 2\n"
         "}\n"},
        {controllerFile("shared"),
         "Data int shared 1\n"
         "State FromInclude {\n"
         "    In 0 \"scRec inc\"\n"
         "}\n"},
    });
    // Created directly and not through load(), since two files have to be mounted, so the test
    // releases the instance itself.
    CStateController* inc = createStateController("Inc");
    ASSERT_NE(inc, nullptr);
    int shared = 0, own = 0;
    EXPECT_TRUE(inc->GetDataInt(nameHash("shared"), shared));
    EXPECT_TRUE(inc->GetDataInt(nameHash("own"), own));
    EXPECT_EQ(shared, 1);
    EXPECT_EQ(own, 2);
    // The whole state block came from the included file, so an include may hold complete blocks as
    // well as single Data lines.
    EXPECT_NE(inc->FindState(nameHash("FromInclude")), nullptr);
    // An include whose file does not exist is passed over without a report, unlike a refused name.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    releaseStateController(inc);
}

TEST_F(StateControllerTest, SelfIncludingFilesStopAtTheBounds) {
    struct Case {
        const char* name;
        const char* body;
        size_t      entries;   // reads of the body file
        const char* report;
    };
    // Both limits count the controller file itself, hence the minus one: with a limit of 4 open
    // files, Loop and three nested reads of loopBody would fit. In the first case each read
    // includes the body once, so the depth runs out. In the second it does so twice, the reads
    // multiply, and the total number of reads runs out.
    const Case cases[] = {
        {"a cycle stops at the depth limit", "Data int n 1\n#include loopBody\n",
         kStateControllerMaxIncludeDepth - 1, "files are already open (include cycle?)"},
        {"a fan-out stops at the read limit", "Data int n 1\n#include loopBody\n#include loopBody\n",
         kStateControllerMaxFileReads - 1, "files read for one controller file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stateControllerCacheClear();
        unmountAllPacks();
        clearConsoleReports();
        script_test::mountScripts({
            {controllerFile("Loop"), "StateController Loop {\n#include loopBody\n}\n"},
            {controllerFile("loopBody"), c.body},
        });
        CStateController* loop = createStateController("Loop");
        ASSERT_NE(loop, nullptr);
        // Each read of the body adds one "n" entry. Entries with the same key are all stored
        // although only the first one answers, so the size of the list counts the reads.
        EXPECT_EQ(loop->Definition().intValues.size(), c.entries);
        // Only the last report is compared, so a case may have caused others before it.
        EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos) << lastConsoleReport();
        releaseStateController(loop);
    }
}

// --- States and sequences --------------------------------------------------------------

const char* const kMachine =
    "StateController Machine {\n"
    "    State A {\n"
    "        In 0 \"scRec inA\"\n"
    "        Out 0 \"scRec outA0\"\n"
    "        Out 1 \"scRec outA1\"\n"
    "    }\n"
    "    State B {\n"
    "        In 0 \"scRec inB\"\n"
    "    }\n"
    "    State C {\n"
    "        In 0 \"scRec inC0\"\n"
    "        In 0.5 \"scRec inC05\"\n"
    "        In 2 \"scRec inC2\"\n"
    "    }\n"
    "}\n";

using Texts = std::vector<std::string>;

// Follows one controller through all its modes. The elapsed time is the thing to watch: it goes
// back to 0 when leaving starts, but runs on when the next state is entered.
TEST_F(StateControllerTest, LeavingThenEnteringWithAThirdStateAskedForWhileLeaving) {
    CStateController* c = load("Machine", kMachine);
    ASSERT_NE(c, nullptr);
    // An unknown state is refused, and the controller stays as it was, here without any state.
    EXPECT_FALSE(c->SetState("Nowhere"));
    EXPECT_EQ(c->GetMode(), CStateController::kModeNone);

    ASSERT_TRUE(c->SetState("A"));
    EXPECT_EQ(c->GetMode(), CStateController::kModeEntering);
    // State A has a single In line at time 0, so this one update both queues it and finishes the
    // sequence.
    c->Update(0.25f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec inA"});
    EXPECT_EQ(c->GetMode(), CStateController::kModeActive);

    // Asking for the current state changes nothing.
    EXPECT_TRUE(c->SetState("A"));
    EXPECT_EQ(c->GetMode(), CStateController::kModeActive);
    // The time is kept too, so asking again does not restart the sequence.
    EXPECT_EQ(c->Elapsed(), 0.25f);

    ASSERT_TRUE(c->SetState("B"));
    EXPECT_EQ(c->GetMode(), CStateController::kModeLeaving);
    EXPECT_EQ(c->Elapsed(), 0.0f);
    // At 0.5 only the Out line at 0 is due; the one at 1 is still ahead.
    c->Update(0.5f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec outA0"});

    // C replaces B as the pending state and the Out sequence starts again.
    ASSERT_TRUE(c->SetState("C"));
    EXPECT_EQ(c->GetMode(), CStateController::kModeLeaving);
    EXPECT_EQ(c->CurrentState(), c->FindState(nameHash("A")));
    EXPECT_EQ(c->PendingState(), c->FindState(nameHash("C")));
    c->Update(0.5f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec outA0"});
    c->Update(0.75f, nullptr);   // elapsed 1.25: the Out sequence is done
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec outA1"});
    // The change of state happens within the update that finishes the Out sequence, but that
    // update queues none of the In lines of C.
    EXPECT_EQ(c->CurrentState(), c->FindState(nameHash("C")));
    EXPECT_EQ(c->PendingState(), nullptr);
    EXPECT_EQ(c->GetMode(), CStateController::kModeEntering);

    // The In sequence carries on from 1.25: its first update runs what is due.
    c->Update(0.25f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), (Texts{"scRec inC0", "scRec inC05"}));
    EXPECT_EQ(c->GetMode(), CStateController::kModeEntering);
    // Elapsed time is now 1.25 + 0.25 + 0.5 = 2, exactly the time of the last line. A line is due
    // when its time is reached, not only once it has passed.
    c->Update(0.5f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec inC2"});
    EXPECT_EQ(c->GetMode(), CStateController::kModeActive);
    c->Update(1.0f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{});
}

TEST_F(StateControllerTest, SequenceCommandsRunOnceEachAtTheirTimes) {
    struct Case {
        const char*        name;
        std::vector<float> steps;
        std::vector<Texts> queued;   // per update
    };
    // The steps add up to elapsed times: quarter steps give 0.25, 0.5, 0.75, 1 and so on, so the
    // two lines at 0.5 come with the second update and "s1" with the fourth. These fractions are
    // exact in binary, so no rounding shifts a line to another update. The last case shows that an
    // update of 0 seconds already runs the line at 0 and that the next one does not repeat it.
    const Case cases[] = {
        {"quarter steps", {0.25f, 0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
         {{"scRec s0"}, {"scRec s05a", "scRec s05b"}, {}, {"scRec s1"}, {}, {}}},
        {"one long step", {5.0f, 1.0f}, {{"scRec s0", "scRec s05a", "scRec s05b", "scRec s1"}, {}}},
        {"a zero step first", {0.0f, 0.5f, 0.5f},
         {{"scRec s0"}, {"scRec s05a", "scRec s05b"}, {"scRec s1"}}},
    };
    CStateController* c = load("Seq",
                               "StateController Seq {\n"
                               "    State S {\n"
                               "        In 0 \"scRec s0\"\n"
                               "        In 0.5 \"scRec s05a\"\n"
                               "        In 0.5 \"scRec s05b\"\n"
                               "        In 1 \"scRec s1\"\n"
                               "    }\n"
                               "}\n");
    ASSERT_NE(c, nullptr);
    CBaseObject owner;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new instance for every case starts again at elapsed time 0. The one from load() only
        // serves to get the definition read.
        CStateController* run = createStateController("Seq");
        ASSERT_TRUE(run->SetState("S"));
        for (size_t i = 0; i < k.steps.size(); ++i) {
            SCOPED_TRACE(i);
            run->Update(k.steps[i], &owner);
            std::vector<Queued> expected;
            // The line's time in the sequence is used up by the waiting, so it is queued with
            // delay 0. It is aimed at the object given to Update().
            for (const std::string& text : k.queued[i])
                expected.push_back({text, 0.0f, &owner, kPendingGameTime});
            EXPECT_EQ(takeQueued(), expected);
        }
        // Reaching the time of the last line is enough: the third case ends at exactly 1 and is
        // active as well.
        EXPECT_EQ(run->GetMode(), CStateController::kModeActive);
        releaseStateController(run);
    }
}

TEST_F(StateControllerTest, IfVisibleCommandsNeedARecentlyDrawnObject) {
    struct Case {
        const char* name;
        bool        hasOwner;
        uint32_t    lastVisibleFrame;   // frame counter is 100
        Texts       sequence;
        std::vector<Ran> triggered;
    };
    CBaseObject owner;
    // With the counter at 100, a frame difference of 2 still counts as visible and 3 does not.
    // Without an object there is nothing to test, so the conditional line runs.
    const Case cases[] = {
        {"no owner", false, 0, {"scRec always", "scRec seen"},
         {{"always", nullptr}, {"seen", nullptr}}},
        {"drawn two frames ago", true, 98, {"scRec always", "scRec seen"},
         {{"always", &owner}, {"seen", &owner}}},
        {"drawn three frames ago", true, 97, {"scRec always"}, {{"always", &owner}}},
    };
    ASSERT_NE(load("Vis",
                   "StateController Vis {\n"
                   "    State S {\n"
                   "        In 0 \"scRec always\"\n"
                   "        In 0 \"scRec seen\" ifVisible\n"
                   "        Do [immediate] \"scRec always\"\n"
                   "        Do [immediate] \"scRec seen\" ifVisible\n"
                   "    }\n"
                   "}\n"),
              nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        owner.lastVisibleFrame = k.lastVisibleFrame;
        CBaseObject* object = k.hasOwner ? &owner : nullptr;
        CStateController* run = createStateController("Vis");
        run->SetState("S");
        run->Update(0.1f, object);
        EXPECT_EQ(takeQueuedTexts(), k.sequence);
        // Drops what the previous case recorded, so that only the trigger below is compared.
        g_ran.clear();
        // The same condition is now checked for Do lines. Skipping a line does not make the
        // trigger fail, so the result is true in every case.
        EXPECT_TRUE(run->Trigger("S", object, nullptr));
        EXPECT_EQ(g_ran, k.triggered);
        releaseStateController(run);
    }
}

// --- Triggers ----------------------------------------------------------------------------

TEST_F(StateControllerTest, ATriggerRunsItsDoListForItsObjectsAndPlayer) {
    // No state is ever set on this controller: a trigger finds its state by name and runs the Do
    // list whatever the current state is.
    CStateController* c = load("Trig",
                               "StateController Trig {\n"
                               "    State Fire {\n"
                               "        Do 0.5 \"scRec queued\"\n"
                               "        Do [immediate] \"scRec now\"\n"
                               "        DoTgt [immediate] \"scRec atTarget\"\n"
                               "        DoTgt 0 \"scRec queuedTarget\"\n"
                               "        DoL 0 \">scRec @Word@\"\n"
                               "        DoL 0 \"scRec @Word@\"\n"
                               "        Do [immediate] \"scRec $C_BINDING\"\n"
                               "    }\n"
                               "}\n");
    ASSERT_NE(c, nullptr);
    CBaseObject object, target;
    symSet("Word", "early");

    struct Case {
        const char*  name;
        CBaseObject* target;
        int          player;      // -1: the local player (Trigger)
        const char*  binding;
    };
    // The first case goes through Trigger(), which uses the local player, set to 2 below. The
    // second names player 3 itself. The binding text shows which player was in effect, since the
    // fixture had set the current binding to 0.
    const Case cases[] = {
        {"with a target, local player", &target, -1, "2"},
        {"without a target, player 3", nullptr, 3, "3"},
    };
    setNetLocalPlayerIndex(2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        g_ran.clear();
        // A missing target does not drop the DoTgt lines; they run, or are queued, with a null
        // target.
        const bool fired = k.player < 0 ? c->Trigger("Fire", &object, k.target)
                                        : stateTriggerForPlayer(c, "Fire", k.player, &object, k.target);
        EXPECT_TRUE(fired);
        EXPECT_EQ(g_ran, (std::vector<Ran>{{"now", &object}, {"atTarget", k.target},
                                           {k.binding, &object}}));
        symSet("Word", "late");   // the '>' line was expanded when queued
        EXPECT_EQ(takeQueued(), (std::vector<Queued>{
                                    {"scRec queued", 0.5f, &object, kPendingGameTime},
                                    {"scRec queuedTarget", 0.0f, k.target, kPendingGameTime},
                                    {"scRec early", 0.0f, &object, kPendingGameTime},
                                    {"scRec @Word@", 0.0f, &object, kPendingGameTime},
                                }));
        // Put back for the next case, whose '>' line must expand to "early" again.
        symSet("Word", "early");
    }

    // Both failures only return false: a state name that does not exist, and a null controller.
    EXPECT_FALSE(c->Trigger("Nothing", &object, nullptr));
    EXPECT_FALSE(stateTriggerForPlayer(nullptr, "Fire", 0, &object, nullptr));
}

TEST_F(StateControllerTest, CooldownsCountGameTime) {
    CStateController* c = load("Cool",
                               "StateController Cool {\n"
                               "    State Blocked {\n"
                               "        Cfg timeBlock 2\n"
                               "    }\n"
                               "    State Blocker {\n"
                               "        Cfg timeBlockOther Victim 3\n"
                               "    }\n"
                               "    State Victim {\n"
                               "        Cfg timeBlock 5\n"
                               "    }\n"
                               "}\n");
    ASSERT_NE(c, nullptr);
    struct Step {
        float       time;
        const char* trigger;
        bool        fires;
    };
    // Refused triggers must not extend a block. The one refused at 11 would otherwise block until
    // 13 and the trigger at 12.5 would fail. Likewise, if the refused Victim at 22 started its own
    // 5 seconds, it would still be blocked at 23.5.
    const Step steps[] = {
        {10.0f, "Blocked", true},
        {11.0f, "Blocked", false},
        {12.5f, "Blocked", true},    // blocks until 14.5
        {14.0f, "Blocked", false},
        {14.6f, "Blocked", true},
        // Blocker blocks Victim for 3 s; a later block never shortens one.
        {20.0f, "Blocker", true},    // Victim until 23
        {22.0f, "Victim",  false},
        {23.5f, "Victim",  true},    // Victim until 28.5 by its own block
        {24.0f, "Blocker", true},    // 27 would be earlier: 28.5 stays
        {28.0f, "Victim",  false},
        {29.0f, "Victim",  true},
        {29.5f, "Blocker", true},    // Blocker itself never cools down
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.trigger << " at " << s.time);
        // The times in the table have to rise, because each step moves the clock on from where the
        // previous one left it.
        gameTimeTo(s.time);
        EXPECT_EQ(c->Trigger(s.trigger, nullptr, nullptr), s.fires);
        // Looks inside once, after Blocked has fired a second time. There is still one entry, so
        // the block from 10 was renewed and not joined by another, and it ends at 12.5 + 2 = 14.5.
        if (s.time == 12.5f) {
            ASSERT_EQ(c->Cooldowns().size(), 1u);
            EXPECT_NEAR(c->Cooldowns()[0].until, 14.5f, 1e-4f);
        }
    }
}

TEST_F(StateControllerTest, TheDelayedTriggerFiresOnceAfterItsDelay) {
    CStateController* c = load("Later",
                               "StateController Later {\n"
                               "    State Ring {\n"
                               "        Do 0 \"scRec ring\"\n"
                               "    }\n"
                               "    State Other {\n"
                               "        Do 0 \"scRec other\"\n"
                               "    }\n"
                               "}\n");
    ASSERT_NE(c, nullptr);
    CBaseObject object;

    // The object given here is the one the trigger later runs for. The updates below pass null,
    // yet the queued line is aimed at this object.
    EXPECT_TRUE(c->SetDelayedTrigger("Ring", 0.5f, &object));
    c->Update(0.25f, nullptr);
    EXPECT_EQ(takeQueued(), std::vector<Queued>{});
    // 0.25 + 0.25 reaches the delay exactly, and that is enough to fire. The delay is used up by
    // the update steps; the game clock does not move in this test.
    c->Update(0.25f, nullptr);
    EXPECT_EQ(takeQueued(), (std::vector<Queued>{{"scRec ring", 0.0f, &object, kPendingGameTime}}));
    // Firing disarms the trigger, so further updates queue nothing.
    c->Update(0.25f, nullptr);
    EXPECT_EQ(takeQueued(), std::vector<Queued>{});

    // A new call replaces the armed one.
    c->SetDelayedTrigger("Other", 1.0f, nullptr);
    c->SetDelayedTrigger("Ring", 0.5f, nullptr);
    // Two seconds in all, long enough for the replaced trigger at 1 second to show up if it were
    // still armed, and for the new one to fire twice if it repeated.
    for (int i = 0; i < 4; ++i)
        c->Update(0.5f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec ring"});

    // A delay of 0 never fires.
    c->SetDelayedTrigger("Ring", 0.0f, nullptr);
    for (int i = 0; i < 4; ++i)
        c->Update(0.5f, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{});
}

// The controller must notice that the object was deleted while the trigger was waiting. It then
// still fires, with a null target in place of a dangling pointer.
TEST_F(StateControllerTest, ADelayedTriggerWhoseObjectWentAwayFiresWithout) {
    CStateController* c = load("Later",
                               "StateController Later {\n"
                               "    State Ring {\n"
                               "        Do 0 \"scRec ring\"\n"
                               "    }\n"
                               "}\n");
    ASSERT_NE(c, nullptr);
    auto* object = new CBaseObject;
    c->SetDelayedTrigger("Ring", 0.5f, object);
    delete object;
    c->Update(1.0f, nullptr);
    EXPECT_EQ(takeQueued(), (std::vector<Queued>{{"scRec ring", 0.0f, nullptr, kPendingGameTime}}));
}

// The state's only line triggers the same state again while it is still running. Nothing but the
// nesting limit ends this.
TEST_F(StateControllerTest, TriggersFiredFromImmediateLinesStopAtTheNestingLimit) {
    CStateController* c = load("Echo",
                               "StateController Echo {\n"
                               "    State Loop {\n"
                               "        Do [immediate] \"scTrigger Loop\"\n"
                               "    }\n"
                               "}\n");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->Trigger("Loop", nullptr, nullptr));
    // Each trigger that runs makes one call, and the last of these calls is refused. The number of
    // calls therefore equals the number of triggers running inside each other, the first one
    // included.
    EXPECT_EQ(g_triggerCalls, kStateTriggerMaxDepth);
    EXPECT_NE(lastConsoleReport().find("triggers already running"), std::string::npos)
        << lastConsoleReport();
    // The limit is on nesting only: the next trigger runs again.
    g_triggerCalls = 0;
    // Getting the same count again shows that the nesting count went back down when the first
    // chain unwound.
    EXPECT_TRUE(c->Trigger("Loop", nullptr, nullptr));
    EXPECT_EQ(g_triggerCalls, kStateTriggerMaxDepth);
}

// The first line destroys the controller while its Do list is being run. The second line still has
// to be queued, so the loop over the list must not depend on the instance after a line has run.
TEST_F(StateControllerTest, ALineThatReleasesTheControllerLetsTheRestRun) {
    const char* const text =
        "StateController Quit {\n"
        "    State Quit {\n"
        "        Do [immediate] \"scRelease\"\n"
        "        Do 0 \"scRec after\"\n"
        "    }\n"
        "    State Idle {\n"
        "        In 0 \"scRec idle\"\n"
        "    }\n"
        "}\n";
    ASSERT_NE(load("Quit", text), nullptr);
    EXPECT_TRUE(g_holder->Trigger("Quit", nullptr, nullptr));
    // Set to null by the release inside the line, which acts on this same variable.
    EXPECT_EQ(g_holder, nullptr);
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec after"});

    // The same from the delayed trigger inside an update.
    g_holder = createStateController("Quit");
    ASSERT_NE(g_holder, nullptr);
    // Gives the controller an In line that the coming update would otherwise queue, so that the
    // test can see whether the update goes on after the release.
    g_holder->SetState("Idle");
    g_holder->SetDelayedTrigger("Quit", 0.1f, nullptr);
    // The delay of 0.1 has passed within this step, so the trigger fires and the controller is
    // gone before the call returns.
    g_holder->Update(0.5f, nullptr);
    EXPECT_EQ(g_holder, nullptr);
    // "scRec idle" is missing on purpose: the delayed trigger comes before the sequence, and once
    // it has released the controller the update must stop without touching its members.
    EXPECT_EQ(takeQueuedTexts(), Texts{"scRec after"});
}

}  // namespace
