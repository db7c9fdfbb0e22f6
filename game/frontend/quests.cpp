/*
 * Reads quests from JSON text, marks them with the account's state and shows them as numbered rows
 * of menu symbols. questsInit fills g_quests from the game's file, while onQuestsData keeps the
 * backend's copy in g_serverQuests, whose rewards are written over those of quests with the same
 * name. questsPublish filters and orders one list, picks the rows in view and queues the symbol
 * writes, then a refresh. Building a list also decides which quests are available, and
 * questsEvaluateMatch relies on that flag, so a list must have been published before a match is
 * evaluated. Completion found there lives in g_quests until the next rebuild reads the account
 * again.
 */
#include "game/frontend/quests.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/progression.h"
#include "game/online/backendEndpoints.h"
#include "game/online/wallet.h"
#include "game/player/playerRecord.h"

namespace {

// Token budgets for the whole text, one quest and one condition array. Going over the first
// refuses the text; the other two only bound how many tokens are read.
constexpr int kFileTokens      = 1024;
constexpr int kQuestTokens     = 128;
constexpr int kConditionTokens = 64;

// A list's prefix names symbols: letters, digits and underscores only, and
// short enough that every name built from it fits its buffer.
constexpr size_t kPrefixMax  = 24;
// The longest name is a 24-character prefix with "NonRecurringComplete", 44 characters. A longer
// suffix or prefix limit has to stay below 64 with the row number included.
constexpr size_t kSymbolSize = 64;

// Built lists hold pointers into this vector, so nothing may add or remove quests while such a
// list is in use.
std::vector<QuestRecord> g_quests;
std::vector<QuestRecord> g_serverQuests;

// ---------------------------------------------------------------------------
// Reading

// The members of a quest object, in the order of `QuestRecord`.
enum EQuestMember : int {
    kMemberType, kMemberCond, kMemberKudos, kMemberKudosSilver, kMemberKudosGold, kMemberLockedDiamonds,
    kMemberDiamonds, kMemberDiamondsSilver, kMemberDiamondsGold, kMemberXp, kMemberLevel5Redeems,
    kMemberLevel10Referrals, kMemberHasReferredBy, kMemberUnlockReward, kMemberMoreInfo, kMemberSpecial,
    kMemberLvl, kMemberRecurring, kMemberPreReq, kMemberVip, kMemberReferral, kMemberSecret, kMemberHidden,
    kMemberSocial, kMemberNotAchievement,
};

// The position is the enum value: memberIndex casts the index straight to a member. A name added
// here needs its enumerator at the same place, or values land in the wrong field.
const char* const kMemberNames[] = {
    "Type", "Cond", "KudosReward", "KudosRewardSilver", "KudosRewardGold", "LockedDiamondReward",
    "DiamondReward", "DiamondRewardSilver", "DiamondRewardGold", "XPReward", "Level5ReferralRedeems",
    "Level10Referrals", "HasReferredBy", "UnlockReward", "MoreInfo", "Special",
    "lvl", "Recurring", "PreReq", "VIP", "Referral", "Secret", "Hidden",
    "Social", "NotAchievement",
};

// The first member name the received name matches, case ignored, over the
// received length; -1 when none.
int memberIndex(const char* text, const JsonToken& key) {
    if (key.type != kJsonString || key.length <= 0) return -1;
    const size_t n = static_cast<size_t>(key.length);
    // The comparison runs over the received length, so a shortened name matches too: "Diamond"
    // finds DiamondReward. Where one name begins another, the shorter must stand first, or
    // "KudosReward" would be taken for KudosRewardSilver. The length test keeps a longer received
    // name from matching a shorter entry.
    for (size_t i = 0; i < std::size(kMemberNames); ++i)
        if (n <= std::strlen(kMemberNames[i]) && strncasecmp(text + key.start, kMemberNames[i], n) == 0)
            return static_cast<int>(i);
    return -1;
}

// The tokens of one container's text; `total` counts what the text holds
// (more than the budget when some did not fit), -1 on a byte the JSON
// tables refuse.
struct Tokens {
    std::vector<JsonToken> list;
    int                    count = 0;
    int                    total = 0;

