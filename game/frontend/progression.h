#pragma once
// The account's level and the loadout symbols that come with its data.
//
//   ProgressionState       the level computed from the wallet's experience:
//                          the requirement table (experience to leave levels
//                          1 to 30, 5000 above) and the cumulative table
//                          (entry k: the experience at which level k + 2
//                          begins), the level, its progress, the experience
//                          to the next level and the level's span
//   updateLevelSymbols     recomputes the level from the experience and
//                          publishes "P_Level", "P_LevelNext", "P_ExpProg";
//                          a level change after the first computation
//                          queues the level-up line and that level's
//                          unlock list
//   persistenceInit        the set-up every time account data arrives (and
//                          every data load): the tables, the stored
//                          settings, quests, social lists, volumes, the
//                          loadout symbols' fall-backs and defaults, the
//                          server location, the active preset, the queued
//                          toggles, the language, the greeting
//   persistenceClear       forgets that the set-up ran
//   settingsInit           the account settings arrived: re-applies the
//                          cursor lock and reads the recently-met and
//                          ignore lists from them again
//   persistenceLvlProgress "_menufloat" := progress x 2 - 1
//   updateXp               `updateLevelSymbols` (experience changed)
//   localPlayerLevel       the level, -1 before the first computation
//   persistenceReady       the set-up has run since the last clearing
//   levelProgress, xpToNextLevel, levelXpSpan
//                          what the match results animate
//   setLocalPlayerLevel    the level as given, without experience (tests)
//   journalMatchLevel      a map session starts: the level read for the
//                          match goes into the symbol "_MatchLvl_", which
//                          the replay journal carries, so a replay's
//                          playback starts with the level it was recorded at
//   matchAccountLevel      the level the match's start reads: "_MatchLvl_"
//                          when it exists, else the local level
//
// The game log's news lists (the "gamelog" console command of
// gamelogCommand.cpp, and the level-up): each names the offered catalogue
// records, unlock records first, then unit types, whose store item passes
// the list's test, by display name when they have one, in one queued
// "gamemsg log" line; an empty list queues nothing.
//   logLevelUnlocks        unlocked at that level, found and enabled
//   logWhatsNew            found, enabled and marked new
//   logTimeLimited         found, enabled and marked time-limited
//   logOnSale              found, enabled and on sale; then the four
//                          bundles (Beta Bundle, Quorvel Prime, Starter
//                          Pack, Booster Pack) that are active, on sale and
//                          not owned or unlocked for a rebuy
//
// Main thread only.

#include <cstdint>

constexpr int kLevelRequirementCount = 30;
constexpr int kLevelCumulativeCount  = 999;
constexpr int kMaxAccountLevel       = 999;

struct ProgressionState {
    int32_t initialisedCount = 0;       // set-ups since the last clearing
    int32_t localLevel       = -1;      // -1 until the first computation
    float   progress         = 0.0f;    // fraction of the level done, 0..1
    int32_t xpToNextLevel    = 0;
    float   levelSpan        = 0.0f;    // experience of the current level
    int32_t requirements[kLevelRequirementCount] = {};
    int32_t cumulative[kLevelCumulativeCount]    = {};
};
const ProgressionState& progressionState();

void  updateLevelSymbols();
void  persistenceInit();
void  persistenceClear();
void  settingsInit();
void  persistenceLvlProgress();
void  updateXp();
int   localPlayerLevel();
bool  persistenceReady();
float levelProgress();
int   xpToNextLevel();
float levelXpSpan();
void  setLocalPlayerLevel(int level);

constexpr const char* kMatchLevelSymbol = "_MatchLvl_";
void  journalMatchLevel();
int   matchAccountLevel();

void  logLevelUnlocks(int level);
void  logWhatsNew();
void  logTimeLimited();
void  logOnSale();

// Tests: the state back to before the first set-up.
void  progressionResetForTest();
