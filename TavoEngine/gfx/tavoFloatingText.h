#pragma once
// Floating texts and numbers: the credit gains, damage numbers and other
// short texts that rise from a point in the world and fade.
//
// Five lists: list 0 holds the floating texts, lists 0 to 4 the numbers of
// the channel of that number (a number on channel 0 shares list 0 with the
// texts). Every entry has a font, a position, a scale, a colour, a
// lifetime, an age, a rise speed along z and, for numbers, the running sum.
//
//   addFloatingText(font, position, scale, colour, lifetime, rise, text)
//       merges into the first text of list 0 of the same colour (all four
//       components) with dx² + dy² + (0.35 dz)² < 1.7: both texts read as
//       decimal integers are summed, and the old text becomes "+" and the
//       sum when it is positive, else the sum; its age, position and
//       lifetime stay. Otherwise a new text (age 0) is appended
//   addFloatingNumber(font, channel, position, value)
//       the position is raised by 3 along z; merges into the first number
//       of the channel younger than 1 s with dx² + dy² + (0.4 dz)² < 1.5
//       (value added, age kept); otherwise a new number with the channel's
//       colour, lifetime and rise speed, scale 4. A number reads "+" and the
//       value rounded up when it is 0 or more, else the value rounded down.
//       Channels outside 0..4 add nothing
//   updateFloatingTexts(dt)   once per drawn frame: each entry rises by
//       rise x dt and ages by dt; one whose age reaches its lifetime is
//       removed (the rest keep their order); the alpha of the others is 1,
//       falling linearly to 0 over their last 0.3 s
//   clearFloatingTexts()      empties every list (the end of a match)
// While the session draws nothing or skips frames (session flags 0x04,
// 0x20) nothing is added.
//
// Channels (colour, lifetime, rise speed):
//   1 (0.9, 0.2, 0.2) 1.75 s 3.0618622   damage
//   2 (1.0, 0.8, 0.0) 1.9 s  2.8
//   3 (0.2, 0.9, 0.2) 1.5 s  3.0
//   0, 4 (1, 1, 1)    1.5 s  3.0
//
// Floating texts are presentation: they read nothing of the simulation but
// the positions handed to them and change nothing in it.
//
// This is the floating texts' stand-in until fonts and world-text drawing
// are built: the lists are kept, aged and merged as described, and nothing
// is drawn; tests read the lists (`floatingTexts`).
//
// Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

constexpr int kFloatingTextLists = 5;

struct CFloatingText {
    int         font     = 0;
    std::string text;
    Vec3        position = {0.0f, 0.0f, 0.0f};
    float       scale    = 1.0f;
    Vec4        colour   = {1.0f, 1.0f, 1.0f, 1.0f};
    float       lifetime = 0.0f;
    float       age      = 0.0f;
    float       rise     = 0.0f;
    float       value    = 0.0f;      // numbers only
};

void addFloatingText(int font, const Vec3& position, float scale, const Vec4& colour, float lifetime, float rise,
                     const char* text);
void addFloatingNumber(int font, int channel, const Vec3& position, float value);
void updateFloatingTexts(float dt);
void clearFloatingTexts();
const std::vector<CFloatingText>& floatingTexts(int list);   // empty outside 0..4

// The frame draws the queued world texts after the scene's deferred draws.
void drawWorldTexts();
