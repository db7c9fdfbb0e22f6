// The README's table of default keys against the game's own binding files.
//
// The table ("| action | keyboard | pad | binding |") names keys and pad
// buttons in backticks, by the names of the key-name table
// (input/tavoKeyNames.h); a chord joins its keys with '+' (`Shift+Pause`,
// `PadLeftShoulder+PadRightShoulder`). Its last column names, in backticks,
// what those keys are bound to: an action of "bindings.txt" ("Move Up") or
// a console line of a chord or pad block ("gfx screenShot"). Text outside
// backticks ("left stick") is for the reader and not checked.
//
// A row holds when every key it names is bound, by the files as the engine
// loads them, to one of the row's bindings with exactly that chord, and
// every binding it names is reached by one of its keys.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoControllerBindings.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoPads.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

// Flattens the loaded default bindings into one list of key set, modifiers and bound text, then
// walks a Markdown table and checks its rows against that list. The fixture resets the registries,
// mounts the binding folder and loads it, and only then takes the list with loadedBindings(),
// which would otherwise find nothing to gather. keyTableProblems() depends on just the text and
// the list it is given, and it returns problems as strings instead of asserting. That lets one
// test demand no problems for the real README and the other demand a particular problem for
// made-up rows.
constexpr char kBindingFolder[] = "data/gameScripts/keyBindings";

// One way the default data binds keys: the keys held (modifiers apart),
// the modifiers, and one thing it does.
struct SBound {
    // A set, so a chord compares equal whichever of its keys is named first, while one key of a
    // two-key chord does not match it.
    std::set<int> keys;
    uint32_t      modifiers = 0;
    std::string   what;
};

// A text of blanks alone gives an empty string. '\r' counts as blank because std::getline leaves
// it at the end of a line when the text has CRLF line ends.
std::string trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return std::string();
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The lambda takes unsigned char because std::tolower is undefined for a negative char, which a
// non-ASCII byte of the README could be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The outer pipes are dropped before the split, so they add no cells of their own: "| fly | `W` |
// | `Move Up` |" gives "fly", "`W`", "" and "`Move Up`". The empty third cell is kept, since the
// caller counts four. A line that does not start with '|' gives no cells, which the caller takes
// as the end of the table.
std::vector<std::string> splitCells(const std::string& line) {
    std::vector<std::string> cells;
    std::string t = trim(line);
    if (t.size() < 2 || t.front() != '|') return cells;
    if (t.back() == '|') t.pop_back();
    std::stringstream in(t.substr(1));
    std::string cell;
    while (std::getline(in, cell, '|')) cells.push_back(trim(cell));
    return cells;
}

// Gives the texts between pairs of backticks in their order, so "left stick, `PadUp`" yields only
// "PadUp". A backtick without a partner ends the search, and the pairs before it still count.
std::vector<std::string> backticked(const std::string& cell) {
    std::vector<std::string> out;
    size_t at = 0;
    while ((at = cell.find('`', at)) != std::string::npos) {
        const size_t end = cell.find('`', at + 1);
        if (end == std::string::npos) break;
        out.push_back(cell.substr(at + 1, end - at - 1));
        at = end + 1;
    }
    return out;
}

// A chord's command may hold several console lines. Each non-empty one becomes an entry of its own
// with the same keys, so a row may name just one of them and still match.
void addLines(std::vector<SBound>& out, const std::set<int>& keys, uint32_t modifiers, const std::string& text) {
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (!line.empty()) out.push_back({keys, modifiers, line});
    }
}