    Tokens(const char* text, size_t length, int budget) : list(static_cast<size_t>(budget)) {
        if (!jsonTablesReady()) jsonInitTables();
        // The first pass has no array and only counts, which lets questsReadText tell a text that
        // is too large from one that fits. The second pass fills the list. A failure in either
        // leaves count at 0, so loops over the tokens do nothing.
        total = jsonTokenize(text, length, nullptr, 0);
        count = total < 0 ? 0 : jsonTokenize(text, length, list.data(), budget);
        if (count < 0) count = 0;
    }
    const JsonToken& operator[](int i) const { return list[static_cast<size_t>(i)]; }
};

// The comparison is exact, case included, unlike that of member names. An unknown type is still
// evaluated after a match, on the match's own stats.
int32_t typeOf(const char* text, const JsonToken& token) {
    const std::string value = jsonTokenText(text, token);
    if (value == "SingleMap") return kQuestTypeSingleMap;
    if (value == "AllStats") return kQuestTypeAllStats;
    if (value == "ServerOnly") return kQuestTypeServerOnly;
    return kQuestTypeUnknown;
}

void readConditions(const char* text, const JsonToken& array, std::vector<QuestCondition>& out) {
    const char*  slice = text + array.start;
    const Tokens tokens(slice, static_cast<size_t>(array.length), kConditionTokens);
    for (int i = 0; i < tokens.count; ++i) {
        if (tokens[i].type != kJsonString) continue;
        QuestCondition condition;
        // A text that does not parse is left out and the rest are kept. A quest left with no
        // conditions is skipped by questsEvaluateMatch.
        if (questParseCondition(slice + tokens[i].start, static_cast<size_t>(tokens[i].length), condition))
            out.push_back(condition);
    }
}

void readQuest(const char* text, const JsonToken& object, QuestRecord& quest) {
    // Token positions inside the quest count from the start of its own object, not of the whole
    // text, so everything below must index slice.
    const char*  slice = text + object.start;
    const Tokens tokens(slice, static_cast<size_t>(object.length), kQuestTokens);
    // Names and values alternate, which relies on the tokens being those of this object alone,
    // with a nested array as a single token. The i + 1 test keeps a last name without a value from
    // reading past the end.
    for (int i = 0; i + 1 < tokens.count; i += 2) {
        const int        member = memberIndex(slice, tokens[i]);
        const JsonToken& value  = tokens[i + 1];
        // Numbers, true and false are all primitives, so the first character is kept to tell the
        // words apart.
        const bool       number = value.type == kJsonPrimitive;
        const bool       string = value.type == kJsonString;
        const int32_t    n      = number ? jsonTokenToInt(slice, value) : 0;
        const char       first  = value.length > 0 ? slice[value.start] : '\0';
        const auto       textOf = [&] { return jsonUnescape(slice + value.start, static_cast<size_t>(value.length)); };
        // A value of the wrong kind leaves the field as it was. When a member is repeated the last
        // value wins, except that Cond adds its conditions to those already read.
        switch (member) {
            case kMemberType:             if (string) quest.type = typeOf(slice, value); break;
            case kMemberCond:             if (value.type == kJsonArray) readConditions(slice, value, quest.conditions); break;
            case kMemberKudos:            if (number) quest.kudosReward = n; break;
            case kMemberKudosSilver:      if (number) quest.kudosRewardSilver = n; break;
            case kMemberKudosGold:        if (number) quest.kudosRewardGold = n; break;
            case kMemberLockedDiamonds:   if (number) quest.lockedDiamondReward = n; break;
            case kMemberDiamonds:         if (number) quest.diamondReward = n; break;
            case kMemberDiamondsSilver:   if (number) quest.diamondRewardSilver = n; break;
            case kMemberDiamondsGold:     if (number) quest.diamondRewardGold = n; break;
            case kMemberXp:               if (number) quest.xpReward = n; break;
            case kMemberLevel5Redeems:    if (number) quest.level5ReferralRedeems = n; break;
            case kMemberLevel10Referrals: if (number) quest.level10Referrals = n; break;
            case kMemberHasReferredBy:    if (number) quest.hasReferredBy = n; break;
            case kMemberUnlockReward:     if (string) quest.unlockReward = textOf(); break;
            case kMemberMoreInfo:         if (string) quest.moreInfo = textOf(); break;
            case kMemberSpecial:          if (string) quest.special = textOf(); break;
            case kMemberLvl:              if (number) quest.lvl = n; break;
            case kMemberRecurring:        if (number) quest.recurring = n; break;
            case kMemberPreReq:           if (string) quest.preReq = textOf(); break;
            // VIP is read as a number. The four flags that follow look at the first letter, so
            // true sets them and 1 does not; NotAchievement accepts both.
            case kMemberVip:              if (number) quest.vip = n != 0; break;
            case kMemberReferral:         if (number) quest.referral = first == 't'; break;
            case kMemberSecret:           if (number) quest.secret = first == 't'; break;
            case kMemberHidden:           if (number) quest.hidden = first == 't'; break;
            case kMemberSocial:           if (number) quest.social = first == 't'; break;
            case kMemberNotAchievement:   if (number) quest.notAchievement = first == 't' || first == '1'; break;
            default: break;
        }
    }
}

// The operators in the order they are looked for, with what each means.
struct OperatorForm {
    const char* text;
    int32_t     op;
};
const OperatorForm kOperators[] = {
    {">=", kQuestAtLeast}, {"==", kQuestEqual}, {"<", kQuestBelow},
    {"\\u003e=", kQuestAtLeast}, {"\\u003c", kQuestBelow},
};

// An integer text: optional blanks and sign, then digits; the value is held
// to the 32-bit range. Reading stops at the first other character.
int32_t conditionValue(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    int64_t value = 0;
    // Capping at each digit keeps long numbers from overflowing. The cap is one above INT32_MAX so
    // that -2147483648 can be reached: 99999999999 stops at 2147483648, which ends as 2147483647,
    // or as the minimum with a minus sign. A text without digits gives 0.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT32_MAX} + 1);
    if (negative) value = -value;
    return static_cast<int32_t>(std::max<int64_t>(INT32_MIN, std::min<int64_t>(INT32_MAX, value)));
}

// ---------------------------------------------------------------------------
// State the lists read

bool hasReferrer() { return referredByName() != nullptr; }

// An empty name finds nothing, which is how a quest without a prerequisite passes. With duplicate
// names the first record is returned, and the pointer holds until the list changes.
QuestRecord* findIn(std::vector<QuestRecord>& list, const char* name) {
    if (name == nullptr || *name == '\0') return nullptr;
    for (QuestRecord& quest : list)
        if (quest.name == name) return &quest;
    return nullptr;
}

// Completed and redeemed as the account's state says at a rebuild.
void setStateFromAccount(QuestRecord& quest, int referralsAtLvl10, int referralsLvl5Redeemable) {
    const char* name = quest.name.c_str();
    // The first flag that is set picks the source: referral before social, social before
    // recurring, and the plain account state last.
    if (quest.referral) {
        // The first positive requirement that is met decides. With level10Referrals at 3 and two
        // such referrals, the test falls through to the level 5 rule and then to the referrer
        // rule.
        if (quest.level10Referrals > 0 && referralsAtLvl10 >= quest.level10Referrals) {
            quest.completed = true;
            quest.redeemed  = questState(name) == kQuestRedeemed;
        } else if (quest.level5ReferralRedeems > 0 && referralsLvl5Redeemable >= quest.level5ReferralRedeems) {
            // Redeemed is not set here, so the quest stays listed as claimable while enough
            // redeemable referrals remain.
            quest.completed = true;
        } else if (quest.hasReferredBy > 0) {
            quest.completed = hasReferrer();
            quest.redeemed  = questState(name) == kQuestRedeemed;
        }
    } else if (quest.social) {
        // The social quests are the backend's to complete.
    } else if (quest.recurring != 0) {
        const int state = recurringQuestState(name, quest.recurring);
        // State 1 is completed and redeemed, state 2 completed with the reward still to be
        // claimed.
        quest.completed = state == 1 || state == 2;
        quest.redeemed  = state == 1;
    } else {
        const int state = questState(name);
        quest.completed = state == kQuestCompleted || state == kQuestRedeemed;
        quest.redeemed  = state == kQuestRedeemed;
    }
}

// Called after the file is read and after the backend answers, so either may come first. Only the
// eight reward numbers are copied; type, conditions and state stay as they were, and a quest known
// only to the backend is not added.
void mergeServerRewards() {
    for (QuestRecord& quest : g_quests) {
        const QuestRecord* server = findIn(g_serverQuests, quest.name.c_str());
        if (server == nullptr) continue;
        quest.kudosReward         = server->kudosReward;
        quest.kudosRewardSilver   = server->kudosRewardSilver;
        quest.kudosRewardGold     = server->kudosRewardGold;
        quest.lockedDiamondReward = server->lockedDiamondReward;
        quest.diamondReward       = server->diamondReward;
        quest.diamondRewardSilver = server->diamondRewardSilver;
        quest.diamondRewardGold   = server->diamondRewardGold;
        quest.xpReward            = server->xpReward;
    }
    // Queued rather than published directly; without a prefix the command publishes the "Quest"
    // list.
    consoleQueue("quests scrollUpdate");
}

// ---------------------------------------------------------------------------
// Lists

enum class ListKind { ordinary, referral, social };

// The first letter alone decides, so "Referral" gives referral quests and "Quest" ordinary ones.
// The caller has already refused an empty prefix.
ListKind kindOf(const char* prefix) {
    if (prefix[0] == 'R') return ListKind::referral;
    if (prefix[0] == 'S') return ListKind::social;
    return ListKind::ordinary;
}

// Used for both halves of the "completed / total" text, so they count the same quests. Referral
// and social quests are excluded, so their lists show "0 / 0".
bool countsAsAchievement(const QuestRecord& quest) {
    return !quest.referral && !quest.social && quest.recurring == 0 && !quest.secret;
}

// Quests for referred players: hidden from a player without a referrer
// once past level 5; a player with one has completed them.
bool refereeTestPasses(QuestRecord& quest) {
    if (quest.special != "referee") return true;
    if (hasReferrer()) {
        // This test changes the quest. buildList looks at completed again when it places the row,
        // so the quest goes among the finished ones in the same pass.
        quest.completed = true;
        return true;
    }
    return localPlayerLevel() < 6;
}

// The prerequisite must be redeemed as well as completed, while a prerequisite name that is not in
// the list blocks nothing. The referee test comes last because it can mark the quest completed,
// which must not happen to one that is blocked for another reason.
bool blockedWhileOpen(QuestRecord& quest) {
    const QuestRecord* before = findIn(g_quests, quest.preReq.c_str());
    if (before != nullptr && !(before->completed && before->redeemed)) return true;
    if (localPlayerLevel() < quest.lvl) return true;
    return !refereeTestPasses(quest);
}

struct BuiltList {
    std::vector<QuestRecord*> rows;
    int                       total          = 0;
    int                       completedCount = 0;
};

// Gives the rows of one kind in display order and, on the way, updates the available flag that
// questsEvaluateMatch reads. Quests of other kinds are passed over with their flags unchanged.
BuiltList buildList(ListKind kind) {
    BuiltList list;
    for (QuestRecord& quest : g_quests) {
        // Both flags have to match the kind exactly: an ordinary list takes quests with neither
        // set, and a quest with both set is in no list.
        if (quest.referral != (kind == ListKind::referral) || quest.social != (kind == ListKind::social) ||
            quest.hidden)
            continue;
        // Counted before the blocked quests are dropped, so the total includes those the player
        // cannot start yet.
        if (countsAsAchievement(quest)) ++list.total;
        // State 1 means the recurring quest is finished and claimed for now, so it gets no row.
        if (quest.recurring >= 1 && recurringQuestState(quest.name.c_str(), quest.recurring) == 1) {
            quest.available = false;
            continue;
        }
        if (!quest.completed) {
            if (blockedWhileOpen(quest)) {
                quest.available = false;
                continue;
            }
            // An open secret quest gets no row, so the list does not give it away before it is
            // completed.
            if (quest.secret) continue;
            quest.available = true;
        } else {
            if (countsAsAchievement(quest)) ++list.completedCount;
            // A redeemed quest still counts as completed above, but there is nothing left to
            // claim, so it has no row.
            if (quest.redeemed) continue;
            quest.available = false;
        }
        // Completed quests go to the front so that claimable rewards are seen first. Each is
        // inserted before the last, so A and B completed in file order are listed as B, A.
        // Referral quests keep the file's order.
        if (quest.completed && kind != ListKind::referral)
            list.rows.insert(list.rows.begin(), &quest);
        else
            list.rows.push_back(&quest);
    }
    return list;
}

bool prefixUsable(const char* prefix) {
    const size_t length = std::strlen(prefix);
    if (length == 0 || length > kPrefixMax) return false;
    for (const char* p = prefix; *p != '\0'; ++p) {
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    }
    return true;
}

// A symbol name from one of this file's formats: the prefix, then a row
// number when the format has a second field.
std::string symbolName(const char* format, const char* prefix, int row = 0) {
    char name[kSymbolSize];
    const int n = std::snprintf(name, sizeof name, format, prefix, row);
    // A name that does not fit becomes empty instead of being cut, since a cut name could hit a
    // different symbol; queueSet then skips it. Formats with one field simply ignore the row
    // argument.
    return n > 0 && static_cast<size_t>(n) < sizeof name ? std::string(name) : std::string();
}

void queueSet(const std::string& symbol, const std::string& value) {
    if (symbol.empty()) return;
    std::string line = "sym set " + symbol + " ";
    consoleAppendToken(line, value.c_str(), value.size());
    consoleQueue(line.c_str());
}

// Puts plain quotes around the value without escaping, so it suits only text built here, such as
// "15 / 30". Text from quest data goes through queueSet.
void queueSetQuoted(const std::string& symbol, const std::string& value) {
    if (symbol.empty()) return;
    consoleQueue(("sym set " + symbol + " \"" + value + "\"").c_str());
}

const char* flagText(bool on) { return on ? "1" : "0"; }

// The reward of the player's VIP tier.
int32_t tierReward(int32_t base, int32_t silver, int32_t gold) {
    int32_t reward = base;
    // A tier can only raise the reward. With base 100, silver 150 and gold 120, a gold player gets
    // 150, because gold also counts as silver and the best value wins.
    if ((isSilverVip() || isGoldVip()) && silver > reward) reward = silver;
    if (isGoldVip() && gold > reward) reward = gold;
    return reward;
}

// Compares the gold rewards with what the player's own tier lists, for diamonds and kudos only.
// Gold players have nothing better to be shown.
bool betterRewardsExist(const QuestRecord& quest) {
    if (isGoldVip()) return false;
    const bool    silver   = isSilverVip();
    const int32_t diamonds = silver ? quest.diamondRewardSilver : quest.diamondReward;
    const int32_t kudos    = silver ? quest.kudosRewardSilver : quest.kudosReward;
    return quest.diamondRewardGold > diamonds || quest.kudosRewardGold > kudos;
}

// The sums are 64-bit and the formatter takes an int, so the value is held to the int range
// instead of wrapping.
std::string groupedText(int64_t value) {
    return intToGroupedString(static_cast<int>(std::max<int64_t>(INT_MIN, std::min<int64_t>(INT_MAX, value))));
}

void publishProgress(const QuestRecord& quest, const char* prefix, int row) {
    int64_t sumTarget = 0;
    int64_t sumHave   = 0;
    for (const QuestCondition& condition : quest.conditions) {
        // Starts at 0, so a counter the lookup leaves unset counts as no progress.
        int have = 0;
        persistedStatValue(statCounterName(condition.stat), have);
        sumTarget += condition.value;
        // Each condition is capped at its own target, so a surplus in one cannot cover for
        // another. Targets 10 and 20 with 15 and 5 reached give 10 + 5 = 15, shown as "15 / 30"
        // with the bar half full.
        sumHave += std::min(condition.value, have);
    }
    queueSetQuoted(symbolName("%sProgress%d", prefix, row), groupedText(sumHave) + " / " + groupedText(sumTarget));
    // Targets summing to nothing leave the bar empty.
    int width = 0;
    if (sumTarget > 0) {
        const float dx = static_cast<float>(sumHave) * static_cast<float>(kQuestProgressBarW) /
                         static_cast<float>(sumTarget);
        // Negative counters could push the sum below zero, so the width is held between 0 and the
        // full bar.
        width = static_cast<int>(std::max(0.0f, std::min(dx, static_cast<float>(kQuestProgressBarW))));
    }
    queueSet(symbolName("%sProgressBarDX%d", prefix, row), std::to_string(width));
}

// Writes the symbols of one visible row. A row is reused for another quest after scrolling, so a
// value that depends on the quest has to be written even when it is empty or 0.
void publishRow(const QuestRecord& quest, const char* prefix, int row) {
    const bool vipPlayer = isSilverVip() || isGoldVip();
    const bool allStats  = quest.type == kQuestTypeAllStats;
    queueSet(symbolName("%sHidden%d", prefix, row), "0");
    queueSet(symbolName("%sRecurring%d", prefix, row), std::to_string(quest.recurring));
    queueSet(symbolName("%sName%d", prefix, row), quest.name);
    queueSet(symbolName("%sVIP%d", prefix, row), flagText(quest.vip));
    // A VIP quest is shown to everyone, but its reward can be claimed only by a silver or gold
    // player.
    queueSet(symbolName("%sRedeemDisabled%d", prefix, row), flagText(quest.vip && !vipPlayer));
    queueSet(symbolName("%sComplete%d", prefix, row), flagText(quest.completed));
    queueSet(symbolName("%sBetterRewards%d", prefix, row), flagText(betterRewardsExist(quest)));
    const std::string silver = symbolName("%sRewardDSilver%d", prefix, row);
    const std::string gold   = symbolName("%sRewardDGold%d", prefix, row);
    // These two are set at once, while the rest of the row waits in the console queue.
    if (!silver.empty()) symSetInt(silver.c_str(), quest.diamondRewardSilver);
    if (!gold.empty()) symSetInt(gold.c_str(), quest.diamondRewardGold);
    queueSet(symbolName("%sRewardK%d", prefix, row),
             std::to_string(tierReward(quest.kudosReward, quest.kudosRewardSilver, quest.kudosRewardGold)));
    queueSet(symbolName("%sRewardD%d", prefix, row),
             std::to_string(tierReward(quest.diamondReward, quest.diamondRewardSilver, quest.diamondRewardGold)));
    queueSet(symbolName("%sRewardXP%d", prefix, row), std::to_string(quest.xpReward));
    // The base rewards decide this, not the tier amounts written just above.
    queueSet(symbolName("%sShowRewT%d", prefix, row),
             flagText(quest.kudosReward > 0 || quest.diamondReward > 0 || quest.xpReward > 0));
    queueSet(symbolName("%sProgressShow%d", prefix, row), flagText(allStats));
    queueSet(symbolName("%sMoreInfo%d", prefix, row), flagText(!quest.completed && !quest.moreInfo.empty()));
    // The special entry goes away once it has nothing to offer: no special given, the quest
    // finished, or a referee quest for a player who already has a referrer.
    const bool noInfo = quest.special.empty() || quest.completed || (quest.special == "referee" && hasReferrer());
    queueSet(symbolName("%sInfoEntry%d", prefix, row), flagText(!noInfo));
    queueSet(symbolName("%sMoreInfoMenuCmd%d", prefix, row), quest.moreInfo);
    // Other types leave the progress texts of an earlier quest in place; the ProgressShow flag of
    // 0 written above is what marks them as not applying.
    if (allStats) publishProgress(quest, prefix, row);
}

// ---------------------------------------------------------------------------
// The console command

void questsCommand(CConsoleArgs& args, CBaseObject* /*target*/) {
    // The argument count includes the command's own name, so a prefix is present from three
    // arguments on. A completePromoQuest with any other count than three ends up as an unknown
    // argument.
    if (!args.HasArgs(2)) return;
    if (args.ArgIs(1, "init") || args.ArgIs(1, "update")) {
        questsInit();
    } else if (args.ArgIs(1, "scrollUpdate")) {
        questsPublish(args.HasArgs(3) ? args.Arg(2) : "Quest");
    } else if (args.ArgIs(1, "completePromoQuest") && args.NumArgsIs(3)) {
        backendCompletePromoQuest(args.Arg(2), nullptr);
    } else if (args.ArgIs(1, "requestQuestsData")) {
        backendQueryQuestsData(onQuestsData);
    } else {
        args.UnknownArg(1);
    }
}

CConsoleRegistrar g_questsReg("quests", questsCommand, false,
                              "quests init | update | scrollUpdate [prefix] | completePromoQuest <quest> | "
                              "requestQuestsData");

// Drops the records read so far, so a refused text leaves an empty list and not half of one.
void refuse(std::vector<QuestRecord>& out, std::string& error, const char* why) {
    out.clear();
    error = why;
}

}  // namespace

