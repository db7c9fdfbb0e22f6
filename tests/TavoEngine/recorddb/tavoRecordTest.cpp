// Records and typed fields: parsing and printing of every field type, the
// earlier-values rule, templates and copies, brace references, AddToList,
// lookups of fields and templates, and the field pools.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"

namespace {

// A field made for one test and released at its end.
struct FieldDeleter {
    // Release hands the field back to its pool, whose live count drops by one, as the pool tests
    // below check. A plain delete would bypass the pool's free list.
    void operator()(CBaseType* f) const { if (f != nullptr) f->Release(); }
};
using FieldPtr = std::unique_ptr<CBaseType, FieldDeleter>;

// The field made here joins no record, so it suits tests of a field's own value and text. The map
// is stored as a pointer, not copied, and must outlive the field.
FieldPtr makeField(const char* type, const char* name = "F", CValueMap* map = nullptr) {
    CBaseType* f = createField(type, name);
    // createField gives null for a type name it does not know. The null is passed on, so that the
    // caller's assertion can report it.
    if (f != nullptr)
        f->decl->valueMap = map;
    return FieldPtr(f);
}

// Adds a field of a type to a record, optionally with a default.
CBaseType* addField(CRecord& r, const char* type, const char* name, const char* text = nullptr,
                    uint32_t declFlags = 0, CValueMap* map = nullptr) {
    // There is no null check here, so the type must be one that createField knows. An unknown name
    // would make the next line write through a null pointer.
    CBaseType* f = createField(type, name);
    f->decl->flags    = declFlags;
    f->decl->valueMap = map;
    // The field joins the record before its default is assigned, so that assignment already
    // follows the record's own rule: a template keeps no earlier values, an ordinary record does.
    r.AddProperty(f);
    if (text != nullptr)
        f->SetFromText(text);
    // The pointer is borrowed. The record owns the field from AddProperty on and releases it when
    // the record is destroyed, so callers must not call Release on it.
    return f;
}

// Lists the earlier values, oldest first, and then the current value. The success result is
// dropped here, so a name the record lacks simply gives an empty list.
std::vector<std::string> propertyStrings(const CRecord& r, const char* name) {
    std::vector<std::string> out;
    r.GetPropertyStrings(nameHash(name), out);
    return out;
}

using Strings = std::vector<std::string>;

// Each call builds a new map, so a test may add entries to its own without disturbing another. The
// positions are the enum values: None is 0, Top 1 and UpperRight 2.
CValueMap corners() { return {"None", "Top", "UpperRight"}; }

}  // namespace

// --- Parsing and printing ------------------------------------------------------

struct TextCase {
    const char* label;
    const char* type;
    const char* text;
    const char* printed;   // ToString after SetFromText(text)
};

// Unreadable numbers become 0 rather than an error, and an int beyond the range stops at its
// limit. In a vector3 the last number given fills the missing ones, so "1 2" reads as 1, 2, 2. A
// vector4 takes one number for all four parts or all four numbers, and two give zeros.
TEST(FieldTypes, SetFromTextThenToString) {
    // Hex is read for uint when the text is 0x and exactly eight hex digits. "0x123" is read as a
    // decimal instead, which stops at the x and gives 0. Printing is signed, so 0xFFFFFFFF comes
    // out as -1. For bool, "2" reads as 1 while "01" and "True" read as 0.
    const TextCase cases[] = {
        {"int plain",            "int",     "42",          "42"},
        {"int negative prefix",  "int",     "-7px",        "-7"},
        {"int no digits",        "int",     "abc",         "0"},
        {"int saturates",        "int",     "99999999999", "2147483647"},
        {"uint hex",             "uint",    "0x0000ABCD",  "43981"},
        {"uint hex all bits",    "uint",    "0xFFFFFFFF",  "-1"},
        {"uint short hex atoi",  "uint",    "0x123",       "0"},
        {"uint bad hex digit",   "uint",    "0x0000ABCG",  "0"},
        {"uint decimal",         "uint",    "123",         "123"},
        {"bool 1",               "bool",    "1",           "1"},
        {"bool true",            "bool",    "true",        "1"},
        {"bool 01",              "bool",    "01",          "0"},
        {"bool false",           "bool",    "false",       "0"},
        {"bool yes",             "bool",    "yes",         "0"},
        {"bool True (no t)",     "bool",    "True",        "0"},
        {"bool empty",           "bool",    "",            "0"},
        {"bool number",          "bool",    "2",           "1"},
        {"float",                "float",   "1.5",         "1.500000"},
        {"float junk",           "float",   "x",           "0.000000"},
        {"vector3 one number",   "vector3", "2",           "2.000000, 2.000000, 2.000000"},
        {"vector3 two numbers",  "vector3", "1 2",         "1.000000, 2.000000, 2.000000"},
        {"vector3 commas",       "vector3", "1,2,3",       "1.000000, 2.000000, 3.000000"},
        {"vector3 empty",        "vector3", "",            "0.000000, 0.000000, 0.000000"},
        {"vector4 one number",   "vector4", "0.5",         "0.500000, 0.500000, 0.500000, 0.500000"},
        {"vector4 four numbers", "vector4", "1 2 3 4",     "1.000000, 2.000000, 3.000000, 4.000000"},
        {"vector4 two give 0",   "vector4", "1 2",         "0.000000, 0.000000, 0.000000, 0.000000"},
        {"string",               "string",  "Hello world", "Hello world"},
        {"string empty",         "string",  "",            ""},
    };
    for (const TextCase& c : cases) {
        // Every row gets a new field, so no value or earlier value carries over from the row
        // before.
        FieldPtr f = makeField(c.type);
        ASSERT_NE(f, nullptr) << c.label;
        f->SetFromText(c.text);
        EXPECT_EQ(f->ToString(), c.printed) << c.label;
        EXPECT_STREQ(f->TypeName(), c.type) << c.label;
    }
}