// Everything the loaded default bindings bind.
std::vector<SBound> loadedBindings() {
    std::vector<SBound> out;
    for (int i = 0; i < inputActionCount(); ++i) {
        const CInputAction* action = inputAction(i);
        // Code 0 stands for an empty key slot and is skipped here and for the chords below.
        // Default keys of actions are recorded without modifiers, so `Shift+W` would not match an
        // action bound to W.
        for (const int code : action->defaultKeys)
            if (code != 0) out.push_back({{code}, 0, action->name});
    }
    for (const EChordList list : {EChordList::match, EChordList::global}) {
        for (const CChordBinding& chord : chordBindings(list)) {
            std::set<int> keys;
            for (const int code : chord.keys)
                if (code != 0) keys.insert(code);
            addLines(out, keys, chord.modifiers, chord.command);
        }
    }
    // Edit mode bindings, those not marked retail and those left without a key never enter the
    // list, so a README row that names one is reported as not bound. Pad commands are stored one
    // line per element already and need no addLines().
    auto addPad = [&](const CControllerBinding& b, const std::set<int>& keys) {
        if (b.editMode || !b.retail || keys.empty()) return;
        for (const std::string& line : b.commands) out.push_back({keys, 0, trim(line)});
    };
    const uint32_t flags[] = {kCBindPressed, kCBindReleased, kCBindPaused, kCBindNotPaused, kCBindEditMode};
    // Bindings are looked up by a word made of the button id and its flag bits, so each id is
    // tried with all 32 combinations of the five flags. A flag missing from the array would hide
    // the bindings that use it, and the README check would then call them unbound.
    for (int id = kCBindA; id <= kCBindRShoulderAnalog; ++id) {
        const int code = padKeyCode(controllerBindingPadButton(id));
        for (uint32_t mask = 0; mask < (1u << 5); ++mask) {
            uint32_t word = static_cast<uint32_t>(id);
            for (int bit = 0; bit < 5; ++bit)
                if (mask & (1u << bit)) word |= flags[bit];
            for (const CControllerBinding& b : controllerBindingsFor(word))
                addPad(b, code != 0 ? std::set<int>{code} : std::set<int>{});
        }
    }
    // Chords of several pad buttons come from a list of their own. Their codes go into one set, so
    // `PadLeftShoulder+PadRightShoulder` matches only an entry holding exactly those two.
    for (const CControllerBinding& b : multiPressControllerBindings()) {
        std::set<int> keys;
        for (const int id : b.buttons) {
            const int code = padKeyCode(controllerBindingPadButton(id));
            if (code != 0) keys.insert(code);
        }
        addPad(b, keys);
    }
    return out;
}

