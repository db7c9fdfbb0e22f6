/*
 * Checks how text from scripts and property files ends up in typed variables. A CPropertyDesc ties
 * a type code to a variable and an optional listener; propertySetFromText replaces the value, and
 * propertyAppendText adds further elements to lists. The first part drives descriptors directly
 * through a table of cases, the second checks when listeners are called, and the third loads small
 * mounted files into a Target. In that last part a keyword table turns a name into an index, and
 * the index picks the descriptor to fill.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using script_test::Members;
using script_test::mountScripts;

// One variable of every bound type, with a text form for comparisons.
struct Bound {
    int32_t                  i = 0;
    float                    f = 0.0f;
    std::string              s;
    uint32_t                 h = 0;
    Vec3                     v = {0, 0, 0};
    Color                    c = {0, 0, 0, 0};
    bool                     b = false;
    std::vector<std::string> sl;
    std::vector<uint32_t>    hl;
    std::vector<Vec3>        vl;
    std::vector<Color>       cl;
    std::vector<float>       fl;
    std::vector<int32_t>     il;

    // Must pick the same member for a type as valueText does, or a case would write one variable
    // and compare another. The integer-like types, and codes not listed, share i.
    void* AddressFor(int32_t type) {
        switch (type) {
        case kPropInt: case kPropInt32: case kPropPadButton: case kPropTicks: return &i;
        case kPropFloat:                        return &f;
        case kPropString:                       return &s;
        case kPropHash: case kPropHashNoCase:   return &h;
        case kPropVec3:                         return &v;
        case kPropColor:                        return &c;
        case kPropBool:                         return &b;
        case kPropStringList:                   return &sl;
        case kPropHashList:                     return &hl;
        case kPropVec3List:                     return &vl;
        case kPropColorList:                    return &cl;
        case kPropFloatList:                    return &fl;
        case kPropIntList:                      return &il;
        default:                                return &i;
        }
    }
};

// %g prints six significant digits and no trailing zeros, so 0.2f gives "0.2" and 2.0f gives "2",
// which keeps the expected texts short. The longest such text is far below the 32 characters of
// the buffer.
std::string fmt(float x) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(x));
    return buf;
}
std::string fmt(const Vec3& v)  { return fmt(v.x) + " " + fmt(v.y) + " " + fmt(v.z); }
std::string fmt(const Color& c) { return fmt(c.r) + " " + fmt(c.g) + " " + fmt(c.b) + " " + fmt(c.a); }

// Elements are joined with '|' because blanks already separate the numbers inside a vector or a
// colour: two vectors read "1 1 1|1 2 3".
template <class T>
std::string fmtList(const std::vector<T>& list) {
    std::string out;
    for (const T& x : list) {
        if (!out.empty()) out += "|";
        // The choice is made at compile time since fmt has no form for strings. Hashes and ints go
        // through to_string, as fmt would turn them into floats and keep six digits.
        if constexpr (std::is_same_v<T, std::string>)   out += x;
        else if constexpr (std::is_same_v<T, uint32_t>) out += std::to_string(x);
        else if constexpr (std::is_same_v<T, int32_t>)  out += std::to_string(x);
        else                                            out += fmt(x);
    }
    return out;
}

// Reads back the member AddressFor handed out, so one string comparison serves all types.
std::string valueText(Bound& b, int32_t type) {
    switch (type) {
    case kPropInt: case kPropInt32: case kPropPadButton: case kPropTicks: return std::to_string(b.i);
    case kPropFloat:                      return fmt(b.f);
    case kPropString:                     return b.s;
    case kPropHash: case kPropHashNoCase: return std::to_string(b.h);
    case kPropVec3:                       return fmt(b.v);
    case kPropColor:                      return fmt(b.c);
    case kPropBool:                       return b.b ? "true" : "false";
    case kPropStringList:                 return fmtList(b.sl);
    case kPropHashList:                   return fmtList(b.hl);
    case kPropVec3List:                   return fmtList(b.vl);
    case kPropColorList:                  return fmtList(b.cl);
    case kPropFloatList:                  return fmtList(b.fl);
    case kPropIntList:                    return fmtList(b.il);
    default:                              return std::to_string(b.i);
    }
}

// --- setting and appending values ----------------------------------------------

struct ValueCase {
    // One row sets text first and then appends each entry of appended, in order; expected is the
    // valueText result after that. For a type that holds a single value the appended texts must
    // change nothing.
    const char*              name;
    int32_t                  type;
    const char*              text;
    std::vector<const char*> appended;
    std::string              expected;
};

// Computed with the real hash functions rather than written as numbers. They stand above
// kValueCases because that table uses them and globals of one file are initialised from top to
// bottom.
const std::string kHashAbc       = std::to_string(nameHash("Abc"));
const std::string kHashNoCaseAbc = std::to_string(nameHashNoCase("abc"));

// Several rows pin down a rule. Ticks are seconds times 60, cut toward zero and held in the int
// range: 0.99 gives 59.4, so 59, and -0.99 gives -59. A vector repeats its last number, so "1 2"
// becomes 1 2 2. A colour takes one number for all four channels or the first four of a longer
// text, while two or three numbers give zero. Only the prefixes of numbers count, so "42abc" is
// 42.
const ValueCase kValueCases[] = {
    {"int reads the decimal prefix",   kPropInt,   "42abc",        {},         "42"},
    {"int without digits is 0",        kPropInt,   "abc",          {},         "0"},
    {"int saturates",                  kPropInt32, "99999999999",  {},         "2147483647"},
    {"float",                          kPropFloat, "0.2",          {},         "0.2"},
    {"float ignores the rest",         kPropFloat, "35.5x",        {"9"},      "35.5"},
    {"string",                         kPropString, "hello world", {"more"},   "hello world"},
    {"hash exact",                     kPropHash,  "Abc",          {},         kHashAbc},
    {"hash of empty text is 0",        kPropHash,  "",             {},         "0"},
    {"hash folding",                   kPropHashNoCase, "ABC",     {},         kHashNoCaseAbc},
    {"folding hash of empty text is 0", kPropHashNoCase, "",       {},         "0"},
    {"vec3 one number",                kPropVec3,  "2",            {"7", "8"}, "2 2 2"},
    {"vec3 two numbers",               kPropVec3,  "1 2",          {},         "1 2 2"},
    {"vec3 three in one token",        kPropVec3,  "1 2 3",        {},         "1 2 3"},
    {"vec3 empty is zero",             kPropVec3,  "",             {},         "0 0 0"},
    {"colour one number",              kPropColor, "0.5",          {},         "0.5 0.5 0.5 0.5"},
    {"colour four numbers",            kPropColor, "1,0.5,0,1",    {},         "1 0.5 0 1"},
    {"colour five uses four",          kPropColor, "1 2 3 4 5",    {},         "1 2 3 4"},
    {"colour two numbers is zero",     kPropColor, "1 2",          {},         "0 0 0 0"},
    {"colour three numbers is zero",   kPropColor, "1 2 3",        {},         "0 0 0 0"},
    {"bool 1",                         kPropBool,  "1",            {},         "true"},
    {"bool True",                      kPropBool,  "True",         {},         "true"},
    {"bool t",                         kPropBool,  "t",            {},         "true"},
    {"bool yes is false",              kPropBool,  "yes",          {},         "false"},
    {"bool 0",                         kPropBool,  "0",            {},         "false"},
    {"bool empty",                     kPropBool,  "",             {},         "false"},
    {"pad button",                     kPropPadButton, "DPadUp",   {},         "5"},
    {"pad button ignores case",        kPropPadButton, "START",    {},         "14"},
    {"pad button unknown is 0",        kPropPadButton, "Z",        {},         "0"},
    {"ticks half a second",            kPropTicks, "0.5",          {},         "30"},
    {"ticks truncate 59.4",            kPropTicks, "0.99",         {},         "59"},
    {"ticks truncate toward zero",     kPropTicks, "-0.99",        {},         "-59"},
    {"ticks huge held at int max",     kPropTicks, "1e30",         {},         "2147483647"},
    {"ticks huge negative",            kPropTicks, "-1e30",        {},         "-2147483648"},
    {"ticks nan is 0",                 kPropTicks, "nan",          {},         "0"},
    {"string list",                    kPropStringList, "a",       {"b c", "d"}, "a|b c|d"},
    {"hash list",                      kPropHashList, "Abc",       {""},       kHashAbc + "|0"},
    {"vec3 list",                      kPropVec3List, "1",         {"1 2 3"},  "1 1 1|1 2 3"},
    {"colour list",                    kPropColorList, "1",        {"1 2"},    "1 1 1 1|0 0 0 0"},
    {"float list",                     kPropFloatList, "1.5",      {"x", "-2"}, "1.5|0|-2"},
    {"int list",                       kPropIntList, "3",          {"4"},      "3|4"},
};

// GoogleTest finds this by the argument type and prints the case name in a failure instead of the
// raw bytes of the struct.
void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class PropertyValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(PropertyValueTest, SetThenAppend) {
    const ValueCase& c = GetParam();
    Bound b;
    // Lists start with stale values: a set must empty them first.
    b.sl = {"old"}; b.hl = {1}; b.vl = {{9, 9, 9}}; b.cl = {{9, 9, 9, 9}}; b.fl = {9}; b.il = {9};
    // The descriptor holds only the address of one member of b, so b has to live as long as desc
    // is used.
    CPropertyDesc desc(c.type, b.AddressFor(c.type), "P");
    propertySetFromText(desc, c.text);
    // Appending follows the set in the same way as further values on one line of a file do: "a",
    // then "b c" and "d", gives a list of three strings.
    for (const char* more : c.appended)
        propertyAppendText(desc, more);
    EXPECT_EQ(valueText(b, c.type), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Types, PropertyValueTest, testing::ValuesIn(kValueCases),
                         [](const testing::TestParamInfo<ValueCase>& info) {
                             // Test names may hold only letters, digits and underscores, and must
                             // differ within the suite, so a new case needs a name that stays
                             // unique after this change: "bool 1" becomes "bool_1".
                             std::string n = info.param.name;
                             // The cast matters because isalnum is undefined for negative values,
                             // which a plain char can have.
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// The stored hash is the case-sensitive one of the full name. The hint and flags must come back as
// given, while loaded, the description and the default text start out empty.
TEST(PropertyDesc, ConstructorHashesNameAndClearsState) {
    int32_t v = 0;
    CPropertyDesc d(kPropInt, &v, "Gfx_FOV", nullptr, kPropHintModel, 7);
    EXPECT_EQ(d.nameHash, nameHash("Gfx_FOV"));
    EXPECT_EQ(d.hint, kPropHintModel);
    EXPECT_EQ(d.flags, 7u);
    EXPECT_FALSE(d.loaded);
    EXPECT_EQ(d.description, nullptr);
    EXPECT_EQ(d.defaultText, nullptr);
}

// Both descriptors lack something needed for a write, a known type or a variable, and must be left
// alone by set and append alike.
TEST(PropertyDesc, UnknownTypeCodeAndNullVariableChangeNothing) {
    int32_t v = 5;
    int calls = 0;
    // Counts notifications, to show that a set which writes nothing does not report a change
    // either.
    struct Counter : CPropertyListener {
        int* n;
        explicit Counter(int* p) : n(p) {}
        void OnChanged(CPropertyDesc&) override { ++*n; }
    };
    CPropertyDesc unknown(18, &v, "X", new Counter(&calls));
    propertySetFromText(unknown, "9");
    propertyAppendText(unknown, "9");
    EXPECT_EQ(v, 5);
    EXPECT_EQ(calls, 0);

    CPropertyDesc unbound(kPropInt, nullptr, "X");
    propertySetFromText(unbound, "9");   // must not write through null
    propertyAppendText(unbound, "9");
}

// --- listeners ------------------------------------------------------------------

struct Recorder : CPropertyListener {
    std::vector<std::string>* log;
    explicit Recorder(std::vector<std::string>* l) : log(l) {}
    ~Recorder() override { log->push_back("deleted"); }
    void OnChanged(CPropertyDesc& d) override {
        log->push_back("changed " + std::to_string(d.As<std::vector<int32_t>>().size()));
    }
};

// Takes over the parsing itself, so the log shows both the text it was given and the order of the
// two calls.
struct CustomParser : CPropertyListener {
    std::vector<std::string>* log;
    explicit CustomParser(std::vector<std::string>* l) : log(l) {}
    void ParseText(CPropertyDesc&, const char* text) override { log->push_back(std::string("parse ") + text); }
    void OnChanged(CPropertyDesc&) override { log->push_back("changed"); }
};

// The logged sizes carry the proof. A notification after the append would add "changed 2", and a
// second set that did not empty the list first would log "changed 3" instead of "changed 1".
TEST(PropertyListener, ChangedAfterEachSetNotAfterAppend) {
    std::vector<std::string> log;
    std::vector<int32_t> list;
    CPropertyTable table;
    CKeywordTable keywords;
    // The table takes over the listener made here; nothing in the test deletes it.
    propertyAdd(table, keywords, kPropIntList, &list, "L", new Recorder(&log));
    propertySetFromText(table[0], "1");
    propertyAppendText(table[0], "2");
    propertySetFromText(table[0], "3");
    EXPECT_EQ(log, (std::vector<std::string>{"changed 1", "changed 1"}));
    // Destroying the table deletes its listeners and leaves it empty. The log is still alive at
    // this point, which the listener's destructor needs.
    destroyPropertyTable(table);
    EXPECT_EQ(log.back(), "deleted");
    EXPECT_TRUE(table.empty());
}

// A custom property has no variable, and unlike an int without one it is not skipped: the text
// goes whole to ParseText, and OnChanged follows.
TEST(PropertyListener, CustomPropertyParsesThroughListenerThenChanges) {
    std::vector<std::string> log;
    CPropertyDesc d(kPropCustom, nullptr, "C");
    d.SetOnChange(new CustomParser(&log));
    propertySetFromText(d, "whatever text");
    EXPECT_EQ(log, (std::vector<std::string>{"parse whatever text", "changed"}));
}

// CPropertyMethodListener turns a change into a call of a member function on an object it only
// points to, so the owner has to outlive its use. It leaves ValueText to the base class, which
// answers "NA".
TEST(PropertyListener, MethodListenerCallsOwnerAndBaseValueTextIsNA) {
    struct Owner {
        int reloads = 0;
        void Reload() { ++reloads; }
    } owner;
    float f = 0;
    CPropertyDesc d(kPropFloat, &f, "F", new CPropertyMethodListener<Owner>(&owner, &Owner::Reload));
    propertySetFromText(d, "2");
    EXPECT_EQ(owner.reloads, 1);
    std::string text;
    d.Listener()->ValueText(text);
    EXPECT_EQ(text, "NA");
}

// --- property files -------------------------------------------------------------

// The object a property file fills in these tests.
struct Target {
    float                fov    = -1.0f;
    bool                 flag   = false;
    Vec3                 scale  = {0, 0, 0};
    std::vector<int32_t> list;
    std::string          name;
    int32_t              ticks  = -1;
    int                  loads  = 0;    // sets of "count"

    CPropertyTable table;
    CKeywordTable  keywords;

    Target() {
        // Bound to no variable, it counts in ParseText how often a "count" line is read. With one
        // such line per file, loads becomes the number of files read.
        struct Count : CPropertyListener {
            Target* t;
            explicit Count(Target* o) : t(o) {}
            void ParseText(CPropertyDesc&, const char*) override { ++t->loads; }
        };
        // Each call adds a descriptor and enters its name with the index of that descriptor, which
        // Loaded relies on for its lookup. The order of the calls therefore sets the indices, 0
        // for Gfx_FOV up to 6 for count.
        propertyAdd(table, keywords, kPropFloat,   &fov,   "Gfx_FOV");
        propertyAdd(table, keywords, kPropBool,    &flag,  "Flag");
        propertyAdd(table, keywords, kPropVec3,    &scale, "Scale");
        propertyAdd(table, keywords, kPropIntList, &list,  "List");
        propertyAdd(table, keywords, kPropString,  &name,  "Name");
        propertyAdd(table, keywords, kPropTicks,   &ticks, "Delay");
        propertyAdd(table, keywords, kPropCustom,  nullptr, "count", new Count(this));
    }
    // Frees the Count listener made in the constructor along with the table.
    ~Target() { destroyPropertyTable(table); }

    bool Load(const char* path) { return loadPropertyFile(path, table, 0, keywords); }
    // Only for names added in the constructor, since the looked-up value is used as an index
    // without a check.
    bool Loaded(const char* name) const { return table[static_cast<size_t>(keywords.ValueOfName(name))].loaded; }
};

class PropertyFileTest : public script_test::ScriptTest {};

// Walks through the forms a line can take in one file, so it also shows that each form leaves the
// reading of the following lines intact.
TEST_F(PropertyFileTest, ReadsNameValueLines) {
    mountScripts({{"props/main.txt",
                   "// comment line\n"
                   "gfx_fov = 45.5   // names ignore case; comments are dropped\n"
                   "Flag True\n"                          // no '=': blanks separate
                   "Scale = 1.0, 1.0, 0.1\n"              // a single value takes the first number
                   "List = 1, 2, 3\n"
                   "List = 7, 8\n"                        // set again: only the later values
                   "Name\n"                               // a name alone is ignored
                   "Delay = 0.5\n"}});
    Target t;
    ASSERT_TRUE(t.Load("props/main.txt"));
    EXPECT_FLOAT_EQ(t.fov, 45.5f);
    EXPECT_TRUE(t.flag);
    // Commas split the line into three values. The first, "1.0", sets the vector and is repeated
    // for all components; the other two arrive as appends, which a single vector ignores.
    EXPECT_EQ(fmt(t.scale), "1 1 1");
    // The first value of a line sets and the rest append, so the second List line empties 1, 2, 3
    // before it adds 7 and 8.
    EXPECT_EQ(t.list, (std::vector<int32_t>{7, 8}));
    EXPECT_EQ(t.name, "");
    // The loaded mark is set by a value, not by the mere mention of a name.
    EXPECT_FALSE(t.Loaded("Name"));
    EXPECT_EQ(t.ticks, 30);
    EXPECT_TRUE(t.Loaded("Gfx_FOV"));
    EXPECT_TRUE(t.Loaded("List"));
}

// Quotes keep the numbers together as one value, so all three reach the vector in a single set,
// unlike the comma form, which would give 1 1 1.
TEST_F(PropertyFileTest, QuotedVectorIsGivenWhole) {
    mountScripts({{"v.txt", "Scale = \"1.0 2.0 0.1\"\n"}});
    Target t;
    ASSERT_TRUE(t.Load("v.txt"));
    EXPECT_EQ(fmt(t.scale), "1 2 0.1");
}

TEST_F(PropertyFileTest, BadLinesAreReportedAndSkipped) {
    mountScripts({{"bad.txt",
                   "Nonsense = 3\n"
                   "Gfx_FOV = 50\n"}});
    Target t;
    clearConsoleReports();
    // An unknown name does not make the load fail; it goes to the console report, which must
    // contain the name so that the line can be found.
    ASSERT_TRUE(t.Load("bad.txt"));
    EXPECT_FLOAT_EQ(t.fov, 50.0f);   // the lines after a bad one still count
    EXPECT_NE(lastConsoleReport().find("Nonsense"), std::string::npos) << lastConsoleReport();
}

TEST_F(PropertyFileTest, KeywordIndexOutsideTheTableIsSkipped) {
    mountScripts({{"idx.txt", "Ghost = 1\nGfx_FOV = 2\n"}});
    Target t;
    // The table has seven descriptors, indices 0 to 6, so an unchecked 99 would read far past its
    // end.
    t.keywords.AddName("Ghost", 99);   // a keyword whose index has no descriptor
    ASSERT_TRUE(t.Load("idx.txt"));
    EXPECT_FLOAT_EQ(t.fov, 2.0f);
}

// Another file is mounted, so the lookup itself works and only the name is absent. The false
// result is what tells this apart from a file with bad lines, which still loads.
TEST_F(PropertyFileTest, MissingFileChangesNothing) {
    mountScripts({{"other.txt", "Gfx_FOV = 1\n"}});
    Target t;
    EXPECT_FALSE(t.Load("absent.txt"));
    EXPECT_FLOAT_EQ(t.fov, -1.0f);
}

// The two expected values together show which lines were read: -1 and false are the starting
// values of Target and mean that no line reached them.
struct BlockCase {
    const char* name;
    const char* text;
    float       fov;      // expected Gfx_FOV
    bool        flag;     // expected Flag
};

// A skipped block is not parsed for nesting: it ends at the first closing brace, even one that
// belongs to an inner if. In that row the first brace ends the skipping, Flag = 1 is read, and the
// second brace does no harm. In a taken block the nesting is followed, so the inner android block
// is skipped and Gfx_FOV = 3 after it still counts.
const BlockCase kBlockCases[] = {
    {"android block is skipped",
     "Gfx_FOV = 1\nif android {\nGfx_FOV = 2\nFlag = 1\n}\n",                     1.0f, false},
    {"android in any case is skipped",
     "Gfx_FOV = 1\nIF ANDROID {\nGfx_FOV = 2\n}\n",                                1.0f, false},
    {"other platform word is taken",
     "Gfx_FOV = 1\nif pc {\nGfx_FOV = 2\nFlag = 1\n}\n",                           2.0f, true},
    {"lines after the block are read",
     "if android {\nGfx_FOV = 2\n}\nFlag = 1\n",                                    -1.0f, true},
    {"inner if of a skipped block opens nothing: first close ends both",
     "if android {\nif pc {\nGfx_FOV = 2\n}\nFlag = 1\n}\n",                        -1.0f, true},
    {"nested block in a taken block",
     "if pc {\nif android {\nFlag = 1\n}\nGfx_FOV = 3\n}\n",                        3.0f, false},
    {"if without a brace is not a block",
     "if android\nGfx_FOV = 4\n",                                                   4.0f, false},
    {"unclosed block ends the load",
     "Flag = 1\nif pc {\nGfx_FOV = 5\n",                                            5.0f, true},
    {"unclosed skipped block swallows the rest",
     "if android {\nGfx_FOV = 5\nFlag = 1\n",                                       -1.0f, false},
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

// ScriptTest already brings in testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would add that base a second time.
class PropertyBlockTest : public script_test::ScriptTest,
                          public testing::WithParamInterface<BlockCase> {};

TEST_P(PropertyBlockTest, PlatformBlocks) {
    const BlockCase& c = GetParam();
    mountScripts({{"blocks.txt", c.text}});
    Target t;
    // Blocks left open at the end of the file do not make the load fail, so this holds for each
    // row.
    ASSERT_TRUE(t.Load("blocks.txt"));
    EXPECT_FLOAT_EQ(t.fov, c.fov);
    EXPECT_EQ(t.flag, c.flag);
}

INSTANTIATE_TEST_SUITE_P(IfBlocks, PropertyBlockTest, testing::ValuesIn(kBlockCases),
                         [](const testing::TestParamInfo<BlockCase>& info) {
                             // Same rule as for the value cases: each character that is not a
                             // letter or digit, such as the colon in one name, becomes an
                             // underscore.
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Each include is looked up from the folder of the file that names it: sub/part.txt becomes
// cfg/sub/part.txt, and more.txt inside that becomes cfg/sub/more.txt. The keyword ignores case.
TEST_F(PropertyFileTest, IncludeReadsBesideTheCurrentFile) {
    mountScripts({{"cfg/top.txt", "Gfx_FOV = 1\n#include sub/part.txt\nFlag = 1\n"},
                  {"cfg/sub/part.txt", "Gfx_FOV = 2\n#INCLUDE more.txt\n"},
                  {"cfg/sub/more.txt", "List = 4, 5\n"}});
    Target t;
    ASSERT_TRUE(t.Load("cfg/top.txt"));
    // Included lines take effect at the place of the include, so the 2 read there replaces the 1
    // set before it. The Flag line shows that the outer file goes on afterwards.
    EXPECT_FLOAT_EQ(t.fov, 2.0f);
    EXPECT_TRUE(t.flag);
    EXPECT_EQ(t.list, (std::vector<int32_t>{4, 5}));
}

TEST_F(PropertyFileTest, MissingIncludeIsSkipped) {
    mountScripts({{"cfg/top.txt", "#include nothere.txt\nGfx_FOV = 3\n"}});
    Target t;
    clearConsoleReports();
    ASSERT_TRUE(t.Load("cfg/top.txt"));
    EXPECT_FLOAT_EQ(t.fov, 3.0f);
    // The report carries the joined path rather than the text of the include line, which shows
    // where the file was looked for.
    EXPECT_NE(lastConsoleReport().find("cfg/nothere.txt"), std::string::npos) << lastConsoleReport();
}

TEST_F(PropertyFileTest, IncludeFromPathWithoutSeparatorLooksAtRoot) {
    // "top.txt" has no folder, so its include names "/part.txt", which no
    // pack member can be.
    mountScripts({{"top.txt", "#include part.txt\nFlag = 1\n"},
                  {"part.txt", "Gfx_FOV = 9\n"}});
    Target t;
    clearConsoleReports();
    ASSERT_TRUE(t.Load("top.txt"));
    // The mounted part.txt would have set 9, so the untouched -1 proves that it was not found by
    // its bare name.
    EXPECT_FLOAT_EQ(t.fov, -1.0f);
    EXPECT_TRUE(t.flag);
    EXPECT_NE(lastConsoleReport().find("/part.txt"), std::string::npos) << lastConsoleReport();
}

// The count line stands before the include in each file, so it is read even in the deepest file,
// whose own include is refused. A file naming itself and a pair naming each other must stop at the
// same number of files.
TEST_F(PropertyFileTest, IncludeCycleStopsAtTheDepthLimit) {
    mountScripts({{"c/self.txt", "count = x\n#include self.txt\n"},
                  {"c/a.txt", "count = x\n#include b.txt\n"},
                  {"c/b.txt", "count = x\n#include a.txt\nFlag = 1\n"}});
    {
        // Each part uses a new Target, because loads would otherwise go on from the first cycle.
        Target t;
        ASSERT_TRUE(t.Load("c/self.txt"));
        EXPECT_EQ(t.loads, kPropertyIncludeDepthMax);
    }
    {
        Target t;
        clearConsoleReports();
        ASSERT_TRUE(t.Load("c/a.txt"));
        EXPECT_EQ(t.loads, kPropertyIncludeDepthMax);
        EXPECT_TRUE(t.flag);   // every file still reads its lines after the refused include
        EXPECT_NE(lastConsoleReport().find("deeper"), std::string::npos) << lastConsoleReport();
    }
}

// A file that includes itself three times used to read 3^15 files (the
// depth bound alone); one load now stops at its file count.
TEST_F(PropertyFileTest, IncludeFanOutStopsAtTheFileCount) {
    // The count line comes first, so loads equals the number of files opened. Flag stands after
    // the three includes and shows that reading goes on once includes are being refused.
    mountScripts({{"c/fan.txt", "count = x\n#include fan.txt\n#include fan.txt\n#include fan.txt\nFlag = 1\n"}});
    Target t;
    clearConsoleReports();
    ASSERT_TRUE(t.Load("c/fan.txt"));
    EXPECT_EQ(t.loads, kPropertyLoadFilesMax);
    EXPECT_TRUE(t.flag);
    EXPECT_NE(lastConsoleReport().find("past the 256 files one load reads"), std::string::npos)
        << lastConsoleReport();

    // The count belongs to one load.
    Target again;
    // Had the first load's count been kept, this one would start at the limit and read no
    // includes; reaching the full number again shows that it starts from zero.
    ASSERT_TRUE(again.Load("c/fan.txt"));
    EXPECT_EQ(again.loads, kPropertyLoadFilesMax);
}

}  // namespace
