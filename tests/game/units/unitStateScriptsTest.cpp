// The units' state scripts (data/stateControllers/Unit*.txt): they parse
// cleanly, every unit record names one that exists, the lines that change
// the match are queued from triggers the tick fires on every client (never
// from a "_Me" state, never behind "ifVisible" or a local-player
// condition), and the triggers the units' code relies on do what the code
// expects of them.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoStateController.h"
#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchCommands.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;

// Words of "if" conditions that hold on one client only.
const char* const kLocalConditions[] = {"localId", "spectatorOrlocalId"};

// Mounts the real script files from the source tree, so the tests parse the shipped data and not
// samples. unitScripts keeps the names of the Unit* files for the first test to walk. Controller
// definitions are cached, so the cache is emptied before the mount and again on the way out;
// otherwise a definition parsed for one test could answer for the same name in another.
class UnitStateScripts : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        stateControllerCacheClear();
        const fs::path root(QUORVEL_SOURCE_DIR);
        test_packs::Members members;
        for (const fs::directory_entry& entry : fs::directory_iterator(root / "data/stateControllers")) {
            const std::string file = entry.path().filename().string();
            // The iterator lists only the top level of the folder, so scripts in subfolders are
            // not picked up.
            if (!entry.is_regular_file() || entry.path().extension() != ".txt")
                continue;
            members.push_back({"data/stateControllers/" + file,
                               test_packs::sourceText("data/stateControllers/" + file)});
            // rfind from position 0 can match only at the start, so this is a prefix test:
            // "UnitMine.txt" passes, "MyUnit.txt" does not. The stem "UnitMine" is the name
            // getStateControllerDef takes.
            if (file.rfind("Unit", 0) == 0)
                unitScripts.push_back(entry.path().stem().string());
        }
        script_test::mountScripts(members);
    }
    void TearDown() override {
        stateControllerCacheClear();
        ScriptTest::TearDown();
    }
    std::vector<std::string> unitScripts;
};

// Compares token by token over the whole line, not only after an "if", so one of the words used as
// a plain argument counts as well.
bool hasLocalCondition(const std::string& line) {
    CConsoleArgs args;
    args.TokenizeStr(line.c_str());
    for (int i = 0; i < args.tokenCount; ++i) {
        for (const char* word : kLocalConditions) {
            if (args.ArgIs(i, word))
                return true;
        }
    }
    return false;
}

