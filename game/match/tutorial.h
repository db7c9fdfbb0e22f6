#pragma once
// Tutorial steps: the scripted lessons that guide a player through a map.
//
// A map load may name a step script ("/tutScript <name>"). The script is a
// list of named steps; each step shows (its console lines run, typically
// hints and menus) once its conditions hold and clears (its clear lines
// run) when they stop holding. One step is current at a time; a cleared
// step never shows again. The Tutorial game mode uses it, but any map may.
//
// Events. What the local player has done is kept as a 256-bit set that
// only gains bits until the next reset. Bits 0-14 have names (matched
// ignoring case): Moved, Fired, FiredAir, FiredGnd, TForm, TFormToGnd,
// TFormToAir, LvlAbility, PickupGnd, PickupBuilt, PickupMulti, Drop, Build,
// OrderCapture, OrderAttack. The local player's command submission reports
// them while the tutorial is active (`tutorialFilterCommand`):
//
//   17 build                 Build
//   20 order 0 / order 4     OrderCapture / OrderAttack
//   21 ability point         LvlAbility
//   27 move stick            Moved
//   31 transform             TForm, then TFormToGnd when the craft flies,
//                            TFormToAir when it walks
//   32, 33 drop              Drop
//   34 pick up / 36 take     PickupGnd / PickupBuilt, then PickupMulti when
//                            the craft already carries something
//   37 fire                  Fired, then FiredAir flying, FiredGnd walking
//
// Script ("data/gameScripts/Tutorial/<name>", ".txt" added when the name
// has no '.'), read with the script reader; a block is a line ending in
// "{" up to its "}" line:
//
//   onload { lines }         each line queued as a console line
//   onloadrun { lines }      each line executed at once
//   state <name> {           one step, in script order
//       onShow { lines }     its show lines
//       onClear { lines }    its clear lines
//       enableTime <s>       not before this match time (seconds)
//       enableAirOnly        only while the local craft flies
//       enableGndOnly        only while it walks
//       req <event>...       events that must have happened ("!" prefix:
//                            that must not have happened); unknown names
//                            are reported and ignored
//       reqState <step>...   steps that must be cleared ("!": not cleared);
//                            a name no step has adds no condition
//   }
//
// A step's conditions hold when every required event is set, no forbidden
// one is, every required step is cleared and no excluded one is. Each tick
// (`tutorialTick`): with no current step, the first step that is not
// cleared, whose enable time has come, whose air/ground rule fits the local
// craft (checked only while the local player has a craft) and whose
// conditions hold is shown and becomes current; with a current step whose
// conditions no longer hold, it is cleared and the next tick may show the
// next one. A step without conditions never clears.
//
// Bad input: a line the grammar does not know, a malformed line or a
// missing "}" is reported (debug log, with the file and line) and skipped;
// the rest of the script still loads. The script cannot grow without
// bound: at most kTutorialMaxSteps steps, kTutorialMaxLines show or clear
// lines per step, kTutorialMaxOnloadLines onload lines and
// kTutorialMaxConditions step references per step; what lies beyond is
// reported and dropped. Script names follow the map-name rules (relative,
// no "..", no control characters), since they arrive with map loads.
//
// The tutorial filter (also in `tutorialFilterCommand`): in the Tutorial
// game mode, a human player's commands of types 17-46 need the actions of
// the player's `tutorialActionMask` (bits below; the Tutorial's set-up
// clears it, and step lines such as "player local enableFn move" allow
// actions again); a refused command is dropped, an accepted one sets its
// action symbol ("TAMove", ...) to "1".
//
// The lines a step runs are our own data: they run with the local origin.
// Tutorial state is this client's own (events come from its local player
// only), so it is never part of the sync checksum.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

class CPlayer;
class CPlayerCommand;

constexpr int kTutorialEventBits       = 256;
constexpr int kTutorialNamedEvents     = 15;
constexpr int kTutorialMaxSteps        = 256;
constexpr int kTutorialMaxLines        = 64;    // show lines, and clear lines, per step
constexpr int kTutorialMaxOnloadLines  = 256;   // onload and onloadrun lines of a script
constexpr int kTutorialMaxConditions   = 64;    // required and excluded steps per step

enum ETutorialEvent : int {
    kTutEventMoved        = 0,
    kTutEventFired        = 1,
    kTutEventFiredAir     = 2,
    kTutEventFiredGnd     = 3,
    kTutEventTForm        = 4,
    kTutEventTFormToGnd   = 5,
    kTutEventTFormToAir   = 6,
    kTutEventLvlAbility   = 7,
    kTutEventPickupGnd    = 8,
    kTutEventPickupBuilt  = 9,
    kTutEventPickupMulti  = 10,
    kTutEventDrop         = 11,
    kTutEventBuild        = 12,
    kTutEventOrderCapture = 13,
    kTutEventOrderAttack  = 14,
};

// The actions of a player's `tutorialActionMask` (all bits: everything).
enum ETutorialAction : uint32_t {
    kTutActionMove        = 0x1,
    kTutActionAim         = 0x2,
    kTutActionFire        = 0x4,
    kTutActionFireGuns    = 0x8,
    kTutActionTransform   = 0x10,
    kTutActionBuild       = 0x20,
    kTutActionPickup      = 0x40,
    kTutActionDropUnit    = 0x80,
    kTutActionSetOrder    = 0x100,
    kTutActionOrderCap    = 0x200,
    kTutActionOrderPat    = 0x400,
    kTutActionOrderHld    = 0x800,
    kTutActionOrderAtk    = 0x1000,
    kTutActionOrderLnk    = 0x2000,
    kTutActionEarn        = 0x4000,   // also: building non-infantry units
    kTutActionRecycle     = 0x8000,
    kTutActionLvlAbility1 = 0x10000,  // abilities 0..4: this bit shifted by the ability
};

// One step, fields in script terms.
struct CTutorialStep {
    uint32_t                 name = 0;          // folded name hash; 0 without a name
    std::vector<std::string> showLines;
    std::vector<std::string> clearLines;
    std::vector<int>         requiredEvents;
    std::vector<int>         forbiddenEvents;
    std::vector<int>         requiredSteps;     // step indices
    std::vector<int>         excludedSteps;
    float                    enableTime = 0.0f; // seconds of match time
    bool                     airOnly    = false;
    bool                     groundOnly = false;
    bool                     cleared    = false;
};

// Resets, then reads the named script (nothing for an empty name). False
// when the name is refused or the script is missing (both reported).
bool                 tutorialLoad(const char* scriptName);
void                 tutorialReset();                  // no steps, no current step, no events
bool                 tutorialIsActive();               // there are steps
void                 tutorialTick();

void                 tutorialAddEvent(int bit);        // 0..255; anything else is ignored
bool                 tutorialHasEvent(int bit);
int                  tutorialEventFromName(const char* name);   // -1 for none
const char*          tutorialEventName(int bit);                // null for an unnamed bit

// The tutorial's part of a human player's command submission: the filter
// (Tutorial mode only), the action symbols and the events. False when the
// command is refused and must not be sent.
bool                 tutorialFilterCommand(const CPlayer& player, const CPlayerCommand& command);

// Inspection.
int                  tutorialStepCount();
const CTutorialStep* tutorialStep(int index);          // null out of range
int                  tutorialCurrentStep();            // -1 for none
int                  tutorialFindStep(const char* name);   // first index, -1 for none

// What the match asked of the tutorial (tests).
struct CTutorialLog {
    int         loads  = 0;
    int         resets = 0;
    int         ticks  = 0;
    std::string lastScript;
};
const CTutorialLog&  tutorialLog();
void                 tutorialResetForTest();
