/*
 * Keeps the money, power and command point accounts of a match and writes their figures to indexed
 * symbols for display. Match-wide state sits in one static SMatchEconomy: creep wave times,
 * per-tick team income and the running fortress event. The rest are CPlayer methods, which gather
 * from fortresses, outposts, units and allies. Credits pass from AddCredits through the bonuses to
 * AddCreditsDirect, which applies the cap. Power is worked out once per team, by the player whose
 * index equals the team number, and teammates copy it. Outpost multipliers must be refreshed
 * before income is published, since the income uses them.
 */
#include "game/player/playerEconomy.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/gfx/tavoFloatingText.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "game/online/netClient.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitAbilities.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

SMatchEconomy g_economy;

constexpr float kDefaultPowerMax = 1500.0f;   // capacity without a storage factor
// Floor for a capacity derived from generation, so that a team generating little can still store
// something.
constexpr float kMinPowerMax     = 50.0f;
constexpr float kStartPower      = 1000.0f;   // the store on a match's first ticks
constexpr int   kFortEventTicks  = 60;        // a fortress heals and pays its bonus over a second

// The level of the player's ability in a slot (0 for a slot out of range).
int abilityLevel(const CPlayer& player, int slot) {
    return slot >= 0 && slot < AbilityState::kAbilities ? player.abilities.level[slot] : 0;
}

// Gate for the earned and spent statistics: credits may still change outside it, but the record
// does not count them.
bool countingOpen() {
    return matchRunning() && !preGameRunning();
}

}  // namespace

// Converts to int by cutting the fraction and holding to the int range. The tests come before the
// cast because casting a NaN or an out-of-range double to int is undefined in C++.
int saturatedCredits(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(value);
}

namespace {

// How much of heal a fortress takes and which part of it is left over.
void splitHeal(const CFortress& fortress, float heal, float& healed, float& spare) {
    // With 50 points missing, a heal of 200 gives healed 50 and spare 1 - 50/200 = 0.75, so three
    // quarters of the credits on offer are paid. A heal of 30 fits whole and leaves nothing spare.
    const float missing = fortress.maxHitPoints - fortress.hitPoints;
    if (heal < missing) {
        healed = heal;
        spare  = 0.0f;
    } else if (heal > 0.0f) {
        healed = missing;
        spare  = 1.0f - missing / heal;
    } else {
        // Nothing healed on a fortress that misses nothing: nothing spare.
        healed = 0.0f;
        spare  = 0.0f;
    }
}

bool fortressInPlay(CFortress* fortress) {
    return fortress != nullptr && !fortress->IsDead() && !fortress->IsInactive();
}

}  // namespace

SMatchEconomy& matchEconomy() {
    return g_economy;
}

void resetMatchEconomy() {
    // Assigns into the same object, so references handed out by matchEconomy stay valid across a
    // reset.
    g_economy = SMatchEconomy();
}

bool matchRunning() {
    return inGame;
}

bool preGameRunning() {
    return preGameSeconds > 0.0f;
}

void addTeamIncomeThisTick(int team, int creditsPerSecond) {
    // Amounts add up until clearTeamIncomeThisTick runs. PublishIncome reads the sum, so clearing
    // before it would leave this income out of the shown figure.
    if (team >= 0 && team < kEconomyTeams)
        g_economy.teamIncomeThisTick[team] += creditsPerSecond;
}

int teamIncomeThisTick(int team) {
    return team >= 0 && team < kEconomyTeams ? g_economy.teamIncomeThisTick[team] : 0;
}

void clearTeamIncomeThisTick() {
    for (int& income : g_economy.teamIncomeThisTick)
        income = 0;
}

// Turns a team amount into the share of one ally. For 100 credits, two allies get 66 each, three
// get 50, four get 33, five get 25 and six or more get 20, so the shares together come to more
// than the amount. The 64-bit step keeps the doubling from overflowing.
void teamCreditShare(int allyCount, int& amount) {
    switch (allyCount) {
        case 0: case 1: break;
        case 2:  amount = static_cast<int>(2 * static_cast<int64_t>(amount) / 3); break;
        case 3:  amount /= 2; break;
        case 4:  amount /= 3; break;
        case 5:  amount /= 4; break;
        default: amount /= 5; break;
    }
}

