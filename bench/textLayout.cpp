// Measuring and word-wrapping a 2 KB chat text with tags, per call. Word
// wrap measures the line after every character, so its cost grows with the
// line width; the wrap is run at a chat pane's width.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoTextLayout.h"

namespace {

// A font built in memory: printable ASCII, advances of 7 to 13 texels.
const CFont& benchFont() {
    static CFont font;
    if (font.glyphs.empty()) {
        font.lineHeight = 20.0f;
        font.spaceAdvance = 6.0f;
        for (uint32_t c = 33; c < 127; ++c) {
            FontGlyph g;
            g.code = c;
            g.width = static_cast<float>(5 + c % 7);
            g.height = 16.0f;
            g.xOffset = 1.0f;
            g.extraAdvance = 1.0f;
            font.glyphs[c] = g;
        }
    }
    return font;
}

const std::string kChat = [] {
    std::string text;
    const char* const words[] = {"<R>Player1</>:", "attack", "the", "<G>northern</>", "outpost", "now,",
                                 "<.l>link text<.>", "bring", "heavy", "walkers\n"};
    for (int i = 0; text.size() < 2048; ++i) text += std::string(words[i % 10]) + " ";
    text.resize(2048);
    return text;
}();

const std::u16string kChatW(kChat.begin(), kChat.end());

void BM_measureChat(benchmark::State& state) {
    const CFont& font = benchFont();
    float width = 0, height = 0;
    for (auto _ : state) {
        font.MeasureText(kChat.c_str(), 1.0f, width, height);
        benchmark::DoNotOptimize(width);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kChat.size()));
}
BENCHMARK(BM_measureChat);

void BM_wrapChat(benchmark::State& state) {
    const CFont& font = benchFont();
    std::vector<std::string> lines;
    for (auto _ : state) {
        lines.clear();
        wrapTextNarrow(font, kChat.c_str(), 1.0f, static_cast<float>(state.range(0)), lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kChat.size()));
}
BENCHMARK(BM_wrapChat)->Arg(300)->Arg(600);

void BM_wrapChatWide(benchmark::State& state) {
    const CFont& font = benchFont();
    std::vector<std::u16string> lines;
    for (auto _ : state) {
        lines.clear();
        wrapText(font, kChatW.c_str(), 1.0f, 600.0f, lines);
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kChatW.size()));
}
BENCHMARK(BM_wrapChatWide);

}  // namespace
