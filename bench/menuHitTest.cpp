// Finding the menu item under the mouse in a menu of 200 items, per mouse
// event, against a plain scan of the same items' rectangles.
//
// The menu is a root with 20 rows of 9 cells (1 + 20 + 20 x 9 = 201
// items), laid out on a 1920 x 1080 screen; every
// cell takes the mouse, rows and root only hold them. The mouse events are
// 256 positions spread over the screen, some on cells, some between them.
//   BM_HitTestMenu      hitTestItem on the root: reverse draw order, the
//                       hidden and disabled tests, the relative position
//   BM_FlatRectScan     the cells' rectangles in one array, scanned from the
//                       last; no predicates, no tree
// Items per second count mouse events.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuTree.h"

namespace {

constexpr int kRows   = 20;
constexpr int kCells  = 9;
constexpr int kEvents = 256;

struct BenchMenu {
    std::unique_ptr<CMenuItem> root;
    std::vector<CMenuItem*>    cells;
    std::vector<float>         xs, ys;

    BenchMenu() {
        root = std::make_unique<CMenuItem>(nullptr, "", 0, 0, 0);
        for (int row = 0; row < kRows; ++row) {
            CMenuItem* line = new CMenuItem(root.get(), "", 0, 0, 0);
            root->children.push_back(line);
            for (int col = 0; col < kCells; ++col) {
                CMenuItem* cell = new CMenuItem(line, "", 0, 0, 0);
                cell->MouseInteract = 1;
                setMouseRect(cell, 40.0f + col * 200.0f, 20.0f + row * 52.0f, 220.0f + col * 200.0f,
                             64.0f + row * 52.0f);
                line->children.push_back(cell);
                cells.push_back(cell);
            }
        }
        uint32_t seed = 12345;
        for (int i = 0; i < kEvents; ++i) {
            seed = seed * 1664525u + 1013904223u;
            xs.push_back(static_cast<float>(seed >> 8) / 16777216.0f * 1920.0f);
            seed = seed * 1664525u + 1013904223u;
            ys.push_back(static_cast<float>(seed >> 8) / 16777216.0f * 1080.0f);
        }
    }
};

BenchMenu& menu() {
    static BenchMenu m;
    return m;
}

void BM_HitTestMenu(benchmark::State& state) {
    BenchMenu& m = menu();
    int i = 0;
    for (auto _ : state) {
        MenuHit hit;
        benchmark::DoNotOptimize(hitTestItem(m.root.get(), m.xs[static_cast<size_t>(i)], m.ys[static_cast<size_t>(i)], hit));
        i = (i + 1) % kEvents;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HitTestMenu);

void BM_FlatRectScan(benchmark::State& state) {
    BenchMenu& m = menu();
    struct Rect {
        float x0, y0, x1, y1;
    };
    std::vector<Rect> rects;
    for (const CMenuItem* cell : m.cells)
        rects.push_back({cell->mouseRect[0], cell->mouseRect[1], cell->mouseRect[2], cell->mouseRect[3]});
    int i = 0;
    for (auto _ : state) {
        const float x = m.xs[static_cast<size_t>(i)];
        const float y = m.ys[static_cast<size_t>(i)];
        int found = -1;
        for (size_t r = rects.size(); r-- > 0;)
            if (rects[r].x0 <= x && x < rects[r].x1 && rects[r].y0 <= y && y < rects[r].y1) {
                found = static_cast<int>(r);
                break;
            }
        benchmark::DoNotOptimize(found);
        i = (i + 1) % kEvents;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FlatRectScan);

}  // namespace
