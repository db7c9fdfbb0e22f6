// The chat log under a busy global channel: posting a formatted line into
// the full 512-line global chat window (per line), and building the text
// of that full window for its pane (per build). The yardsticks do the bare
// work with no chat log: a line copied into a bounded ring of strings, and
// the window's bytes widened into one 16-bit text from a single buffer.
// The counters "xRing" and "xWiden" are the chat log's time over theirs.
// The game object is linked in, so a posted line also goes through the
// game's decoration (reference tags and masking), as in the program.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "TavoEngine/menus/tavoChatWindow.h"

namespace {

constexpr int kLines = 512;

std::string lineText(int i) {
    return "Speaker" + std::to_string(i % 8) + ":a line of global chat, number " + std::to_string(i);
}

void fillGlobalChat() {
    chatLogResetForTest();
    for (int i = 0; i < kLines; ++i) postChatLine(0, lineText(i).c_str(), kChatGlobal, false);
}

double ringSecondsPerLine(const std::vector<std::string>& texts) {
    std::vector<std::string> ring(kLines);
    size_t at = 0;
    const int rounds = 200000;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        ring[at] = texts[static_cast<size_t>(i) % texts.size()];
        at = (at + 1) % ring.size();
        benchmark::DoNotOptimize(ring[at].data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_PostChatLine(benchmark::State& state) {
    fillGlobalChat();
    std::vector<std::string> texts;
    for (int i = 0; i < 64; ++i) texts.push_back(lineText(i));
    size_t i = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        postChatLine(0, texts[i++ % texts.size()].c_str(), kChatGlobal, false);
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetItemsProcessed(state.iterations());
    if (state.iterations() > 0)
        state.counters["xRing"] = seconds / static_cast<double>(state.iterations()) / ringSecondsPerLine(texts);
    chatLogResetForTest();
}
BENCHMARK(BM_PostChatLine);

double widenSecondsPerBuild(const std::string& bytes) {
    const int rounds = 2000;
    const auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) {
        std::u16string out(bytes.size(), u'\0');
        for (size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
        benchmark::DoNotOptimize(out.data());
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / rounds;
}

void BM_BuildTextOfAFullWindow(benchmark::State& state) {
    fillGlobalChat();
    // One more line, so the ring's oldest line is not the first.
    postChatLine(0, lineText(kLines).c_str(), kChatGlobal, false);
    const CChatWindow& window = chatWindow(kChatWindowGlobal);
    std::string bytes;
    for (const std::string& line : window.lines) bytes += line + '\n';
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::u16string text = window.BuildText();
        benchmark::DoNotOptimize(text.data());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
    if (state.iterations() > 0)
        state.counters["xWiden"] = seconds / static_cast<double>(state.iterations()) / widenSecondsPerBuild(bytes);
    chatLogResetForTest();
}
BENCHMARK(BM_BuildTextOfAFullWindow);

}  // namespace