// ---------------------------------------------------------------------------

bool questParseCondition(const char* text, size_t length, QuestCondition& out) {
    if (text == nullptr) return false;
    // Copied because the text is a slice of a larger one and does not end in a null character.
    const std::string condition(text, length);
    for (const OperatorForm& form : kOperators) {
        const size_t at = condition.find(form.text);
        if (at == std::string::npos) continue;
        // Blanks before the operator stay part of the stat name, whereas those after it are
        // skipped by conditionValue. In "a>=3" the stat is "a" and the value 3.
        const std::string stat = condition.substr(0, at);
        const int         id   = statCounterByName(stat.c_str());
        if (id < 0) return false;
        // The result is written only once operator and stat are both known, so a failed parse
        // leaves it as it was.
        out.stat  = id;
        out.op    = form.op;
        out.value = conditionValue(condition.substr(at + std::strlen(form.text)));
        return true;
    }
    return false;
}

// All or nothing: each failure goes through refuse, and a caller gets either the whole list or
// none with a reason. Two quests of the same name are both kept.
bool questsReadText(const char* text, size_t length, std::vector<QuestRecord>& out, std::string& error) {
    out.clear();
    error.clear();
    if (text == nullptr) {
        refuse(out, error, "no text");
        return false;
    }
    size_t start = 0;
    while (start < length && (text[start] == ' ' || text[start] == '\t' || text[start] == '\r' ||
                              text[start] == '\n'))
        ++start;
    // Tested before tokenising because the token list does not show what kind of container it came
    // from.
    if (start == length || text[start] != '{') {
        refuse(out, error, "the text is not a JSON object");
        return false;
    }
    const Tokens tokens(text, length, kFileTokens);
    if (tokens.total < 0) {
        refuse(out, error, "the text is not valid JSON");
        return false;
    }
    // Uses the total, not the stored count, which cannot show what was left out. At two tokens per
    // quest the budget holds 512 quests.
    if (tokens.total > kFileTokens) {
        refuse(out, error, "the text holds more than 1,024 names and values");
        return false;
    }
    if (tokens.count % 2 != 0) {
        refuse(out, error, "a quest name has no value");
        return false;
    }
    for (int i = 0; i + 1 < tokens.count; i += 2) {
        if (tokens[i].type != kJsonString || tokens[i + 1].type != kJsonObject) {
            refuse(out, error, "a member is not a quest name with an object");
            return false;
        }
        QuestRecord quest;
        quest.name = jsonUnescape(text + tokens[i].start, static_cast<size_t>(tokens[i].length));
        readQuest(text, tokens[i + 1], quest);
        out.push_back(std::move(quest));
    }
    return true;
}

