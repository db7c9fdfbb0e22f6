// The capture-the-flag core's services, and the symbols a unit sets for
// its side and credits when it dies.

#include "game/units/ctfCore.h"

#include <cstdio>
#include <string>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

constexpr float kCoreHomeForward = 5.8f;   // from the fortress, along its forward axis
constexpr float kCoreHomeUp      = 3.5f;   // and up

// "%s%d" of the name and the number, at most 31 characters.
void setSideSymbol(const char* name, int side, const char* value) {
    char symbol[32];
    std::snprintf(symbol, sizeof(symbol), "%s%d", name, side);
    symSet(symbol, value);
}

}  // namespace

CUnit* ctfCoreOfSide(int side) {
    for (CUnit* core : ctfCoreList()) {
        if (core != nullptr && core->alliedTeamID == side)
            return core;
    }
    return nullptr;
}

void CUnit::SetSideSymbol(const char* name, bool on) {
    setSideSymbol(name, alliedTeamID, on ? "1" : "0");
}

void CUnit::ReturnCoreHome() {
    unitFlags |= kUnitFlagCoreAtHome;
    SetSideSymbol("CTFCoreOut", false);
    const CFortress* fortress = fortressOfTeam(alliedTeamID);
    if (fortress == nullptr)
        return;
    const Matrix4& m = fortress->worldMatrix;
    const Vec3 forward{m.m[4], m.m[5], m.m[6]};
    const Vec3 up{m.m[8], m.m[9], m.m[10]};
    SetPosition(fortress->Position() + forward * kCoreHomeForward + up * kCoreHomeUp);
}

void CUnit::CreditCounterSymbol() {
    if (counterSymbol == 0)
        return;
    char text[32];
    if (symGetBufHash(counterSymbol, text, sizeof(text))) {
        const int count = textToInt(text) + 1;
        symSetIntHash(counterSymbol, count);
        std::string total;
        if (GameMode == kGameModeSurvival && symGet("S_Total", total) && total.size() > 1) {
            const int waveTotal = textToInt(total.c_str() + 1);
            // An empty wave (or no number) leaves the progress as it is.
            if (waveTotal > 0)
                floatSymSet("waveProgress", 1.0f - static_cast<float>(count) / static_cast<float>(waveTotal));
        }
    }
    counterSymbol = 0;
}
