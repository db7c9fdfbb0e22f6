#include "game/frontend/hudServices.h"

#include <cstdio>

#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchState.h"

void teamColorFor(std::string& out, int index, bool emptyOutside) {
    out.clear();
    if (GameMode == kGameModeSurvival) {
        index = index > 5 ? 1 : 0;              // the players' colour, the horde's above 5
    } else if ((getSessionFlags() & kSessionCoop) != 0) {
        if (index > 5) return;                  // two sides: only the players' slots
        index &= 1;                             // by parity, negative indices too
    }
    if (index < 0 || index > 7) {
        if (emptyOutside) return;
        index = 0;
    }
    if (index == 6 || index == 7) return;
    char name[16];
    std::snprintf(name, sizeof(name), "TC%d", index);
    const char* value = symGetPtr(name);
    if (value != nullptr) out = value;
}