// Looks at the stored members rather than the printed text, which would show a uint as signed and
// round floats to six decimals. The casts are unchecked, so each class must match the type name
// given to makeField.
TEST(FieldTypes, TypedValuesAreStored) {
    FieldPtr u = makeField("uint");
    u->SetFromText("0x80000001");
    EXPECT_EQ(static_cast<CUintType*>(u.get())->value, 0x80000001u);

    FieldPtr v3 = makeField("vector3");
    // Quotes around the numbers are skipped. Earlier vector values are printed in this quoted
    // form, so such a text can be read back.
    v3->SetFromText("\"1 2 3\"");
    const Vec3 v = static_cast<CVector3Type*>(v3.get())->value;
    EXPECT_EQ(v.x, 1.0f); EXPECT_EQ(v.y, 2.0f); EXPECT_EQ(v.z, 3.0f);

    FieldPtr v4 = makeField("vector4");
    // These fractions are sums of powers of two, which a float holds exactly. That is why the
    // checks can ask for equality instead of a tolerance.
    v4->SetFromText("0.25, 0.5, 0.75, 1");
    const Vec4 w = static_cast<CVector4Type*>(v4.get())->value;
    EXPECT_EQ(w.x, 0.25f); EXPECT_EQ(w.y, 0.5f); EXPECT_EQ(w.z, 0.75f); EXPECT_EQ(w.w, 1.0f);

    FieldPtr fl = makeField("float");
    fl->SetFromText("-2.25");
    EXPECT_EQ(static_cast<CFloatType*>(fl.get())->value, -2.25f);

    FieldPtr b = makeField("bool");
    b->SetFromText("t");
    EXPECT_EQ(static_cast<CBoolType*>(b.get())->value, 1);
}

// A name is looked up in the map without regard to case and stored as its index. A number is
// stored as it stands even when the map has no such entry, so "7" keeps 7 and only its printing
// falls back to a placeholder.
TEST(FieldTypes, EnumReadsItsValueMap) {
    CValueMap map = corners();
    struct Case { const char* text; int32_t index; const char* printed; } cases[] = {
        {"upperright", 2,  "UpperRight"},
        {"TOP",        1,  "Top"},
        {"7",          7,  "(outOfRange)"},
        {"-1",         -1, "(outOfRange)"},
        {"1",          1,  "Top"},
        {"Sideways",   0,  "None"},     // not in the map and not a number
    };
    for (const Case& c : cases) {
        FieldPtr f = makeField("enum", "Corner", &map);
        f->SetFromText(c.text);
        EXPECT_EQ(static_cast<CEnumType*>(f.get())->value, c.index) << c.text;
        EXPECT_EQ(f->ToString(), c.printed) << c.text;
    }

    // Without a map even a plain number is not taken: "5" leaves the value at 0, and printing
    // gives a different placeholder from the one for an index out of range.
    FieldPtr bare = makeField("enum");
    bare->SetFromText("5");
    EXPECT_EQ(static_cast<CEnumType*>(bare.get())->value, 0);
    EXPECT_EQ(bare->ToString(), "(noValueMap)");

    // An entry added to the shared map later makes an index printable.
    FieldPtr late = makeField("enum", "Corner", &map);
    // The map ends at index 2 here, yet 3 is stored. The field looks into the shared map when it
    // prints, so the fourth entry shows up without a new assignment.
    late->SetFromText("3");
    EXPECT_EQ(late->ToString(), "(outOfRange)");
    map.push_back("LowerLeft");
    EXPECT_EQ(late->ToString(), "LowerLeft");
}

