// The player's links to its crafts: the physics group name of its crafts and
// the primary and second craft slots.

#include "game/player/player.h"

const char* CPlayer::CraftObjectName() const {
    return (team & 1) == 0 ? "0QV" : "1QV";
}

void CPlayer::SetPrimaryCraft(CVarnTitan* primary) {
    craft = primary;
    if (primary == nullptr)
        return;
    primary->control = &control[0];
    primary->PairAsPrimary();
}

void CPlayer::SetSecondCraft(CVarnTitan* second) {
    secondCraft = second;
    if (second == nullptr)
        return;
    second->control = &control[1];
    control[1].isSecondCraft = 1;
    second->PairAsSecond();
    control[0].hasSecondCraft = 1;
    if (craft != nullptr)
        craft->PairAsHiddenPrimary();
}