// Starts from the base interval and takes off kCreepWaveUpgradeTicks for each level of the creep
// upgrade held by each listed ally, so upgrades of teammates add up. A slot without a player uses
// the base interval.
int creepWaveInterval(int slot) {
    if (!playerExists(slot))
        return kCreepWaveTicks;
    int allies[kPlayingSlots];
    const int count = playerAt(slot)->GetAllies(allies);
    int ticks = kCreepWaveTicks;
    for (int i = 0; i < count; ++i)
        ticks -= kCreepWaveUpgradeTicks * abilityLevel(*playerAt(allies[i]), playerAt(allies[i])->def.AbilityCreepUpgradeSlot);
    return ticks;
}

// Answers true at most once per interval and records the wave as it does so, so a caller must
// release the wave when it gets true; asking again in the same interval gives false.
bool creepWaveDue(int slot) {
    if (slot < 0 || slot >= kCreepWaveSlots)
        return false;
    uint32_t& last = g_economy.creepWaveLastTick[slot];
    // A last tick of 0 means no wave yet, so the first one also waits a full interval. The sum is
    // made in 64 bits so that it cannot wrap.
    const int64_t due = static_cast<int64_t>(last) + creepWaveInterval(slot);
    if (static_cast<int64_t>(stepCounter) < due)
        return false;
    // Only the first wave of slot 0 fires the trigger, so this test has to come before last is
    // overwritten.
    if (last == 0 && slot == 0) {
        if (CGameAppBase* app = getGameApp())
            app->FireTrigger("ReleaseCreeps");
    }
    // Stores the present tick and not the due one, so a late wave pushes the next one back instead
    // of causing a quick second wave.
    last = stepCounter;
    return true;
}

// Either applies a heal and bonus at once or sets up the per-second rates that
// fortHealAndCreditsTick pays out. Both forms replace an event already running: the immediate one
// leaves the seconds at 0, which ends it.
void fortHealAndCreditsEvent(float heal, float credits, float seconds) {
    // The time comes from level scripts and backend lines: anything but a
    // positive finite number is the immediate event.
    if (!(seconds > 0.0f) || !std::isfinite(seconds))
        seconds = 0.0f;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        if (!fortressInPlay(fortress))
            continue;
        float healed = 0.0f;
        float spare  = 0.0f;
        splitHeal(*fortress, heal, healed, spare);
        if (seconds == 0.0f)
            fortress->AddHealOverTime(healed, kFortEventTicks);
        // The team number serves as a slot, that of the team's lead player. If that player does
        // not exist the heal still counts, but no bonus is paid.
        const int slot = fortress->team;
        if (!playerExists(slot))
            continue;
        CPlayer& owner = *playerAt(slot);
        const int bonus = saturatedCredits(static_cast<double>(spare * credits));
        // The shared form splits the bonus among the allies, and each then gets their own bonuses
        // on top.
        if (seconds == 0.0f)
            owner.AddCredits(bonus, true);
        // For the watched player's side only, the symbol shows one ally's share before personal
        // bonuses. A timed event sets it too, from the fortress's hit points at this moment.
        if (watchedPlayer >= 0 && watchedPlayer % 2 == fortress->team) {
            int share = bonus;
            teamCreditShare(owner.AllyCount(), share);
            symSetInt("_BonusCredits", share);
        }
    }
    g_economy.fortEventSecondsLeft      = seconds;
    // A heal of 600 over 30 seconds becomes 20 per second.
    g_economy.fortEventHealPerSecond    = seconds > 0.0f ? heal / seconds : 0.0f;
    g_economy.fortEventCreditsPerSecond = seconds > 0.0f ? credits / seconds : 0.0f;
    g_economy.fortEventClock            = 0.0f;
}