TEST(FieldTypes, MappedStringIgnoresTextsOutsideTheMap) {
    CValueMap map = corners();
    CRecord   r;
    // No default is given, so "top" below is the field's first assignment and has nothing before
    // it to keep.
    CBaseType* f = addField(r, "string", "Corner", nullptr, 0, &map);

    f->SetFromText("top");          // accepted as written (map compare ignores case)
    f->SetFromText("Sideways");     // ignored: no change and no mark
    EXPECT_EQ(f->ToString(), "top");
    // A count of 0 shows that the refused text did not push "top" into the earlier values. Only
    // the accepted "None" does that, which gives the list top, None.
    EXPECT_EQ(f->ElementCount(), 0);
    f->SetFromText("None");
    EXPECT_EQ(propertyStrings(r, "Corner"), (Strings{"top", "None"}));
}

// A value read from null must compare equal both to null and to the empty text, for every type.
// The final AddToList has no expectation because the point is that it returns without a crash.
TEST(FieldTypes, NullTextReadsAsEmpty) {
    for (const char* type : {"int", "uint", "enum", "bool", "float", "vector3", "vector4", "string"}) {
        FieldPtr f = makeField(type);
        f->SetFromText(nullptr);
        EXPECT_EQ(f->CompareText(nullptr), 0) << type;
        EXPECT_EQ(f->CompareText(""), 0) << type;
        f->AddToList(nullptr);
    }
}

// --- Comparison with a text --------------------------------------------------------------

struct CompareCase {
    const char* label;
    const char* type;
    const char* value;
    const char* text;
    int         sign;   // -1, 0, 1
};

// CompareText promises a sign and not a size, so the result is reduced before it is checked. For
// -7 this gives 0 - 1 = -1, and for 12 it gives 1 - 0 = 1.
int signOf(int c) { return (c > 0) - (c < 0); }

// The text is read as the field's own type before comparing, so Top (1) is greater than "none" (0)
// and less than "2". Integers compare by a difference that may wrap: -2147483648 minus 1 becomes
// 2147483647, which counts as greater. Vectors compare equal to anything, so a 0 says nothing
// about their values.
TEST(FieldTypes, CompareTextSign) {
    const CompareCase cases[] = {
        {"int greater",           "int",     "5",           "3",       1},
        {"int equal",             "int",     "5",           "5",       0},
        {"int less",              "int",     "5",           "7",      -1},
        {"int wraps around",      "int",     "-2147483648", "1",       1},
        {"uint as signed",        "uint",    "0xFFFFFFFF",  "-1",      0},
        {"enum by name",          "enum",    "Top",         "none",    1},
        {"enum by number",        "enum",    "Top",         "2",      -1},
        {"bool true vs 1",        "bool",    "true",        "1",       0},
        {"bool false vs 1",       "bool",    "0",           "1",      -1},
        {"float greater",         "float",   "1.5",         "1",       1},
        {"float less",            "float",   "1.5",         "2",      -1},
        {"float equal",           "float",   "1.5",         "1.50",    0},
        {"vector3 always equal",  "vector3", "1 2 3",       "9",       0},
        {"vector4 always equal",  "vector4", "1",           "0",       0},
        {"string case-sensitive", "string",  "abc",         "ABC",     1},
        {"string equal",          "string",  "abc",         "abc",     0},
        {"string less",           "string",  "abc",         "abd",    -1},
    };
    CValueMap map = corners();
    for (const CompareCase& c : cases) {
        // The map goes to the enum rows alone. On a string field it would restrict the accepted
        // texts, and "abc" would be ignored instead of stored.
        FieldPtr f = makeField(c.type, "F", std::string(c.type) == "enum" ? &map : nullptr);
        f->SetFromText(c.value);
        EXPECT_EQ(signOf(f->CompareText(c.text)), c.sign) << c.label;
    }
}

// --- Earlier values ------------------------------------------------------------------------

TEST(RecordFields, RepeatedAssignmentsKeepEarlierValues) {
    CRecord    r;
    // The field has no default, so 5 is its first assignment and replaces the initial value
    // without keeping it. 7 then keeps 5, and 9 keeps 7.
    CBaseType* f = addField(r, "int", "Hp");
    for (const char* v : {"5", "7", "9"})
        f->SetFromText(v);
    EXPECT_EQ(f->ToString(), "9");
    // The count covers the earlier values and leaves out the current one, so three assignments
    // give two elements, 5 at index 0 and 7 at index 1.
    ASSERT_EQ(f->ElementCount(), 2);
    EXPECT_EQ(f->ElementToString(0), "5");
    EXPECT_EQ(f->ElementToString(1), "7");
    EXPECT_EQ(propertyStrings(r, "Hp"), (Strings{"5", "7", "9"}));
    EXPECT_LT(f->CompareElementText(0, "6"), 0);
    EXPECT_EQ(f->CompareElementText(1, "7"), 0);

    // Clear is an assignment like any other.
    f->Clear();
    EXPECT_EQ(propertyStrings(r, "Hp"), (Strings{"5", "7", "9", "0"}));

    // Indices outside the list are harmless.
    EXPECT_EQ(f->ElementToString(-1), "");
    // After Clear the earlier values are 5, 7 and 9 at indices 0 to 2, which makes 3 the first
    // index past the end.
    EXPECT_EQ(f->ElementToString(3), "");
    // The 0 for a missing element looks the same as the 0 for an equal one. A caller that needs to
    // tell them apart must check the index against ElementCount.
    EXPECT_EQ(f->CompareElementText(99, "1"), 0);
}

