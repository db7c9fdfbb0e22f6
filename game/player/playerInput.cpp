/*
 * Maps named player actions onto the bits of the key-binding table and folds each sample of those
 * bits into a slot's held actions and two sticks. The action table is shared by all slots and must
 * be filled before a mask is used, since an unfilled entry reads as bit 0. Within a tick Roll
 * comes first, then the pad sticks, then Update, so that keys can override the pad; the press test
 * holds only once the changed set is completed.
 */
#include "game/player/playerInput.h"

#include <cstdlib>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoPads.h"

namespace {

// In the order the bindings file declares them.
const char* const kActionNames[kPlayerActionCount] = {
    "Move Up", "Move Down", "Move Left", "Move Right",
    "Face Up", "Face Down", "Face Left", "Face Right",
    "Trigger Action", "Pick Up", "Death Cam", "Auto Attack",
    "Secondary Attack", "Special Ability Trigger", "Special Order",
    "Self Destruct", "Self Destruct Confirm", "CargoOp", "Recycle",
    "Transform&Command", "Order Capture", "Order Attack",
    "Order Patrol", "Order Link", "Order Hold", "Repeat Build",
    "Repeat Order",
    "Build 1", "Build 2", "Build 3", "Build 4", "Build 5", "Build 6",
    "Build 7", "Build 8",
    "Cancel Build", "Build UI", "Toggle Game UI", "Show Map", "Callout",
    "Close Zoom", "Taunt", "WatchNextAlly",
    "Ability1", "Ability2", "Ability3", "Ability4", "Ability5",
    "SpecP1", "SpecP2", "SpecP3", "SpecP4", "SpecP5", "SpecP6",
    "SpecT1", "SpecT2", "SpecNext", "SpecNearAlly", "SpecNearEnemy",
    "SpecPause",
};

// In command mode the first of these whose first action is down adds its
// second action.
const EPlayerAction kCommandPairs[][2] = {
    {kActMoveLeft,  kActOrderAttack},
    {kActMoveRight, kActOrderPatrol},
    {kActMoveUp,    kActOrderCapture},
    {kActMoveDown,  kActOrderLink},
    {kActCargoOp,   kActOrderHold},
    {kActBuild1,    kActAbility1},
    {kActBuild2,    kActAbility2},
    {kActBuild3,    kActAbility3},
    {kActBuild4,    kActAbility4},
    {kActBuild5,    kActAbility5},
};

struct SActionTable {
    uint8_t  bit[kPlayerActionCount] = {};
    uint64_t movementMask = 0;
    bool     ready = false;
};

SActionTable& table() {
    static SActionTable t;
    return t;
}

bool has(uint64_t bits, EPlayerAction action) {
    return (bits & playerActionMask(action)) != 0;
}

// A key pair's axis: -32767 for the negative key, +32767 for the positive,
// 0 for both or neither.
int keyAxis(uint64_t bits, EPlayerAction negative, EPlayerAction positive) {
    int value = 0;
    if (has(bits, negative)) value -= kStickMax;
    if (has(bits, positive)) value += kStickMax;
    return value;
}

// (x, y) scaled to length 32767, truncated toward zero; (x, y) not (0, 0).
SStick normalizedStick(int x, int y) {
    // The division needs a nonzero vector, which Update checks before calling. Two keys give
    // (32767, 32767), length about 46340, and so 23169 on each axis.
    const float len = mSqrt(static_cast<float>(x) * static_cast<float>(x) +
                               static_cast<float>(y) * static_cast<float>(y));
    SStick stick;
    stick.x = static_cast<int16_t>(static_cast<float>(x) / len * static_cast<float>(kStickMax));
    stick.y = static_cast<int16_t>(static_cast<float>(y) / len * static_cast<float>(kStickMax));
    return stick;
}

}  // namespace

const char* playerActionName(EPlayerAction action) {
    return action >= 0 && action < kPlayerActionCount ? kActionNames[action] : "";
}

