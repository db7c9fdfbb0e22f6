// The room update: the players' customisation texts as symbols, the team
// colours chosen from the sides' claims, and the players met.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/roomPlayerList.h"
#include "game/frontend/lobbyFrame.h"
#include "game/match/matchState.h"
#include "game/frontend/social.h"

namespace {

// An unset symbol reads as "<missing>", so a test can tell it from one that is set but empty. The
// check also keeps a null pointer from reaching the std::string constructor.
std::string sym(const std::string& name) {
    const char* value = symGetPtr(name.c_str());
    return value != nullptr ? value : "<missing>";
}

std::string slotSym(const char* prefix, int slot) { return sym(prefix + std::to_string(slot)); }

class RoomPlayerList : public testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // The symbol table, the room list's state, the people met and pveMode are all global, so they
    // are cleared before and after each test. The table-driven tests also call this between cases,
    // because SetUp runs only once per test.
    static void Reset() {
        symTableReset();
        roomPlayerListResetForTest();
        socialResetForTest();
        setNetLocalPlayerIndex(0);
        pveMode = false;
    }
    static void Ext(int slot, const char* text) { symSet(("P_Ext" + std::to_string(slot)).c_str(), text); }
    static std::vector<std::string> Colours() {
        std::vector<std::string> out;
        for (int slot = 0; slot < 6; ++slot) out.push_back(slotSym("TC", slot));
        return out;
    }
};