TEST(RecordFields, TemplatesKeepNoEarlierValues) {
    CRecord t;
    // The record becomes a template before the first assignment, so all three run under the
    // template rule and each value simply replaces the last.
    t.isTemplate = 1;
    CBaseType* f = addField(t, "int", "Hp");
    for (const char* v : {"5", "7", "9"})
        f->SetFromText(v);
    EXPECT_EQ(propertyStrings(t, "Hp"), (Strings{"9"}));
}

TEST(RecordFields, EarlierValueTextForms) {
    // Earlier vector values are printed inside quotes and the current one without them; the other
    // types look the same in both places. A uint is signed here too, so 0xFFFFFFFE is listed as
    // -2.
    CValueMap map = corners();
    struct Case { const char* type; const char* first; const char* second; Strings strings; } cases[] = {
        {"vector3", "1", "2",       {"\"1.000000, 1.000000, 1.000000\"", "2.000000, 2.000000, 2.000000"}},
        {"vector4", "1", "0",       {"\"1.000000, 1.000000, 1.000000, 1.000000\"",
                                     "0.000000, 0.000000, 0.000000, 0.000000"}},
        {"enum",    "Top", "9",     {"Top", "(outOfRange)"}},
        {"bool",    "t", "0",       {"1", "0"}},
        {"float",   "0.5", "1",     {"0.500000", "1.000000"}},
        {"uint",    "0xFFFFFFFE", "1", {"-2", "1"}},
        {"string",  "a", "b",       {"a", "b"}},
    };
    for (const Case& c : cases) {
        CRecord r;
        CBaseType* f = addField(r, c.type, "F", nullptr, 0, std::string(c.type) == "enum" ? &map : nullptr);
        f->SetFromText(c.first);
        f->SetFromText(c.second);
        EXPECT_EQ(propertyStrings(r, "F"), c.strings) << c.type;
    }
    CRecord r;
    std::vector<std::string> out;
    // A missing field is told by the false result, and the output list gets no entry, not even an
    // empty string.
    EXPECT_FALSE(r.GetPropertyStrings(nameHash("Absent"), out));
    EXPECT_TRUE(out.empty());
}

// --- Templates, copies and the record tree -------------------------------------------------

namespace {

// A template "Unit" with Name (key), Hp = 10 and Tags.
std::unique_ptr<CRecord> makeUnitTemplate() {
    auto t = std::make_unique<CRecord>();
    t->SetName("Unit");
    // Set before the fields are added, so that their defaults are assigned under the template rule
    // and leave no earlier values for copies to take over.
    t->isTemplate = 1;
    addField(*t, "string", "Name", nullptr, CFieldDecl::kKeyField);
    addField(*t, "int", "Hp", "10");
    addField(*t, "string", "Tags", "");
    return t;
}

// A record copied from a source, the way "add" makes one.
std::unique_ptr<CRecord> copyOf(const CRecord& source) {
    auto r = std::make_unique<CRecord>();
    r->CopyFrom(source);
    // Comes after CopyFrom, so that the result is an ordinary record even when the source is a
    // template. As a template it would keep no earlier values.
    r->isTemplate = 0;
    return r;
}

}  // namespace