// Pays the timed event in pulses one second apart. The remaining time is tested on entry, so a
// pulse that falls in the last tick is still paid.
void fortHealAndCreditsTick(float dt) {
    if (!matchRunning() || g_economy.fortEventSecondsLeft == 0.0f)
        return;
    g_economy.fortEventClock += dt;
    bool pulse = false;
    if (g_economy.fortEventClock >= 1.0f) {
        // Subtracting 1 instead of zeroing keeps the overshoot, so pulses do not drift later with
        // uneven ticks.
        g_economy.fortEventClock -= 1.0f;
        pulse = true;
    }
    g_economy.fortEventSecondsLeft -= dt;
    // The entry test compares with exactly 0, so a small negative rest must be raised to 0 for the
    // event to end.
    if (g_economy.fortEventSecondsLeft < 0.0f)
        g_economy.fortEventSecondsLeft = 0.0f;
    if (!pulse)
        return;
    for (int i = 0; i < fortressCount(); ++i) {
        CFortress* fortress = fortressAt(i);
        // A fortress whose hitTimer is still running misses this pulse altogether; it is not made
        // up later.
        if (!fortressInPlay(fortress) || fortress->hitTimer > 0.0f)
            continue;
        float healed = 0.0f;
        float spare  = 0.0f;
        splitHeal(*fortress, g_economy.fortEventHealPerSecond, healed, spare);
        fortress->AddHealOverTime(healed, kFortEventTicks);
        // Credits are spread over kFortEventTicks like the heal. With 20 points of heal, 5 missing
        // and 100 credits per second, the spare part is 0.75 and 75 credits are queued.
        fortress->AddPendingCredits(saturatedCredits(static_cast<double>(spare * g_economy.fortEventCreditsPerSecond)),
                                    kFortEventTicks);
        fortress->PlayRechargeEffect();
    }
}

void scaleDamageAfterMatch(float& damage, int team) {
    if (matchRunning())
        return;
    // Once the match has stopped running, damage passed with the winning team counts tenfold and
    // damage with another team is cancelled.
    damage = team == g_economy.winningTeam ? damage * 10.0f : 0.0f;
}

void allXPEvent(int xp) {
    for (int slot = 0; slot < playerCount(); ++slot) {
        CPlayer& player = *playerAt(slot);
        // The award is placed at the craft's position, so a player without a craft gets none.
        if (player.exists && player.craft != nullptr)
            player.AwardStat(kStatXPAward, player.craft->Position(), -1, xp);
    }
}

// ---------------------------------------------------------------------------
// The player's purse

namespace {

// The bit of tutorialActionMask that lets credits be earned in the tutorial mode.
constexpr uint32_t kTutorialEarnBit  = 1u << 14;
constexpr int      kRespawnSecondPrice = 1000;
constexpr int      kTicksPerSecond   = 60;

// "+N" for 0 or more, "-N" below.
void publishSigned(const char* pattern, int slot, float value) {
    char text[24];
    // The fraction is cut after the sign is chosen from the float, so 0.4 reads "+0" and -0.4
    // reads "0".
    const int whole = static_cast<int>(value);
    char* at = text;
    if (value >= 0.0f)
        *at++ = '+';
    *std::to_chars(at, text + sizeof text - 1, whole).ptr = '\0';   // as "%d"
    symSetIndexed(pattern, slot, text);
}

int creditsCap(const CPlayer& player) {
    const double cap = static_cast<double>(static_cast<float>(player.def.CreditsCap)) * player.totalStats.CreditsCapBonus;
    return saturatedCredits(cap);
}

}  // namespace

void CPlayer::PublishCredits() {
    symSetIndexedInt("Credits%d", index, credits);
}

// The last step for incoming credits: it applies the tutorial gate, the record, the optional
// doubling and the cap, but no personal or outpost bonus. RefundRecycle calls it directly, and so
// returns the plain amount.
void CPlayer::AddCreditsDirect(int amount, bool doubleable) {
    if (GameMode == kGameModeTutorial && (tutorialActionMask & kTutorialEarnBit) == 0)
        return;
    // Counted before the doubling and the cap, so the record holds the amount passed in even when
    // less reaches the purse.
    if (countingOpen())
        record.CountStatN(kStatEarnedCredits, amount);
    if (doubleable && doubleRewards())
        amount = saturatedCredits(2.0 * amount);
    // Added in 64 bits so a large sum cannot overflow before it is limited. With a cap of 10000, a
    // purse of 9900 and 250 more ends at 10000.
    const int64_t sum = static_cast<int64_t>(credits) + amount;
    const int     cap = creditsCap(*this);
    credits = sum >= cap ? cap : sum <= INT_MIN ? INT_MIN : static_cast<int>(sum);
    PublishCredits();
}