// The length is checked first because the subtraction is unsigned: "Me" against "_Me" would wrap
// round to a huge offset and compare would throw.
bool endsWith(const std::string& text, const char* end) {
    const std::string tail(end);
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(UnitStateScripts, MatchChangingLinesRunFromTheTickOnEveryClient) {
    ASSERT_FALSE(unitScripts.empty());
    int changing = 0;
    for (const std::string& name : unitScripts) {
        SCOPED_TRACE(name);
        // Taken before the definition is fetched, since the fetch is what parses the script; a
        // report made while parsing then shows as a higher count.
        const int reportsBefore = consoleReportCount();
        const auto def = getStateControllerDef(name.c_str());
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(consoleReportCount(), reportsBefore) << lastConsoleReport();
        for (const auto& entry : def->states) {
            const GameStateBlock& state = *entry.second;
            // The lists are walked by address, which avoids copying them and lets the next line
            // tell the do list from the other two.
            for (const auto* list : {&state.inSequence, &state.outSequence, &state.doList}) {
                const bool doList = list == &state.doList;
                for (const CStateCommand& command : *list) {
                    if (!lineMayChangeMatch(command.text.c_str()))
                        continue;
                    ++changing;
                    SCOPED_TRACE(state.name + ": " + command.text);
                    EXPECT_FALSE(endsWith(state.name, "_Me"));
                    EXPECT_EQ(command.conditionFlags & kStateCmdIfVisible, 0);
                    EXPECT_FALSE(hasLocalCondition(command.text));
                    // Queued, so it runs at the end of the tick.
                    if (doList) {
                        // Asked of the do list alone; a match-changing line in an in or out
                        // sequence may be immediate and still pass.
                        EXPECT_EQ(command.modeFlags & kStateCmdImmediate, 0);
                    }
                }
            }
        }
    }
    // The checks above run only for lines lineMayChangeMatch picks out. If it picked none, the
    // test would pass without having looked at anything.
    EXPECT_GT(changing, 0) << "the check saw the lines that change the match";
}

TEST_F(UnitStateScripts, TheTriggersTheCodeReliesOnAreThere) {
    struct Case {
        const char* script;
        const char* state;
        const char* line;      // the match-changing line it queues; null: none
        bool        paced;     // a time block paces it
    };
    const Case cases[] = {
        {"UnitMine", "MineTriggered", "kill mine", false},
        {"UnitMine", "MineCrushed", "kill crushed", false},
        {"UnitKamikaze", "Kamikazee", "kill kamikazee", true},
        {"UnitMoneyMaker", "Tick", nullptr, true},
        {"UnitXPMaker", "Tick", nullptr, true},
        {"UnitInterest", "Tick", nullptr, true},
        {"UnitCreepSpawner", "Tick", "debrisOnSelf_a31pfnn", true},
        {"UnitFortRepair", "FortRepairing", nullptr, false},
        {"UnitFortRepair", "FortRepaired", nullptr, false},
        {"UnitFortRepair", "OutpostSupported", nullptr, false},
        {"UnitFortRepair", "FortOutOfRange", nullptr, false},
        {"UnitSupply", "RetractSupply", nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + c.state);
        const auto def = getStateControllerDef(c.script);
        ASSERT_NE(def, nullptr);
        const GameStateBlock* state = def->FindState(nameHash(c.state));
        ASSERT_NE(state, nullptr);
        // Compared both ways: a state listed as unpaced fails if someone gives it a time block,
        // just as a paced one fails without it.
        EXPECT_EQ(state->timeBlock > 0.0f, c.paced);
        // With no line to look for, the search counts as done from the start, and each command of
        // the do list then goes to the check that it leaves the match alone.
        bool found = c.line == nullptr;
        for (const CStateCommand& command : state->doList) {
            // A prefix match, so "kill mine" also accepts a line with more words after it.
            // Commands that do not match must not change the match, so a second, unlisted change
            // in the same state fails here.
            if (c.line != nullptr && command.text.rfind(c.line, 0) == 0)
                found = true;
            else
                EXPECT_FALSE(lineMayChangeMatch(command.text.c_str())) << command.text;
        }
        EXPECT_TRUE(found);
    }

    // The values the code reads from the scripts.
    const struct {
        const char* script;
        const char* key;
    } values[] = {{"UnitMoneyMaker", "Earn"}, {"UnitXPMaker", "Earn"}, {"UnitFortRepair", "RepairRate"},
                  {"UnitSupply", "repairAudio"}};
    for (const auto& v : values) {
        SCOPED_TRACE(std::string(v.script) + " " + v.key);
        CStateController* controller = createStateController(v.script);
        ASSERT_NE(controller, nullptr);
        const uint32_t key = nameHash(v.key);
        int   earn = 0;
        float rate = 0.0f;
        // The key is tried as an int, then as a float, then as a string. A number has to be above
        // zero to count, while a string only has to be there.
        const bool present = (controller->GetDataInt(key, earn) && earn > 0) ||
                             (controller->GetDataFloat(key, rate) && rate > 0.0f) ||
                             controller->GetDataStringPtr(key) != nullptr;
        EXPECT_TRUE(present);
        // Pairs with the create above. The assert between them leaves early only on null, when
        // there is nothing to release.
        releaseStateController(controller);
    }
}

// Every "StateController" a unit record names is a controller file there is.
TEST_F(UnitStateScripts, EveryUnitRecordNamesAControllerThatExists) {
    // Reads the source text directly, line by line, so no unit types have to be loaded for this
    // test.
    std::istringstream records(test_packs::sourceText("data/gameScripts/WorldObjects/units.txt"));
    std::string line;
    int named = 0;
    while (std::getline(records, line)) {
        CConsoleArgs args;
        args.TokenizeStr(line.c_str());
        // Only lines of the form "set StateController <name>" are of interest; one without a name
        // is skipped rather than failed.
        if (!args.ArgIs(0, "set") || !args.ArgIs(1, "StateController") || !args.HasArgs(3))
            continue;
        ++named;
        EXPECT_NE(getStateControllerDef(args.Arg(2)), nullptr) << args.Arg(2);
    }
    // Guards against a changed file layout that would leave the loop with nothing to check.
    EXPECT_GT(named, 0);
}

}  // namespace
