#pragma once
// Players and their crafts.
//
// A match has up to eight player slots (0-5 play; 6 and 7 hold no humans).
// Each slot is a `CPlayer`; the players list owns them, and a slot index is
// a position in that list (`playerAt`, no range check; callers ask
// `playerExists` first). A player flies a craft, a `CVarnTitan`: a placed
// object of kind 5 (a player craft) owned by the world's object lists, not
// by the player. A player may also have a second craft, the local
// simulation's copy.
//
// Set-up. A new player takes the next index of the list and sets itself up
// from its seat's symbols, in this order: its index, existence (session
// flag bit 24 + index), team = index and its own alliance bit; the server's
// "pregamePowerGenMult"; the seat symbols "QVA<i>", "P_Player<i>IsAI" and
// "P_Player<i>Exists"; the mode (Survival: team 0, mask 63; Tutorial: no
// tutorial action allowed; two sides, session flag 0x08: odd slots team 1
// with mask 42, even ones team 0 with mask 21); the craft of "PlayerVarn<i>"
// (slot 0's from index 8 on; the Tutorial flies "FighterA", a challenge its
// own craft; a name without a craft unlock falls back to "FighterA"), its
// stats and "PQVI<i>", its definition "Varns/<craft>.txt" and, when that
// loads, the ability HUD; pilot, worn item, flair, pets and parts and their
// sum, with the start points the items give; the army slots ("AS<s>P<i>"
// while connected, else "ArmySlot<s>Custom0"); the boost symbols and the
// offset of their icons; the start level (offline slot 0 outside the
// Tutorial and the challenges, never while a network game's replay plays:
// 8 - the account level, 1..15) with one
// ability point per level above 1, each counted as a level-up; the
// server's build and power tuning; the starting credits (500 in the
// Tutorial, the definition's otherwise); the staff check;
// "R<i>_MaxGuardians", the projectile collide mask of the group "<team>TP"
// and "Varn<i>HasGuardians".
//
// The tutorial action mask allows all actions at start (bit 0x4000 allows
// building non-infantry units in the tutorial); the first entry of the
// build queue is the one being built (finished when its remaining time is
// 0 or less).
//
// Player commands: each player keeps a command queue per craft. A computer
// player's commands go straight into its own queue (every client runs
// every computer player, so nothing is sent). A human player's command is
// sent as message 18 ([18][slot][wire form], the slot always this client's
// local player) on the game-server connection when one is open and not a
// spectator's, and posted on the local command connection, so it reaches
// every client's queue for that player, this client's included, through
// the message-18 handler (playerNet.h); when the player has a second craft
// and the type drives one, it is also queued for that craft at the next
// tick. The intake (playerIntake.cpp) turns each tick's input into such
// commands.
// While a replay plays or this client spectates, control events (27..50)
// and score reports (51) are not sent.
//
// What computer players and the HUD read of a craft comes from the craft
// itself (varnTitan.h), its control block (the energy) and its player (the
// hull, `hullPoints`, and the definition).
//
// Craft support (craftSupport.cpp): small tests of the player and its
// crafts, the respawn reset, fire points, stick helpers, carry damping, the
// fortress leash and enemy-fortress push, guardian repair and the computer
// player's seed (offline the local generator; in a network game the slot
// plus, over existing slots outside "ai_mask", the first three characters
// of "P_Name<slot>" as signed bytes), which passes through the replay
// stream.
//
// Computer players. `SetupAI` makes a slot a computer seat: it claims the
// slot's pad, creates the seat's tunables (`CVarnAIInfo`, game/ai/aiInfo.h)
// once and loads them from "AI/" + the given settings name, else
// "AI/aiSettingsCommon.txt" (a computer player from the start) or
// "AI/aiSettingsHumanSwitch.txt" (a slot handed over from a human, command
// 26). A computer player from the start takes its pilot from "AIPilot"
// ("PilotCustom<slot>" the computer-pilot unlock's name and "P_Name<slot>"
// its display name, else the pilot name for both) and, without a given
// craft, its craft from "AIQuorvel" (entry pick modulo count; the pick
// number goes through the replay stream), whose definition it loads. The
// controller (game/ai/aiController.h) is made when there is none; the
// cosmetics are reset and the followers go. A computer player from the
// start then reloads its items as a computer's (its pilot, no worn item,
// no parts), its army slots from "AIArmy" ("AS<s>P<slot>"), its record's
// experience bonus and the server tuning; a handed-over slot keeps the
// human's pilot, items and name and is marked `switchedToAI`. Last the
// seat symbols of a computer. The player owns controller and tunables.
//
// `UpdateAI` is a computer seat's tick in place of command execution: the
// controller's update (which queues the seat's commands), then, out of
// energy, "Pick Up" while carrying or "Transform&Command" when the craft
// must land (not two ticks running); then every queued command at once,
// whatever its frame: 1 and 2 set the move and aim sticks toward a point
// ((0, 0) within `value`; the aim stick at 0.6 of full), 3 keeps the fire
// button down for the intake, 4-8 inject their actions (6 drops only when
// carrying and no automatic action ran this tick or last; 8 is the abduct
// step, "Transform&Command" when it holds no target), 9 and 19 cancel all
// builds, 17 and 18 start and cancel one, 21 levels an ability, 22 stamps
// a pin without a marker, 23 taunts, 24 and 25 mark another client's seat
// lagging, 53 buys respawn time; any other type is dropped. The craft
// idles its steering, the queue is emptied; an observer,
// `setAICommandObserver`, sees each command taken, and `aiCommandsTaken`
// counts them. The sticks and actions become control events through the
// intake (`LocalInputToCommands`) in the same tick.
//
// Teams and alliances. Slots 0-5 are the players proper. Slot 6 is the
// horde: every player but the horde itself counts it as an enemy, whether
// or not a player exists there, and nobody lists it as an ally. Slot 7 is
// never an ally nor an enemy. The alliance mask has bit i for slot i (the
// own bit set); alliance lists look only at bits 0-5. Lists come in slot
// order. A player is active in the match while its team's fortress stands
// with hit points above 0, unless it is dead and cannot come back (a
// `hardcore` item, or the Tutorial); a dead player of a normal match is
// still active, it will respawn.
//
// Outposts by team: an outpost marked "nocap" never scores; the others are
// the scoring outposts (the overtime damage and the computer players count
// them). The nearest-base queries measure squared distances in the ground
// plane (x and y) from the primary craft; of equally near candidates the
// first in list order wins, and an own outpost wins over an equally near
// own fortress.
//
// Staff names: a player whose "P_Name<slot>" hashes (exact name hash) to an
// entry of the built-in staff table has `staffName` set at construction.
// The table is the project's own data and holds no names yet.
//
// The per-tick driver (`updateAllPlayers`, game/player/playerMatch.h) rolls
// every slot's input and runs each existing player's commands and `Tick`:
// on frames 0 and 1 and then on frames 8n + index the phase step (unit
// counts, the outpost multiplier pass over the outposts of its team with
// "Factories<i>", "HasFactories<i>", "Powerstations<i>" and
// "HasPowerstations<i>", income, team power, credits); every tick the power
// published and integrated (0..`powerMax`), `inactiveTime` up and the
// cooldown and spawn-protection timers down; the recycle charge (at
// `RecycleTime` the carried units' interest banks are refunded and the
// units recycled); the self-destruct charge (at `SelfDestructTime` the
// blast, 100000 hull damage and an event-feed entry; it grows only while
// the craft has not been steered for two frames, otherwise it drains);
// the "Stasis" trigger for 210 frames from `stasisFrame`; the respawn
// ticks of both crafts; guardians, followers, the first-carry notice and
// the build queue.
//
// The sync checksum part (`AddToSyncHash`): nothing for a player that does
// not exist; else the primary craft's 64-byte world matrix and its own part
// (only when there is a primary craft), the dead byte, the computer-player
// byte, the primary control block, the abilities, `hullPoints`, `credits`,
// `recycleTimer`, `selfDestructTimer`, the `patrolDrawing` byte, and then
// each live guardian's `guardianPos` (twelve bytes) and `guardianState`
// byte, in list order, then each queued build's type id and remaining
// seconds, front first.
//
// Command execution (playerCommands.cpp): a human player's due orders run
// in the tick for each craft's queue; every player's control events drive
// its crafts after all players' commands. Command intake
// (playerIntake.cpp): commands are submitted, received, replayed and
// queued. Submitted commands pass the
// tutorial's filter first (in Tutorial mode it refuses actions the step
// script has not enabled, and it raises the tutorial's events;
// game/match/tutorial.h). Loadouts and their JSON: game/player/loadout.h.
//
// Main thread only.

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoObjectRef.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "game/match/playerCommandQueue.h"
#include "game/player/craftControl.h"
#include "game/player/follower.h"
#include "game/player/itemStats.h"
#include "game/player/killStreak.h"
#include "game/player/playerCosmetics.h"
#include "game/player/playerInput.h"
#include "game/player/playerRecord.h"
#include "game/player/varnDef.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"

