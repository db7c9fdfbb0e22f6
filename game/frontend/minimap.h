#pragma once
// The game's own draw functions for HUD menu items, and the minimap.
//
// Draw functions. A menu item names its draw function in `RenderCB`; the
// menus offer every name to their own render callbacks first and hand the
// names they do not know to the game object (slot 31, `DrawMinimap`),
// which calls `hudDrawGameItem`. That again offers the name to the menus'
// callbacks first and only then looks it up in the draw-id table (9
// entries reserved, names folded, default 1: not the game's):
//
//   "_Draw_G3x3_HealthBar"    2  the segmented hull bar of a player
//   "_HudMiniMapMeshFOW"      3  fog of war over the player's minimap
//   "_HudMiniMapMeshFOWSpec"  4  fog of war over the spectator's minimap
//   "_HudMiniMap"             5  the player's minimap icons
//   "_HudMiniMapSM"           6  the spectator's icons and player numbers
//   "_MapPlayTime"            7  the elapsed clock       } the HUD clocks'
//   "_GameTime"               8  the quarter clock       } (not drawn here)
//
// Coordinates. A draw function gets the item's place (x, y) and its block
// (`MenuTextBlock`: width, height, font, integer argument) in screen pixels,
// y down; the 2-D views count y up, so a menu y becomes H - y with H the
// screen height. Fixed lengths below are given on the menus' reference
// canvas (1080 high) and scale with s = H / 1080.
//
// The map frame is the level's "MAPEXTMIN" and "MAPEXTMAX" (min and max x,
// y, z; -120, -120, 0 and 120, 120, 0 until a level sets them,
// `setMinimapExtents`). The level camera's yaw and turn (m, row by row)
// come from the level records.
//
//   minimapWorldToMap(Wm, Hm, p, u, v, scale)
//       p on a Wm x Hm map from its top-left corner, v down:
//         u = (p.x - min x) Wm / (max x - min x),
//         v = Hm - (p.y - min y) Hm / (max y - min y);
//       with a yaw, turned about the map's centre (du = u - Wm/2, dv = v -
//       Hm/2): u = m[1][0] dv + m[0][0] du + Wm/2, v = m[1][1] dv + m[0][1]
//       du + Hm/2; then v -= min z x scale. False (u, v unchanged) while the
//       frame has no width or no height: nothing is drawn for it
//   minimapMapToWorld(fx, fy, x, y)
//       the world point under the map fraction (fx, fy), 0..1 from the
//       top-left: x = (max x - min x) fx + min x, y = (max y - min y)(1 -
//       fy) + min y - 0.666 min z; with a yaw (x, y) turns about the world
//       origin to (m[1][0] y + m[0][0] x, m[1][1] y + m[0][1] x). Not the
//       exact inverse of the projection while the camera is turned. The
//       "camera specPos" command places the spectator's camera with it
//   minimapDrawIcon(p, icon, block, x, y, material, scale, visible)
//       icon 0..37 centred on (x + u, y + v), p projected into the block's
//       width and height; nothing outside 0..width or 0..height. One quad
//       of the icon's size (x s) with the atlas rectangle (each edge + 0.5
//       texel), white, or grey 0.75 when not `visible`; true when drawn
//
// Icon atlas "effects/hud_map_icons" (generated, data/textureSrc), drawn
// with the material "varn_minimap": a copy of the 2-D font material with
// the atlas as its colour texture. Icons (x, y, w, h; step is the y step
// from one icon to the next):
//   0-5   33, 2, 10 x 10, step 18   crafts and capture-the-flag cores
//   6-11  0, 0, 18 x 18, step 18    fortresses (player map)
//   12-17 19, 3, 12 x 12, step 18   outposts (player map)
//   18-23 45, 2, 7 x 7, step 18     units and carry marks
//   24    0, 118, 10 x 10           fortress of no team (spectator map)
//   25-29 20, 22, 10 x 10, step 18  fortresses (spectator map)
//   30-35 45, 10, 7 x 7, step 18    outposts (spectator map)
//   36-37 0 and 5, 90, 5 x 5        small marks
// Colour rows: team t (0..7) takes the row of the first letter of its
// colour name (`teamColorFor`(t, false)): 'R' 0, 'B' 3 when the third
// letter is 'a' ("Black") and 1 otherwise, 'G' 2, 'Y' 4, anything else -1.
// A coloured icon is its group's first + 1 + row, so row -1 falls on the
// group's neutral icon (0, 6, 12, 18, 24, 30).
//
// The draws (the watched player's team W decides what is in sight,
// `fogIsVisible`):
//   health bar (2)  the player of the block's integer argument, while it
//       exists: n = hull / 100, nMax = max hull / 100, segments (Wb - 0.5 s
//       nMax) / nMax wide; the item's nine-piece box once per whole 100
//       points, one segment on from the last, 2 s more after every fourth,
//       then the rest of a segment at its fraction of the width. Nothing
//       for a max hull of 0 or less
//   fog (3, 4)      only for an item with a material (the picture the fog
//       lies over): N = the detail level's overlay grid size; the N x N
//       image of W's visibility at the points minimapMapToWorld(i / (N -
//       1), j / (N - 1)) draws the item's material as a grid over the block
//       (id 4: 1.5 times the block, and all visible while the spectator's
//       camera is free), vertex colour white with the image as alpha.
//       Nothing for N below 2 (or above 256)
//   player map (5)  fortresses (7 + row while standing and of a team, else
//       6), outposts (13 + row of their team, 12 neutral), then slots 0-7:
//       their units (not dead, carried or hidden, not of category
//       Environmental; a core is hidden on frames 0-5 of every 20 and takes
//       1 + row, other units 19 + row) and their fliers (19 + row): all of
//       them for a slot of team W, else those in sight (cores always);
//       then slots 0-5: the active craft unless inactive, when of team W or
//       in sight: 1 + row of the slot, and 19 + row over it while it
//       carries
//   spectator map (6) scale 1.333 while spectating or replaying, else 1;
//       units as above, every slot in sight while spectating; fortresses
//       25 + row (24 fallen), outposts 31 + row of the team their attack
//       blink shows, both grey out of sight; crafts as above but not while
//       cloaked, shown when of team W, while spectating or in sight. While
//       spectating or replaying the slots' numbers ("1" + slot, white for
//       the watched slot, else grey 0.6; text scale 0.25 s) 25 s above and
//       7 s left of their crafts, slots 0-5 with the watched one and 5
//       swapped so that the watched number is drawn last
//
// Presentation only: nothing here changes the simulation. Main thread only,
// during the menus' draw.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CMaterial;
struct MenuTextBlock;

