#pragma once
// The mock backend's account data: what the backend answers a logged-in
// client beyond the log-in itself (mockAccounts.h), for one account.
//
// Endpoints (the persistent side's requests, by path):
//
//   "/store"        the client information: the wallet lines, then the
//                   stored loadout and settings as "backend loadNewLoadouts
//                   <json>" and "backend loadSettings <json>" (each only
//                   when one is stored); the client adds "sym set
//                   P_Currency USD" itself
//   "/messages"     the message lines
//   "/gameData"     form "hash=<digest>": empty when the digest is the
//                   current one (`gameDataDigest`), else the game data lines
//   "/autoExecSrv"  the server's auto-exec lines; empty when there are none
//                   or when the form's "hash" is the current digest
//   "/getWallet"    the wallet lines
//   "/saveloadout"  the body (a JSON object) stored as the loadout; an
//                   empty 200
//   "/saveSettings" the body stored as the settings; an empty 200
//   "/presence/state", "/configureArmy", "/stats"
//                   what a client posts on its way into a match and along
//                   it: an empty 200 (a path that kept failing would make
//                   the client give the backend up; mockSocial.h answers
//                   the presence when installed after this)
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
    std::vector<std::string> walletLines = {"sym set P_Kudos 2500", "sym set P_Diamonds 40", "sym set P_VipDays 0"};
    std::vector<std::string> messageLines;
    std::string              gameDataDigest;     // the current game data's digest
    std::vector<std::string> gameDataLines;
    std::string              autoExecDigest;
    std::vector<std::string> autoExecLines;
    std::string              loadout;            // stored at the start ("" none)
    std::string              settings;
};

class CMockAccountData {
public:
    explicit CMockAccountData(const SMockAccountDataOptions& options = SMockAccountDataOptions());

    void Install(CMockBackend& backend);

    std::string StoredLoadout() const;
    std::string StoredSettings() const;
    int         Requests(const std::string& path) const;

    SMockAnswer Answer(const SMockRequest& request);   // the handlers' work (tests call it directly)

private:
    mutable std::mutex         lock_;
    SMockAccountDataOptions    options_;
    std::map<std::string, int> requests_;
};

// The paths the account data answers.
extern const char* const kMockAccountDataPaths[];
