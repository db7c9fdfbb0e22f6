#include "game/player/player.h"

#include <algorithm>
#include <cstdio>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "game/online/netClient.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/ai/aiController.h"
#include "game/ai/aiInfo.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/match/tutorial.h"
#include "game/player/playerNet.h"
#include "game/units/fortress.h"

namespace {

struct SPlayersState {
    std::vector<CPlayer*> players;
    // Players taken off the list whose crafts still wait in the deferred
    // deletion: a craft reads its owner until it is freed, so the owner
    // goes with the last of them (`releaseRetiredPlayer`).
    std::vector<CPlayer*> retired;
    float                 idleLimit = kDefaultIdleLimit;
    SSelectionRingState   selection;
    int                   creeps[kMaxPlayerSlots]   = {};
};

SPlayersState& state() {
    static SPlayersState s;
    return s;
}

// An invalid slot in Survival: the horde's side.
constexpr uint32_t kSurvivalOutsiderMask = ~0x3Fu;   // -64
constexpr int      kSurvivalOutsiderTeam = 1;

}  // namespace

// ---------------------------------------------------------------------------
// AbilityState

void AbilityState::Clear() {
    pointsAvailable = 0;
    pointsSpent = 0;
    for (int i = 0; i < kAbilities; ++i) {
        level[i] = 0;
        maxLevel[i] = 0;
    }
}

void AbilityState::AddToChecksum(uint32_t& state, bool& parity) const {
    nameHashAppendU32(static_cast<uint32_t>(pointsAvailable), state, parity);
    for (int i = 0; i < kAbilities; ++i) {
        nameHashAppendU32(static_cast<uint32_t>(level[i]), state, parity);
        nameHashAppendU32(static_cast<uint32_t>(maxLevel[i]), state, parity);
    }
}

// ---------------------------------------------------------------------------
// CPlayer

int CPlayer::MaxGuardians() const {
    int guardiansAllowed = record.LevelValueInt(def.LvlGuardians);
    const int slot = def.AbilityGuardianUpgradeSlot;
    if (slot >= 0 && slot < AbilityState::kAbilities)
        guardiansAllowed += abilities.level[slot];
    return guardiansAllowed;
}

float* CPlayer::TeamSharedBlock() {
    if (team >= 0 && team < playerCount() && playerAt(team)->exists)
        return &playerAt(team)->power;
    return &power;
}

const float* CPlayer::TeamSharedBlock() const {
    return const_cast<CPlayer*>(this)->TeamSharedBlock();
}

CFortress* CPlayer::GetFortress() const {
    return fortressOfTeam(team);
}

bool CPlayer::IsFortressStanding() const {
    const CFortress* fortress = GetFortress();
    return fortress == nullptr || fortress->IsAlive();
}

bool CPlayer::IsIdle() const {
    return inactiveTime >= playerIdleLimit();
}

void CPlayer::SetExists(bool flag) {
    exists = flag;
    symSetIndexedInt("P_Player%dExists", index, flag ? 1 : 0);
}

void CPlayer::ResetMatchState() {
    ClearAI();
    credits = 0;
    abilities.Clear();
    abilities.flags[0] = abilities.flags[1] = false;
    dead = false;
    inactiveTime = 0.0f;
    remoteState = false;
    buildQueue.clear();
    missCount = 0;
    aiCommandsTaken = 0;
    power = powerMaxShown = powerRate = powerGenShown = powerGen = powerOutShown = powerOut = 0.0f;
    powerMax = 1500.0f;
}

bool CPlayer::ClearAI() {
    if (aiController == nullptr && aiSettings == nullptr)
        return false;
    setPadInUse(index, false);
    // The controller reads the tunables: it goes first.
    delete aiController;
    aiController = nullptr;
    delete aiSettings;
    aiSettings = nullptr;
    computerPlayer = false;
    PublishSeatSymbols(false);
    return true;
}

// ---------------------------------------------------------------------------
// The players list

