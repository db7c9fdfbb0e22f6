// The projectile effect table: the names the record scripts' value map
// gives it, the reader of the effects file (headers, keys, separators, bad
// blocks), the index check, and the shipped data.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "game/units/projEffects.h"
#include "tests/support/testPacks.h"

namespace {

using Strings = std::vector<std::string>;

// Position carries the meaning: entry i is the name of effect i, starting with "None" at 0. The
// tests below also use bare indices, such as 2 for "TankShell" and 9 for "Rocket", so inserting or
// moving a name shifts them all.
const Strings kNames = {"None",           "Default",          "TankShell",
                        "TurretShell",    "ChainGunTurretShell", "FlakTurretShell",
                        "ArmorCarShell",  "LightInf",         "Missile",
                        "Rocket",         "InfRocket",        "QuorvelMissle",
                        "QuorvelBomb",    "QuorvelUnitBomb",  "QuorvelUnitBombJuly4th",
                        "QuorvelUnitBombHalloween", "QuorvelSwordProj", "ShotDownMissile",
                        "AegisShotDownMissile", "Artillery"};

// The mounted packs, the effect table, the value maps and the console reports are all global
// state. They are cleared before and after each test, so no test depends on what an earlier one
// loaded or reported.
class ProjEffects : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }

    // Static and callable in the middle of a test: tests that load several files in turn call it
    // between loads to get back to the state with no pack, no names and a report count of zero.
    static void reset() {
        unmountAllPacks();
        projEffectsResetForTest();
        recordScriptReset();
        clearConsoleReports();
    }

    // The value map as the shipped record scripts define it: their
    // "valueMap ProjEffect" lines, run on a scratch root.
    static void defineShippedNames() {
        const std::string text = test_packs::sourceText("data/gameScripts/rdb_VarnData.txt");
        // A fatal assertion in a helper only returns from the helper. The callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that the test itself stops too.
        ASSERT_FALSE(text.empty());
        CRecord root;
        CScriptFile file;
        file.OpenBuffer(text.data(), static_cast<int>(text.size()));
        while (file.NextLine()) {
            // Only the lines that define this one value map are run; everything else in the script
            // is stepped over. The map outlives the scratch root, since the tests look it up after
            // this function has returned.
            if (file.args.ArgIs(0, "valueMap") && file.args.ArgIs(1, kProjEffectValueMap)) {
                ASSERT_TRUE(recordRunCommand(&root, file.args, &file)) << file.args.GetLine();
            }
        }
    }

    // Fills the map straight from kNames, so the reader tests do not depend on the shipped
    // scripts. Assigning replaces the old content, which lets loadText run twice in one test
    // without doubling the names.
    static void defineNames() {
        CValueMap* names = recordGetValueMap(kProjEffectValueMap, true);
        names->assign(kNames.begin(), kNames.end());
    }

    // The names must be in place before the load, because the table gets its size and its header
    // names from the value map. This does not reset anything first, so a second call loads over
    // the table of the first.
    static void loadText(const std::string& text) {
        defineNames();
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kProjectileEffectsFile, text}}));
        loadProjectileEffects();
    }

    // True when every field still has its empty or zero value. A field added to the definition has
    // to be added here as well, or the tests for untouched entries will not notice when it is
    // filled.
    static bool silent(const CProjEffectDef& def) {
        return def.targetImpactSound.empty() && def.envImpactSound.empty() && def.terminationParticles.empty() &&
               def.impactParticles.empty() && def.impactSpawn.empty() && def.spin == 0.0f && def.decal == 0;
    }
};

TEST_F(ProjEffects, TheRecordScriptsNameTheTwentyEffectsInTableOrder) {
    ASSERT_NO_FATAL_FAILURE(defineShippedNames());
    const CValueMap* names = recordGetValueMap(kProjEffectValueMap, false);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(*names, kNames);

    // The indices the code sets by number.
    const struct {
        int         index;
        const char* name;
    } kByNumber[] = {
        {kProjEffectDefault, "Default"},
        {kProjEffectLightInf, "LightInf"},
        {kProjEffectMissile, "Missile"},
        {kProjEffectQuorvelMissle, "QuorvelMissle"},
        {kProjEffectQuorvelBomb, "QuorvelBomb"},
        {kProjEffectQuorvelUnitBomb, "QuorvelUnitBomb"},
        {kProjEffectUnitBombJuly4th, "QuorvelUnitBombJuly4th"},
        {kProjEffectUnitBombHalloween, "QuorvelUnitBombHalloween"},
        {kProjEffectShotDownMissile, "ShotDownMissile"},
        {kProjEffectAegisShotDownMissile, "AegisShotDownMissile"},
        {kProjEffectArtillery, "Artillery"},
    };
    // The lookup uses at(), so a constant beyond the end of the list throws and fails the test
    // instead of reading past the names.
    for (const auto& c : kByNumber)
        EXPECT_EQ(kNames.at(static_cast<size_t>(c.index)), c.name);
}

