#pragma once
// The match-wide economy: what every player's credits, power and command
// points share, the creep-wave timer and the fortress heal-and-credits
// event. The players' own economy operations (`CPlayer::AddCredits` and the
// rest) are declared with the player (player.h) and live in
// playerEconomy.cpp beside these.
//
// State (one instance, `matchEconomy`, put back by `resetMatchEconomy`, which
// the match activation runs whenever a match starts or stops):
//   winningTeam            -1 while the match runs; the match flow sets it
//                          when the match is decided
//   teamIncomeThisTick     credits per second the money-making units of each
//                          team 0..7 announced this tick (each unit adds its
//                          one-member share); other teams add nothing and
//                          read 0; cleared at the end of every player update
//   creepWaveLastTick      the tick at which creep slot 0..3 last released a
//                          wave (0: never)
//   fortEvent...           a spread-out fortress heal-and-credits event
//
// Whether a match runs is the match activation's in-game flag (`inGame`,
// game/match/matchState.h); the pre-game countdown is `preGameSeconds`.
//
// Team share (`teamCreditShare`), integer division: 0 or 1 allies the whole
// amount, 2 two thirds, 3 a half, 4 a third, 5 a quarter, 6 or more a fifth.
//
// Creep waves: a slot's interval is 1200 ticks, 30 fewer for every level
// that each existing ally of that player has in the ability slot its craft
// definition names (`AbilityCreepUpgradeSlot`). `creepWaveDue` answers true
// (and notes the tick) once the interval has passed since the slot's last
// wave; the very first wave of slot 0 fires the game trigger
// "ReleaseCreeps". Slots outside 0..3 are never due.
//
// Fortress heal and credits (`fortHealAndCreditsEvent` heal, credits,
// seconds): for every fortress in play, missing = maximum - hit points; a
// heal below missing heals all of it and leaves nothing spare, else the
// fortress heals what it misses and spare = 1 - missing / heal (nothing
// spare when it misses nothing and nothing is healed). With seconds 0 the
// fortress heals now (over 60 ticks) and its team's player gets
// truncate(spare x credits), shared among its allies; "_BonusCredits" shows
// the watched player's team its one-member share whatever the seconds. A
// time of 0 or less, or one that is not a finite number, is the immediate
// event; a positive time stores the per-second rates for
// `fortHealAndCreditsTick`, which once a second heals every fortress not
// hit lately by the heal rate's share and adds the credits' share as
// pending credits.
//
// Main thread only; everything here is lockstep state.

#include <cstdint>

class CPlayer;

constexpr int      kCreepWaveSlots          = 4;
constexpr int      kEconomyTeams            = 8;      // teams 0..7
constexpr int      kCreepWaveTicks          = 1200;
constexpr int      kCreepWaveUpgradeTicks   = 30;

struct SMatchEconomy {
    int      winningTeam                              = -1;
    int      teamIncomeThisTick[kEconomyTeams]        = {};
    uint32_t creepWaveLastTick[kCreepWaveSlots]       = {};
    float    fortEventHealPerSecond                   = 0.0f;
    float    fortEventCreditsPerSecond                = 0.0f;
    float    fortEventSecondsLeft                     = 0.0f;
    float    fortEventClock                           = 0.0f;
};

SMatchEconomy& matchEconomy();
void           resetMatchEconomy();
bool           matchRunning();                     // a match is being played
bool           preGameRunning();                   // the pre-game countdown runs

// Team income announced by a money-making unit this tick (teams 0..7 only).
void           addTeamIncomeThisTick(int team, int creditsPerSecond);
int            teamIncomeThisTick(int team);       // 0 outside 0..7
void           clearTeamIncomeThisTick();

// One member's share of amount among allyCount allies (see above).
void           teamCreditShare(int allyCount, int& amount);
// A credit amount computed in double as an int: truncated toward zero,
// held at the int range beyond it, 0 for a value that is not a number.
// Every credit sum that may leave the int range goes through it.
int            saturatedCredits(double value);

int            creepWaveInterval(int slot);
bool           creepWaveDue(int slot);

void           fortHealAndCreditsEvent(float heal, float credits, float seconds);
void           fortHealAndCreditsTick(float dt);

// After the match a winner's damage counts ten times and everybody else's
// none (ability damage; `CPlayer::ScaleDamage` applies it to guns).
void           scaleDamageAfterMatch(float& damage, int team);

// Every existing player with a craft is awarded `XPAward` with xp.
void           allXPEvent(int xp);