void questsInitFromText(const char* text, size_t length) {
    // Cleared before reading, so a refused text leaves no quests from an earlier one behind.
    g_quests.clear();
    std::vector<QuestRecord> read;
    std::string              error;
    if (!questsReadText(text, length, read, error)) {
        consoleDebugLogf("%s refused: %s; no quests are listed", kQuestsFile, error.c_str());
        return;
    }
    const int referralsAtLvl10        = symGetInt("ReferralsAtLvl10");
    const int referralsLvl5Redeemable = symGetInt("ReferralsLvl5Redeemable");
    for (QuestRecord& quest : read) {
        setStateFromAccount(quest, referralsAtLvl10, referralsLvl5Redeemable);
        g_quests.push_back(std::move(quest));
    }
    // Runs once all quests have their state and before publishing, so the rows below already show
    // the backend's rewards and prerequisites can be looked up in the complete list.
    mergeServerRewards();
    questsPublish("Quest");
    questsPublish("Referral");
}

void questsInit() {
    CMemReader reader;
    if (!fileOpen(kQuestsFile, reader, kFileNoCache)) {
        g_quests.clear();
        consoleDebugLogf("%s cannot be read; no quests are listed", kQuestsFile);
        return;
    }
    questsInitFromText(reinterpret_cast<const char*>(reader.Data()), reader.Size());
}

