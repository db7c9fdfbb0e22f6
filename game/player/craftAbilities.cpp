// Craft abilities: the kind tables, the wait countdown and the three entry
// points that dispatch by kind (craftAbilities.h has the rules).

#include "game/player/craftAbilities.h"

#include <cstdint>
#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

namespace {

// In kind order: the index is the kind.
const char* const kAbilityKindNames[] = {
    "Sword", "Missiles", "AirToAir", "EMP", "Bomb", "Capture", "Cloak",
    "Shield", "ChargeShot", "HealArea", "HealBeam", "Blink", "GunSpray",
};
// The index is the kind here too, "Lifter" 0 to "GndSpeed" 6, so inserting or reordering names
// changes the kind that a definition's slot name turns into.
const char* const kPassiveKindNames[] = {
    "Lifter", "Phalanx", "Guns", "Armor", "SpinUp", "Abduct", "GndSpeed",
};

// Taking the array by reference lets the compiler deduce its length, so a table can grow without a
// count to keep in step. The comparison is exact, and an empty name simply matches nothing.
template <size_t N>
int kindIn(const char* const (&names)[N], const char* name) {
    if (name == nullptr)
        return -1;
    for (size_t i = 0; i < N; ++i) {
        if (std::strcmp(names[i], name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

// A craft that has no control block yet counts as the primary one.
bool isSecond(const CVarnTitan& craft) {
    return craft.control != nullptr && craft.control->isSecondCraft != 0;
}

// Plays `animation` on the instance's switch channel at the switch weight,
// with no weight ramp; nothing without an instance or an animation.
void playSwitchAnimation(CModelInstance* instance, CAnimation* animation, int playMode) {
    if (instance == nullptr || animation == nullptr)
        return;
    instance->PlayAnim(animation, playMode, kSpecialSwitchChannel);
    AnimChannel* channel = instance->Channel(kSpecialSwitchChannel);
    if (channel == nullptr)
        return;
    channel->weight.frozen = 0;
    // Starting and ending at the same weight over zero seconds puts the animation at full weight
    // at once. The frozen flag is cleared first, and the blend-out is set to zero as well.
    channel->weight.Start(kSpecialSwitchWeight, kSpecialSwitchWeight, 0.0f);
    channel->blendOutTime = 0.0f;
}

}  // namespace

int abilityKindByName(const char* name) {
    return kindIn(kAbilityKindNames, name);
}

int passiveKindByName(const char* name) {
    return kindIn(kPassiveKindNames, name);
}

const char* abilityKindName(int kind) {
    constexpr int count = static_cast<int>(sizeof(kAbilityKindNames) / sizeof(kAbilityKindNames[0]));
    return kind >= 0 && kind < count ? kAbilityKindNames[kind] : "";
}

int passiveKindAtSlot(const std::vector<std::string>& slotNames, int slot) {
    // The negative test comes first, since the cast to size_t would turn -1 into a huge index.
    if (slot < 0 || static_cast<size_t>(slot) >= slotNames.size())
        return -1;
    return passiveKindByName(slotNames[static_cast<size_t>(slot)].c_str());
}

// ---------------------------------------------------------------------------
// Switching

void CVarnTitan::SetAbilityActive(bool on) {
    const uint8_t wanted = on ? 1 : 0;
    if (specialActive == wanted || transforming != 0)
        return;
    // The waits hold back switching off as well as on, and the request is dropped, not queued: the
    // caller has to ask again.
    if (abilityCooldown > 0.0f || specialLeaveTimer > 0.0f || specialEnterTimer > 0.0f)
        return;
    // This path clears the flag directly, without the kind's switch operation or an animation.
    // Switching off an inactive craft does not take it unless the level is 0, so that still runs
    // the kind's own off switch.
    if (SpecialAbilityLevel() == 0 || (on && IsInactive())) {
        specialActive = 0;
        return;
    }

    // Starts as false so that a kind without a case, such as "Capture", ends up as refused and
    // leaves the state alone.
    bool accepted = false;
    switch (FormAbility()) {
    case kAbilitySword:
        accepted = SetSwordActive(on);
        break;
    case kAbilityMissiles:
    case kAbilityAirToAir:
    case kAbilityEMP:
    case kAbilityBomb:
    case kAbilityGunSpray:
        accepted = SetWeaponSpecialActive(on);
        break;
    case kAbilityCloak:
        accepted = SetCloakActive(on);
        break;
    case kAbilityShield:
        accepted = SetShieldActive(on);
        break;
    case kAbilityChargeShot:
        accepted = SetChargeShotActive(on);
        break;
    case kAbilityHealArea:
        accepted = SetHealAreaActive(on);
        break;
    case kAbilityHealBeam:
        accepted = SetHealBeamActive(on);
        break;
    case kAbilityBlink:
        accepted = SetBlinkActive(on);
        break;
    default:   // "Capture" and no kind: nothing to switch
        break;
    }
    if (!accepted)
        return;

    // Written only after the kind's switch agreed, so during that call `specialActive` still holds
    // the old state.
    specialActive = wanted;
    const int playMode = on ? kPlayStopAndHold : kPlayOnce;
    // The flying form's animation is looked up by name in the owner's definition, the walking
    // form's comes from the craft's own table. Without an owner only the animation is skipped; the
    // switch above stands.
    if (flying != 0) {
        if (owner == nullptr)
            return;
        const std::string& name = on ? owner->def.AirSpecialOnAnim : owner->def.AirSpecialOffAnim;
        if (!name.empty())
            playSwitchAnimation(airInstance, getAnimation(name.c_str()), playMode);
    } else {
        playSwitchAnimation(groundInstance, anims[on ? kAnimGndSpecialOn : kAnimGndSpecialOff], playMode);
    }
}

// ---------------------------------------------------------------------------
// The tick

void CVarnTitan::TickWaitTimers(float dt) {
    TickSpecialWait(dt, nullptr, nullptr);
}

void CVarnTitan::AbilityTick(float dt) {
    // Cleared before the dispatch, so the kind's tick below already sees no cooldown on an
    // inactive craft.
    if (IsInactive())
        abilityCooldown = 0.0f;

    switch (FormAbility()) {
    case kAbilitySword:      SwordTick(dt); break;
    case kAbilityMissiles:   MissilesTick(dt); break;
    case kAbilityAirToAir:   AirToAirTick(dt); break;
    case kAbilityEMP:        EMPTick(dt); break;
    case kAbilityBomb:       BombTick(dt); break;
    case kAbilityCloak:      CloakTick(dt); break;
    case kAbilityShield:     ShieldTick(dt); break;
    case kAbilityChargeShot: ChargeShotTick(dt); break;
    case kAbilityGunSpray:   GunSprayTick(dt); break;
    case kAbilityCapture:
    case kAbilityHealArea:
    case kAbilityHealBeam:
    case kAbilityBlink:      TickWaitTimers(dt); break;
    default:                 break;
    }

    // The other form's special in the background: its HUD cooldown stays
    // up while the craft is in this form.
    const int other = flying != 0 ? groundSpecialKind : airSpecialKind;
    if (other == kAbilityCloak) {
        UpdateCloakHud();
    } else if (other == kAbilityAirToAir && !isSecond(*this) && owner != nullptr) {
        hudSetAbilityCooldown(owner->index, 0, static_cast<uint32_t>(lastAirToAirFrame), kAirToAirReloadTicks);
    }
}

// ---------------------------------------------------------------------------
// Fire

void CVarnTitan::AbilityFire(bool pressed) {
    // Only the sword looks at `pressed`. The heal kinds and blink run their fire operation on a
    // call with false too, so a caller must not treat that as doing nothing.
    switch (FormAbility()) {
    case kAbilitySword:
        if (pressed)
            SwordAttack();
        break;
    case kAbilityHealArea:
        if (!isSecond(*this))
            HealAreaFire();
        break;
    case kAbilityHealBeam:
        // The idle time restarts on both crafts, which is why it stands before the second-craft
        // test; only the primary goes on to fire the beam.
        idleTime = 0.0f;
        if (!isSecond(*this))
            HealBeamFire();
        break;
    case kAbilityBlink:
        FireBlink();
        break;
    default:
        break;
    }
}
