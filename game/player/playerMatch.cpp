/*
 * Builds and destroys the players' crafts and switches the match on and off, working on the player
 * slots and the global match flags. spawnPlayerCraft turns a player's craft definition into a
 * physics body, links the craft to its player and hands it to RespawnCraft. setMatchActive
 * compares the new flag with the stored one, so the per-match resets run only on a change. The
 * slot loops visit existing and absent players alike, so code added to them must test the exists
 * flag where it matters.
 */
#include "game/player/playerMatch.h"

#include <strings.h>

#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/frontend/matchHud.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/killStreak.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/playerHudServices.h"
#include "game/player/playerRecord.h"

namespace {

constexpr float kCraftMass = 20.0f;

// Takes the player's own reference, so clearing it unlinks the craft and lets spawnPlayerCraft
// fill the slot again. A craft already dead is not destroyed a second time, only unlinked.
void destroyCraft(CObjectRef<CVarnTitan>& craft) {
    if (craft != nullptr && craft->IsAlive() && !craft->IsDead())
        destroyPlacedObject(craft);
    craft = nullptr;
}

bool inPrimaryWorld(const CVarnTitan* craft) {
    return craft != nullptr && !craft->IsSecondary();
}

}  // namespace

CVarnTitan* spawnPlayerCraft(const Vec3& position, int slot, bool second) {
    if (!playerExists(slot))
        return nullptr;
    CPlayer& player = *playerAt(slot);
    if ((second ? player.secondCraft : player.craft) != nullptr)
        return nullptr;
    const CVarnDef& def = player.def;

    CPhysBodyDesc desc;
    desc.angularDamping = def.ShipAngularDamping;
    desc.linearDamping  = def.ShipLinearDamping;
    desc.mass           = kCraftMass;
    for (const std::string& shape : def.AirCollisionDef)
        desc.AddShape(shape.c_str(), def.VehicleScale);
    desc.group    = physGroupIndexByName(player.CraftObjectName());
    desc.material = physMaterialByName(def.ShipPhysMaterial.c_str());
    desc.transform = levelCameraYaw(0) != 0.0f ? levelCameraRotation(0) : matIdentity();
    // The position goes in after the rotation, because the assignment above replaces the whole
    // matrix, including elements 12 to 14.
    desc.transform.m[12] = position.x;
    desc.transform.m[13] = position.y;
    desc.transform.m[14] = position.z;
    desc.noGravity        = 1;
    desc.neverSleep       = 1;
    desc.inPrimaryWorld   = second ? 0 : 1;
    desc.inSecondaryWorld = second ? 1 : 0;

    auto* craft = new CVarnTitan(&player, second);   // owned by the world's object lists
    // Craft and bodies both start from desc.transform, so it must be complete by this point.
    craft->ResetTransform(&desc.transform);
    craft->RegisterPhysicsSync();
    physCreateBodies(desc, craft);
    if (!second) {
        player.SetPrimaryCraft(craft);
        player.aiStartPosition = position;
    } else {
        player.SetSecondCraft(craft);
        // The pair is registered in both directions, one call for each craft.
        physIgnoreCollisionsWith(craft, player.craft);
        physIgnoreCollisionsWith(player.craft, craft);
    }
    player.RespawnCraft(craft, false);
    return craft;
}

void setMatchActive(bool inGameFlag, bool realMatch) {
    // Repeating the current flag skips these resets, so a second activation during a match keeps
    // the economy and first blood.
    if (inGameFlag != inGame) {
        matchOver = false;
        // The match-wide economy, the match's one-time notices and its
        // first blood start afresh; every craft has its object id.
        resetMatchEconomy();
        resetDesyncAnnounced();
        for (int slot = 0; slot < playerCount(); ++slot) {
            if (CVarnTitan* craft = playerAt(slot)->craft)
                craft->EnsureObjectId();
        }
        // A missing "h_game" counts as on: the game's defaults set it to 0.
        setDoubleRewards(inGameFlag && symIsTrue("h_game"));
        if (!inGameFlag)
            clearArmySaleSymbols();
        resetFirstBlood();
    }
    // Stands outside the change test, so each inactive call resets the players, even if the match
    // was already off.
    if (!inGameFlag) {
        // What a player earned and a computer player's mind belong to their
        // match: the next match starts them afresh, as every other client
        // does.
        for (int slot = 0; slot < playerCount(); ++slot)
            playerAt(slot)->ResetMatchState();
    }
    // Stored only now, since the comparison at the top needs the old value.
    inGame = inGameFlag;
    inRealMatch = realMatch;
    if (inGameFlag)
        matchClockActivate();
}

void dropPlayersWithoutCraft() {
    for (int slot = 0; slot < playerCount(); ++slot) {
        CPlayer& player = *playerAt(slot);
        // Only the primary craft counts here; a second craft alone does not keep the player.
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

int primaryWorldCraftCount() {
    int count = 0;
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer& player = *playerAt(slot);
        count += inPrimaryWorld(player.craft) ? 1 : 0;
        count += inPrimaryWorld(player.secondCraft) ? 1 : 0;
    }
    return count;
}

void trimTrailingUMarker(std::string& unitName, const char* symbol) {
    if (!isNetGame() || unitName.empty() || unitName.back() != 'U')
        return;
    const char* netMode = symGetPtr("NetMode");
    // The mode is compared without regard to case, so "COOP" also keeps the marker. A missing
    // "NetMode" does not, and the decision falls to "u_game".
    if (netMode != nullptr && (strcasecmp(netMode, "coop") == 0 || strcasecmp(netMode, "pve") == 0))
        return;
    if (symIsTrue("u_game"))
        return;
    // One letter is cut per call: "TankUU" becomes "TankU".
    unitName.pop_back();
    if (symbol != nullptr && symbol[0] != '\0')
        symSetStr(symbol, unitName);
}
