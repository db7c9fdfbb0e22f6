// The menus' per-frame input update with the mouse over a menu of 200
// items, against the bare hit test that finds the item under the mouse.
//
// The menu is a root with 20 rows of 9 cells (1 + 20 + 20 x 9 = 201
// items) on a 1920 x 1080 screen; every cell takes the mouse and has a
// tool-tip after 0.25 s. Each frame the mouse has moved to the next of 256
// positions spread over the screen (some on cells, some between them), or,
// in the resting case, stays where it is so that tool-tips come up.
//   BM_GameUiUpdateMouseMoving   gameUiUpdate: the pad update on the focused
//                                cell, then the mouse update's 13 points
//                                (hover focus, drag check, tool-tip timer)
//   BM_GameUiUpdateMouseResting  the same with the mouse still
//   BM_HitTestOnly               hitTestMenus at the same positions
// Items per second count frames.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"

namespace {

constexpr int kRows   = 20;
constexpr int kCells  = 9;
constexpr int kEvents = 256;

struct BenchMenu {
    std::unique_ptr<CMenuItem> root;
    std::vector<int>           xs, ys;

    BenchMenu() {
        root = std::make_unique<CMenuItem>(nullptr, "", 0, 0, 0);
        int focus = 1;
        for (int row = 0; row < kRows; ++row) {
            CMenuItem* line = new CMenuItem(root.get(), "", 0, 0, 0);
            root->children.push_back(line);
            for (int col = 0; col < kCells; ++col) {
                CMenuItem* cell = new CMenuItem(line, "", 0, 0, 0);
                cell->MouseInteract = 1;
                cell->Focus = focus++;
                cell->ToolTip = "Cell";
                cell->ToolTipDelayTime = 0.25f;
                setMouseRect(cell, 40.0f + col * 200.0f, 20.0f + row * 52.0f, 220.0f + col * 200.0f,
                             64.0f + row * 52.0f);
                line->children.push_back(cell);
            }
        }
        uint32_t seed = 12345;
        for (int i = 0; i < kEvents; ++i) {
            seed = seed * 1664525u + 1013904223u;
            xs.push_back(static_cast<int>(static_cast<float>(seed >> 8) / 16777216.0f * 1920.0f));
            seed = seed * 1664525u + 1013904223u;
            ys.push_back(static_cast<int>(static_cast<float>(seed >> 8) / 16777216.0f * 1080.0f));
        }
    }
};

BenchMenu& menu() {
    static BenchMenu m;
    return m;
}

// The menu as the only loaded one, in mouse-and-keyboard mode.
struct Loaded {
    Loaded() {
        gameUiResetForTest();
        setInputMode(true);
        menuRoots().push_back(menu().root.get());
    }
    ~Loaded() {
        menuRoots().clear();
        gameUiResetForTest();
        resetFocusId();
    }
};

void BM_GameUiUpdateMouseMoving(benchmark::State& state) {
    BenchMenu& m = menu();
    Loaded loaded;
    int i = 0;
    for (auto _ : state) {
        setMenuMouseX(m.xs[static_cast<size_t>(i)]);
        setMenuMouseY(m.ys[static_cast<size_t>(i)]);
        gameUiUpdate(1.0f / 60.0f);
        clearMenuMouseEdges();
        i = (i + 1) % kEvents;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameUiUpdateMouseMoving);

void BM_GameUiUpdateMouseResting(benchmark::State& state) {
    BenchMenu& m = menu();
    Loaded loaded;
    setMenuMouseX(m.xs[0]);
    setMenuMouseY(m.ys[0]);
    for (auto _ : state) {
        gameUiUpdate(1.0f / 60.0f);
        clearMenuMouseEdges();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GameUiUpdateMouseResting);

void BM_HitTestOnly(benchmark::State& state) {
    BenchMenu& m = menu();
    Loaded loaded;
    int i = 0;
    for (auto _ : state) {
        MenuHit hit;
        benchmark::DoNotOptimize(hitTestMenus(menuRoots(), static_cast<float>(m.xs[static_cast<size_t>(i)]),
                                              static_cast<float>(m.ys[static_cast<size_t>(i)]), hit));
        i = (i + 1) % kEvents;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTestOnly);

}  // namespace
