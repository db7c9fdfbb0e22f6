// The craft's per-tick update and its small event emitters: the named
// animation events (footsteps, melee blows, the charged shot), falls, the
// activated ability, the missile-lock alert, the air sound loops, the
// preview placement, and the per-frame follow-up (varnTitan.h).
//
// The named events come from the walking instance's queued words: sim
// events (melee, "sfire") are collected only by an instance whose named-
// event switch is on, vis events (footsteps) only by one whose effect
// switch is on, so a hidden primary deals the blows and a shown craft plays
// the steps, on every client alike.

#include <cstdlib>
#include <cstring>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "game/online/netClient.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/tutorial.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/splashDamage.h"

namespace {

// Charged again on each tick whose Update still finds the craft at or under the kill plane, or
// unsupported for too long.
constexpr float kFallDamage            = 20.0f;
constexpr int   kFallDamageKind        = -1;      // the kill plane and long falls
constexpr float kUnsupportedFallTime   = 1.2f;    // seconds without support before a fall hurts
constexpr int   kMeleeKindFist         = 12;
constexpr int   kMeleeKindSword        = 11;
constexpr float kMeleeDamageHeight     = 0.4f;    // over the craft's feet
// Length of the step that carries a sword blow's damage point away from the craft; fist blows pass
// 0 and keep theirs.
constexpr float kSwordPush             = 2.0f;
constexpr int   kMissileLockHoldTicks  = 4;       // start fired up to lock + 4, stop at lock + 5
constexpr int   kRepairSoundSlot       = 3;
constexpr float kRepairSoundFade       = 0.25f;
constexpr int   kRepairSoundFrames     = 4;
constexpr float kDefaultMinFreq        = 0.5f;
constexpr float kDefaultMaxFreq        = 1.5f;

// One air loop's tuning, gathered from the definition.
struct SAirLoopDef {
    // The strings are borrowed from the craft definition, so a value of this type must not outlive
    // the CVarnDef it was made from.
    const std::string* sound;
    int                minVol;
    int                maxVol;
    float              minFreq;
    float              maxFreq;
    const std::string* input;
    float              slewRate;
};

// Index 2, and any other value, lands in the default case; both callers loop over 0 to 2.
SAirLoopDef airLoopDef(const CVarnDef& def, int i) {
    switch (i) {
    case 0:
        return {&def.AirAudioLoop1, def.AirAudioLoop1_MinVol, def.AirAudioLoop1_MaxVol, def.AirAudioLoop1_MinFreq,
                def.AirAudioLoop1_MaxFreq, &def.AirAudioLoop1_Input, def.AirAudioLoop1_SlewRate};
    case 1:
        return {&def.AirAudioLoop2, def.AirAudioLoop2_MinVol, def.AirAudioLoop2_MaxVol, def.AirAudioLoop2_MinFreq,
                def.AirAudioLoop2_MaxFreq, &def.AirAudioLoop2_Input, def.AirAudioLoop2_SlewRate};
    default:
        return {&def.AirAudioLoop3, def.AirAudioLoop3_MinVol, def.AirAudioLoop3_MaxVol, def.AirAudioLoop3_MinFreq,
                def.AirAudioLoop3_MaxFreq, &def.AirAudioLoop3_Input, def.AirAudioLoop3_SlewRate};
    }
}

MeleeBlowObserver g_meleeObserver = nullptr;
void*             g_meleeContext  = nullptr;

// No application object counts as no running match, which silences the air loops.
bool matchRunning() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsMatchRunning();
}

}  // namespace

// One observer at a time: a new one replaces the last, and null turns the reports off. MeleeImpact
// hands the context back unchanged.
void setMeleeBlowObserver(MeleeBlowObserver observer, void* context) {
    g_meleeObserver = observer;
    g_meleeContext = context;
}

// Takes the seventh character of a melee word: "lmelee3" gives '3', so 0.33 of the damage, and a
// bare "lmelee" gives 1. A negative result is no damage factor: MeleeImpact deals full damage and
// uses its size as the blow's cooldown, so 'G' means full damage with a cooldown of 0.3.
float meleeStrength(char c) {
    switch (c) {
    case '2': return 0.5f;
    case '3': return 0.33f;
    case '4': return 0.25f;
    case '5': return 0.2f;
    case 'G': return -0.3f;
    case 'g': return -0.2f;
    default:  return 1.0f;
    }
}

// Moves a fixed share of the remaining gap per call, without regard to dt, so the tuning depends
// on the tick rate. With a slew rate of 0.1 and an input of 1, the level goes 0, 0.1, 0.19.
float airLoopLevelStep(float level, float input, float slewRate) {
    return level + (input - level) * slewRate;
}