TEST_F(RoomPlayerList, TheSidesClaimsChooseTwoDifferentColours) {
    struct Case {
        const char*                              name;
        bool                                     pve;
        // Keyed by slot. A slot left out has no P_Ext symbol at all, since Reset has emptied the
        // table.
        std::map<int, const char*>               ext;
        // Outside pve the sides alternate by slot: 0, 2 and 4 share one colour, 1, 3 and 5 the
        // other. In the first case both sides want Green; side 1 claims it with Green4, so side 0
        // falls back to Yellow.
        std::vector<std::string>                 colours;   // TC0..TC5
        const char*                              hex0;
        const char*                              hex1;
    };
    const std::string Y = "Yellow", G = "Green", B = "Blue", R = "Red";
    const Case cases[] = {
        {"the weaker side yields its tied first choice", false,
         {{0, "Green2.a.b.c"}, {2, "Green.a.b.c"}, {4, "Yellow3.a.b.c"}, {1, "Green4.a.b.c"}, {3, "Blue.a.b.c"}},
         {Y, G, Y, G, Y, G}, "0x966823", "0x4a6e3b"},
        {"nobody sends a colour", false, {}, {B, R, B, R, B, R}, "0x27405c", "0x8f2e20"},
        {"a pve room has one colour", true, {{1, "Green4.a.b.c"}, {0, "Red.a.b.c"}}, {G, G, G, G, G, G},
         "0x4a6e3b", "0x4a6e3b"},
        {"a pve room where nobody sends", true, {}, {B, B, B, B, B, B}, "0x27405c", "0x27405c"},
        {"equal claims keep side 0's choice", false, {{0, "Red2.a"}, {1, "Red2.a"}}, {R, B, R, B, R, B},
         "0x8f2e20", "0x27405c"},
        {"side 1 without claims keeps Red unless side 0 took it", false, {{0, "Red.a"}}, {R, B, R, B, R, B},
         "0x8f2e20", "0x27405c"},
        {"an empty colour part claims nothing", false, {{0, ".a.b.c"}, {2, "3.a.b.c"}}, {B, R, B, R, B, R},
         "0x27405c", "0x8f2e20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        // Set after Reset, which turns pveMode off again.
        pveMode = c.pve;
        for (const auto& e : c.ext) Ext(e.first, e.second);
        hudPublishPlayerList();
        EXPECT_EQ(Colours(), c.colours);
        EXPECT_EQ(sym("HexATC0"), c.hex0);
        EXPECT_EQ(sym("HexATC1"), c.hex1);
        // Reading a text also consumes it, so a second publish without new texts would find these
        // slots empty.
        for (const auto& e : c.ext) EXPECT_EQ(slotSym("P_Ext", e.first), "") << "read, then emptied";
    }
}

TEST_F(RoomPlayerList, TheCustomisationTextSplitsIntoItsSymbols) {
    struct Case {
        const char* name;
        const char* ext;
        const char* withLevel;   // "P_SelColorWithLev0"
        // The number of '.' decides how many flairs count: three give all three, two give only the
        // first, one gives none. So "Green.Wings.Horns" sets Wings and drops Horns.
        const char* flairs[3];
        const char* tc0;
    };
    // The same text sym gives for an unset symbol, so these cases demand that the symbol was never
    // set, not merely that it is empty.
    const char* none = "<missing>";
    const Case cases[] = {
        {"three flairs", "Yellow2.Wings.Horns.Tail", "Yellow2", {"Wings", "Horns", "Tail"}, "Yellow"},
        {"a colour name alone claims nothing", "Green", none, {none, none, none}, "Blue"},
        {"one '.' and one flair: no flair", "Green.Wings", "Green", {none, none, none}, "Green"},
        {"two flairs' worth: the first only", "Green.Wings.Horns", "Green", {"Wings", none, none}, "Green"},
        {"quotes and control characters never reach a symbol", "Red.W\"ing\ts.[x.T", "Red",
         {"Wings", "(x", "T"}, "Red"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without a fresh table, flairs set by the three-flair case could still be there when a
        // later case expects them missing.
        Reset();
        Ext(0, c.ext);
        hudPublishPlayerList();
        EXPECT_EQ(sym("P_SelColorWithLev0"), c.withLevel);
        EXPECT_EQ(sym("Flair1Custom0"), c.flairs[0]);
        EXPECT_EQ(sym("Flair2Custom0"), c.flairs[1]);
        EXPECT_EQ(sym("Flair3Custom0"), c.flairs[2]);
        EXPECT_EQ(sym("TC0"), c.tc0);
        EXPECT_EQ(sym("P_Ext0"), "");
    }

    // Pets.
    Reset();
    // Pets have no colour part in front, so each count needs one '.' fewer than flairs: two give
    // all three pets, one gives the first, none gives nothing.
    symSet("P_Pets1", "Cat.Dog.Owl");
    symSet("P_Pets2", "Cat.Dog");
    symSet("P_Pets3", "Cat");
    hudPublishPlayerList();
    EXPECT_EQ(sym("Pet1Custom1"), "Cat");
    EXPECT_EQ(sym("Pet2Custom1"), "Dog");
    EXPECT_EQ(sym("Pet3Custom1"), "Owl");
    EXPECT_TRUE(symIsOneToken("Pet3Custom1"));   // a peer's value: one token in any later local line
    EXPECT_EQ(sym("Pet1Custom2"), "Cat");
    EXPECT_EQ(sym("Pet2Custom2"), "<missing>");
    EXPECT_EQ(sym("Pet1Custom3"), "<missing>");
    // The text is emptied even for slot 3, whose single name set no pet.
    for (int slot = 1; slot <= 3; ++slot) EXPECT_EQ(slotSym("P_Pets", slot), "");
}

// What the lobby shows under each name: the colour without its level, the
// flairs and pets worn, without the set-up's empty places.
TEST_F(RoomPlayerList, EachSlotShowsTheLooksItsPlayerChose) {
    Ext(0, "Red2.Horns.NoFlair.Cape");
    symSet("P_Pets0", "NoPet.Owl.NoPet");
    Ext(1, "Green.NoFlair.NoFlair.NoFlair");
    symSet("P_Pets1", "NoPet.NoPet.NoPet");
    // An empty colour with three '.' still carries its flair, and the list starts without a stray
    // comma.
    Ext(2, ".Wings..");
    hudPublishPlayerList();
    EXPECT_EQ(sym("P_Looks0"), "Red, Horns, Cape, Owl");
    EXPECT_EQ(sym("P_Looks1"), "Green");
    EXPECT_EQ(sym("P_Looks2"), "Wings");
    EXPECT_EQ(sym("P_Looks3"), "") << "a slot without a set-up shows nothing";
}

TEST_F(RoomPlayerList, OtherPlayersWithAnotherNameAreMet) {
    setNetLocalPlayerIndex(1);
    symSet("P_Name", "Me");
    // Slot 1 is the local player. Slot 2 is another slot with the local name, slot 4 has no name
    // and slot 5 has a text without '.', which leaves Ann and Bo.
    const char* names[] = {"Ann", "Me", "Me", "Bo", nullptr, "Cy"};
    for (int slot = 0; slot < 6; ++slot) {
        if (names[slot] != nullptr) symSet(("P_Name" + std::to_string(slot)).c_str(), names[slot]);
        Ext(slot, slot == 5 ? "Red" : "Blue.a.b.c");   // slot 5 sends no '.'
    }
    hudPublishPlayerList();
    // The extra parentheses keep the macro from splitting the braced list at its comma.
    EXPECT_EQ(socialRecentlyMet(), (std::vector<std::string>{"Ann", "Bo"}));
    EXPECT_EQ(sym("RecentlyMet"), "Ann.Bo") << "stored as they are met";
}

TEST_F(RoomPlayerList, TheLocalSideTakesItsColourAndTheFirstOneIsKept) {
    symSet("TeamColor", "Purple");
    // Slot 3 is on the odd side, so slot 1's claim decides the local colour.
    setNetLocalPlayerIndex(3);
    Ext(1, "Green.a");
    hudPublishPlayerList();
    EXPECT_EQ(sym("TeamColor"), "Green");
    // The text has to be sent again because the publish before emptied it. This second update must
    // not replace the saved Purple with Green.
    Ext(1, "Yellow.a");
    hudPublishPlayerList();
    EXPECT_EQ(sym("TeamColor"), "Yellow");
    applyPendingTeamColor();
    EXPECT_EQ(sym("TeamColor"), "Purple") << "the colour before the first room update";
    EXPECT_EQ(pendingTeamColor(), "") << "applied once, then forgotten";
    // A colour other than Purple shows whether the second call still writes the saved one.
    symSet("TeamColor", "Red");
    applyPendingTeamColor();
    EXPECT_EQ(sym("TeamColor"), "Red") << "nothing saved any more";
}

// Each successful pick erases its entry, so repeated calls walk down the claims: Green and Yellow
// at 3, then Blue at 1. An empty map returns false and leaves the name alone.
TEST_F(RoomPlayerList, TheTopClaimIsTakenOutOfTheMap) {
    std::map<std::string, int> claims = {{"Yellow", 3}, {"Green", 3}, {"Blue", 1}};
    std::string name = "unchanged";
    ASSERT_TRUE(pickTopColorClaim(claims, name));
    EXPECT_EQ(name, "Green") << "the first in text order on a tie";
    ASSERT_TRUE(pickTopColorClaim(claims, name));
    EXPECT_EQ(name, "Yellow");
    ASSERT_TRUE(pickTopColorClaim(claims, name));
    EXPECT_EQ(name, "Blue");
    name = "unchanged";
    EXPECT_FALSE(pickTopColorClaim(claims, name));
    EXPECT_EQ(name, "unchanged");
}

}  // namespace