TEST(RecordCopy, CopyOfTemplateStartsWithDefaultsAndClearMarks) {
    auto t = makeUnitTemplate();
    // The copy's fields use declarations that the template owns. Declaring t first makes sure the
    // copy is destroyed first, as locals go in reverse order.
    auto r = copyOf(*t);
    EXPECT_EQ(r->name, "Unit");
    EXPECT_EQ(r->hash, nameHash("Unit"));
    EXPECT_EQ(propertyStrings(*r, "Hp"), (Strings{"10"}));

    // The first assignment replaces the default; the second keeps the first.
    r->SetProperty("Hp", "20");
    EXPECT_EQ(propertyStrings(*r, "Hp"), (Strings{"20"}));
    r->SetProperty("Hp", "30");
    EXPECT_EQ(propertyStrings(*r, "Hp"), (Strings{"20", "30"}));

    // The template is untouched, the copy's fields point at its declarations
    // without owning them, and the copy owns its fields.
    EXPECT_EQ(propertyStrings(*t, "Hp"), (Strings{"10"}));
    CBaseType* tf = t->FindPropertyByName("Hp");
    CBaseType* rf = r->FindPropertyByName("Hp");
    EXPECT_NE(tf, rf);
    EXPECT_EQ(tf->decl, rf->decl);
    EXPECT_NE(tf->flags & CBaseType::kOwnsDecl, 0u);
    EXPECT_EQ(rf->flags & CBaseType::kOwnsDecl, 0u);
    EXPECT_EQ(rf->owner, r.get());
    // The key flag sits in the shared declaration, so the copy finds its own Name field as the key
    // although nothing was set on the copy.
    EXPECT_EQ(r->FindKeyField(), r->FindPropertyByName("Name"));

    // Copies may go before their template.
    r.reset();
    EXPECT_EQ(propertyStrings(*t, "Hp"), (Strings{"10"}));
}

TEST(RecordCopy, CopyOfInitFromSourceContinuesItsValues) {
    auto t      = makeUnitTemplate();
    auto source = copyOf(*t);
    source->SetProperty("Name", "Scout");
    source->SetProperty("Hp", "40");
    source->SetProperty("Hp", "45");

    // Without the inherits-values flag the copy's first assignment replaces
    // the current value (the copied earlier values stay)...
    auto plain = copyOf(*source);
    // The source holds 40 as an earlier value and 45 as the current one. The copy's mark is clear,
    // so 50 overwrites 45 and only the 40 stays in front of it.
    plain->SetProperty("Hp", "50");
    EXPECT_EQ(propertyStrings(*plain, "Hp"), (Strings{"40", "50"}));

    // ...with it the copy holds the same values and extends them.
    source->inheritsValues = 1;
    auto heir = copyOf(*source);
    EXPECT_EQ(propertyStrings(*heir, "Hp"), (Strings{"40", "45"}));
    // The flag is copied along with the values, so a copy made from this heir would continue its
    // values in turn.
    EXPECT_EQ(heir->inheritsValues, 1);
    heir->SetProperty("Name", "Scout2");
    heir->SetProperty("Hp", "50");
    EXPECT_EQ(propertyStrings(*heir, "Name"), (Strings{"Scout", "Scout2"}));
    EXPECT_EQ(propertyStrings(*heir, "Hp"), (Strings{"40", "45", "50"}));
    // A field never assigned in the source (mark clear) is replaced.
    heir->SetProperty("Tags", "fast");
    EXPECT_EQ(propertyStrings(*heir, "Tags"), (Strings{"fast"}));
    // The heir got its own list of earlier values. Its 50 and its kept 45 must not appear in the
    // source.
    EXPECT_EQ(propertyStrings(*source, "Hp"), (Strings{"40", "45"}));
}

TEST(RecordCopy, ChildrenAreCopiedDeepAndInOrder) {
    auto t = makeUnitTemplate();
    auto parent = copyOf(*t);
    parent->SetProperty("Name", "Tank");
    for (const char* n : {"Turret", "Track"}) {
        auto child = copyOf(*t);
        child->SetProperty("Name", n);
        // AddChild takes over the child, so the unique pointer has to let go of it. Otherwise the
        // child would be destroyed here and again with its parent.
        parent->AddChild(child.release());
    }
    parent->useCount  = 3;
    parent->lookupKey = 0x1234;

    auto copy = copyOf(*parent);
    ASSERT_EQ(copy->children.size(), 2u);
    EXPECT_EQ(copy->useCount, 3u);
    EXPECT_EQ(copy->lookupKey, 0x1234u);
    EXPECT_NE(copy->children[0], parent->children[0]);
    EXPECT_EQ(copy->children[0]->FindPropertyByName("Name")->ToString(), "Turret");
    EXPECT_EQ(copy->children[1]->FindPropertyByName("Name")->ToString(), "Track");
    // The owner of a copied field must be the copied child. A pointer left at the original child
    // would dangle once the original goes.
    EXPECT_EQ(copy->children[1]->FindPropertyByName("Name")->owner, copy->children[1]);

    // Changing the copy leaves the original alone.
    copy->children[0]->SetProperty("Name", "Cannon");
    EXPECT_EQ(parent->children[0]->FindPropertyByName("Name")->ToString(), "Turret");

    // Copying over a filled record replaces its contents.
    copy->CopyFrom(*t);
    // The two children are dropped because the template has none, and the three properties are the
    // template's Name, Hp and Tags, not added to those already there.
    EXPECT_TRUE(copy->children.empty());
    EXPECT_EQ(copy->properties.size(), 3u);
}

