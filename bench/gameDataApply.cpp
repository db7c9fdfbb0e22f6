// Applying downloaded game data to the catalogues, from the packed data as
// the program loads it (no sound, no window).
//
// BM_ApplyGameData/full      what one application of game data costs the
//                            catalogues: the unit types' derived fields with
//                            the variant texts, the craft statistics (one
//                            craft definition file read per craft item) and,
//                            as when store prices arrive, every box's odds
//                            text (the shipped box's bundle is active).
// BM_ApplyGameData/unitsOnly the unit types' derived fields alone: the
//                            obvious floor, what the step cost before the
//                            texts and statistics.
// BM_CatalogueLoad           reading both catalogue files, for scale.
// Items per second count catalogue records (unit types plus items).

#include <benchmark/benchmark.h>

#include <cstdio>

#include "TavoEngine/world/tavoSettings.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/gameApp.h"
#include "game/online/wallet.h"
#include "game/units/modifierTexts.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

bool prepared() {
    static CGameSettings settings;
    static int state = 0;   // 0 not tried, 1 ready, 2 failed
    if (state != 0) return state == 1;
    state = 2;
    settings.SetBaseFolder(QUORVEL_BINARY_DIR);
    if (!settings.Load()) {
        std::fprintf(stderr, "gameDataApply: cannot read the engine configuration\n");
        return false;
    }
    CGameApp& app = theGameApp();
    app.options.soundEnabled = false;
    app.GetVersionString();
    app.LoadData();
    if (!unitTypeTableLoaded() || !unlockCatalogueLoaded()) {
        std::fprintf(stderr, "gameDataApply: the catalogues did not load\n");
        return false;
    }
    const std::string answer = "{\"Bundles\":[{\"name\":\"_PartCrate\",\"enabled\":true}]}";
    readStoreAnswer(answer.data(), answer.size());
    state = 1;
    return true;
}

int64_t records() {
    return unitTypeCount() + unlockCatalogueCount();
}

void BM_ApplyGameData(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("game data not loaded");
        return;
    }
    const bool full = state.range(0) != 0;
    for (auto _ : state) {
        recomputeUnitTypeDerived();
        if (full) {
            recomputeCraftStats();
            rebuildUnlockOddsTexts();
        }
    }
    state.SetItemsProcessed(state.iterations() * records());
    state.SetLabel(full ? "full" : "unitsOnly");
}
BENCHMARK(BM_ApplyGameData)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_CatalogueLoad(benchmark::State& state) {
    if (!prepared()) {
        state.SkipWithError("game data not loaded");
        return;
    }
    for (auto _ : state) {
        loadUnlockCatalogue();
        loadUnitTypeTable();
    }
    state.SetItemsProcessed(state.iterations() * records());
}
BENCHMARK(BM_CatalogueLoad)->Unit(benchmark::kMicrosecond);

}  // namespace
