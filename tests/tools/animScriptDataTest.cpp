// Animation scripts that the game's data starts on placed objects run inside
// the game tick and move their objects, so they must be started from paths
// every client runs alike and must read nothing local:
//   - started only by level objects ("anim" lines of a level's objects),
//     state controllers (outside "ifVisible" lines, which only the client
//     that sees the object runs) and animation events; never by menus,
//     sounds, key bindings or other scripts;
//   - no "$symbol" values (symbols are local) and no timed line that reads
//     the local binding slot ($C_BINDING);
//   - and every script named exists.
// The 3-D menu elements' scripts ("menu3d addAnimScript") run on the menu
// clock, never on placed objects: they are not looked at.
// The checks run over the shipped data, and over small fixtures that show
// each fault is caught.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;

struct DataFile {
    std::string path;   // relative to the source tree, '/' separated
    std::string text;
};

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Where a line of the file runs.
enum class Origin { level, stateController, animationSet, other };

Origin originOf(const std::string& path) {
    if (startsWith(path, "data/levels/")) return Origin::level;
    if (startsWith(path, "data/stateControllers/")) return Origin::stateController;
    if (startsWith(path, "data/modelSrc/animation/") || startsWith(path, "data/animation/"))
        return Origin::animationSet;
    return Origin::other;
}

struct Findings {
    std::set<std::string>    started;    // script names started on placed objects
    std::vector<std::string> faults;
};

