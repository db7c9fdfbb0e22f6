#pragma once
// The mock backend's end-of-match side for one account: the match report,
// its rewards, the account's experience and its quests.
//
//   "/completeGame"       the report (a JSON object, the request body) is
//                         read with the engine's document reader and kept;
//                         the answer is the rewards as "wallet
//                         gameCompleted {...}" (base kudos and experience
//                         of the options, the win bonuses on a win, each
//                         quest completed in the match adding its kudos)
//                         and the account's new experience as "wallet
//                         experience <n>"; the quests named by the report
//                         become completed ("wallet questCompleted ...").
//                         A body that is no JSON object: 400, nothing kept
//   "/queryJson"          form "get=questsData": the quests' reward data
//                         (a JSON object of the options); another "get":
//                         "{}"
//   "/completePromoQuest" form "quest": completed; "wallet questCompleted
//                         <quest>"
//   "/redeemQuest"        form "quest": a completed quest not yet redeemed
//                         is redeemed ("wallet questRedeemed <quest>",
//                         "wallet questRedeemSuccess"); otherwise "wallet
//                         questRedeemFail"
//
// Quest names go into the answer lines as one token each (mockToken).
// Thread safety: the options are set before `Install`; the records may be
// read from any thread.

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

struct SMockMatchEndOptions {
    int32_t     baseKudos     = 120;
    int32_t     winKudos      = 80;     // added to the bonus share on a win
    int32_t     baseXp        = 240;
    int32_t     winXp         = 60;
    int32_t     questKudos    = 50;     // per quest completed in the match
    int64_t     experience    = 0;      // the account's experience at the start
    std::string questsData    = "{}";
};

// One report as the mock read it.
struct SMockMatchReport {
    std::string              body;        // as received
    int32_t                  gameSeconds = 0;
    bool                     won         = false;
    std::string              mode;
    std::string              map;
    std::vector<std::string> quests;      // names, escapes kept
    std::vector<std::string> quitters;
};

class CMockMatchEnd {
public:
    explicit CMockMatchEnd(const SMockMatchEndOptions& options = SMockMatchEndOptions())
        : options_(options), experience_(options.experience) {}

    void Install(CMockBackend& backend);

    std::vector<SMockMatchReport> Reports() const;
    std::set<std::string>         Completed() const;
    std::set<std::string>         Redeemed() const;
    int64_t                       Experience() const;

    SMockAnswer Answer(const SMockRequest& request);   // the handlers' work (tests call it directly)

private:
    SMockAnswer CompleteGame(const std::string& body);   // under the lock

    mutable std::mutex            lock_;
    SMockMatchEndOptions          options_;
    std::vector<SMockMatchReport> reports_;
    std::set<std::string>         completed_;
    std::set<std::string>         redeemed_;
    int64_t                       experience_ = 0;
};

// The paths the end-of-match side answers.
extern const char* const kMockMatchEndPaths[];
