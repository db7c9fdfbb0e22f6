// The customisation screens' slot actions over a small catalogue: the
// unlock dialog's prices and sale, the three execute modes, the inspect
// options, trials, purchases that stay inside the program, the loadout
// symbol names, the unavailable tips and the room's pilot choices.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeDrawer.h"
#include "game/frontend/customizeSlots.h"
#include "game/frontend/progression.h"
#include "game/match/varnCommand.h"
#include "game/online/wallet.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/support/walletFeed.h"

namespace {

using Strings = std::vector<std::string>;
using Symbols = std::vector<std::pair<const char*, const char*>>;   // name, value ("<missing>": none)

// Pilots, a colour, crafts, three items of the drawer (on trial,
// buyable, level 50 needed), a variant flair and a misc box.
const char* const kUnlocks =
    "unlockType Ace {\n category Pilot\n onExec \"sym set _PickedPilot Ace\"\n}\n"
    "unlockType Red {\n category Color\n colorName Crimson\n}\n"
    "unlockType Striker {\n category Varn\n}\n"
    "unlockType Hawk {\n category Varn\n path varns/Hawk/\n}\n"
    "unlockType Medkit {\n category Item\n dispSymbol MedkitDisp\n descSymbol MedkitDesc\n"
    " OnUnlock sym set _UnlockRan 1\n}\n"
    "unlockType Bargain {\n category Item\n}\n"
    "unlockType Locked {\n category Item\n plevelreq 50\n}\n"
    "unlockType Scarf {\n category Flair\n variantCfg\n}\n"
    "unlockType Crate {\n category Misc\n useScript \"wallet useItem Crate\"\n"
    " openScript \"wallet openCrate Crate\"\n OnInspect sym set _Inspected 1\n}\n";

// A craft whose name is longer than the preview takes (127 characters).
const std::string kLongCraft = "Long" + std::string(136, 'x');

// Cash is in hundredths of the currency unit and the sale in hundredths of a percent: 999 is shown
// as 9.99, and 2500 takes 25% off. An amount left at 0 means that the item has no price of that
// kind.
FedStoreItem offer(int kudos, int diamonds = 0, int cash = 0, int sale = 0) {
    FedStoreItem item;
    item.kudos     = kudos;
    item.diamonds  = diamonds;
    item.cash      = cash;
    item.saleValue = sale;
    return item;
}

// A symbol that does not exist reads as "<missing>", which keeps it apart from one set to an empty
// text; the tables below rely on that difference.
std::string sym(const char* name) { return script_test::sym(name); }

// Copies the waiting console lines in order and leaves them in the queue, so a looped case has to
// drain them itself before its next row.
Strings queued() {
    Strings lines;
    for (const auto& p : script_test::pendingLines()) lines.push_back(p.text);
    return lines;
}

// Calls the action directly instead of going through the console's command lookup. The line still
// carries its leading command words, because the action is given the arguments of the whole line.
void run(const std::function<void(CConsoleArgs&)>& action, const char* line) {
    CConsoleArgs args(line);
    action(args);
}

// Gives customizeSlotExec the one-argument form that run() takes. The mode is captured by value,
// since the returned function outlives this call.
auto execIn(ESlotExecMode mode) {
    return [mode](CConsoleArgs& args) { customizeSlotExec(mode, args); };
}

// Checks only the symbols listed; others may have changed unnoticed. The failures are not fatal,
// so one wrong symbol does not hide the rest of the row.
void expectSymbols(const Symbols& expected, const std::string& where) {
    for (const auto& [name, value] : expected) EXPECT_EQ(sym(name), value) << where << ": " << name;
}

// The fixture mounts a catalogue and a unit table held in memory, then feeds an account through
// Stock(). Tests that clear the symbol table between rows call Stock() again, because part of the
// account lives in symbols.
class CustomizeSlots : public testing::Test {
protected:
    void SetUp() override {
        reset();
        const std::string types = test_units::typeBlock("Tank", 1);
        ASSERT_NO_FATAL_FAILURE(
            test_packs::mountMembers({{kUnlockCatalogueFile, kUnlocks + ("unlockType " + kLongCraft +
                                                                          " {\n category Varn\n}\n")},
                                      {kUnitTypeInfoFile, types}}));
        // Both loaders read from the mounted members, so they have to follow the mount.
        loadUnlockCatalogue();
        loadUnitTypeTable();
        // Nine entries of kUnlocks plus the long-named craft. Tank is not counted: it comes from
        // the unit type file. A wrong count stops the case here, before a misread catalogue can
        // blur the later checks.
        ASSERT_EQ(unlockCatalogueCount(), 10);
        Stock();
    }
    void TearDown() override { reset(); }

