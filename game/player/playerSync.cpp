// The players' share of the sync checksum: the player's part and the
// control block's (game/player/player.h and craftControl.h give the order).

#include "TavoEngine/core/tavoHash.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"

namespace {

void appendFloat(float value, uint32_t& state, bool& parity) {
    nameHashAppendFloat(value, state, parity);
}

void appendInt(int32_t value, uint32_t& state, bool& parity) {
    nameHashAppendU32(static_cast<uint32_t>(value), state, parity);
}

// A vector goes in as its twelve bytes, little-endian floats, in one piece.
void appendVec3(const Vec3& value, uint32_t& state, bool& parity) {
    nameHashAppendFloat3(value.x, value.y, value.z, state, parity);
}

}  // namespace

void CCraftControl::AddToSyncHash(uint32_t& state, bool& parity) const {
    appendFloat(fho, state, parity);
    appendFloat(smoothedFho, state, parity);
    appendFloat(unusedZero, state, parity);
    appendFloat(walkBlend, state, parity);
    appendFloat(cameraBlend, state, parity);
    appendFloat(transformTimer, state, parity);
    appendFloat(fuelDemand, state, parity);
    appendInt(transformLock, state, parity);
    appendFloat(actionCooldown, state, parity);
    appendVec3(autoMoveVector, state, parity);
    appendVec3(viewDirection, state, parity);
    appendFloat(energy, state, parity);
    appendInt(rechargeTicks, state, parity);
    appendInt(lastRechargeFrame, state, parity);
    appendInt(lastInputFrame, state, parity);
    appendInt(specialTiming, state, parity);
    appendFloat(fireCooldown, state, parity);
    appendFloat(fireHoldTime, state, parity);
    nameHashAppendU32(gunSide, state, parity);
    appendInt(eventValue, state, parity);
    appendFloat(preRespawnDelay, state, parity);
    appendFloat(respawnCountdown, state, parity);
    appendFloat(autoRepairTimer, state, parity);
    appendFloat(moveStickX, state, parity);
    appendFloat(moveStickY, state, parity);
    appendFloat(aimStickX, state, parity);
    appendFloat(aimStickY, state, parity);
    appendFloat(lockOnDirection[0], state, parity);
    appendFloat(lockOnDirection[1], state, parity);
    nameHashAppendU8(moveActive, state, parity);
    nameHashAppendU8(aimActive, state, parity);
    appendInt(blinkEndFrame, state, parity);
    nameHashAppendU32(blinkCooldown, state, parity);
    nameHashAppendU8(autoInjected, state, parity);
    nameHashAppendU8(fireHeld, state, parity);
    nameHashAppendU8(fireHeldPrev, state, parity);
    nameHashAppendU8(recycling, state, parity);
    nameHashAppendU8(selfDestructArmed, state, parity);
    nameHashAppendU8(specialHeld, state, parity);
    nameHashAppendU8(lockOnAim, state, parity);
    nameHashAppendU8(lockHold, state, parity);
    nameHashAppendU32(specialHeldNext, state, parity);
}

void CPlayer::AddToSyncHash(uint32_t& state, bool& parity) const {
    if (!exists)
        return;
    // A player between its set-up and its craft's spawn has no craft yet:
    // no craft bytes, and nothing read through a missing craft.
    if (const CVarnTitan* primary = craft) {
        for (const float value : primary->worldMatrix.m)
            appendFloat(value, state, parity);
        primary->AddToSyncHash(state, parity);
    }
    nameHashAppendU8(dead ? 1 : 0, state, parity);
    nameHashAppendU8(aiController != nullptr ? 1 : 0, state, parity);
    control[0].AddToSyncHash(state, parity);
    abilities.AddToChecksum(state, parity);
    appendFloat(hullPoints, state, parity);
    appendInt(credits, state, parity);
    appendFloat(recycleTimer, state, parity);
    appendFloat(selfDestructTimer, state, parity);
    nameHashAppendU8(patrolDrawing ? 1 : 0, state, parity);
    // The guardians' orbit (where they stand and whether they are hidden)
    // gates their fire and places the damage they take.
    for (const CObjectRef<CUnit>& ref : guardians) {
        if (const CUnit* guardian = ref.Get()) {
            appendVec3(guardian->guardianPos, state, parity);
            nameHashAppendU8(guardian->guardianState, state, parity);
        }
    }
    // The build queue: what is bought and how far each build has come.
    for (const CBuildEntry& entry : buildQueue) {
        appendInt(entry.typeId, state, parity);
        appendFloat(entry.remaining, state, parity);
    }
}
