#pragma once
// The backend web API: one wrapper per endpoint the client calls after
// log-in. Every wrapper queues its request on the backend connection
// (backendConnection.h) and returns at once; "form" is a `backendPost`
// with the form shown, "bytes" a `backendPut`. Text values in forms are
// URL-encoded; numbers go as they are.
//
//   endpoint              wrapper                          request
//   "messages"            backendRequestMessages           form, empty
//   "stats"               backendPutStats (backendStats.h) bytes: printf-style, at most 511 characters
//   "prices"              backendRequestPrices             "hash=%s"
//   "gameData"            backendRequestGameData           "hash=%s"
//   "patchNotes"          backendRequestPatchNotes         "hash=%s"
//   "faq"                 backendRequestFaq                "hash=%s"
//   "autoExecSrv"         backendRequestAutoExecSrv        form, empty
//   "redeemVIPDiamonds"   backendRedeemVipDiamonds         form, empty
//   "completePromoQuest"  backendCompletePromoQuest        "quest=%s"
//   "redeemQuest"         backendRedeemQuest               "quest=%s"
//   "completeGame"        backendCompleteGame              bytes: the match report
//   "purchase"            backendPurchase                  "name=%s&index=%d&kudos=%d&diamonds=%d"
//   "purchaseDropOffer"   backendPurchaseDropOffer         "name=%s&kudos=%d&diamonds=%d"
//   "declineDropOffer"    backendDeclineDropOffer          form, empty
//   "purchaseBoost"       backendPurchaseBoost             "index=%d&diamonds=%d"
//   "purchaseFactionTag"  backendPurchaseFactionTag        "tag=%s"
//   "useItem"             backendUseItem                   "item=%s"        (answer ignored)
//   "openCrate"           backendOpenCrate                 "item=%s"        (answer ignored)
//   "takeReferralFactionTag" backendTakeReferralFactionTag form, empty
//   "getPurchaseData"     backendGetPurchaseData           "type=%s&index=%d&name=%s&provider=%s%s&currency=USD"
//   "paypalClientPurchase" backendPaypalClientPurchase     "token=%s"        (answer not read: the
//                                                          program's own "wallet diamondPurchaseSuccess"
//                                                          and "timer clearAsyncWait")
//   "getWallet"           backendGetWallet                 "inventory=1" or empty
//   "getInventory"        backendRequestInventory          form, empty
//   "redeem"              backendRedeemCode                "promo=%s&submit=Submit", then "getWallet"
//   "setreferralusername" backendSetReferralUser           "user=%s" (letters and digits only)
//   "factioncreate"       backendCreateFaction             "name=%s&tag=%s&style=%s" (the answer's
//                                                          message a notice: backendFactionAnswerText)
//   "listgames"           backendListGames                 form, empty
//   "queryJson"           backendQueryPings                "get=pings"
//   "queryJson"           backendQueryQuestsData           "get=questsData"
//   "partylink"           backendPartyLink                 "key=%s"
//   "gamelink"            backendGameLink                  "key=%s"
//   "configureArmy"       backendConfigureArmy             bytes: the craft set-up body
//   "saveloadout"         backendSaveLoadout               bytes: the loadout body
//   "saveSettings"        backendSaveSettings              bytes: the settings body
//   "queuejoin"           backendQueueJoin                 "location=%s&version=%d" (the answer:
//                                                          onQueueJoinAnswer, matching.h)
//   "queuestatus"         backendQueueStatus               "id=%d"
//   "mm/join"             backendMatchJoin                 bytes: the group request (matching.h)
//   "mm/configure"        backendMatchConfigure            bytes: the craft set-up object
//   "mm/ready"            backendMatchReady                "ready=%d"
//   "mm/disconnect"       backendMatchDisconnect           form, empty
//   "setBadge"            backendSetBadge                  "badge=%s" (the one character)
//
// A wrapper without a completion of the caller's runs the answer's lines
// as backend console lines (net/tavoAnswerConsole.h) unless the list says
// the answer is ignored or read otherwise. "redeem" runs them, then asks
// "getWallet" with the inventory so the wallet shows what the code gave.
//
// The three JSON bodies hold the symbols' texts JSON-escaped (quotes,
// backslashes, control characters). The loadout body writes the number
// "ActiveLoadout" begins with, 0 for one that is missing, empty or "-1";
// a missing symbol is an empty string, so every array keeps its length.
//
// Main thread only.

