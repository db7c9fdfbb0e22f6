// Where-queries over a small database and the quick-lookup index of a root.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordQuery.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

using Names = std::vector<std::string>;

// Adds one field to a template. The flags are set on the declaration before AddProperty, so a key
// field is already marked as such when the record receives it.
void declare(CRecord& t, const char* type, const char* name, const char* text = nullptr, uint32_t flags = 0) {
    CBaseType* f   = createField(type, name);
    f->decl->flags = flags;
    t.AddProperty(f);
    // With no text the field stays as createField made it. The key fields are declared this way,
    // since each record is given its own value in add.
    if (text != nullptr)
        f->SetFromText(text);
}

// The new template is already in the tree when it is returned, and its fields are declared through
// the pointer. Declare them before the first add, because add copies the template as it stands at
// that moment.
CRecord* makeTemplate(CRecord& root, const char* name) {
    auto* t = new CRecord();
    t->SetName(name);
    t->isTemplate = 1;
    root.AddChild(t);
    return t;
}

// A record of a template, with (field, text) pairs set, added under parent.
CRecord* add(CRecord& parent, const CRecord& tmpl, std::initializer_list<std::pair<const char*, const char*>> sets) {
    auto* r = new CRecord();
    r->CopyFrom(tmpl);
    // Cleared after the copy, whatever CopyFrom did with the flag: a record still marked as a
    // template would be left out of query results together with its children.
    r->isTemplate = 0;
    // Fields that are not listed keep the template's values, so APC has Speed 1.0 and only Bike,
    // which sets 9.5, passes "Speed > 2".
    for (const auto& s : sets)
        r->SetProperty(s.first, s.second);
    parent.AddChild(r);
    return r;
}

// root
//   template WorldObject (Name key, Hp, Speed, Pos)
//     WorldObject Hidden           (a record under a template: never found)
//   WorldObject APC    Hp 100
//   WorldObject Tank   Hp 300
//     WorldObject Turret Hp 50     (child of Tank)
//   template MenuObject (Name key)
//   MenuObject Title
//   WorldObject Bike   Hp 0, Speed 9.5
struct Database {
    CRecord  root;
    // Both pointers refer to records inside root's tree, so they are of use only while root is
    // alive.
    CRecord* world = nullptr;
    CRecord* menu  = nullptr;

    // The order of these calls is part of the fixture. Templates count as children too, so
    // root.children runs WorldObject, APC, Tank, MenuObject, Title, Bike, and the expected name
    // lists follow the same order.
    Database() {
        world = makeTemplate(root, "WorldObject");
        declare(*world, "string", "Name", nullptr, CFieldDecl::kKeyField);
        declare(*world, "int", "Hp", "1");
        declare(*world, "float", "Speed", "1.0");
        declare(*world, "vector3", "Pos", "0");

        add(root, *world, {{"Name", "APC"}, {"Hp", "100"}});
        CRecord* tank = add(root, *world, {{"Name", "Tank"}, {"Hp", "300"}});
        add(*tank, *world, {{"Name", "Turret"}, {"Hp", "50"}});

        menu = makeTemplate(root, "MenuObject");
        declare(*menu, "string", "Name", nullptr, CFieldDecl::kKeyField);
        add(root, *menu, {{"Name", "Title"}});

        add(root, *world, {{"Name", "Bike"}, {"Hp", "0"}, {"Speed", "9.5"}});
        add(*world, *world, {{"Name", "Hidden"}});   // last, so no copy carries it
    }
};

// A record without a key field gives "?", so an unexpected match shows up as a wrong name in the
// comparison instead of a null dereference.
std::string keyOf(const CRecord* r) {
    const CBaseType* f = r->FindKeyField();
    return f != nullptr ? f->ToString() : std::string("?");
}

// Splits text into tokens, runs recordWhere from token number start, and turns the found records
// into key names in the order they were found. The return value of recordWhere goes out through
// matched, so a test can check it apart from the list.
Names query(CRecord& root, const char* text, int start = 0, bool recursive = true, bool* matched = nullptr) {
    CConsoleArgs          args(text);
    std::vector<CRecord*> found;
    const bool            any = recordWhere(&root, args, start, found, recursive);
    if (matched != nullptr)
        *matched = any;
    Names names;
    for (const CRecord* r : found)
        names.push_back(keyOf(r));
    return names;
}

}  // namespace

