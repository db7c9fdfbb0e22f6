/*
 * Runs a team's base from construction to its fall, and keeps the list through which bases find
 * each other. Init reads the tuning, applies the configuration lines and only then derives the
 * team, because those lines name the owner. After that TakeDamage lowers the hit points through
 * shield, armour and mode rules, while Update raises them by heal steps; both end in PublishHealth
 * so that the float symbols follow. Update also drives income, the chargers and the platform,
 * whose opening and closing flags let one animation end before the next is chosen. Once the hit
 * points reach 0, neither path changes them again.
 */
#include "game/units/fortress.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/online/netClient.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/sound/tavoSoundDefs.h"
#include "TavoEngine/sound/tavoSoundFront.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/frontend/hudServices.h"
#include "game/frontend/varnFrontEndServices.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/projectile.h"
#include "game/units/unit.h"
#include "game/units/unitCombat.h"

namespace {

// Stat counters a fortress counts (playerRecord.h names them).
enum EFortressStat : int {
    kStatTeamDestroyedEnemyBase = 13,
    kStatVarnDamageDealt        = 88,
    kStatQVDmgToFort            = 89,
    kStatQVDmgToFortSld         = 90,
    kStatQVDmgToFortKB          = 91,
};


// Below 390 pending credits (30 times 13) the minimum sets the payment instead of the division.
constexpr int      kPaymentDivisor     = 30;
constexpr int      kPaymentMinimum     = 13;
constexpr uint32_t kSignalDestroyed    = 1;
constexpr int      kFloatingNumberFont = 11;
constexpr int      kFloatingNumberChannel = 1;
// The node a part model turns by ("bone_root"), hashed once, not every tick.
constexpr uint32_t kPartRootHash = nameHashConst("bone_root");
// The trigger fired every tick while standing, hashed once.
constexpr uint32_t kTickStandingHash = nameHashConst("TickStanding");
// These bounds keep the published shield value off exact 0 and 1: a full shield publishes 1/255,
// an empty one 254/255.
constexpr float    kShieldGoneMin      = 1.0f / 255.0f;
constexpr float    kShieldGoneMax      = 254.0f / 255.0f;
constexpr float    kTutorialFactor     = 8.0f;
// Applied after the factor: a hit of 30 becomes 240, while a hit of 60 would be 480 and is cut to
// 400. A fortress with 10000 hit points therefore takes at least 25 such hits.
constexpr float    kTutorialMaxHit     = 400.0f;
constexpr float    kOpposingLead       = 6000.0f;
constexpr float    kCriticalRatio      = 0.25f;
constexpr float    kPlatformSpin       = 45.0f;    // degrees a second
// Share of the remaining angle covered per update, not per second: at 0.1 a gap of 1.0 rad shrinks
// to 0.9, then to 0.81.
constexpr float    kAimRateHeld        = 0.1f;
constexpr float    kAimRateFree        = 0.04f;
constexpr uint32_t kEmitterEffect45    = 0x400000u;
constexpr int      kSegmentFlashFrames = 8;
constexpr int      kFirstSegment       = 8;        // segments 8..16, counting the main model as 0
constexpr int      kSegmentCount       = 9;
// The segment of each 45-degree sector around the fortress; sector 0 also
// flashes segment 10.
constexpr int      kSectorSegment[8]   = {12, 16, 11, 13, 8, 14, 9, 15};

// The damage triggers by the ratio of hit points they stand for.
struct SDamageTrigger {
    const char* name;
    float       threshold;
};
// Keep this sorted from high to low: FireDamageTriggers walks it front to back, so a hit that
// crosses several thresholds fires them in this order.
constexpr SDamageTrigger kDamageTriggers[] = {
    {"D96", 0.96f}, {"D92", 0.92f}, {"D88", 0.88f}, {"D84", 0.84f}, {"D80", 0.80f}, {"D76", 0.76f},
    {"D72", 0.72f}, {"D68", 0.68f}, {"D64", 0.64f}, {"D60", 0.60f}, {"D56", 0.56f}, {"D52", 0.52f},
    {"D48", 0.48f}, {"D44", 0.44f}, {"D40", 0.40f}, {"D36", 0.36f}, {"D32", 0.32f}, {"D28", 0.28f},
    {"D24", 0.24f}, {"D20", 0.20f}, {"D16", 0.16f}, {"D12", 0.12f}, {"D08", 0.08f}, {"D04", 0.04f},
};

const char* const kTanksIdle     = "structures/fortress/FortressTanksIdle.aaf";
const char* const kTurbineIdle   = "structures/fortress/FortressTurbineIdle.aaf";
const char* const kTurbineBuild  = "structures/fortress/FortressTurbineBuild.aaf";
const char* const kPistonsBuild  = "structures/fortress/FortressPistonsBuild.aaf";
const char* const kScaffoldBuild = "structures/fortress/FortressScaffoldBuild.aaf";
const char* const kBaseOpen      = "structures/fortress/FortressBaseOpen.aaf";
const char* const kBaseClose     = "structures/fortress/FortressBaseClose.aaf";
const char* const kBuildingSound = "AmbientFortBuilding.wav";

std::vector<CFortress*>& fortresses() {
    // A function-local static is built on first use, so a fortress can join the list whatever
    // order global objects are initialised in.
    static std::vector<CFortress*> list;
    return list;
}

// Every listed fortress gets the first listed fortress of the other team.
void linkOpposingFortresses() {
    for (CFortress* fortress : fortresses()) {
        const int other = fortress->team == 0 ? 1 : 0;
        // The result is null when the other team has no fortress, so this also clears a link that
        // no longer holds.
        fortress->opposingFortress = fortressOfTeam(other);
    }
}

float wrapPi(float radians) {
    // Corrects by one turn at most, so the input must lie within three half turns of zero: 4.0
    // becomes about -2.28.
    if (radians > kPi)
        radians -= kTwoPi;
    else if (radians < -kPi)
        radians += kTwoPi;
    return radians;
}

float wrapDegrees360(float degrees) {
    // One correction only, enough for inputs from -360 up to just below 720: -30 becomes 330, and
    // exactly 360 becomes 0.
    if (degrees < 0.0f)
        degrees += 360.0f;
    else if (degrees >= 360.0f)
        degrees -= 360.0f;
    return degrees;
}

// The heading of the fortress's forward axis (row 1 of its matrix).
float forwardHeading(const Matrix4& m) {
    return vec3Heading({m.m[4], m.m[5], m.m[6]});
}

std::string ownerColor(int slot) {
    std::string color;
    teamColorFor(color, slot, true);
    return color;
}

bool showDamageNumbers() {
    return symIsTrue("GameShowDmgNumbers");
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CFortress::CFortress(const CRecord* record, const Vec3& scale, const std::vector<std::string>* configLines)
    : CWorldObject(record, scale, nullptr, false, false) {
    Init(record, configLines);
}

CFortress::CFortress(int fortressTeam) : CWorldObject(nullptr, {1.0f, 1.0f, 1.0f}, nullptr, false, false) {
    // Init still sees the default owner slot 0 here, so the team and links it settles are
    // provisional; both are set again below.
    Init(nullptr, nullptr);
    ownerIndex = fortressTeam;
    team = fortressTeam;
    linkOpposingFortresses();
}

void CFortress::Init(const CRecord* record, const std::vector<std::string>* configLines) {
    // 1. The list, the update list and the state controller.
    team = 0;
    // Joining comes before the linking at the end of Init, which only reaches listed fortresses.
    fortresses().push_back(this);
    JoinUpdateList(false);
    if (record != nullptr) {
        LoadModel(true);
        AddAttachmentsFromRecord(record);
        if (const CBaseType* controller = record->FindProperty(nameHash("StateController"))) {
            const std::string name = controller->ToString();
            if (!name.empty())
                InitStateController(name.c_str());
        }
    }

    // 2. The record's keys, the server's tuning first.
    const uint32_t recordTable = kGameDataStructures;
    // The fields already hold their built-in defaults, which stand when neither the server's data
    // nor the record has the key.
    gameDataRecordFloat(PointSize, nameHash("PointSize"), recordTable, record, nullptr);
    gameDataRecordFloat(hitPoints, nameHash("HitPoints"), recordTable, record, nullptr);
    gameDataRecordInt(creditsEarned, nameHash("CreditsEarned"), recordTable, record, nullptr);
    gameDataRecordFloat(powerGen, nameHash("PowerGen"), recordTable, record, nullptr);
    gameDataRecordFloat(powerGenPerQ, nameHash("PowerGenPerQ"), recordTable, record, nullptr);
    // Read through a plain int because the field is an int32_t, and copied back only when a value
    // was found.
    int armor = ArmorType;
    if (gameDataRecordInt(armor, nameHash("ArmorType"), recordTable, record, nullptr))
        ArmorType = armor;
    if (record != nullptr) {
        if (const CBaseType* sounds = record->FindProperty(nameHash("DestroySounds")))
            DestroySounds = sounds->ToString();
    }
    // Has to follow the reads above, since both maxima come from the tuned hit points: 10000 gives
    // a maxShield of 500. The shield itself starts at 0 and is filled by AddShield.
    maxHitPoints = hitPoints;
    maxShield = kFortressShieldShare * hitPoints;

    // 3. The configuration lines (". team N").
    if (configLines != nullptr)
        ApplyConfigLines(*configLines);
    if (ownerIndex >= 0 && ownerIndex < kMaxPlayerSlots)
        SetShieldTeamColor(ownerIndex);

    // 4. The build-progress square.
    buildProgressMaterial = "mat_BuildProgress" + TeamColorName(ownerIndex);

    // 5. The idle animations of the tanks and turbines.
    PlayPartAnim("Tanks", kTanksIdle, kPlayLooping, 0.25f);
    PlayPartAnim("Turbine", kTurbineIdle, kPlayLooping, 0.1f);

    // 6-7. The team, and the opposing links.
    if (playerExists(ownerIndex))
        team = playerAt(ownerIndex)->team;
    // Links are chosen by team, so this waits until the team is known. It also relinks fortresses
    // built earlier, which may have had no opponent until now.
    linkOpposingFortresses();
}

CFortress::~CFortress() {
    auto& list = fortresses();
    // Leaving the list comes first; otherwise the relinking below could hand out a pointer to this
    // dying fortress.
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    for (CFortress* fortress : list) {
        if (fortress->opposingFortress == this)
            fortress->opposingFortress = nullptr;
    }
    linkOpposingFortresses();
    // The emitters and the sound loop were started by this object and hold no end of their own
    // here, so they are ended with it.
    finishParticleEmitters(shieldEffect);
    if (buildSound != 0)
        stopSoundLoop(buildSound);
}

bool CFortress::ApplyConfigCommand(CConsoleArgs* args) {
    // Matches three words such as ". team 2", which makes slot 2 the owner. Only ownerIndex
    // changes here; Init derives the team from it after all lines are applied.
    if (args != nullptr && args->HasArgs(3) && std::strcmp(args->Arg(0), ".") == 0 && args->ArgIs(1, "team")) {
        ownerIndex = args->ArgInt(2);
        if (ownerIndex >= 0 && ownerIndex < kMaxPlayerSlots)
            SetShieldTeamColor(ownerIndex);
        return true;
    }
    return CWorldObject::ApplyConfigCommand(args);
}

// Sub-models whose model name holds `modelKey` play the animation on
// channel 0 at the speed.
void CFortress::PlayPartAnim(const char* modelKey, const char* animation, int playMode, float speed) {
    for (WorldSubModel& part : subModels) {
        if (part.instance == nullptr || part.modelName.find(modelKey) == std::string::npos)
            continue;
        part.instance->PlayAnimByName(animation, playMode, 0);
        // The speed belongs to the channel, so it is set once the animation has been started on
        // it.
        if (AnimChannel* channel = part.instance->Channel(0))
            channel->speed = speed;
    }
}

// ---------------------------------------------------------------------------
// Damage

bool CFortress::TakeDamage(float amount, const Vec3* at, const CDamageInfo* /*info*/, int kind, CPhysObj* source,
                           CPhysObj* secondSource) {
    // 1-2. Nothing once fallen or once the match is decided.
    if (!(hitPoints > 0.0f) || matchOver)
        return false;
    // Restarts even when the shield takes the whole hit or the hit is an EMP, so any accepted hit
    // holds off CanRechargeShield for another 3 seconds.
    hitTimer = kFortressHitSeconds;
    // Taken before any subtraction, because FireDamageTriggers needs the ratio on both sides of
    // the hit.
    const float ratioBefore = hitPoints / maxHitPoints;

    // 3-4. The shield first; an EMP hit only drains it.
    int absorbed = 0;
    // With a shield of 100, a hit of 250 leaves the shield at 0, absorbed at 100 and 150 to go on.
    // With a shield of 300 the same hit leaves 50 and an amount of 0, and the later steps then run
    // with nothing to take off.
    if (shield > 0.0f) {
        if (shield >= amount) {
            shield -= amount;
            absorbed = static_cast<int>(amount);
            amount = 0.0f;
        } else {
            amount -= shield;
            absorbed = static_cast<int>(shield);
            shield = 0.0f;
        }
        FlashSegments(at, kind, true);
    }
    // Whatever the shield could not take is dropped, so an EMP hit reaches neither the armour
    // table nor the stats nor the hit points.
    if (kind == kDamageKindEMP)
        return false;

    // 5. Weapon class against armour.
    CPlayer* sourcePlayer = damageSourcePlayer(source);
    // Medium stands when neither a source player nor a unit can be named. A source player wins
    // over the second source, so FortDamageScalar applies only to hits that name no player.
    int weaponClass = kWeaponMedium;
    if (sourcePlayer != nullptr) {
        weaponClass = sourcePlayer->def.WeaponType;
    } else if (secondSource != nullptr && secondSource->GetKind() == kUnitKind) {
        const CUnit* unit = static_cast<const CUnit*>(secondSource);
        weaponClass = unit->WeaponType;
        amount *= unit->FortDamageScalar;
    }
    applyArmorTable(amount, weaponClass, ArmorType);

    // 6. The source player's damage stats.
    if (sourcePlayer != nullptr) {
        // Counted after armour but before the capture the flag cut and the Tutorial factor, so the
        // stats can differ from the hit points really lost. The cast drops fractions: 99.8 counts
        // as 99.
        sourcePlayer->AddStatCount(kStatVarnDamageDealt, static_cast<int>(amount));
        sourcePlayer->AddStatCount(kStatQVDmgToFort, static_cast<int>(amount));
        if (absorbed > 0)
            sourcePlayer->AddStatCount(kStatQVDmgToFortSld, absorbed);
    }

    // 7. Capture the flag: only a scoring hit counts.
    if (ctfMode && amount < kFortressCtfMinHit)
        amount = 0.0f;

    // 8. A hit that gets through shows.
    if (amount > 0.0f) {
        // This is the second possible flash: a hit that breaks through a remaining shield flashes
        // once in shield mode and again here, and the later values overwrite the earlier ones on
        // the same segment.
        FlashSegments(at, kind, false);
        if (showDamageNumbers())
            addFloatingNumber(kFloatingNumberFont, kFloatingNumberChannel, Position(), -amount);
        lastHitFrame = stepCounter;
    }

    // 9. The Tutorial's enemy fortress falls in a few hits.
    if (GameMode == kGameModeTutorial && team > 0) {
        amount = std::min(amount * kTutorialFactor, kTutorialMaxHit);
        // Compared after the factor and the cap, so the symbol is set exactly for the hit that is
        // about to bring the fortress down.
        if (amount >= hitPoints)
            symSet("TAEnemyFortDown", "1");
    }

    // 10-11.
    if (!(amount > 0.0f))
        return false;
    if (showDamageNumbers() && at != nullptr)
        addFloatingNumber(kFloatingNumberFont, kFloatingNumberChannel, *at, -amount);
    hitPoints = std::max(0.0f, hitPoints - amount);   // a fallen fortress stands at 0
    // Must follow the subtraction: it publishes the new value and returns the clamped ratio that
    // the warnings and damage triggers below use.
    const float ratioAfter = PublishHealth();

    // 12-13.
    const int local = netLocalPlayerIndex();
    // Only a client whose local player is on this team gets the warning. The critical one starts
    // strictly below a quarter: 2400 of 10000 is 0.24 and critical, 2500 is not.
    if (playerExists(local) && playerAt(local)->team == team)
        Trigger(ratioAfter < kCriticalRatio ? "FortDamagedCritical" : "FortDamaged", nullptr);
    // Compares hit points, not ratios: 9000 against 2500 is a lead of 6500 and sets the flag, 8000
    // against 2500 does not. This code only sets it; a later change in the lead does not take it
    // back here.
    if (opposingFortress != nullptr && opposingFortress->hitPoints - hitPoints > kOpposingLead)
        opposingStronger = true;

    // 14-15.
    if (hitPoints <= 0.0f) {
        // The falling hit skips the damage triggers and is the only one answered with true, so a
        // caller can tell the kill from ordinary damage.
        Fall(source);
        return true;
    }
    FireDamageTriggers(ratioBefore, ratioAfter);
    return false;
}

void CFortress::FireDamageTriggers(float ratioBefore, float ratioAfter) {
    for (const SDamageTrigger& trigger : kDamageTriggers) {
        // Reaching a threshold exactly does not fire it; the next hit does. From 0.90 to 0.79 this
        // fires D88, D84 and D80. Nothing is remembered between hits, so a fortress healed back
        // above a threshold can fire it again.
        if (ratioBefore >= trigger.threshold && ratioAfter < trigger.threshold)
            Trigger(trigger.name, nullptr);
    }
}

void CFortress::Fall(CPhysObj* source) {
    // The cleanup below and the hit points at 0 make this a one-time path: TakeDamage refuses
    // further hits, so the signal, script and stats are not repeated.
    if (const SoundRef* sound = getRandomSound(DestroySounds.c_str()))
        playSound3D(sound, Position());
    FireSignal(kSignalDestroyed, this, true);
    consoleExecScript("baseDestructionTest");
    if (CPlayer* sourcePlayer = damageSourcePlayer(source)) {
        if (netIsConnected())
            sourcePlayer->AwardStatAtCraft(kStatQVDmgToFortKB);
    }
    // Every existing player of another team is credited, not just the one who landed the last hit,
    // who got the separate stat above.
    for (int slot = 0; slot < playerCount(); ++slot) {
        if (playerExists(slot) && playerAt(slot)->team != team)
            playerAt(slot)->AwardStatAtCraft(kStatTeamDestroyedEnemyBase);
    }
    Trigger("Destroyed", nullptr);
    // Ends the spin's hold on the node; Update returns before the platform code once the fortress
    // has fallen.
    platformNode = nullptr;
}

// The hit segments flash: all nine for overtime damage, else the sector of
// the hit point around the fortress.
void CFortress::FlashSegments(const Vec3* at, int kind, bool shieldMode) {
    auto flash = [this](int segment, int color) {
        const size_t index = static_cast<size_t>(segment - 1);   // sub-model n is entry n - 1
        // A model with fewer sub-models than the table expects just leaves that flash out. Segment
        // 12, for example, is entry 11.
        if (index < subModels.size()) {
            subModels[index].flashFrames = kSegmentFlashFrames;
            subModels[index].flashValue = static_cast<uint8_t>(color);
        }
    };
    if (kind == kDamageKindOvertime) {
        for (int segment = kFirstSegment; segment < kFirstSegment + kSegmentCount; ++segment)
            flash(segment, 2);
        return;
    }
    // Without a hit point there is no direction to pick a sector from.
    if (at == nullptr)
        return;
    const Vec3 p = Position();
    const float toHit = wrapDegrees360(vec3HeadingDegrees({at->x - p.x, at->y - p.y, 0.0f}));
    const float facing = wrapDegrees360(forwardHeading(worldMatrix) * kRadToDeg);
    // Taking off 22.5 degrees makes the first sector run from 22.5 to 67.5 degrees relative to the
    // facing. A hit at heading 100 on a fortress facing 30 gives 70, then 47.5, so sector 1 and
    // segment 16. A hit straight ahead gives 337.5, so sector 7 and segment 15.
    const float angle = wrapDegrees360(wrapDegrees360(toHit - facing) - 22.5f);
    // The clamp keeps the table index in 0..7 whatever rounding does at the ends of the circle.
    const int sector = std::min(7, std::max(0, static_cast<int>(angle / 45.0f)));
    // Shield hits use the same value 2 as overtime damage. Otherwise 1 is kept for sector 0
    // outside capture the flag, and the rest get 0.
    const int color = shieldMode ? 2 : (sector == 0 && !ctfMode ? 1 : 0);
    flash(kSectorSegment[sector], color);
    if (sector == 0)
        flash(10, color);
}

// ---------------------------------------------------------------------------
// Health, heal and credits

float CFortress::PublishHealth() {
    // A maximum of 0 would divide by zero, so the ratio is then 0. The clamp keeps hit points
    // above the maximum from publishing more than 1.
    const float ratio = maxHitPoints > 0.0f ? std::min(1.0f, std::max(0.0f, hitPoints / maxHitPoints)) : 0.0f;
    // With 125 of 500 shield left this gives 0.75. A fortress without a maximum shield counts as
    // having all of it gone.
    const float shieldGone = std::min(kShieldGoneMax,
                                      std::max(kShieldGoneMin, maxShield > 0.0f ? 1.0f - shield / maxShield : 1.0f));
    auto publish = [ratio, shieldGone](int slot) {
        char name[32];
        std::snprintf(name, sizeof(name), "pBase%d", slot);
        floatSymSet(name, ratio);
        std::snprintf(name, sizeof(name), "pBaseS%d", slot);
        floatSymSet(name, shieldGone);
    };
    publish(ownerIndex);
    // The symbol receives the name of the owner's hit point symbol, not its value, which tells the
    // reader which base fell.
    if (hitPoints <= 0.0f) {
        char name[32];
        std::snprintf(name, sizeof(name), "pBase%d", ownerIndex);
        symSet("BaseDestruction", name);
    }
    // The owner was published above and is skipped here; each teammate gets a copy under its own
    // slot number, so either slot can be used to read the same base.
    for (int slot = 0; slot < kMatchPlayerSlots && slot < playerCount(); ++slot) {
        if (slot != ownerIndex && playerExists(slot) && playerAt(slot)->team == team)
            publish(slot);
    }
    return ratio;
}

void CFortress::AddHealOverTime(float amount, int steps) {
    if (steps <= 0)
        return;
    // The unhealed rest is spread again with the new amount: 10 steps of 20 left plus 300 over 50
    // steps gives 500 over 50, so 10 a step. The new step count replaces the old one, so a short
    // new heal also speeds up the rest.
    if (healSteps > 0)
        amount += healPerStep * static_cast<float>(healSteps);
    healSteps = steps;
    healPerStep = amount / static_cast<float>(steps);
}

void CFortress::AddPendingCredits(int amount, int steps) {
    // Amounts add up, while the step count is simply replaced by the latest one.
    pendingCredits += amount;
    creditSteps = steps;
}

void CFortress::PlayRechargeEffect() {
    const std::string name = "FortressRecharge" + ownerColor(ownerIndex);
    CParticleEmitter* emitter = createParticleEmitterByName(name.c_str());
    if (emitter == nullptr)
        return;
    const Vec3 p = Position();
    emitter->SetPosition({p.x, p.y, p.z + 1.5f});
    if (fortressEffectVariant())
        emitter->flags |= kEmitterEffect45;
}

bool CFortress::CanRechargeShield() const {
    if (matchOver)
        return false;
    // AddShield does not check this itself, so callers that should respect the delay after a hit
    // have to ask here first.
    return shield < maxShield && hitTimer <= 0.0f;
}

void CFortress::AddShield(float amount) {
    // Anything above maxShield is lost. The symbols are published at once because the shield is
    // part of them.
    shield = std::min(maxShield, shield + amount);
    PublishHealth();
}

// ---------------------------------------------------------------------------
// The update

void CFortress::Update(float dt) {
    CWorldObject::Update(dt);
    // Everything below may rely on the owner existing, such as the income payment, which uses
    // playerAt(ownerIndex) without a further check.
    if (!playerExists(ownerIndex))
        return;

    // 2. The shield effect follows the shield.
    if (shield > 0.0f && shieldEffect.empty()) {
        // An empty emitter list stands for no running effect, so the spawn is tried only while the
        // list is empty rather than every tick.
        spawnParticleEmitters(shieldEffect, "FortressShield", this, 0, ownerColor(ownerIndex).c_str());
        setParticleEmittersPos(shieldEffect, Position());
        if (fortressEffectVariant())
            setParticleEmittersFlags(shieldEffect, kEmitterEffect45);
    } else if (shield <= 0.0f && !shieldEffect.empty()) {
        finishParticleEmitters(shieldEffect);
    }
    // Placed after the shield effect so that a fallen fortress can still end it.
    if (!(hitPoints > 0.0f))
        return;

    // Every tick while standing: its state controller recharges the crafts
    // nearby from this trigger.
    Trigger("TickStanding", kTickStandingHash, nullptr);

    // a. Heal, one step a tick.
    if (healSteps > 0) {
        // Steps keep counting down at full hit points, so the part of a heal that does not fit is
        // lost rather than saved for later damage.
        hitPoints = std::min(maxHitPoints, hitPoints + healPerStep);
        PublishHealth();
        --healSteps;
    }

    // b. Bonus credits, one payment a tick.
    if (creditSteps > 0 || pendingCredits > 0) {
        // With 600 pending this pays 20, then 19 from 580. Under 390 it pays 13 a tick, and a last
        // rest of 5 is paid as 5. The step count does not shape the payment; it only keeps this
        // block running.
        const int pay = std::min(pendingCredits, std::max(kPaymentMinimum, pendingCredits / kPaymentDivisor));
        if (pay > 0 && playerExists(team))
            playerAt(team)->AddCredits(pay, true);
        pendingCredits -= std::max(0, pay);
        creditSteps = std::max(0, creditSteps - 1);
    }

    // c-d. The hit timer and the owner's income.
    hitTimer = std::max(0.0f, hitTimer - dt);
    incomeTimer += dt;
    if (incomeTimer >= 1.0f) {
        // Subtracting a second instead of resetting keeps the remainder, so 1.02 goes on from 0.02
        // and the income does not drift with the tick length.
        incomeTimer -= 1.0f;
        playerAt(ownerIndex)->AddCredits(creditsEarned, true);
    }

    // e. The platform turns.
    CModelInstance* instance = GetModelInstance();
    if (platformNode != nullptr && instance != nullptr) {
        // At 45 degrees a second a full turn takes 8 seconds, so one subtraction is enough to wrap
        // the angle for any tick shorter than that.
        platformAngle += kPlatformSpin * dt;
        if (platformAngle >= 360.0f)
            platformAngle -= 360.0f;
        // Built anew from the angle and the node's rest matrix each tick, so rounding errors do
        // not pile up in the transform.
        Matrix4 local = matRotationZ(platformAngle);
        matMultiply(local, local, platformNode->rest);
        instance->SetNodeTransform(platformNode, local);
    }

    // f. The chargers turn toward their aim.
    for (int part = 0; part < kFortressParts; ++part) {
        CModelInstance* partInstance = GetPartModel(part);
        if (partInstance == nullptr)
            continue;
        const float rate = partAimHold[part] > 0 ? kAimRateHeld : kAimRateFree;
        // Wrapping the difference turns the part the short way round: from 3.0 to -3.0 the gap is
        // about 0.28 forward, not 6.0 back.
        partYaw[part] += wrapPi(partTargetYaw[part] - partYaw[part]) * rate;
        partPitch[part] += wrapPi(partTargetPitch[part] - partPitch[part]) * rate;
        if (ModelNode* root = partInstance->GetControlledNodeByHash(kPartRootHash)) {
            const float pitch = partPitch[part];
            const float yaw = partYaw[part];
            // The lambda depends on nothing but the rest matrix, pitch and yaw that are also given
            // to Get. partTurns holds the last matrices, so another input to the turn would have
            // to be given to Get as well.
            const Matrix4& local = partTurns[part].Get(root->rest, pitch, yaw, [&] {
                Matrix4 m = matIdentity();
                matrixRotateEulerXZY(m, pitch * kRadToDeg, 0.0f, yaw * kRadToDeg);
                matMultiply(m, m, root->rest);
                return m;
            });
            partInstance->SetNodeTransform(root, local);
        }
        // SetPartTargetYaw sets 4, so the aim holds for four updates unless it is renewed. Then
        // the pitch target goes back to its starting value, while the yaw target stays where it
        // was.
        if (partAimHold[part] > 0 && --partAimHold[part] == 0)
            partTargetPitch[part] = -kHalfPi;
    }

    // g. The platform opens for the local craft nearby.
    if (!platformClosing && !platformOpening) {
        // Both calls are harmless to repeat each tick: OpenBase does nothing when no unit is shown
        // or the platform is already open, and CloseBase(false) nothing when it is not open.
        if (LocalCraftNear())
            OpenBase(shownUnitName.c_str(), false);
        else
            CloseBase(false);
    } else if (PlatformAnimDone()) {
        platformClosing = false;
        platformOpening = false;
    }
}

bool CFortress::PlatformAnimDone() {
    CModelInstance* instance = GetModelInstance();
    const AnimChannel* channel = instance != nullptr ? instance->Channel(0) : nullptr;
    // No model, channel or animation counts as done; otherwise the opening or closing flag could
    // never clear and the platform would stay stuck.
    if (channel == nullptr || channel->animation == nullptr)
        return true;
    // A looping channel never counts as done, since it has no end to wait for.
    return channel->playMode != kPlayLooping && channel->time >= channel->duration;
}

bool CFortress::LocalCraftNear() const {
    const int local = netLocalPlayerIndex();
    if (!playerExists(local))
        return false;
    const CPlayer* player = playerAt(local);
    // The answer depends on who is playing on this machine and so differs between clients; nothing
    // in the lockstep state may be built on it.
    if (player->team != team || player->dead || player->craft == nullptr)
        return false;
    // Compares squared ground distances, which saves a root and leaves height out.
    return vec3GroundDistSq(player->craft->Position(), Position()) <= kFortressNearSq;
}

void CFortress::SetPartTargetYaw(int part, float worldYaw, float pitch) {
    if (part < 0 || part >= kFortressParts || GetPartModel(part) == nullptr)
        return;
    const float baseRotation = static_cast<size_t>(part) < subModels.size() ? subModels[part].rotation.z : 0.0f;
    // The target is relative to the fortress and to the part's own mounting: world yaw 2.0, facing
    // 0.5 and a part mounted at 90 degrees (about 1.571) give about -0.071.
    partTargetYaw[part] = wrapPi(worldYaw - forwardHeading(worldMatrix) - baseRotation * kDegToRad);
    partTargetPitch[part] = pitch;
    partAimHold[part] = 4;
}

// ---------------------------------------------------------------------------
// Build animations and the platform

bool CFortress::StartBuildAnims(float speed) {
    // False tells the caller that the animations already run; a new speed then has to go through
    // SetBuildAnimSpeed.
    if (buildAnimsRunning)
        return false;
    buildAnimSpeed = speed;
    // The shares 0.5 for turbines and 0.25 for pistons and scaffold are repeated in
    // SetBuildAnimSpeed and have to match there, or the parts would jump in speed at the first
    // change.
    PlayPartAnim("Turbine", kTurbineBuild, kPlayLooping, speed * 0.5f);
    PlayPartAnim("Pistons", kPistonsBuild, kPlayLooping, speed * 0.25f);
    PlayPartAnim("Scaffold", kScaffoldBuild, kPlayLooping, speed * 0.25f);
    if (buildSound == 0 && speed > 0.0f) {
        SoundVoice voice = 0;
        if (playSoundLoop3D(getSound(kBuildingSound), Position(), voice))
            buildSound = voice;
    }
    buildAnimsRunning = true;
    return true;
}

void CFortress::SetBuildAnimSpeed(float speed) {
    if (speed == buildAnimSpeed)
        return;
    buildAnimSpeed = speed;
    // Only the channel speeds change, so the running animations keep their place instead of being
    // started again.
    for (WorldSubModel& part : subModels) {
        AnimChannel* channel = part.instance != nullptr ? part.instance->Channel(0) : nullptr;
        if (channel == nullptr)
            continue;
        if (part.modelName.find("Turbine") != std::string::npos)
            channel->speed = speed * 0.5f;
        else if (part.modelName.find("Pistons") != std::string::npos ||
                 part.modelName.find("Scaffold") != std::string::npos)
            channel->speed = speed * 0.25f;
    }
}

void CFortress::StopBuildAnims() {
    if (!buildAnimsRunning)
        return;
    PlayPartAnim("Turbine", kTurbineIdle, kPlayLooping, 0.1f);
    // Pistons and scaffold have no idle animation here; they just leave the looping mode and keep
    // the animation they had.
    for (WorldSubModel& part : subModels) {
        AnimChannel* channel = part.instance != nullptr ? part.instance->Channel(0) : nullptr;
        if (channel != nullptr && (part.modelName.find("Pistons") != std::string::npos ||
                                   part.modelName.find("Scaffold") != std::string::npos))
            channel->playMode = kPlayStopAndHold;
    }
    if (buildSound != 0) {
        stopSoundLoop(buildSound);
        // Zero means no voice is held; clearing it lets the next build start the loop again and
        // keeps the destructor from stopping it twice.
        buildSound = 0;
    }
    buildAnimsRunning = false;
}

void CFortress::OpenBase(const char* unitName, bool show) {
    const bool haveName = unitName != nullptr && unitName[0] != '\0';
    // A new unit can be shown only after CloseBase(true) has cleared the old name, and not before
    // its closing animation has ended. A call made earlier is dropped, not queued, so the caller
    // has to ask again.
    if ((show && !shownUnitName.empty()) || (!show && shownUnitName.empty()) || platformOpen ||
        platformClosing || platformOpening)
        return;
    CModelInstance* instance = GetModelInstance();
    // With show set, a distant local craft leaves the animation out, but the platform still counts
    // as open and the unit is still attached. The next Update then closes it without dropping the
    // unit, and it opens when the craft comes near.
    if (!show || LocalCraftNear()) {
        CAnimation* open = getAnimation(kBaseOpen);
        if (instance != nullptr && instance->GetChannelAnim(0) != open)
            instance->PlayAnim(open, kPlayStopAndHold, 0);
        platformOpening = true;
    }
    platformOpen = true;
    // Looked up once and kept; from here on Update turns the node.
    if (platformNode == nullptr && instance != nullptr)
        platformNode = instance->GetControlledNode("bone_platform");

    if (!show || !haveName)
        return;
    // An unknown unit name leaves shownUnitName empty, so a later call may still show another one.
    const CRecord* record = findWorldObjectRecord(unitName);
    if (record == nullptr)
        return;
    if (instance != nullptr) {
        const CBaseType* modelField = record->FindProperty(nameHash("Model"));
        const CBaseType* materialField = record->FindProperty(nameHash("Material"));
        Vec3 scale = {1.0f, 1.0f, 1.0f};
        Vec3 offset = {0.0f, 0.0f, 0.0f};
        // A missing field and one of another type both give null from the cast, so the defaults
        // above stay.
        if (const auto* v = dynamic_cast<const CVector3Type*>(record->FindProperty(nameHash("RenderScale"))))
            scale = v->value;
        if (const auto* v = dynamic_cast<const CVector3Type*>(record->FindProperty(nameHash("PresetBoneOffset"))))
            offset = v->value;
        CMaterialList materials;
        const std::string color = ownerColor(ownerIndex);
        CConsoleArgs items(materialField != nullptr ? materialField->ToString() : std::string());
        for (int i = 0; items.HasArgs(i + 1); ++i) {
            std::string item = items.Arg(i);
            // A trailing '<' marks a material without team colours: with the colour "Red", "hull"
            // becomes "hullRed" and "glass<" becomes "glass".
            if (!item.empty() && item.back() == '<')
                item.pop_back();
            else
                item += color;
            materials.push_back(getMaterial(item.c_str()));
        }
        if (modelField != nullptr)
            instance->AttachModel(modelField->ToString().c_str(), materials, nameHash("bone_unit"), offset, scale,
                                  {0.0f, 0.0f, 0.0f}, 0.0f, 0);
    }
    // Set last, because a name stored here is what lets Update reopen the platform for this unit.
    shownUnitName = unitName;
}

void CFortress::CloseBase(bool force) {
    // The forced form runs even while the platform is closed or closing, because it must also drop
    // the unit.
    if (!force && (platformClosing || !platformOpen))
        return;
    platformClosing = true;
    platformOpen = false;
    CModelInstance* instance = GetModelInstance();
    CAnimation* close = getAnimation(kBaseClose);
    if (instance != nullptr && instance->GetChannelAnim(0) != close)
        instance->PlayAnim(close, kPlayStopAndHold, 0);
    // An unforced close keeps the unit and its name, so the same unit shows again when the local
    // craft returns.
    if (force) {
        if (instance != nullptr)
            instance->RemoveAttachments("bone_unit");
        shownUnitName.clear();
    }
}

// ---------------------------------------------------------------------------
// The sync checksum

void CFortress::AddToSyncHash(uint32_t& state, bool& parity) const {
    auto appendFloat = [&state, &parity](float value) { nameHashAppendFloat(value, state, parity); };
    // The values are folded into a running state, so their order is part of the result and must be
    // the same on every client. The casts are well defined for negative numbers: -1 goes in as
    // 0xFFFFFFFF.
    nameHashAppendU32(static_cast<uint32_t>(ownerIndex), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(team), state, parity);
    appendFloat(hitPoints);
    appendFloat(shield);
    appendFloat(hitTimer);
    appendFloat(incomeTimer);
    appendFloat(healPerStep);
    nameHashAppendU32(static_cast<uint32_t>(healSteps), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(pendingCredits), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(creditSteps), state, parity);
}

// ---------------------------------------------------------------------------
// The list

CFortress* fortressOfTeam(int team) {
    for (CFortress* fortress : fortresses()) {
        if (fortress->team == team)
            return fortress;
    }
    return nullptr;
}

int fortressCount() {
    return static_cast<int>(fortresses().size());
}

CFortress* fortressAt(int index) {
    // Tested while still signed; a negative index cast to size_t first would become a huge one.
    if (index < 0 || index >= fortressCount())
        return nullptr;
    return fortresses()[static_cast<size_t>(index)];
}

void fortressesAddToSyncChecksum(uint32_t& state, bool& parity) {
    // List order is building order, so clients get equal checksums only if they build their
    // fortresses in the same order.
    for (const CFortress* fortress : fortresses())
        fortress->AddToSyncHash(state, parity);
}