class CAIController;
class CConsoleArgs;
class CProjectileMissile;
class CFortress;
class COutpost;
class CUnit;
struct CUnlockInfo;
class CVarnAIInfo;
class CUnit;
struct CGameCameraPose;

constexpr int      kMaxPlayerSlots        = 8;
constexpr int      kArmySlots             = 8;
constexpr int      kMaxBuildQueue         = 5;
constexpr int      kTeamBlockValues       = 8;       // the 32-byte shared block: power .. powerOut
constexpr uint32_t kTutorialAllowVehicles = 0x4000u;
constexpr uint32_t kTutorialAllowAll      = 0xFFFFFFFFu;   // a new player's mask
constexpr int      kPlayingSlots          = 6;       // slots 0-5 can be allies and enemies
constexpr int      kHordeSlot             = 6;       // every other player's enemy, nobody's ally
constexpr int      kMaxEnemies            = 7;       // slots 0-5 and the horde
constexpr float    kDefaultIdleLimit      = 120.0f;  // the network settings' idle limit, seconds

// One queued unit build with its timer and HUD tab. An entry lives from
// the purchase (`CPlayer::StartBuild`) to its delivery or cancel; the tab
// symbols it publishes are those of its `tab` slot.
struct CBuildEntry {
    std::string name;                       // the unit type's name, a trailing "_" removed
    std::string orderName;                  // the order the unit will get
    float       remaining     = 0.0f;       // build seconds left; finished at 0 or less
    float       total         = 0.0f;       // build seconds at the start
    int         tab           = 0;          // build-tab slot 0-5
    int         cost          = 0;          // credits paid
    int         armySlot      = 0;          // army slot 0-7 the unit came from
    int         typeId        = -1;         // unit type id
    int         order         = 0;          // order number
    float       unused        = 0.0f;
    float       powerCost     = 0.0f;       // power paid
    int         commandPoints = 0;          // command-point value of the type
    uint8_t     echoDelivered = 0;          // the second craft has already taken its copy
    uint8_t     preGame       = 0;          // bought during the pre-game countdown
    uint8_t     isGuardian    = 0;          // the type is of the Guardian category

    // "_BT_Time<tab>": the remaining seconds ("%3.1f"), empty once
    // finished; the float "_BT_Prog<tab>": remaining / total.
    void        PublishTimer() const;
    void        PublishName() const;        // "_BT_Name<tab>" := name
    // A trailing "_" cut from the name, the type id of the cut name (kept
    // when no type has it) and the label of the order.
    void        TrimName();
    void        PublishWait(bool waiting) const;   // "_BT_Wait<tab>" := "1" or "0"
};

// The player's abilities: points to spend, and the level and maximum level
// of abilities 0..4 (twelve 32-bit integers in this order), then two flags.
struct AbilityState {
    static constexpr int kAbilities = 5;
    int32_t      pointsAvailable  = 0;
    int32_t      pointsSpent      = 0;
    int32_t      level[kAbilities]    = {};
    int32_t      maxLevel[kAbilities] = {};
    bool         flags[2]         = {false, false};

    void         Clear();                                    // the twelve integers to 0
    // Points available, then each ability's level and maximum, through the
    // name-hash step for 32-bit values.
    void         AddToChecksum(uint32_t& state, bool& parity) const;
};

// One recorded state of the local echo craft (24 bytes).
struct SEchoRecord {
    Vec3     position     = {0.0f, 0.0f, 0.0f};
    float    energy       = 0.0f;
    float    carriedLoad  = 0.0f;
    uint16_t firstCarried = 0;             // id of the first carried unit, 0 none
    uint8_t  flying       = 0;
    uint8_t  carriedCount = 0;
};
static_assert(sizeof(SEchoRecord) == 24, "an echo record is 24 bytes");

constexpr int kPlayerItemBlocks = 15;   // 0-2 flair, 3-5 pets, 6 the craft, 7-14 the parts
constexpr int kItemFlair0       = 0;
constexpr int kItemPet0         = 3;
constexpr int kItemCraft        = 6;
constexpr int kItemPart0        = 7;
constexpr int kCraftParts       = 8;
constexpr int kBuildTabs        = 6;

// The four outpost multipliers are the player's multiplier record, which its
// match record reads (`record.multipliers` points at them).
class CPlayer : public SPlayerMultipliers {
public:
                 CPlayer();
                 ~CPlayer();
                 CPlayer(const CPlayer&) = delete;
    CPlayer&     operator=(const CPlayer&) = delete;

