/*
 * Sets game symbols, has the builder turn them into replay info text, and lets the parser read
 * that text back into a CReplayInfo whose fields are compared with what went in. Refusals are
 * tested the other way round: one good text is damaged at a single spot per case, or cut short,
 * and the parser has to reject it. The last test takes the same path through a file on disk.
 * Symbols are global to the program, so a test sets them before it builds the text, and the
 * fixture puts the old values back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoVersion.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/replayInfo.h"
#include "TavoEngine/core/tavoStringBuilder.h"

namespace {

// The text reflects the symbols as they stand at this call, so Set has to come first. Returning a
// std::string copies the characters out before the local builder is destroyed.
std::string buildText(const char* mapName, bool online) {
    CStringBuilder b;
    buildReplayInfoText(b, mapName, online);
    return b.CStr();
}

// A function that returns a value cannot use ASSERT_TRUE, so a failed parse is recorded, with the
// text printed, and the caller goes on with whatever info holds.
CReplayInfo parseOk(const std::string& text) {
    CReplayInfo info;
    EXPECT_TRUE(parseReplayInfo(text.data(), text.size(), info)) << text;
    return info;
}

// A small, well-formed offline file used as the base of the damage cases.
const std::string kGoodFile =
    "version 16891\n"
    "localtime Mon Dec 14 08:38:30 2026\n"
    "map Canyon\n"
    "onlineGame no\n"
    "aiMask 62\n"
    "player 1 {\n"
    "  name Ada\n"
    "  army1 Goliath\n"
    "}\n"
    "player 2 {\n"
    "  pilot Rook\n"
    "}\n"
    "player 3 {\n}\n"
    "player 4 {\n}\n"
    "player 5 {\n}\n"
    "player 6 {\n}\n";

// Symbols live for the whole test program and cannot be deleted: the
// tests that set game symbols put back what was there before.
class ReplayInfoSymbols : public ::testing::Test {
protected:
    // The old value is saved before it is overwritten. A symbol that did not exist before stays
    // behind as an existing empty one, so no test may rely on the absence of a name that was
    // passed to Set.
    void Set(const char* name, const char* value) {
        std::string old;
        symGet(name, old);   // a missing symbol comes back as ""
        saved_.push_back({name, old});
        symSet(name, value);
    }
    void TearDown() override {
        // Runs backwards so that a name set twice ends at its first saved value: with "x" before
        // the test, then "a" and "b" set, the list holds "x", "a", and the restore writes "a" and
        // then "x".
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) symSet(it->name.c_str(), it->value.c_str());
    }
private:
    struct Saved { std::string name; std::string value; };
    std::vector<Saved> saved_;
};

// Changes the first occurrence only. A pattern that is not found fails the test, since the damage
// case would otherwise quietly parse the undamaged text.
std::string replaced(const std::string& text, const std::string& from, const std::string& to) {
    std::string out = text;
    const size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
}

}  // namespace

TEST(ReplayInfo, RenameTable) {
    struct Case { const char* in; const char* out; };
    // Lookup ignores case and needs the whole name: "Tan" and "TankHeavyX" come back unchanged
    // although "Tank" and "TankHeavy" have rows. An empty name stays empty.
    const Case cases[] = {
        {"TankHeavy", "Goliath"},   {"tankheavy", "Goliath"},      {"Tank", "Longhorn"},
        {"TankHeavyX", "TankHeavyX"}, {"Tan", "Tan"},               {"NoSuchUnit", "NoSuchUnit"},
        {"MoneyMakerU", "Ultimate MoneyMaker"}, {"RocketTruckU", "Ultimate Bucky"}, {"", ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(replayUnitWrittenName(c.in), c.out) << c.in;
    // Written names are unique, so every row maps back to its internal name.
    for (size_t i = 0; i < kReplayUnitNameCount; ++i)
        EXPECT_STREQ(replayUnitInternalName(kReplayUnitNames[i].written), kReplayUnitNames[i].internal);
}

TEST(ReplayInfo, SymbolLinesOnlyForExistingSymbols) {
    CStringBuilder b;
    // This name must not be set anywhere in the test program, because a symbol cannot be deleted
    // again. A refused line must also leave the builder empty, which is checked below.
    EXPECT_FALSE(appendSymbolLine(b, "aiMask", "replayInfoTest_absent", 0));
    EXPECT_FALSE(appendFormattedSymbolLine(b, "army1", "replayInfoTest_absent%d", 4, 2, kReplayUnitNames,
                                           kReplayUnitNameCount));
    EXPECT_STREQ(b.CStr(), "");

    // An existing symbol with an empty value still gets its line: the key, one blank and nothing
    // after it.
    symSet("replayInfoTest_empty", "");
    symSet("replayInfoTest_unit3", "ScorpionTank");
    EXPECT_TRUE(appendSymbolLine(b, "hyperMode", "replayInfoTest_empty", 0));
    // The 3 fills the "%d" and the 2 is the indent in blanks. With the rename table "ScorpionTank"
    // is written as "Gemini"; with a null table, as for "pet1", the raw value is written.
    EXPECT_TRUE(appendFormattedSymbolLine(b, "army2", "replayInfoTest_unit%d", 3, 2, kReplayUnitNames,
                                          kReplayUnitNameCount));
    EXPECT_TRUE(appendFormattedSymbolLine(b, "pet1", "replayInfoTest_unit%d", 3, 2, nullptr, 0));
    EXPECT_STREQ(b.CStr(), "hyperMode \n  army2 Gemini\n  pet1 ScorpionTank\n");
}

// The map line is the map name, folders and all, cut at its last '.' only;
// control characters become blanks.
TEST(ReplayInfo, MapNameCutAtItsLastDotOnly) {
    struct Case { const char* in; const char* out; };
    const Case cases[] = {
        {"Canyon.lvl", "Canyon"},         {"two.dots.lvl", "two.dots"},
        {"NoDot", "NoDot"},               {"levels/Deep.lvl", "levels/Deep"},
        {"maps/Two.Dots.lvl", "maps/Two.Dots"},
        {"my.maps/Flat", "my"},           {"a\tb.lvl", "a b"},
        {"", ""},
    };
    // Each name goes through the builder and the parser. In "my.maps/Flat" the last dot belongs to
    // the folder, so only "my" is left.
    for (const Case& c : cases) EXPECT_EQ(parseOk(buildText(c.in, false)).mapName, c.out) << c.in;

    // At most 63 characters are kept, then the cut at the last dot applies.
    const std::string longName = std::string(70, 'm') + ".lvl";
    // The name has 74 characters. The 63 that are kept hold no dot, so the cut removes nothing
    // more.
    EXPECT_EQ(parseOk(buildText(longName.c_str(), false)).mapName, std::string(63, 'm'));
}

TEST_F(ReplayInfoSymbols, OnlineRoundTrip) {
    Set("u_game", "1");
    Set("h_game", "0");
    Set("P_Name1", "Bea");
    // Player numbers in these symbol names count from 0: the 1 here means slot index 1, which the
    // text writes as "player 2".
    Set("PlayerVarn1", "Striker");
    Set("Flair2Custom1", "Stripes");
    Set("P_SelColorWithLev1", "7");
    // The army place counts from 0 in the symbol and from 1 in the text, so place 0 of player 1
    // becomes "army1"; in the same way QVP7P1 becomes "part8".
    Set("AS0P1", "TankHeavy");
    Set("AS1P1", "NoSuchUnit");
    Set("QVP7P1", "Booster");
    // A value with line breaks stays on its own line.
    Set("P_Name2", "evil\n}\nplayer 9 {");

    const std::string text = buildText("Canyon.lvl", true);
    // With start position 0, rfind can only match at the very front, so this is a prefix test. The
    // time itself changes from run to run and is only checked for not being empty.
    EXPECT_EQ(text.rfind("version " + std::to_string(kBuildNumber) + "\nlocaltime ", 0), 0u) << text;
    const CReplayInfo info = parseOk(text);
    EXPECT_EQ(info.version, kBuildNumber);
    EXPECT_FALSE(info.localTime.empty());
    EXPECT_TRUE(info.onlineGame);
    ASSERT_NE(info.Setting("ultimates"), nullptr);
    EXPECT_EQ(*info.Setting("ultimates"), "1");
    ASSERT_NE(info.Setting("hyperMode"), nullptr);
    EXPECT_EQ(*info.Setting("hyperMode"), "0");

    struct Want { int slot; const char* key; const char* value; };
    // The line breaks in the second player's name come back as blanks. Written raw, its "}" line
    // would close the block early and start a false one.
    const Want wants[] = {
        {1, "name", "Bea"},   {1, "quorvel", "Striker"},   {1, "flair2", "Stripes"}, {1, "color", "7"},
        {1, "army1", "Goliath"}, {1, "army2", "NoSuchUnit"}, {1, "part8", "Booster"},
        {2, "name", "evil } player 9 {"},
    };
    for (const Want& w : wants) {
        const std::string* value = info.PlayerValue(w.slot, w.key);
        ASSERT_NE(value, nullptr) << w.slot << " " << w.key;
        EXPECT_EQ(*value, w.value);
    }
    // The std::string on the right makes this compare the characters; two plain char pointers
    // would be compared by address.
    EXPECT_EQ(info.PlayerValue(1, "army1") ? replayUnitInternalName(info.PlayerValue(1, "army1")->c_str()) : "",
              std::string("TankHeavy"));
}

TEST_F(ReplayInfoSymbols, OfflineSlotsBeyondTheFirstHoldOnlyCosmetics) {
    // Offline, the local player is slot 0 and its name symbol carries no number.
    Set("P_Name", "LocalHero");
    Set("TeamColorWithLvl", "3");
    // Place 2 counted from 0 is "army3", and the rename table writes "Creeper" as "Boomer".
    Set("ArmySlot2Custom0", "Creeper");
    Set("Part1Local", "Wing");
    Set("Pet3Custom4", "Owl");
    Set("P_SelColorWithLev4", "9");   // online-only: not written offline
    Set("AS0P4", "Tank");

    const std::string text = buildText("Canyon.lvl", false);
    const CReplayInfo info = parseOk(text);
    EXPECT_FALSE(info.onlineGame);
    // A block is written even for a slot without values, because the parser refuses a text in
    // which a player is missing.
    for (int slot = 0; slot < kReplayInfoPlayerSlots; ++slot)
        EXPECT_NE(text.find("player " + std::to_string(slot + 1) + " {\n"), std::string::npos);

    ASSERT_NE(info.PlayerValue(0, "name"), nullptr);
    EXPECT_EQ(*info.PlayerValue(0, "name"), "LocalHero");
    ASSERT_NE(info.PlayerValue(0, "army3"), nullptr);
    EXPECT_EQ(*info.PlayerValue(0, "army3"), "Boomer");
    ASSERT_NE(info.PlayerValue(0, "color"), nullptr);
    ASSERT_NE(info.PlayerValue(0, "part1"), nullptr);
    ASSERT_NE(info.PlayerValue(4, "pet3"), nullptr);
    EXPECT_EQ(*info.PlayerValue(4, "pet3"), "Owl");
    for (int slot = 1; slot < kReplayInfoPlayerSlots; ++slot) {
        // Lines exist only for symbols that exist, so the exact count can vary and just an upper
        // limit is checked.
        EXPECT_LE(info.players[slot].size(), 10u);
        // Slot 4 has both online symbols set above, so finding either key here would mean that
        // online values leak into an offline text.
        EXPECT_EQ(info.PlayerValue(slot, "color"), nullptr);
        EXPECT_EQ(info.PlayerValue(slot, "army1"), nullptr);
    }
}

TEST(ReplayInfo, DamagedFilesAreRefused) {
    CReplayInfo good;
    // The base text has to parse first, or the refusals below would prove nothing about the
    // damage.
    ASSERT_TRUE(parseReplayInfo(kGoodFile.data(), kGoodFile.size(), good));
    EXPECT_EQ(good.mapName, "Canyon");
    ASSERT_NE(good.PlayerValue(0, "army1"), nullptr);

    struct Case { const char* what; std::string text; };
    // The NUL case passes its length of 3, since a string made from the bare literal would end at
    // the NUL. "\x1b" stands apart from "a" because the escape would otherwise take the "a" as one
    // more hex digit.
    const Case cases[] = {
        {"empty", ""},
        {"no version", replaced(kGoodFile, "version 16891\n", "")},
        {"bad version", replaced(kGoodFile, "version 16891", "version 16x91")},
        {"header order", replaced(kGoodFile, "map Canyon\nonlineGame no", "onlineGame no\nmap Canyon")},
        {"online word", replaced(kGoodFile, "onlineGame no", "onlineGame maybe")},
        {"NUL byte", replaced(kGoodFile, "Ada", std::string("A\0a", 3))},
        {"control character", replaced(kGoodFile, "Ada", "A\x1b" "a")},
        {"unknown setting", replaced(kGoodFile, "aiMask 62", "cheat 1")},
        {"repeated setting", replaced(kGoodFile, "aiMask 62\n", "aiMask 62\naiMask 63\n")},
        {"long setting", replaced(kGoodFile, "aiMask 62", "aiMask " + std::string(64, '6'))},
        {"map climbing out", replaced(kGoodFile, "map Canyon", "map ../../evil")},
        {"map climbing in a folder", replaced(kGoodFile, "map Canyon", "map maps/../evil")},
        {"map absolute", replaced(kGoodFile, "map Canyon", "map /etc/evil")},
        {"map empty folder", replaced(kGoodFile, "map Canyon", "map maps//evil")},
        {"map dot folder", replaced(kGoodFile, "map Canyon", "map ./evil")},
        {"map with backslash", replaced(kGoodFile, "map Canyon", "map a\\b")},
        {"map dot dot", replaced(kGoodFile, "map Canyon", "map ..")},
        {"player order", replaced(kGoodFile, "player 2 {", "player 3 {")},
        {"player missing", replaced(kGoodFile, "player 6 {\n}\n", "")},
        {"seventh player", kGoodFile + "player 7 {\n}\n"},
        {"unclosed block", replaced(kGoodFile, "  army1 Goliath\n}\n", "  army1 Goliath\n")},
        {"no indent", replaced(kGoodFile, "  name Ada", "name Ada")},
        {"unknown player key", replaced(kGoodFile, "  name Ada", "  credits 99999")},
        {"repeated player key", replaced(kGoodFile, "  name Ada\n", "  name Ada\n  name Bob\n")},
        {"offline army past slot 1", replaced(kGoodFile, "  pilot Rook", "  army1 Goliath")},
        {"long player value", replaced(kGoodFile, "Ada", std::string(256, 'a'))},
        {"trailing line", kGoodFile + "extra\n"},
    };
    for (const Case& c : cases) {
        CReplayInfo info;
        // A marker value: a refused parse must leave the caller's object as it was.
        info.mapName = "untouched";
        EXPECT_FALSE(parseReplayInfo(c.text.data(), c.text.size(), info)) << c.what;
        EXPECT_EQ(info.mapName, "untouched") << c.what;
    }

    // Every truncation is refused, including one that ends on a line break.
    for (size_t n = 0; n < kGoodFile.size(); ++n) {
        CReplayInfo info;
        // The longest cut drops only the final line break and is still refused, so the last line
        // must be ended too.
        EXPECT_FALSE(parseReplayInfo(kGoodFile.data(), n, info)) << "cut at " << n;
    }

    // Line breaks written as "\r\n" are accepted.
    std::string crlf;
    for (char c : kGoodFile) crlf += (c == '\n') ? std::string("\r\n") : std::string(1, c);
    CReplayInfo info;
    EXPECT_TRUE(parseReplayInfo(crlf.data(), crlf.size(), info));
    EXPECT_EQ(info.mapName, "Canyon");
}

TEST_F(ReplayInfoSymbols, WriteAndReadFile) {
    const std::string path = "replayInfoTest_001.replayInfo";
    // An earlier run that stopped at an ASSERT may have left the file behind, and reading that one
    // would hide a failed write.
    std::remove(path.c_str());
    Set("P_Name", "FileHero");
    ASSERT_TRUE(writeReplayInfoAs(path.c_str(), "File.Map.lvl", false));
    CReplayInfo info;
    ASSERT_TRUE(readReplayInfo(path.c_str(), info));
    EXPECT_EQ(info.mapName, "File.Map");
    ASSERT_NE(info.PlayerValue(0, "name"), nullptr);
    EXPECT_EQ(*info.PlayerValue(0, "name"), "FileHero");
    std::remove(path.c_str());

    // A folder that does not exist: nothing written, nothing read.
    const std::string missing = "replayInfoTest_noSuchFolder/replay002.replayInfo";
    EXPECT_FALSE(writeReplayInfoAs(missing.c_str(), "Canyon", false));
    EXPECT_FALSE(readReplayInfo(missing.c_str(), info));
    EXPECT_FALSE(writeReplayInfoAs("", "Canyon", false));

    // A file larger than any real one is refused before parsing.
    const std::string big = "replayInfoTest_big.replayInfo";
    // Binary mode keeps each line break one byte on platforms that would write two, so the file is
    // exactly one byte over the limit.
    FILE* file = std::fopen(big.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string filler(kReplayInfoMaxFileSize + 1, '\n');
    std::fwrite(filler.data(), 1, filler.size(), file);
    std::fclose(file);
    EXPECT_FALSE(readReplayInfo(big.c_str(), info));
    std::remove(big.c_str());
}