// Volumes are given in percent: 20 and 80 at level 0.5 give 0.5. Two negative volumes mean a
// constant full volume, whatever the level.
void airLoopVolumeAndFrequency(int minVol, int maxVol, float minFreq, float maxFreq, float level, float& volume,
                               float& frequency) {
    if (minVol < 0 && maxVol < 0)
        volume = 1.0f;
    else
        volume = (static_cast<float>(maxVol - minVol) * level + static_cast<float>(minVol)) * 0.01f;
    // A definition that gives no frequency range plays between 0.5 and 1.5.
    const float low = minFreq != 0.0f ? minFreq : kDefaultMinFreq;
    // Each end falls back on its own, so a definition may give just one of them and keep the
    // default for the other.
    const float high = maxFreq != 0.0f ? maxFreq : kDefaultMaxFreq;
    frequency = (high - low) * level + low;
    // Matters only when the level lies outside 0 to 1; inside that range the blend already stays
    // between the two ends.
    if (frequency < low)
        frequency = low;
    if (frequency > high)
        frequency = high;
}

// ---------------------------------------------------------------------------
// Small event emitters

void CVarnTitan::SetFiringEvent(bool on) {
    if (control != nullptr && control->hasSecondCraft)
        return;   // a hidden primary: the shown craft fires the events
    const uint8_t value = on ? 1 : 0;
    // Only a change sends an event, so this can be called every tick with the current state.
    if (value == firingEventOn)
        return;
    if (flying)
        Trigger(on ? "AirFiringStart" : "AirFiringStop", nullptr);
    else
        Trigger(on ? "GroundFiringStart" : "GroundFiringStop", nullptr);
    firingEventOn = value;
}

void CVarnTitan::TriggerForOwner(const char* triggerName) {
    TriggerForPlayer(triggerName, GetTeam(), nullptr);
}

// Runs the leave wait first, then the enter wait, and returns true once neither is pending. When
// the leave wait ends, the same call goes on to the enter wait and takes the full dt from it: with
// dt 0.1, leave 0.05 and enter 0.2, the exit event fires, enter drops to 0.1 and the result is
// false.
bool CVarnTitan::TickSpecialWait(float dt, const char* enterEvent, const char* exitEvent) {
    // The second craft counts its timers down like the first but sends no events, so the owner
    // gets each one once.
    const bool second = control != nullptr && control->isSecondCraft;
    if (specialLeaveTimer > 0.0f) {
        specialLeaveTimer -= dt;
        if (specialLeaveTimer > 0.0f)
            return false;
        specialLeaveTimer = 0.0f;
        if (!second && exitEvent != nullptr)
            TriggerForOwner(exitEvent);
    }
    if (specialEnterTimer > 0.0f) {
        specialEnterTimer -= dt;
        if (specialEnterTimer > 0.0f)
            return false;
        specialEnterTimer = 0.0f;
        if (!second && enterEvent != nullptr)
            TriggerForOwner(enterEvent);
    }
    return true;
}

// The result stays 0 for a craft without an owner, without a secondary slot or with another
// ability than the EMP. Otherwise it is seconds times 60: a scalar of 1 and a cooldown of 8 give
// 480 ticks.
void CVarnTitan::UpdateActivatedCooldown() {
    activatedCooldownTicks = 0;
    if (owner == nullptr)
        return;
    const CVarnDef& def = owner->def;
    const int slot = def.AbilityActiveSecondarySlot;
    if (slot < 0 || activatedKind != kAbilityEMP)
        return;
    // A slot beyond the level table counts as level 0 instead of reading past the array.
    const int level = slot < AbilityState::kAbilities ? owner->abilities.level[slot] : 0;
    const float ticks = varnAbilityScalar(def.AbilityEMPScalars, level) * def.EMPCooldown * 60.0f;
    activatedCooldownTicks = static_cast<int32_t>(ticks);
}

// Called every frame with the wanted state; it acts only when the slot's state differs, so a
// running loop is not restarted.
void CVarnTitan::SetRepairSound(bool on) {
    if (HasSoundSlot(kRepairSoundSlot) == on)
        return;
    if (!on) {
        StopSoundSlot(kRepairSoundSlot, kRepairSoundFade);
        return;
    }
    const char* name = GetStateDataString(kRepairSoundKeyHash);
    // Without a sound name the slot stays empty, and the next call that wants the sound looks the
    // name up again.
    if (name == nullptr || name[0] == '\0')
        return;
    SoundVoice voice = 0;
    if (playSoundLoop3D(getSound(name), Position(), voice) && voice != 0)
        SetSoundSlot(kRepairSoundSlot, voice);
}

