#pragma once
// The "wallet" console command and the purchase operations.
//
// The backend tells the client about the account's money, unlocks,
// inventory, quests and purchases by sending "wallet" lines (in answer
// bodies and as pushed "CON" lines); the menus use the same command to
// start purchases. The state it writes is the one `StoreState` of
// wallet.h; the requests are the endpoint wrappers of backendEndpoints.h.
//
// Sub-commands are matched in any case. Token 0 is "wallet", token 1 the
// sub-command; a row needing more tokens than the line has does nothing,
// and a line of one token does nothing at all. An unknown sub-command is
// reported as "wallet command unknown arg 1". Numbers are the console's
// integer reading; times and expiries are read as 64-bit numbers; a key
// "as a number" is the low 32 bits of the 64-bit reading.
//
// Purchase results. The menus name the symbol that receives a purchase's
// result through "_walletResponse" (`walletReportResult`, wallet.h): items
// and drop offers 1 success, 2 failure or not enough money, 0 refused
// because the price shown no longer matches the catalogue; boosts and
// faction tags 1 success, 0 failure.
//
// Names from the backend never become line text: the result lines that
// carry a name ("menuCmd UnlockSuccessfull <name>", "varnMenus
// initReferredBy <name>" ...) get it as one token, without double quotes
// and control characters, and are queued already expanded with the origin
// of the line that caused them, so a backend line's follow-up runs only
// through the backend's allow-list.
//
// Cash purchases. One at a time: `StoreState::purchaseState` is 0 idle, 1
// while the purchase data is asked for (an item or a bundle), 2 once the
// browser dialog closed and the wallet is asked again; "unlockItemsDone"
// ends it, says whether the item arrived and re-checks the loadout. A
// bundle the player owns for good (wallet.h `isBundleOwnedForGood`) is not
// asked for: "purchaseBundle" of it does nothing. The
// payment token of a PayPal answer and a store ticket (jwt) are secrets:
// they reach only the request that confirms the payment and the
// browser's argument vector, never a log line, a symbol or a replay.
// Only https purchase pages are opened.
//
// Repeated reports. The backend sends its lists again (after a purchase,
// at every log-in): "unlockItems", "unlockBundle", "unlockBundleR",
// "invMD", "questCompleted", "questRedeemed" and "questRecurring" add a
// key only when its list does not hold it yet, so each list holds a key
// once, with its first report (the one every lookup reads); "clear",
// "clearInventory" and "clearQuests" empty them.
//
// Price refresh. `walletRequestPrices` posts the hash of the store answer
// the client has (empty answer when nothing changed); the answer goes to
// the store reader, its MD5 becomes the new hash (32 lower-case hex
// digits), the game's prices-received service runs, and a pending menu
// command runs after it.
//
// Main thread only.

#include <cstddef>

#include "TavoEngine/util/tavoConsole.h"

class CConsoleArgs;

class CWalletCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override;

    // "currency" answers since the last "notifyLogout"; the first one also
    // publishes the display symbols of the balances.
    int  CurrencyAnswers() const { return currencyAnswers_; }
    void ResetForTest() { currencyAnswers_ = 0; }

private:
    int currencyAnswers_ = 0;
    friend struct CWalletCommandRows;
};

// The registered command object.
CWalletCommand& walletCommand();

// ---- Operations offered to the screens ----

// Buying an item from the catalogue. The price shown must still be the
// catalogue's (else the result is 0 and nothing is sent); a balance too low
// reports 2; otherwise "purchase" is posted and the answer's wallet lines
// report the outcome.
void purchaseItemWithKudos(const char* name, int kudosShown);
void purchaseItemWithDiamonds(const char* name, int diamondsShown, int diamondsToPay);
// A real-money purchase: the cash price shown (undiscounted, in the
// player's currency) must match; then the purchase data is asked for.
void purchaseItemWithCash(const char* name, int cashShown);

// Asks the backend how to pay: type "item", "bundle" or "diamonds", the
// catalogue (or bundle, or package) index and the name (null: none). The
// provider is the text of "P_Pay"; the answer goes to `onPurchaseDataAnswer`.
void requestPurchaseData(const char* type, int index, const char* name);
// The provider's answer: opens the payment page (https only) or the
// store page with the ticket, and shows the browser-purchase dialog.
void onPurchaseDataAnswer(const char* body, size_t length);

// The unlock results the menus show: the result symbol, then
// "menuCmd UnlockSuccessfull <name>" / "menuCmd UnlockFailed <name>".
void reportUnlockSuccess(const char* name);
void reportUnlockFailure(const char* name, int result);

// "diamondPurchaseSuccess": the browser dialog was closed (or the PayPal
// confirmation came back).
void confirmCashPurchase();
// "unlockItemsDone": the end of an unlock list.
void walletUnlockItemsDone();

// "redeemQuest": redeems a completed quest, else queues
// "wallet questRedeemFail". True when the request was sent.
bool redeemQuestIfCompleted(const char* quest);

// ---- The price refresh ----

void walletRequestPrices();
void onPricesAnswer(const char* body, size_t length);

// ---- Tests ----

// The state of the command, the payment token and the purchase back to
// zero (the store state itself is wallet.h's `storeStateResetForTest`).
void walletCommandResetForTest();
