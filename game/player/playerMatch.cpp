#include "game/player/playerMatch.h"

#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/matchHud.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/killStreak.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"

namespace {

void destroyCraft(CObjectRef<CVarnTitan>& craft) {
    if (craft != nullptr && craft->IsAlive() && !craft->IsDead())
        destroyPlacedObject(craft);
    craft = nullptr;
}

bool inPrimaryWorld(const CVarnTitan* craft) {
    return craft != nullptr && !craft->IsSecondary();
}

}  // namespace

void spawnPlayerCraft(const CPlayerStart& start, int slot, bool second) {
    if (slot < 0 || slot >= kMaxPlayerSlots)
        return;
    ensurePlayerCount(slot);
    CPlayer& player = *playerAt(slot);
    CObjectRef<CVarnTitan>& craft = second ? player.secondCraft : player.craft;
    destroyCraft(craft);
    craft = new CVarnTitan(&player, second);   // owned by the world's object lists
    craft->SetPosition(start.position);
    if (!second)
        player.aiStartPosition = start.position;
    player.SetExists(true);
}

void setMatchActive(bool inGameFlag, bool realMatch) {
    if (inGameFlag != inGame) {
        matchOver = false;
        // The match's one-time notices and its first blood start afresh.
        resetDesyncAnnounced();
        resetFirstBlood();
    }
    if (!inGameFlag) {
        // What a player earned and a computer player's mind belong to their
        // match: the next match starts them afresh, as every other client
        // does.
        for (int slot = 0; slot < playerCount(); ++slot)
            playerAt(slot)->ResetMatchState();
    }
    inGame = inGameFlag;
    inRealMatch = realMatch;
    if (inGameFlag)
        matchClockActivate();
}

void dropPlayersWithoutCraft() {
    for (int slot = 0; slot < playerCount(); ++slot) {
        CPlayer& player = *playerAt(slot);
        if (player.exists && player.craft == nullptr)
            player.SetExists(false);
    }
}

void playersDestroyCrafts() {
    for (int slot = 0; slot < playerCount(); ++slot) {
        destroyCraft(playerAt(slot)->craft);
        destroyCraft(playerAt(slot)->secondCraft);
    }
}

void updateAllPlayers(float dt) {
    matchStateUpdate(dt);
    for (int slot = 0; slot < playerCount(); ++slot) {
        CPlayer& player = *playerAt(slot);
        if (!player.exists)
            continue;
        player.AITick(dt);   // computer players only
        player.inactiveTime += dt;
    }
}

void playerAddToSyncHash(const CPlayer& player, uint32_t& state, bool& parity) {
    if (!player.exists)
        return;
    if (const CVarnTitan* craft = player.craft) {
        for (const float value : craft->worldMatrix.m) {
            uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof(bits));
            nameHashAppendU32(bits, state, parity);
        }
    }
    nameHashAppendU8(player.dead ? 1 : 0, state, parity);
    nameHashAppendU8(player.computerPlayer ? 1 : 0, state, parity);
    nameHashAppendU32(static_cast<uint32_t>(player.credits), state, parity);
    player.abilities.AddToChecksum(state, parity);
}

int primaryWorldCraftCount() {
    int count = 0;
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer& player = *playerAt(slot);
        count += inPrimaryWorld(player.craft) ? 1 : 0;
        count += inPrimaryWorld(player.secondCraft) ? 1 : 0;
    }
    return count;
}

void trimTrailingUMarker(std::string& unitName) {
    if (isNetGame() && !unitName.empty() && unitName.back() == 'U')
        unitName.pop_back();
}
