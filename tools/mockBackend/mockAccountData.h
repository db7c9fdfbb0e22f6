#pragma once
// The mock backend's account data: what the backend answers a logged-in
// client beyond the log-in itself (mockAccounts.h), for one account.
//
// Endpoints (the persistent side's requests, by path):
//
//   "/store"        the client information: the account's player name
//                   ("sym set P_Name <name>", when the options give the
//                   token one), the wallet lines, then the
//                   account's stored loadout as "backend loadNewLoadouts
//                   <json>" (only when one is stored) and its settings as
//                   "backend loadSettings <json>" ("{}" for an account
//                   that has none yet: the client saves its settings only
//                   once they came); the client adds "sym set P_Currency
//                   USD" itself
//   "/messages"     the message lines
//   "/gameData"     form "hash=<digest>": empty when the digest is the
//                   current one (`gameDataDigest`), else the game data lines
//   "/autoExecSrv"  the server's auto-exec lines; empty when there are none
//                   or when the form's "hash" is the current digest
//   "/getWallet"    the wallet lines
//   "/saveloadout"  the body (a JSON object) stored as the account's
//                   loadout; an empty 200
//   "/saveSettings" the body stored as the account's settings; an empty
//                   200
//   "/configureArmy" the craft set-up, answered as it came: the client
//                   hands the answer to its game server, which shows the
//                   colour, flairs and pets in its room
//   "/prices"       an empty answer (the prices the client holds are
//                   current) unless the store (mockStore.h) is installed
//                   after this and answers it
//   "/presence/state", "/stats"
//                   what a client posts on its way into a match and along
//                   it: an empty 200 (a path that kept failing would make
//                   the client give the backend up; mockSocial.h answers
//                   the presence when installed after this)
//
// An account is told apart by the token its persistent connection was
// accepted with; each keeps its own loadout and settings, starting from the
// options' (one-shot requests, without a token, share one account).
// (The rooms are mockRooms.h.)
//
// Every answer is console lines, one per line. A stored body goes back as
// one line: line breaks become blanks. Each path's requests are counted.
//
// Thread safety: the options are set before `Install`; the
// stored bodies and the counters may be read or set from any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

struct SMockAccountDataOptions {
    // The balances as the wallet command takes them: kudos, diamonds.
    std::vector<std::string> walletLines = {"wallet currency 2500 40", "sym set P_VipDays 0"};
    std::vector<std::string> messageLines;
    std::string              gameDataDigest;     // the current game data's digest
    std::vector<std::string> gameDataLines;
    std::string              autoExecDigest;
    std::vector<std::string> autoExecLines;
    std::string              loadout;            // stored at the start ("" none)
    std::string              settings;
    std::map<std::string, std::string> names;    // token: the account's player name
};

class CMockAccountData {
public:
    explicit CMockAccountData(const SMockAccountDataOptions& options = SMockAccountDataOptions());

    void Install(CMockBackend& backend);

    // What the account of the token keeps (the options' until it saved).
    std::string StoredLoadout(const std::string& token = std::string()) const;
    std::string StoredSettings(const std::string& token = std::string()) const;
    int         Requests(const std::string& path) const;

    SMockAnswer Answer(const SMockRequest& request);   // the handlers' work (tests call it directly)

private:
    struct SStored {
        std::string loadout;
        std::string settings;
    };
    SStored Stored(const std::string& token) const;   // under the lock

    mutable std::mutex         lock_;
    SMockAccountDataOptions    options_;
    std::map<std::string, SStored> stored_;           // by token
    std::map<std::string, int> requests_;
};

// The paths the account data answers.
extern const char* const kMockAccountDataPaths[];