    // Runs on both sides of each case. The drawer offset and the current binding are put back too,
    // since an index argument depends on the first and a unit's slot name on the second.
    static void reset() {
        script_test::drainPending();
        unmountAllPacks();
        unlockCatalogueResetForTest();
        unitTypeTableResetForTest();
        walletFeedReset();
        progressionResetForTest();
        resetDrawerState();
        setCurrentBinding(0);
        symTableReset();
        clearConsoleReports();
    }

    // The account: level 1, Ace, Red, Striker and Tank owned; Medkit on
    // trial; Hawk, Bargain and Locked offered; Scarf the last drop.
    static void Stock() {
        // Level 1 keeps Locked, which needs level 50, out of reach although the store offers it.
        setLocalPlayerLevel(1);
        // The expected balances are worked from these 1000 kudos and 200 diamonds: a price of 300
        // kudos leaves 700.
        setWalletBalances(1000, 200, 0, false);
        // The suffix of the cash prices, as in "9.99 USD". It is a symbol, so symTableReset()
        // removes it and Stock() has to set it again.
        symSet("P_Currency", "USD");
        for (const char* owned : {"Ace", "Red", "Striker", "Tank"}) feedUnlockedItem(owned);
        feedUnlockedItem(kLongCraft);
        FedStoreItem trial = offer(100);
        trial.trial = true;
        feedStoreItem("Medkit", trial);
        feedStoreItem("Hawk", offer(300));
        feedStoreItem("Bargain", offer(300, 100, 999));
        feedStoreItem("Locked", offer(300));
        FedStoreItem drop = offer(200, 20);
        // This count comes back as "_altstack_" when the drop is offered.
        drop.count = 3;
        feedStoreItem("Scarf", drop);
        // Being the last drop is what turns Scarf's purchase into the "altoffer" dialog; the other
        // offered items open the "default" one.
        feedLastDrop("Scarf");
        // Empties the queue after feeding, so that queued() later shows only what the tested
        // action added.
        script_test::drainPending();
    }
};

TEST_F(CustomizeSlots, UnlockDialogPricesAndSale) {
    struct Case {
        const char*  name;
        FedStoreItem price;
        Symbols      expected;
    };
    // A quarter off 100 diamonds is 75, leaving 200 - 75 = 125, and 999 becomes 749.25, shown as
    // 7.50. Four diamonds come to 3, which is raised to 5 and leaves 195, while a price of 0 stays
    // 0 and is not raised. In these rows UTrialOffset is 105 for each hidden price: 210 with two
    // hidden, 0 with none. Without a sale the two sale flags are written as 0, but no discount
    // text is made.
    const Case cases[] = {
        {"a quarter off diamonds and cash, never kudos", offer(300, 100, 999, 2500),
         {{"UnlockDialogDisplayCostKudos", "300"}, {"UnlockDialogDisplayCostDiamonds", "75"},
          {"UnlockDialogDisplayCostDiamondsOld", "100"}, {"UnlockDialogDisplayCostCash", "7.50 USD"},
          {"UnlockDialogDisplayCostCashOld", "9.99 USD"}, {"UnlockBalanceKudos", "700"},
          {"UnlockBalanceDiamonds", "125"}, {"UnlockOnSaleCash", "1"}, {"UnlockOnSaleDiamonds", "1"},
          {"UnlockOnSaleCashDiscount", "-25%"}, {"UTrialOffset", "0"}, {"UCashOffset", "0"},
          {"UKudosOffset", "0"}, {"UnlockDialogSpendKudosHidden", "0"},
          {"UnlockDialogSpendDiamondsHidden", "0"}, {"UnlockDialogSpendCashHidden", "0"}}},
        {"four diamonds on sale round up to five", offer(0, 4, 0, 2500),
         {{"UnlockDialogDisplayCostDiamonds", "5"}, {"UnlockDialogDisplayCostDiamondsOld", "4"},
          {"UnlockBalanceDiamonds", "195"}, {"UTrialOffset", "210"}, {"UCashOffset", "105"},
          {"UKudosOffset", "0"}, {"UnlockDialogSpendKudosHidden", "1"},
          {"UnlockDialogSpendDiamondsHidden", "0"}, {"UnlockDialogSpendCashHidden", "1"}}},
        {"a kudos price alone", offer(500),
         {{"UnlockDialogDisplayCostKudos", "500"}, {"UnlockBalanceKudos", "500"}, {"UnlockBalanceDiamonds", "200"},
          {"UTrialOffset", "210"}, {"UCashOffset", "105"}, {"UKudosOffset", "105"}, {"UDiamondsOffset", "0"},
          {"UnlockDialogSpendKudosHidden", "0"}, {"UnlockDialogSpendDiamondsHidden", "1"},
          {"UnlockDialogSpendCashHidden", "1"}, {"UnlockOnSaleCash", "0"}, {"UnlockOnSaleDiamonds", "0"},
          {"UnlockOnSaleCashDiscount", "<missing>"}}},
        {"no diamond price stays none on a sale", offer(300, 0, 999, 5000),
         {{"UnlockDialogDisplayCostDiamonds", "0"}, {"UnlockBalanceDiamonds", "200"},
          {"UnlockDialogDisplayCostCash", "5 USD"}, {"UnlockOnSaleCashDiscount", "-50%"},
          {"UnlockDialogSpendDiamondsHidden", "1"}}},
    };
    for (const Case& c : cases) {
        // Without the clearing, the discount text of an earlier sale row would still be there when
        // the row without a sale expects it missing.
        symTableReset();
        Stock();
        // Has to follow Stock(), which feeds Bargain with its usual price and would otherwise
        // replace the row's.
        feedStoreItem("Bargain", c.price);
        run(execIn(ESlotExecMode::Full), "customize slotExec items Bargain _CS _CV");
        expectSymbols(c.expected, c.name);
        // These hold whatever the price: Bargain is neither on trial nor a drop, so the trial
        // button and the extra option stay hidden.
        expectSymbols({{"_UnlockMode", "default"}, {"_UnlockObjectName", "Bargain"}, {"UnlockTrialHidden", "1"},
                       {"UnlockDialogOptionHidden", "1"}, {"_UnlockWithKudosMsg", "UnlockWithKudosMsg"}},
                      c.name);
        EXPECT_EQ(queued(), Strings{"loadmenu UnlockDialog.txt"}) << c.name;
        script_test::drainPending();
    }
}

TEST_F(CustomizeSlots, ExecuteModes) {
    // The symbols are a selection, but the queued lines are compared whole and in order, so an
    // empty list states that the action queued nothing.
    struct Case {
        const char*           name;
        ESlotExecMode         mode;
        const char*           line;
        std::function<void()> before;
        Symbols               expected;
        Strings               lines;
    };
    // A row with nothing to prepare still needs a callable, because calling an empty std::function
    // throws.
    const auto nothing = [] {};
    // "_CS" and "_CV" are symbol names passed in by the command line. When something is equipped
    // they receive the loadout symbol's name and the value; in the rows that equip nothing they
    // read "_WhoCares" and "0". A craft is equipped with an empty "_CS", as it has no loadout
    // symbol. In the index row, 0 plus the offset 1 selects the second item in catalogue order,
    // Bargain, hence its 100 diamonds, while "_UnlockObjectName" keeps the 0 as it was given.
    const Case cases[] = {
        {"a trial item with the trial switch on is equipped and the switch consumed", ESlotExecMode::Full,
         "customize slotExec items Medkit _CS _CV", [] { symSet("ItemTrialHack", "1"); },
         {{"_CS", "ItemLocal"}, {"_CV", "Medkit"}, {"ItemTrialHack", "0"}, {"_UnlockMode", "<missing>"}},
         {}},
        {"a trial item with the switch off opens the dialog with the trial button", ESlotExecMode::Full,
         "customize slotExec items Medkit _CS _CV", [] { symSet("ItemTrialHack", "0"); },
         {{"_CS", "_WhoCares"}, {"_CV", "0"}, {"ItemTrialHack", "0"}, {"_UnlockMode", "default"},
          {"UnlockTrialHidden", "0"}, {"UnlockObjectNameRef", "MedkitDisp"}, {"UnlockObjectDescRef", "MedkitDesc"},
          {"_HideSmIcon_", "1"}, {"_CustomExecSlot", "Medkit"}},
         {"sym set _UnlockRan 1", "loadmenu UnlockDialog.txt"}},
        {"without the switch symbol none is made", ESlotExecMode::Full, "customize slotExec items Medkit _CS _CV",
         nothing, {{"ItemTrialHack", "<missing>"}, {"_UnlockMode", "default"}},
         {"sym set _UnlockRan 1", "loadmenu UnlockDialog.txt"}},
        {"unlock-only on an owned item sets the answer symbols and nothing else", ESlotExecMode::UnlockOnly,
         "customize slotExecUnlockOnly pilots Ace _CS _CV", [] { symSet("ItemTrialHack", "1"); },
         {{"_CS", "_WhoCares"}, {"_CV", "0"}, {"ItemTrialHack", "1"}, {"PilotLocal", "<missing>"},
          {"_UnlockMode", "<missing>"}},
         {}},
        {"unlock-only on a buyable item opens the dialog", ESlotExecMode::UnlockOnly,
         "customize slotExecUnlockOnly items Bargain _CS _CV", nothing,
         {{"_CS", "_WhoCares"}, {"_UnlockMode", "default"}}, {"loadmenu UnlockDialog.txt"}},
        {"an owned pilot is equipped and its exec line runs", ESlotExecMode::Full,
         "customize slotExec pilots Ace _CS _CV", nothing, {{"_CS", "PilotLocal"}, {"_CV", "Ace"}},
         {"sym set _PickedPilot Ace"}},
        {"an owned colour sets the team colour by its colour name", ESlotExecMode::Full,
         "customize slotExec colors Red _CS _CV", nothing,
         {{"_CS", "TeamColor"}, {"_CV", "Crimson"}, {"TeamColor", "Crimson"}, {"TeamColorWithLvl", "Red"},
          {"TC0", "Crimson"}},
         {"varnMenus updateTeamColor"}},
        {"an owned craft goes to the preview and has no loadout symbol", ESlotExecMode::Full,
         "customize slotExec varns Striker _CS _CV", nothing, {{"_CS", ""}, {"_CV", "Striker"}},
         {"varnMenus setQuorvelProp Striker"}},
        {"an owned unit fills the army slot of the current binding", ESlotExecMode::Full,
         "customize slotExec units Tank _CS _CV",
         [] {
             // The two numbers of the slot's name come from different places: the 3 from this
             // symbol and the 1 from the current binding, giving ArmySlot3Custom1.
             symSet("_ArmySelSlot", "3");
             setCurrentBinding(1);
         },
         {{"_CS", "ArmySlot3Custom1"}, {"_CV", "Tank"}}, {"varnMenus setUnitProp 3 Tank"}},
        {"pre-select of an owned craft previews it", ESlotExecMode::PreSelect,
         "customize slotExecPre varns Striker _CS _CV", nothing,
         {{"_CS", "_WhoCares"}, {"_GoExecQVLocked_", "0"}, {"PromoIcon", "<missing>"}},
         {"varnMenus setQuorvelProp Striker"}},
        {"pre-select of a buyable craft shows it locked", ESlotExecMode::PreSelect,
         "customize slotExecPre varns Hawk _CS _CV", nothing,
         {{"_GoExecQVLocked_", "1"}, {"PromoIcon", "Hawk"}, {"UnlockIconPath", "varns/Hawk/"},
          {"UnlockIconCoords", "0 0 256 256"}, {"UnlockIconScale", "0.380000"}},
         {}},
        {"the drop offer opens the offer dialog", ESlotExecMode::Full, "customize slotExec flairs Scarf _CS _CV",
         nothing,
         {{"_UnlockMode", "altoffer"}, {"_altstack_", "3"}, {"UnlockDialogDisplayCostKudos", "200"},
          {"UnlockDialogDisplayCostDiamonds", "20"}, {"UnlockBalanceDiamonds", "180"}, {"UKudosOffset", "-105"},
          {"UDiamondsOffset", "-105"}, {"UnlockDialogSpendCashHidden", "1"}, {"UnlockDialogOptionHidden", "0"},
          {"_UnlockOptionCmd", "DeclineAltOfferConf"}, {"_UnlockWithKudosMsg", "UnlockWithKudosAltOfferMsg"},
          {"UnlockObjectNameRef", "ScarfDisp"}},
         {"loadmenu UnlockDialog.txt"}},
        {"an item whose requirement is not met does nothing", ESlotExecMode::Full,
         "customize slotExec items Locked _CS _CV", nothing, {{"_CS", "_WhoCares"}, {"_UnlockMode", "<missing>"}},
         {}},
        {"no such item leaves the answer symbols", ESlotExecMode::Full, "customize slotExec items Nothing _CS _CV",
         nothing, {{"_CS", "_WhoCares"}, {"_CV", "0"}, {"_CustomExecSlot", "Nothing"}}, {}},
        {"an index has the drawer offset added", ESlotExecMode::Full, "customize slotExec items 0 _CS _CV",
         [] { setDrawerOffset(1); },
         {{"_CustomExecSlot", "1"}, {"_UnlockObjectName", "0"}, {"UnlockDialogDisplayCostDiamonds", "100"}},
         {"loadmenu UnlockDialog.txt"}},
        {"an unknown list changes nothing", ESlotExecMode::Full, "customize slotExec widgets Ace _CS _CV", nothing,
         {{"_CS", "<missing>"}, {"_CustomExecSlot", "<missing>"}}, {}},
    };
    for (const Case& c : cases) {
        symTableReset();
        Stock();
        resetDrawerState();
        setCurrentBinding(0);
        // Comes after the resets above, which would wipe out the trial switch, drawer offset or
        // binding that a row sets here.
        c.before();
        run(execIn(c.mode), c.line);
        expectSymbols(c.expected, c.name);
        EXPECT_EQ(queued(), c.lines) << c.name;
        script_test::drainPending();
    }
    // The preview takes at most 127 characters of a craft's name.
    run(execIn(ESlotExecMode::PreSelect), ("customize slotExecPre varns " + kLongCraft + " _CS _CV").c_str());
    // The name has 140 characters, so the last 13 are cut. Stock() made this craft an owned one; a
    // craft that is merely buyable would be shown as locked and queue no preview line.
    EXPECT_EQ(queued(), Strings{"varnMenus setQuorvelProp " + kLongCraft.substr(0, 127)});
    script_test::drainPending();

    // The unknown-list row of the table has already made a report, so it is cleared to make sure
    // that the one read below comes from this call.
    clearConsoleReports();
    run(execIn(ESlotExecMode::Full), "customize slotExec widgets Ace _CS _CV");
    EXPECT_NE(lastConsoleReport().find("ccmd.customize.slotExec"), std::string::npos) << lastConsoleReport();
}

TEST_F(CustomizeSlots, InspectOptions) {
    struct Case {
        const char* name;
        const char* special;   // the store's "special" text of the box
        int         boxes;
        int         keys;      // of "Key03"
        Symbols     expected;
    };
    // The store text asks for "open_Key3" while the inventory item is "Key03": the key's number is
    // padded to two digits. Opening needs both the box and its key, using needs only the box, and
    // when both are possible the open option is the one shown.
    const Case cases[] = {
        {"a usable box held shows the use option", "use", 1, 0,
         {{"InspectDialogOptionHidden", "0"}, {"_InspectOptionMsg", "InspectOptionUseMsg"},
          {"_InspectOptionCmd", "wallet useItem Crate"}}},
        {"a box held with its key shows the open option", "open_Key3", 1, 1,
         {{"InspectDialogOptionHidden", "0"}, {"_InspectOptionMsg", "InspectOptionOpenMsg"},
          {"_InspectOptionCmd", "wallet openCrate Crate"}}},
        {"usable and openable: open wins", "use open_Key3", 2, 1,
         {{"_InspectOptionMsg", "InspectOptionOpenMsg"}, {"_InspectOptionCmd", "wallet openCrate Crate"}}},
        {"without the key only use is offered", "use open_Key3", 1, 0,
         {{"_InspectOptionMsg", "InspectOptionUseMsg"}}},
        {"a box not held offers nothing", "use open_Key3", 0, 1,
         {{"InspectDialogOptionHidden", "1"}, {"_InspectOptionMsg", "<missing>"}}},
    };
    for (const Case& c : cases) {
        symTableReset();
        Stock();
        FedStoreItem box = offer(50);
        // Raw text for the store entry's further fields, so it brings its own leading comma and
        // quotes, for example ,"special":"use".
        box.more = std::string(",\"special\":\"") + c.special + "\"";
        feedStoreItem("Crate", box);
        // Both counts are fed in every row, zeros included, because neither symTableReset() nor
        // Stock() clears the inventory left by the row before.
        feedInventory("Crate", c.boxes);
        feedInventory("Key03", c.keys);
        run(customizeSlotInspect, "customize slotInspect misc Crate");
        expectSymbols(c.expected, c.name);
        expectSymbols({{"_UnlockObjectName", "Crate"}, {"_UnlockDlgTitle", "InfoDialogTitle"}, {"_HideSmIcon_", "1"},
                       {"UnlockObjectDescRef2", ""}, {"UnlockTrialHidden", "1"}},
                      c.name);
        // The item's OnInspect line is queued ahead of the dialog. The extra parentheses keep the
        // macro from splitting its arguments at the comma inside the braces.
        EXPECT_EQ(queued(), (Strings{"sym set _Inspected 1", "loadmenu InspectDialog.txt"})) << c.name;
        script_test::drainPending();
    }
}

TEST_F(CustomizeSlots, InspectOrExecuteChoosesTheDialog) {
    struct Case {
        const char* line;
        const char* dialog;
        const char* mode;   // "_UnlockMode"
    };
    // What can be had now, whether bought, tried or taken as the drop, goes to the unlock dialog.
    // What is already owned, or has a requirement not yet met, can only be inspected, and then
    // "_UnlockMode" is never set.
    const Case cases[] = {
        {"customize slotInspectOrExec items Bargain _CS _CV", "loadmenu UnlockDialog.txt", "default"},
        {"customize slotInspectOrExec items Medkit _CS _CV", "loadmenu UnlockDialog.txt", "default"},
        {"customize slotInspectOrExec flairs Scarf _CS _CV", "loadmenu UnlockDialog.txt", "altoffer"},
        {"customize slotInspectOrExec pilots Ace _CS _CV", "loadmenu InspectDialog.txt", "<missing>"},
        {"customize slotInspectOrExec items Locked _CS _CV", "loadmenu InspectDialog.txt", "<missing>"},
    };
    for (const Case& c : cases) {
        symTableReset();
        Stock();
        run(customizeSlotInspectOrExec, c.line);
        const Strings lines = queued();
        // Fatal, because back() on an empty vector is undefined.
        ASSERT_FALSE(lines.empty()) << c.line;
        // Only the last line is compared: Medkit queues its OnUnlock line before the dialog.
        EXPECT_EQ(lines.back(), c.dialog) << c.line;
        EXPECT_EQ(sym("_UnlockMode"), c.mode) << c.line;
        script_test::drainPending();
    }
}

TEST_F(CustomizeSlots, TrialAnswers) {
    struct Case {
        const char* line;
        Strings     lines;
    };
    // An item on trial succeeds and one that is merely for sale fails. An unknown item or list
    // gets no answer at all, not even a failure.
    const Case cases[] = {
        {"customize slotTrial items Medkit", {"menuCmd ItemTrialSuccessfull"}},
        {"customize slotTrial items Bargain", {"menuCmd ItemTrialFailed"}},
        {"customize slotTrial items Nothing", {}},
        {"customize slotTrial widgets Medkit", {}},
        // The dialogs hand back the absolute index: no offset is added.
        {"customize slotTrial items 0", {"menuCmd ItemTrialSuccessfull"}},
    };
    for (const Case& c : cases) {
        // Set so that the index row can tell the difference: with the offset added, 0 would become
        // 1, which is Bargain, and the trial would fail.
        setDrawerOffset(1);
        run(customizeSlotTrial, c.line);
        EXPECT_EQ(queued(), c.lines) << c.line;
        script_test::drainPending();
    }
}

TEST_F(CustomizeSlots, PurchasesThatStayInTheProgram) {
    struct Case {
        const char* line;
        const char* response;   // "_walletResponse" afterwards
        Strings     lines;
    };
    // The last word names the symbol for the wallet's answer, and "_walletResponse" keeps it. The
    // boost and the bundle are bought by number, so "Turbo" is refused. The currency letter x gets
    // as far as storing the answer's name but queues nothing. The remaining rows stop before that:
    // Locked needs a higher level, Ace is already owned, Absent is not in the catalogue, and
    // widgets is no list.
    const Case cases[] = {
        {"customize slotUnlock d boost 2 BoostResult", "BoostResult", {"wallet purchaseBoost 2"}},
        {"customize slotUnlock c bundle 1 BundleResult", "BundleResult", {"wallet purchaseBundle 1"}},
        {"customize slotUnlock d boost Turbo BoostResult", "<missing>", {}},
        {"customize slotUnlock x items Bargain BuyResult", "BuyResult", {}},
        {"customize slotUnlock k items Locked BuyResult", "<missing>", {}},
        {"customize slotUnlock k items Ace BuyResult", "<missing>", {}},
        {"customize slotUnlock k misc Absent BuyResult", "<missing>", {}},
        {"customize slotUnlock k widgets Bargain BuyResult", "<missing>", {}},
        {"customize slotUnlock k rebuy 0 TagResult", "<missing>", {}},
    };
    for (const Case& c : cases) {
        // Also removes "_walletResponse", so a refused purchase is seen as missing and not as the
        // name stored by an earlier row.
        symTableReset();
        Stock();
        feedUnlockedItem("Crate");
        run(customizeSlotPurchase, c.line);
        EXPECT_EQ(sym("_walletResponse"), c.response) << c.line;
        EXPECT_EQ(queued(), c.lines) << c.line;
        script_test::drainPending();
    }
    // The same call in the table has already made this report; clearing it first ties the text to
    // the call below. The inspect check that follows does likewise.
    clearConsoleReports();
    run(customizeSlotPurchase, "customize slotUnlock k widgets Bargain BuyResult");
    EXPECT_NE(lastConsoleReport().find("ccmd.customize.slotUnlock"), std::string::npos) << lastConsoleReport();
    clearConsoleReports();
    run(customizeSlotInspect, "customize slotInspect widgets Crate");
    EXPECT_NE(lastConsoleReport().find("ccmd.customize.slotInspect"), std::string::npos) << lastConsoleReport();
}

TEST_F(CustomizeSlots, LoadoutSymbolNames) {
    // The four selected slots have different numbers, so a name built from the wrong one of them
    // shows up.
    symSet("_ArmySelSlot", "5");
    symSet("_FlairSelSlot", "2");
    symSet("_PetSelSlot", "3");
    symSet("_PartSelSlot", "7");
    setCurrentBinding(2);
    // Pilot, colour and item have one slot and thus a fixed name. Army names join the selected
    // slot and the binding, and kinds 10 and 14 share the part name. Kinds 2 and 15 have no
    // loadout symbol and give an empty name.
    const std::pair<int, const char*> cases[] = {
        {0, "PilotLocal"}, {1, "TeamColor"},   {2, ""},           {4, "ArmySlot5Custom2"}, {6, "ItemLocal"},
        {8, "Flair2Local"}, {9, "Pet3Local"}, {10, "Part7Local"}, {14, "Part7Local"},      {15, ""},
    };
    for (const auto& [kind, name] : cases) EXPECT_EQ(localSlotSymbolName(kind), name) << kind;
}

TEST_F(CustomizeSlots, UnavailableTipsAndRequirements) {
    struct Case {
        const char* name;
        int         kind;
        std::function<void(CUnlockInfo&)> shape;
        const char* tip;
    };
    // A requirement replaces the plain tip of its kind. The points limit is inclusive: with 4
    // points available, a part of 4 gets the ordinary item tip and one of 5 the points tip. Pets
    // and parts borrow the item's wording, and misc has an empty tip.
    const Case cases[] = {
        {"pilot", 0, [](CUnlockInfo&) {}, "MF_CustomTip_PilotUnavailable"},
        {"pilot with wins needed", 0, [](CUnlockInfo& i) { i.matchedWinsRequired = 3; },
         "MF_CustomTip_PilotUnavailableLvlAndMMReq"},
        {"colour", 1, [](CUnlockInfo&) {}, "MF_CustomTip_ColorUnavailable"},
        {"craft", 2, [](CUnlockInfo&) {}, "MF_CustomTip_QuorvelUnavailable"},
        {"craft needing another", 2, [](CUnlockInfo& i) { i.requiredItem = "Base"; }, "MF_CustomTip_QuorvelNeedBase"},
        {"unit", 4, [](CUnlockInfo&) {}, "MF_CustomTip_UnitUnavailable"},
        {"item with a rating needed", 6, [](CUnlockInfo& i) { i.ratingRequired = 1200; },
         "MF_CustomTip_ItemUnavailableELOReq"},
        {"pet", 9, [](CUnlockInfo&) {}, "MF_CustomTip_ItemUnavailable"},
        {"part beyond the craft's points", 12, [](CUnlockInfo& i) { i.partPoints = 5; },
         "MF_CustomTip_PartPointsReq"},
        {"part within the craft's points", 12, [](CUnlockInfo& i) { i.partPoints = 4; },
         "MF_CustomTip_ItemUnavailable"},
        {"misc", 15, [](CUnlockInfo&) {}, ""},
    };
    symSet("VarnLocal_PartMaxPoints", "4");
    symSet("TopMenuShop", "0");
    for (const Case& c : cases) {
        CUnlockInfo item;
        // Done before the kind and the row's requirement are set, so that it cannot overwrite
        // them.
        item.ResetAs("Probe");
        item.kind = c.kind;
        c.shape(item);
        // Compares the characters, not the pointers, and tells an empty tip from a null one, which
        // matters for the misc row.
        EXPECT_STREQ(unavailableTipId(item), c.tip) << c.name;
    }
    // In the shop menu the craft's points do not count.
    symSet("TopMenuShop", "1");
    CUnlockInfo part;
    part.ResetAs("Probe");
    part.kind       = 12;
    // The same 5 points against a limit of 4 that gave the points tip in the table; only the shop
    // symbol differs.
    part.partPoints = 5;
    EXPECT_STREQ(unavailableTipId(part), "MF_CustomTip_ItemUnavailable");

    // Requirements of 0 leave their symbols as they were.
    for (const char* name : {"UnlockLvl", "MMWinReq", "ELOReq", "PartPntsReq"}) symSet(name, "old");
    CUnlockInfo item;
    item.levelRequired  = 12;
    item.ratingRequired = 1500;
    // Only the level and the rating were given values, so the other two symbols must still read
    // "old".
    publishUnlockRequirements(item);
    expectSymbols({{"UnlockLvl", "12"}, {"MMWinReq", "old"}, {"ELOReq", "1500"}, {"PartPntsReq", "old"}},
                  "requirements");
}

TEST_F(CustomizeSlots, RoomPilotChoicesSplitIntoPilotAndItem) {
    struct Case {
        const char* choice;   // null: no symbol
        const char* pilot;
        const char* item;
    };
    // The choice is split at its first dot, so "Ace.Kit.2" gives the item "Kit.2". With no dot, or
    // nothing after it, the item is "NoItem". Where there is no choice symbol, neither symbol is
    // created.
    const Case cases[] = {
        {"Ace", "Ace", "NoItem"},
        {"Ace.", "Ace", "NoItem"},
        {"Ace.Medkit", "Ace", "Medkit"},
        {"Ace.Kit.2", "Ace", "Kit.2"},
        {nullptr, "<missing>", "<missing>"},
    };
    symTableReset();
    for (int slot = 0; slot < 5; ++slot)
        if (cases[slot].choice != nullptr) symSetIndexed("PilotCustom%d", slot, cases[slot].choice);
    // A peer's choice: its parts still expand as one token each.
    const std::string peer = "Al \"x\".Med kit";
    // The length is passed along with the text. The quotes inside the name are gone after the
    // split, but its space stays, so the pilot reads Al x and still counts as one token.
    symSetPeerValue("PilotCustom5", peer.data(), peer.size());
    // Works in place: each PilotCustom symbol is cut down to its pilot and the rest goes to the
    // ItemCustom symbol of the same number.
    publishPilotItemSyms();
    for (int slot = 0; slot < 5; ++slot) {
        EXPECT_EQ(sym(("PilotCustom" + std::to_string(slot)).c_str()), cases[slot].pilot) << slot;
        EXPECT_EQ(sym(("ItemCustom" + std::to_string(slot)).c_str()), cases[slot].item) << slot;
    }
    EXPECT_EQ(sym("PilotCustom5"), "Al x");
    EXPECT_EQ(sym("ItemCustom5"), "Med kit");
    EXPECT_TRUE(symIsOneToken("PilotCustom5"));
    EXPECT_TRUE(symIsOneToken("ItemCustom5"));

    // The room update of the game command splits them.
    symSet("PilotCustom0", "Rook.Scarf");
    // This goes through the console, so it covers the command's own call of the split. Slot 0
    // still held Ace and NoItem from above, and both have to be replaced.
    consoleExecute("varn roomUpdate");
    EXPECT_EQ(sym("PilotCustom0"), "Rook");
    EXPECT_EQ(sym("ItemCustom0"), "Scarf");
}

}  // namespace
