// The localisation table: the three file kinds and referenced texts read
// from UTF-16 fixtures written by the converter's own encoder, the text
// rules, the language table, the switch and the "lang" command, the
// numbers' separator, and the converter's round trip.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

// A table file as the game reads it, from UTF-8 text.
std::string tableFile(const std::string& utf8) {
    // The encoder fills this with the whole file image, byte-order mark included, so callers mount
    // the result as it is.
    std::vector<uint8_t> bytes;
    std::string          error;
    // EXPECT_ is needed here, as ASSERT_ cannot be used in a function that returns a value. A
    // refused fixture is reported and the caller goes on with whatever bytes were written.
    EXPECT_TRUE(encodeStringTableFile(utf8, bytes, error)) << error;
    // Built from the iterator range and not from a C string: ASCII in UTF-16 has a zero byte in
    // each unit, which would end a C string early.
    return std::string(bytes.begin(), bytes.end());
}

// Rests on getLocalizedString leaving its output alone when the key is missing. The preset then
// tells an absent key ("<absent>") from a key whose text is empty ("").
std::u16string textOf(const char* key) {
    std::u16string out = u"<absent>";
    getLocalizedString(nameHash(key), out);
    return out;
}

// Widens byte by byte, so it is right for ASCII only. UTF-8 sequences would come out as one unit
// per byte.
std::u16string u16(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

// Fixture for the tests of the table and its console command. The table and the registered texts
// are shared by the whole program, so both are reset before and after each test and no test sees
// another's language or keys.
class Localization : public script_test::ScriptTest {
protected:
    // The base fixture comes up first, and TearDown takes things down in the opposite order.
    void SetUp() override {
        ScriptTest::SetUp();
        localizationResetForTest();
        localizedTextResetForTest();
    }
    void TearDown() override {
        localizationResetForTest();
        localizedTextResetForTest();
        ScriptTest::TearDown();
    }
    // Mounts the files and loads the tables in the language.
    static void load(const test_packs::Members& files, int language) {
        // The files must be mounted before the load reads them. The language is written straight
        // into the table instead of going through setLanguage, which would also queue the switch
        // script and put the registered texts back.
        test_packs::mountMembers(files);
        localizationTable().language = language;
        // ASSERT_ ends only this helper. The calling test records the failure but still runs its
        // own checks.
        ASSERT_TRUE(loadStringTables(kStringTableFile));
    }
    // Copies out the texts of the pending script lines in order, so a test can compare the whole
    // queue at once and notice extra lines too.
    static std::vector<std::string> queued() {
        std::vector<std::string> out;
        for (const script_test::Pending& p : script_test::pendingLines()) out.push_back(p.text);
        return out;
    }
};

// --- the main file -------------------------------------------------------------------------

TEST_F(Localization, MainFileRowsColumnsMacrosAndLineKinds) {
    // "\\n" puts a backslash and an n into the file, while "\n" ends the line. The order of the
    // rows matters: _1_ is defined before Macro uses it, but _2_ only after Late, so Late keeps
    // the name as it stands.
    const std::string main =
        "// a comment=not a text\n"
        "Row\t][\tA\t][\tB\t][\n"
        "_1_==\\n\n"
        "Macro\t][\tx_1_y\t][\n"
        "Plain=plain // not a comment\r\n"
        "Spaced ][ one ][ two ][\n"
        "Trailing=kept  inner   \t\n"
        "Tabbed=a\tb\n"
        "Escapes=one\\ntwo\\ nthree\n"
        "Doubled=a\\\\nb\n"
        "no separator at all\n"
        "=no key\n"
        "Late=_2_\n"
        "_2_==late\n"
        "Wide=\xE4\xB8\xAD\xE6\x96\x87\n";
    // Each case loads the same file again, since the language decides which column is stored at
    // load time and the others are not kept.
    struct Case {
        const char*    name;
        int            language;
        const char*    key;
        std::u16string text;
    } cases[] = {
        {"English reads the first column", 0, "Row", u"A"},
        {"German the second", 1, "Row", u"B"},
        {"Spanish, a column the row lacks, is empty", 2, "Row", u""},
        {"a macro defined as backslash-n is a line break", 0, "Macro", u"x\ny"},
        {"a comment only at the start; CR dropped", 0, "Plain", u"plain // not a comment"},
        {"blank-framed columns", 1, "Spaced", u"two"},
        {"trailing blanks and TABs go", 0, "Trailing", u"kept  inner"},
        {"a TAB reads as a blank", 0, "Tabbed", u"a b"},
        {"backslash-n and backslash-blank-n break lines", 0, "Escapes", u"one\ntwo\nthree"},
        {"a backslash before backslash-n stays", 0, "Doubled", u"a\\\nb"},
        {"a macro applies only to later texts", 0, "Late", u"_2_"},
        {"16-bit characters", 0, "Wide", u"\u4e2d\u6587"},
        {"a comment is no key", 0, "// a comment", u"<absent>"},
        {"a macro is no key", 0, "_1_", u"<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a key stored by the case before could still answer, and the "<absent>"
        // cases would prove nothing.
        localizationResetForTest();
        load({{kStringTableFile, tableFile(main)}}, c.language);
        EXPECT_EQ(textOf(c.key), c.text);
        // A text and the name of its key are stored in two maps under the same hash. Equal sizes
        // show that no line kind fills one and forgets the other.
        EXPECT_EQ(localizationTable().names.size(), localizationTable().texts.size());
    }
}

TEST_F(Localization, NormaliseTextPatternsInOrder) {
    // The macros are a list and not a map, because they run in the order given. For "_A_ _1_" the
    // first turns _1_ into backslash-n, the second _A_ into _B_, and the third that _B_ into b.
    // With the last two swapped, _B_ would be left over.
    const TextMacros macros = {{u"_1_", u"\\n"}, {u"_A_", u"_B_"}, {u"_B_", u"b"}};
    struct Case {
        const char*    name;
        std::u16string in;
        std::u16string out;
    } cases[] = {
        {"backslash blank n", u"a\\ nb", u"a\\nb"},
        {"backslash blank N", u"a\\ Nb", u"a\\nb"},
        {"blank backslash blank n", u"a \\ nb", u"a \\nb"},
        {"backslash blank", u"a\\ b", u"a\\nb"},
        {"bar point, again from the start", u"|..x", u"|x"},
        {"backslash quote", u"say \\\"hi\\\"", u"say \"hi\""},
        {"macros in definition order", u"_A_ _1_", u"b \\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string text = c.in;
        normaliseText(text, macros);
        EXPECT_EQ(text, c.out);
    }
    // A macro whose value holds its own name stops after 256 replacements.
    std::u16string grows = u"_L_";
    // Each replacement takes out three characters and puts in six, so the text grows by three each
    // time. From 3 characters, 256 replacements give 3 + 3 * 256 = 771, which is 3 * 257.
    normaliseText(grows, {{u"_L_", u"_L__L_"}});
    EXPECT_EQ(grows.size(), 3u * (kMaxReplacements + 1));
}

TEST_F(Localization, KeysAndLinesStayWithinTheirLimits) {
    // Longer than kMaxKeyLength, so the stored key is its first 255 letters, and the lookup has to
    // use that shortened name.
    const std::string longKey(300, 'k');
    const std::string cut(kTableLineUnits - 2, 'a');   // "C=" + this fills a line
    // The long line is read in pieces of kTableLineUnits units. "C=" and the fill take up exactly
    // one piece, so "Z=rest" starts the next one and is parsed as a row of its own.
    load({{kStringTableFile, tableFile(longKey + "=long key\nC=" + cut + "Z=rest\n")}}, 0);
    EXPECT_TRUE(hasLocalizedName(std::string(kMaxKeyLength, 'k').c_str())) << "keys narrowed to 255 characters";
    EXPECT_EQ(textOf("C"), u16(cut));
    EXPECT_EQ(textOf("Z"), u"rest") << "the rest of a long line is read as the next line";
}

TEST_F(Localization, ShortAndOddFilesLoadWhatTheyHold) {
    // A well-formed file for the case that adds one byte, which leaves half a UTF-16 unit at the
    // end.
    const std::string whole = tableFile("A=b\n");
    struct Case {
        const char*    name;
        std::string    bytes;
        std::u16string a;
        // Whether the load must leave a console report. A missing last line end is ordinary and
        // stays silent, while a file cut in the middle of a unit or a mark is reported.
        bool           logged;
    } cases[] = {
        {"empty", "", u"<absent>", true},
        {"only half a mark", "\xFE", u"<absent>", true},
        {"a lone trailing byte", whole + std::string(1, 'Q'), u"b", true},
        {"a line without its LF", tableFile("A=b"), u"b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localizationResetForTest();
        // The report count adds up over loads, so it is cleared to make the check below speak for
        // this case alone.
        clearConsoleReports();
        // load also asserts success, so a file that exists but holds nothing usable still counts
        // as loaded. The key is simply absent afterwards.
        load({{kStringTableFile, c.bytes}}, 0);
        EXPECT_EQ(textOf("A"), c.a);
        EXPECT_EQ(consoleReportCount() > 0, c.logged);
    }
}

TEST_F(Localization, FixedTextsAfterEveryLoad) {
    // The file gives this key "rub" without a blank, yet " rub" is expected. The fixed texts are
    // written after the rows and replace them.
    load({{kStringTableFile, tableFile("BuyPricePostfixRUB=rub\n")}}, 0);
    EXPECT_EQ(textOf("BuyPricePostfixRUB"), u" rub");
    EXPECT_EQ(textOf("BuyPricePrefixBRL"), u" ");
    // A row could not supply this text, because trailing blanks are cut from what the file holds.
    // The set runs from 1 to 8, hence the absent ninth below.
    EXPECT_EQ(textOf("NPrefix1"), u"1 ");
    EXPECT_EQ(textOf("NPrefix8"), u"8 ");
    EXPECT_EQ(textOf("NPrefix9"), u"<absent>");
}

// --- a language's own files ------------------------------------------------------------------

TEST_F(Localization, OverrideFileChangesOnlyKnownKeys) {
    // The main file is read first and settles which keys exist. The German file may then replace
    // the text of Known but cannot add Unknown, and its comment line and the line without a
    // separator are passed over.
    load({{kStringTableFile, tableFile("_1_==\\n\nKnown\t][\tmain\t][\tHaupt\t][\n")},
          {"data/Local/human/uberSymbolsGerman.txt",
           tableFile("// Known=comment\nKnown=eins_1_zwei\nUnknown=ignored\nno equals sign\n")}},
         1);
    // The macro _1_ is defined in the main file only, so the macros must still be in force while
    // the language's own file is read.
    EXPECT_EQ(textOf("Known"), u"eins\nzwei");
    EXPECT_EQ(textOf("Unknown"), u"<absent>");
}

TEST_F(Localization, StoreClientFilesOfTwoLanguagesSharingAColumn) {
    // Buy has its fifth column, index 4, filled for both languages under test. Two is a plain line
    // without columns and gives the same text to every language.
    const std::string main = "_1_==\\n\nBuy\t][\tbuy\t][\t-\t][\t-\t][\t-\t][\tcomprar\t][\nTwo=two\n";
    // This file holds quoted pairs inside nested braces. The break within the text of Two belongs
    // to the text, and an escaped quote does not end it. "[english]Buy" is a different key from
    // "Buy" and must not overwrite it.
    const std::string brazilian =
        "\"lang\"\n{\n\t\"Language\"\t\"brazilian\"\n\t\"Tokens\"\n\t{\n"
        "\t\t\"Buy\"\t\"comprar agora\"\n"
        "\t\t\"[english]Buy\"\t\"buy\"\n"
        "\t\t\"Two\"\t\"first line\n"
        "second \\\"line\\\"\"\n"
        "\t\t\"Missing\"\t\"ignored\"\n"
        "\t}\n}\n";
    // The language's name is part of the file name. That is how Portuguese, index 14, can share
    // column 4 with Brazilian and still not pick up this file.
    const test_packs::Members files = {{kStringTableFile, tableFile(main)},
                                       {"data/Local/steam/quorvel_Brazilian.txt", tableFile(brazilian)}};
    struct Case {
        const char*    name;
        int            language;
        const char*    key;
        std::u16string text;
    } cases[] = {
        {"Brazilian's own file", 4, "Buy", u"comprar agora"},
        {"a text spanning two lines keeps the break", 4, "Two", u"first line\nsecond \"line\""},
        {"a key the main file lacks is ignored", 4, "Missing", u"<absent>"},
        {"Portuguese reads the same column", 14, "Buy", u"comprar"},
        {"but not Brazilian's file", 14, "Two", u"two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        localizationResetForTest();
        // Both files stay mounted for each case, so only the language index decides whether the
        // second one is read.
        load(files, c.language);
        EXPECT_EQ(textOf(c.key), c.text);
    }
}

TEST_F(Localization, ReferencedTextFiles) {
    // A text that starts with a dollar sign names a file in the language's folder, here English.
    // In the Control row the hex escape ends after 01, since g is no hex digit, so the name holds
    // one control character.
    const std::string main =
        "Page=$page.txt\n"
        "Sub=$sub/page.txt\n"
        "Up=$../uberSymbols.txt\n"
        "Root=$/page.txt\n"
        "Control=$pa\x01ge.txt\n"
        "Missing=$none.txt\\nend\n";
    // Five units longer than one read, and the file has no line end, so the expected text is a
    // full piece, a break, the five left over and another break.
    const std::string longLine(kReferenceLineUnits + 5, 'r');
    // The table and the referenced files go in together, because the references are resolved while
    // the table loads.
    load({{kStringTableFile, tableFile(main)},
          {"data/Local/English/page.txt", tableFile("line one\n\tindented\n")},
          {"data/Local/English/sub/page.txt", tableFile(longLine)}},
         0);
    // Page keeps its TAB, while a TAB in a table row becomes a blank. Names with "..", a leading
    // slash or a control character are not opened, and the text stays as written. A file that is
    // not found leaves the text too, and the usual rules then turn its backslash-n into a break.
    struct Case {
        const char*    key;
        std::u16string text;
    } cases[] = {
        {"Page", u"line one\n\tindented\n"},
        {"Sub", u16(longLine.substr(0, kReferenceLineUnits)) + u"\n" + u16(longLine.substr(kReferenceLineUnits)) + u"\n"},
        {"Up", u"$../uberSymbols.txt"},
        {"Root", u"$/page.txt"},
        {"Control", u"$pa\u0001ge.txt"},
        {"Missing", u"$none.txt\nend"},
    };
    for (const Case& c : cases) EXPECT_EQ(textOf(c.key), c.text) << c.key;
}

// --- the language table and the switch ------------------------------------------------------

TEST_F(Localization, LanguageTable) {
    // Index and column part ways at Portuguese, which shares column 4. Japanese at index 15
    // therefore reads column 14 and Korean at 16 reads column 15, while tchinese goes back to
    // column 13, shared with schinese. Using an index as a column would be wrong from 14 on.
    struct Case {
        const char* name;
        int         index, column, font, fallback;
    } cases[] = {
        {"English", 0, 0, 0, 0},     {"Brazilian", 4, 4, 0, 0},   {"Russian", 8, 8, 0, 11},
        {"Czech", 11, 11, 0, 11},    {"schinese", 13, 13, 12, 0}, {"Portuguese", 14, 4, 0, 0},
        {"japanese", 15, 14, 13, 0}, {"korean", 16, 15, 14, 0},   {"tchinese", 17, 13, 15, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(languageIndexByName(c.name), c.index);
        const LanguageInfo* info = languageInfo(c.index);
        // ASSERT_ because the pointer is followed on the next line.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->column, c.column);
        // Both font functions take the current language from the table, so setting the index is
        // enough and no file has to be loaded.
        localizationTable().language = c.index;
        EXPECT_EQ(languageFont(), c.font);
        EXPECT_EQ(languageFallbackFont(), c.fallback);
    }
    // Names match whatever their case. An unknown or null name gives 0, English, so the result can
    // always be used as an index.
    EXPECT_EQ(languageIndexByName("KOREAN"), 16);
    EXPECT_EQ(languageIndexByName("Klingon"), 0);
    EXPECT_EQ(languageIndexByName(nullptr), 0);
    // Valid indices run from 0 to kLanguageCount - 1. One past the end and -1 both give null,
    // which a caller has to check.
    EXPECT_EQ(languageInfo(kLanguageCount), nullptr);
    EXPECT_EQ(languageName(-1), nullptr);
}

// The grouped number is checked next to the separator because intToGroupedString has to follow the
// current language and not a fixed comma.
TEST_F(Localization, SeparatorFollowsTheLanguage) {
    struct Case {
        int         language;
        char        separator;
        const char* grouped;
    } cases[] = {{0, ',', "1,234,567"}, {1, '.', "1.234.567"}, {16, '.', "1.234.567"}};
    for (const Case& c : cases) {
        // No load takes place between the cases, so the separator must be looked up at each call.
        localizationTable().language = c.language;
        EXPECT_EQ(thousandsSeparator(), c.separator);
        EXPECT_EQ(intToGroupedString(1234567), c.grouped);
    }
}

TEST_F(Localization, LangSetSelectsByNameOrIndex) {
    // One column only, so the text of Key at the end tells which column the last command loaded.
    test_packs::mountMembers({{kStringTableFile, tableFile("Key\t][\tEnglish\t][\n")}});
    // The index in use and the stored symbol can differ. 42 is outside the table, so language 0 is
    // used, while the symbol and the queued names keep "42" as typed.
    struct Case {
        const char* line;
        int         language;
        int         font;
        const char* stored;
    } cases[] = {
        {"lang set korean", 16, 14, "16"},
        {"lang set 1", 1, 0, "1"},
        {"lang set 42", 0, 0, "42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Empties the queue of the previous command's lines, since the comparison below expects
        // exactly three.
        script_test::drainPending();
        consoleExecute(c.line);
        EXPECT_EQ(currentLanguage(), c.language);
        EXPECT_EQ(languageFont(), c.font);
        EXPECT_EQ(script_test::sym("Language"), c.stored);
        const std::string n = c.stored;
        // The order is part of the check: both name symbols are queued ahead of the script, so
        // they are set by the time it runs.
        EXPECT_EQ(queued(), (std::vector<std::string>{"sym set LanguageName Language" + n,
                                                      "sym set LanguageEngName LanguageEng" + n,
                                                      "exec LangSwitch.txt"}));
    }
    // Runs after the loop and so sees the table left by the last case.
    EXPECT_EQ(textOf("Key"), u"English") << "42 loads English";
}

TEST_F(Localization, LangNeedsSetAndAnArgument) {
    // Neither the default 0 nor the 1 in "lang choose 1", so a command that wrongly took effect
    // would show in the index.
    localizationTable().language = 3;
    for (const char* line : {"lang", "lang set", "lang choose 1"}) {
        consoleExecute(line);
        EXPECT_EQ(currentLanguage(), 3) << line;
    }
    // A refused command must not queue the name symbols or the switch script either.
    EXPECT_TRUE(queued().empty());
}

TEST_F(Localization, KeysTheNewLanguageLacks) {
    // EnglishOnly is a plain line, so German first gets "english" from the main file and then
    // "deutsch" from its own. CodeOnly and Dynamic, added below, are in neither file.
    test_packs::mountMembers({{kStringTableFile, tableFile("Both\t][\tboth\t][\tbeide\t][\nEnglishOnly=english\n")},
                              {"data/Local/human/uberSymbolsGerman.txt", tableFile("EnglishOnly=deutsch\n")}});
    setLanguage(0);
    // Set directly in the table and not recorded as a registered text, so nothing puts it back
    // after a switch.
    setLocalizedString("CodeOnly", u"registered");
    // Recorded in dynamicTexts as well as stored, which lets each switch apply it again.
    localizeText("Dynamic", u"kept");

    // The console command goes further than setLanguage: keys that the new load did not supply get
    // the kNeedTransText placeholder.
    consoleExecute("lang set German");
    EXPECT_EQ(textOf("Both"), u"beide");
    EXPECT_EQ(textOf("EnglishOnly"), u"deutsch");
    EXPECT_EQ(textOf("CodeOnly"), u16(kNeedTransText)) << "after \"lang set\"";
    EXPECT_EQ(textOf("Dynamic"), u"kept") << "registered texts survive a switch";

    // Put back first, since the command has just replaced it. The same key then shows that
    // setLanguage by itself leaves such texts alone.
    setLocalizedString("CodeOnly", u"registered");
    setLanguage(0);
    EXPECT_EQ(textOf("CodeOnly"), u"registered") << "a plain switch keeps the old text";
    EXPECT_EQ(textOf("Both"), u"both");
    EXPECT_EQ(textOf("Dynamic"), u"kept");
}

// No files are mounted in this test, so the load inside setLanguage fails.
TEST_F(Localization, MissingMainFileChangesOnlyIndexDynamicTextsAndScript) {
    setLocalizedString("Old", u"old");
    localizeText("Dynamic", u"first");
    // Changes the recorded copy but not the stored text. "second" can then only appear if the
    // switch applies the recorded texts again, even after a failed load.
    localizationTable().dynamicTexts["Dynamic"] = u"second";
    script_test::drainPending();
    setLanguage(5);
    EXPECT_EQ(currentLanguage(), 5);
    EXPECT_EQ(textOf("Old"), u"old");
    EXPECT_EQ(textOf("Dynamic"), u"second");
    EXPECT_EQ(textOf("NPrefix1"), u"<absent>") << "nothing of the load ran";
    // Only the script is queued. The two name symbols come from the "lang set" command and not
    // from setLanguage.
    EXPECT_EQ(queued(), std::vector<std::string>{"exec LangSwitch.txt"});
    // A null path is reported as a failed load.
    EXPECT_FALSE(loadStringTables(nullptr));
}

TEST_F(Localization, ChatAndTextPanesLayOutAgainAfterLangSet) {
    // Cleared so that only the switch can set the flags again.
    for (int i = 0; i < kChatWindowCount; ++i) chatWindow(i).dirty = false;
    // Compared with a value taken beforehand, so the check does not depend on how often the caches
    // were dropped before. No table file is mounted, so the caches must go even when the load
    // fails.
    const int before = textCacheInvalidations();
    consoleExecute("lang set German");
    EXPECT_GT(textCacheInvalidations(), before);
    for (int i = 0; i < kChatWindowCount; ++i) EXPECT_TRUE(chatWindow(i).dirty) << i;
}

TEST_F(Localization, LookupsAndRegistrations) {
    // Must be set before the two calls below, as the symbol's value is put in when a text is
    // registered and not when it is looked up.
    symSet("Who", "pilot");
    setLocalizedExpanded("Greeting", u"hi @Who@");
    // Stores the expanded "pilot!" for lookups and keeps the raw "@Who@!" aside, so a later switch
    // can expand it with the value the symbol has then.
    localizeText("Dyn", u"@Who@!");
    struct Case {
        const char*    key;
        std::u16string text;
    } cases[] = {{"Greeting", u"hi pilot"}, {"Dyn", u"pilot!"}};
    for (const Case& c : cases) EXPECT_EQ(localizedTextRef(c.key), c.text) << c.key;
    EXPECT_EQ(localizationTable().dynamicTexts["Dyn"], u"@Who@!") << "kept unexpanded for the next switch";
    // An absent or null name gives an empty text, so callers can use the reference without a
    // check.
    EXPECT_EQ(localizedTextRef("Absent"), u"");
    EXPECT_EQ(localizedTextRef(nullptr), u"");
    std::u16string out = u"unchanged";
    // Hash 0 finds nothing, and a failed lookup leaves the output as it was. textOf depends on
    // that.
    EXPECT_FALSE(getLocalizedString(0, out));
    EXPECT_EQ(out, u"unchanged");
    EXPECT_TRUE(hasLocalizedKey(nameHash("Greeting")));
    EXPECT_FALSE(hasLocalizedName("greeting")) << "keys are exact";
    EXPECT_FALSE(hasLocalizedName(nullptr));
    // The key's spelling is kept beside the text, since the hash alone could not give it back.
    EXPECT_EQ(localizationTable().names[nameHash("Greeting")], u"Greeting");
}

// --- the game's own table and the converter ---------------------------------------------------

TEST_F(Localization, TheGameTableInEnglishAndGerman) {
    // The table's source is UTF-8 text, so it goes through the converter like the fixtures, and
    // these cases cover converter and loader together.
    const std::string source = test_packs::sourceText(kStringTableFile);
    struct Case {
        int            language;
        const char*    key;
        std::u16string text;
    } cases[] = {
        {0, "_chat_", u"No messages yet."},
        {0, "TipResume", u"Back to the match."},
        {1, "_chat_", u"Noch keine Nachrichten."},
        {1, "MenuBack", u"Zur\u00fcck"},
        {1, "TipLeaveMatch", u"Dieses Match verlassen und zur\u00fcck in die Lobby.\nDein Team spielt ohne dich weiter."},
        {2, "MenuQuit", u"Quit"},   // no Spanish translation yet: the English text
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        localizationResetForTest();
        load({{kStringTableFile, tableFile(source)}}, c.language);
        EXPECT_EQ(textOf(c.key), c.text);
    }
    // Looked up in the table that the last case left. Only the presence of the keys is checked, so
    // their wording can change freely.
    for (const char* key : {"_gamelog_", "_patchnotes_", "_faq_", "MenuResume", "MenuPaused"})
        EXPECT_TRUE(hasLocalizedName(key)) << key;
}

TEST(StringTableConverter, RoundTripsAndRefusesWhatIsNotUtf8) {
    // Holds UTF-8 characters of two, three and four bytes. The last becomes a surrogate pair in
    // UTF-16 and has to be joined again on the way back. The CR must survive too, since the
    // converter, unlike the loader, changes nothing.
    const std::string    table = "// \xC3\xA9t\xC3\xA9\nKey\t][\t\xE4\xB8\xAD \xF0\x9F\x98\x80\t][\r\n";
    std::vector<uint8_t> bytes;
    std::string          error;
    ASSERT_TRUE(encodeStringTableFile(table, bytes, error)) << error;
    // ASSERT_ guards the two reads below. FE before FF marks big-endian units.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], 0xFE);
    EXPECT_EQ(bytes[1], 0xFF);
    std::string back;
    ASSERT_TRUE(decodeStringTableFile(bytes.data(), bytes.size(), back));
    // The source has no mark, so decoding must take off the one that encoding put on.
    EXPECT_EQ(back, table);

    // In order: a lead byte with nothing after it, a byte that never occurs in UTF-8, an overlong
    // form of zero, the surrogate D800 written as three bytes, and 110000 hex, one past the last
    // code point.
    const char* refused[] = {"\xC3", "a\xFFz", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80"};
    for (const char* text : refused) EXPECT_FALSE(encodeStringTableFile(text, bytes, error)) << text;
    // One byte after the mark is half a unit. The loader reads past such a byte with a report, but
    // the converter refuses the file.
    const uint8_t odd[]  = {0xFE, 0xFF, 0x00};
    // DC00 is the second half of a surrogate pair with no first half before it, so it stands for
    // no character.
    const uint8_t lone[] = {0xFE, 0xFF, 0xDC, 0x00};
    EXPECT_FALSE(decodeStringTableFile(odd, sizeof odd, back));
    EXPECT_FALSE(decodeStringTableFile(lone, sizeof lone, back));
}

}  // namespace