TEST(RecordWhere, QueriesSelectInVisitingOrder) {
    Database db;
    // A filter works in triples of field, operator and value. The field is looked up whatever the
    // operator is: "Armor ~ 0" excludes every record because none has Armor, while "Hp ~ 5" finds
    // the field and lets the unknown operator pass. With two triples, "Hp >= 50 Hp <= 100" keeps
    // APC (100) and Turret (50), and drops Tank (300) and Bike (0).
    struct Case { const char* label; const char* query; Names expected; } cases[] = {
        {"type alone, parent before child", "WorldObject",                       {"APC", "Tank", "Turret", "Bike"}},
        {"other type",                      "MenuObject",                        {"Title"}},
        {"type is exact",                   "worldobject",                       {}},
        {"unknown type",                    "Nothing",                           {}},
        {"no type token",                   "",                                  {}},
        {"where without a whole triple",    "WorldObject where Hp >",             {"APC", "Tank", "Turret", "Bike"}},
        {"where keyword any case",          "WorldObject WHERE Hp > 99",         {"APC", "Tank"}},
        {"=",                               "WorldObject where Hp = 50",         {"Turret"}},
        {"!=",                              "WorldObject where Hp != 50",        {"APC", "Tank", "Bike"}},
        {"<",                               "WorldObject where Hp < 100",        {"Turret", "Bike"}},
        {">=",                              "WorldObject where Hp >= 100",       {"APC", "Tank"}},
        {"<=",                              "WorldObject where Hp <= 50",        {"Turret", "Bike"}},
        {"float compare",                   "WorldObject where Speed > 2",       {"Bike"}},
        {"string compare is case-sensitive", "WorldObject where Name = apc",     {}},
        {"string equal",                    "WorldObject where Name = APC",      {"APC"}},
        {"missing field excludes",          "WorldObject where Armor = 0",       {}},
        {"missing field excludes, any op",  "WorldObject where Armor ~ 0",       {}},
        {"unknown operator passes",         "WorldObject where Hp ~ 5",          {"APC", "Tank", "Turret", "Bike"}},
        {"vectors always equal",            "WorldObject where Pos = 7",         {"APC", "Tank", "Turret", "Bike"}},
        {"all triples must pass",           "WorldObject where Hp >= 50 Hp <= 100", {"APC", "Turret"}},
        {"trailing part-triple ignored",    "WorldObject where Hp > 99 Name",    {"APC", "Tank"}},
        {"$keyfield",                       "WorldObject where $keyfield = Tank", {"Tank"}},
        {"$keyfield any case",              "MenuObject where $KEYFIELD = Title", {"Title"}},
        {"like prefix",                     "WorldObject where Name like t*",    {"Tank", "Turret"}},
        {"like suffix",                     "WorldObject where Name LIKE *KE",   {"Bike"}},
        {"like contains",                   "WorldObject where Name like *ur*",  {"Turret"}},
        {"like exact with ?",               "WorldObject where Name like ?pc",   {"APC"}},
        {"like exact needs whole text",     "WorldObject where Name like Tan",   {}},
        {"like star alone",                 "WorldObject where Name like *",     {"APC", "Tank", "Turret", "Bike"}},
        {"like empty pattern",              "WorldObject where Name like \"\"",  {"APC", "Tank", "Turret", "Bike"}},
        {"like on a number's text",         "WorldObject where Hp like 3*",      {"Tank"}},
    };
    for (const Case& c : cases) {
        bool matched = false;
        EXPECT_EQ(query(db.root, c.query, 0, true, &matched), c.expected) << c.label;
        // query starts with an empty list, so the returned flag has to agree with whether any name
        // came back.
        EXPECT_EQ(matched, !c.expected.empty()) << c.label;
    }
}

