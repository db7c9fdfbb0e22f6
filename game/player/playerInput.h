#pragma once
// A player slot's sampled input.
//
// Every slot samples its devices once per tick into a `CPlayerInput`. Keys
// and pad buttons arrive as named actions: the key-binding table
// (TavoEngine/input/tavoInputActions.h) lists the actions of
// "data/gameScripts/keyBindings/bindings.txt" and reports per slot a 64-bit
// set in which bit n is down while the n-th action of the table is. The
// game knows the 60 actions of `EPlayerAction`; `initPlayerInputActions`
// (at boot, once the bindings are loaded) looks each one up by the
// lower-case name hash of its display name and keeps its bit number. An
// action the table lacks gets bit 63, which missing actions share. The
// movement mask holds the bits of the four move actions and "Build 1" to
// "Build 4". Bit numbers and the mask are process-wide, one for all slots.
//
// A tick's sampling (the per-tick driver does this for every slot):
//
//   Roll           held becomes the injected set, the sticks rest; the
//                  previous held set waits in `changed`
//   Update(bits)   one sample merged, with the stick keys and command mode
//   UpdateChanged  changed := previous held XOR held
//
// Command mode (bit 0 of `flags`): holding "Transform&Command" alone enters
// it from the next sample on; while it stays held, the move keys and
// "CargoOp" give orders and "Build 1" to "Build 5" abilities instead of
// moving and building. Releasing "Transform&Command" ends it.
//
// Sticks are two 16-bit components in -32767..32767 that never leave the
// circle of radius 32767 (`clampStick`). Move keys override the pad's move
// stick; the face keys steer the aim stick and set bit 1 of `flags`.
//
// The tests read only `held` and `changed`: held while the bit is in
// `held`; pressed on the one tick the action goes down (in `held` and in
// `changed`). An injected action is held for exactly the next tick.
//
// Main thread only, inside the game tick.

#include <cstdint>

enum EPlayerAction : int {
    kActMoveUp, kActMoveDown, kActMoveLeft, kActMoveRight,
    kActFaceUp, kActFaceDown, kActFaceLeft, kActFaceRight,
    kActTriggerAction, kActPickUp, kActDeathCam, kActAutoAttack,
    kActSecondaryAttack, kActSpecialAbilityTrigger, kActSpecialOrder,
    kActSelfDestruct, kActSelfDestructConfirm, kActCargoOp, kActRecycle,
    kActTransformAndCommand, kActOrderCapture, kActOrderAttack,
    kActOrderPatrol, kActOrderLink, kActOrderHold, kActRepeatBuild,
    kActRepeatOrder,
    kActBuild1, kActBuild2, kActBuild3, kActBuild4, kActBuild5, kActBuild6,
    kActBuild7, kActBuild8,
    kActCancelBuild, kActBuildUI, kActToggleGameUI, kActShowMap, kActCallout,
    kActCloseZoom, kActTaunt, kActWatchNextAlly,
    kActAbility1, kActAbility2, kActAbility3, kActAbility4, kActAbility5,
    kActSpecP1, kActSpecP2, kActSpecP3, kActSpecP4, kActSpecP5, kActSpecP6,
    kActSpecT1, kActSpecT2, kActSpecNext, kActSpecNearAlly, kActSpecNearEnemy,
    kActSpecPause,
    kPlayerActionCount   // 60
};

constexpr int      kMissingActionBit       = 63;
constexpr int16_t  kStickMax               = 32767;
constexpr uint32_t kInputFlagCommandMode   = 1u << 0;
constexpr uint32_t kInputFlagAimFromKeys   = 1u << 1;

// The binding display name of an action ("Move Up", "Transform&Command").
const char* playerActionName(EPlayerAction action);
// Resolves every action's bit and the movement mask from the binding table.
void        initPlayerInputActions();
bool        playerInputActionsReady();
int         playerActionBit(EPlayerAction action);      // 0..63
uint64_t    playerActionMask(EPlayerAction action);     // 1 << bit
uint64_t    playerMovementMask();

struct SStick {
    int16_t x = 0;
    int16_t y = 0;
};
// (0, 0) stays; a stick longer than 32767 is scaled onto the circle, each
// component truncated toward zero; a shorter one is unchanged.
SStick      clampStick(int16_t x, int16_t y);

class CPlayerInput {
public:
    uint32_t flags    = 0;     // kInputFlag...
    uint64_t held     = 0;     // actions down this tick
    uint64_t changed  = 0;     // actions whose state differs from the tick before
    uint64_t injected = 0;     // actions that will be down at the next tick
    SStick   moveStick;
    SStick   aimStick;

    void     Clear();
    void     Roll();
    void     UpdateChanged()                     { changed ^= held; }
    void     SetChanged(uint64_t previous)       { changed = previous ^ held; }
    // held, changed and both sticks to zero; flags and injected stay.
    void     ClearHeld();
    void     Update(uint64_t bits);
    void     SetMoveStick(int16_t x, int16_t y)  { moveStick = clampStick(x, y); }
    void     SetAimStick(int16_t x, int16_t y)   { aimStick = clampStick(x, y); }
    // Both sticks from the slot's pad; no action bits (0).
    uint64_t PollPadSticks(int slot);

    bool     IsHeld(EPlayerAction action) const;
    bool     IsPressed(EPlayerAction action) const;
    void     Inject(EPlayerAction action)        { injected |= playerActionMask(action); }
    bool     IsCommandMode() const               { return (flags & kInputFlagCommandMode) != 0; }
    bool     AnyMoveOrBuildHeld() const          { return (held & playerMovementMask()) != 0; }
    // "Self Destruct" and "Self Destruct Confirm" both held.
    bool     IsSelfDestructHeld() const          { return IsHeld(kActSelfDestruct) && IsHeld(kActSelfDestructConfirm); }
    void     InjectTransformAndCommand()         { Inject(kActTransformAndCommand); }
    void     InjectTriggerAction()               { Inject(kActTriggerAction); }
    void     InjectCargoOp()                     { Inject(kActCargoOp); }
    void     InjectPickUp()                      { Inject(kActPickUp); }
    void     InjectSecondaryAttack()             { Inject(kActSecondaryAttack); }
    void     InjectSpecialAbilityTrigger()       { Inject(kActSpecialAbilityTrigger); }
};
