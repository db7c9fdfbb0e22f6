#include "TavoEngine/recorddb/tavoRecordScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;
using script_test::Members;

// A template with one field of every type, as record files declare them.
const char* const kThingTemplate =
    "valueMap Corner = None, Top, UpperRight\n"
    "valueMap Kinds = Tank, Scout\n"
    "template Thing\n"
    "property Name flag keyfield\n"
    "property Count type int, default 1, default 3\n"
    "property Mask type uint\n"
    "property Corner type enum, valueMap Corner, default Top\n"
    "property Alive type bool, default true\n"
    "property Speed type float, default 1.5\n"
    "property Offset type vector3, default \"1 2 3\"\n"
    "property Tint type vector4\n"
    "property Tag\n"
    "property Kind type string, valueMap Kinds\n";

std::string fieldText(const CRecord* record, const char* field) {
    if (record == nullptr)
        return "<no record>";
    const CBaseType* f = record->FindPropertyByName(field);
    return f != nullptr ? f->ToString() : "<absent>";
}

// Earlier values, then the current one.
std::vector<std::string> fieldValues(const CRecord* record, const char* field) {
    std::vector<std::string> out;
    if (record != nullptr)
        record->GetPropertyStrings(nameHash(field), out);
    return out;
}

CRecord* findByName(CRecord* parent, const std::string& name) {
    for (CRecord* child : parent->children) {
        if (child->isTemplate == 0 && fieldText(child, "Name") == name)
            return child;
        if (CRecord* found = findByName(child, name))
            return found;
    }
    return nullptr;
}

std::vector<std::string> namesOf(const std::vector<CRecord*>& records) {
    std::vector<std::string> out;
    for (const CRecord* r : records)
        out.push_back(fieldText(r, "Name"));
    return out;
}

// Names of the non-template records directly under parent, in order.
std::vector<std::string> childNames(const CRecord& parent) {
    std::vector<CRecord*> records;
    for (CRecord* child : parent.children)
        if (child->isTemplate == 0)
            records.push_back(child);
    return namesOf(records);
}

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

std::vector<std::string> valueMapOf(const char* name) {
    const CValueMap* map = recordGetValueMap(name, false);
    return map != nullptr ? *map : std::vector<std::string>{"<no map>"};
}

class RecordScriptTest : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        recordScriptReset();
    }
    void TearDown() override {
        recordScriptReset();
        ScriptTest::TearDown();
    }

    // Mounts the files and loads the first of them into the root.
    bool Load(const Members& files) {
        script_test::mountScripts(files);
        return loadRecordScript(&root_, files.front().first.c_str());
    }
    // The template, then the body, as one file.
    bool LoadThings(const std::string& body) {
        return Load({{"data/things.txt", std::string(kThingTemplate) + body}});
    }

    CRecord root_;
};

// ---------------------------------------------------------------------------
// Templates, typed values and earlier values

TEST_F(RecordScriptTest, FieldsReadTheirTypedValuesAndKeepTemplateDefaults) {
    ASSERT_TRUE(LoadThings(
        "add Thing\n"
        "set Name A Count 7 Mask 0xFFFFFFFF Corner upperright Alive false Speed 2.25\n"
        "set Offset \"4 5 6\" Tint 0.5 Tag \"two words\" Kind scout\n"
        "add Thing\n"
        "set Name B Corner 7 Kind Boat\n"));
    ASSERT_EQ(childNames(root_), (std::vector<std::string>{"A", "B"}));
    CRecord* a = findByName(&root_, "A");
    CRecord* b = findByName(&root_, "B");

    const struct {
        CRecord*    record;
        const char* field;
        const char* text;
    } cases[] = {
        {a, "Count",  "7"},
        {a, "Mask",   "-1"},                       // 0xFFFFFFFF read as hex, printed signed
        {a, "Corner", "UpperRight"},               // map entry found ignoring case
        {a, "Alive",  "0"},
        {a, "Speed",  "2.250000"},
        {a, "Offset", "4.000000, 5.000000, 6.000000"},
        {a, "Tint",   "0.500000, 0.500000, 0.500000, 0.500000"},
        {a, "Tag",    "two words"},
        {a, "Kind",   "scout"},                    // a map entry (any case) is taken as given
        {b, "Count",  "3"},                        // template defaults (the last default wins)
        {b, "Mask",   "0"},
        {b, "Corner", "(outOfRange)"},             // 7 is read as a number
        {b, "Alive",  "1"},
        {b, "Speed",  "1.500000"},
        {b, "Offset", "1.000000, 2.000000, 3.000000"},
        {b, "Tag",    ""},
        {b, "Kind",   ""},                         // Boat is not in the map: ignored
    };
    for (const auto& c : cases)
        EXPECT_EQ(fieldText(c.record, c.field), c.text) << fieldText(c.record, "Name") << "." << c.field;

    // The template's own field was assigned twice by its defaults and keeps
    // no earlier value.
    CRecord* tmpl = root_.FindTemplate("Thing");
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(fieldValues(tmpl, "Count"), (std::vector<std::string>{"3"}));
    EXPECT_TRUE(tmpl->FindPropertyByName("Name")->IsKeyField());
    EXPECT_EQ(recordCurrentTemplate(), tmpl);
}