// A shared amount is cut into shares, and this method runs again for each ally with shared off, so
// the recursion goes one level deep. An unshared amount is scaled by this player's own bonuses:
// 100 with a CreditsBonus of 1.5 and a creditsMult of 1.5 becomes 225.
void CPlayer::AddCredits(int amount, bool shared) {
    if (preGameRunning())
        return;
    if (!shared) {
        const double scaled = static_cast<double>(totalStats.CreditsBonus) * amount * creditsMult;
        AddCreditsDirect(saturatedCredits(scaled), true);
        return;
    }
    int allies[kPlayingSlots];
    const int count = GetAllies(allies);
    int share = amount;
    teamCreditShare(count, share);
    for (int i = 0; i < count; ++i)
        playerAt(allies[i])->AddCredits(share, false);
}

// All or nothing: a purse smaller than the amount is left untouched and false is returned. A
// caller should act on the purchase only after true.
bool CPlayer::SpendCredits(int amount) {
    if (credits < amount)
        return false;
    // A price of 0 can succeed, but it does not move lastSpendTick or the spent statistic.
    if (amount > 0) {
        lastSpendTick = static_cast<int>(stepCounter);
        if (countingOpen())
            record.CountStatN(kStatSpentCredits, amount);
    }
    credits -= amount;
    PublishCredits();
    return true;
}

void CPlayer::UpdateOutpostMultipliers() {
    // Starts again from 1 on each call, so lost outposts drop out and repeated calls do not
    // compound. Multipliers combine by product: two outposts of 1.5 give 2.25.
    powerMult = creditsMult = buildTimeMult = xpMult = 1.0f;
    int stations = 0;
    int factories = 0;
    int count = 0;
    int earned = 0;
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost == nullptr || outpost->team != team)
            continue;
        // An outpost counts as a power station only above 1 and, below, as a factory only when it
        // shortens build time; one outpost may count as both.
        if (outpost->mPowerMult > 1.0f) {
            powerMult *= outpost->mPowerMult;
            ++stations;
        }
        creditsMult *= outpost->mCreditsMult;
        if (outpost->mBuildTimeMult < 1.0f) {
            buildTimeMult *= outpost->mBuildTimeMult;
            ++factories;
        }
        xpMult *= outpost->mXpMult;
        earned += outpost->CreditsEarned;
        ++count;
    }
    // Has to follow the loop, because PublishIncome multiplies by the creditsMult just rebuilt.
    PublishIncome(count, earned);
    char text[16];
    std::snprintf(text, sizeof text, "x%d", factories);
    symSetIndexed("Factories%d", index, text);
    symSetIndexed("HasFactories%d", index, factories > 0 ? "1" : "0");
    std::snprintf(text, sizeof text, "x%d", stations);
    symSetIndexed("Powerstations%d", index, text);
    symSetIndexed("HasPowerstations%d", index, stations > 0 ? "1" : "0");
}

void CPlayer::PublishIncome(int outpostCount, int outpostCredits) {
    (void)outpostCount;
    // Summed in 64 bits, then doubled and scaled. Outposts earning 100 and a fortress earning 50,
    // with double rewards, a CreditsBonus of 1 and a creditsMult of 1.5, show as "+450".
    int64_t base = outpostCredits;
    if (const CFortress* fortress = fortressOfTeam(team))
        base += fortress->creditsEarned;
    if (team >= 0)
        base += teamIncomeThisTick(team);
    base += creditsIncomeMod;
    if (doubleRewards())
        base *= 2;
    const double shown = static_cast<double>(static_cast<float>(base)) * totalStats.CreditsBonus * creditsMult;
    char text[24];
    std::snprintf(text, sizeof text, "+%d", saturatedCredits(shown));
    symSetIndexed("Income%d", index, text);
}

