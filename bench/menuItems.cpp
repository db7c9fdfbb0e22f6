// Constructing and destroying a menu of 200 items from MenuObject records,
// against allocating and freeing the same number of items that find no
// record.
//
// The setup mounts the base pack (the game's MenuObject template from
// "rdb_menuData.txt") and adds three records to the menu database: a cell
// (a focusable text with arguments, flags, options, colours and command
// lines), a row of nine cells and a menu of twenty rows: 1 + 20 + 20 x 9 =
// 201 items.
//   BM_MenuFromRecords     one menu built from its record and destroyed
//   BM_MenuWithoutRecords  201 items without a record, built and destroyed
// Items per second count items; the records' cost is the difference.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

constexpr int kRows  = 20;
constexpr int kCells = 9;
constexpr int kItems = 1 + kRows + kRows * kCells;

bool setUpRecords() {
    static bool ready = false;
    static bool ok    = false;
    if (ready)
        return ok;
    ready = true;
    if (!mountPack(QUORVEL_BINARY_DIR "/varnBase.tpk"))
        return false;
    recordSetBaseFolder("data/gameScripts");
    CRecord* root = loadMenuObjectRecords();
    const char* const lines[] = {
        "add MenuObject",
        "set Name BenchCell SaveArgs 2 ContainerOnly 1 Focus -2 RenderCB Text RenderCB_Text \"@_Arg1_@ @_Arg2_@\"",
        "set RenderCB_Flags \"/shadowed /allCaps\" RenderCB_Options \"/autoscroll 30 /cache BenchText\"",
        "set Color 0xffd890 RenderCB_RGBColorFocused \"0.2 0.2 0.2\" HiddenCheckBySymbolValue \"BenchLevel>3\"",
        "set CommandPress \"sym set benchPressed @_Arg1_@\" CommandPress \">menucmd Bench @_Arg2_@\"",
        "set CommandFocusLeft \"floatsym add BenchPos -1\" ToolTip \"A cell of the bench menu\"",
        "add MenuObject",
        "set Name BenchRow SaveArgs 1 ContainerOnly 1",
    };
    for (const char* line : lines)
        if (!root->ExecLine(line))
            return false;
    char line[160];
    for (int cell = 0; cell < kCells; ++cell) {
        std::snprintf(line, sizeof(line), "set Child \"BenchCell %d 0 cell%d @_Arg1_@\"", cell * 80, cell);
        if (!root->ExecLine(line))
            return false;
    }
    if (!root->ExecLine("add MenuObject") || !root->ExecLine("set Name BenchMenu ContainerOnly 1"))
        return false;
    for (int row = 0; row < kRows; ++row) {
        std::snprintf(line, sizeof(line), "set Child \"BenchRow 0 %d row%d\"", row * 40, row);
        if (!root->ExecLine(line))
            return false;
    }
    root->BuildQuickRecordLookup(kMenuObjectType, "Name");
    ok = findMenuObjectRecord("BenchMenu") != nullptr;
    return ok;
}

int countItems(const CMenuItem* item) {
    int n = 1;
    for (const CMenuItem* child : item->children)
        n += countItems(child);
    return n;
}

void BM_MenuFromRecords(benchmark::State& state) {
    if (!setUpRecords()) {
        state.SkipWithError("the base pack or the bench records could not be set up");
        return;
    }
    {
        CMenuItem check(nullptr, "BenchMenu", 0, 0, 0);
        if (countItems(&check) != kItems) {
            state.SkipWithError("the bench menu has the wrong number of items");
            return;
        }
    }
    for (auto _ : state) {
        CMenuItem* menu = new CMenuItem(nullptr, "BenchMenu", 0, 0, 0);
        benchmark::DoNotOptimize(menu);
        delete menu;
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MenuFromRecords)->Unit(benchmark::kMicrosecond);

void BM_MenuWithoutRecords(benchmark::State& state) {
    if (!setUpRecords()) {
        state.SkipWithError("the base pack could not be mounted");
        return;
    }
    std::vector<CMenuItem*> items;
    items.reserve(kItems);
    for (auto _ : state) {
        for (int i = 0; i < kItems; ++i)
            items.push_back(new CMenuItem(nullptr, "NoBenchRecord", 0, 0, 0));
        benchmark::DoNotOptimize(items.data());
        for (CMenuItem* item : items)
            delete item;
        items.clear();
    }
    state.SetItemsProcessed(state.iterations() * kItems);
}
BENCHMARK(BM_MenuWithoutRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
