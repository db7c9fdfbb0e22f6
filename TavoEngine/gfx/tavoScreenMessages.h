#pragma once
// Screen messages: short lines of text posted for the frame (or for a few
// seconds) and drawn by the 2-D pass in font 11 at half scale.
//
//   addScreenMessage(x, y, format, ...)   appends a message at (x, y) in the
//       2-D views' pixels (y upwards; x = -10000 centres it near the top)
//       with the pending id and time, which then return to 0; a message
//       whose pending id is already queued is dropped
//   setScreenMessageId(id)           id of the next message (0 = none)
//   setScreenMessageTimeout(seconds) lifetime of the next message
//                                    (0 = one drawn frame)
//   drawScreenMessages()             queues the messages' texts (when
//                                    enabled) and counts them down
//   toggleScreenMessages() -> state, setScreenMessagesEnabled(on)
//
// Main thread only.

#include <cstdint>

void addScreenMessage(float x, float y, const char* format, ...) __attribute__((format(printf, 3, 4)));
void setScreenMessageId(uint32_t id);
void setScreenMessageTimeout(float seconds);
void drawScreenMessages();
bool toggleScreenMessages();
void setScreenMessagesEnabled(bool enabled);