// ---------------------------------------------------------------------------
// Team power

void CPlayer::UpdateTeamPower() {
    // Only the lead player computes the team's block. The others copy it as it stands, so a
    // teammate updated before the leader gets the leader's previous figures.
    if (index != team) {
        // The block of the team's lead player (the slot of the team's
        // number), whether or not that player is in the match.
        if (team >= 0 && team < playerCount()) {
            const CPlayer& leader = *playerAt(team);
            power         = leader.power;
            powerMax      = leader.powerMax;
            powerMaxShown = leader.powerMaxShown;
            powerRate     = leader.powerRate;
            powerGenShown = leader.powerGenShown;
            powerGen      = leader.powerGen;
            powerOutShown = leader.powerOutShown;
            powerOut      = leader.powerOut;
            powerMaint    = leader.powerMaint;
        }
        PublishPowerSummary();
        return;
    }
    float gen         = powerGenMod;
    float drawn       = 0.0f;
    float maintenance = 0.0f;
    // Quarters count from 1 here, so the per-quarter part adds nothing in the first. A fortress
    // with 100 plus 10 per quarter gives 120 in the third.
    const float q     = static_cast<float>(currentQuarter() - 1);
    int allies[kPlayingSlots];
    const int allyCount = GetAllies(allies);
    // The allies' bonuses are added, not multiplied, and apply to the fortress alone: two allies
    // with 0.1 each raise 120 to 144. Outposts and units are added without them.
    float allyBonus = 1.0f;
    for (int i = 0; i < allyCount; ++i)
        allyBonus += playerAt(allies[i])->totalStats.PowerGenBonus;
    if (const CFortress* fortress = fortressOfTeam(team))
        gen += (fortress->powerGenPerQ * q + fortress->powerGen) * allyBonus;
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost != nullptr && outpost->team == team)
            gen += outpost->PowerGenPerQ * q + outpost->PowerGen;
    }
    for (int i = 0; i < allyCount; ++i) {
        CPlayer& ally = *playerAt(allies[i]);
        for (int u = 0; u < unitListSize(ally.index); ++u) {
            CUnit* unit = unitListAt(ally.index, u);
            if (unit == nullptr)
                continue;
            // Taking the spent power and zeroing it bills each spending once. It happens before
            // the dead and carried test, so what a unit spent before dying or being picked up is
            // still charged.
            drawn += unit->powerSpent;
            unit->powerSpent = 0.0f;
            if (unit->IsDead() || (unit->unitFlags & kUnitFlagCarried) != 0)
                continue;
            const CUnitTypeInfo* type = unitTypeByIndex(unit->typeId);
            const float p = type != nullptr ? type->powerGen : 0.0f;
            // A generating unit counts only while latched to a pad of kind 0.
            const bool onPlainPad = unit->latchMode == kUnitLatchPad && unit->latchPadKind == 0;
            if (p > 0.0f && onPlainPad)
                gen += p;
            // A negative powerGen is upkeep, so subtracting it raises maintenance: -3 adds 3.
            if (p < 0.0f && unit->PaysMaintenance())
                maintenance -= p;
        }
        if (ally.craft != nullptr)
            gen += ally.def.PowerGen;
    }
    if (preGameRunning())
        gen *= pregamePowerMult;
    powerMaint = maintenance;
    // The draw enters powerOut at an eighth but powerRate in full. With 100 generated, 40 drawn
    // and 10 of maintenance, powerOut is 15 and powerRate is 50.
    powerOut   = drawn * 0.125f + maintenance;
    powerRate  = gen - (drawn + maintenance);
    powerGen   = gen;
    // Without a storage factor the capacity is fixed. With a factor of 10, generation of 120 gives
    // 1200, while generation of 3 gives 30 and is raised to 50.
    if (powerStorageFactor <= 0.0f) {
        powerMax = kDefaultPowerMax;
    } else {
        powerMax = powerStorageFactor * gen;
        if (powerMax < kMinPowerMax)
            powerMax = kMinPowerMax;
    }
    // Set before the clamp, so a team whose capacity is 600 starts with 600 and not 1000.
    if (stepCounter <= 8)
        power = kStartPower;
    ClampPower();
    PublishPowerSummary();
}