TEST_F(RecordScriptTest, RepeatedSetsKeepEarlierValuesAndTheFirstReplacesTheDefault) {
    ASSERT_TRUE(LoadThings(
        "add Thing\n"
        "set Name A Count 5\n"
        "set Count 7\n"
        "set Count 9\n"
        "set Offset 1 Offset \"1 2 3\"\n"));
    CRecord* a = findByName(&root_, "A");
    EXPECT_EQ(fieldValues(a, "Count"), (std::vector<std::string>{"5", "7", "9"}));
    EXPECT_EQ(fieldValues(a, "Name"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(fieldValues(a, "Offset"),
              (std::vector<std::string>{"\"1.000000, 1.000000, 1.000000\"", "1.000000, 2.000000, 3.000000"}));
}

// A template's field declared a second time after records were copied from
// it: the copies keep pointing at the first declaration, which must stay
// alive while they do (the freed one used to be read by the next "set").
TEST_F(RecordScriptTest, RedeclaredFieldKeepsTheDeclarationItsCopiesUse) {
    ASSERT_TRUE(Load({{"data/redeclare.txt",
                       "template T\nproperty A flag keyfield\nadd T\nproperty A\nset A y\n"}}));
    // Memory freed by the second "property" line would be handed out again
    // to declarations made now.
    std::vector<std::unique_ptr<CFieldDecl>> churn;
    for (int i = 0; i < 64; ++i)
        churn.push_back(std::make_unique<CFieldDecl>("Churn"));
    ASSERT_TRUE(root_.ExecLine("set A z"));

    CRecord* tmpl = root_.FindTemplate("T");
    ASSERT_NE(tmpl, nullptr);
    ASSERT_EQ(root_.children.size(), 2u);
    const CRecord* copy = root_.children[1];
    const CBaseType* field = copy->FindPropertyByName("A");
    ASSERT_NE(field, nullptr);
    EXPECT_STREQ(field->Name(), "A");
    EXPECT_TRUE(field->IsKeyField());                                   // the first declaration's flag
    EXPECT_EQ(fieldValues(copy, "A"), (std::vector<std::string>{"y", "z"}));
    EXPECT_FALSE(tmpl->FindPropertyByName("A")->IsKeyField());          // the template has the new one
}

TEST_F(RecordScriptTest, InitFromCopiesARecordAndContinuesItsValueLists) {
    ASSERT_TRUE(LoadThings(
        "add Thing\n"
        "set Name Base Count 4\n"
        "set Tag base\n"
        "set Speed 3\n"
        "add Thing initFrom Base\n"
        "set Name Copy\n"
        "set Count 8\n"
        "add Thing initFrom Base extra\n"      // not the initFrom form: from the template
        "set Name Plain\n"));
    CRecord* base  = findByName(&root_, "Base");
    CRecord* copy  = findByName(&root_, "Copy");
    CRecord* plain = findByName(&root_, "Plain");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(base->inheritsValues, 1);
    EXPECT_EQ(fieldText(copy, "Tag"), "base");
    EXPECT_EQ(fieldText(copy, "Speed"), "3.000000");
    EXPECT_EQ(fieldValues(copy, "Count"), (std::vector<std::string>{"4", "8"}));
    EXPECT_EQ(fieldValues(copy, "Name"), (std::vector<std::string>{"Base", "Copy"}));
    EXPECT_EQ(fieldValues(base, "Count"), (std::vector<std::string>{"4"}));   // the source is untouched
    EXPECT_EQ(fieldText(plain, "Count"), "3");
    EXPECT_NE(lastConsoleReport().find("unknown Arg [2], [initFrom]"), std::string::npos) << lastConsoleReport();
}

TEST_F(RecordScriptTest, InitFromWithoutItsSourceRecordIsFatal) {
    script_test::mountScripts({{"data/things.txt", std::string(kThingTemplate) + "add Thing initFrom Nope\n"}});
    EXPECT_EXIT(loadRecordScript(&root_, "data/things.txt"), testing::ExitedWithCode(3),
                "tavoRecord line 380.*!vSourceRecord\\.empty\\(\\).*"
                "Couldn't locate initFrom initialization record \\[Nope\\]");
}

TEST_F(RecordScriptTest, AddRecordsWhereItWasMadeAndFillsTheAddGroup) {
    recordSetBaseFolder("data/gameScripts");
    ASSERT_TRUE(Load({{"data/gameScripts/main.txt", std::string(kThingTemplate) + "exec sub/recs.txt\n"},
                      {"data/gameScripts/sub/recs.txt", "\n// one\nadd Thing\nset Name A\n"}}));
    CRecord* a = findByName(&root_, "A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->sourceFile, "sub/recs.txt");
    EXPECT_EQ(a->sourceLine, 3);
    EXPECT_EQ(a->isTemplate, 0);
    EXPECT_EQ(a->name, "Thing");
    EXPECT_EQ(recordCurrentGroupName(), "_add");
    EXPECT_EQ(namesOf(*recordGroup("_add")), (std::vector<std::string>{"A"}));

    EXPECT_TRUE(root_.ExecLine("add Thing"));
    EXPECT_EQ(root_.children.back()->sourceFile, "Unknown");
    EXPECT_EQ(root_.children.back()->sourceLine, 0);
    EXPECT_EQ(recordGroup("_add")->size(), 1u);   // a new "add" starts a new group
}

// ---------------------------------------------------------------------------
// Groups across files and selections

TEST_F(RecordScriptTest, SetBeforeAnyRecordIsReportedAndTheGroupPersistsIntoTheNextFile) {
    EXPECT_FALSE(root_.ExecLine("set Name A"));
    EXPECT_NE(lastConsoleReport().find("set command requires active instance(s)"), std::string::npos);

    recordSetBaseFolder("data/gameScripts");
    ASSERT_TRUE(Load({{"data/gameScripts/main.txt",
                       std::string(kThingTemplate) + "exec first.txt\nexec second.txt\n"},
                      {"data/gameScripts/first.txt", "add Thing\nset Name A\nadd Thing\nset Name B\n"},
                      {"data/gameScripts/second.txt", "set Tag fromSecond\n"}}));
    EXPECT_EQ(fieldText(findByName(&root_, "A"), "Tag"), "");
    EXPECT_EQ(fieldText(findByName(&root_, "B"), "Tag"), "fromSecond");
}

struct SelectCase {
    const char*              name;
    std::vector<const char*> lines;
    std::vector<std::string> group;   // the current group afterwards
};

TEST_F(RecordScriptTest, SelectionsFillTheCurrentGroup) {
    ASSERT_TRUE(LoadThings(
        "add Thing\nset Name A Count 1\n"
        "add Thing\nset Name B Count 5\n"
        "add Thing\nset Name C Count 9\n"
        "add Thing to Thing where Name = B\nset Name D Count 5\n"
        "add Thing to Thing where Name = Nobody\nset Name E Count 0\n"));
    // "to" puts D under B; a query that finds nothing leaves the root.
    EXPECT_EQ(childNames(root_), (std::vector<std::string>{"A", "B", "C", "E"}));
    EXPECT_EQ(childNames(*findByName(&root_, "B")), (std::vector<std::string>{"D"}));

    // Before the selection root is known, "select" finds nothing.
    ASSERT_TRUE(root_.ExecLine("select Thing"));
    EXPECT_TRUE(recordGroup("_add")->empty());

    recordSetSelectionRoot(&root_);
    const SelectCase cases[] = {
        {"select by type, parent before child", {"select Thing"}, {"A", "B", "D", "C", "E"}},
        {"select where", {"select Thing where Count = 5"}, {"B", "D"}},
        {"group then select", {"group big select Thing where Count > 4"}, {"B", "D", "C"}},
        {"reselect keeps matching members",
         {"select Thing where Count >= 5", "reselect Thing where Name != C"}, {"B", "D"}},
        {"reselect does not look into children",
         {"select Thing where Name = B", "reselect Thing where Name = D"}, {}},
        {"subselect looks into children",
         {"select Thing where Name = B", "subselect Thing where Name = D"}, {"D"}},
        {"clear", {"select Thing", "clear"}, {}},
        {"templates are never selected", {"select Thing where Count = 3"}, {}},
    };
    for (const SelectCase& c : cases) {
        recordSelectGroup("_default");
        for (const char* line : c.lines)
            EXPECT_TRUE(root_.ExecLine(line)) << c.name << ": " << line;
        EXPECT_EQ(namesOf(*recordGroup(recordCurrentGroupName().c_str())), c.group) << c.name;
    }

    ASSERT_TRUE(root_.ExecLine("select Thing where Count = 5"));
    ASSERT_TRUE(root_.ExecLine("set Tag five Speed 2"));
    EXPECT_EQ(fieldText(findByName(&root_, "D"), "Tag"), "five");
    EXPECT_EQ(fieldText(findByName(&root_, "B"), "Speed"), "2.000000");
    EXPECT_EQ(fieldText(findByName(&root_, "A"), "Tag"), "");
    EXPECT_EQ(recordCurrentGroupName(), "_default");
}

// ---------------------------------------------------------------------------
// Preprocessor

struct PreCase {
    const char*              name;
    const char*              text;   // lines of "valueMap Seen = X" say what ran
    std::vector<std::string> seen;
};

TEST_F(RecordScriptTest, PreprocessorChoosesTheLinesThatRun) {
    const PreCase cases[] = {
        {"if 0 takes the else part", "#if 0\nvalueMap Seen = A\n#else\nvalueMap Seen = B\n#endif\n", {"B"}},
        {"if 1 skips the else part",
         "#if 1\nvalueMap Seen = A\n#else\nvalueMap Seen = B\n#endif\nvalueMap Seen = C\n", {"A", "C"}},
        {"a true elif leaves a true condition", "#if 1\nvalueMap Seen = A\n#elif 1\nvalueMap Seen = B\n#endif\n",
         {"A", "B"}},
        {"elif after a false if", "#if 0\nvalueMap Seen = A\n#elif yes\nvalueMap Seen = B\n#endif\n", {"B"}},
        {"_xmas is always false",
         "#IF _XMAS\nvalueMap Seen = A\n#Else\nvalueMap Seen = B\n#ENDIF\nvalueMap Seen = C\n", {"B", "C"}},
        {"if without a word", "#if\nvalueMap Seen = A\n#endif\n", {"A"}},
        // Only the first word counts: symbols are not read and nothing is compared.
        {"a word that is a symbol's name is true",
         "#if recFlag != on\nvalueMap Seen = A\n#else\nvalueMap Seen = B\n#endif\n", {"A"}},
        {"the first word 0 is false whatever follows", "#if 0 == 0\nvalueMap Seen = A\n#else\nvalueMap Seen = B\n#endif\n",
         {"B"}},
        {"an elif tests its first word", "#if 0\nvalueMap Seen = A\n#elif _xmas == 1\nvalueMap Seen = B\n#endif\n", {}},
        {"stopParse ends the file", "valueMap Seen = A\nstopParse\nvalueMap Seen = B\n", {"A"}},
        {"stopParse inside a skipped block", "valueMap Seen = A\n#if 0\nSTOPPARSE\n#endif\nvalueMap Seen = B\n",
         {"A"}},
    };
    symSet("recFlag", "on");
    for (const PreCase& c : cases) {
        recordScriptReset();
        unmountAllPacks();
        recordGetValueMap("Seen", true);
        script_test::mountScripts({{"data/pre.txt", c.text}});
        ASSERT_TRUE(loadRecordScript(&root_, "data/pre.txt")) << c.name;
        EXPECT_EQ(valueMapOf("Seen"), c.seen) << c.name;
    }
}

TEST_F(RecordScriptTest, EachFileStartsWithTheConditionTrue) {
    recordGetValueMap("Seen", true);
    // b.txt's "#else" switches its own lines off; had it begun in a.txt's
    // else part, it would switch them on.
    ASSERT_TRUE(Load({{"data/a.txt", "#if 0\n#else\nexec data/b.txt\nvalueMap Seen = A\n"},
                      {"data/b.txt", "#else\nvalueMap Seen = B\n"}}));
    EXPECT_EQ(valueMapOf("Seen"), (std::vector<std::string>{"A"}));
}

// ---------------------------------------------------------------------------
// Folders and limits

TEST_F(RecordScriptTest, IncludeFolderLoadsTheTextFilesOfTheFolderOnceFromTheFirstPack) {
    const std::string rec = "add Thing\nset Name ";
    ASSERT_TRUE(Load({{"data/main.txt", std::string(kThingTemplate) + "includeFolder Data\\Recs\\\n"},
                      {"data/recs/b.txt", rec + "B\n"},
                      {"data/recs/a.TXT", rec + "A\n"},
                      {"data/recs/notes.md", rec + "Notes\n"},
                      {"data/recs/old.txt.bak", rec + "Backup\n"},
                      {"data/recs/sub/c.txt", rec + "Sub\n"}}));
    EXPECT_EQ(sorted(childNames(root_)), (std::vector<std::string>{"A", "B"}));

    // A later pack adds a file; a name both packs hold is read from the first.
    test_packs::mountMembers({{"data/recs/a.txt", rec + "A2\n"}, {"data/recs/e.txt", rec + "E\n"}}, "second");
    CRecord second;
    ASSERT_TRUE(second.ExecLine("exec data/main.txt"));
    EXPECT_EQ(sorted(childNames(second)), (std::vector<std::string>{"A", "B", "E"}));
}

TEST_F(RecordScriptTest, IncludeFolderNeverReadsLooseFilesOnDisk) {
    const fs::path top    = fs::current_path() / "recScriptLoose";
    const fs::path folder = top / "folder";
    fs::create_directories(folder);
    test_packs::writeTextFile(folder / "only.txt", "add Thing\nset Name Disk\n");
    test_packs::writeTextFile(folder / "x.txt", "add Thing\nset Name DiskX\n");

    const bool loaded = Load({{"data/main.txt", std::string(kThingTemplate) + "includeFolder recScriptLoose/folder\n"},
                              {"recScriptLoose/folder/x.txt", "add Thing\nset Name PackX\n"}});
    fs::remove_all(top);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(childNames(root_), (std::vector<std::string>{"PackX"}));
}

TEST_F(RecordScriptTest, SelfInclusionStopsAtTheBounds) {
    recordSetBaseFolder("data/gameScripts");
    recordGetValueMap("Exec", true);
    recordGetValueMap("Fan", true);
    ASSERT_TRUE(Load({{"data/gameScripts/self.txt", "valueMap Exec = x\nexec self.txt\n"},
                      {"data/gameScripts/fan.txt", "valueMap Fan = x\nexec fan.txt\nexec fan.txt\n"}}));
    EXPECT_EQ(valueMapOf("Exec").size(), static_cast<size_t>(kRecordScriptMaxDepth));
    EXPECT_NE(lastConsoleReport().find("refused"), std::string::npos) << lastConsoleReport();

    // A file that runs itself twice doubles at every level: the load count
    // bounds it long before the depth does.
    ASSERT_TRUE(loadRecordScript(&root_, "data/gameScripts/fan.txt"));
    EXPECT_EQ(valueMapOf("Fan").size(), static_cast<size_t>(kRecordScriptMaxLoads));

    // Each outermost load has its own count.
    ASSERT_TRUE(loadRecordScript(&root_, "data/gameScripts/self.txt"));
    EXPECT_EQ(valueMapOf("Exec").size(), 2u * kRecordScriptMaxDepth);
}

// Files that run themselves twice stay within 16,384 loads and still did
// tens of seconds of work: every line failing with a report, or simply
// many lines or bytes. One outermost load has a budget of lines, bytes and
// reports; over it, the load is refused with one message.
TEST_F(RecordScriptTest, OneLoadsWorkIsBoundedAndALoadOverItIsRefusedOnce) {
    struct Case {
        const char* fixture;   // tests/fixtures/fuzz/recordScript/<name>, read as fuzz.txt
        const char* over;      // what the message names
    };
    const Case cases[] = {
        {"execFanBadLines.txt", "errors reported"},
        {"execFanQuietLines.txt", "lines read"},
        {"execFanLongLines.txt", "bytes read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        recordScriptReset();
        recordSetBaseFolder("data/gameScripts");
        const std::string text =
            test_packs::readTextFile(fs::path(QUORVEL_FIXTURE_DIR) / "fuzz" / "recordScript" / c.fixture);
        ASSERT_FALSE(text.empty());
        script_test::mountScripts({{"data/gameScripts/fuzz.txt", text}});
        clearConsoleReports();
        EXPECT_FALSE(root_.ExecLine("exec fuzz.txt"));
        const std::string message = std::string("Record script load 'data/gameScripts/fuzz.txt' refused: more than ");
        EXPECT_EQ(lastConsoleReport().find(message), 0u) << lastConsoleReport();
        EXPECT_NE(lastConsoleReport().find(c.over), std::string::npos) << lastConsoleReport();
        EXPECT_LE(consoleReportCount(), kRecordScriptMaxReports + 3)
            << "the message once, the depth and load refusals at most once each";

        // The next load has its own budget.
        script_test::mountScripts({{"data/gameScripts/small.txt", "valueMap Small = x\n"}});
        clearConsoleReports();
        EXPECT_TRUE(root_.ExecLine("exec small.txt"));
        EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
        EXPECT_EQ(valueMapOf("Small").size(), 1u);
    }
}

// A file that includes its own folder and queries every record: each pass
// through the folder used to read every file again with more records to
// query (quadratic; a 200-byte script kept the load busy for minutes). The
// folder is refused while it is being included, so each file is read once
// per inclusion.
TEST_F(RecordScriptTest, AFolderBeingIncludedIsNotIncludedAgain) {
    recordGetValueMap("Reads", true);
    recordSetSelectionRoot(&root_);
    ASSERT_TRUE(Load({{"data/main.txt", "template T\nproperty Name\nincludeFolder data/q\nincludeFolder data/q\n"},
                      {"data/q/a.txt", "valueMap Reads = a\nadd T\nselect T\nincludeFolder data/q\n"},
                      {"data/q/b.txt", "valueMap Reads = b\nadd T\nselect T\nincludeFolder DATA\\q\n"}}));
    EXPECT_NE(lastConsoleReport().find("'DATA/q' refused: it is already being included"), std::string::npos)
        << lastConsoleReport();
    // Once for each of the two inclusions from the main file, which follow
    // each other rather than nest.
    EXPECT_EQ(valueMapOf("Reads"), (std::vector<std::string>{"a", "b", "a", "b"}));
    EXPECT_EQ(childNames(root_).size(), 4u);

    // A file read on its own may include its folder once.
    recordGetValueMap("Reads", false)->clear();
    ASSERT_TRUE(loadRecordScript(&root_, "data/q/a.txt"));
    EXPECT_EQ(valueMapOf("Reads"), (std::vector<std::string>{"a", "a", "b"}));
}

// ---------------------------------------------------------------------------
// Bad lines

TEST_F(RecordScriptTest, FileNamesFromDataAreRefused) {
    script_test::mountScripts({{"data/gameScripts/ok.txt", "valueMap Ok = x\n"}});
    recordSetBaseFolder("data/gameScripts");
    const char* const lines[] = {
        "exec /etc/passwd",
        "exec \\windows\\x.txt",
        "exec C:boot.txt",
        "exec ../gameScripts/ok.txt",
        "exec sub/../../ok.txt",
        "exec \"ok\x01.txt\"",
        "exec \"\"",
        "includeFolder /data",
        "includeFolder data/..",
    };
    for (const char* line : lines) {
        clearConsoleReports();
        EXPECT_FALSE(root_.ExecLine(line)) << line;
        EXPECT_NE(lastConsoleReport().find("refused file name"), std::string::npos) << line;
    }
    EXPECT_EQ(recordGetValueMap("Ok", false), nullptr);
    EXPECT_TRUE(root_.ExecLine("exec ok.txt"));
    EXPECT_EQ(valueMapOf("Ok"), (std::vector<std::string>{"x"}));
}

TEST_F(RecordScriptTest, BadLinesAreReportedAndSkipped) {
    EXPECT_FALSE(root_.ExecLine("property Early"));
    EXPECT_NE(lastConsoleReport().find("property 'Early' before any template"), std::string::npos);

    ASSERT_TRUE(LoadThings("add Thing\nset Name A\n"));
    const struct {
        const char* line;
        const char* report;
    } cases[] = {
        {"frobnicate x",                 "record.process"},
        {"add Nope",                     "unknown Arg [1], [Nope] [msg: ccmd.recorddb.exec]"},
        {"property Weird type quaternion", "unknown type 'quaternion'"},
        {"property Odd colour red",      "unknown Arg [2], [colour]"},
        {"property Flagged flag shiny",  "unknown Arg [3], [shiny]"},
        {"valueMap Short =",             "valueMap needs at least 4 tokens"},
        {"template",                     "template needs at least 2 tokens"},
        {"group g frob",                 "record.groupCmd"},
        {"set Nope 1",                   " >> could not find property 'Nope' to set"},
        {"set Tag",                      "set needs at least 3 tokens"},
        {"select",                       "select needs at least 2 tokens"},
    };
    for (const auto& c : cases) {
        clearConsoleReports();
        recordSelectGroup("_add");
        root_.ExecLine(c.line);
        EXPECT_NE(lastConsoleReport().find(c.report), std::string::npos)
            << c.line << " reported: " << lastConsoleReport();
    }
    // What the bad lines left behind.
    EXPECT_EQ(childNames(root_), (std::vector<std::string>{"A"}));
    EXPECT_EQ(recordGetValueMap("Short", false), nullptr);
    CRecord* tmpl = root_.FindTemplate("Thing");
    ASSERT_NE(tmpl->FindPropertyByName("Weird"), nullptr);
    EXPECT_STREQ(tmpl->FindPropertyByName("Weird")->TypeName(), "string");
    EXPECT_EQ(tmpl->FindPropertyByName("Flagged")->decl->flags, 0u);

    // A file with bad lines between good ones still loads the good ones.
    clearConsoleReports();
    ASSERT_TRUE(Load({{"data/mixed.txt", "add Thing\nbogus line\nset Name M Nope 2\nadd Missing\nset Tag t\n"}}));
    EXPECT_EQ(fieldText(findByName(&root_, "M"), "Tag"), "t");
    EXPECT_EQ(consoleReportCount(), 3);
}

// ---------------------------------------------------------------------------
// The game's own record database

TEST_F(RecordScriptTest, TheGameDataLoadsCleanly) {
    Members members;
    const fs::path source = QUORVEL_SOURCE_DIR;
    for (const auto& entry : fs::recursive_directory_iterator(source / "data")) {
        const std::string leaf = entry.path().filename().string();
        if (!entry.is_regular_file() || leaf == "CMakeLists.txt" || leaf[0] == '.')
            continue;
        members.push_back(
            {fs::relative(entry.path(), source).generic_string(), test_packs::readTextFile(entry.path())});
    }
    script_test::mountScripts(members);

    recordSetBaseFolder("data/gameScripts");
    recordSetSelectionRoot(&root_);
    ASSERT_TRUE(root_.ExecLine("exec rdb_VarnData.txt"));
    EXPECT_EQ(consoleReportCount(), 0) << lastConsoleReport();
    root_.BuildQuickRecordLookup("WorldObject", "Name");

    CRecord* tmpl = root_.FindTemplate("WorldObject");
    ASSERT_NE(tmpl, nullptr);
    for (const char* field : {"Name", "Model", "Material", "RenderScale", "SubModel", "SubRotation", "Particles",
                              "DestructionCmd", "CreationCmds", "SpecialType", "Collision"})
        EXPECT_NE(tmpl->FindPropertyByName(field), nullptr) << field;
    EXPECT_TRUE(tmpl->FindPropertyByName("Name")->IsKeyField());

    CRecord* scenery = root_.QuickLookup(nameHash("SceneryTemplate"));
    ASSERT_NE(scenery, nullptr);
    EXPECT_EQ(fieldText(scenery, "SpecialType"), "Scenery");
    EXPECT_EQ(fieldText(scenery, "RenderScale"), "1.000000, 1.000000, 1.000000");
    EXPECT_EQ(fieldText(scenery, "RenderGroup"), "Default");
    EXPECT_EQ(fieldText(scenery, "PhysMaterial"), "Concrete");
    EXPECT_EQ(fieldText(scenery, "AngularDamp"), "0.600000");
    EXPECT_EQ(scenery->sourceFile, "worldobjects/_templatesworldobjects.txt");
}

}  // namespace