#include <cstddef>
#include <string>
#include <vector>

#include "game/online/backendConnection.h"

void backendRequestMessages();
void backendRequestPrices(const char* hash, BackendCompletion completion);
void backendRequestGameData(const char* hash, BackendCompletion completion);
void backendRequestPatchNotes(const char* hash, BackendCompletion completion);
void backendRequestFaq(const char* hash, BackendCompletion completion);
void backendRequestAutoExecSrv(BackendCompletion completion);
void backendRedeemVipDiamonds();
void backendCompletePromoQuest(const char* quest, BackendCompletion completion);
void backendRedeemQuest(const char* quest);
void backendCompleteGame(const std::string& report);
void backendPurchase(const char* name, int index, int kudos, int diamonds);
void backendPurchaseDropOffer(const char* name, int kudos, int diamonds);
void backendDeclineDropOffer();
void backendPurchaseBoost(int index, int diamonds);
void backendPurchaseFactionTag(const char* tag);
void backendUseItem(const char* item);
void backendOpenCrate(const char* item);
void backendTakeReferralFactionTag();
// name null or empty: "NULL".
void backendGetPurchaseData(const char* provider, bool sandbox, const char* type, int index, const char* name,
                            BackendCompletion completion);
void backendPaypalClientPurchase(const char* token);
void backendGetWallet(bool withInventory);
void backendRequestInventory(BackendCompletion completion);
void backendRedeemCode(const char* code);
void backendSetReferralUser(const char* user);
void backendCreateFaction(const char* name, const char* tag, const char* style);
// What the faction-creation answer tells the player: the answer is a JSON
// object; one that does not parse is "Failed to create faction: Internal
// error", a non-empty "Error" string "Failed to create faction: <error>"
// (its quote, backslash and slash escapes undone, at most 255 characters in
// all), else "Faction successfully created!".
std::string backendFactionAnswerText(const char* body, size_t length);
void backendListGames(BackendCompletion completion);
void backendQueryPings(BackendCompletion completion);
void backendQueryQuestsData(BackendCompletion completion);
void backendPartyLink(const char* key);
void backendGameLink(const char* key);
void backendConfigureArmy();
// Both save only when the body changed since the last one built (or
// loaded: send false records the body without sending it).
void backendSaveLoadout(bool send);
void backendSaveSettings(const std::vector<std::string>& names, bool send);
void backendQueueJoin(const char* location);
void backendQueueStatus(int queueId, BackendCompletion completion);
void backendMatchJoin(const std::string& body);
void backendMatchConfigure(const std::string& setup);
void backendMatchReady(bool ready);
void backendMatchDisconnect();
void backendSetBadge(char badge);   // the badge the player wears in the party

// The three JSON bodies as they would be sent now.
std::string backendArmyBody();
// The craft set-up object: "configureArmy" writes "Units" before "Parts",
// match-making "Parts" first.
std::string backendCraftSetupBody(bool partsFirst);
std::string backendLoadoutBody();
std::string backendSettingsBody(const std::vector<std::string>& names);

// Tests: the body of the last request of an endpoint ("" when none was
// made), and the backend's answer to it: false when no request of that
// endpoint is waiting (each answer completes one request). The requests
// are kept for these only after a test's reset asked for it (keep); the
// program never calls the reset, so it keeps no body.
std::string backendLastFormForTest(const char* endpoint);
bool        backendAnswerForTest(const char* endpoint, const std::string& body);
void        backendEndpointsResetForTest(bool keep = true);   // also forgets the two change digests
