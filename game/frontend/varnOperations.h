#pragma once
// The account screens' small operations behind "varn": loadout presets,
// the launch history, the stats page and its scroll position, the
// floating-number options and the new-player check.
//
// Their state is symbols and nothing else; the game command
// (game/match/varnCommand.h) checks the token counts and calls the
// `CVarnCommand` members, which are these functions.
//
// Presets 0..7. A preset is a set of symbols, copied as text from and to
// the loadout symbols (a missing source copies as the empty text):
//   "AL<slot>U<preset>"  army slot 0..7     <-> "ArmySlot<slot>Custom0"
//   "ALC<preset>"        team colour        <-> "TeamColor" (and "TC0" on load)
//   "ALCWL<preset>"      colour with level  <-> "TeamColorWithLvl"
//   "ALQV<preset>"       craft              <-> "VarnLocal"
//   "ALP<preset>"        pilot              <-> "PilotLocal"
//   "ALI<preset>"        item               <-> "ItemLocal" (loaded only when
//                                               the preset has one)
//   "AL<i>F<preset>"     flair 1..3         <-> "Flair<i>Local"
// Loading queues "varnMenus setUnitProp <slot> <unit>" for each slot,
// "varnMenus setQuorvelProp <craft>" for the craft, and
// "menuCmd MC_CustomRefresh local" once at the end. Those names are symbol
// values, so they go into the lines as one token each and the lines are
// never expanded: a value keeps its blanks and its '$' whole. Any other
// preset number (negative ones too) changes nothing.
//
// Launch history: five entries, newest first, each the three symbols
// "HistoryMode<i>", "HistoryMap<i>", "HistoryPlayers<i>"; "HistoryColor<i>"
// holds the entry's colour. Texts compare exactly; a missing symbol reads
// as the empty text. Entries move by copying the symbols' texts, never
// through console lines, so a text with blanks or "$name" moves whole and
// unexpanded; a text a peer wrote keeps its one-token mark.
//   addLaunchHistory      nothing when an entry already holds the three
//                         texts; otherwise entries 0..3 move down one
//                         (entry 4 is dropped) and entry 0 takes them
//   promoteLaunchHistory  the first of entries 1..4 holding the texts goes
//                         to the top, the entries above it move down one;
//                         nothing when none holds them
//   genHistoryColors      the colour of each entry from its mode's first
//                         two letters
//
// Stats page (`updateAllStats`): about a hundred "Stat..." symbols from the
// account's persisted lifetime stats (game/online/wallet.h; an absent stat
// reads 0): the preferred craft, the referrer, the challenge best-time
// total, plain counts, percentages ("+12%") and times ("hh.mm:ss"; some
// read "N/A" for 0). The pane shows 132 lines, scrolled in steps of two:
// `statsScrollUpdate` turns a scroll fraction into the pane's first line.
//
// Main thread only.

#include <cstdint>

constexpr int kPresetSlots         = 8;     // presets 0..7
constexpr int kPresetArmySlots     = 8;
constexpr int kPresetFlairs        = 3;     // flairs 1..3
constexpr int kLaunchHistoryLength = 5;
constexpr int kStatsPaneLines      = 132;
constexpr int kStatsScrollStep     = 2;

// Challenge best times are in milliseconds; one that was never set counts
// as twenty minutes.
constexpr int64_t kChallengeTimeUnsetMs = 1200000;

// Presets. `preset` outside 0..7 does nothing.
void saveArmyPresetUnits(int preset);
void savePreset(int preset);
void loadArmyPresetUnits(int preset, bool refresh);   // refresh: queue the refresh line
void loadPreset(int preset);

// Launch history.
void addLaunchHistory(const char* mode, const char* map, const char* players);
void promoteLaunchHistory(const char* mode, const char* map, const char* players);
void genHistoryColors();
// The colour text of a mode ("0x8c3b2e" ...; "0xffffff" for an unknown one).
const char* historyModeColor(const char* mode);

// Stats page.
void updateAllStats();
// The first line of the stats pane for the scroll fraction and the number
// of visible lines: 0 when everything fits or the fraction is 0 or less,
// else an even line, at most the last page's first line.
int  statsScrollFirstLine(float fraction, int visibleLines);
// The fraction from the float symbol `fractionSymbol` (0 when absent);
// the result goes to the stats pane (menus/tavoMenuFocus.h).
void statsScrollUpdate(const char* fractionSymbol, int visibleLines);

// The floating numbers a match shows (experience, damage, money, healing),
// read from "GameShowXPNumbers", "GameShowDmgNumbers",
// "GameShowMoneyNumbers" and "GameShowHealingNumbers" (a missing symbol
// counts as on).
struct FloatingNumberOptions {
    bool experience = true;
    bool damage     = true;
    bool money      = true;
    bool healing    = true;
};
void                         gamePlayUpdate();
const FloatingNumberOptions& floatingNumberOptions();

// The new-player start-up: while the account data, the unlock catalogue or
// the unit types are not there yet, or the server's start-up script has not
// run ("_GotAutoExecSrv_" false), "varn checkTutorial" is queued again for
// 0.1 s later; then, at account level 1, "menucmd $_NewPlayerStartup_".
constexpr float kTutorialRecheckSeconds = 0.1f;
void checkTutorial();

// Tests: the options back to their start.
void varnOperationsResetForTest();