// Two templates share the name Unit: one inside Group, one directly under the root. Group was
// added first and is searched to its end before the next child, so the deeper one wins.
TEST(RecordTree, FindTemplateIsExactAndDepthFirst) {
    // The root is a local, while the records below it are made with new, because each parent
    // destroys the children added to it.
    CRecord root;
    auto* a = new CRecord();
    a->SetName("Group");
    auto* nested = new CRecord();
    nested->SetName("Unit");
    nested->isTemplate = 1;
    a->AddChild(nested);
    root.AddChild(a);
    auto* top = new CRecord();
    top->SetName("Unit");
    top->isTemplate = 1;
    root.AddChild(top);
    auto* plain = new CRecord();
    plain->SetName("Plain");   // not a template
    root.AddChild(plain);

    EXPECT_EQ(root.FindTemplate("Unit"), nested);
    EXPECT_EQ(root.FindTemplate("unit"), nullptr);
    EXPECT_EQ(root.FindTemplate("Plain"), nullptr);
    EXPECT_EQ(root.FindTemplate(nullptr), nullptr);
    // The search begins with the record it is called on, so a template without children finds
    // itself.
    EXPECT_EQ(top->FindTemplate("Unit"), top);
}

TEST(RecordTree, FieldsAreFoundByHashAndOnePerName) {
    CRecord r;
    const char* names[] = {"Zeta", "Alpha", "Mid", "Beta", "Omega"};
    for (const char* n : names)
        addField(r, "int", n, "1");
    // A strict less-than between neighbours checks two things at once: the list is sorted by hash,
    // which the lookup relies on, and no key appears twice.
    for (size_t i = 1; i < r.properties.size(); ++i)
        EXPECT_LT(r.properties[i - 1].first, r.properties[i].first);
    for (const char* n : names) {
        ASSERT_NE(r.FindPropertyByName(n), nullptr) << n;
        EXPECT_STREQ(r.FindPropertyByName(n)->Name(), n);
    }
    EXPECT_EQ(r.FindPropertyByName("alpha"), nullptr);    // exact names
    EXPECT_EQ(r.FindPropertyByName(nullptr), nullptr);
    // Assigning to a name the record lacks reports false and does not create a field.
    EXPECT_FALSE(r.SetProperty("Missing", "1"));
    EXPECT_EQ(r.FindKeyField(), nullptr);

    // Declaring a name again replaces the field.
    CBaseType* again = addField(r, "string", "Mid", "text");
    // The new field has the same key, so it takes the old one's place even though its type changes
    // from int to string.
    EXPECT_EQ(r.properties.size(), 5u);
    EXPECT_EQ(r.FindPropertyByName("Mid"), again);
    EXPECT_EQ(r.FindPropertyAs<CStringType>(nameHash("Mid"))->value, "text");
    // The typed lookup checks the class and gives null on a mismatch, unlike the plain casts used
    // elsewhere in these tests.
    EXPECT_EQ(r.FindPropertyAs<CIntType>(nameHash("Mid")), nullptr);
}

TEST(RecordTree, UnknownFieldTypesMakeNothing) {
    EXPECT_EQ(createField("double", "F"), nullptr);
    EXPECT_EQ(createField(nullptr, "F"), nullptr);
    EXPECT_TRUE(isFieldTypeName("VECTOR3"));
    EXPECT_FALSE(isFieldTypeName("vec3"));

    // A field without a declaration cannot be keyed and is not added.
    CRecord r;
    // Create makes a bare field, whereas createField also gives it a declaration with a name.
    // Without a name there is no hash to sort it by, so the record refuses it with null.
    EXPECT_EQ(r.AddProperty(CIntType::Create()), nullptr);
    EXPECT_EQ(r.AddProperty(nullptr), nullptr);
    EXPECT_TRUE(r.properties.empty());
}

// --- Brace references ------------------------------------------------------------------------

TEST(RecordBraces, ReferencesAreFilledFromTheRecord) {
    // A replaced text is scanned again, so {Label} first becomes Btn_{Name} and then Btn_Play. An
    // unknown name ends the work at that point, and even a known reference behind it stays as
    // written.
    struct Case { const char* label; const char* text; const char* resolved; } cases[] = {
        {"one reference",        "Btn_{Name}",           "Btn_Play"},
        {"several references",   "{Name}-{Id}-{Name}",   "Play-3-Play"},
        {"non-string field",     "at {Pos}",             "at 1.000000, 2.000000, 2.000000"},
        {"unknown stays",        "Btn_{Nope}",           "Btn_{Nope}"},
        {"unknown stops the rest", "{Nope}{Name}",       "{Nope}{Name}"},
        {"no closing brace",     "Btn_{Name",            "Btn_{Name"},
        {"through another field", "[{Label}]",           "[Btn_Play]"},
        {"no braces",            "plain",                "plain"},
    };
    for (const Case& c : cases) {
        CRecord r;
        addField(r, "string", "Name", "Play");
        addField(r, "int", "Id", "3");
        addField(r, "vector3", "Pos", "1 2");
        addField(r, "string", "Label", "Btn_{Name}");
        CBaseType* f = addField(r, "string", "Text", c.text);
        f->ResolveReferences(r);
        EXPECT_EQ(f->ToString(), c.resolved) << c.label;
        // Resolving rewrites the current value in place. It does not count as an assignment, so
        // the text with the braces is not kept as an earlier value.
        EXPECT_EQ(f->ElementCount(), 0) << c.label;
    }
}

