// The store screens behind "varn": the bundle and booster lists, the boost
// panel, the promo rotation and the unlock and inspect dialogs over the
// wallet's state.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/storeScreens.h"
#include "game/match/gameValidation.h"
#include "game/match/varnCommand.h"
#include "game/online/wallet.h"
#include "tests/support/walletFeed.h"

namespace {

// Each test puts wallet and store state in place through the feed helpers, runs a "varn" line or
// calls a screen function directly, then reads back what the screens left in the symbol table and
// the pending console queue. Those are globals shared by the whole process, so a test starts from
// a reset, and the table tests that need a clean start call SetUp again for each case. State fed
// before such a reset must be taken as gone: feed first, run the command, then check.
class StoreScreens : public testing::Test {
protected:
    // Also called from inside the table loops, so it has to stay repeatable within one test and
    // must not take resources that a second call would leak.
    void SetUp() override {
        symTableReset();
        consoleCancelAll();
        walletFeedReset();
        varnCommand().Reset();
    }
    // The same reset runs on the way out, so symbols and queued lines do not reach whichever test
    // runs next in the process.
    void TearDown() override { SetUp(); }

    static void Run(const std::string& line) { consoleExecute(line.c_str()); }
    // A symbol that was never set reads as "<missing>", which keeps it apart from one set to empty
    // text. The refusal tests rely on this to show that a command wrote nothing.
    static std::string Sym(const std::string& name) {
        const char* value = symGetPtr(name.c_str());
        return value != nullptr ? value : "<missing>";
    }
    // Entries that are no longer live stay out of the result. Each text is copied by its stored
    // length, so the returned lines do not depend on the queue or on a terminator.
    static std::vector<std::string> Queued() {
        std::vector<std::string> lines;
        for (const CPendingCmd* p : consolePendingQueue())
            if (p->IsLive()) lines.emplace_back(p->text, p->length);
        return lines;
    }
    // Takes cents and goes through formatCurrency, so the price tests compare amounts without
    // spelling out a currency layout.
    static std::string Money(int cents) {
        char text[32];
        formatCurrency(text, sizeof text, cents);
        return text;
    }
    // By default a bundle has no prerequisite, costs 999 cents and is not on sale. The sale is in
    // hundredths of a percent: 2500 takes a quarter off.
    static FedBundle Bundle(const std::string& name, const std::string& prerequisite = "", int price = 999,
                            int sale = 0) {
        FedBundle b;
        b.name         = name;
        b.prerequisite = prerequisite;
        b.price        = price;
        b.sale         = sale;
        return b;
    }
    // Replaces the whole offer list in the shared store state. An offer's position in it is the
    // row number that the list symbols and "varn buyBoost" use.
    static void Boosts(const std::vector<BoostOfferRecord>& offers) { storeState().boostOffers = offers; }
};

// Tests compare the whole queue with these lists, so a second queued line fails them just as a
// missing one does.
const std::vector<std::string> kLoadUnlock  = {"loadmenu UnlockDialog.txt"};
const std::vector<std::string> kLoadInspect = {"loadmenu InspectDialog.txt"};

TEST_F(StoreScreens, BundleListFillsTenRowsAndItsOffset) {
    struct Case { const char* name; int bundles; const char* offset; const char* empty; int shownRows; };
    // The offset grows by 45 for each unused row of the ten: four bundles leave 6 rows, 6 * 45 =
    // 270, and one leaves 9, giving 405. No bundles gives 405 as well, not 450, and only
    // BundlesEmpty tells the two apart. Twelve bundles show the first ten.
    const Case cases[] = {
        {"twelve bundles fill every row", 12, "0", "0", 10},
        {"one bundle", 1, "405", "0", 1},
        {"none", 0, "405", "1", 0},
        {"four bundles", 4, "270", "0", 4},
    };
    for (const Case& c : cases) {
        SetUp();
        std::vector<FedBundle> active;
        for (int i = 0; i < c.bundles; ++i) active.push_back(Bundle("Pack" + std::to_string(i)));
        feedBundles(active, {});
        Run("varn initBundlesPriceSymbols");
        EXPECT_EQ(Sym("UBundlesYOffset"), c.offset) << c.name;
        EXPECT_EQ(Sym("BundlesEmpty"), c.empty) << c.name;
        // The unused rows are checked too: they must be set to "1" explicitly, as an unset symbol
        // would read "<missing>".
        for (int row = 0; row < 10; ++row) {
            const std::string r = std::to_string(row);
            EXPECT_EQ(Sym("BundleHidden" + r), row < c.shownRows ? "0" : "1") << c.name << " row " << row;
            if (row < c.shownRows) {
                EXPECT_EQ(Sym("BundleName" + r), "Pack" + r) << c.name;
            }
        }
    }
}

TEST_F(StoreScreens, BundlePrerequisitesAndOwnedBundlesDropOut) {
    struct Case { const char* name; bool starterOwned; std::vector<std::string> rows; };
    // A plain prerequisite needs that bundle owned, a leading "!" needs it not owned, and "NA" or
    // empty text asks for nothing. Owning StarterPack removes the pack itself and Upgrade and lets
    // Veteran in. The remaining rows close up, so Veteran sits in row 0, not in row 2 where it was
    // fed.
    const Case cases[] = {
        {"starter pack not owned", false, {"StarterPack", "Upgrade", "Always", "Plain"}},
        {"starter pack owned", true, {"Veteran", "Always", "Plain"}},
    };
    for (const Case& c : cases) {
        SetUp();
        feedBundles({Bundle("StarterPack"), Bundle("Upgrade", "!StarterPack"), Bundle("Veteran", "StarterPack"),
                     Bundle("Always", "NA"), Bundle("Plain")},
                    {});
        // The purchase has to be fed before the command below, which works out the rows.
        if (c.starterOwned) feedBoughtBundle("StarterPack");
        Run("varn initBundlesPriceSymbols");
        for (size_t row = 0; row < 10; ++row) {
            const std::string r = std::to_string(row);
            EXPECT_EQ(Sym("BundleHidden" + r), row < c.rows.size() ? "0" : "1") << c.name << " row " << row;
            if (row < c.rows.size()) {
                EXPECT_EQ(Sym("BundleName" + r), c.rows[row]) << c.name << " row " << row;
            }
        }
    }
}

TEST_F(StoreScreens, BoosterListRowsByTypeAndDuration) {
    // The numbers are cost, wins and days, in that order: {50, 10, 0} costs 50 and lasts 10 wins,
    // {80, 0, 3} costs 80 and lasts 3 days. The last offer has neither wins nor days.
    Boosts({{kBoostKudos, 50, 10, 0}, {kBoostExperience, 80, 0, 3}, {kBoostKudos, 20, 1, 0},
            {kBoostExperience, 30, 0, 1}, {kBoostKudos, 5, 0, 0}});
    Run("varn initBoostPriceSymbols");
    struct Row { const char* name; const char* icon; const char* cost; const char* duration; };
    // The duration text brings its own leading space and drops the plural for one. It is empty,
    // without even the space, when an offer has no duration.
    const Row rows[] = {
        {"Kudos Boost", "0", "50", " 10 Wins"}, {"XP Boost", "1", "80", " 3 Days"}, {"Kudos Boost", "0", "20", " 1 Win"},
        {"XP Boost", "1", "30", " 1 Day"},      {"Kudos Boost", "0", "5", ""},
    };
    for (int i = 0; i < 10; ++i) {
        const std::string r = std::to_string(i);
        EXPECT_EQ(Sym("BoosterHidden" + r), i < 5 ? "0" : "1") << i;
        // The expected table has only five entries, so the hidden rows must leave the loop before
        // it is indexed.
        if (i >= 5) continue;
        EXPECT_EQ(Sym("BoostName" + r), rows[i].name) << i;
        EXPECT_EQ(Sym("BoostIcon" + r), rows[i].icon) << i;
        EXPECT_EQ(Sym("BoostCost" + r), rows[i].cost) << i;
        EXPECT_EQ(Sym("BoostDuration" + r), rows[i].duration) << i;
    }
}

TEST_F(StoreScreens, BoostDurationByWinsAndExpiry) {
    // The time is passed in as a fixed number of seconds, so the texts do not depend on the real
    // clock.
    const int64_t now = 1'800'000'000;
    struct Case { const char* name; int wins; int64_t expiry; const char* duration; const char* shown; };
    // Time comes first and wins follow on a second line. Time shows as two neighbouring units, so
    // 3600 seconds keeps its "0 minutes" and 90 becomes 1 minute, 30 seconds. An expiry in the
    // past, or exactly now, adds no time part. With neither time nor wins only the Shown flag
    // changes.
    const Case cases[] = {
        {"wins and an hour", 2, now + 3600, "1 hour, 0 minutes\nand then your next 2 wins", "1"},
        {"one win, expired", 1, now - 5, "your next 1 win", "1"},
        {"time only", 0, now + 90, "1 minute, 30 seconds", "1"},
        {"nothing left keeps the old text", 0, now, "old", "0"},
    };
    for (const Case& c : cases) {
        // Seeded again for every case, so both a rewritten text and one left alone can be
        // recognised.
        symSet("BoostKudosDuration", "old");
        boostDurationText("Kudos", c.wins, c.expiry, now);
        EXPECT_EQ(Sym("BoostKudosDuration"), c.duration) << c.name;
        EXPECT_EQ(Sym("BoostKudosShown"), c.shown) << c.name;
    }
}

TEST_F(StoreScreens, BoostPanelFirstWinPendingDiamondsAndVip) {
    const int64_t now = 1'800'000'000;
    // The next reset is 120 seconds ahead, so the first win boost is hidden and its countdown
    // reads 2 minutes, 0 seconds.
    storeState().nextDailyReset = now + 120;
    // Three wins and no expiry, which gives the text without a time part. No kudos boost is set,
    // so that one must come out hidden.
    storeState().xpBoost        = {3, 0};
    // The panel takes the pending diamonds from this symbol's text, so the test sets the symbol,
    // not the wallet.
    symSet("P_LockedDiamondsDisp", "4");
    // The first flag is plain VIP and the second is gold. Gold alone leaves VipStatusShown at 0
    // but is enough for AnyVipStatusShown.
    feedVip(false, true);
    initBoostInfo(now);
    EXPECT_EQ(Sym("FirstWinBoostShown"), "0");
    EXPECT_EQ(Sym("FirstWinAvailableIn"), "2 minutes, 0 seconds");
    EXPECT_EQ(Sym("BoostKudosShown"), "0");
    EXPECT_EQ(Sym("BoostXPDuration"), "your next 3 wins");
    EXPECT_EQ(Sym("NoPendingDiamonds"), "0");
    EXPECT_EQ(Sym("VipStatusShown"), "0");
    EXPECT_EQ(Sym("GoldVipStatusShown"), "1");
    EXPECT_EQ(Sym("AnyVipStatusShown"), "1");

    // A reset time equal to now counts as reached. There is no SetUp in between, so the second
    // call must also overwrite the flags left by the first.
    storeState().nextDailyReset = now;
    symSet("P_LockedDiamondsDisp", "0");
    initBoostInfo(now);
    EXPECT_EQ(Sym("FirstWinBoostShown"), "1");
    EXPECT_EQ(Sym("NoPendingDiamonds"), "1");
}

TEST_F(StoreScreens, PromoRotationSkipsHiddenPromos) {
    struct Case {
        const char* name;
        const char* promos;      // null: no "Promos"
        const char* current;
        const char* line;
        bool        starterOwned;
        const char* disable;     // "varn setDPromo" arguments, or null
        const char* expected;
        const char* disabled;
    };
    // DisabledPromos lists every promo but the current one: first those that could be shown,
    // followed by a space, then the hidden ones. With PromoAB current that gives "Promo9000
    // PromoSteamItems", although the promos were listed the other way round. When nothing is
    // hidden the space stays at the end, as in "Promo9000 ". Names are matched in any case but
    // written as "Promos" spells them, so disabling "promoab" yields "PromoAB".
    const Case cases[] = {
        {"next", "PromoAB PromoSteamItems Promo9000", "PromoAB", "varn nextPromo", false, nullptr, "Promo9000",
         "PromoAB PromoSteamItems"},
        {"prev wraps to the last", "PromoAB PromoSteamItems Promo9000", "PromoAB", "varn prevPromo", false, nullptr,
         "Promo9000", "PromoAB PromoSteamItems"},
        {"reset keeps the first", "PromoAB PromoSteamItems Promo9000", "PromoAB", "varn resetPromo", false, nullptr,
         "PromoAB", "Promo9000 PromoSteamItems"},
        {"next wraps to the first", "PromoAB PromoSteamItems Promo9000", "promo9000", "varn nextPromo", false, nullptr,
         "PromoAB", "Promo9000 PromoSteamItems"},
        {"owned starter pack hides its promo", "PromoAB PromoSteamItems Promo9000", "PromoAB", "varn nextPromo", true,
         nullptr, "PromoAB", "PromoSteamItems Promo9000"},
        {"disabled by the command, any case", "PromoAB Promo9000 PromoOther", "PromoAB", "varn nextPromo", false,
         "promoab", "Promo9000", "PromoOther PromoAB"},
        {"unknown current starts at the first", "PromoAB Promo9000", "Gone", "varn nextPromo", false, nullptr, "PromoAB",
         "Promo9000 "},
        {"no promos", nullptr, "PromoAB", "varn nextPromo", false, nullptr, "", ""},
    };
    for (const Case& c : cases) {
        SetUp();
        // A null leaves "Promos" unset. The rotation must then clear CurrentPromo to empty text
        // and not leave the old PromoAB standing.
        if (c.promos != nullptr) symSet("Promos", c.promos);
        symSet("CurrentPromo", c.current);
        // Ownership and the disabled promo must be in place before the rotation line runs, since
        // that line decides which promos to step over.
        if (c.starterOwned) feedBoughtBundle("StarterPack");
        if (c.disable != nullptr) Run(std::string("varn setDPromo ") + c.disable);
        Run(c.line);
        EXPECT_EQ(Sym("CurrentPromo"), c.expected) << c.name;
        EXPECT_EQ(Sym("DisabledPromos"), c.disabled) << c.name;
    }
}

TEST_F(StoreScreens, PromosShownByWhatThePlayerOwns) {
    struct Case { const char* promo; const char* owned; bool vip; bool shown; };
    // Silver VIP goes away once the player is VIP, and the gothic promo once Warthog_Goth is
    // owned. The new skins promo stays while only Warthog_Pirate is owned and goes when both
    // listed items are. PromoSteamItems is hidden with nothing owned, while an unknown name is
    // shown.
    const Case cases[] = {
        {"PromoSilverVIP", nullptr, false, true},   {"PromoSilverVIP", nullptr, true, false},
        {"PromoGothic", nullptr, false, true},      {"PromoGothic", "Warthog_Goth", false, false},
        {"PromoNewSkins", "Warthog_Pirate", false, true},
        {"PromoNewSkins", "both", false, false},
        {"PromoSteamItems", nullptr, false, false}, {"PromoAnythingElse", nullptr, false, true},
    };
    for (const Case& c : cases) {
        SetUp();
        feedVip(c.vip, false);
        // "both" is this table's own marker, not an item name. It has to be caught before the
        // branch below, which would feed it as an item.
        if (c.owned != nullptr && std::string(c.owned) == "both") {
            feedUnlockedItem(kNewSkinItems[0]);
            feedUnlockedItem(kNewSkinItems[1]);
        } else if (c.owned != nullptr) {
            feedUnlockedItem(c.owned);
        }
        EXPECT_EQ(isPromoShown(c.promo, {}), c.shown) << c.promo << " " << (c.owned ? c.owned : "");
    }
}

TEST_F(StoreScreens, FactionTagPriceOnSale) {
    struct Case { const char* name; int diamonds; int sale; const char* shown; const char* discount; };
    // 100 at 2500 comes to 75. 6 at 5000 would be 3 but is raised to 5, while the label still says
    // -50%. Without a sale the discount label is not written at all.
    const Case cases[] = {
        {"a quarter off", 100, 2500, "75", "-25%"},
        {"half off rounds up to five", 6, 5000, "5", "-50%"},
        {"no sale", 100, 0, "100", "<missing>"},
    };
    for (const Case& c : cases) {
        SetUp();
        FedStoreItem tag;
        tag.diamonds  = c.diamonds;
        tag.saleValue = c.sale;
        feedStoreItem("FactionTag", tag);
        // Kudos come first and diamonds second, so the player has no kudos and 500 diamonds.
        setWalletBalances(0, 500, 0, false);
        Run("varn buyFactionTag");
        EXPECT_EQ(Sym("UnlockDialogDisplayCostDiamonds"), c.shown) << c.name;
        EXPECT_EQ(Sym("UnlockDialogDisplayCostDiamondsOld"), std::to_string(c.diamonds)) << c.name;
        // The balance shown is what would be left after buying, and it must use the sale price:
        // 500 - 75 = 425, not 400.
        EXPECT_EQ(Sym("UnlockBalanceDiamonds"), std::to_string(500 - std::stoi(c.shown))) << c.name;
        EXPECT_EQ(Sym("UnlockOnSaleDiamonds"), c.sale > 0 ? "1" : "0") << c.name;
        EXPECT_EQ(Sym("UnlockOnSaleCashDiscount"), c.discount) << c.name;
        EXPECT_EQ(Sym("_UnlockMode"), "default") << c.name;
        EXPECT_EQ(Sym("_CustomExecSlot"), "FactionTag") << c.name;
        EXPECT_EQ(Sym("_CustomObject"), "rebuy") << c.name;
        EXPECT_EQ(Sym("UnlockObjectDescRef"), "FactionTagDesc") << c.name;
        EXPECT_EQ(Queued(), kLoadUnlock) << c.name;
    }
}

TEST_F(StoreScreens, GenericUnlockPricesOffsetsAndRefusals) {
    FedStoreItem kudosOnly;
    kudosOnly.kudos = 4000;
    feedStoreItem("LL6", kudosOnly);
    // Stands for a value another menu left behind. The dialog must save it to _CustomObjectRestore
    // before putting its own "misc" in its place.
    symSet("_CustomObject", "pets");
    setWalletBalances(5000, 20, 0, false);
    Run("varn buyLoadoutSlot 6");
    EXPECT_EQ(Sym("_CustomObjectRestore"), "pets");
    EXPECT_EQ(Sym("_CustomObject"), "misc");
    EXPECT_EQ(Sym("UnlockObjectNameRef"), "LoadoutSlot");
    // 5000 - 4000 leaves 1000 kudos. The item has no diamond price, so the 20 diamonds stay as
    // they are and that way to pay is hidden.
    EXPECT_EQ(Sym("UnlockBalanceKudos"), "1000");
    EXPECT_EQ(Sym("UnlockBalanceDiamonds"), "20");
    EXPECT_EQ(Sym("UnlockDialogSpendKudosHidden"), "0");
    EXPECT_EQ(Sym("UnlockDialogSpendDiamondsHidden"), "1");
    EXPECT_EQ(Sym("UnlockDialogSpendCashHidden"), "1");
    // Kudos are the only way to pay left in view here. The trial offset is then 210, twice the 105
    // of the cash and kudos offsets.
    EXPECT_EQ(Sym("UTrialOffset"), "210");
    EXPECT_EQ(Sym("UCashOffset"), "105");
    EXPECT_EQ(Sym("UKudosOffset"), "105");
    EXPECT_EQ(Queued(), kLoadUnlock);

    // Owned, or not in the store: nothing at all.
    struct Case { const char* name; const char* line; bool owned; };
    const Case refusals[] = {
        {"owned slot", "varn buyLoadoutSlot 6", true},
        {"slot without a price", "varn buyLoadoutSlot 7", false},
        {"faction tag without a price", "varn buyFactionTag", false},
    };
    for (const Case& c : refusals) {
        SetUp();
        // LL6 keeps its price in every case, so ownership alone can refuse the first line. The
        // other two ask for items that were given no price.
        feedStoreItem("LL6", kudosOnly);
        if (c.owned) feedUnlockedItem("LL6");
        Run(c.line);
        EXPECT_EQ(Sym("_UnlockMode"), "<missing>") << c.name;
        EXPECT_TRUE(Queued().empty()) << c.name;
    }
}

TEST_F(StoreScreens, NextLoadoutSlotIsTheFirstNotOwned) {
    struct Case { const char* name; const char* line; std::vector<int> owned; const char* offered; };
    // A bare "next" walks the slots from 3 to 8. With a number it looks at that slot only: "next
    // 4" offers nothing when 4 is owned, even though 5 is free.
    const Case cases[] = {
        {"slots 3 and 4 owned", "varn buyLoadoutSlot next", {3, 4}, "LL5"},
        {"the slot asked about is owned", "varn buyLoadoutSlot next 4", {3, 4}, nullptr},
        {"the slot asked about is not owned", "varn buyLoadoutSlot next 5", {3, 4}, "LL5"},
        {"every slot owned", "varn buyLoadoutSlot next", {3, 4, 5, 6, 7, 8}, nullptr},
        {"a number", "varn buyLoadoutSlot 7", {}, "LL7"},
    };
    for (const Case& c : cases) {
        SetUp();
        for (int slot = 3; slot <= 8; ++slot) {
            FedStoreItem price;
            price.diamonds = 100;
            feedStoreItem("LL" + std::to_string(slot), price);
            // The slots count as owned by their own symbols here, "1" for owned. Every slot is
            // priced and set to "0" first, so the loop below must come after this one, and an
            // offer that fails to appear can only be due to ownership.
            symSet(("LL" + std::to_string(slot)).c_str(), "0");
        }
        for (int slot : c.owned) symSet(("LL" + std::to_string(slot)).c_str(), "1");
        Run(c.line);
        EXPECT_EQ(Sym("_UnlockObjectName"), c.offered != nullptr ? c.offered : "<missing>") << c.name;
    }
}

TEST_F(StoreScreens, BoostDialogForARowOfTheOffers) {
    Boosts({{kBoostExperience, 80, 0, 3}, {kBoostKudos, 50, 10, 0}});
    setWalletBalances(300, 100, 0, false);
    Run("varn buyBoost 1");
    // The dialog gets the names of the row's symbols, not their text, so row 1 must point at
    // BoostName1 and BoostDuration1.
    EXPECT_EQ(Sym("UnlockObjectNameRef"), "BoostName1");
    EXPECT_EQ(Sym("UnlockObjectNameRef2"), "BoostDuration1");
    EXPECT_EQ(Sym("UnlockDialogDisplayCostDiamonds"), "50");
    EXPECT_EQ(Sym("UnlockBalanceDiamonds"), "50");
    EXPECT_EQ(Sym("UnlockBalanceKudos"), "300");
    // The boost type picks the icon: the second number is 258 for kudos and 2 for XP. The
    // description depends on the type and on whether the boost counts wins or days.
    EXPECT_EQ(Sym("UnlockIconCoords"), "2 258 252 252");
    EXPECT_EQ(Sym("UnlockObjectDescRef"), "MF_BoostKudosWins");
    EXPECT_EQ(Sym("_UnlockMode"), "boost");
    EXPECT_EQ(Sym("_CustomExecSlot"), "1");
    EXPECT_EQ(Queued(), kLoadUnlock);

    // Runs on top of the first dialog without a reset, so the icon and description must be
    // overwritten for the XP row.
    Run("varn buyBoost 0");
    EXPECT_EQ(Sym("UnlockIconCoords"), "2 2 252 252");
    EXPECT_EQ(Sym("UnlockObjectDescRef"), "MF_BoostXPDays");

    // With two offers, 2 is the first row past the end and -1 the one before the start. The reset
    // removes the mode set by the dialogs above, which would otherwise hide a wrong write.
    for (const char* line : {"varn buyBoost 2", "varn buyBoost -1"}) {
        SetUp();
        Boosts({{kBoostKudos, 50, 10, 0}, {kBoostKudos, 50, 10, 0}});
        Run(line);
        EXPECT_EQ(Sym("_UnlockMode"), "<missing>") << line;
        EXPECT_TRUE(Queued().empty()) << line;
    }
}

TEST_F(StoreScreens, BundleDialogByNameOrRowBuyOrInspect) {
    struct Case {
        const char*                     name;
        const char*                     line;
        const char*                     bundle;   // null: nothing happens
        const char*                     slot;
        const char*                     title;
        const std::vector<std::string>* menu;
    };
    // The slot is the bundle's index among the active ones, whether it was asked for by name or by
    // row: Elite is 1. A disabled bundle has no row and gets -1, and it can be inspected but not
    // bought.
    const Case cases[] = {
        {"buy by name", "varn buyBundle Elite", "Elite", "1", "UnlockDialogTitle", &kLoadUnlock},
        {"inspect by row", "varn inspectBundle 0", "Starter", "0", "InfoDialogTitle", &kLoadInspect},
        {"row past the bundles", "varn buyBundle 2", nullptr, nullptr, nullptr, nullptr},
        {"negative row", "varn buyBundle -1", nullptr, nullptr, nullptr, nullptr},
        {"unknown name", "varn inspectBundle Nope", nullptr, nullptr, nullptr, nullptr},
        {"inspect a disabled bundle", "varn inspectBundle Retired", "Retired", "-1", "InfoDialogTitle", &kLoadInspect},
        {"buy a disabled bundle", "varn buyBundle Retired", nullptr, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SetUp();
        feedBundles({Bundle("Starter"), Bundle("Elite", "", 2000, 2500)}, {Bundle("Retired")});
        Run("varn initBundlesPriceSymbols");
        Run(c.line);
        // A refused case has null in its other fields too, so it must leave the loop before they
        // are used below.
        if (c.bundle == nullptr) {
            EXPECT_EQ(Sym("_UnlockMode"), "<missing>") << c.name;
            EXPECT_TRUE(Queued().empty()) << c.name;
            continue;
        }
        EXPECT_EQ(Sym("UnlockObjectNameRef"), c.bundle) << c.name;
        EXPECT_EQ(Sym("UnlockObjectDescRef"), std::string(c.bundle) + "Desc") << c.name;
        EXPECT_EQ(Sym("_DynMenuObj_"), std::string("Bundle_") + c.bundle) << c.name;
        EXPECT_EQ(Sym("_UnlockMode"), "bundle") << c.name;
        EXPECT_EQ(Sym("_CustomExecSlot"), c.slot) << c.name;
        EXPECT_EQ(Sym("_UnlockDlgTitle"), c.title) << c.name;
        EXPECT_EQ(Queued(), *c.menu) << c.name;
    }
}

// A bundle the player owns may be looked at but is not offered for sale
// again, unless a rebuy unlock offers it once more.
TEST_F(StoreScreens, AnOwnedBundleIsShownButNotSoldAgain) {
    struct Case {
        const char*                     name;
        // A plain function pointer, which works because the lambdas in the table capture nothing.
        void                            (*own)();
        const char*                     line;
        const std::vector<std::string>* menu;   // null: nothing happens
    };
    const Case cases[] = {
        {"buy an owned bundle", [] { feedBoughtBundle("Elite"); }, "varn buyBundle Elite", nullptr},
        {"inspect it", [] { feedBoughtBundle("Elite"); }, "varn inspectBundle Elite", &kLoadInspect},
        {"buy it with its rebuy unlocked",
         [] {
             feedBoughtBundle("Elite");
             feedRebuyUnlock("Elite");
         },
         "varn buyBundle Elite", &kLoadUnlock},
        {"buy it while another one is owned", [] { feedBoughtBundle("Starter"); }, "varn buyBundle Elite",
         &kLoadUnlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        feedBundles({Bundle("Starter"), Bundle("Elite", "", 2000, 0)}, {});
        // Has to come after SetUp, which would wipe the purchase, and before the list is built, so
        // that the rows already reflect it. The commands go by name and so do not depend on which
        // rows remain.
        c.own();
        Run("varn initBundlesPriceSymbols");
        Run(c.line);
        if (c.menu == nullptr) {
            EXPECT_EQ(Sym("_UnlockMode"), "<missing>");
            EXPECT_TRUE(Queued().empty());
        } else {
            EXPECT_EQ(Sym("UnlockObjectNameRef"), "Elite");
            EXPECT_EQ(Queued(), *c.menu);
        }
    }
}

TEST_F(StoreScreens, BundleSaleDiscountsTheCashPrice) {
    // 2000 cents at 2500 off is 2000 * 7500 / 10000 = 1500. The list command is not run here:
    // buying by name works from the fed bundles alone.
    feedBundles({Bundle("Elite", "", 2000, 2500), Bundle("Plain", "", 999, 0)}, {});
    Run("varn buyBundle Elite");
    EXPECT_EQ(Sym("UnlockDialogDisplayCostCash"), Money(1500));
    EXPECT_EQ(Sym("UnlockDialogDisplayCostCashOld"), Money(2000));
    EXPECT_EQ(Sym("UnlockOnSaleCash"), "1");
    EXPECT_EQ(Sym("UnlockOnSaleCashDiscount"), "-25%");
    EXPECT_EQ(Sym("UnlockDialogSpendCashHidden"), "0");
    // Opened over the sale dialog without a reset, so the sale flag must be written back to 0.
    Run("varn buyBundle Plain");
    EXPECT_EQ(Sym("UnlockDialogDisplayCostCash"), Money(999));
    EXPECT_EQ(Sym("UnlockOnSaleCash"), "0");

    // A price times a sale past the 32-bit range still halves.
    feedBundles({Bundle("Huge", "", 2000000000, 5000)}, {});
    // 2000000000 * 5000 is 10^13, while the price and the result, 1000000000, each still fit in 32
    // bits.
    Run("varn buyBundle Huge");
    EXPECT_EQ(Sym("UnlockDialogDisplayCostCash"), Money(1000000000));
}

// An item that cannot be bought with diamonds stays so on a sale: no
// diamond price of 5 appears, and the diamond balance does not drop.
TEST_F(StoreScreens, ASaleGivesNoDiamondPriceToAnItemWithoutOne) {
    FedStoreItem kudosOnly;
    kudosOnly.kudos     = 4000;
    kudosOnly.saleValue = 2500;
    feedStoreItem("LL3", kudosOnly);
    setWalletBalances(5000, 20, 0, false);
    Run("varn buyLoadoutSlot 3");
    // With the same quarter off, a discounted kudos price would read 3000.
    EXPECT_EQ(Sym("UnlockDialogDisplayCostKudos"), "4000") << "kudos are never discounted";
    EXPECT_EQ(Sym("UnlockDialogDisplayCostDiamonds"), "0");
    EXPECT_EQ(Sym("UnlockBalanceDiamonds"), "20");
    EXPECT_EQ(Sym("UnlockDialogSpendDiamondsHidden"), "1");
}

// A bundle's name is the store's text: it reaches the dialog's symbols
// whole, and no queued line carries it.
TEST_F(StoreScreens, ABundleNameFromTheStoreIsNeverALine) {
    const std::string name = "X;exec_evil";
    feedBundles({Bundle(name)}, {});
    Run("varn initBundlesPriceSymbols");
    // The bundle is chosen by row, so its name is not part of the command either. The queue is
    // compared whole and must hold just the fixed menu line.
    Run("varn buyBundle 0");
    EXPECT_EQ(Sym("UnlockObjectNameRef"), name);
    EXPECT_EQ(Sym("UnlockIconBase"), name);
    EXPECT_EQ(Queued(), kLoadUnlock);
}

}  // namespace
