#pragma once
// The event feed: the stack of short lines in the lower right of the
// in-match HUD that reports kills, deaths, outpost captures, core grabs and
// scripted messages.
//
// Game code adds an entry with `eventFeedAdd` (from the tick); the HUD's
// overlay pass draws the feed once per drawn frame with `eventFeedDraw`,
// which is also what ages, slides, fades and retires the entries; the end of
// a match clears it (`eventFeedClear`, from EndGame). The feed is drawn
// straight into the front 2-D text queue, not through menu symbols.
//
// Entries, newest first. Each has a kind, a team whose colours its texts
// take, an age (seconds of drawn frames, 0 when added), an offset from the
// feed's baseline (view pixels, -60 when added) and two texts:
//
//   kind  glyph  added for                          text A      text B
//   0     "X"    a craft killed by a player         the killer  the victim
//   1     "F"    a craft destroyed by a unit        -           the victim
//   2     "C"    an outpost captured                -           the outpost
//   3     "X"    a craft destroyed by a mine        -           the victim
//   4     "X"    a craft's own blast, self-destruct -           the player
//   5     "G"    a craft taking hold of a core      the player  -
//   6     none   scripts ("varn addEvent")          a prefix    a localisation key
//
// Nothing is added while nothing is seen (`sessionDrawsNothing`: frames
// unseen, or the session flags 0x04 no-draw or 0x20 skipping). Entries age
// only in drawn frames, so the feed keeps at most its 64 newest entries:
// a 65th pushes the oldest out.
//
// Layout, from the 2-D view (the screen's 2-D pass, W x H pixels) and the
// menus' reference height R (`menuReferenceHeight`, 1080; 0 or less: no
// scaling, s = 1):
//   s = H / R; text scale 0.75 s; row height 29 s; gap 10 s; glyph scale s;
//   baseline y0 = H - 210 s; right edge x0 = W - 20 s; shadows at (+d, -d)
//   with d the HUD's text-shadow offset (`getHudTextScale`), black with the
//   entry's alpha.
// Per drawn frame, for entry n (0 = newest), in order:
//   1. age += 1/60 (the float 1/60 added in double, stored as float);
//   2. offset += (n x row height - offset) x 0.12 (double, stored as float);
//   3. alpha: age x 2 below 0.5; 1 up to 10; 1 - (age - 10) x 2 up to 10.5;
//      0 above;
//   4. the line at y = y0 - offset, right-aligned at x0: each part is
//      measured, the cursor moves left by its width, its shadow is drawn at
//      (cursor + d, y - d), then the part at (cursor, y);
//   5. kind 6: text A followed by the localised text of key text B as one
//      16-bit text, font 11 at the text scale, white with the entry's alpha;
//   6. other kinds, right to left: text B (font 11, `teamColorRGBA` (team,
//      false) taken whole, so opaque), the gap; the glyph (font 0 at the
//      glyph scale, its colour with the entry's alpha), the gap; text A
//      (font 11, `teamColorRGBA` (team, true), opaque). Empty texts and a
//      kind without a glyph are skipped.
// After all entries, the oldest leaves when its age is above 10.5: at most
// one entry a frame, so a burst drains gradually.
//
// Presentation only: nothing here feeds the simulation or its checksum.
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoColor.h"

constexpr int   kEventFeedMaxEntries  = 64;
constexpr float kEventFeedStartOffset = -60.0f;
constexpr float kEventFeedFadeIn      = 0.5f;    // seconds to full alpha
constexpr float kEventFeedFadeStart   = 10.0f;
constexpr float kEventFeedLife        = 10.5f;   // older than this: alpha 0, and leaves when oldest
constexpr int   kEventFeedTextFont    = 11;
constexpr int   kEventFeedGlyphFont   = 0;
constexpr int   kEventFeedKindScript  = 6;

struct EventFeedEntry {
    int32_t     kind   = 0;
    int32_t     team   = 0;
    float       age    = 0.0f;
    float       offset = kEventFeedStartOffset;
    std::string textA;
    std::string textB;
};

// A new entry at the front (null texts read as empty); nothing while nothing
// is seen. The oldest entries beyond 64 leave.
void eventFeedAdd(int kind, int team, const char* textA, const char* textB);
// Ages, draws and retires the entries: once per drawn frame.
void eventFeedDraw();
// Every entry gone; the team colour table is read again at its next use.
void eventFeedClear();
// The glyph and its colour of a kind (the colour starts white): 1 "F" in
// `teamColorRGBA` (team, true); 2 "C" white; 5 "G" in `teamColorRGBA` (1
// for team 0, else 0; true); 0, 3, 4 "X" white. False for any other kind
// (glyph 0, colour white).
bool eventFeedGlyph(int team, char& glyph, int kind, Color& colour);

// The entries, newest first.
const std::vector<EventFeedEntry>& eventFeedEntries();
void eventFeedResetForTest();