// Block headers: the first word is only a label, the name is compared
// without regard to case.
TEST_F(ProjEffects, TheHeaderNamePicksTheEntryInAnyCase) {
    const struct {
        const char* header;
        int         entry;
    } kCases[] = {
        {"ProjEffect Missile {", kProjEffectMissile},
        {"Whatever missile {", kProjEffectMissile},
        {"ProjEffect ARTILLERY {", kProjEffectArtillery},
        {"x none {", kProjEffectNone},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.header);
        // Each case needs a table of its own; the reset also drops the pack of the previous case,
        // so the file found is the one mounted here.
        reset();
        ASSERT_NO_FATAL_FAILURE(loadText(std::string(c.header) + "\n\tspin 90\n}\n"));
        ASSERT_EQ(projEffectCount(), 20);
        // All twenty entries are looked at, not just the expected one, so a header that filled a
        // second entry or the wrong one would show.
        for (int i = 0; i < projEffectCount(); ++i)
            EXPECT_EQ(projEffectAt(i).spin, i == c.entry ? 90.0f : 0.0f) << i;
    }
}

TEST_F(ProjEffects, EveryKeyFillsItsField) {
    ASSERT_NO_FATAL_FAILURE(loadText("ProjEffect TankShell {\n"
                                     "\ttargetImpactSound Shell_HitUnit\n"
                                     "\tENVIMPACTSOUND Shell_HitGround\n"
                                     "\tterminationParticles Shell_Fizzle\n"
                                     "\timpactParticles = Shell_Burst, Shell_Dust\n"
                                     "\timpactSpawn \"4 0.2 0.1 1 1 5 2 Chunk /nocol\"\n"
                                     "\tspin=270.5\n"
                                     "\tdecal ScorchTank\n"
                                     "}\n"));
    // Index 2 is "TankShell" in kNames, the name in the block header above.
    const CProjEffectDef& def = projEffectAt(2);
    EXPECT_EQ(def.targetImpactSound, "Shell_HitUnit");
    EXPECT_EQ(def.envImpactSound, "Shell_HitGround");
    EXPECT_EQ(def.terminationParticles, "Shell_Fizzle");
    EXPECT_EQ(def.impactParticles, (Strings{"Shell_Burst", "Shell_Dust"})) << "'=' and ',' separate";
    EXPECT_EQ(def.impactSpawn, Strings{"4 0.2 0.1 1 1 5 2 Chunk /nocol"}) << "a quoted text is one description";
    EXPECT_EQ(def.spin, 270.5f);
    // The decal is kept as a hash of its name taken without regard to case, so "ScorchTank" in the
    // file equals the hash of "scorchtank" here.
    EXPECT_EQ(def.decal, nameHashNoCase("scorchtank"));
    // No report also shows that the key written in capitals, the '=' after a key and the quoted
    // text were all accepted as valid input.
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
}

// A second line of a key: single values are replaced, lists grow.
TEST_F(ProjEffects, AKeyGivenTwiceReplacesOrAppends) {
    ASSERT_NO_FATAL_FAILURE(loadText("ProjEffect Rocket {\n"
                                     "\ttargetImpactSound First\n"
                                     "\ttargetImpactSound Second\n"
                                     "\timpactParticles A\n"
                                     "\timpactParticles B C\n"
                                     "\tspin 1\n"
                                     "\tspin 2\n"
                                     "}\n"));
    // Index 9 is "Rocket" in kNames.
    const CProjEffectDef& def = projEffectAt(9);
    EXPECT_EQ(def.targetImpactSound, "Second");
    // The order is kept across lines: "A" from the first line comes before "B" and "C" from the
    // second.
    EXPECT_EQ(def.impactParticles, (Strings{"A", "B", "C"}));
    EXPECT_EQ(def.spin, 2.0f);
}

// What the reader does not know is reported and skipped; a block of an
// unknown name is not read, but its lines are met one by one (a key in it
// with a trailing brace would open nothing).
TEST_F(ProjEffects, UnknownNamesAndKeysAreReportedAndSkipped) {
    ASSERT_NO_FATAL_FAILURE(loadText("ProjEffect Laser {\n"
                                     "\tspin 45\n"
                                     "}\n"
                                     "stray line\n"
                                     "ProjEffect Default {\n"
                                     "\tcolour red\n"
                                     "\tspin\n"
                                     "\tspin 30\n"
                                     "}\n"
                                     "ProjEffect Missile {\n"
                                     "\tspin 60\n"));
    // The five are "ProjEffect Laser {", its "spin 45", its "}", then "stray line" and "colour
    // red". The bare "spin" and the missing last brace add nothing to the count, so both pass
    // without a report.
    EXPECT_EQ(consoleReportCount(), 5) << "the unknown block's three lines, the stray line, the unknown key";
    for (int i = 0; i < projEffectCount(); ++i) {
        SCOPED_TRACE(i);
        if (i == kProjEffectDefault)
            EXPECT_EQ(projEffectAt(i).spin, 30.0f) << "a key without a value is skipped";
        else if (i == kProjEffectMissile)
            EXPECT_EQ(projEffectAt(i).spin, 60.0f) << "a block cut off by the end of the file keeps its lines";
        else
            EXPECT_TRUE(silent(projEffectAt(i)));
    }
}

