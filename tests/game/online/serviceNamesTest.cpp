// The three service-name tables read as a whole: no row is still marked as
// a stand-in (each was replaced by its owner), and the recordings that used
// to stand in for services are gone from the program's sources.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char* const kTables[] = {
    "game/online/serviceNames.h",
    "game/match/serviceNames.h",
    "TavoEngine/core/tavoServiceNames.h",
};

// The mark of a row whose owner has not replaced it yet.
constexpr const char* kStandInMark = "stand-in";

// The recordings that stood in for services; no source names them any more.
const char* const kRemovedRecordings[] = {"varnServicesLog", "onlineServicesLog", "matchHudLog"};

std::string readSource(const std::string& relative) {
    std::ifstream in(std::string(QUORVEL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct TableRow {
    int         line;
    std::string text;
};

// The rows of a table: its comment lines indented under a heading ("//"
// and at least two spaces). Prose ("// " and a word) and code are not rows.
std::vector<TableRow> tableRows(const std::string& text) {
    std::vector<TableRow> rows;
    size_t start = 0;
    int number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        ++number;
        if (line.compare(0, 4, "//  ") == 0 && line.find_first_not_of(' ', 2) != std::string::npos)
            rows.push_back({number, line});
        start = end + 1;
    }
    return rows;
}

std::string lowered(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Does `word` stand in `text` as a word of its own (no letter, digit or
// hyphen joined to it on either side)?
bool hasWord(const std::string& text, const std::string& word, const char* notAfter = nullptr) {
    auto joins = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_'; };
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        if (at > 0 && joins(text[at - 1])) continue;
        const size_t after = at + word.size();
        if (after < text.size() && joins(text[after])) continue;
        if (notAfter != nullptr) {
            const std::string before(notAfter);
            if (at >= before.size() && text.compare(at - before.size(), before.size(), before) == 0) continue;
        }
        return true;
    }
    return false;
}

// A row still marked a stand-in carries the mark (not the plural "stand-ins"
// of a description) and reads neither "landed" (a "not landed" does not
// count) nor "built".
bool markedStandIn(const std::string& row) {
    const std::string text = lowered(row);
    return hasWord(text, kStandInMark) && !hasWord(text, "landed", "not ") && !hasWord(text, "built");
}

TEST(ServiceNames, TheMarkIsReadFromRowsAlone) {
    struct Case {
        const char* line;
        bool        row;
        bool        marked;
    };
    const Case cases[] = {
        {"//     hudPublishPlayerList              =: stand-in", true, true},
        {"//     drawSelectRingDrop                mouseSteerAndDropRing: Stand-in", true, true},
        {"//     nthUnitTypeOutside                not landed: stand-in", true, true},
        {"//     drawSelectRingDrop                landed: mouseSteerAndDropRing", true, false},
        {"//   \"backend\": landed, game/online/backendCommand.h (the engine's stand-in", true, false},
        {"//   startRenderer                       resetGraphics (built; the stand-in is gone)", true, false},
        {"//                                       the record of the per-frame stand-ins below", true, false},
        {"//   CGfxStandInLog                      =", true, false},
        {"// until then the stand-in's name is the one to call", false, false},
        {"//", false, false},
        {"#include \"game/online/netClient.h\"", false, false},
    };
    for (const Case& c : cases) {
        const std::vector<TableRow> rows = tableRows(std::string("// heading\n") + c.line + "\n");
        ASSERT_EQ(rows.size(), c.row ? 1u : 0u) << c.line;
        if (c.row) {
            EXPECT_EQ(rows[0].line, 2) << c.line;
            EXPECT_EQ(markedStandIn(rows[0].text), c.marked) << c.line;
        }
    }
}

TEST(ServiceNames, NoRowIsStillAStandIn) {
    for (const char* table : kTables) {
        const std::string text = readSource(table);
        ASSERT_FALSE(text.empty()) << table << " could not be read";
        const std::vector<TableRow> rows = tableRows(text);
        EXPECT_GT(rows.size(), 50u) << table << ": the table's rows were not found";
        for (const TableRow& row : rows)
            if (markedStandIn(row.text))
                ADD_FAILURE() << table << ":" << row.line << " is still a stand-in: " << row.text;
    }
}

TEST(ServiceNames, TheRecordingsThatStoodInForServicesAreGone) {
    for (const char* tree : {"game", "TavoEngine"}) {
        const std::filesystem::path root = std::filesystem::path(QUORVEL_SOURCE_DIR) / tree;
        ASSERT_TRUE(std::filesystem::is_directory(root)) << root;
        int files = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
            if (!entry.is_regular_file()) continue;
            ++files;
            const std::string relative = std::filesystem::relative(entry.path(), QUORVEL_SOURCE_DIR).string();
            const std::string text = readSource(relative);
            for (const char* name : kRemovedRecordings)
                if (text.find(name) != std::string::npos)
                    ADD_FAILURE() << relative << " still names " << name;
        }
        EXPECT_GT(files, 50) << tree;
    }
}

}  // namespace
