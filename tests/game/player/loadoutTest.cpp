// Craft loadouts: the store, the JSON reader and writer, the "loadout"
// command with its level, part-point and name symbols, and the match
// report's name lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/app/tavoEngineApp.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/online/presence.h"
#include "tests/support/walletFeed.h"
#include "game/player/loadout.h"
#include "game/player/loadoutCommand.h"
#include "game/player/player.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"

namespace {

using Names = std::vector<std::string>;

// The defaults of the craft with the first names of each list replaced.
CLoadout loadout(const char* craft, const Names& parts = {}, const Names& flair = {},
                 const Names& pets = {}) {
    CLoadout l;
    l.SetDefaults(craft);
    // Nothing here checks the list sizes: a caller may name at most eight parts, three flair and
    // three pets, the slots a loadout has. A shorter list leaves the later slots at the craft's
    // defaults.
    for (size_t i = 0; i < parts.size(); ++i)
        l.parts[i] = parts[i];
    for (size_t i = 0; i < flair.size(); ++i)
        l.flair[i] = flair[i];
    for (size_t i = 0; i < pets.size(); ++i)
        l.pets[i] = pets[i];
    return l;
}

std::string json(const CLoadout& l) {
    std::string text;
    writeLoadoutJson(text, l);
    return text;
}

bool read(const std::string& text) {
    return readLoadoutJson(text.data(), static_cast<int>(text.size()));
}

// Gives "<missing>" for a symbol that is not set, which lets a check tell an unset symbol from an
// empty one.
std::string sym(const char* name) {
    return script_test::sym(name);
}

class Loadouts : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    // Runs on both sides of each test, since the store, the symbols, the mounted packs, the
    // catalogues and the experience source are shared by the process. Pending lines are drained
    // before the symbol table is reset, so a symbol that such a line might still set is wiped as
    // well.
    static void reset() {
        clearLoadoutStore();
        script_test::drainPending();
        symTableReset();
        floatSymResetForTest();
        unmountAllPacks();
        unlockCatalogueResetForTest();
        unitTypeTableResetForTest();
        walletFeedReset();
        setCraftExperienceSourceForTest(nullptr);
    }
    // Checks that the console took the line, not that the line had an effect: "loadout
    // noSuchThing" passes here too, so a test has to look at the store or the symbols itself.
    static void run(const char* line) { EXPECT_TRUE(consoleExecute(line)) << line; }
    static void loadUnlocks(const char* text) {
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnlockCatalogueFile, text}}, "loadoutUnlocks"));
        loadUnlockCatalogue();
    }
};

// ---------------------------------------------------------------------------
// Reading

