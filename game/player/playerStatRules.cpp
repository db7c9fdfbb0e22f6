// The online and end-of-match stat rules: social and cosmetic facts of a
// match (friends, skins, boosts, pilots, level gaps), a team wiped out at
// once in match-made games, and the unlock counters of challenge results.
//
// The player's rules count into its record directly: the end-of-match code
// runs them when the match has stopped, where the gated awards
// (`CPlayer::AwardStat`) would count nothing. A rule that is not asked for
// counts the "no stat" id, which counts nothing.

#include <strings.h>

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "game/online/matching.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/friends.h"
#include "game/player/player.h"
#include "game/player/playerStatRules.h"
#include "game/units/unlockCatalogue.h"

namespace {

constexpr int kStatSocialite     = 139;
constexpr int kStatHumanPlayers  = 154;
constexpr int kStatSkinTeam      = 166;
constexpr int kStatSkinAll       = 167;
constexpr int kStatVal3          = 168;
constexpr int kStatPPlay2v2m     = 190;
constexpr int kStatPPlay3v3m     = 191;
constexpr int kStatAllDead2v2m   = 192;
constexpr int kStatAllDead3v3m   = 193;
constexpr int kStatSvsJ1         = 194;
constexpr int kStatSvsJ2         = 195;
constexpr int kStatTeamStyle     = 271;   // then Troll, Swifter, FoodP, HSpirit
constexpr int kStatOwnStyle      = 276;   // the same five for the player alone
constexpr int kVal3LevelGap      = 3;
constexpr int kPilotPairSize     = 3;

// A slot's symbol name ("P_Name3").
std::string slotSymbol(const char* format, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, format, slot);
    return name;
}

// The existing player of a slot, or null.
CPlayer* existingPlayer(int slot) {
    return playerExists(slot) ? playerAt(slot) : nullptr;
}

bool isHuman(const CPlayer& player) {
    return player.aiController == nullptr;
}

// The five boost counts in the order of their stats.
void boostCounts(const CPlayer& player, int (&out)[5]) {
    const CItemStatBlock& s = player.totalStats;
    out[0] = s.Style;
    out[1] = s.Troll;
    out[2] = s.Swifter;
    out[3] = s.FoodPoisoning;
    out[4] = s.HolidaySpirit;
}

// The skin key of a slot: the exact name hash of a skin variant's name, 0
// for no player or a plain craft name.
uint32_t skinKey(int slot) {
    const CPlayer* player = existingPlayer(slot);
    if (player == nullptr || player->skinName.find('_') == std::string::npos)
        return 0;
    return nameHash(player->skinName.c_str());
}

// The three keys are all set and pairwise different.
bool distinctSkins(uint32_t a, uint32_t b, uint32_t c) {
    return a != 0 && b != 0 && c != 0 && a != b && a != c && b != c;
}

}  // namespace

void CPlayer::CountVal3Stat(bool asked) {
    if (!netIsConnected())
        return;
    bool lowerByThree = true;
    for (int slot = 0; slot < kPlayingSlots; ++slot) {
        const CPlayer* other = existingPlayer(slot);
        if (other == nullptr)
            return;   // a match short of six players never counts
        if (other != this && other->record.level > record.level - kVal3LevelGap)
            lowerByThree = false;
    }
    record.CountStat(asked && lowerByThree ? kStatVal3 : -1);
}

void CPlayer::CountSocialiteStat() {
    if (!netIsConnected() || playerCount() == 0)
        return;
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer* other = existingPlayer(slot);
        if (other == nullptr || other == this)
            continue;
        const char* name = symGetPtr(slotSymbol("P_Name%d", slot).c_str());
        if (name != nullptr && isFriend(name)) {
            record.CountStat(kStatSocialite);
            return;
        }
    }
}

void CPlayer::CountTeamBoostStats(bool asked) {
    if (!asked || !netIsConnected())
        return;
    int teamSums[5] = {};
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer* other = existingPlayer(slot);
        if (other == nullptr || other->team != team)
            continue;
        int counts[5];
        boostCounts(*other, counts);
        for (int i = 0; i < 5; ++i)
            teamSums[i] += counts[i];
    }
    int own[5];
    boostCounts(*this, own);
    for (int i = 0; i < 5; ++i)
        record.CountStatN(kStatTeamStyle + i, teamSums[i]);
    for (int i = 0; i < 5; ++i)
        record.CountStatN(kStatOwnStyle + i, own[i]);
}