void onQuestsData(const char* body, int length, void* /*user*/) {
    // The old answer goes first, so a refused or empty one leaves no server quests. Rewards merged
    // from an earlier answer remain in g_quests until the quests are read again.
    g_serverQuests.clear();
    if (body != nullptr && length > 0) {
        std::string error;
        if (!questsReadText(body, static_cast<size_t>(length), g_serverQuests, error))
            consoleDebugLogf("The quests data refused: %s", error.c_str());
    }
    // Set even when the body was empty or refused: it says that an answer came, not that it held
    // quests.
    symSet("_GotQuestsData_", "1");
    mergeServerRewards();
}

// Builds the list anew on each call, so completion, level and prerequisites are current. A prefix
// that cannot form symbol names is logged and nothing is written.
void questsPublish(const char* prefix) {
    if (prefix == nullptr || !prefixUsable(prefix)) {
        consoleDebugLogf("quests: no list is named \"%s\"", prefix != nullptr ? prefix : "");
        return;
    }
    BuiltList list  = buildList(kindOf(prefix));
    const int count = static_cast<int>(list.rows.size());
    int firstRow = 0;
    if (count > kQuestRows) {
        symSet(symbolName("Hide%sScrollBar", prefix).c_str(), "0");
        // The float symbol the list's scroll bar drags (0 before the first drag).
        float position = 0.0f;
        floatSymGet(symbolName("%sPos", prefix).c_str(), position);
        // Turns the scroll position into the first visible quest. It is needed only when the list
        // is longer than the rows; a shorter list starts at 0.
        firstRow = fractionOfCount(position, count, kQuestRows);
    }

    int redeemable = 0;
    int nonRecurring = 0;
    int vipOnly = 0;
    // Goes through the whole list, not just the rows in view, so the claimable count does not
    // change with scrolling.
    for (const QuestRecord* quest : list.rows) {
        if (!quest->completed) continue;
        ++redeemable;
        if (quest->recurring == 0) ++nonRecurring;
        if (quest->vip) ++vipOnly;
    }
    symSet(symbolName("%sComplete", prefix).c_str(), flagText(redeemable > 0));
    symSet(symbolName("%sNonRecurringComplete", prefix).c_str(), flagText(nonRecurring > 0));

    int row = 0;
    for (int i = firstRow; i < count && row < kQuestRows; ++i, ++row) publishRow(*list.rows[static_cast<size_t>(i)], prefix, row);
    // True when the view reaches the end of the list. With three quests, rows 0 to 2 are filled
    // and the rest are hidden so that old contents do not show. The scroll bar is hidden only if
    // the list also starts at row 0, meaning it fits entirely.
    if (count - firstRow <= kQuestRows) {
        if (firstRow == 0) symSet(symbolName("Hide%sScrollBar", prefix).c_str(), "1");
        for (; row < kQuestRows; ++row) queueSet(symbolName("%sHidden%d", prefix, row), "1");
    }

    char value[64];
    std::snprintf(value, sizeof value, "%d / %d", list.completedCount, list.total);
    queueSetQuoted(symbolName("Stat%ssCompleted", prefix), value);
    queueSetQuoted(symbolName("%ssRedeemable", prefix), std::to_string(redeemable));
    // Five claimable quests of which two are VIP quests read "5 (2)".
    std::snprintf(value, sizeof value, "%d (%d)", redeemable, vipOnly);
    queueSetQuoted(symbolName("%ssRedeemableNoVIP", prefix), value);
    // Queued after the row writes so that the refresh comes behind the new values.
    consoleQueue(("gameUI refreshFilterName " + symbolName("%sUI", prefix)).c_str());
}

