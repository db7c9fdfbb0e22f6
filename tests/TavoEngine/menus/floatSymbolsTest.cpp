// Float symbols keyed by the case-folded name hash, apart from the text
// symbols.

#include <gtest/gtest.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// The symbol table is shared by the process, so it is emptied on both sides of each test.
class FloatSymbols : public testing::Test {
protected:
    void SetUp() override { floatSymResetForTest(); }
    void TearDown() override { floatSymResetForTest(); }
};

TEST_F(FloatSymbols, NamesDifferingInCaseAreOneSymbol) {
    struct Step {
        const char* name;
        const char* set;      // null: read only
        float       value;
        const char* read;
        bool        found;
        float       expected;
    };
    // The rows share one table and run in order. "PBASE0" overwrites the 0.5 stored under
    // "pBase0", so the last spelling reads 0.25.
    const Step steps[] = {
        {"missing leaves the output", nullptr, 0.0f, "pBase0", false, -1.0f},
        {"set and read back", "pBase0", 0.5f, "pBase0", true, 0.5f},
        {"another case is the same symbol", "PBASE0", 0.25f, "pbase0", true, 0.25f},
        {"a null name sets nothing", nullptr, 0.0f, nullptr, false, -1.0f},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.set != nullptr)
            floatSymSet(s.set, s.value);
        // The marker -1 is not stored by any row, so finding it afterwards shows that a failed
        // read left the output alone.
        float out = -1.0f;
        EXPECT_EQ(floatSymGet(s.read, out), s.found);
        EXPECT_EQ(out, s.expected);
    }
    floatSymSet(nullptr, 3.0f);
    float keyed = 0.0f;
    // The overload that takes a hash reaches the same entry as the name, as long as the hash comes
    // from nameHashNoCase. The pair below checks the other direction.
    EXPECT_TRUE(floatSymGet(nameHashNoCase("pbase0"), keyed));
    EXPECT_EQ(keyed, 0.25f);
    floatSymSet(nameHashNoCase("pFuel1"), 0.75f);
    EXPECT_TRUE(floatSymGet("PFuel1", keyed));
    EXPECT_EQ(keyed, 0.75f);
}

TEST_F(FloatSymbols, ATextSymbolIsNoFloatSymbol) {
    // The text would parse as a number, yet the float table must not fall back to it.
    symSet("OnlyText", "0.5");
    float out = -1.0f;
    EXPECT_FALSE(floatSymGet("OnlyText", out));
    EXPECT_EQ(out, -1.0f);
}

// The "floatsym" command: each row runs its lines on a fresh table and
// reads one symbol back.
TEST_F(FloatSymbols, TheFloatsymCommand) {
    struct Case {
        const char*                        name;
        std::initializer_list<const char*> lines;
        const char*                        read;
        float                              expected;
    };
    // "mod" adds and then limits: five steps of 0.25 give 0.25, 0.5, 0.75, 1 and 1 again, with a
    // missing symbol counting as 0. "scaledMod" gives 1 + 0.5 x 3 = 2.5. With minimum 5 above
    // maximum 2, the minimum is tested first: 1 becomes 5, while 7 passes it and is cut to 2.
    const Case cases[] = {
        {"set", {"floatsym set Fade 0.75"}, "fade", 0.75f},
        {"the sub-command ignores case", {"floatsym SET Fade 2"}, "Fade", 2.0f},
        {"setConcat2 joins the parts", {"floatsym setConcat2 Bar 3 0.5"}, "Bar3", 0.5f},
        {"mod from a missing symbol", {"floatsym mod Fill 0.25 0 1"}, "Fill", 0.25f},
        {"mod reaches the maximum and stays",
         {"floatsym mod Fill 0.25 0 1", "floatsym mod Fill 0.25 0 1", "floatsym mod Fill 0.25 0 1",
          "floatsym mod Fill 0.25 0 1", "floatsym mod Fill 0.25 0 1"},
         "Fill", 1.0f},
        {"mod below the minimum", {"floatsym set Fill 0.5", "floatsym mod Fill -2 0 1"}, "Fill", 0.0f},
        {"a minimum above the maximum wins below it", {"floatsym mod Odd 1 5 2"}, "Odd", 5.0f},
        {"a minimum above the maximum: the maximum otherwise", {"floatsym mod Odd 7 5 2"}, "Odd", 2.0f},
        {"scaledMod adds delta times scale", {"floatsym set S 1", "floatsym scaledMod S 0.5 3 0 10"}, "S", 2.5f},
        {"scaledMod limits too", {"floatsym scaledMod S 4 3 0 10"}, "S", 10.0f},
        {"too few tokens set nothing", {"floatsym set Short", "floatsym mod Short 1 0"}, "Short", -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts from an empty table, which the "missing symbol" rows depend on.
        floatSymResetForTest();
        for (const char* line : c.lines)
            consoleExecute(line);
        float out = -1.0f;
        // The result is not checked here: in the row with too few tokens the symbol is missing and
        // the -1 stays.
        floatSymGet(c.read, out);
        EXPECT_EQ(out, c.expected);
    }
    clearConsoleReports();
    // An unknown sub-command gives exactly one report.
    consoleExecute("floatsym add X 1");
    EXPECT_EQ(consoleReportCount(), 1);
}

}  // namespace
