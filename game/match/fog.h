#pragma once
// Fog of war: what each team can see.
//
// Each team sees only what its fortresses, outposts, units and crafts can
// see. Teams 0, 1 and 2 each have one visibility grid of 256 x 256 bits over
// the map square from -256 up to (not including) 256 in x and y: a cell is
// 2 x 2 world units, and the cell of a position is
//     column = (x + 256) * 0.5,  row = (y + 256) * 0.5,  truncated toward 0.
// A grid is 256 rows of eight 32-bit words; bit (column mod 32) of word
// (row * 8 + column / 32) is cell (column, row). A position whose column or
// row falls outside 0..255 is never visible. A team number above 2 sees
// everything (no grid); a negative team sees nothing.
//
// The grids are simulated state: the game tick calls `fogUpdateTick` once,
// which rebuilds from scratch the grid of team (tick number mod 3), so each
// grid is rebuilt every third tick and stays unchanged for the two ticks in
// between. Every client rebuilds them identically (fixed walk orders, the
// engine maths only), and `fogAddToSyncHash` folds them into the sync
// checksum. The end of a game clears them (`fogClearAll`). The HUD and the
// minimap read them to decide which enemy units and crafts to show.
//
// A rebuild of team T:
//   1. clear the grid;
//   2. m = 1 + the sum of RadarRangeBonus over the existing players of T;
//   3. every fortress of T reveals a circle of radius 50 m, every outpost
//      owned by T one of 10 m;
//   4. the seeing units: for T = 2 those of unit lists 6 and 7, else those
//      of every existing player slot 0-5 of team T, whose active primary
//      craft also reveals RadarRange * m * its radar factor. A unit counts
//      unless it is carried or in a hidden state; a sweeping radar unit
//      ("UnitSpecial" 2) reveals only the cells of its circle (RadarRange *
//      m) whose direction from it is within its arc (dot with its facing at
//      least 0.96 * cos RangeArc), any other unit a circle of RadarRange * m;
//   5. jamming: the counting units of every existing player slot 0-7 not of
//      team T erase a circle of their RadarJamRange (not scaled by m);
//   6. for T = 0 or 1 only: the units of lists 6 and 7 jam the same way, and
//      then the active primary craft of every existing player slot 0-5 of T
//      reveals a circle of RadarUnjamRange * m again.
//
// Circles are drawn as horizontal runs, one per row (every 2 world units):
// k = (0.5 r) truncated; the centre row's run starts at centre.x - r and is
// 2k cells long; for e = 2, 4, ..., 2(k - 1), with h = sqrt(r^2 - e^2) and
// h' = (0.5 h) truncated, the rows at centre.y +- e get runs starting at
// centre.x - h, 2h' cells long. So a circle of radius below 2 reveals
// nothing. Runs are clipped to the grid.
//
// The minimap image (`fogSampleToImage`) gives 255 for a visible cell and
// otherwise a shade by how many of its four neighbours are visible (64, 96,
// 128, 164, 196 for 0-4); there the cells wrap around modulo 256.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

constexpr int kFogTeams     = 3;
constexpr int kFogCells     = 256;                        // cells per row and per column
constexpr int kFogRowWords  = 8;
constexpr int kFogGridWords = kFogCells * kFogRowWords;   // 2048

// Radii of the structures, times the team's radar multiplier.
constexpr float kFogFortressRadius  = 50.0f;
constexpr float kFogOutpostRadius   = 10.0f;
constexpr float kFogSweepArcScale   = 0.96f;              // on the stored cosine of "RangeArc"

struct SFogGrid {
    uint32_t words[kFogGridWords];

    bool        Cell(int column, int row) const;           // false outside the grid
    void        Clear();
};

// Questions of the game.
bool            fogIsVisible(const Vec3& position, int team);
// Samples n x n positions into `out`: from `origin`, n samples along a row
// moving by `rowStep`, then back to the row's start and on by `lineStep`.
// Returns the bytes written: 0 when n <= 0 or when n x n bytes do not fit in
// `capacity` (then nothing is written).
size_t          fogSampleToImage(const Vec3& origin, const Vec3& rowStep, const Vec3& lineStep, int n,
                                 uint8_t* out, size_t capacity, int team);

// The simulation.
void            fogUpdateTick();                           // rebuilds team stepCounter mod 3
void            fogRebuildTeam(int team);                  // 0..2; others ignored
void            fogClearAll();
void            fogAddToSyncHash(uint32_t& state, bool& parity);   // the three grids, in team order
const SFogGrid* fogGrid(int team);                         // null outside 0..2

// The drawing primitives, on any grid (r in world units).
void            fogStampCircle(SFogGrid& grid, const Vec3& centre, float r);
void            fogEraseCircle(SFogGrid& grid, const Vec3& centre, float r);
void            fogStampSweep(SFogGrid& grid, const Vec3& eye, float r, const Vec3& direction, float threshold);