TEST_F(Loadouts, ReadingAnObjectStoresWhatItNamesOverTheDefaults) {
    const std::string nine = R"(["1","2","3","4","5","6","7","8","9"])";
    // A text without a craft name goes to FighterA. A key may be cut short ("Quo", "Par") but may
    // not run past the name. A refused name still uses up its slot, so ["A\"B","C"] leaves PriNone
    // in the first slot and puts C in the second. An empty name becomes the default in the core
    // and engine slots, while an empty first part stays empty.
    const struct {
        const char* name;
        std::string text;
        CLoadout    expected;
    } cases[] = {
        {"two parts", R"({"Quorvel":"Chopper","Parts":["A","B"]})", loadout("Chopper", {"A", "B"})},
        {"the craft key compares with case", R"({"quorvel":"Chopper","Parts":["A"]})",
         loadout("FighterA", {"A"})},
        {"the list keys compare without case",
         R"({"Quorvel":"Chopper","PARTS":["A"],"flair":["F"],"pETS":["P"]})",
         loadout("Chopper", {"A"}, {"F"}, {"P"})},
        {"empty core and engine parts", R"({"Quorvel":"Chopper","Parts":["A","B","C","D","E","F","",""]})",
         loadout("Chopper", {"A", "B", "C", "D", "E", "F", "CorNone", "EngNone"})},
        {"an empty part elsewhere stays empty", R"({"Parts":["","B"]})", loadout("FighterA", {"", "B"})},
        {"nine parts give the first eight", R"({"Quorvel":"Chopper","Parts":)" + nine + "}",
         loadout("Chopper", {"1", "2", "3", "4", "5", "6", "7", "8"})},
        {"four flair and four pets give three each",
         R"({"Flair":["a","b","c","d"],"Pets":["e","f","g","h"]})",
         loadout("FighterA", {}, {"a", "b", "c"}, {"e", "f", "g"})},
        {"a key that begins a name names it", R"({"Quo":"Chopper","Par":["A"]})", loadout("Chopper", {"A"})},
        {"a key longer than the name names nothing", R"({"Quorvels":"Chopper","Partsx":["A"]})",
         loadout("FighterA")},
        {"an empty key names nothing", R"({"Quorvel":"Chopper","":"Zed","":["Z"]})", loadout("Chopper")},
        {"lists need arrays", R"({"Quorvel":"Chopper","Parts":"A","Flair":{"a":"b"},"Pets":7})",
         loadout("Chopper")},
        {"other keys are ignored", R"({"Colour":"Red","Quorvel":"Chopper","Level":3})", loadout("Chopper")},
        {"a name with an escaped quote keeps the slot's default",
         R"({"Quorvel":"Chopper","Parts":["A\"B","C"],"Pets":["back\\slash"]})", loadout("Chopper", {"PriNone", "C"})},
        {"a name with an escaped control character keeps the default",
         R"({"Quorvel":"Chopper","Flair":["a\nb","c"]})", loadout("Chopper", {}, {"NoFlair", "c"})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearLoadoutStore();
        EXPECT_TRUE(read(c.text));
        ASSERT_EQ(storedLoadouts().size(), 1u);
        EXPECT_EQ(json(storedLoadouts()[0]), json(c.expected));
    }
}

TEST_F(Loadouts, ACraftNameThatCannotBeStoredStoresNothing) {
    // FighterA goes in first because a text without a craft name falls back to it: a reader that
    // treated a bad name as a missing one would overwrite Mine. A bad craft name fails the whole
    // read, where a bad part name costs no more than its slot.
    ASSERT_TRUE(read(R"({"Quorvel":"FighterA","Parts":["Mine"]})"));
    for (const char* text : {R"({"Quorvel":"Chop\"per","Parts":["A"]})", R"({"Quorvel":"Chop\\per"})"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(read(text));
        ASSERT_EQ(storedLoadouts().size(), 1u);
        EXPECT_EQ(storedLoadouts()[0], loadout("FighterA", {"Mine"}));   // not overwritten by the default craft
    }
}