int playerCount() {
    return static_cast<int>(state().players.size());
}

CPlayer* playerAt(int slot) {
    return slot >= 0 && slot < playerCount() ? state().players[static_cast<size_t>(slot)] : nullptr;
}

bool playerExists(int slot) {
    return slot >= 0 && slot < playerCount() && playerAt(slot)->exists;
}

CPlayer* createPlayer() {
    // The player reads its index from the list's length while it is set up.
    auto* player = new CPlayer();
    state().players.push_back(player);
    return player;
}

void ensurePlayerCount(int slot) {
    while (slot >= 0 && slot < kMaxPlayerSlots && playerCount() <= slot)
        createPlayer();
}

// Kills the craft now and frees it at the end of the frame; the reference
// forgets it at once.
static void destroyCraftDeferred(CObjectRef<CVarnTitan>& craft) {
    if (craft != nullptr && !craft->IsDead())
        destroyPlacedObject(craft);
    craft = nullptr;
}

static bool ownsACraft(const CPlayer* player) {
    for (const CVarnTitan* craft : craftList())
        if (craft->owner == player)
            return true;
    return false;
}

void destroyAllPlayers() {
    for (CPlayer* player : state().players) {
        destroyCraftDeferred(player->craft);
        destroyCraftDeferred(player->secondCraft);
        // A craft killed now (or earlier) is freed only by a later delete
        // pass, and it reads its owner until then.
        if (ownsACraft(player))
            state().retired.push_back(player);
        else
            delete player;
    }
    state().players.clear();
    state().selection = SSelectionRingState();
    for (int i = 0; i < kMaxPlayerSlots; ++i) {
        state().creeps[i] = 0;
    }
}

void releaseRetiredPlayer(const CPlayer* player) {
    std::vector<CPlayer*>& retired = state().retired;
    const auto it = std::find(retired.begin(), retired.end(), player);
    if (it == retired.end() || ownsACraft(player))
        return;
    CPlayer* gone = *it;
    retired.erase(it);
    delete gone;
}

int retiredPlayerCount() {
    return static_cast<int>(state().retired.size());
}

bool playerAllianceInfo(int slot, uint32_t& allianceMask, int& team) {
    if (slot >= 0 && slot < playerCount()) {
        allianceMask = playerAt(slot)->allianceMask;
        team = playerAt(slot)->team;
        return true;
    }
    if (GameMode == kGameModeSurvival) {
        allianceMask = kSurvivalOutsiderMask;
        team = kSurvivalOutsiderTeam;
        return true;
    }
    return false;
}

bool playerIsLocalOrActive(int slot) {
    if (slot == netLocalPlayerIndex())
        return true;
    return playerExists(slot) && (playerAt(slot)->allianceMask & (1u << slot)) != 0;
}

float playerIdleLimit() {
    return state().idleLimit;
}

void setPlayerIdleLimit(float seconds) {
    state().idleLimit = seconds;
}

// ---------------------------------------------------------------------------
// Per tick and per frame

void resetAllPlayerInputs() {
    for (CPlayer* player : state().players)
        player->input.ClearHeld();
}

void readReplayCommands() {
    // While a replay plays, the tick's recorded records go to the players'
    // queues; once its last tick has been read (or it turns out damaged)
    // the stream is closed and the game object ends the playback.
    if (!replayIsReading())
        return;
    if (!replayReadTickToPlayers()) {
        if (CGameAppBase* app = getGameApp())
            app->EndReplay();
    }
}

void replayWriteEnd() {
    replayWriteTickEnd();
}

SSelectionRingState& selectionRingState() {
    return state().selection;
}

int creepCount(int slot) {
    return slot >= 0 && slot < kMaxPlayerSlots ? state().creeps[slot] : 0;
}

void setCreepCount(int slot, int count) {
    if (slot < 0 || slot >= kMaxPlayerSlots)
        return;
    state().creeps[slot] = count;
}