// ---------------------------------------------------------------------------
// Air sound loops

void CVarnTitan::StartAirLoops(bool on) {
    if (!on) {
        StopAirLoops();
        return;
    }
    // The airLoopsOn test lets Update ask for the loops every tick without starting a second set
    // of voices.
    if ((control != nullptr && control->hasSecondCraft) || airLoopsOn != 0 || owner == nullptr)
        return;
    for (int i = 0; i < 3; ++i) {
        const SAirLoopDef loop = airLoopDef(owner->def, i);
        // Cleared before the name is checked: voice 0 marks a loop that is not playing, and
        // UpdateAirLoops and StopAirLoops pass over it.
        airLoopVoices[i] = 0;
        airLoopLevels[i] = 0.0f;
        if (loop.sound->empty())
            continue;
        SoundVoice voice = 0;
        if (playSoundLoop3D(getSound(loop.sound->c_str()), Position(), voice))
            airLoopVoices[i] = voice;
    }
    // Set even if no loop got a voice, so a failed start is not tried again until StopAirLoops has
    // cleared the flag.
    airLoopsOn = 1;
}

void CVarnTitan::StopAirLoops() {
    if (airLoopsOn == 0)
        return;
    for (uint8_t& voice : airLoopVoices) {
        if (voice != 0)
            stopSoundLoop(voice);
        voice = 0;
    }
    airLoopsOn = 0;
}

void CVarnTitan::UpdateAirLoops() {
    if (owner == nullptr)
        return;
    // While walking, inactive or outside a match, the voices keep running at volume 0. Their
    // levels are not stepped then, so a loop resumes from the level it last had.
    const bool audible = !IsInactive() && flying && matchRunning();
    const bool muted = theGameApp().soundMute > 0;
    for (int i = 0; i < 3; ++i) {
        const SoundVoice voice = airLoopVoices[i];
        if (voice == 0)
            continue;
        float volume = 0.0f;
        float frequency = 1.0f;
        if (audible) {
            const SAirLoopDef loop = airLoopDef(owner->def, i);
            float input = 0.0f;
            // Only the first letter is tested: 'I' selects the throttle. Other text is read as a
            // speed, so "20" at a smoothed speed of 5 gives an input of 0.25.
            if (!loop.input->empty() && (*loop.input)[0] == 'I') {
                input = throttle;
            } else {
                // The speed that drives the loop fully; a text that is no
                // number above 0 gives no input.
                const float full = static_cast<float>(std::atof(loop.input->c_str()));
                input = full > 0.0f ? smoothedSpeed / full : 0.0f;
                if (input > 1.0f)
                    input = 1.0f;
            }
            airLoopLevels[i] = airLoopLevelStep(airLoopLevels[i], input, loop.slewRate);
            airLoopVolumeAndFrequency(loop.minVol, loop.maxVol, loop.minFreq, loop.maxFreq, airLoopLevels[i],
                                      volume, frequency);
        }
        setSoundLoopVolume(voice, muted ? 0.0f : volume * 0.5f);
        setSoundLoopPitch(voice, frequency);
        setSoundLoopPosition(voice, Position());
    }
}

// ---------------------------------------------------------------------------
// Named events

void CVarnTitan::PlayFootstep(const std::vector<std::string>& sounds) {
    int32_t surface = -1;
    if (!probeArchtypeSeg(Position(), &surface))
        surface = -1;
    // The list's order is: entry 0 for no hit or any other surface, entry 1 for surface 0, entry 2
    // for surface 1.
    const size_t entry = surface == 0 ? 1 : surface == 1 ? 2 : 0;
    // A list without that entry plays nothing.
    if (entry >= sounds.size())
        return;
    if (SoundRef* sound = getRandomSound(sounds[entry].c_str()))
        playSound3D(sound, Position());
}