// A text that gives no (key, value) pair names nothing: the stored loadout
// of the default craft stays as it is (the store's write-back would send
// the loss to the backend), and the read reports failure.
TEST_F(Loadouts, ATextThatNamesNothingStoresNothing) {
    const CLoadout mine = loadout("FighterA", {"Mine"}, {"Shiny"});
    // The length stands apart from the text so that a null pointer can come with a length of 5 and
    // a well-formed object with -1. Each of these has to be refused on that argument alone.
    const struct {
        const char* name;
        const char* text;
        int         length;
    } cases[] = {
        {"garbage", "}}not json at all\x01", 18},
        {"nothing", "", 0},
        {"no text", nullptr, 5},
        {"a negative length", "{\"Quorvel\":\"Chopper\"}", -1},
        {"an empty object", "{}", 2},
        {"a key without its value", "{\"Quorvel\"}", 11},
        {"a bare word", "FighterA", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearLoadoutStore();
        ASSERT_TRUE(storeLoadout(mine));
        EXPECT_FALSE(readLoadoutJson(c.text, c.length));
        ASSERT_EQ(storedLoadouts().size(), 1u);
        EXPECT_EQ(storedLoadouts()[0], mine);
        // The same text again on an empty store: a reader that added a default just where the
        // craft is not stored yet would pass the first round.
        clearLoadoutStore();
        EXPECT_FALSE(readLoadoutJson(c.text, c.length));
        EXPECT_TRUE(storedLoadouts().empty()) << "no default loadout appears either";
    }
}

// ---------------------------------------------------------------------------
// The store and the writer

TEST_F(Loadouts, StoringACraftAgainReplacesItInPlace) {
    // The second B takes over index 1, where the first one stood, and does not move to the end, so
    // the list keeps the order of the first storing. The lower-case b is a craft of its own and is
    // appended as the fourth entry.
    EXPECT_TRUE(storeLoadout(loadout("A")));
    EXPECT_TRUE(storeLoadout(loadout("B")));
    EXPECT_TRUE(storeLoadout(loadout("C")));
    EXPECT_TRUE(storeLoadout(loadout("B", {"X"}, {"Y"}, {"Z"})));
    EXPECT_TRUE(storeLoadout(loadout("b")));   // names compare with case
    ASSERT_EQ(storedLoadouts().size(), 4u);
    EXPECT_EQ(storedLoadouts()[0], loadout("A"));
    EXPECT_EQ(storedLoadouts()[1], loadout("B", {"X"}, {"Y"}, {"Z"}));
    EXPECT_EQ(storedLoadouts()[2], loadout("C"));
    EXPECT_EQ(storedLoadouts()[3], loadout("b"));
    EXPECT_EQ(findStoredLoadout("C"), &storedLoadouts()[2]);
    EXPECT_EQ(findStoredLoadout("D"), nullptr);

    // One bad name refuses the whole loadout, be it a quote in a part or a tab in the craft name,
    // and the entry already stored for A stays as it was.
    EXPECT_FALSE(storeLoadout(loadout("A", {"bad\"name"})));
    EXPECT_FALSE(storeLoadout(loadout("tab\tcraft")));
    EXPECT_EQ(storedLoadouts()[0], loadout("A"));
    EXPECT_EQ(storedLoadouts().size(), 4u);
}

TEST_F(Loadouts, TheWriterGivesCompactObjectsJoinedByCommas) {
    // An empty store gives empty text. The objects come without brackets around them, so two
    // loadouts are the inside of an array and not a complete JSON document.
    std::string out;
    writeAllLoadoutsJson(out);
    EXPECT_EQ(out, "");
    storeLoadout(loadout("FighterA_Gold", {"Gun"}, {}, {"Pup"}));
    storeLoadout(loadout("Chopper"));
    writeAllLoadoutsJson(out);
    const std::string first =
        R"({"Quorvel":"FighterA_Gold","Parts":["Gun","PriNone","StrNone","StrNone","SpeNone","SpeNone","CorNone","EngNone"],)"
        R"("Flair":["NoFlair","NoFlair","NoFlair"],"Pets":["Pup","NoPet","NoPet"]})";
    EXPECT_EQ(out, first + "," + json(loadout("Chopper")));
}

TEST_F(Loadouts, WrittenLoadoutsReadBackUnchanged) {
    // The third entry fills its names with characters that mean something in JSON outside a string
    // and must not end a name early. Its core and engine keep their defaults, since an empty name
    // there would come back as CorNone or EngNone and not match.
    const CLoadout written[] = {
        loadout("FighterA"),
        loadout("Chopper_Red", {"P1", "P2", "S1", "S2", "X1", "X2", "Core", "Eng"}, {"F1", "F2", "F3"},
                {"Pet1", "Pet2", "Pet3"}),
        loadout("Odd names", {"with blank", "comma,inside", "colon:here", "{brace}", "[bracket]", "é-utf8"},
                {"'single'", "", "/slash"}, {"", "", ""}),
    };
    for (const CLoadout& l : written) {
        SCOPED_TRACE(l.craft);
        clearLoadoutStore();
        ASSERT_TRUE(read(json(l)));
        ASSERT_EQ(storedLoadouts().size(), 1u);
        EXPECT_EQ(storedLoadouts()[0], l);
    }
}

// The game object's two slots reach the store through the engine's
// application interface.
TEST_F(Loadouts, TheGameObjectsSlotsReadAndWriteTheStore) {
    CGameApp game;
    CGameAppBase& app = game;
    const std::string text = json(loadout("Chopper", {"A"}));
    EXPECT_TRUE(app.ReadLoadoutJson(text.data(), static_cast<int>(text.size())));
    std::string out;
    app.WriteLoadoutsJson(out);
    EXPECT_EQ(out, text);
}

// ---------------------------------------------------------------------------
// The command: store, load, customise

TEST_F(Loadouts, StoringFromTheSymbolsTakesOnlyWhatIsThere) {
    symSet("VarnLocal", "Chopper");
    for (int i = 1; i <= 8; ++i)
        symSet(("Part" + std::to_string(i) + "Local").c_str(), ("P" + std::to_string(i)).c_str());
    symSet("Flair1Local", "F1");
    symSet("Flair2Local", "F2");
    symSet("Flair3Local", "F3");
    symSet("Pet1Local", "Pup");
    symSet("Pet3Local", "Cat");   // no "Pet2Local"
    // The symbols count from 1 and the arrays from 0, so "Part1Local" fills parts[0]. The missing
    // "Pet2Local" gives an empty name, not NoPet: storing does not put defaults where a symbol is
    // unset.
    run("loadout storePerQVLoadout");
    ASSERT_EQ(storedLoadouts().size(), 1u);
    EXPECT_EQ(storedLoadouts()[0], loadout("Chopper", {"P1", "P2", "P3", "P4", "P5", "P6", "P7", "P8"},
                                           {"F1", "F2", "F3"}, {"Pup", "", "Cat"}));

    // A name with a quote is not taken: its field stays empty.
    symSet("Part3Local", "Evil\",\"x");
    // Upper case shows that the command and its argument are matched without case. Written as it
    // stands, the new third part would close its string at the quote and add an entry to the list,
    // shifting the parts after it.
    run("LOADOUT STOREPERQVLOADOUT");
    ASSERT_EQ(storedLoadouts().size(), 1u);
    EXPECT_EQ(storedLoadouts()[0].parts[2], "");
    EXPECT_EQ(storedLoadouts()[0].parts[3], "P4");
    std::string out;
    writeAllLoadoutsJson(out);
    clearLoadoutStore();
    ASSERT_TRUE(read(out));
    EXPECT_EQ(storedLoadouts()[0].parts[2], "");

    // A craft name with a quote stores nothing.
    symSet("VarnLocal", "Chop\"per");
    run("loadout storePerQVLoadout");
    EXPECT_EQ(storedLoadouts().size(), 1u);
    EXPECT_EQ(findStoredLoadout("Chop\"per"), nullptr);
}

TEST_F(Loadouts, LoadingPublishesTheStoredLoadoutOrTheDefaults) {
    storeLoadout(loadout("Chopper_Red", {"Gun"}, {"Hat"}, {"Pup"}));
    // The lookup goes by the full craft name: Chopper_Blue is not stored and gets the defaults,
    // though Chopper_Red has the same base name. All three are remembered under that base,
    // "_LR_Chopper", so the last load decides which variant it holds.
    const struct {
        const char* craft;
        const char* part1;
        const char* flair1;
        const char* pet1;
        const char* remembered;   // "_LR_Chopper"
    } cases[] = {
        {"Chopper_Red", "Gun", "Hat", "Pup", "Chopper_Red"},
        {"Chopper_Blue", "PriNone", "NoFlair", "NoPet", "Chopper_Blue"},
        {"Chopper", "PriNone", "NoFlair", "NoPet", "Chopper"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.craft);
        symSet("VarnLocal", c.craft);
        // A leftover value shows that a load also writes the slots that hold defaults and does not
        // skip them.
        symSet("Part8Local", "stale");
        run("loadout loadPerQVLoadout");
        EXPECT_EQ(sym("VarnLocal"), c.craft);
        EXPECT_EQ(sym("Part1Local"), c.part1);
        EXPECT_EQ(sym("Part8Local"), "EngNone");
        EXPECT_EQ(sym("Flair1Local"), c.flair1);
        EXPECT_EQ(sym("Pet1Local"), c.pet1);
        EXPECT_EQ(sym("Pet3Local"), "NoPet");
        EXPECT_EQ(sym("_LR_Chopper"), c.remembered);
    }
}

TEST_F(Loadouts, TheVariantMemoryTakesTheCraftNameAsAValueOnly) {
    // Pasted into a console line, the semicolon in this name would begin a second command that
    // sets x. As a plain symbol value the name is kept whole.
    const char* const hostile = "Chopper_Red; sym set x 1";
    storeLoadout(loadout(hostile));
    symSet("VarnLocal", hostile);
    run("loadout loadPerQVLoadout");
    script_test::drainPending();
    EXPECT_EQ(sym("_LR_Chopper"), hostile);
    EXPECT_EQ(sym("x"), "<missing>");
}

TEST_F(Loadouts, CustomizeInitRunsTheCraftsScriptsAndSetsTheClassFlag) {
    loadUnlocks(R"(
unlockType Chopper {
	category Varn
	onExec "sym set chopperScript 1"
}
unlockType Chopper_Red {
	category Varn
	onExec "sym set redScript 1"
}
unlockType Lancer {
	category Varn
	variantCfg
}
)");
    // The Lancer case does not feed Lancer as owned, so its class flag of 1 comes from this last
    // drop.
    feedLastDrop("Lancer");
    // The scripts column holds the craft's own onExec line: Chopper_Red queues redScript and not
    // the chopperScript of its base class. The class flag looks at the base instead, so owning
    // Chopper gives Chopper_Red a 1, and a base without an unlock leaves the symbol as it was.
    const struct {
        const char* name;
        const char* line;
        bool        chopperOwned;
        const char* craft;
        Names       scripts;
        const char* classUnlocked;
        const char* remembered;
    } cases[] = {
        {"owned base class", "loadout customizeInit", true, "Chopper_Red", {"sym set redScript 1"}, "1", "_LR_Chopper"},
        {"no exec", "loadout customizeInitNoExec", true, "Chopper_Red", {}, "1", "_LR_Chopper"},
        {"the last dropped variant", "loadout customizeInit", false, "Lancer", {}, "1", "_LR_Lancer"},
        {"not owned", "loadout customizeInit", false, "Chopper_Red", {"sym set redScript 1"}, "0", "_LR_Chopper"},
        {"no unlock for the class: the flag stays", "loadout customizeInit", true, "Unknown_X", {}, "stays",
         "_LR_Unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The scripts are queued and not run, so those of the case before would still be in the
        // list compared below.
        script_test::drainPending();
        feedUnlockedItem("Chopper", c.chopperOwned);
        symSet("VarnLocal_ClassUnlocked", "stays");
        symSet("VarnLocal", c.craft);
        run(c.line);
        Names queued;
        for (const auto& p : script_test::pendingLines())
            queued.push_back(p.text);
        EXPECT_EQ(queued, c.scripts);
        EXPECT_EQ(sym("VarnLocal_ClassUnlocked"), c.classUnlocked);
        EXPECT_EQ(sym("Part1Local"), "PriNone");
        EXPECT_EQ(sym(c.remembered), c.craft);
    }
}

TEST_F(Loadouts, LogoutEmptiesTheStoreAndOtherLinesDoNothing) {
    storeLoadout(loadout("Chopper"));
    symSet("VarnLocal", "Zed");
    // Beside a bare command and an unknown argument, these lines lack their slot, carry one
    // argument too many or name slot 9, past the eight parts. Each must leave the store and the
    // points symbol alone, yet run() still expects the console to accept it.
    for (const char* line : {"loadout", "loadout noSuchThing", "loadout partPointsSelectSetup",
                             "loadout partPointsSelectSetup 1 2", "loadout partPointsSelectSetup 9",
                             "loadout getUnitNameSyms"}) {
        SCOPED_TRACE(line);
        run(line);
        EXPECT_EQ(storedLoadouts().size(), 1u);
        EXPECT_EQ(sym("VarnLocal_PartMaxPoints"), "<missing>");
    }
    run("loadout onLogout");
    EXPECT_TRUE(storedLoadouts().empty());
}

// ---------------------------------------------------------------------------
// Level progress and part points

TEST_F(Loadouts, TheCraftLevelFollowsTheExperienceOfTheBaseName) {
    // The source installed below refers to these two locals, so it must not be asked after the
    // test ends; reset() takes it out in TearDown.
    std::string asked;
    int experience = 0;
    setCraftExperienceSourceForTest([&](const char* base) {
        asked = base;
        return experience;
    });
    symSet("VarnLocal", "Chopper_Red");
    // The menu float is the progress within the level, stretched from 0..1 to -1..1. Level 1 is
    // 196 points long, so 98 is halfway and gives 0. Level 9 ends at 21360: one point earlier,
    // with a length of 4320, the value is 1 - 2/4320. Negative experience counts as none, and in
    // level 10 even 99999 shows no progress.
    const struct {
        int   experience;
        int   level;
        float menuFloat;
    } cases[] = {
        {0, 1, -1.0f},      {-50, 1, -1.0f},   {98, 1, 0.0f},       {196, 2, -1.0f},
        {1000, 3, -0.95f},  {21359, 9, 1.0f - 2.0f / 4320.0f},      {21360, 10, -1.0f},
        {99999, 10, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.experience);
        experience = c.experience;
        run("loadout quorvelLvlProgress");
        EXPECT_EQ(asked, "Chopper");
        EXPECT_EQ(symGetInt("VarnLocal_Level"), c.level);
        float menuFloat = 0.0f;
        ASSERT_TRUE(floatSymGet("_menufloat", menuFloat));
        EXPECT_NEAR(menuFloat, c.menuFloat, 1e-6f);
    }
    float progress = -1.0f;
    // Called directly, the function gives the progress before the stretch: 1000 is 24 points into
    // the 960 of level 3, so 0.025, which the menu gets as 2 * 0.025 - 1 = -0.95.
    EXPECT_EQ(craftLevelForExperience(1000, progress), 3);
    EXPECT_FLOAT_EQ(progress, 24.0f / 960.0f);
}

TEST_F(Loadouts, PartPointsAddUpAgainstTheLevelsBudget) {
    loadUnlocks(R"(
unlockType Gun {
	partCfg PartPrimary
	partPoints 10
}
unlockType Plate {
	partCfg PartStructural
	partPoints 20
}
unlockType Core {
	partCfg PartCore
}
)");
    setCraftExperienceSourceForTest([](const char*) { return 1000; });   // level 3
    symSet("VarnLocal", "Chopper");
    symSet("Part1Local", "Gun");
    symSet("Part3Local", "Plate");
    symSet("Part4Local", "NoSuchPart");
    run("loadout partPointsUpdate");
    // Gun's 10 and Plate's 20 make 30 of the 60 points that level 3 allows. The unset second part
    // and the unknown fourth count 0 and do not stop the sum.
    EXPECT_EQ(sym("VarnLocal_PointsAlloc"), "30/60");
    EXPECT_EQ(sym("Part1LocalPnts"), "10");
    EXPECT_EQ(sym("Part2LocalPnts"), "0");
    EXPECT_EQ(sym("Part3LocalPnts"), "20");
    EXPECT_EQ(sym("Part4LocalPnts"), "0");
    EXPECT_EQ(sym("VarnLocal_Level"), "3");

    symSet("Part7Local", "Core");   // the part default: 8 points
    // A slot may take what the others leave, and the part now in it does not count, as a new
    // choice would replace it. For slot 1 that is 60 less Plate's 20 and Core's 8, so 32, with
    // Gun's 10 left out; the empty slot 8 gets 60 - 38 = 22.
    const struct {
        int slot;
        int maxPoints;
    } cases[] = {{1, 60 - 20 - 8}, {3, 60 - 10 - 8}, {7, 60 - 30}, {8, 60 - 38}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        run(("loadout partPointsSelectSetup " + std::to_string(c.slot)).c_str());
        EXPECT_EQ(symGetInt("VarnLocal_PartMaxPoints"), c.maxPoints);
    }
}

// ---------------------------------------------------------------------------
// Unit and pilot names

TEST_F(Loadouts, UnitAndPilotNamesSplitAtTheFirstBlank) {
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(
        test_units::typeBlock("Tank", 1, "commonName \"Heavy Tank\"\n") + test_units::typeBlock("Grunt", 0) +
        test_units::typeBlock("Walker", 1, "commonName \"Big Walker Mk 2\"\n")));
    loadUnlocks(R"(
unlockType Ace {
	category Pilot
	commonName "Ace Pilot"
}
unlockType Natasha {
	category Pilot
}
)");
    // A name of one word goes whole into the second symbol and leaves the first empty, as with
    // Grunt, which has no common name and shows its type name. "Big Walker Mk 2" splits once, into
    // "Big" and "Walker Mk 2". An unset or unknown type writes neither symbol.
    const struct {
        const char* unit;
        const char* pilot;
        const char* unitFirst;
        const char* unitRest;
        const char* pilotFirst;
        const char* pilotRest;
    } cases[] = {
        {"Tank", "Ace", "Heavy", "Tank", "Ace", "Pilot"},
        {"Grunt", "Natasha", "", "Grunt", "", "Natasha"},
        {"Walker", nullptr, "Big", "Walker Mk 2", "<missing>", "<missing>"},
        {"NoSuchUnit", "NoSuchPilot", "<missing>", "<missing>", "<missing>", "<missing>"},
        {nullptr, "Ace", "<missing>", "<missing>", "Ace", "Pilot"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit != nullptr ? c.unit : "no unit");
        // Needed because unknown names write nothing: the symbols of the case before would
        // otherwise stay and be taken for this one's.
        symTableReset();
        if (c.unit != nullptr)
            symSet("ArmySlot2Custom0", c.unit);
        if (c.pilot != nullptr)
            symSet("PilotLocal", c.pilot);
        run("loadout getUnitNameSyms 2");
        EXPECT_EQ(sym("_UNameP_2"), c.unitFirst);
        EXPECT_EQ(sym("_UName_2"), c.unitRest);
        EXPECT_EQ(sym("_PNameP_2"), c.pilotFirst);
        EXPECT_EQ(sym("_PName_2"), c.pilotRest);
    }
}

// ---------------------------------------------------------------------------
// The match report's name lists

TEST_F(Loadouts, ReportNamesAreJsonStringsCutAtTheLastUnderscore) {
    const struct {
        const char* name;
        bool        cut;
        const char* expected;
    } cases[] = {
        {"FighterA_Gold", true, "\"FighterA\""},
        {"Chopper_Red_2", true, "\"Chopper_Red\""},
        {"Chopper", true, "\"Chopper\""},
        {"Chopper_Red", false, "\"Chopper_Red\""},
        {"", false, "\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The comma depends on the count, not on the text: with a count of 0 the name follows the
        // bracket directly.
        std::string text = "[";
        int count = 0;
        appendJsonName(text, c.name, count, c.cut);
        EXPECT_EQ(count, 1);
        EXPECT_EQ(text, std::string("[") + c.expected);
    }
    std::string text;
    // The count runs on across the calls and rises for the names that were written. The name with
    // a quote and the null one add neither a comma nor a count, so C follows B directly and the
    // count ends at 3.
    int count = 0;
    appendJsonName(text, "A", count, false);
    appendJsonName(text, "B_x", count, true);
    appendJsonName(text, "bad\"name", count, false);   // would break the list: left out
    appendJsonName(text, nullptr, count, false);
    appendJsonName(text, "C", count, false);
    EXPECT_EQ(text, "\"A\",\"B\",\"C\"");
    EXPECT_EQ(count, 3);
}

class ReportNames : public Loadouts {
protected:
    // The base set-up clears the tables first; TearDown goes the other way round, so the players
    // are gone before the catalogues they were set up from are reset.
    void SetUp() override {
        Loadouts::SetUp();
        resetPlayers();
    }
    void TearDown() override {
        resetPlayers();
        Loadouts::TearDown();
    }
    static void resetPlayers() {
        destroyAllPlayers();
        matchStateReset();
        gameDataClear();
        setNetLocalPlayerIndex(0);
        setNetConnectionState(false, false);
        setSessionFlags(0);
    }
};

TEST_F(ReportNames, SetUpListsVariantUnitsTheWornVariantTheCraftBaseAndThePilot) {
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogueText(
        test_units::typeBlock("Grunt", 0) + test_units::typeBlock("GruntGold", 0, "variantCfg\n") +
        test_units::typeBlock("Tank", 1) + test_units::typeBlock("TankTrial_", 1, "trialStackCfg\n")));
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnlockCatalogueFile, R"(
unlockType FighterA {
	category Varn
}
unlockType Bolt_Gold {
	category Varn
}
unlockType Ace {
	category Pilot
}
unlockType ShinyHat {
	category Item
	variantCfg
}
unlockType PlainHat {
	category Item
}
)"}},
                                                     "reportNames"));
    loadUnlockCatalogue();
    // The symbols and both catalogues have to be in place before ensurePlayerCount(), because the
    // name lists are checked right after it with no further step. The last digit of "PlayerVarn0"
    // and "PlayerVarn1" is the slot.
    symSet("PlayerVarn0", "Bolt_Gold");
    symSet("PilotCustom0", "Ace");
    symSet("ItemCustom0", "ShinyHat");
    symSet("ArmySlot0Custom0", "Grunt");
    symSet("ArmySlot1Custom0", "GruntGold");
    symSet("ArmySlot2Custom0", "Tank");
    symSet("ArmySlot3Custom0", "TankTrial_");
    symSet("PlayerVarn1", "FighterA");
    symSet("PilotCustom1", "NoSuchPilot");
    symSet("ItemCustom1", "PlainHat");
    ensurePlayerCount(1);
    const CPlayer& first = *playerAt(0);
    // Unit names go in whole, so "TankTrial_" keeps its underscore, while the craft name is cut
    // and Bolt_Gold becomes Bolt. Grunt and Tank carry neither variantCfg nor trialStackCfg and
    // are left out.
    EXPECT_EQ(first.unitNamesText, R"(["GruntGold","TankTrial_","ShinyHat"])");
    EXPECT_EQ(first.craftNamesText, R"(["Bolt","Ace"])");
    // Offline every slot reads slot 0's army; the plain hat is no variant
    // and an unknown pilot leaves no name.
    const CPlayer& second = *playerAt(1);
    EXPECT_EQ(second.unitNamesText, R"(["GruntGold","TankTrial_"])");
    EXPECT_EQ(second.craftNamesText, R"(["FighterA"])");
}

}  // namespace
