// Teams, alliances and the player queries over the players list and the
// outposts (see player.h).

#include <cfloat>
#include <cstdio>

#include "TavoEngine/core/tavoHash.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"

namespace {

// Exact name hashes of the staff's player names. No names are listed yet.
constexpr uint32_t kStaffNameHashes[] = {0};
constexpr int      kStaffNameCount    = 0;

// Pointer and count change only together. With a count of 0 the search in isStaffNameHash never
// reads the table, so its single 0 entry matches nothing.
const uint32_t* g_staffHashes = kStaffNameHashes;
int             g_staffCount  = kStaffNameCount;

}  // namespace

// ---------------------------------------------------------------------------
// Allies and enemies

int CPlayer::AllyCount() const {
    return GetAllies(nullptr);
}

// Bit i of allianceMask marks slot i as an ally, so the player's own slot is listed only if its
// own bit is set. With null only the count is made; otherwise the list needs room for
// kPlayingSlots entries.
int CPlayer::GetAllies(int* out) const {
    int count = 0;
    for (int i = 0; i < kPlayingSlots; ++i) {
        if (!playerExists(i) || (allianceMask & (1u << i)) == 0)
            continue;
        if (out != nullptr)
            out[count] = i;
        ++count;
    }
    return count;
}

int CPlayer::GetEnemies(int* out) const {
    int count = 0;
    for (int i = 0; i < kPlayingSlots; ++i) {
        if (i == index || !playerExists(i) || (allianceMask & (1u << i)) != 0)
            continue;
        if (out != nullptr)
            out[count] = i;
        ++count;
    }
    // The horde slot is added last, with no check that it exists or of the mask, so a playing slot
    // has at least this one enemy.
    if (index != kHordeSlot) {
        if (out != nullptr)
            out[count] = kHordeSlot;
        ++count;
    }
    return count;
}

// Goes by team, not by allianceMask, and counts this player on the minus side. Two against two
// gives 0, one against two gives 1.
int CPlayer::EnemyMinusAllyCount() const {
    int balance = 0;
    for (int i = 0; i < playerCount(); ++i) {
        if (!playerExists(i))
            continue;
        balance += playerAt(i)->team == team ? -1 : 1;
    }
    return balance;
}

int playerAlliesOf(int slot, int* out) {
    if (playerExists(slot))
        return playerAt(slot)->GetAllies(out);
    // An empty slot is its own only ally, whereas playerEnemiesOf gives 0 for it and leaves the
    // list untouched.
    if (out != nullptr)
        out[0] = slot;
    return 1;
}

int playerEnemiesOf(int slot, int* out) {
    return playerExists(slot) ? playerAt(slot)->GetEnemies(out) : 0;
}

int playerTeam(int slot) {
    return playerExists(slot) ? playerAt(slot)->team : -1;
}

// ---------------------------------------------------------------------------
// The player in the match

bool CPlayer::IsLocal() const {
    return index == netLocalPlayerIndex();
}

bool CPlayer::IsActiveInMatch() const {
    const CFortress* fortress = GetFortress();
    if (fortress == nullptr || !fortress->IsAlive())
        return false;
    // Being dead ends the player's part only with a hardcore stat above 0 or in the tutorial;
    // otherwise a living fortress is enough.
    const bool noComingBack = totalStats.hardcore > 0.0f || GameMode == kGameModeTutorial;
    return !(dead && noComingBack);
}

void CPlayer::PublishSeatSymbols(bool isAI) {
    symSetIndexedInt("P_Player%dIsAI", index, isAI ? 1 : 0);
    symSetIndexedInt("P_Player%dExists", index, exists ? 1 : 0);
    // Only a computer seat has its boost symbols cleared; those of a human seat stay as they are.
    if (!isAI)
        return;
    symSetIndexedInt("P_BoostKd%d", index, 0);
    symSetIndexedInt("P_BoostXp%d", index, 0);
    symSetIndexedInt("P_BoostYC%d", index, 0);
}

void CPlayer::CheckStaffName() {
    // Cleared first, so a missing name symbol leaves the flag false, not at its earlier value.
    staffName = false;
    char name[32];
    std::snprintf(name, sizeof(name), "P_Name%d", index);
    const char* text = symGetPtr(name);
    if (text == nullptr)
        return;
    staffName = isStaffNameHash(nameHash(text));
}

bool isStaffNameHash(uint32_t hash) {
    for (int i = 0; i < g_staffCount; ++i) {
        if (g_staffHashes[i] == hash)
            return true;
    }
    return false;
}

// The table is not copied, so it has to outlive its use. Null or a count of 0 or less brings back
// the built-in table.
void setStaffNameHashesForTest(const uint32_t* hashes, int count) {
    if (hashes == nullptr || count <= 0) {
        g_staffHashes = kStaffNameHashes;
        g_staffCount = kStaffNameCount;
        return;
    }
    g_staffHashes = hashes;
    g_staffCount = count;
}

// ---------------------------------------------------------------------------
// Outposts by team

int countTeamOutposts(int team) {
    int count = 0;
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost != nullptr && outpost->team == team)
            ++count;
    }
    return count;
}

int countTeamScoringOutposts(int team) {
    int count = 0;
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost != nullptr && outpost->team == team && !outpost->nocap)
            ++count;
    }
    return count;
}

int countScoringOutposts() {
    int count = 0;
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost != nullptr && !outpost->nocap)
            ++count;
    }
    return count;
}

// The team's own outposts all count, nocap ones included, but those of others only without nocap.
// With 2 own and 3 others, one of them nocap, the tally is 4 and the result 2.
int teamOutpostTally(int team, int& tally) {
    int own = 0;
    int others = 0;
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost == nullptr)
            continue;
        if (outpost->team == team)
            ++own;
        else if (!outpost->nocap)
            ++others;
    }
    tally = own + others;
    return own;
}

int CPlayer::TeamOutpostCount() const {
    return countTeamOutposts(team);
}

int CPlayer::TeamOutpostTally(int& tally) const {
    return teamOutpostTally(team, tally);
}

COutpost* CPlayer::NearestOwnOutpost(float& dist2) const {
    // Stays at FLT_MAX when there is no craft or no own outpost, so callers can compare it without
    // a separate check.
    dist2 = FLT_MAX;
    if (craft == nullptr)
        return nullptr;
    const Vec3 from = craft->Position();
    COutpost* best = nullptr;
    for (int i = 0; i < outpostCount(); ++i) {
        COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->team != team)
            continue;
        const float d = vec3GroundDistSq(outpost->Position(), from);
        // The strict comparison keeps the earlier outpost in the list when two are equally far.
        if (d < dist2) {
            dist2 = d;
            best = outpost;
        }
    }
    return best;
}

CPhysObj* CPlayer::NearestOwnBase(float& dist2) const {
    COutpost* outpost = NearestOwnOutpost(dist2);
    CFortress* fortress = GetFortress();
    // Here dist2 still belongs to the outpost result, or is FLT_MAX if that is null.
    if (fortress == nullptr || craft == nullptr)
        return outpost;
    const float fortressDist2 = vec3GroundDistSq(fortress->Position(), craft->Position());
    // On equal distance the outpost wins. Only when the fortress is chosen is dist2 overwritten,
    // so it matches the object returned.
    if (outpost != nullptr && dist2 <= fortressDist2)
        return outpost;
    dist2 = fortressDist2;
    return fortress;
}
