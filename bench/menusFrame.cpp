// The menus' per-frame cost on the null back end, with 300 items loaded:
// the game's pause menu loaded 25 times over (backdrop, panel, title,
// three buttons, slider and knob, list and three rows: 12 items each,
// textured quads and draw functions).
//   BM_UpdateMenus   `updateMenus` once (focus passes, timing, subtree)
//   BM_DrawMenus     `drawMenus` once and the frame closed
//   BM_DirectQuads   the yardstick: one quad per item added straight to the
//                    quad batch with one material, and the frame closed
// Items per second count the loaded items; "xDirect" on BM_DrawMenus is its
// time over the yardstick's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/recorddb/tavoRecordScript.h"

namespace {

constexpr int kLoads = 25;

int countItems(const CMenuItem* item) {
    int n = 1;
    for (const CMenuItem* child : item->children)
        n += countItems(child);
    return n;
}

struct CBenchMenus {
    int items = 0;

    CBenchMenus() {
        const std::filesystem::path pack = std::filesystem::path(QUORVEL_BINARY_DIR) / "varnBase.tpk";
        setFileEnableTavoFS(true);
        if (!mountPack(pack.c_str()))
            return;
        resetGraphics(1920, 1080, 0, 0);
        setScreenSize(1920, 1080);
        recordSetBaseFolder("data/gameScripts");
        loadMenuObjectRecords();
        for (int i = 0; i < kLoads; ++i)
            loadMenu("pauseMenu.txt", 0.0f);
        for (const CMenuItem* root : menuList())
            items += countItems(root);
    }
    ~CBenchMenus() {
        clearMenuList();
        resetGraphicsForTest();
        renderer::shutdown();
        unmountAllPacks();
    }
};

CBenchMenus& menus() {
    static CBenchMenus m;
    return m;
}

double directSeconds(int items) {
    CMaterial* material = getNamedMaterial("menu2DBlendStd");
    const int runs = 50;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < runs; ++r) {
        if (material != nullptr)
            material->Bind();
        for (int i = 0; i < items; ++i) {
            const float x = static_cast<float>(i % 20) * 90.0f;
            const float y = static_cast<float>(i / 20) * 60.0f;
            addQuad(Vec3{x, y, 0.0f}, Vec3{x + 80.0f, y + 50.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f}, 1.0f,
                    Vec4{0.0f, 0.0f, 1.0f, 1.0f});
        }
        flushQuads();
        renderer::frame();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_UpdateMenus(benchmark::State& state) {
    CBenchMenus& m = menus();
    if (m.items < 250) {
        state.SkipWithError("the base pack's pause menu could not be loaded");
        return;
    }
    for (auto _ : state)
        updateMenus(1.0f / 60.0f);
    state.SetItemsProcessed(state.iterations() * m.items);
}
BENCHMARK(BM_UpdateMenus)->Unit(benchmark::kMicrosecond);

void BM_DrawMenus(benchmark::State& state) {
    CBenchMenus& m = menus();
    if (m.items < 250) {
        state.SkipWithError("the base pack's pause menu could not be loaded");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        drawMenus();
        renderer::frame();
    }
    const double drawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations() * m.items);
    const double perFrame = directSeconds(m.items);
    if (perFrame > 0.0 && state.iterations() > 0)
        state.counters["xDirect"] = drawSeconds / static_cast<double>(state.iterations()) / perFrame;
}
BENCHMARK(BM_DrawMenus)->Unit(benchmark::kMicrosecond);

void BM_DirectQuads(benchmark::State& state) {
    CBenchMenus& m = menus();
    if (m.items < 250) {
        state.SkipWithError("the base pack could not be mounted");
        return;
    }
    CMaterial* material = getNamedMaterial("menu2DBlendStd");
    for (auto _ : state) {
        if (material != nullptr)
            material->Bind();
        for (int i = 0; i < m.items; ++i) {
            const float x = static_cast<float>(i % 20) * 90.0f;
            const float y = static_cast<float>(i / 20) * 60.0f;
            addQuad(Vec3{x, y, 0.0f}, Vec3{x + 80.0f, y + 50.0f, 0.0f}, Vec3{1.0f, 1.0f, 1.0f}, 1.0f,
                    Vec4{0.0f, 0.0f, 1.0f, 1.0f});
        }
        flushQuads();
        renderer::frame();
    }
    state.SetItemsProcessed(state.iterations() * m.items);
}
BENCHMARK(BM_DirectQuads)->Unit(benchmark::kMicrosecond);

}  // namespace
