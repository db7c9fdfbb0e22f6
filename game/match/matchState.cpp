#include "game/match/matchState.h"

int GameMode      = kGameModeFreeForAll;
int watchedPlayer = 0;

void matchStateReset() {
    GameMode      = kGameModeFreeForAll;
    watchedPlayer = 0;
}