// The table's problems, one line each; none when it holds.
std::vector<std::string> keyTableProblems(const std::string& readme, const std::vector<SBound>& bound) {
    std::vector<std::string> problems;
    std::stringstream in(readme);
    std::string line;
    bool inTable = false;
    bool sawSeparator = false;
    int rows = 0;
    while (std::getline(in, line)) {
        const std::vector<std::string> cells = splitCells(line);
        // Everything before the header is passed over, other tables included. The header is
        // recognised by its four titles without regard to case.
        if (!inTable) {
            if (cells.size() == 4 && lower(cells[0]) == "action" && lower(cells[1]) == "keyboard" &&
                lower(cells[2]) == "pad" && lower(cells[3]) == "binding")
                inTable = true;
            continue;
        }
        if (cells.empty()) break;   // the table ends at its first line that is no row
        // The line after the header is taken to be the |---| separator without a look at its
        // content, so a table written without one would lose its first row here.
        if (!sawSeparator) {
            sawSeparator = true;
            continue;
        }
        ++rows;
        const std::string row = "row '" + (cells.empty() ? std::string() : cells[0]) + "'";
        if (cells.size() != 4) {
            problems.push_back(row + ": " + std::to_string(cells.size()) + " cells, not 4");
            continue;
        }
        // Keyboard and pad keys are checked alike from here on, so a row may leave either cell
        // empty but not both.
        std::vector<std::string> keys = backticked(cells[1]);
        for (const std::string& k : backticked(cells[2])) keys.push_back(k);
        const std::vector<std::string> wanted = backticked(cells[3]);
        if (keys.empty()) problems.push_back(row + ": names no key");
        if (wanted.empty()) problems.push_back(row + ": names no binding");
        std::set<std::string> reached;
        for (const std::string& token : keys) {
            std::set<int> held;
            uint32_t modifiers = 0;
            bool named = true;
            std::stringstream parts(token);
            std::string part;
            // Modifiers are told apart from held keys by keyModifierBit(): `Shift+Pause` gives the
            // Shift bit in modifiers and only Pause in held. A part without a key code rejects the
            // whole token.
            while (std::getline(parts, part, '+')) {
                const int code = keyCodeByName(trim(part).c_str());
                if (code == 0) {
                    named = false;
                    break;
                }
                if (keyModifierBit(code) != 0)
                    modifiers |= keyModifierBit(code);
                else
                    held.insert(code);
            }
            // A token of modifiers alone, such as `Shift`, leaves held empty and is reported in
            // the same way as an unknown name.
            if (!named || held.empty()) {
                problems.push_back(row + ": `" + token + "` is not a key name");
                continue;
            }
            bool found = false;
            std::string actual;
            // The search goes on after a match, because one key may do several things the row
            // names and each has to be marked as reached. The bound text is compared exactly, case
            // included. What the key really does is gathered in load order for the message.
            for (const SBound& b : bound) {
                if (b.keys != held || b.modifiers != modifiers) continue;
                actual += (actual.empty() ? "" : ", ") + b.what;
                if (std::find(wanted.begin(), wanted.end(), b.what) != wanted.end()) {
                    found = true;
                    reached.insert(b.what);
                }
            }
            if (!found)
                problems.push_back(row + ": `" + token + "` is not bound to the row's bindings" +
                                   (actual.empty() ? " (it is not bound at all)" : " (it does: " + actual + ")"));
        }
        // The other direction: with `W` as the only key, `Move Up` is reached but `Move Down`
        // beside it is not, so the row fails although its key is bound correctly.
        for (const std::string& w : wanted)
            if (!reached.count(w)) problems.push_back(row + ": no key of the row is bound to `" + w + "`");
    }
    if (!inTable) problems.push_back("no table with the header | action | keyboard | pad | binding |");
    else if (rows == 0) problems.push_back("the key table has no rows");
    return problems;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

class ReadmeKeyTable : public script_test::ScriptTest {
protected:
    // The registries are emptied before loading, so nothing bound by an earlier test can make a
    // row pass. bound_ holds strings of its own and does not depend on the registries afterwards.
    void SetUp() override {
        ScriptTest::SetUp();
        reset();
        // Every file of the binding folder, as the build packs it.
        script_test::Members members;
        const std::filesystem::path folder = std::filesystem::path(QUORVEL_SOURCE_DIR) / kBindingFolder;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            // The pack name is put together with '/' by hand, because the path of a directory
            // entry is absolute and may use another separator.
            const std::string name = std::string(kBindingFolder) + "/" + entry.path().filename().string();
            members.push_back({name, test_packs::sourceText(name)});
        }
        // A fatal failure inside the helper returns only from the helper. The macro makes SetUp
        // stop as well, instead of loading from packs that were not mounted.
        ASSERT_NO_FATAL_FAILURE(script_test::mountScripts(members));
        loadKeyBindings();
        loadControllerBindings(kControllerBindingsFile);
        bound_ = loadedBindings();
        // Without this check a failed load would show up as a long list of keys that are not
        // bound, hiding the cause.
        ASSERT_GT(inputActionCount(), 0) << "the bindings file did not load";
    }
    void TearDown() override {
        reset();
        ScriptTest::TearDown();
    }
    static void reset() {
        inputActionsResetForTest();
        keyBindingsResetForTest();
        controllerBindingsResetForTest();
    }
    std::vector<SBound> bound_;
};