// The script name an "addAnim" line starts (without folders), "" when the
// line is too short.
std::string addAnimScript(const std::string& line) {
    CConsoleArgs args(line);
    int at = 1;
    if (args.ArgIs(1, "toChild")) at = 3;
    if (!args.HasArgs(at + 1)) return "";
    std::string name = args.Arg(at);
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Every "addAnim" command in the text, with its line number: the rest of the
// line from the word, cut at a closing quote.
void scanStarts(const DataFile& file, Findings& out) {
    const Origin origin = originOf(file.path);
    size_t lineStart = 0;
    int    number    = 0;
    while (lineStart <= file.text.size()) {
        size_t end = file.text.find('\n', lineStart);
        if (end == std::string::npos) end = file.text.size();
        ++number;
        const std::string line = file.text.substr(lineStart, end - lineStart);
        const std::string folded = lower(line);
        const size_t comment = folded.find("//");
        size_t at = folded.find("addanim");
        const size_t menu3d = folded.find("menu3d");
        const bool menuElement = menu3d != std::string::npos && at != std::string::npos && menu3d < at;
        if (at != std::string::npos && !menuElement && (comment == std::string::npos || at < comment)) {
            std::string command = line.substr(at);
            const size_t quote = command.find('"');
            if (quote != std::string::npos) command.resize(quote);
            const std::string where = file.path + ":" + std::to_string(number);
            const bool tickPath = origin == Origin::level || origin == Origin::animationSet ||
                                  (origin == Origin::stateController && folded.find("ifvisible") == std::string::npos);
            if (!tickPath)
                out.faults.push_back(where + ": starts an animation script outside the game tick");
            const std::string name = addAnimScript(command);
            if (!name.empty()) out.started.insert(name);
        }
        lineStart = end + 1;
    }
}

// The "anim" lines of a level's objects.
void scanLevelObjects(const DataFile& file, Findings& out) {
    if (originOf(file.path) != Origin::level) return;
    CScriptFile script;
    script.OpenBuffer(file.text.data(), static_cast<int>(file.text.size()));
    while (script.NextLine()) {
        const CConsoleArgs& a = script.args;
        if (!a.ArgIs(0, "anim") || !a.HasArgs(2)) continue;
        for (int i = 1; i < a.tokenCount; ++i)
            if (!a.ArgIsNumber(i)) out.started.insert(a.Arg(i));
    }
}

// The faults of one script started on placed objects.
void checkScript(const std::string& name, const std::string& text, std::vector<std::string>& faults) {
    std::set<std::string> variables;
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    script.args.splitOnEquals = true;
    while (script.NextLine()) {
        const CConsoleArgs& a = script.args;
        const std::string where = name + ":" + std::to_string(script.lineNumber);
        if (a.NumArgsIs(4) && a.Arg(0)[0] == '$' && a.ArgIs(2, "to")) {
            variables.insert(lower(a.Arg(0)));
            continue;
        }
        if (a.ArgIs(0, "cmd")) {
            if (lower(a.GetLine()).find("c_binding") != std::string::npos)
                faults.push_back(where + ": a timed line reads the local binding slot");
            continue;
        }
        for (int i = 1; i < a.tokenCount; ++i) {
            std::string token = a.Arg(i);
            while (!token.empty() && token.back() == '{') token.pop_back();
            if (!token.empty() && token[0] == '$' && variables.count(lower(token)) == 0)
                faults.push_back(where + ": \"" + token + "\" reads a symbol");
        }
    }
}

// Runs every check over the files; scripts are looked up among them by
// "data/animScripts/" + name (+ ".txt").
std::vector<std::string> checkData(const std::vector<DataFile>& files) {
    Findings found;
    for (const DataFile& f : files) {
        scanStarts(f, found);
        scanLevelObjects(f, found);
    }
    for (const std::string& name : found.started) {
        std::string path = "data/animScripts/" + name;
        if (name.find('.') == std::string::npos) path += ".txt";
        const DataFile* script = nullptr;
        for (const DataFile& f : files)
            if (lower(f.path) == lower(path)) script = &f;
        if (script == nullptr) {
            found.faults.push_back(name + ": no such animation script");
            continue;
        }
        checkScript(name, script->text, found.faults);
    }
    return found.faults;
}

std::vector<DataFile> shippedData() {
    std::vector<DataFile> files;
    const fs::path root = fs::path(QUORVEL_SOURCE_DIR);
    for (const auto& entry : fs::recursive_directory_iterator(root / "data")) {
        if (!entry.is_regular_file()) continue;
        const std::string ext = lower(entry.path().extension().string());
        if (ext != ".txt" && ext != ".lvl") continue;
        files.push_back({fs::relative(entry.path(), root).generic_string(), test_packs::readTextFile(entry.path())});
    }
    return files;
}

TEST(AnimScriptData, ShippedScriptsOnPlacedObjectsAreLockstepSafe) {
    const std::vector<DataFile> files = shippedData();
    ASSERT_FALSE(files.empty());
    for (const std::string& fault : checkData(files)) ADD_FAILURE() << fault;
}

TEST(AnimScriptData, TheChecksCatchEachFault) {
    const DataFile ok     = {"data/animScripts/ok.txt", "$v = 1 to 2\nkf time 0 {\n scale = $v, $V, 1\n}\n"};
    const DataFile symbol = {"data/animScripts/sym.txt", "kf time 0 {\n scale = $mySize, 1, 1\n}\n"};
    const DataFile binding = {"data/animScripts/bind.txt", "kf time 0 {\n}\ncmd 0.5 \"echo $C_BINDING\"\n"};
    struct Case {
        const char*           what;
        std::vector<DataFile> files;
        size_t                faults;
    };
    const Case cases[] = {
        {"a level object", {{"data/levels/A.lvl", "WO Lamp {\n anim ok 1 0\n}\n"}, ok}, 0},
        {"a state controller", {{"data/stateControllers/S.txt", "Do [immediate] \"addAnim ok\"\n"}, ok}, 0},
        {"an animation event", {{"data/modelSrc/animation/W.txt", "e 0.5 consoleCmdSim \"addAnim toChild 1 x/ok\"\n"}, ok}, 0},
        {"a commented-out start", {{"data/gameScripts/MenuCmds.txt", "// addAnim missing\n"}}, 0},
        {"a state controller line for the seen object only",
         {{"data/stateControllers/S.txt", "Do [immediate] \"addAnim ok\" ifVisible\n"}, ok}, 1},
        {"a menu script", {{"data/gameScripts/MenuCmds.txt", "Menu x {\n addAnim ok\n}\n"}, ok}, 1},
        {"a 3-D menu element's script",
         {{"data/gameScripts/MenuCmdsBase.txt", "Script X {\n cmd \"menu3d addAnimScript E gone.txt\"\n}\n"}}, 0},
        {"a missing script", {{"data/levels/A.lvl", "WO Lamp {\n anim gone\n}\n"}}, 1},
        {"a symbol value", {{"data/levels/A.lvl", "WO Lamp {\n anim sym\n}\n"}, symbol}, 1},
        {"the binding slot", {{"data/levels/A.lvl", "WO Lamp {\n anim bind\n}\n"}, binding}, 1},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> faults = checkData(c.files);
        EXPECT_EQ(faults.size(), c.faults) << c.what << (faults.empty() ? "" : ": " + faults[0]);
    }
}

}  // namespace
