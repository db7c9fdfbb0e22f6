#pragma once
// Quests: the game's achievements and their rewards.
//
// The definitions ship in "data/gameScripts/Quests.txt", one JSON object:
// every member is a quest, its name the member name, its value an object
// (`QuestRecord` below lists the members). The backend keeps which quests
// the account completed and redeemed (the wallet's quest lists,
// game/online/wallet.h `questState`, `recurringQuestState`) and may send
// other rewards for them ("questsData", read into the server list). The
// client evaluates the conditions at the end of each match and reports the
// quests completed in it.
//
// Conditions are texts "<stat><op><value>": the operators are searched in
// the order ">=", "==", "<", then the JSON escapes "\u003e=" and "\u003c"
// as they arrive unconverted; the first one found splits the text at its
// first occurrence. The left part must name a stat counter
// (game/player/playerRecord.h `statCounterByName`), the right is read as an
// integer. A condition without a known operator or stat is dropped; a
// quest left without conditions is never completed by the client.
//
// Reading: the file is tokenised with room for 1,024 tokens, each quest
// object with 128 and each "Cond" array with 64; member names compare
// without regard to case over the received length. Reading stops at the
// first member whose name is not a string or whose value is not an object.
// A text that is no JSON object at all, or whose tokens overflow the
// budget, is refused as a whole with a message in the console debug log,
// and the list stays empty.
//
// Lists built for the panel: the prefix names the list ("Quest",
// "Referral", "Social"; its first letter decides the kind: R referral,
// S social, else ordinary). Eight rows at a time; the row symbols are
// "<prefix>Hidden<n>", "...Name<n>", "...Recurring<n>", "...VIP<n>",
// "...RedeemDisabled<n>", "...Complete<n>", "...BetterRewards<n>",
// "...RewardDSilver<n>", "...RewardDGold<n>", "...RewardK<n>",
// "...RewardD<n>", "...RewardXP<n>", "...ShowRewT<n>", "...ProgressShow<n>",
// "...MoreInfo<n>", "...InfoEntry<n>", "...MoreInfoMenuCmd<n>", and for an
// "AllStats" quest "...Progress<n>" ("have / target") and
// "...ProgressBarDX<n>" (0..668 pixels; 0 when the targets sum to 0).
// The scroll position is the float symbol "<prefix>Pos".
//
// The console command "quests":
//   init | update                 `questsInit`
//   scrollUpdate [prefix]         `questsPublish` (prefix "Quest" when none)
//   completePromoQuest <quest>    asks the backend to complete a promotion
//   requestQuestsData             asks the backend for its rewards
// Only "update" and "scrollUpdate" run from a backend line.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum EQuestOp : int32_t {
    kQuestAtLeast = 0,
    kQuestEqual   = 1,
    kQuestBelow   = 2,
};

enum EQuestType : int32_t {
    kQuestTypeUnknown    = -1,
    kQuestTypeSingleMap  = 0,
    kQuestTypeAllStats   = 1,
    kQuestTypeServerOnly = 2,
};

struct QuestCondition {
    int32_t stat  = 0;               // stat counter index
    int32_t op    = kQuestAtLeast;
    int32_t value = 0;
};

struct QuestRecord {
    std::string                 name;
    int32_t                     type                  = kQuestTypeSingleMap;   // "Type"
    std::vector<QuestCondition> conditions;                                    // "Cond": all must hold
    int32_t                     kudosReward           = 0;   // "KudosReward"
    int32_t                     kudosRewardSilver     = 0;   // "KudosRewardSilver"
    int32_t                     kudosRewardGold       = 0;   // "KudosRewardGold"
    int32_t                     lockedDiamondReward   = 0;   // "LockedDiamondReward"
    int32_t                     diamondReward         = 0;   // "DiamondReward"
    int32_t                     diamondRewardSilver   = 0;   // "DiamondRewardSilver"
    int32_t                     diamondRewardGold     = 0;   // "DiamondRewardGold"
    int32_t                     xpReward              = 0;   // "XPReward"
    int32_t                     level5ReferralRedeems = 0;   // "Level5ReferralRedeems"
    int32_t                     level10Referrals      = 0;   // "Level10Referrals"
    int32_t                     hasReferredBy         = 0;   // "HasReferredBy"
    std::string                 unlockReward;                // "UnlockReward"
    std::string                 moreInfo;                    // "MoreInfo": the row's menu command
    std::string                 special;                     // "Special": "referee"
    int32_t                     lvl                   = 0;   // "lvl": least account level shown
    int32_t                     recurring             = 0;   // "Recurring": period in days
    std::string                 preReq;                      // "PreReq": redeemed first
    bool                        completed             = false;
    bool                        redeemed              = false;
    bool                        available             = false;   // open in the last list built
    bool                        vip                   = false;   // "VIP"
    bool                        referral              = false;   // "Referral"
    bool                        secret                = false;   // "Secret"
    bool                        hidden                = false;   // "Hidden"
    bool                        social                = false;   // "Social"
    bool                        notAchievement        = false;   // "NotAchievement"
};

constexpr const char* kQuestsFile        = "data/gameScripts/Quests.txt";
constexpr int         kQuestRows         = 8;
constexpr int         kQuestProgressBarW = 668;

// Reads a quests text (the file's or the backend's) into `out` (emptied
// first). False, with the reason in `error`, for a text that is refused.
bool questsReadText(const char* text, size_t length, std::vector<QuestRecord>& out, std::string& error);
// One condition text; false when it is dropped.
bool questParseCondition(const char* text, size_t length, QuestCondition& out);

// Rebuilds the quest list from the file and the account's state, merges the
// backend's rewards and publishes the "Quest" and "Referral" lists.
void questsInit();
// The same from a text in place of the file (tests and the fuzz target).
void questsInitFromText(const char* text, size_t length);
// The "questsData" answer (a completion of the backend connection).
void onQuestsData(const char* body, int length, void* user);
void questsPublish(const char* prefix);
// Tests the match's counters (indexed by stat id; `statCount` of them, the
// rest counting 0) against every open quest the client evaluates; `out`
// becomes the JSON array of the quests completed now (["A","B"]), and
// `names`, when given, receives their names. A quest completed completes
// every record of its name (the account's state is kept by name), and its
// name is reported once.
void questsEvaluateMatch(const int32_t* stats, int statCount, std::string& out,
                         std::vector<std::string>* names = nullptr);
const QuestRecord* findQuest(const char* name);   // exact name; null for none or ""
void questsForCollection(std::vector<QuestRecord>& out);   // appends the non-social, non-referral quests

const std::vector<QuestRecord>& questsList();
const std::vector<QuestRecord>& serverQuestsList();
void questsResetForTest();