TEST_F(ProjEffects, AnEmptyOrMissingFileLeavesEveryEntrySilent) {
    ASSERT_NO_FATAL_FAILURE(loadText(""));
    // The table is sized by the value map and not by the file, so twenty entries exist even when
    // no block was read.
    ASSERT_EQ(projEffectCount(), 20);
    for (int i = 0; i < projEffectCount(); ++i)
        EXPECT_TRUE(silent(projEffectAt(i))) << i;

    // The second half covers a file that is absent instead of empty. The reset unmounts the first
    // pack, and the new one holds only a file of another name.
    reset();
    defineNames();
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{"data/gameScripts/other.txt", "x"}}));
    loadProjectileEffects();
    ASSERT_EQ(projEffectCount(), 20);
    EXPECT_TRUE(silent(projEffectAt(kProjEffectMissile)));
}

// A second load starts from scratch.
TEST_F(ProjEffects, ASecondLoadRebuildsTheTable) {
    ASSERT_NO_FATAL_FAILURE(loadText("ProjEffect Missile {\n\timpactParticles A\n}\n"));
    ASSERT_NO_FATAL_FAILURE(loadText("ProjEffect Missile {\n\timpactParticles B\n}\n"));
    // If the old table were kept, the list would grow to "A", "B", because a repeated key appends
    // to a list. Only "B" shows that the entry was emptied before the second read.
    EXPECT_EQ(projEffectAt(kProjEffectMissile).impactParticles, Strings{"B"});
}

// An index outside the table (a record's effect number, a stray index)
// gives the "Default" entry instead of reading past the table; with no
// table at all, a silent definition.
TEST_F(ProjEffects, AnIndexOutsideTheTableGivesTheDefaultEntry) {
    EXPECT_TRUE(silent(projEffectAt(kProjEffectDefault))) << "nothing loaded";
    EXPECT_TRUE(silent(projEffectAt(-1)));

    ASSERT_NO_FATAL_FAILURE(loadText("ProjEffect Default {\n\tspin 11\n}\nProjEffect Artillery {\n\tspin 19\n}\n"));
    // With twenty entries the last valid index is 19, so 20 is the first one outside and gives the
    // 11 of "Default". "None" lies inside the table and keeps its own spin of 0, so it must not
    // fall back.
    const struct {
        int   index;
        float spin;
    } kCases[] = {
        {kProjEffectDefault, 11.0f}, {kProjEffectArtillery, 19.0f}, {20, 11.0f},
        {-1, 11.0f},                 {1000000, 11.0f},             {kProjEffectNone, 0.0f},
    };
    for (const auto& c : kCases)
        EXPECT_EQ(projEffectAt(c.index).spin, c.spin) << c.index;
}

// Without the value map the table stays empty, whatever the file says.
TEST_F(ProjEffects, WithoutTheValueMapTheTableIsEmpty) {
    // The file is mounted by hand because loadText would define the names as well.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kProjectileEffectsFile, "ProjEffect Default {\n\tspin 5\n}\n"}}));
    loadProjectileEffects();
    EXPECT_EQ(projEffectCount(), 0);
    // The file gives "Default" a spin of 5, but without names no entry exists to take it, so the
    // lookup answers with the silent definition.
    EXPECT_EQ(projEffectAt(kProjEffectDefault).spin, 0.0f);
}

// The shipped file: every block names an effect of the value map, every
// key is known, and every effect a weapon of the game uses has a sound.
TEST_F(ProjEffects, TheShippedFileReadsCleanly) {
    ASSERT_NO_FATAL_FAILURE(defineShippedNames());
    const std::string text = test_packs::sourceText("data/gameScripts/ProjectileEffects.txt");
    ASSERT_FALSE(text.empty());
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kProjectileEffectsFile, text}}));
    loadProjectileEffects();
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    // The bare numbers at the end are "TankShell", "TurretShell", "ChainGunTurretShell",
    // "ArmorCarShell" and "Rocket". "FlakTurretShell", "InfRocket" and "QuorvelSwordProj" are not
    // in the list, so a missing sound there does not fail the test.
    const int kUsed[] = {kProjEffectDefault,       kProjEffectLightInf,        kProjEffectMissile,
                         kProjEffectQuorvelMissle, kProjEffectQuorvelBomb,     kProjEffectQuorvelUnitBomb,
                         kProjEffectUnitBombJuly4th, kProjEffectUnitBombHalloween, kProjEffectShotDownMissile,
                         kProjEffectAegisShotDownMissile, kProjEffectArtillery, 2, 3, 4, 6, 9};
    for (int index : kUsed)
        EXPECT_FALSE(projEffectAt(index).targetImpactSound.empty()) << kNames.at(static_cast<size_t>(index));
    EXPECT_TRUE(silent(projEffectAt(kProjEffectNone)));
    EXPECT_NE(projEffectAt(kProjEffectQuorvelUnitBomb).decal, 0u);
}

}  // namespace