TEST(RecordBraces, SelfReferenceEndsBounded) {
    // Each of these keeps a reference in its text however often it is
    // replaced; resolving must still end, with the text within its limit.
    CRecord    r;
    // The first replacement puts the field's own text in place of its reference: "{Front}x"
    // becomes "{Front}xx", and "x{Back}" becomes "xx{Back}". A and B feed each other in the same
    // way, from "a{B}" to "ab{A}" and on.
    CBaseType* front = addField(r, "string", "Front", "{Front}x");   // stays in front, text grows behind
    CBaseType* back  = addField(r, "string", "Back", "x{Back}");     // doubles until cut
    CBaseType* a     = addField(r, "string", "A", "a{B}");
    CBaseType* b     = addField(r, "string", "B", "b{A}");

    for (CBaseType* f : {front, back, a, b})
        f->ResolveReferences(r);

    // rfind with position 0 can match at the very start and nowhere else, so a result of 0 means
    // that the text begins with this prefix.
    EXPECT_EQ(front->ToString().rfind("{Front}xx", 0), 0u);
    EXPECT_LE(front->ToString().size(), static_cast<size_t>(CStringType::kMaxResolvedLength));
    EXPECT_EQ(back->ToString().rfind("xx", 0), 0u);
    EXPECT_LE(back->ToString().size(), static_cast<size_t>(CStringType::kMaxResolvedLength));
    EXPECT_EQ(a->ToString().rfind("ab", 0), 0u);
    EXPECT_EQ(b->ToString().rfind("ba", 0), 0u);
}

TEST(RecordBraces, LongReferenceNameIsNoReference) {
    CRecord           r;
    // A name of 256 characters is one too long for a reference. The field of that name does exist,
    // so the unchanged text shows that the length alone decides; 255 characters below still
    // resolve.
    const std::string longName(256, 'n');
    addField(r, "string", longName.c_str(), "value");
    const std::string text = "{" + longName + "}";
    CBaseType* f = addField(r, "string", "Text", text.c_str());
    f->ResolveReferences(r);
    EXPECT_EQ(f->ToString(), text);

    const std::string okName(255, 'm');
    addField(r, "string", okName.c_str(), "ok");
    CBaseType* g = addField(r, "string", "Text2", ("{" + okName + "}").c_str());
    g->ResolveReferences(r);
    EXPECT_EQ(g->ToString(), "ok");
}

// --- AddToList -----------------------------------------------------------------------------------

TEST(FieldTypes, AddToListAppendsNewQuotedEntries) {
    // A new entry is added in quotes after a comma and a space. An entry that is already there, in
    // another case or without quotes, leaves the whole text exactly as it was.
    struct Case { const char* label; const char* start; const char* add; const char* result; } cases[] = {
        {"empty list",          "",             "a",  "\"a\""},
        {"second entry",        "\"a\"",        "b",  "\"a\", \"b\""},
        {"present, any case",   "\"a\", \"b\"", "B",  "\"a\", \"b\""},
        {"unquoted entries",    "x, y",         "y",  "x, y"},
        {"one-character value", "x",            "a",  "x\"a\""},
    };
    for (const Case& c : cases) {
        CRecord    r;
        CBaseType* f = addField(r, "string", "List", c.start);
        f->AddToList(c.add);
        EXPECT_EQ(f->ToString(), c.result) << c.label;
        // Adding to the list edits the current value in place and keeps no earlier value, unlike
        // SetFromText.
        EXPECT_EQ(f->ElementCount(), 0) << c.label;
    }
    // Other types ignore it.
    FieldPtr i = makeField("int");
    i->SetFromText("4");
    i->AddToList("5");
    EXPECT_EQ(i->ToString(), "4");
}

// --- Pools ------------------------------------------------------------------------------------------

