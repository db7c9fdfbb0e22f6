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
//   updateFloatingTexts(dt)   once per drawn frame, list by list: each
//       entry rises by rise x dt and ages by dt; one whose age reaches its
//       lifetime is removed (the rest keep their order), the others are
//       drawn (`CFloatingText::Draw`)
//   clearFloatingTexts()      empties every list (the end of a match)
// While the session draws nothing or skips frames (session flags 0x04,
// 0x20) nothing is added.
//
// Drawing one text: it pops to twice its scale at 0.15 s and is back at
// 0.3 s (scale x (1 + |sin(age / 0.3 x pi)|) while younger than 0.3 s); its
// alpha is 1, falling linearly to 0 over its last 0.3 s, and is kept in its
// colour; it is queued as a world text (tavoWorldText.h) as it reads, not
// as a format.
//
// Channels (colour, lifetime, rise speed):
//   1 (0.9, 0.2, 0.2) 1.75 s 3.0618622   damage
//   2 (1.0, 0.8, 0.0) 1.9 s  2.8
//   3 (0.2, 0.9, 0.2) 1.5 s  3.0
//   0, 4 (1, 1, 1)    1.5 s  3.0
// The game draws its numbers with font 11 (RobotoBold).
//
// Floating texts are presentation: they read nothing of the simulation but
// the positions handed to them and change nothing in it. Tests read the
// lists (`floatingTexts`).
//
// Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoWorldText.h"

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

    // The scale the text is drawn at for its age.
    float       DrawnScale() const;
    // Sets the alpha for the age and queues the text as a world text.
    void        Draw();
};

void addFloatingText(int font, const Vec3& position, float scale, const Vec4& colour, float lifetime, float rise,
                     const char* text);
void addFloatingNumber(int font, int channel, const Vec3& position, float value);
void updateFloatingTexts(float dt);
void clearFloatingTexts();
const std::vector<CFloatingText>& floatingTexts(int list);   // empty outside 0..4
