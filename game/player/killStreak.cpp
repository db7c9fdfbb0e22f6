/*
 * Counts kills per player and, in one counter shared by all players, for the whole match, and
 * queues an announcer line when a count reaches a set value. Counting goes on whoever is watched;
 * only `Announce` checks that, so the counts stay alike on every client.
 */
#include "game/player/killStreak.h"

#include <string>

#include "TavoEngine/util/tavoPendingCmd.h"
#include "game/match/matchState.h"

namespace {

int g_firstBlood = 0;

}  // namespace

void resetFirstBlood() {
    g_firstBlood = 0;
}

int firstBloodCount() {
    return g_firstBlood;
}

void CKillStreak::Announce(const char* name) const {
    if (ownerSlot != watchedPlayer || name == nullptr) return;
    consoleQueue((std::string("announce ") + name).c_str());
}

void CKillStreak::OnKill(uint32_t tick) {
    if (g_firstBlood == 0) Announce("FirstBlood");
    ++g_firstBlood;
    ++lifeKills;
    // The `multiKills` test keeps a first kill before tick 1200 from passing as a chain with
    // `lastKillTick` 0. After a kill at tick 1000, one at 2199 continues the chain and one at 2200
    // starts a new one.
    if (multiKills != 0 && tick < lastKillTick + kKillChainTicks) {
        ++multiKills;
        if (multiKills == 2) Announce("DoubleKill");
        else if (multiKills == 3) Announce("TripleKill");
    } else {
        multiKills = 1;
    }
    lastKillTick = tick;
    switch (lifeKills) {
        case 4: Announce("Rampage"); break;
        case 6: Announce("Dominating"); break;
        case 8: Announce("Godlike"); break;
        case 16: Announce("Unstoppable"); break;
        default: break;
    }
}

void CKillStreak::OnCraftLost() {
    multiKills   = 0;
    lifeKills    = 0;
    lastKillTick = 0;
}
