#pragma once
// A player's kill streak: the kills of its craft in the current chain and
// since the craft was last lost, and the announcer's calls for them.
//
// Counting a kill (`OnKill`):
//   1. the match's first kill announces "FirstBlood" (the first-blood count
//      is shared by every player and cleared when a match starts,
//      `resetFirstBlood`);
//   2. the kills of this life grow by one;
//   3. a kill less than 1200 ticks (20 s) after the last one continues the
//      chain and announces "DoubleKill" as its second and "TripleKill" as its
//      third kill (later ones nothing); otherwise it starts a new chain;
//   4. the tick is kept;
//   5. the 4th, 6th, 8th and 16th kill of a life announce "Rampage",
//      "Dominating", "Godlike" and "Unstoppable".
// Announcements are heard only for the watched player: each is the queued
// console line "announce <name>". The ticks are the lockstep tick counter,
// so every client counts alike; only the announcements differ.
//
// Main thread only.

#include <cstdint>

struct CKillStreak {
    int      ownerSlot    = -1;
    int32_t  multiKills   = 0;      // kills in the current chain, 0 none
    int32_t  lifeKills    = 0;      // kills since the craft was last lost
    uint32_t lastKillTick = 0;

    void OnKill(uint32_t tick);
    void OnCraftLost();             // the chain, the life's kills and the tick back to 0
    void Announce(const char* name) const;
};

constexpr uint32_t kKillChainTicks = 1200;

void resetFirstBlood();
int  firstBloodCount();
