#include "TavoEngine/gfx/tavoText2D.h"

#include <cstdarg>
#include <cstdio>

namespace {

struct TextState {
    std::vector<CScreenText> queue;
    std::vector<CScreenText> lastFrame;
    long                     queued = 0;
};

TextState g_text;

}  // namespace

bool printText2D(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...) {
    if (format == nullptr) return false;
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_text.queue.push_back({font, position, scale, colour, buffer});
    ++g_text.queued;
    return true;
}

const std::vector<CScreenText>& screenTexts() {
    return g_text.queue;
}

const std::vector<CScreenText>& lastFrameScreenTexts() {
    return g_text.lastFrame;
}

long screenTextCount() {
    return g_text.queued;
}

void screenTextsEndFrame() {
    g_text.lastFrame.swap(g_text.queue);
    g_text.queue.clear();
}

void screenTextsResetForTest() {
    g_text = TextState();
}