void CPlayer::ClampPower() {
    if (power > powerMax)
        power = powerMax;
    // Tested last, so the store ends at 0 even if powerMax were negative.
    if (power < 0.0f)
        power = 0.0f;
}

// Applies the rate from UpdateTeamPower over dt seconds: 50 per second for half a second adds 25.
// Whatever passes the capacity is lost.
void CPlayer::IntegratePower(float dt) {
    power += powerRate * dt;
    ClampPower();
}

void CPlayer::PublishPowerSummary() const {
    publishSigned("PowerGen%d", index, powerRate);
    symSetIndexed("PowerGenNeg%d", index, powerRate < 0.0f ? "1" : "0");
    symSetIndexedInt("PowerMaint%d", index, static_cast<int>(powerMaint));
}

void CPlayer::PublishPower() {
    // Each call closes a fixed part of the gap, whatever the time passed: from 0 towards 100 the
    // value goes to 12, then 22.56. Calling it more often makes the display settle faster.
    powerGenShown += (powerGen - powerGenShown) * 0.12f;
    powerOutShown += (powerOut - powerOutShown) * 0.12f;
    powerMaxShown += (powerMax - powerMaxShown) * 0.09f;
    // The power panel's symbols are only shown: with nothing drawn (the
    // headless program, a replay skipping ahead) they wait for the next
    // tick that is; the smoothed values above go on as ever.
    if (sessionDrawsNothing())
        return;
    publishSigned("PowerGen%d", index, powerRate);
    symSetIndexedInt("PowerRes%d", index, static_cast<int>(power));
    // A capacity of 0 would divide by zero, so the bar reads empty instead.
    const float fill = powerMax != 0.0f ? power / powerMax : 0.0f;
    symSetIndexedFloat("pPower%d", index, fill);
    // Bar length relative to 3000, held between 0.2 and 1: a shown capacity of 1500 gives 0.5, and
    // anything under 600 gives 0.2. A store 40 percent full then fills 0.5 * 0.4 = 0.2.
    float m = powerMaxShown / 3000.0f;
    if (m < 0.2f) m = 0.2f;
    if (m > 1.0f) m = 1.0f;
    symSetIndexedFloat("pPowerMax%d", index, m);
    symSetIndexedFloat("pPowerScl%d", index, m * fill);
    publishSigned("PowerIn%d", index, powerGenShown);
    char text[24] = "/";
    *std::to_chars(text + 1, text + sizeof text - 1, static_cast<int>(powerMax)).ptr = '\0';   // as "/%d"
    symSetIndexed("PowerMax%d", index, text);
    // Negated so that consumption reads with a minus sign.
    publishSigned("PowerOut%d", index, -powerOutShown);
    symSetIndexedFloat("pPowerIn%d", index, powerMax != 0.0f ? powerGenShown / powerMax : 0.0f);
    symSetIndexedFloat("pPowerOut%d", index, powerMax != 0.0f ? powerOutShown / powerMax : 0.0f);
    // Level 0 is empty, 1 is up to a fifth, 3 is from two thirds and 2 is between. With a capacity
    // of 1500, 300 gives 1 and 1000 gives 3.
    const char* level = "2";
    if (power <= 0.0f)
        level = "0";
    else if (powerMax * 0.2f >= power)
        level = "1";
    else if (power >= powerMax * 2.0f / 3.0f)
        level = "3";
    symSetIndexed("PowerLvl%d", index, level);
}

// ---------------------------------------------------------------------------
// Command points

int CPlayer::CommandPointCap() const {
    float bonus = 0.0f;
    // Sums the bonus over each slot of the team, in the match or not. A total of 10 on a craft
    // with 50 command points gives 55, and commandPointMod is added after that scaling.
    for (int slot = 0; slot < playerCount(); ++slot) {
        const CPlayer& other = *playerAt(slot);
        if (other.team == team)
            bonus += other.totalStats.armyCommandPointBonus;
    }
    // One percent of the craft's command points per bonus point, the
    // product in double precision.
    const float cap = static_cast<float>((1.0 + 0.01 * bonus) * def.CommandPoints);
    return static_cast<int>(static_cast<float>(cap + commandPointMod));
}