// Deals one blow at a bone of the walking model and returns true only if the splash hit something.
// A missing owner, model or bone means no blow at all.
bool CVarnTitan::MeleeImpact(uint32_t nodeHash, float push, float strength, float multiplier, int damageKind) {
    if (owner == nullptr || groundInstance == nullptr)
        return false;
    const ModelNode* node = groundInstance->FindNode(nodeHash);
    if (node == nullptr)
        return false;
    const CVarnDef& def = owner->def;
    const Vec3 craftPosition = Position();
    // The node's matrix is relative to the model, so its translation has to go through the craft's
    // world matrix to give the world position.
    const Vec3 local = {node->world.m[12], node->world.m[13], node->world.m[14]};
    const Vec3 impact = vec3TransformPoint(local, worldMatrix);
    // The damage is centred at a fixed height over the craft's position, so how high the bone
    // swings does not change the reach. Particles and sound stay at the bone itself.
    Vec3 damagePoint = {impact.x, impact.y, craftPosition.z + kMeleeDamageHeight};

    const float base = owner->ScaleDamage(def.GndMeleeDmg.x, damageKind != kMeleeKindFist);
    float damage = (strength < 0.0f ? base : base * strength) * multiplier * owner->totalStats.meleeDamageBonus;
    // The direction includes the 0.4 of height, so it has a length even with the bone right over
    // the craft's origin. A point 3 ahead and 0.4 up, pushed by 2, ends about 4.98 ahead and 0.66
    // up.
    if (push > 0.0f) {
        Vec3 away = damagePoint - craftPosition;
        vec3Normalize(away);
        damagePoint += away * push;
    }
    if (control != nullptr && control->lockOnAim != 0)
        damage *= def.AutoTargetDmgMult;
    SMeleeBlow blow;
    blow.impact = impact;
    blow.point = damagePoint;
    blow.damage = damage;
    blow.inner = def.GndMeleeDmg.y;
    blow.outer = def.GndMeleeDmg.z;
    blow.kind = damageKind;
    blow.cooldown = strength < 0.0f ? -strength : 0.0f;
    blow.key = static_cast<int>(EnsureObjectId());
    // Told before the damage is applied, so the observer also sees blows that hit nothing.
    if (g_meleeObserver != nullptr)
        g_meleeObserver(blow, g_meleeContext);
    const int hits = applySplashDamage(blow.point, blow.damage, blow.inner, blow.outer, owner->team, false,
                                       blow.kind, owner, this, blow.cooldown, blow.key);
    if (hits == 0)
        return false;
    if (CParticleEmitter* emitter = createParticleEmitterByName(def.GndMeleePfx.c_str()))
        emitter->SetPosition(impact);
    playSound3D(getSound("MeleeImpact"), impact);
    return true;
}

void CVarnTitan::HandleNamedEvents() {
    if (groundInstance == nullptr || groundInstance->queuedCommands.empty())
        return;
    if (!flying && owner != nullptr) {
        const CVarnDef& def = owner->def;
        // Index by position: a melee blow never queues more words, but the
        // list is read as it stands.
        for (size_t i = 0; i < groundInstance->queuedCommands.size(); ++i) {
            const char* name = groundInstance->queuedCommands[i]->text;
            // The length test comes first because a shorter word has no seventh character; '\0'
            // then gives full strength.
            const char strengthChar = std::strlen(name) > 6 ? name[6] : '\0';
            if (std::strcmp(name, "lfootstep") == 0) {
                PlayFootstep(def.FootstepLeftSounds);
            } else if (std::strcmp(name, "rfootstep") == 0) {
                PlayFootstep(def.FootstepRightSounds);
            } else if (startsWith(name, "lmelee")) {
                MeleeImpact(def.Bone_lmelee, 0.0f, meleeStrength(strengthChar), 1.0f, kMeleeKindFist);
            } else if (startsWith(name, "rmelee")) {
                MeleeImpact(def.Bone_rmelee, 0.0f, meleeStrength(strengthChar), 1.0f, kMeleeKindFist);
            } else if (startsWith(name, "smelee")) {
                const float mult = varnAbilityScalar(def.AbilitySwordScalars, SpecialAbilityLevel());
                MeleeImpact(def.Bone_smelee, kSwordPush, meleeStrength(strengthChar), mult, kMeleeKindSword);
                // Set by the swing itself, whether or not the blow hit.
                if (tutorialIsActive())
                    symSet("TATrySword", "1");
            } else if (std::strcmp(name, "sfire") == 0) {
                FireChargeShot();
            }
        }
    }
    // Emptied in the flying form too, so words queued there are dropped and cannot strike after
    // the landing.
    groundInstance->ClearQueuedCommands();
}

// ---------------------------------------------------------------------------
// The tick

bool CVarnTitan::ApplyFallDamage() {
    // False for a dead craft lets Update carry on with the rest of its steps.
    if (owner == nullptr || owner->dead)
        return false;
    // Through the craft's own damage step, as from nobody: the kill plane
    // and long falls give no feed entry and no stat.
    const Vec3 at = Position();
    CDamageInfo info;
    info.vector = {0.0f, 0.0f, 1.0f};
    return TakeDamage(kFallDamage, &at, &info, kFallDamageKind, nullptr, nullptr);
}