TEST(RecordWhere, StartIndexAndRecursion) {
    Database db;
    // A query inside a longer line, as "add X to <query>" uses it.
    EXPECT_EQ(query(db.root, "add WorldObject to WorldObject where Name = Tank", 3), (Names{"Tank"}));
    // The line has a single token, so index 5 lies past its end. That gives an empty result, not
    // an error.
    EXPECT_EQ(query(db.root, "WorldObject", 5), Names{});

    // Not recursive: only the record itself is tested.
    CRecord* tank = db.root.children[2];
    // The index depends on the order in which Database adds its children: 0 is the WorldObject
    // template, 1 is APC, 2 is Tank. The test stops here if that order changes, before the checks
    // that rely on it.
    ASSERT_EQ(keyOf(tank), "Tank");
    EXPECT_EQ(query(*tank, "WorldObject", 0, false), (Names{"Tank"}));
    EXPECT_EQ(query(*tank, "WorldObject", 0, true), (Names{"Tank", "Turret"}));
    EXPECT_EQ(query(db.root, "WorldObject", 0, false), Names{});   // the root has no type

    // A template is never a match, nor are records below it.
    EXPECT_EQ(query(*db.world, "WorldObject"), Names{});

    // Results are appended to what the list held.
    CConsoleArgs          args("MenuObject");
    // The list starts with Tank, and the query adds Title, which makes the two entries checked
    // below.
    std::vector<CRecord*> found{tank};
    EXPECT_TRUE(recordWhere(&db.root, args, 0, found, true));
    EXPECT_EQ(found.size(), 2u);
    // A null root gives false although found still holds two entries, so the result tells whether
    // this call matched and not whether the list is filled.
    EXPECT_FALSE(recordWhere(nullptr, args, 0, found, true));
}

// Calls the matcher directly, without a query around it. Letter case is ignored. A star at the end
// asks for a prefix, one at the start for a suffix, and one at both ends for a substring; without
// a star the whole text must fit, with ? standing for one character. So "*Btn" fails on
// "Btn_Play", where Btn is at the start and not at the end.
TEST(RecordWhere, LikePatterns) {
    struct Case { const char* text; const char* pattern; bool match; } cases[] = {
        {"Btn_Play",  "btn_*",     true},
        {"Btn_Play",  "*PLAY",     true},
        {"Btn_Play",  "*n_P*",     true},
        {"Btn_Play",  "*Btn",      false},
        {"Btn_Play",  "Play*",     false},
        {"Btn_Play",  "Btn_Pla?",  true},
        {"Btn_Play",  "Btn_Pla",   false},
        {"",          "*",         true},
        {"",          "a",         false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recordLikeMatch(c.text, c.pattern), c.match) << c.text << " like " << c.pattern;

    // Only the first 127 characters of a pattern count.
    const std::string text(127, 'a');
    // The pattern has 130 characters and no star, so it must equal the whole text. It does so only
    // because the three z's are cut off.
    EXPECT_TRUE(recordLikeMatch(text.c_str(), (text + "zzz").c_str()));
}

// --- Quick lookups -------------------------------------------------------------------------

TEST(RecordLookup, IndexFindsRecordsByKeyHash) {
    Database db;
    db.root.BuildQuickRecordLookup("WorldObject", "Name");
    // APC, Tank, Turret and Bike. The index reaches nested records such as Turret, just as a
    // recursive query does.
    EXPECT_EQ(db.root.quickLookup.size(), 4u);

    CRecord* turret = db.root.QuickLookup(nameHash("Turret"));
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(keyOf(turret), "Turret");
    EXPECT_EQ(turret->lookupKey, nameHash("Turret"));
    // Each successful lookup adds one to useCount, and building the index adds nothing. The counts
    // below therefore depend on the order of the calls: two hits by hash and one by name make 3,
    // and the failed lookup of "turret" in between does not count.
    EXPECT_EQ(turret->useCount, 1u);
    db.root.QuickLookup(nameHash("Turret"));
    EXPECT_EQ(turret->useCount, 2u);

    EXPECT_EQ(db.root.QuickLookup(nameHash("turret")), nullptr);   // exact hash
    EXPECT_EQ(db.root.QuickLookupByName("Turret"), turret);
    EXPECT_EQ(turret->useCount, 3u);
    // Lookup by name is as strict about case as lookup by hash, unlike the like operator.
    EXPECT_EQ(db.root.QuickLookupByName("turret"), nullptr);
    EXPECT_EQ(db.root.QuickLookupByName(nullptr), nullptr);
    EXPECT_EQ(db.root.QuickLookup(nameHash("Title")), nullptr);    // other type
    EXPECT_EQ(db.root.QuickLookup(nameHash("Hidden")), nullptr);   // under a template

    // Building again empties the index first: no collision with the last
    // build, and records of the old query are gone.
    db.root.BuildQuickRecordLookup("MenuObject", "Name");
    EXPECT_EQ(db.root.QuickLookup(nameHash("APC")), nullptr);
    ASSERT_NE(db.root.QuickLookup(nameHash("Title")), nullptr);
    // The first argument is a full query, not just a type name. Hp > 99 leaves APC (100) and Tank
    // (300), hence two entries.
    db.root.BuildQuickRecordLookup("WorldObject where Hp > 99", "Name");
    EXPECT_EQ(db.root.quickLookup.size(), 2u);
    EXPECT_NE(db.root.QuickLookup(nameHash("Tank")), nullptr);
}

// Building the index also rewrites string fields of the indexed records: {Name} is replaced by the
// text of that record's own Name field, so "Btn_{Name}" becomes "Btn_Play". A reference to a field
// the record lacks is left as written.
TEST(RecordLookup, IndexingFillsBraceReferences) {
    CRecord  root;
    CRecord* tmpl = makeTemplate(root, "MenuObject");
    declare(*tmpl, "string", "Name", nullptr, CFieldDecl::kKeyField);
    declare(*tmpl, "string", "Button", "Btn_{Name}");
    declare(*tmpl, "string", "Other", "Btn_{Missing}");
    add(root, *tmpl, {{"Name", "Play"}});

    // Before the index is built the reference is still text.
    EXPECT_EQ(root.children[1]->FindPropertyByName("Button")->ToString(), "Btn_{Name}");
    root.BuildQuickRecordLookup("MenuObject", "Name");
    CRecord* play = root.QuickLookup(nameHash("Play"));
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->FindPropertyByName("Button")->ToString(), "Btn_Play");
    EXPECT_EQ(play->FindPropertyByName("Other")->ToString(), "Btn_{Missing}");
    // Templates are not indexed and keep their text.
    EXPECT_EQ(tmpl->FindPropertyByName("Button")->ToString(), "Btn_{Name}");
}