    CPlayerInput input;                          // this slot's sampled input
    float        hullPoints         = 0.0f;      // the primary craft's hull, 0..MaxHull
    float        invincibleTime     = 0.0f;      // seconds of spawn protection left
    int          index              = 0;         // position in the players list
    int          team               = 0;
    uint32_t     allianceMask       = 0;         // bit i: slot i counts as allied
    // Not owned; null again as soon as anyone releases the craft.
    CObjectRef<CVarnTitan> craft;                // the primary craft
    CObjectRef<CVarnTitan> secondCraft;          // the local echo of the local player's craft
    CVarnDef     def;                            // the craft definition
    CVarnAIInfo* aiSettings         = nullptr;   // computer-player tunables (owned; null for a human)
    int          aiFireMode         = 0;         // 1: the intake keeps the fire button down
    std::vector<CBuildEntry> buildQueue;         // queued unit builds, front first
    int          credits            = 0;
    Vec3         aiStartPosition    = {0.0f, 0.0f, 0.0f};   // where a computer player's craft respawns
    CAIController* aiController     = nullptr;   // owned; non-null for a computer player
    std::string  aiSettingsFile;                 // the settings file it was set up with
    std::string  aiCraftName;                    // the craft chosen for a computer player ("" none named)
    std::string  unitNamesText;                  // the match report's two name lists
    std::string  craftNamesText;
    CPlayerCommandQueue commandQueue;            // the primary craft's pending commands
    CPlayerCommandQueue commandQueue2;           // the second craft's pending commands
    uint8_t      buildTabUsed[kBuildTabs] = {};  // build-tab slots in use
    int          buildTabRemoving   = -1;        // slot whose removal animation runs, -1 none
    float        recycleTimer       = 0.0f;      // seconds of recycle charge
    float        selfDestructTimer  = 0.0f;      // seconds of self-destruct charge
    float        cooldownTimer      = 0.0f;      // click and call-in commands refused while above 0
    Vec3         smoothedGroundOffset = {0.0f, 0.0f, 0.0f};   // camera state
    Vec3         smoothedAirOffset  = {0.0f, 0.0f, 0.0f};
    Vec3         smoothedFormOffset = {0.0f, 0.0f, 0.0f};
    float        cameraLift         = 0.0f;      // camera state: the eye's rise over what hides the look-at point
    Vec3         deathPosition      = {0.0f, 0.0f, 0.0f};
    uint32_t     respawnStartTick   = 0;         // the respawn countdown
    uint32_t     respawnEndTick     = 0;
    float        respawnSeconds     = 0.0f;
    CPlayerRecord record;                        // stat counters, experience, level
    CItemStatBlock pilotStats;
    CItemStatBlock customItemStats;              // the worn item
    CItemStatBlock itemStats[kPlayerItemBlocks];
    CItemStatBlock totalStats;                   // the sum of the seventeen blocks above
    CCraftControl control[2];                    // the primary craft's block, then the second's
    AbilityState abilities;
    int          energyWarningState = 1;
    int          respawnPaidFrame   = 0;
    std::vector<SEchoRecord> echoHistory;        // recorded states of the local echo craft
    float        echoFormMismatch   = 0.0f;      // seconds the echo's form differed from its record
    int          armySlotTypes[kArmySlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    // Every action is allowed at construction; the Tutorial set-up clears
    // the mask and the lesson's steps allow actions one by one ("player
    // <slot> enableFn", playerConsoleCommand.h).
    uint32_t     tutorialActionMask = kTutorialAllowAll;
    int          lastLocPinFrame    = 0;         // frame of the last location pin
    std::list<CObjectRef<CUnit>> guardians;      // oldest first
    float        guardianRadarMult  = 1.0f;
    float        energyUseMult      = 1.0f;
    CPlayerCosmetics cosmetics;                  // shot and effect choices of flair and pets
    std::vector<std::unique_ptr<CFollower>> followers;   // pet followers
    // The team power block; the first eight values are the block the team
    // shares (`TeamSharedBlock`).
    float        power              = 0.0f;
    float        powerMax           = 1500.0f;
    float        powerMaxShown      = 0.0f;
    float        powerRate          = 0.0f;
    float        powerGenShown      = 0.0f;
    float        powerGen           = 0.0f;
    float        powerOutShown      = 0.0f;
    float        powerOut           = 0.0f;
    float        powerMaint         = 0.0f;
    float        pregamePowerMult   = 5.0f;
    CKillStreak  killStreak;
    float        hpRestoreCounter   = 0.0f;
    uint32_t     destructionFxTurn  = 0;         // the next cosmetic destruction effect in rotation
    float        inactiveTime       = 0.0f;      // seconds since the last executed input event
    float        buildSpeedStarted  = 1.0f;      // the least build speed of a started entry
    float        powerStorageFactor = 10.0f;
    float        buildSpeedHighPower = 1.5f;     // build speed at two thirds of the power or more
    int          missCount          = 0;         // consecutive ground shots that hit no enemy
    int          ownOutpostHitCount = 0;
    int          projectileCollideMask = -1;     // of the group "<team>TP"; -1 before set-up
    int          stasisFrame        = 0;         // frame stasis began, 0 none
    int          lastSpendTick      = 0;
    bool         dead               = false;     // the craft is destroyed and not yet respawned
    bool         carryNoticeShown   = false;
    bool         aimIdle            = true;      // the aim stick is at rest
    bool         patrolDrawing      = false;
    bool         atCommandCap       = false;
    bool         exists             = false;
    bool         staffName          = false;     // the name is on the staff table
    bool         remoteState        = false;     // announced by the player's commands 24 and 25 (lagging)
    bool         switchedToAI       = false;     // this computer player took over a human slot
    bool         closeZoom          = false;

    // Kept beside the record: whether a location pin was ever set (frame 0
    // is a valid pin frame), the computer-player flag that routes submitted
    // commands (tests drive controllers the player does not own), and the
    // commands a computer player's controller gave since the match began.
    bool         locPinSet          = false;
    bool         computerPlayer     = false;
    int          aiCommandsTaken    = 0;
    // The accumulators of the fractional fuel counters.
    float        fuelRestoreCounter = 0.0f;
    float        fuelUsedCounter    = 0.0f;

    // The second craft when there is one, else the primary (may be null).
    CVarnTitan*  GetActiveCraft() const          { return secondCraft != nullptr ? secondCraft : craft; }
    int          BuildTabCount() const           { return static_cast<int>(buildQueue.size()); }
    // The HUD anchor of build tab slot `tab`: moved up 16 units while the
    // entry in that slot waits behind the front one and has not started.
    // False (x, y unchanged) when no entry holds the slot.
    bool         AdjustBuildTabY(int tab, float& x, float& y) const;
    // The build queue is shorter than min(`maxBuildQueue` of the summed
    // item stats, 5), and, for a type worth command points (above 0), the
    // team is not at its command-point cap.
    bool         CanQueueBuild(int commandPoints) const;
    // The command points left under the team's cap: the cap less the
    // allies' units, built and queued.
    int          RemainingCapacity() const       { return CommandPointCap() - TeamUnitCount(); }
    // `LvlGuardians` at the player's level plus the level of the ability in
    // the slot `AbilityGuardianUpgradeSlot`.
    int          MaxGuardians() const;
    int          Level() const                   { return record.level; }
    // The team's shared block: the first eight power values of the player
    // whose index is this player's team, when it exists; else its own.
    float*       TeamSharedBlock();
    const float* TeamSharedBlock() const;
    // Set-up (see above). The colour name of the player's index
    // (`teamColorFor`).
    void         TeamColor(std::string& out) const;
    // The three flair and three pet items: their stat blocks and effect
    // lines; nothing but the cosmetics reset in a challenge.
    void         LoadFlairAndPets();
    // The pilot of "PilotCustom<index>" ("Natasha"): a pilot unlock (kind 0)
    // for a human, a computer-player pilot (kind 3) for a computer player;
    // without one of that name the first usable one of the kind; a computer
    // player's choice is written back to the symbol.
    void         LoadPilot(bool computer);
    // The worn item: "ItemCustom<index>" ("NoItem") for a human, "NoItem"
    // for a computer player; an item unlock (kind 6).
    void         LoadCustomItem(bool computer);
    // The eight craft parts from "QVP<part>P<index>" (none for a computer
    // player).
    void         LoadParts();
    // `totalStats` := the sum of the pilot, the worn item, flair and pet 1,
    // 2 and 3 in turn, the craft item and parts 0..7.
    void         RecomputeItemStats();
    // `guardianRadarMult` and `energyUseMult` from the guardians' powers.
    void         RecomputeGuardianMults();
    // A human seat becomes a computer player at its start position; false
    // for a seat that already is one.
    bool         SwitchToAI(bool humanSwitch);
    // "Varns/<craft>[.txt]" into `def`, then the ability HUD, the crafts
    // rebuilt from it, the craft item's stats and "PQVI<index>".
    void         LoadVarnDef(const char* craftName, bool preview);
    // One army slot holds a unit type of the Guardian category.
    bool         HasGuardianInArmy() const;
    // Applies the item's effect line (flair and pets) to `cosmetics` and the
    // followers; nothing for no item or an empty line.
    void         ApplyCosmeticEffect(const CUnlockInfo* item);

    // The ability HUD. Points := `AbilityPointsStart`, every ability at
    // level 0 with its maximum and name from the definition (a list shorter
    // than five leaves the other slots nameless with maximum 0), and the
    // symbols published.
    void         InitAbilityHud();
    // "Varn<p>ABUpg<i>", "Varn<p>HasABPoints" and the guardian count.
    void         PublishAbilityPoints();
    void         AddAbilityPoint();
    void         AddAbilityPoints(int n);          // nothing for n 0 or less
    // Spends a point on ability `ability` (0..4); false and nothing changed
    // past 4, without points or at the ability's maximum.
    bool         LevelAbility(unsigned ability);
    // The respawn countdown for the HUD: seconds from the respawn animation,
    // its speed, the level table, the item factor and the double-speed
    // flag; an animation that does not load gives 0 seconds.
    void         StartRespawnTimer();

    // The match report's unit and craft name lists.
    void         BuildReportNameLists();

    CFortress*   GetFortress() const;            // the fortress of the player's team, or null
    bool         IsFortressStanding() const;     // it has hit points left, or there is none
    // Still in the match (see above): the team's fortress stands above 0
    // hit points, and the player is not dead with a `hardcore` item stat
    // above 0 or in the Tutorial.
    bool         IsActiveInMatch() const;
    // The local player's results step, once per match in the tick that
    // decides the end (game/frontend/matchResults.h).
    void         OnMatchEnd(bool won);
    // This player's end-of-match stats, for a match of `seconds` (rounded)
    // and `milliseconds` (truncated); the challenge stars and the survival
    // wave are two of its steps (matchResults.h).
    void         CountMatchEnd(bool won, int seconds, int milliseconds);
    void         CountChallengeStars(bool won, int seconds, int milliseconds);
    void         CountSurvivalWave(bool won);
    bool         IsLocal() const;                // the slot is this client's local player
    // Existing players of slots 0-5 in the alliance mask, itself included.
    int          AllyCount() const;
    // Those slots in order into `out` (6 entries; null: only counted).
    int          GetAllies(int* out) const;
    // Existing players of slots 0-5 outside the mask, then the horde slot
    // unless this is the horde, into `out` (7 entries; null: only counted).
    int          GetEnemies(int* out) const;
    // Over every existing player, itself included: +1 for another team, -1
    // for its own.
    int          EnemyMinusAllyCount() const;
    // "P_Player<slot>IsAI" and "P_Player<slot>Exists"; for a computer seat
    // its boost symbols "P_BoostKd<slot>", "P_BoostXp<slot>" and
    // "P_BoostYC<slot>" are 0.
    void         PublishSeatSymbols(bool isAI);
    // `staffName` from "P_Name<slot>" and the staff table.
    void         CheckStaffName();
    int          TeamOutpostCount() const;       // outposts of the player's team
    int          TeamOutpostTally(int& tally) const;   // `teamOutpostTally` of its team
    // The nearest outpost of the player's team to the primary craft, and
    // its squared ground distance; null (and the largest float) without one
    // or without a craft.
    COutpost*    NearestOwnOutpost(float& dist2) const;
    // The nearest own outpost or the team's fortress (see above).
    CPhysObj*    NearestOwnBase(float& dist2) const;
    // Idle seconds at or above the idle limit.
    bool         IsIdle() const;
    // Sets the exists flag and the symbol "P_Player<slot>Exists".
    void         SetExists(bool flag);
    // The object name of the craft's physics group: "0QV" for an even team,
    // "1QV" for an odd one.
    const char*  CraftObjectName() const;
    // Links the craft as the primary craft (null unlinks) and pairs it as
    // a lone primary.
    void         SetPrimaryCraft(CVarnTitan* craft);
    // Links the craft as the second craft (null unlinks); a second craft is
    // paired with the primary, which then shows and sounds nothing.
    void         SetSecondCraft(CVarnTitan* craft);
    // Puts the craft at its spawn point; `reset` goes on to the respawn
    // reset.
    void         RespawnCraft(CVarnTitan* craft, bool reset);
    // Makes the slot a computer player at the position with the named
    // settings file (see above; null or "" for the default one).
    void         SetupAI(const Vec3& position, const char* settings, const char* craft, bool handedOver);
    // Issues one command for this player (see above).
    void         SubmitCommand(const CPlayerCommand& command);

    // --- Command execution (playerCommands.cpp) ------------------------
    // What the command execution reaches of the fire control, the form and
    // carry orders, the build queue and the patrol drawing.
    // The fire control (fire step, guardians' fire, release).
    void         FireWeapons(CVarnTitan* craft, float dt);
    void         FireGuardians(CVarnTitan* craft, float dt);
    void         ReleaseFire(CVarnTitan* craft);
    // Drops the first carried unit at the point (with the transform of an
    // outpost pad, else null).
    void         DropCarriedUnit(CVarnTitan* craft, const Vec3* point, const Matrix4* transform);
    // The primary craft's first carried unit on a patrol order takes the
    // craft's ground drop point as its next waypoint (event 35); false when
    // nothing was added.
    bool         AddPatrolPoint(CVarnTitan* craft);
    // Commands 17, 18, 19 and 36 of the build queue (playerBuild.cpp).
    // StartBuild checks everything (buildable, queue and command-point
    // limits, level, quarter, power, price, a free tab) before it takes
    // the power and the credits together: a refused build leaves both
    // untouched. Delivery on the primary craft creates the unit (or fits
    // the boosters) and consumes the front entry; on the second craft it
    // only reserves the unit's weight, once per entry.
    bool         StartBuild(int unitType, int order, int armySlot);
    // A build command's argument: type | order << 16 | army slot << 24; an
    // unknown type starts nothing.
    bool         StartBuildFromCommand(uint32_t arg);
    void         CancelLastBuild();
    void         CancelAllBuilds();
    void         DeliverBuild(CVarnTitan* craft);
    // Command 22: "P_Loc<slot>" and the pin's frame; a second pin within 60
    // ticks toggles "P_LocPin<slot>" and, when it turns on, puts the marker
    // prop (key 10900 + slot) on the ground below the primary craft.
    void         LocationPin();
    // Command 26, the player left: "*" after "P_Name<slot>", the seat goes
    // to a computer player that keeps pilot, items and name, and the craft
    // is destroyed.
    void         OnDropped();
    // One control event (27-50) on the craft and its control block.
    void         RunInputEvent(const CPlayerCommand& command, CVarnTitan& craft, CCraftControl& ctl);

    // --- Credits, power and command points (playerEconomy.cpp) ---------
    // Adds to the purse: nothing in the Tutorial unless "earn" is allowed;
    // counted as `EarnedCredits` in the match proper; doubled while rewards
    // are doubled when doubleable; capped at CreditsCap x CreditsCapBonus
    // (a purse above the cap is cut by any addition). The doubled amount and
    // the purse stay within the int range (`saturatedCredits`).
    void         AddCreditsDirect(int amount, bool doubleable);
    // Nothing in the pre-game; else scaled by CreditsBonus and the outpost
    // credits multiplier (the product held at the int range), or shared:
    // each ally gets its one-member share.
    void         AddCredits(int amount, bool shared);
    bool         SpendCredits(int amount);       // false (nothing spent) when the purse holds less
    void         PublishCredits();               // "Credits<slot>"
    void         UpdateOutpostMultipliers();     // the phase tick's outpost pass (publishes the income)
    void         PublishIncome(int outpostCount, int outpostCredits);   // "Income<slot>"
    void         UpdateTeamPower();              // the phase tick's team power block
    void         PublishPower();                 // every tick: smoothing and power symbols
    void         IntegratePower(float dt);       // every tick: the store fills by the rate
    int          CommandPointCap() const;
    int          TeamUnitCount() const;          // command points in use by the allies
    void         PublishUnitCounts();            // "Units", "MaxUnits", `atCommandCap`, army-slot counts
    void         RefundRecycle(int amount);
    void         BuyRespawnSecond();             // player command 53

    // --- The titan command and player-side services (titanCommand.h) ----
    // The "titan" command's line on one of the player's crafts.
    void         TitanCommand(CVarnTitan* craft, CConsoleArgs& args);
    // The recharge at a base (the "recharge" sub-command, titanCommand.h).
    void         RechargeAtBase(CVarnTitan* craft);
    void         AddGuardian(CUnit* unit);
    // The outposts of the outpost list whose team is / is not the player's,
    // appended in list order.
    void         CollectOwnOutposts(std::vector<COutpost*>& out) const;
    void         CollectEnemyOutposts(std::vector<COutpost*>& out) const;

    // --- Command intake (playerIntake.cpp) -----------------------------
    // Posts [id][slot][record] on the local command connection, through
    // which this client's own handler of the id queues it; then, when the
    // player has a second craft and the type drives one, the record is
    // queued for the second craft at the next tick.
    void         SendCommand(uint8_t messageId, uint8_t slot, const CPlayerCommandWire& wire);
    // A replayed record into `commandQueue` (and, with a second craft and
    // a type that drives one, into `commandQueue2` due now); false, nothing
    // queued, when it does not decode or fails the received-record checks.
    bool         QueueReplayCommand(const CPlayerCommandWire& wire);
    // A click in the world while the primary craft carries a unit: a
    // patrol waypoint (15) for a patrolling unit, a link (16) to a clicked
    // unit for a linking one. False, nothing submitted, otherwise.
    bool         CommandAtPoint(const Vec3& point, CPhysObj* object);
    // A drop of the carried unit at the craft's drop point (32, or 33 onto
    // a pad); refused while the input craft's transform lock or action
    // cooldown or the click cooldown runs, or without a drop point.
    bool         RequestDrop();

    // --- Stats and levels (playerStats.cpp) ----------------------------
    // Counts a stat with its consequences: nothing while no match runs; in
    // the pre-game only BuiltTanks, BuiltTurrets, BuiltBoosters and TForm;
    // a level gained refills the crafts and adds an ability point.
    void         AwardStat(int id, const Vec3& at, int score = -1, int xp = -1);
    void         AwardStatAtCraft(int id, int score = -1, int xp = -1);
    void         AddStatCount(int id, int n);    // n events, in the match proper only
    void         OnUnitLost(const Vec3& at, int unitTypeId, int kind, int armySlot);
    void         CountRestoredHull(float amount);   // one VarnHPRestore step per 5 points
    void         CountRestoredFuel(float amount);   // one VarnFuelRestore per 1.0
    void         CountUsedFuel(float amount);       // one VarnFuelUsed per 1.0
    // Every existing player of the team with a craft is awarded the stat.
    static void  AwardTeamStat(int id, int awardTeam);
    float        ScaleDamage(float base, bool special) const;
    float        MaxFuel() const;
    float        MaxHull() const;
    void         PublishMaxGuardians() const;    // "R<slot>_MaxGuardians"
    // The player's craft destroyed an enemy craft: the kill streak counts
    // it and every follower gains a point of its kill counter (up to its
    // maximum); the loss of the craft ends the streak and takes a point.
    void         OnCraftKill();
    void         OnCraftLost();

    // --- Computer seat (playerAI.cpp) ---------------------------------------
    // A computer player's army slots from its settings' army list: the
    // names in "AS<s>P<slot>" ("" past the list's end) and their unit
    // types, then the report name lists.
    void         PublishArmySlotSymbols();
    // The server's build and power tuning ("buildSpeedMin",
    // "buildSpeedHighPower", "maxPowerMult"), where the server gives them.
    void         ReadServerTuning();

    // --- Form change, pick-up and drop orders (playerTransform.cpp) -------
    // The craft's compound body rebuilt from a form's shape list
    // (`RobotCollisionDef` or `AirCollisionDef`) in both worlds, with the
    // form's material and its group of the team's parity ("0GM"/"1GM",
    // "0AM"/"1AM"), whatever the compound held before; nothing for an
    // empty list.
    void         RebuildFormBodies(CVarnTitan* craft, bool walking, const Vec3& scale) const;
    // Moves the worn mark on to the next wearable pet.
    void         CycleActivePet();

    // --- Steering (playerSteering.cpp) -----------------------------------
    // The thrust of the craft's form at its speed, before the stick: the
    // form's curve (thrust at low speed, at high speed, low speed, high
    // speed) x the item factor x the fire factor (see the .cpp).
    float        ThrustForSpeed(const CVarnTitan* craft) const;
    // One stick (x, y in -1..1) for one tick: the turn toward it, the
    // thrust along it (move stick only), the fuel demand and the body's
    // tilt targets. Nothing while the player is dead.
    void         SteerCraft(CVarnTitan* craft, float x, float y, bool isAimStick, bool otherStickActive);
    // A tick with neither stick: the tilt eases back, the movement gets
    // 0; `blinkCooldown` after its decrement.
    uint8_t      SteerIdle(CVarnTitan* craft);
    // --- Flight (playerFlight.cpp) -----------------------------------------
    // The craft's height, attitude and upright transform for the tick, and
    // the second craft's echo correction (see the .cpp).
    void         UpdateFlight(float dt, CVarnTitan* craft, bool craftDead);
    // Starts a form change (the transform order); `forced` skips its
    // checks.
    void         Transform(CVarnTitan* craft, bool forced);

    // --- Hull and energy (playerHull.cpp) --------------------------------
    // The hull is the player's, the energy the craft's control block's. A
    // second craft publishes nothing, repairs no hull and counts no fuel.
    // "_Me" triggers fire only for this client's local player (the hull
    // damage ones for the watched player), "_All" ones always.
    void         PublishFuel(const CVarnTitan* target) const;    // float "pFuel<slot>": 1 - energy / MaxFuel
    void         PublishArmor(const CVarnTitan* target) const;   // float "pArmor<slot>": 1 - hull / MaxHull
    // Adds `hullRepairBonus` x amount up to MaxHull; "HealthOk" when the
    // hull rises across 20 percent. The gain.
    float        RepairHull(CVarnTitan* target, float amount);
    float        RepairHullPercent(CVarnTitan* target, float time, float flat, float percent);
    // The recharge at a base: the hull, the carried units of the player's
    // side and the guardians; false for a second craft.
    bool         RechargeHull(CVarnTitan* target, float hullRate, float extraHull, float unitRate);
    // False when the craft's energy is already full.
    bool         RechargeEnergy(CVarnTitan* target, float amount);
    void         CheckFullyRecharged(CVarnTitan* target);
    // Energy spent by the energy-use factors, never below 0; TrySpend takes
    // nothing (false) when the cost is above what is left; Drain takes from
    // both crafts.
    void         SpendEnergy(CVarnTitan* target, float amount);
    void         DrainEnergy(float amount);
    bool         TrySpendEnergy(CVarnTitan* target, float amount);
    // The energy warning state of the active craft: 2 out, 0 low (below 10
    // percent), 1 ok, each change with its triggers.
    void         UpdateEnergyWarnings(CVarnTitan* target);

    // --- Weapon fire control (playerFire.cpp) ----------------------------
    // One shot of the flying or the walking gun; `guardian` null for the
    // craft's own shot, else the guardian unit that fires through it.
    // Damage, stats and the lockstep draws only for the primary craft; the
    // visual shot only for the active craft.
    void         FireAirWeapon(CVarnTitan* from, CUnit* guardian);
    void         FireGroundWeapon(CVarnTitan* from, CUnit* guardian);
    // Damage of one shot of a gun: DPS / rate with the Guns passive, the
    // item damage factor and the level factor; after the match ten times
    // for the winning team and 0 for everyone else.
    float        ShotDamage(const CVarnTitan* from, bool airGun) const;
    // The damage of one shot at a target of `targetKind` at `targetPos`:
    // the target-kind factor, GunSpray, the falloff of an own shot (0 at or
    // beyond the gun's range) and the lock-on factor.
    float        ShotDamageAt(const CVarnTitan* from, const CUnit* guardian, bool airGun, bool gunSpray,
                              const Vec3* targetPos, int targetKind) const;
    // One lockstep draw against the form's shoot-down chance; false without
    // a draw for a second craft or a chance of 0 or less.
    bool         RollMissileShootDown(const CVarnTitan* from);
    void         ShootDownMissile(CVarnTitan* from, CProjectileMissile* missile, const Vec3* dir, CUnit* guardian);

    // --- HUD services (playerHudServices.cpp) --------------------------
    bool         CanLevelAbility(int slot) const;
    void         PublishRespawnHud(const CVarnTitan* respawning, bool running);
    void         UnitCarryNotice(float dt);
    // The per-tick computer-player step (see above). Nothing for a human
    // player.
    void         UpdateAI(float dt);
    // The slot stops being a computer player: its pad mark is released,
    // controller and tunables are deleted, "P_Player<slot>IsAI" is "0" and
    // "P_Player<slot>Exists" follows the exists flag (the end of a match;
    // the next match sets the slot up afresh). False when it was none.
    bool         ClearAI();
    // What a player earned in a match (credits, abilities, build tabs, its
    // unit count, the dead, idle and lagging state, the team block)
    // back to a match's start, and its computer-player mind released: every
    // match starts from the same state on every client.
    void         ResetMatchState();

    // Craft support (craftSupport.cpp).
    bool         HasNoRespawn() const;            // a `hardcore` item stat above 0
    float        RespawnSeconds() const;          // `RespawnTimer` x the item stats' `respawnTimeBonus`
    // The follow-up of a pick-up (playerTransform.cpp): carry damping, the
    // pick-up sound by the unit's type, the action cooldown.
    void         OnUnitPickedUp(CVarnTitan* craft, CUnit* unit);
    // Stasis began at `stasisFrame` (0: none) and lasts 240 ticks; the
    // primary craft counts from the tick less the command delay.
    bool         InStasis(const CVarnTitan* craft) const;
    bool         CanCloak(const CVarnTitan* craft) const;
    // Flying, not transforming, carrying and reserving nothing, no abduct
    // target, and the definition gives no flight without energy.
    bool         MustLandWithoutEnergy(const CVarnTitan* craft) const;
    // slot = 0; true for a computer player or another client's player; the
    // local human: true with the slot when the type is in its army slots.
    bool         ArmySlotOfType(int type, int& slot) const;
    void         SetLastHitSide(float value);     // on both crafts
    void         SetDead(bool value);             // and "QVA<index>" ("0" dead, "1" alive)
    // Back to life: the craft's block reset with `Fuel_OnStart` energy, the
    // camera offsets from the definition unless kept, a full hull.
    void         ResetForRespawn(CVarnTitan* craft, bool keepCamera);
    // Where a shot of the craft leaves and where it goes: the flying form's
    // fire points (odd sides the first), the walking form's bones by kind
    // (EFirePointKind, craftSupport.h; a missing bone fires from the craft's
    // position). point2 (optional) is the flying point on the banked body.
    void         GetFirePoint(const CVarnTitan* craft, int side, Vec3& point, Vec3& direction, int kind) const;
    void         GetFirePoint(const CVarnTitan* craft, int side, Vec3& point, Vec3& direction, Vec3* point2,
                              int kind) const;
    // The move stick toward a point (in the view of the slot's level camera):
    // true (nothing set) within the dead zone; else the stick is written to
    // `out`, or set on the input when `out` is null, and false. The stick
    // set on the input keeps each axis within +-32767 (a value that is not
    // a number gives 0), whatever the scale.
    bool         StickTowardPoint(const CVarnTitan* craft, CPlayerInput& input, const Vec3& target,
                                  float deadZone, float scale, Vec3* out) const;
    void         ApplyCarryDamping(CVarnTitan* craft) const;
    void         ResetAfterRecycle(CVarnTitan* craft);
    // Every tick from the craft events: the pre-game leash to the own
    // fortress and the push of enemy fortresses; sets the craft's
    // `pushedBack`.
    void         FortressLeash(CVarnTitan* craft);
    void         GuardianRepairTick(float dt);
    bool         GuardianPayEnergy(float dt, const CUnit* guardian);
    void         DestroyGuardians();
    // The computer player's seed (see above); it passes through the replay
    // stream.
    uint32_t     ComputeAISeed() const;
    // Picks the object up when it is a live unit, the craft's action
    // cooldown is over (when respected) and the craft takes it.
    bool         TryPickUp(CVarnTitan* craft, CPhysObj* object, bool respectCooldown);
    // --- Online and end-of-match stat rules (playerStatRules.cpp) -------
    // Each counts into `record` directly (the end-of-match code asks when
    // no match runs any more). `asked` is the caller's condition: false
    // counts nothing. Most count only while a game-server connection
    // exists (`netIsConnected`).
    // Val3: all six slots 0..5 hold players and every other one is at
    // least three levels below this one.
    void         CountVal3Stat(bool asked);
    // Socialite, once, when any other existing player's "P_Name<slot>" is
    // on the friends list.
    void         CountSocialiteStat();
    // The boost counts of the team's players summed into max_Team*, the
    // player's own into max_* (a sum of 0 counts nothing).
    void         CountTeamBoostStats(bool asked);
    // SkinT (the player's team, slots of its parity, wears three different
    // skins), SkinA (all six do) and HumanPlayers. A skin counts only when
    // its name holds "_" (a craft's skin variant).
    void         CountSkinStats(bool asked);
    // SvsJ1 / SvsJ2: three pilots of one pair name against three of the
    // other (unlockCatalogue.h names the pair).
    void         CountBotNameStats(bool asked);
    // The craft name the player was set up with; a skin variant is the
    // base name, "_" and the variant.
    std::string  skinName;

    // --- The per-tick driver (game/player/playerTick.cpp) ----------------
    // The craft-event step: the primary craft's control events and fortress
    // leash, then the second craft's; a due record in the primary queue, a
    // held fire button or a dead craft resets `inactiveTime`.
    void         ProcessCraftEvents(float dt);
    // The player's own tick (see above).
    void         Tick(float dt);
    // The player's part of the sync checksum (see above); nothing for a
    // player that does not exist, no craft bytes without a primary craft.
    void         AddToSyncHash(uint32_t& state, bool& parity) const;

    // --- Called by the tick, built with their own subsystems --------------
    // The order-level commands (0-26, 51-53) of a human player's queue for
    // that craft (playerCommands.cpp).
    void         ExecuteCommands(float dt, CPlayerCommandQueue& queue, CVarnTitan* craft);
    // The control events (27-50) of the queue, then the craft's drive for
    // the tick: aim, steering, fire, the forced transform, the abduct beam.
    // True (idle) when no record of the queue was due; a computer player's
    // records count whatever their frame.
    bool         ProcessInputEvents(float dt, CPlayerCommandQueue& queue, CVarnTitan* craft);
    // The local human's input and computer players' thinking become
    // commands; the free camera silences the local human only.
    void         LocalInputToCommands(float dt, bool paused);
    // The only way the hull loses points (playerHull.cpp): nothing while
    // dead or invincible; a hull left below 0 (0 itself survives) loses
    // the craft: effects, each craft's loss reset, the respawn timer, the
    // loss stats and the guardians; otherwise the low-health warning and
    // each guardian's chance of a share of the damage.
    void         ApplyHullDamage(float amount);
    void         RespawnTick(float dt, CVarnTitan* craft, bool wasDead);
    void         UpdateFollowers(float dt);
    void         UpdateBuildQueue(float dt);
    // --- The follow camera (playerCamera.cpp) ------------------------------
    // Once per drawn frame for the watched player (and for the previous one
    // while the view blends over): eye, look-at point, unit forward (kept
    // when eye and target meet) and up (0, 0, 1). In order:
    //   free camera on: its position and direction, looking 40 units ahead;
    //   spectating or replaying with the manual camera on: looking at its
    //     point, or with the team view on: at `CameraFocusWithAllies`, the
    //     eye `AirCameraOffset` from it;
    //   otherwise the follow: P = the active craft's position (the wreck's,
    //     `deathPosition`, while dead and "Death Cam" is held); the ground
    //     and air offsets (`CloseZoomOffset` added with `closeZoom` or the
    //     spectator's close view) smoothed by 0.08 per frame and blended by
    //     the craft's `cameraBlend`; the "camera offset" (plus
    //     `CloseZoomTgtOffset` while zoomed) smoothed by 0.01 per frame and
    //     added to eye and target; the form's position offset smoothed by
    //     `VarnCameraPosOffsetSlew` and added to both;
    //   then the bounds (the session's camera extents): without a level
    //     camera yaw the eye is clamped and the target keeps its offset;
    //     with one the target is clamped, in the level camera's frame when
    //     the first force box turns with it, else in world axes, and the
    //     eye's offset is turned by the slot's level camera;
    //   spectating or replaying: the spectator's look-at point takes the
    //     target (`cameraSmoothFollow`), jumping when it is more than
    //     sqrt(0.5) away;
    //   then the sight-line lift: when the level's structures or scenery
    //     (query mask "cameraSeg") stand between the eye and the look-at
    //     point, the eye rises by the lowest multiple of 0.5 (up to 24) that
    //     clears the line (ending 1 short of the point; none when no rise
    //     clears it); `cameraLift` follows that rise by 0.3 per frame going
    //     up and 0.05 coming down, the eye rises by it and the look-at point
    //     by 0.6 of it.
    // Writes only the smoothing state (the player's offsets and lift, the
    // spectator camera's); false, the pose's view untouched, when there is
    // nothing to follow (no free camera, no spectator view, no active craft).
    bool         UpdateCamera(CGameCameraPose& pose);
    // The team view's look-at point: the active craft's position (the death
    // position without one), pulled toward every ally's active craft closer
    // than 32 units by (32 - distance) / 96 of the way, at most half.
    Vec3         CameraFocusWithAllies() const;
private:
    void         OnLevelGained();
    void         DestroyCraft();                  // the hull went below 0 (playerHull.cpp)
    void         HealthOkCrossing(float before);
    float        EnergyCost(float amount) const;
    void         ClampPower();
    void         PublishPowerSummary() const;
};

// Sees every command a computer player's step takes out of its queue, in
// queue order (tests and the simulation bench record them); null: none.
using AICommandObserver = void (*)(int slot, const CPlayerCommand& command, void* context);
void         setAICommandObserver(AICommandObserver observer, void* context);

// The ability cooldown symbols of player `index`, ability `ability`:
// "Varn<p>AB<i>CD" "1" and "Varn<p>AB<i>CDT" the remaining seconds while the
// tick counter is below start + duration (true), else "0" (false).
bool         hudSetAbilityCooldown(int index, int ability, uint32_t startTick, int durationTicks);

// A thrust curve (thrust at low speed, at high speed, low speed, high
// speed) at a speed: below the low speed the first thrust, from the high
// speed on the second, the straight line between them in between.
float        thrustCurveValue(const Color& curve, float speed);

// The summed item stats of the unit's owner when the owner is an existing
// player, else `defaultItemStats`.
const CItemStatBlock& unitOwnerStats(const CUnit& unit);

// The players list.
int          playerCount();                      // slots 0 .. count-1
CPlayer*     playerAt(int slot);                 // null outside the list
bool         playerExists(int slot);             // in range and the exists flag set
CPlayer*     createPlayer();                     // appends a slot
void         ensurePlayerCount(int slot);        // creates players until the list is longer than `slot`
// Every player in slot order: both crafts destroyed through the deferred
// deletion (killed now, freed by a later delete pass), then the player;
// the list is empty after it. A player that still owns a craft waiting for
// deletion (these two or one lost earlier) is freed only with the last of
// them: until then it is off the list but its crafts still read it.
void         destroyAllPlayers();
// A craft is being freed: its owner goes too when the owner was taken off
// the list and owns no other craft. Called by the craft's destructor.
void         releaseRetiredPlayer(const CPlayer* player);
// Players off the list that wait for their crafts to be freed.
int          retiredPlayerCount();
// A valid slot's alliance mask and team. An invalid slot in Survival is
// the horde's side: every bit but 0-5 (-64) and team 1. Otherwise false,
// the outs untouched.
bool         playerAllianceInfo(int slot, uint32_t& allianceMask, int& team);
// The local player's slot, or an existing player with its own bit in its
// alliance mask.
bool         playerIsLocalOrActive(int slot);
float        playerIdleLimit();

// Teams and alliances by slot.
// The allies of an existing player (`GetAllies`); otherwise the slot
// alone (out[0] = slot when `out` is given) and 1.
int          playerAlliesOf(int slot, int* out);
// The enemies of an existing player (`GetEnemies`); otherwise 0.
int          playerEnemiesOf(int slot, int* out);
// The team of an existing player; -1 out of range or not existing.
int          playerTeam(int slot);

// Outposts by team (see above).
int          countTeamOutposts(int team);
int          countTeamScoringOutposts(int team);
int          countScoringOutposts();
// Returns the team's outposts; `tally` = those plus the other scoring
// outposts.
int          teamOutpostTally(int team, int& tally);

// The staff table: exact name hashes of the staff's player names.
bool         isStaffNameHash(uint32_t hash);
// Tests: replaces the staff table (null, 0: the built-in one).
void         setStaffNameHashesForTest(const uint32_t* hashes, int count);
void         setPlayerIdleLimit(float seconds);

// Per-tick and per-frame services.
// Every player's held and changed actions and both sticks cleared (flags
// and injected actions stay).
void         resetAllPlayerInputs();
void         readReplayCommands();               // the game object's pre-tick hook
void         replayWriteEnd();                   // while recording: end-of-tick byte 0, flushed

// The selection state (press on the world, the object latched for a drop,
// two counters) and the pointer: what the mouse pick of the drawn frame
// found under the cursor (the ground point, the object there, the point on
// the height sample maps) and the drop ring mouse steering shows
// (game/frontend/mouseSteering.h). Presentation state of this client only.
struct SSelectionRingState {
    bool      pressOnWorld = false;
    CPhysObj* latched      = nullptr;
    int       counters[2]  = {0, 0};
    Vec3      groundPoint   = {0.0f, 0.0f, 0.0f};
    CPhysObj* pointerObject = nullptr;
    Vec3      secondPoint   = {0.0f, 0.0f, 0.0f};
    Vec3      ringStart     = {0.0f, 0.0f, 0.0f};
    Vec3      ringDirection = {0.0f, 0.0f, 0.0f};
    float     ringAngle     = 0.0f;                 // radians
    bool      overGround    = false;
    bool      secondValid   = false;
};
SSelectionRingState& selectionRingState();

// The creeps a slot has out (the creep spawner keeps the count); whether
// its next wave is due is the economy's (`creepWaveDue`, playerEconomy.h).
int          creepCount(int slot);
void         setCreepCount(int slot, int count);   // the creep spawner's call

// Loadouts as JSON (keys Quorvel, Parts, Flair, Pets).
bool         readLoadoutJson(const char* text, int length);
void         writeAllLoadoutsJson(std::string& out);
