// One frame of a chat pane: the global chat window holding 100 lines of
// about 60 characters, drawn 21 rows high with the game's chat font from
// the base pack on the null back end, and the frame closed.
//   BM_ChatPaneWarm   the window unchanged: the wrapped lines come from
//                     the wrap cache (the pane's every frame)
//   BM_ChatPaneCold   the window changed before each frame: the whole text
//                     built, wrapped and measured again, then drawn (a
//                     frame after a chat line arrives)
// Items per second count frames; the difference is the cost of a re-wrap.

#include <benchmark/benchmark.h>

#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/platform/tavoRenderer.h"

namespace {

bool setUp() {
    static bool ready = false;
    static bool ok    = false;
    if (ready)
        return ok;
    ready = true;
    if (!renderer::init(renderer::BackEnd::null, nullptr, nullptr))
        return false;
    resetGraphicsForTest();
    resetGraphics(1920, 1080, 0, 0);
    setScreenSize(1920, 1080);
    if (!mountPack(QUORVEL_BINARY_DIR "/varnBase.tpk"))
        return false;
    initTextTags();
    if (getFont(5) == nullptr)
        return false;
    setLocalizedString("_gchat_", u"");
    const char* const words[] = {"<R>Pilot7</>:", "hold", "the", "northern", "outpost,", "two", "walkers",
                                 "coming", "from", "the", "ridge"};
    for (int i = 0; i < 100; ++i) {
        std::string line;
        for (int w = 0; line.size() < 60; ++w) line += std::string(words[(i + w) % 11]) + " ";
        chatWindow(kChatWindowGlobal).AddLine(line.c_str());
    }
    ok = true;
    return ok;
}

MenuTextBlock paneBlock() {
    MenuTextBlock block;
    block.width   = 600.0f;
    block.height  = 480.0f;
    block.font    = 5;
    block.boolArg = 1;
    block.intArg  = 21;
    block.flags   = kMenuFlagShadowed;
    block.SetText("_gchat_");
    return block;
}

void drawFrame() {
    MenuTextBlock block = paneBlock();
    drawChatPane(kChatWindowGlobal, 20.0f, 200.0f, block);
    flushQuads();
    renderer::frame();
}

void BM_ChatPaneWarm(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no base pack or chat font");
        return;
    }
    drawFrame();   // the first frame wraps
    for (auto _ : state) drawFrame();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChatPaneWarm);

void BM_ChatPaneCold(benchmark::State& state) {
    if (!setUp()) {
        state.SkipWithError("no base pack or chat font");
        return;
    }
    CChatWindow& window = chatWindow(kChatWindowGlobal);
    for (auto _ : state) {
        window.dirty = true;
        drawFrame();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChatPaneCold);

}  // namespace