TEST_F(ReadmeKeyTable, EveryKeyIsBoundAsTheRowSays) {
    const std::string readme = test_packs::sourceText("README.md");
    // An empty text is caught first, since it would otherwise be reported as a README without the
    // table.
    ASSERT_FALSE(readme.empty()) << "README.md not found";
    const std::vector<std::string> problems = keyTableProblems(readme, bound_);
    EXPECT_TRUE(problems.empty()) << joined(problems);
}

// The check itself: rows that drifted from the data are caught, rows that
// hold pass, against the same default bindings.
TEST_F(ReadmeKeyTable, DriftIsCaught) {
    const std::string header = "| action | keyboard | pad | binding |\n|---|---|---|---|\n";
    struct Case {
        const char* name;
        const char* rows;
        const char* problem;   // a part of the first problem; null: none
    };
    // The rows rely on the real default data, so changing a default key may mean changing a case
    // here. Only the first problem is compared: the `F12` row also yields "no key of the row is
    // bound to `exit`", but after the expected message. The `Space` text has no closing bracket,
    // so further bindings of that key may follow Trigger Action.
    const Case cases[] = {
        {"plain keys and pad buttons", "| fly | `W` `S` | left stick, `PadUp` | `Move Up` `Move Down` |\n", nullptr},
        {"a chord with a modifier", "| play on | `Shift+Pause` | | `pausegame 0` |\n", nullptr},
        {"a pad chord", "| shot | | `PadLeftShoulder+PadRightShoulder` | `gfx screenShot` |\n", nullptr},
        {"a pad block by its button", "| menu | | `PadStart` | `menucmd PauseShow` |\n", nullptr},
        {"key names ignore case", "| fly | `w` | `padup` | `Move Up` |\n", nullptr},
        {"a key bound to something else", "| fire | `Space` | | `Auto Attack` |\n",
         "`Space` is not bound to the row's bindings (it does: Trigger Action"},
        {"a key bound to nothing", "| quit | `F12` | | `exit` |\n", "(it is not bound at all)"},
        {"a key that does not exist", "| fly | `Wee` | | `Move Up` |\n", "`Wee` is not a key name"},
        {"the chord's modifier missing", "| play on | `Pause` | | `pausegame 0` |\n", "`Pause` is not bound"},
        {"a modifier too many", "| pause | `Shift+Print` | | `gfx screenShot` |\n", "`Shift+Print` is not bound"},
        {"one button of a pad chord", "| shot | | `PadLeftShoulder` | `gfx screenShot` |\n", "`PadLeftShoulder`"},
        {"a binding no key reaches", "| fly | `W` | | `Move Up` `Move Down` |\n",
         "no key of the row is bound to `Move Down`"},
        {"a row without keys", "| chat | Enter | | `Move Up` |\n", "names no key"},
        {"a row without bindings", "| fly | `W` | | Move Up |\n", "names no binding"},
        {"a row with a cell missing", "| fly | `W` | `Move Up` |\n", "3 cells, not 4"},
    };
    for (const Case& c : cases) {
        // Text stands before and after the table so that finding the header and stopping at the
        // blank line are exercised too.
        const std::vector<std::string> problems = keyTableProblems("# Keys\n\n" + header + c.rows + "\nAfter.\n", bound_);
        if (c.problem == nullptr) {
            EXPECT_TRUE(problems.empty()) << c.name << ":\n" << joined(problems);
        } else {
            ASSERT_FALSE(problems.empty()) << c.name;
            EXPECT_NE(problems.front().find(c.problem), std::string::npos) << c.name << ":\n" << joined(problems);
        }
    }
    // Neither text has a row to check, and both must still fail, or a README whose table was lost
    // would pass.
    EXPECT_FALSE(keyTableProblems("# No table here\n", bound_).empty());
    EXPECT_FALSE(keyTableProblems(header + "\n", bound_).empty()) << "a table without rows";
}

}  // namespace