void CVarnTitan::Update(float dt) {
    CPhysObj::Update(dt);   // animation scripts and the state controller

    // 1. Ticks since the last transform.
    ++ticksSinceTransform;

    // 2. Named events of the walking form.
    HandleNamedEvents();

    // 3. Visuals, then the abilities.
    UpdateVisuals(dt);
    AbilityTick(dt);

    // 4. Boosters burn out with the energy.
    if (HasBoosters() && control != nullptr && !(control->energy > 0.0f))
        RemoveBoosters();

    // 5. Falls: under the kill plane, or walking without support too long.
    if (control == nullptr || !control->isSecondCraft) {
        // Standing exactly at the plane's height counts as under it. When the damage step returns
        // true, the tick ends here and steps 6 to 9 are skipped.
        if (killPlaneHeight >= Position().z || unsupportedTime >= kUnsupportedFallTime) {
            if (ApplyFallDamage())
                return;
        }
    }

    // 6. The activated ability.
    if (activatedKind != kAbilityNone) {
        // Worked out afresh before the trigger is looked at, since both the test below and the HUD
        // use it.
        UpdateActivatedCooldown();
        // The trigger is used up whether or not the EMP fires, so a request during the cooldown is
        // lost, not kept for later. With a start at 1000 and 480 ticks, the first step that can
        // fire is 1481.
        if (activatedTrigger != 0) {
            if (activatedKind == kAbilityEMP &&
                activatedStartFrame + activatedCooldownTicks < static_cast<int32_t>(stepCounter))
                FireEMP();
            activatedTrigger = 0;
        }
        const bool second = control != nullptr && control->isSecondCraft;
        if (!second && activatedKind == kAbilityEMP && owner != nullptr &&
            owner->def.AbilityActiveSecondarySlot >= 0)
            hudSetAbilityCooldown(owner->index, owner->def.AbilityActiveSecondarySlot,
                                  static_cast<uint32_t>(activatedStartFrame), activatedCooldownTicks);
    }

    // 7. Missile-lock alert for the local player's shown craft.
    if (missileLockFrame != 0 && owner != nullptr && owner->index == netLocalPlayerIndex() &&
        (control == nullptr || !control->hasSecondCraft)) {
        // For a lock at step 100 the start event goes out on every tick up to 104 and the stop
        // event at 105 alone; after that nothing is sent until the lock frame changes. A lock
        // frame of 0 means none.
        const int32_t now = static_cast<int32_t>(stepCounter);
        if (now <= missileLockFrame + kMissileLockHoldTicks)
            Trigger("AlertMissileLockStart", nullptr);
        else if (now == missileLockFrame + kMissileLockHoldTicks + 1)
            Trigger("AlertMissileLockStop", nullptr);
    }

    // 8. Air sound loops for the watched player.
    if (owner != nullptr && owner->index == watchedPlayer) {
        StartAirLoops(true);
        UpdateAirLoops();
    } else if (control == nullptr || !control->hasSecondCraft) {
        // A hidden primary of another player is left out: it cannot have started loops while its
        // second craft exists.
        StopAirLoops();
    }

    // 9. The preview craft stands where the prop scene's bone is.
    if (propDisplay != 0) {
        CPhysObj* props = findWorldObject("unitprops");
        CModelInstance* instance = props != nullptr ? props->GetModelInstance() : nullptr;
        const ModelNode* node = instance != nullptr ? instance->FindNode(nameHash("bone_quorvel")) : nullptr;
        // A node found here implies that the prop object exists too, so its matrix can be used
        // below. Without the node the craft keeps its place.
        if (node != nullptr) {
            Matrix4 m = node->world;
            // Takes the bone from the prop model's space into the world.
            matMultiplyInPlace(m, props->worldMatrix);
            SetTransform(m);
        }
    }
}

// ---------------------------------------------------------------------------
// Per frame

void CVarnTitan::FrameFollowUp(float dt) {
    ++frameFollowUps;
    EmitterFollowUp(dt, worldMatrix, Position());
    if (control == nullptr || !control->hasSecondCraft) {
        // The sound holds for a few frames past the last energy change, which bridges short gaps:
        // a change at frame 200 keeps it on through 204, and at 205 it starts to fade. The sum is
        // made in 64 bits so that it cannot overflow.
        const bool repaired = control != nullptr &&
                              static_cast<int64_t>(control->energyChangeFrame) + kRepairSoundFrames >=
                                  static_cast<int64_t>(frameCounter);
        SetRepairSound(repaired);
    }
}