// The hash is taken from the key's text form, so the int 7 is found under nameHash("7") and
// callers must hash the text, not the number.
TEST(RecordLookup, NonStringKeyIsIndexedByItsText) {
    CRecord  root;
    CRecord* tmpl = makeTemplate(root, "Level");
    declare(*tmpl, "int", "Id", nullptr, CFieldDecl::kKeyField);
    add(root, *tmpl, {{"Id", "7"}});
    add(root, *tmpl, {{"Id", "8"}});
    root.BuildQuickRecordLookup("Level", "Id");
    ASSERT_NE(root.QuickLookup(nameHash("7")), nullptr);
    EXPECT_EQ(root.QuickLookup(nameHash("7"))->FindPropertyByName("Id")->ToString(), "7");
}

using RecordLookupDeathTest = ::testing::Test;

// EXPECT_EXIT runs the build in a child process and checks both its exit code and what it wrote to
// stderr. The test process survives, so the loop can go on to the next row.
TEST_F(RecordLookupDeathTest, KeyCollisionIsFatal) {
    // In the second row the null names mean that the Name field is not declared at all. Such
    // records are reported with an empty key text and the hash 0xFFFFFFFF, so two of them collide
    // with each other just like two equal names.
    struct Case { const char* label; const char* first; const char* second; const char* report; } cases[] = {
        {"same key text",     "APC", "APC", "tavoRecord line 883(.|\n)*Hash/Name collision in CRecord::BuildQuickRecordLookup: "
                                            "WorldObject.Name = APC\n\nHash 0x[0-9A-F]+ conflict 'WorldObject'"},
        {"both lack the key", nullptr, nullptr, "WorldObject.Name = \n\nHash 0xFFFFFFFF conflict"},
    };
    for (const Case& c : cases) {
        // The whole tree is built inside the lambda, so it exists only in the child process that
        // is expected to exit.
        auto run = [&] {
            CRecord  root;
            CRecord* tmpl = makeTemplate(root, "WorldObject");
            declare(*tmpl, "int", "Hp", "1");
            if (c.first != nullptr)
                declare(*tmpl, "string", "Name", nullptr, CFieldDecl::kKeyField);
            CRecord* a = add(root, *tmpl, {});
            CRecord* b = add(root, *tmpl, {});
            if (c.first != nullptr) {
                // The names can be set after the records are in the tree, because the key is not
                // read until the index is built.
                a->SetProperty("Name", c.first);
                b->SetProperty("Name", c.second);
            }
            // The process has to end inside this call. If it returned, run would finish normally
            // and EXPECT_EXIT would report a failure.
            root.BuildQuickRecordLookup("WorldObject", "Name");
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(3), c.report) << c.label;
    }
}