enum EHudDrawId : int32_t {
    kHudDrawNotGame      = 1,
    kHudDrawHealthBar    = 2,
    kHudDrawFog          = 3,
    kHudDrawFogSpectator = 4,
    kHudDrawMinimap      = 5,
    kHudDrawMinimapSpec  = 6,
    kHudDrawElapsedClock = 7,
    kHudDrawGameTime     = 8,
};
constexpr int kHudDrawIdEntries = 9;

constexpr int   kMinimapIconCount     = 38;
constexpr int   kMinimapColorRows     = 8;        // teams 0..7
constexpr float kMinimapSpectateScale = 1.333f;
constexpr float kMinimapPitchFactor   = 0.666f;   // min z into the inverse
constexpr int   kCoreBlinkPeriod      = 20;       // frames
constexpr int   kCoreBlinkHidden      = 6;        // frames 0..5 of each period
constexpr int   kHealthBarMaxSegments = 256;      // whole segments drawn at most

struct SMinimapIcon {
    int x, y, w, h;
};

// The draw-id table (built before the program starts; again does nothing).
void        hudDrawIdTableInit();
int32_t     hudDrawId(const char* name);          // 1 for a name not in it
bool        hudDrawGameItem(const char* name, float x, float y, MenuTextBlock& block);

// The map frame.
void        setMinimapExtents(const Vec3& minimum, const Vec3& maximum);
void        minimapExtents(Vec3& minimum, Vec3& maximum);
bool        minimapWorldToMap(float width, float height, const Vec3& p, float& u, float& v, float scale);
void        minimapMapToWorld(float fx, float fy, float& x, float& y);

// Icons.
const SMinimapIcon& minimapIcon(int icon);        // icons outside 0..37 give an empty rectangle
int         minimapColorRow(const char* colorName);
void        minimapColorRows(int (&rows)[kMinimapColorRows]);
CMaterial*  minimapMaterial();                     // null while the font material is not defined
bool        minimapDrawIcon(const Vec3& p, int icon, const MenuTextBlock& block, float x, float y,
                            CMaterial* material, float scale, bool visible);

// The draws of ids 2 to 6.
void        hudDrawHealthBar(float x, float y, MenuTextBlock& block);
// `gridSize` is the detail level's overlay grid size (`getOverlayGridSize`).
void        hudDrawFog(float x, float y, const MenuTextBlock& block, bool spectator, int gridSize);
void        hudDrawPlayerMinimap(float x, float y, const MenuTextBlock& block);
void        hudDrawSpectatorMinimap(float x, float y, const MenuTextBlock& block);

// Tests: the frame back to the defaults, the material copy dropped.
void        minimapResetForTest();
