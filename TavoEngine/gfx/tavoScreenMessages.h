#pragma once
// Screen messages: short lines of text posted for the frame (or for a few
// seconds) and drawn by the 2-D pass in font 11 at half scale.
//
//   addScreenMessage(x, y, format, ...)   appends a message at (x, y) in the
//       2-D views' pixels (y upwards; x = -10000 centres it near the top)
//       with the pending id and time, which then return to 0; a message
//       whose pending id is already queued is dropped. The text is
//       formatted into 2048 bytes (longer output is cut); a null format
//       posts nothing and leaves the pending values as they are
//   setScreenMessageId(id)           id of the next message (0 = none)
//   setScreenMessageTimeout(seconds) lifetime of the next message
//                                    (0 = one drawn frame)
//   drawScreenMessages()             once per drawn frame: each message in
//       order is queued as a 2-D text (tavoText2D.h `printText2D`, font 11,
//       scale 0.5, white, its text an argument of "%s") at its place, or
//       at (screen width / 2, screen height - 80) when centred, while
//       messages are enabled; then a timed message loses a fixed 1/60 s and
//       stays while time is left, and a one-frame message goes. Disabled
//       messages still count down and go.
//   toggleScreenMessages() -> state, setScreenMessagesEnabled(on)  (on at
//       start)
//
// Presentation only. Main thread only.

#include <cstdint>
#include <string>
#include <vector>
#include "TavoEngine/core/tavoTick.h"

constexpr float kScreenMessageCentred   = -10000.0f;   // x of a centred message
constexpr int   kScreenMessageFont      = 11;
constexpr float kScreenMessageScale     = 0.5f;
constexpr float kScreenMessageTopMargin = 80.0f;       // a centred message's distance below the top
constexpr float kScreenMessageStep      = kEngineTickLength;   // countdown per drawn frame
constexpr size_t kScreenMessageMaxBytes = 2048;        // formatted text, with its terminator

struct CScreenMessage {
    std::string text;
    float       x        = 0.0f;
    float       y        = 0.0f;
    uint32_t    id       = 0;
    float       timeLeft = 0.0f;   // seconds; 0 = one drawn frame
};

void addScreenMessage(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void setScreenMessageId(uint32_t id);
void setScreenMessageTimeout(float seconds);
void drawScreenMessages();
bool toggleScreenMessages();
void setScreenMessagesEnabled(bool enabled);
bool screenMessagesEnabled();

const std::vector<CScreenMessage>& screenMessages();   // queued, in order
void screenMessagesResetForTest();                     // none queued, nothing pending, enabled