// Collects the quests this match completes as a JSON array of names, "[]" when there are none, and
// marks them completed so that a second evaluation does not report them again.
void questsEvaluateMatch(const int32_t* stats, int statCount, std::string& out, std::vector<std::string>* names) {
    out = "[";
    if (names != nullptr) names->clear();
    bool first = true;
    for (QuestRecord& quest : g_quests) {
        // The available flag dates from the last published list, so a quest whose prerequisite is
        // met during this loop is not considered until a list has been built again.
        if (quest.redeemed || quest.completed || quest.conditions.empty() || !quest.available ||
            quest.type == kQuestTypeServerOnly)
            continue;
        bool holds = true;
        for (const QuestCondition& condition : quest.conditions) {
            // Stats that are absent or out of range count as 0, so a "below" condition can hold
            // without any data.
            int64_t value = stats != nullptr && condition.stat >= 0 && condition.stat < statCount
                                ? stats[condition.stat]
                                : 0;
            if (quest.type == kQuestTypeAllStats) {
                const char* stat     = statCounterName(condition.stat);
                int         lifetime = 0;
                persistedStatValue(stat, lifetime);
                // Counters beginning with "max_" are records and take the larger value; others add
                // up. With 30 in the match and 100 stored, the first kind gives 100 and the second
                // 130.
                if (stat != nullptr && strncasecmp(stat, "max_", 4) == 0)
                    value = std::max<int64_t>(value, lifetime);
                else
                    value += lifetime;
            }
            switch (condition.op) {
                case kQuestAtLeast: holds = value >= condition.value; break;
                case kQuestEqual:   holds = value == condition.value; break;
                case kQuestBelow:   holds = value < condition.value; break;
                default:            holds = false; break;
            }
            if (!holds) break;
        }
        if (!holds) continue;
        if (!first) out += ",";
        first = false;
        jsonAppendString(out, quest.name.c_str());
        if (names != nullptr) names->push_back(quest.name);
        // The account keeps a quest's state by its name: a text that names
        // a quest twice has every record of the name completed now, as the
        // next rebuild would show them, and the name is reported once.
        for (QuestRecord& same : g_quests)
            if (same.name == quest.name) same.completed = true;
    }
    out += "]";
    // Moves the newly completed quests to the front of the list and updates the counts.
    questsPublish("Quest");
}

const QuestRecord* findQuest(const char* name) { return findIn(g_quests, name); }

// Adds copies to the end of out without clearing it, so later changes to the list do not reach the
// caller's records.
void questsForCollection(std::vector<QuestRecord>& out) {
    for (const QuestRecord& quest : g_quests)
        if (!quest.social && !quest.referral) out.push_back(quest);
}

const std::vector<QuestRecord>& questsList() { return g_quests; }
const std::vector<QuestRecord>& serverQuestsList() { return g_serverQuests; }

void questsResetForTest() {
    g_quests.clear();
    g_serverQuests.clear();
}