// Queued builds count at once along with the standing units, so units on order already use up room
// under the cap.
int CPlayer::TeamUnitCount() const {
    int allies[kPlayingSlots];
    const int count = GetAllies(allies);
    int used = 0;
    for (int i = 0; i < count; ++i) {
        const CPlayer& ally = *playerAt(allies[i]);
        used += commandPointsOfSlot(ally.index);
        for (const CBuildEntry& entry : ally.buildQueue)
            used += entry.commandPoints;
    }
    return used;
}

void CPlayer::PublishUnitCounts() {
    const int used = TeamUnitCount();
    symSetIndexedInt("Units%d", index, used);
    const int cap = CommandPointCap();
    symSetIndexedInt("MaxUnits%d", index, cap);
    // Set before the early return, so the flag is kept up to date in ordinary play and not just
    // for viewers.
    atCommandCap = used >= cap;
    if (!netIsSpectating() && !replayIsPlaying())
        return;
    // Built and queued numbers per army slot cover this player alone, unlike the team total above.
    // A zero is written as an empty string, so an old number does not linger.
    for (int slot = 0; slot < kArmySlots; ++slot) {
        const int type = armySlotTypes[slot];
        int built = 0;
        for (int u = 0; u < unitListSize(index); ++u) {
            const CUnit* unit = unitListAt(index, u);
            if (unit != nullptr && unit->typeId == type)
                ++built;
        }
        int queued = 0;
        for (const CBuildEntry& entry : buildQueue)
            queued += entry.typeId == type ? 1 : 0;
        char name[24];
        char text[16];
        std::snprintf(name, sizeof name, "ASc%dP%d", slot, index);
        std::snprintf(text, sizeof text, "%d", built);
        symSet(name, built != 0 ? text : "");
        std::snprintf(name, sizeof name, "ASb%dP%d", slot, index);
        std::snprintf(text, sizeof text, "%d", queued);
        symSet(name, queued != 0 ? text : "");
    }
}

// ---------------------------------------------------------------------------
// Refunds and respawn time

void CPlayer::RefundRecycle(int amount) {
    // The credits are booked before the display tests, so hiding the money numbers or having no
    // active craft does not affect the refund.
    AddCreditsDirect(amount, false);
    if (!symIsTrue("GameShowMoneyNumbers"))
        return;
    const CVarnTitan* shown = GetActiveCraft();
    if (shown == nullptr)
        return;
    // The drawn view's axis: the tick must not run the follow camera.
    const Vec3 axis = getView().forward[kCameraBasis];
    Vec3 at = shown->Position() - 2.0f * axis;
    at.z -= 1.0f;
    char text[24];
    std::snprintf(text, sizeof text, "+%d", amount);
    addFloatingText(11, at, 5.0f, Vec4{1.0f, 1.0f, 1.0f, 1.0f}, 1.5f, -0.25f, text);
}

// Trades credits for one second less of reconstruction. Every condition is checked before
// SpendCredits, so a refused request costs nothing.
void CPlayer::BuyRespawnSecond() {
    if (!dead || craft == nullptr || !craft->IsReconstructionPlaying())
        return;
    // More than a second must remain: at tick 1000 an end tick of 1060 is refused, while 1061 is
    // accepted and becomes 1001, still ahead of the present tick.
    if (static_cast<int64_t>(respawnEndTick) <= static_cast<int64_t>(stepCounter) + kTicksPerSecond)
        return;
    if (!SpendCredits(kRespawnSecondPrice))
        return;
    respawnEndTick -= kTicksPerSecond;
    // Moves the reconstruction on by the same second as the end tick, for both crafts, so they
    // stay in step with the shortened wait.
    craft->AdvanceReconstruction(1.0f);
    if (secondCraft != nullptr)
        secondCraft->AdvanceReconstruction(1.0f);
}