void countBoostedPlayers(int& kdCount, int& xpCount) {
    kdCount = 0;
    xpCount = 0;
    for (int slot = 0; slot < kPlayingSlots; ++slot) {
        const CPlayer* player = existingPlayer(slot);
        if (player == nullptr || !isHuman(*player))
            continue;
        if (symGetInt(slotSymbol("P_BoostXp%d", slot).c_str()) != 0)
            ++xpCount;
        if (symGetInt(slotSymbol("P_BoostKd%d", slot).c_str()) != 0)
            ++kdCount;
    }
}

void CPlayer::CountSkinStats(bool asked) {
    uint32_t keys[kPlayingSlots];
    int humans = 0;
    for (int slot = 0; slot < kPlayingSlots; ++slot) {
        keys[slot] = skinKey(slot);
        const CPlayer* player = existingPlayer(slot);
        if (player != nullptr && isHuman(*player))
            ++humans;
    }
    // The skin rule's teams go by slot parity.
    const bool teamDistinct[2] = {distinctSkins(keys[0], keys[2], keys[4]),
                                  distinctSkins(keys[1], keys[3], keys[5])};
    if (asked && (team == 0 || team == 1) && teamDistinct[team])
        record.CountStat(kStatSkinTeam);
    bool allDistinct = true;
    for (int i = 0; i < kPlayingSlots && allDistinct; ++i) {
        if (keys[i] == 0)
            allDistinct = false;
        for (int j = i + 1; j < kPlayingSlots && allDistinct; ++j) {
            if (keys[i] == keys[j])
                allDistinct = false;
        }
    }
    if (asked && allDistinct)
        record.CountStat(kStatSkinAll);
    record.CountStatN(kStatHumanPlayers, humans);
}

void CPlayer::CountBotNameStats(bool asked) {
    if (!asked || !netIsConnected() || (team != 0 && team != 1))
        return;
    int first[2] = {0, 0};
    int second[2] = {0, 0};
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer* player = existingPlayer(slot);
        if (player == nullptr || (player->team != 0 && player->team != 1))
            continue;
        const char* pilot = player->pilotStats.UnlockName();
        if (pilot == nullptr)
            continue;
        if (strcasecmp(pilot, kPilotPairFirstName) == 0)
            ++first[player->team];
        else if (strcasecmp(pilot, kPilotPairSecondName) == 0)
            ++second[player->team];
    }
    const int other = 1 - team;
    if (second[team] == kPilotPairSize && first[other] == kPilotPairSize)
        record.CountStat(kStatSvsJ1);
    if (first[team] == kPilotPairSize && second[other] == kPilotPairSize)
        record.CountStat(kStatSvsJ2);
}

void countAllDeadStats() {
    if (!isMatchmakingConnecting())
        return;
    int count = 0;
    int deadByTeam[2] = {0, 0};
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer* player = existingPlayer(slot);
        if (player == nullptr)
            continue;
        if (!isHuman(*player) || (player->team != 0 && player->team != 1))
            return;
        ++count;
        if (player->dead)
            ++deadByTeam[player->team];
    }
    int side = 0;
    int played = 0;
    int allDead = 0;
    if (count == 4) {
        side = 2;
        played = kStatPPlay2v2m;
        allDead = kStatAllDead2v2m;
    } else if (count == 6) {
        side = 3;
        played = kStatPPlay3v3m;
        allDead = kStatAllDead3v3m;
    } else {
        return;
    }
    if (deadByTeam[0] == side && deadByTeam[1] == side) {
        CPlayer::AwardTeamStat(allDead, 0);
        CPlayer::AwardTeamStat(allDead, 1);
    } else if (deadByTeam[0] == side && deadByTeam[1] == 0) {
        CPlayer::AwardTeamStat(played, 1);
    } else if (deadByTeam[0] == 0 && deadByTeam[1] == side) {
        CPlayer::AwardTeamStat(played, 0);
    }
}

void raiseUnlockCounter(int value, const char* symbol) {
    if (symbol == nullptr)
        return;
    const int before = symGetInt(symbol);
    if (before >= value)
        return;
    symSetInt(symbol, value);
    if (before == 0) {
        int unlocks = symGetInt("CUnlock") + 1;
        if (unlocks < 1)
            unlocks = 1;
        const int most = symGetInt("CUnlockMax");
        if (unlocks > most)
            unlocks = most;
        symSetInt("CUnlock", unlocks);
    }
    consoleQueue("backend save");
}