TEST(FieldPools, NamedPoolsReuseReleasedFields) {
    struct Case { const char* type; const char* pool; int block; } cases[] = {
        {"int",     "freelist.PropertyInt",     2048},
        {"uint",    "freelist.PropertyUInt",    512},
        {"enum",    "freelist.PropertyEnum",    512},
        {"bool",    "freelist.PropertyBool",    2048},
        {"float",   "freelist.PropertyFloat",   2048},
        {"vector3", "freelist.PropertyVector3", 2048},
        {"vector4", "freelist.PropertyVector4", 512},
        {"string",  "freelist.PropertyString",  2048},
    };
    for (const Case& c : cases) {
        CFieldPool* pool = fieldPoolByName(c.pool);
        ASSERT_NE(pool, nullptr) << c.pool;
        EXPECT_EQ(pool->BlockCount(), c.block) << c.pool;

        // Counts are compared with the number at the start, because the pools are shared by the
        // whole test run and may already have live fields.
        const int live = pool->LiveCount();
        CBaseType* f   = createField(c.type, "F");
        EXPECT_EQ(pool->LiveCount(), live + 1) << c.pool;
        f->Release();
        EXPECT_EQ(pool->LiveCount(), live) << c.pool;

        // The object just released is the next one handed out.
        CBaseType* again = createField(c.type, "G");
        // The pool hands back the latest released object first. The old pointer is compared by
        // address here and must not be read through, as its object has been released.
        EXPECT_EQ(again, f) << c.pool;
        again->Release();
    }
    EXPECT_EQ(fieldPoolByName("freelist.Nothing"), nullptr);
}

TEST(FieldPools, PoolGrowsByWholeBlocks) {
    CFieldPool& pool   = CUintType::Pool();
    const int   blocks = pool.BlocksAllocated();
    std::vector<CUintType*> fields;
    // Taken before the loop, since every Create lowers the free count. With 100 fields free, the
    // loop takes 101: the last one finds the pool empty and opens one new block, which leaves the
    // block size minus one free.
    const int toTake = pool.FreeCount() + 1;   // one more than is free now
    for (int i = 0; i < toTake; ++i)
        fields.push_back(CUintType::Create());
    EXPECT_EQ(pool.BlocksAllocated(), blocks + 1);
    EXPECT_EQ(pool.FreeCount(), pool.BlockCount() - 1);
    for (CUintType* f : fields)
        f->Release();
    EXPECT_EQ(pool.BlocksAllocated(), blocks + 1);   // blocks stay
}

TEST(RecordTree, DestroyingARecordReleasesItsWholeTree) {
    CFieldPool& pool = CIntType::Pool();
    const int   live = pool.LiveCount();
    {
        auto t = makeUnitTemplate();
        auto r = copyOf(*t);
        r->AddChild(copyOf(*t).release());
        // One int field, Hp, belongs to each of the three records: the template, its copy and the
        // copy's child.
        EXPECT_EQ(pool.LiveCount(), live + 3);
    }
    EXPECT_EQ(pool.LiveCount(), live);
}

// The record database of the run is destroyed as a whole at shutdown; what
// the record scripts keep pointing into it is forgotten with it, and their
// settings stay. With no database nothing is touched at all.
TEST(RecordDatabase, DestroyingItReleasesEveryRecordAndForgetsWhatPointsIn) {
    CFieldPool& pool = CIntType::Pool();
    const int   live = pool.LiveCount();
    auto t = makeUnitTemplate();
    // The tree is let go by its unique pointer because the database owns it from setRecordDatabase
    // on and destroys it below.
    CRecord* root = copyOf(*t).release();
    root->AddChild(copyOf(*t).release());
    setRecordDatabase(root);
    recordSetSelectionRoot(root);
    recordSelectGroup("units");
    recordSetBaseFolder("data/gameScripts");
    recordGetValueMap("Colours", true)->push_back("Red");
    ASSERT_EQ(recordDatabase(), root);
    ASSERT_EQ(pool.LiveCount(), live + 3);

    destroyRecordDatabase();
    EXPECT_EQ(recordDatabase(), nullptr);
    EXPECT_EQ(pool.LiveCount(), live + 1) << "only the template outside the database is left";
    EXPECT_EQ(recordSelectionRoot(), nullptr);
    EXPECT_EQ(recordGroup("units"), nullptr);
    EXPECT_EQ(recordBaseFolder(), "data/gameScripts");
    // Asking with false looks the map up without creating it, so a non-null result proves that the
    // map outlived the database.
    ASSERT_NE(recordGetValueMap("Colours", false), nullptr);
    EXPECT_EQ(recordGetValueMap("Colours", false)->size(), 1u);

    // With no database left, a second destroy must not clear this pointer, which leads to a record
    // outside any database.
    recordSetSelectionRoot(t.get());
    destroyRecordDatabase();
    EXPECT_EQ(recordSelectionRoot(), t.get());
    // The script state is global and outlives this test, while t is freed at its end. Without the
    // reset the selection root would be left pointing at a destroyed record.
    recordScriptReset();
}
