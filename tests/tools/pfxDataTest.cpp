// The "pfx" lines of the game's state controllers: each names a sub-command
// the command knows with the arguments it reads, effect records that the
// particle data defines and skeleton nodes that the game's models have, so
// that no line silently does nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(QUORVEL_SOURCE_DIR) / "data";

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Every line of a text, tokenised as the game reads its scripts.
template <typename Fn>
void eachLine(const fs::path& file, Fn fn) {
    const std::string text = test_packs::readTextFile(file);
    CScriptFile script;
    script.OpenBuffer(text.data(), static_cast<int>(text.size()));
    while (script.NextLine()) fn(script.args);
}

// "set Name X" of the particle records.
std::set<std::string> effectRecords() {
    std::set<std::string> out;
    eachLine(kData / "gameScripts" / "rdb_particleData.txt", [&](const CConsoleArgs& a) {
        if (!a.ArgIs(0, "set")) return;
        for (int i = 1; i + 1 < a.tokenCount; ++i)
            if (a.ArgIs(i, "Name")) out.insert(a.Arg(i + 1));
    });
    return out;
}

// "node X" of every model description.
std::set<std::string> modelNodes() {
    std::set<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(kData / "modelSrc")) {
        if (!entry.is_regular_file() || entry.path().extension() != ".amfdesc") continue;
        eachLine(entry.path(), [&](const CConsoleArgs& a) {
            if (a.ArgIs(0, "node") && a.HasArgs(2)) out.insert(a.Arg(1));
        });
    }
    return out;
}

struct PfxLine {
    std::string where;
    std::string text;
};

// The quoted console lines of the state controllers that run "pfx".
std::vector<PfxLine> controllerPfxLines() {
    std::vector<PfxLine> out;
    for (const auto& entry : fs::directory_iterator(kData / "stateControllers")) {
        eachLine(entry.path(), [&](const CConsoleArgs& a) {
            for (int i = 0; i < a.tokenCount; ++i) {
                const CConsoleArgs inner(a.Arg(i));
                if (inner.tokenCount > 1 && inner.ArgIs(0, "pfx"))
                    out.push_back({entry.path().filename().string(), a.Arg(i)});
            }
        });
    }
    return out;
}

}  // namespace

TEST(PfxData, ControllerLinesNameKnownSubCommandsRecordsAndNodes) {
    const std::set<std::string> records = effectRecords();
    const std::set<std::string> nodes = modelNodes();
    ASSERT_TRUE(records.count("Smoke")) << "the particle data was not read";
    ASSERT_TRUE(nodes.count("bone_platform")) << "the model descriptions were not read";

    // Sub-command: the node argument's position (0 for none) and the token
    // counts it reads in full.
    struct Shape {
        int              node;
        std::set<int>    counts;
    };
    const std::map<std::string, Shape> shapes = {
        {"bone", {3, {4, 7, 11}}},           {"boneifvis", {3, {4, 7, 11}}},
        {"bonelocal", {3, {4, 7, 11}}},      {"bonelocalifvis", {3, {4, 7, 11}}},
        {"bonespawn", {3, {4, 7}}},          {"bonespawnifvis", {3, {4, 7}}},
        {"worldspawn", {0, {3, 6}}},         {"remove", {0, {2, 3}}},
        {"lastspawn", {0, {2}}},
    };

    const std::vector<PfxLine> lines = controllerPfxLines();
    std::set<std::string> used;
    for (const PfxLine& l : lines) {
        SCOPED_TRACE(l.where + ": " + l.text);
        const CConsoleArgs a(l.text);
        const auto shape = shapes.find(lower(a.Arg(1)));
        ASSERT_NE(shape, shapes.end()) << "not a sub-command of pfx";
        used.insert(shape->first);
        EXPECT_TRUE(shape->second.counts.count(a.tokenCount)) << a.tokenCount << " tokens";
        if (shape->first != "remove" && shape->first != "lastspawn" && a.HasArgs(3)) {
            const CConsoleArgs names(a.Arg(2));
            EXPECT_GT(names.tokenCount, 0);
            for (int i = 0; i < names.tokenCount; ++i) EXPECT_TRUE(records.count(names.Arg(i))) << names.Arg(i);
        }
        if (shape->second.node > 0 && a.HasArgs(shape->second.node + 1)) {
            EXPECT_TRUE(nodes.count(a.Arg(shape->second.node))) << "no model has the node " << a.Arg(shape->second.node);
        }
    }
    // The shipped effects: smoke on the structures' nodes, and weapon
    // smoke on the units' and the craft's guns.
    EXPECT_TRUE(used.count("bone")) << "no structure smokes on a node";
    EXPECT_TRUE(used.count("boneifvis")) << "no weapon smokes at its node";
}
