/*
 * Queues short text lines and passes them to printText2D each time drawScreenMessages runs. The
 * two setters leave an id and a lifetime in shared state; the next addScreenMessage uses both up,
 * so they have to be called before it. Drawing also ages the messages, so their time runs in drawn
 * frames rather than by a clock.
 */
#include "TavoEngine/gfx/tavoScreenMessages.h"

#include <cstdarg>
#include <cstdio>

#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoView.h"

namespace {

struct ScreenMessageState {
    std::vector<CScreenMessage> messages;
    uint32_t                    pendingId   = 0;
    float                       pendingTime = 0.0f;
    bool                        enabled     = true;
};

ScreenMessageState g_messages;

bool idQueued(uint32_t id) {
    for (const CScreenMessage& message : g_messages.messages)
        if (message.id == id) return true;
    return false;
}

}  // namespace

void addScreenMessage(float x, float y, const char* format, ...) {
    if (format == nullptr) return;
    ScreenMessageState& s = g_messages;
    // Id 0 is never checked for duplicates, so messages without an id pile up freely. A repeat of
    // a queued id is dropped whole, leaving the earlier text and its remaining time as they were.
    if (s.pendingId == 0 || !idQueued(s.pendingId)) {
        char buffer[kScreenMessageMaxBytes];
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(buffer, sizeof(buffer), format, args);
        va_end(args);
        if (written < 0) buffer[0] = '\0';
        CScreenMessage message;
        message.text     = buffer;
        message.x        = x;
        message.y        = y;
        message.id       = s.pendingId;
        message.timeLeft = s.pendingTime;
        s.messages.push_back(std::move(message));
    }
    // Done for a dropped message too, or its id and time would pass to the next one.
    s.pendingId   = 0;
    s.pendingTime = 0.0f;
}

void setScreenMessageId(uint32_t id) {
    g_messages.pendingId = id;
}

void setScreenMessageTimeout(float seconds) {
    g_messages.pendingTime = seconds;
}

void drawScreenMessages() {
    ScreenMessageState& s = g_messages;
    const CScreenSize& screen = getScreenSizeRecord();
    size_t kept = 0;
    for (size_t i = 0; i < s.messages.size(); ++i) {
        CScreenMessage& message = s.messages[i];
        if (s.enabled) {
            Vec3 position = {message.x, message.y, 0.0f};
            if (message.x == kScreenMessageCentred)
                position = {screen.width / 2.0f, screen.height - kScreenMessageTopMargin, 0.0f};
            printText2D(kScreenMessageFont, position, kScreenMessageScale, {1.0f, 1.0f, 1.0f, 1.0f}, "%s",
                        message.text.c_str());
        }
        bool stays = false;
        // At 1/60 s a step, 0.04 s goes to about 0.023, 0.007 and then below zero, so the message
        // is drawn three times.
        if (message.timeLeft != 0.0f) {
            message.timeLeft -= kScreenMessageStep;
            stays = message.timeLeft > 0.0f;
        }
        if (stays) {
            // Survivors close up in order; the test avoids moving a string onto itself.
            if (kept != i) s.messages[kept] = std::move(message);
            ++kept;
        }
    }
    s.messages.resize(kept);
}

bool toggleScreenMessages() {
    g_messages.enabled = !g_messages.enabled;
    return g_messages.enabled;
}

void setScreenMessagesEnabled(bool enabled) {
    g_messages.enabled = enabled;
}

bool screenMessagesEnabled() {
    return g_messages.enabled;
}

const std::vector<CScreenMessage>& screenMessages() {
    return g_messages.messages;
}

void screenMessagesResetForTest() {
    g_messages = ScreenMessageState();
}