void initPlayerInputActions() {
    SActionTable& t = table();
    for (int a = 0; a < kPlayerActionCount; ++a) {
        const int index = actionIndexByHash(nameHashNoCase(kActionNames[a]));
        // The action set has 64 bits, so an index beyond it counts as missing: -1 and 70 both
        // become 63.
        t.bit[a] = static_cast<uint8_t>(index >= 0 && index < 64 ? index : kMissingActionBit);
    }
    // Has to follow the loop, because playerActionMask reads the bits just stored.
    t.movementMask = 0;
    for (EPlayerAction a : {kActMoveUp, kActMoveDown, kActMoveLeft, kActMoveRight,
                            kActBuild1, kActBuild2, kActBuild3, kActBuild4})
        t.movementMask |= playerActionMask(a);
    t.ready = true;
}

bool playerInputActionsReady() {
    return table().ready;
}

int playerActionBit(EPlayerAction action) {
    return action >= 0 && action < kPlayerActionCount ? table().bit[action] : kMissingActionBit;
}

uint64_t playerActionMask(EPlayerAction action) {
    // The one must be 64 bits wide: shifting a plain int by up to 63 would be undefined.
    return uint64_t{1} << playerActionBit(action);
}

uint64_t playerMovementMask() {
    return table().movementMask;
}

SStick clampStick(int16_t x, int16_t y) {
    SStick stick;
    stick.x = x;
    stick.y = y;
    if (x == 0 && y == 0)
        return stick;
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float len = mSqrt(fx * fx + fy * fy);
    // A raw -32768 on one axis is already too long and comes out as -32767.
    if (len > static_cast<float>(kStickMax)) {
        stick.x = static_cast<int16_t>(fx * static_cast<float>(kStickMax) / len);
        stick.y = static_cast<int16_t>(fy * static_cast<float>(kStickMax) / len);
    }
    return stick;
}

void CPlayerInput::Clear() {
    *this = CPlayerInput();
}

void CPlayerInput::Roll() {
    // The old held set must be saved before it is replaced, and injected emptied after it is
    // copied, or an injected action would stay down. The flags are kept, so command mode lasts
    // across ticks.
    changed   = held;
    held      = injected;
    injected  = 0;
    moveStick = SStick();
    aimStick  = SStick();
}

void CPlayerInput::ClearHeld() {
    // With held at 0, a key that is still down counts as newly pressed on the next sampled tick.
    held      = 0;
    changed   = 0;
    moveStick = SStick();
    aimStick  = SStick();
}

void CPlayerInput::Update(uint64_t bits) {
    if (IsCommandMode()) {
        // Only the first match counts: left and up together give Order Attack alone.
        for (const auto& pair : kCommandPairs) {
            if (has(bits, pair[0])) {
                bits |= playerActionMask(pair[1]);
                break;
            }
        }
        bits &= ~(playerActionMask(kActCargoOp) | playerMovementMask());
    } else {
        const int x = keyAxis(bits, kActMoveLeft, kActMoveRight);
        const int y = keyAxis(bits, kActMoveDown, kActMoveUp);
        // Opposite keys cancel to 0, which leaves the pad's stick in place.
        if (x != 0 || y != 0)
            moveStick = normalizedStick(x, y);
    }

    const int ax = keyAxis(bits, kActFaceLeft, kActFaceRight);
    const int ay = keyAxis(bits, kActFaceDown, kActFaceUp);
    if (ax != 0 || ay != 0) {
        flags |= kInputFlagAimFromKeys;
        aimStick = normalizedStick(ax, ay);
    } else {
        flags &= ~kInputFlagAimFromKeys;
    }

    // Merging keeps the actions Roll injected; the sticks above read only the sample, so an
    // injected move action does not steer.
    held |= bits;

    // Decided last, so a change of mode takes effect with the next sample. In command mode the
    // movement bits were stripped above, so a move key does not disturb it; outside, a held move
    // key delays entry.
    if (!has(bits, kActTransformAndCommand))
        flags &= ~kInputFlagCommandMode;
    else if ((bits & playerMovementMask()) == 0)
        flags |= kInputFlagCommandMode;
}

uint64_t CPlayerInput::PollPadSticks(int slot) {
    SetMoveStick(getPadThumbLX(slot), getPadThumbLY(slot));
    SetAimStick(getPadThumbRX(slot), getPadThumbRY(slot));
    return 0;
}

bool CPlayerInput::IsHeld(EPlayerAction action) const {
    return has(held, action);
}

bool CPlayerInput::IsPressed(EPlayerAction action) const {
    // A release sets the changed bit too, so held must also be set for a press.
    return has(held & changed, action);
}
