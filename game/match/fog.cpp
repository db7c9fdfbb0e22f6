#include "game/match/fog.h"

#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

SFogGrid gGrids[kFogTeams];   // zero at program start

constexpr uint8_t kShades[5]   = {64, 96, 128, 164, 196};   // by visible neighbours of a hidden cell
constexpr uint8_t kVisibleByte = 255;

constexpr int kHumanSlots     = 6;     // player slots 0-5 may be human
constexpr int kNeutralListLo  = 6;     // unit lists of no human slot
constexpr int kNeutralListHi  = 7;
constexpr uint32_t kUnitNotCounted = kUnitUnavailableMask;

// Cell coordinates are computed in float and truncated toward zero. Far
// positions are clamped to +-2^50 first (a multiple of 256, so the wrapped
// image still sees them as column 0), which keeps the conversion defined.
constexpr float kCellClamp = 1125899906842624.0f;   // 2^50
// Radii beyond this act as this (it covers the grid from any centre the
// float map can hold near it).
constexpr float kMaxRadius = 1099511627776.0f;     // 2^40

bool cellCoord(float v, int64_t& out) {
    float f = (v + 256.0f) * 0.5f;
    if (f != f)
        return false;
    if (f > kCellClamp)
        f = kCellClamp;
    else if (f < -kCellClamp)
        f = -kCellClamp;
    out = static_cast<int64_t>(f);
    return true;
}

bool cellBit(const SFogGrid& grid, int column, int row) {
    return (grid.words[row * kFogRowWords + (column >> 5)] >> (column & 31)) & 1u;
}

void setCellBit(SFogGrid& grid, int column, int row) {
    grid.words[row * kFogRowWords + (column >> 5)] |= 1u << (column & 31);
}

enum class RunOp { kSet, kClear, kSweep };

struct SRunDraw {
    SFogGrid& grid;
    RunOp     op;
    Vec3      eye;          // sweeps only
    Vec3      direction;
    float     threshold;
};

// The row of y; false when it is off the grid.
bool runRow(float y, int& row) {
    int64_t cell = 0;
    if (!cellCoord(y, cell) || cell < 0 || cell >= kFogCells)
        return false;
    row = static_cast<int>(cell);
    return true;
}

// The columns of a run from the column of x (`column`, unclipped), `count`
// cells along its row, clipped to the grid as [lo, hi); false when none
// are left.
bool runColumns(float x, int64_t count, int64_t& column, int& lo, int& hi) {
    if (!cellCoord(x, column))
        return false;
    const int64_t first = column > 0 ? column : 0;
    const int64_t end = column + count;
    const int64_t last = end < kFogCells ? end : kFogCells;
    if (first >= last)
        return false;
    lo = static_cast<int>(first);
    hi = static_cast<int>(last);
    return true;
}

// Columns [lo, hi) of a row as its words: the words `first` to `last`,
// each with the mask of its columns (whole between the two ends).
struct SRowWords {
    int      first;
    int      last;
    uint32_t mask[kFogRowWords];
};

[[gnu::always_inline]] inline SRowWords rowWords(int lo, int hi) {
    SRowWords w = {lo >> 5, (hi - 1) >> 5, {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                            0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}};
    static_assert(kFogRowWords == 8, "a row's masks start as eight whole words");
    w.mask[w.first] &= 0xFFFFFFFFu << (lo & 31);
    w.mask[w.last] &= 0xFFFFFFFFu >> (31 - ((hi - 1) & 31));
    return w;
}

[[gnu::always_inline]] inline void fillRow(SFogGrid& grid, int row, const SRowWords& w, bool set) {
    uint32_t* words = grid.words + row * kFogRowWords;
    if (set) {
        for (int i = w.first; i <= w.last; ++i)
            words[i] |= w.mask[i];
    } else {
        for (int i = w.first; i <= w.last; ++i)
            words[i] &= ~w.mask[i];
    }
}

// A sweep's runs on the given rows: each cell not yet visible whose
// direction from the eye is within the arc. Kept out of line: the circles'
// runs, drawn inline, are the common case.
[[gnu::noinline]] void sweepRows(SRunDraw& draw, float x, const float* ys, const int* rows, int n,
                                 int64_t column, int lo, int hi) {
    for (int i = 0; i < n; ++i) {
        const float y = ys[i];
        const int row = rows[i];
        for (int64_t c = lo; c < hi; ++c) {
            const int cell = static_cast<int>(c);
            if (cellBit(draw.grid, cell, row))
                continue;
            const Vec3 point = {x + 2.0f * static_cast<float>(c - column), y, draw.eye.z};
            const Vec3 toCell = vec3Normalized(point - draw.eye);
            if (vec3Dot(toCell, draw.direction) >= draw.threshold)
                setCellBit(draw.grid, cell, row);
        }
    }
}

// Runs of the same columns on the rows of y0 and y1 (y1 only when `pair`):
// from the column of x, `count` cells along each row, clipped to the grid.
// The rows are looked up first, the columns and their words once for both.
[[gnu::always_inline]] inline void drawRuns(SRunDraw& draw, float x, int64_t count, float y0, float y1,
                                            bool pair) {
    int rows[2];
    float ys[2];
    int n = 0;
    if (runRow(y0, rows[n]))
        ys[n++] = y0;
    if (pair && runRow(y1, rows[n]))
        ys[n++] = y1;
    if (n == 0)
        return;
    int64_t column = 0;
    int lo = 0;
    int hi = 0;
    if (!runColumns(x, count, column, lo, hi))
        return;
    if (draw.op == RunOp::kSweep) {
        sweepRows(draw, x, ys, rows, n, column, lo, hi);
        return;
    }
    const SRowWords words = rowWords(lo, hi);
    for (int i = 0; i < n; ++i)
        fillRow(draw.grid, rows[i], words, draw.op == RunOp::kSet);
}

// The rows of a circle of radius r, each drawn as one run; the rows at
// +e and -e from the centre share their columns. Rows that cannot reach
// the grid are skipped without being computed (they would draw nothing),
// so a huge radius costs no more than the grid's height.
void drawCircle(SRunDraw& draw, const Vec3& centre, float r) {
    if (!(r > 0.0f))
        return;
    if (r > kMaxRadius)
        r = kMaxRadius;
    const float cy = centre.y;
    if (!(cy - cy == 0.0f))   // infinite or NaN: no row is on the grid
        return;
    const int64_t k = static_cast<int64_t>(0.5f * r);
    drawRuns(draw, centre.x - r, 2 * k, cy, cy, false);

    // A row at y is on the grid only for -258 < y < 256; keep every e for
    // which cy + e or cy - e may land there, with a margin for rounding.
    const double ay = cy < 0.0f ? -static_cast<double>(cy) : static_cast<double>(cy);
    const double margin = 8.0 + ay * 1e-6;
    const double eLo = ay - 258.0 - margin;
    const double eHi = ay + 258.0 + margin;
    int64_t jLast = k - 1;
    if (eLo * 0.5 > static_cast<double>(jLast))
        return;
    const int64_t jFirst = eLo > 2.0 ? static_cast<int64_t>(eLo * 0.5) : 1;
    if (eHi * 0.5 + 1.0 < static_cast<double>(jLast))
        jLast = static_cast<int64_t>(eHi * 0.5) + 1;
    const float rr = r * r;
    for (int64_t j = jFirst; j <= jLast; ++j) {
        const float e = static_cast<float>(2 * j);
        const float h = mSqrt(rr - e * e);
        const int64_t half = static_cast<int64_t>(0.5f * h);
        const float x = centre.x - h;
        drawRuns(draw, x, 2 * half, cy + e, cy - e, true);
    }
}

bool unitCounts(const CUnit* unit) {
    return unit != nullptr && (unit->unitFlags & kUnitNotCounted) == 0;
}

// The direction a unit faces: its forward axis (row 1 of its matrix).
Vec3 unitFacing(const CUnit& unit) {
    return {unit.worldMatrix.m[4], unit.worldMatrix.m[5], unit.worldMatrix.m[6]};
}

// A seeing unit: a sweep for a sweeping radar, else a circle.
void unitSees(SFogGrid& grid, const CUnit& unit, float m) {
    const float radius = unit.RadarRange * m;
    if (unit.UnitSpecial == kUnitSpecialSweep)
        fogStampSweep(grid, unit.Position(), radius, unitFacing(unit), kFogSweepArcScale * unit.rangeArcCos);
    else
        fogStampCircle(grid, unit.Position(), radius);
}

void listSees(SFogGrid& grid, int slot, float m) {
    for (int i = 0; i < unitListSize(slot); ++i) {
        const CUnit* unit = unitListAt(slot, i);
        if (unitCounts(unit))
            unitSees(grid, *unit, m);
    }
}

void listJams(SFogGrid& grid, int slot) {
    for (int i = 0; i < unitListSize(slot); ++i) {
        const CUnit* unit = unitListAt(slot, i);
        if (unitCounts(unit) && unit->RadarJamRange > 0.0f)
            fogEraseCircle(grid, unit->Position(), unit->RadarJamRange);
    }
}

// The player of an existing slot of that team, or null.
CPlayer* teamPlayer(int slot, int team) {
    if (!playerExists(slot))
        return nullptr;
    CPlayer* player = playerAt(slot);
    return player->team == team ? player : nullptr;
}

CVarnTitan* activeCraft(const CPlayer& player) {
    CVarnTitan* craft = player.craft;
    if (craft == nullptr || craft->IsInactive())
        return nullptr;
    return craft;
}

// Visibility of a cell with both coordinates taken modulo 256.
bool wrappedVisible(const SFogGrid* grid, int64_t column, int64_t row, bool all) {
    if (grid == nullptr)
        return all;
    return cellBit(*grid, static_cast<int>(column & 255), static_cast<int>(row & 255));
}

}  // namespace

// ---------------------------------------------------------------------------
// Grids

bool SFogGrid::Cell(int column, int row) const {
    if (column < 0 || column >= kFogCells || row < 0 || row >= kFogCells)
        return false;
    return cellBit(*this, column, row);
}

void SFogGrid::Clear() {
    std::memset(words, 0, sizeof(words));
}

const SFogGrid* fogGrid(int team) {
    if (team < 0 || team >= kFogTeams)
        return nullptr;
    return &gGrids[team];
}

void fogStampCircle(SFogGrid& grid, const Vec3& centre, float r) {
    SRunDraw draw{grid, RunOp::kSet, {}, {}, 0.0f};
    drawCircle(draw, centre, r);
}

void fogEraseCircle(SFogGrid& grid, const Vec3& centre, float r) {
    SRunDraw draw{grid, RunOp::kClear, {}, {}, 0.0f};
    drawCircle(draw, centre, r);
}

void fogStampSweep(SFogGrid& grid, const Vec3& eye, float r, const Vec3& direction, float threshold) {
    SRunDraw draw{grid, RunOp::kSweep, eye, direction, threshold};
    drawCircle(draw, eye, r);
}

// ---------------------------------------------------------------------------
// Questions

bool fogIsVisible(const Vec3& position, int team) {
    if (team >= kFogTeams)
        return true;
    if (team < 0)
        return false;
    int64_t column = 0;
    int64_t row = 0;
    if (!cellCoord(position.x, column) || !cellCoord(position.y, row))
        return false;
    if (column < 0 || column >= kFogCells || row < 0 || row >= kFogCells)
        return false;
    return cellBit(gGrids[team], static_cast<int>(column), static_cast<int>(row));
}

size_t fogSampleToImage(const Vec3& origin, const Vec3& rowStep, const Vec3& lineStep, int n, uint8_t* out,
                        size_t capacity, int team) {
    if (n <= 0 || out == nullptr)
        return 0;
    const size_t total = static_cast<size_t>(n) * static_cast<size_t>(n);
    if (total > capacity)
        return 0;
    const SFogGrid* grid = fogGrid(team);
    const bool all = team >= kFogTeams;   // no grid: everything, or (negative team) nothing
    size_t written = 0;
    Vec3 lineStart = origin;
    for (int line = 0; line < n; ++line) {
        Vec3 p = lineStart;
        for (int i = 0; i < n; ++i) {
            int64_t column = 0;
            int64_t row = 0;
            uint8_t value = kShades[0];
            if (cellCoord(p.x, column) && cellCoord(p.y, row)) {
                if (wrappedVisible(grid, column, row, all)) {
                    value = kVisibleByte;
                } else {
                    const int seen = wrappedVisible(grid, column - 1, row, all) +
                                     wrappedVisible(grid, column + 1, row, all) +
                                     wrappedVisible(grid, column, row - 1, all) +
                                     wrappedVisible(grid, column, row + 1, all);
                    value = kShades[seen];
                }
            }
            out[written++] = value;
            p += rowStep;
        }
        lineStart += lineStep;
    }
    return written;
}

// ---------------------------------------------------------------------------
// The simulation

void fogClearAll() {
    for (SFogGrid& grid : gGrids)
        grid.Clear();
}

void fogUpdateTick() {
    fogRebuildTeam(static_cast<int>(stepCounter % kFogTeams));
}

void fogRebuildTeam(int team) {
    if (team < 0 || team >= kFogTeams)
        return;
    SFogGrid& grid = gGrids[team];
    grid.Clear();

    float bonus = 0.0f;
    for (int slot = 0; slot < playerCount(); ++slot) {
        if (const CPlayer* player = teamPlayer(slot, team))
            bonus += player->totalStats.RadarRangeBonus;
    }
    const float m = 1.0f + bonus;

    for (int i = 0; i < fortressCount(); ++i) {
        const CFortress* fortress = fortressAt(i);
        if (fortress->team == team)
            fogStampCircle(grid, fortress->Position(), kFogFortressRadius * m);
    }
    for (int i = 0; i < outpostCount(); ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost->team == team)
            fogStampCircle(grid, outpost->Position(), kFogOutpostRadius * m);
    }

    if (team > 1) {
        listSees(grid, kNeutralListLo, m);
        listSees(grid, kNeutralListHi, m);
    } else {
        for (int slot = 0; slot < kHumanSlots; ++slot) {
            const CPlayer* player = teamPlayer(slot, team);
            if (player == nullptr)
                continue;
            listSees(grid, slot, m);
            if (const CVarnTitan* craft = activeCraft(*player))
                fogStampCircle(grid, craft->Position(), player->def.RadarRange * m * player->guardianRadarMult);
        }
    }

    for (int slot = 0; slot < kUnitListCount; ++slot) {
        if (playerExists(slot) && playerAt(slot)->team != team)
            listJams(grid, slot);
    }

    if (team <= 1) {
        listJams(grid, kNeutralListLo);
        listJams(grid, kNeutralListHi);
        for (int slot = 0; slot < kHumanSlots; ++slot) {
            const CPlayer* player = teamPlayer(slot, team);
            if (player == nullptr)
                continue;
            if (const CVarnTitan* craft = activeCraft(*player))
                fogStampCircle(grid, craft->Position(), player->def.RadarUnjamRange * m);
        }
    }
}

namespace {

constexpr size_t kFogGridBytes = sizeof(uint32_t) * kFogGridWords;
static_assert(kFogGridBytes % 2 == 0, "a grid must leave the hash's parity as it is");

// A grid as its words, little-endian, in word order. On a little-endian
// machine those are the words' own bytes, hashed where they are; elsewhere
// they are written out into `bytes`.
const uint8_t* gridBytes(const SFogGrid& grid, uint8_t (&bytes)[kFogGridBytes]) {
    static_assert(sizeof(grid.words) == kFogGridBytes, "a grid is its words");
#if defined(__BYTE_ORDER__) && defined(__ORDER_LITTLE_ENDIAN__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    (void)bytes;
    return reinterpret_cast<const uint8_t*>(grid.words);
#else
    for (int i = 0; i < kFogGridWords; ++i) {
        const uint32_t w = grid.words[i];
        bytes[4 * i + 0] = static_cast<uint8_t>(w);
        bytes[4 * i + 1] = static_cast<uint8_t>(w >> 8);
        bytes[4 * i + 2] = static_cast<uint8_t>(w >> 16);
        bytes[4 * i + 3] = static_cast<uint8_t>(w >> 24);
    }
    return bytes;
#endif
}

// The name hash is two CRC registers without a final xor, so hashing a
// grid's bytes from a state is linear in the state: h(s, M) = h(s, zeros)
// xor h(0, M), and h(s, zeros) is a fixed 32 x 32 bit matrix of s (one per
// parity). A grid that is the same as when it was last hashed (two of the
// three each tick: a tick rebuilds one team) only needs its h(0, M) again,
// kept beside a copy of its words. The matrices are checked against the
// hash itself before use; should they not agree, every grid is hashed.
struct SFogHashCache {
    bool     built = false;
    bool     linear = false;
    uint32_t columns[2][32] = {};                  // [parity][state bit]: h(bit, zeros)
    SFogGrid copies[kFogTeams];
    uint32_t fromZero[kFogTeams][2] = {};          // h(0, grid), by parity
    bool     known[kFogTeams][2] = {};
};

SFogHashCache gHashCache;

uint32_t hashFrom(uint32_t state, bool parity, const uint8_t* bytes) {
    bool p = parity;
    return nameHashAppend(bytes, kFogGridBytes, state, p);
}

uint32_t applyColumns(const uint32_t (&columns)[32], uint32_t state) {
    uint32_t out = 0;
    for (int bit = 0; bit < 32; ++bit)
        if ((state >> bit) & 1u)
            out ^= columns[bit];
    return out;
}

void buildHashCache() {
    SFogHashCache& c = gHashCache;
    c.built = true;
    static const uint8_t zeros[kFogGridBytes] = {};
    bool linear = true;
    for (int parity = 0; parity < 2; ++parity) {
        linear = linear && hashFrom(0, parity != 0, zeros) == 0;
        for (int bit = 0; bit < 32; ++bit)
            c.columns[parity][bit] = hashFrom(1u << bit, parity != 0, zeros);
    }
    // A check on mixed bytes and states.
    static uint8_t sample[kFogGridBytes];
    uint32_t x = 0x9E3779B9u;
    for (uint8_t& b : sample) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(x >> 24);
    }
    for (int parity = 0; parity < 2 && linear; ++parity)
        for (uint32_t state : {0xFFFFFFFFu, 0x12345678u, 0x80000001u, kNameHashStart})
            linear = linear && hashFrom(state, parity != 0, sample) ==
                                   (applyColumns(c.columns[parity], state) ^ hashFrom(0, parity != 0, sample));
    c.linear = linear;
}

}  // namespace

void fogAddToSyncHash(uint32_t& state, bool& parity) {
    if (!gHashCache.built)
        buildHashCache();
    SFogHashCache& c = gHashCache;
    uint8_t bytes[kFogGridBytes];
    for (int team = 0; team < kFogTeams; ++team) {
        const SFogGrid& grid = gGrids[team];
        if (!c.linear) {
            nameHashAppend(gridBytes(grid, bytes), kFogGridBytes, state, parity);
            continue;
        }
        const int p = parity ? 1 : 0;
        if (std::memcmp(c.copies[team].words, grid.words, sizeof(grid.words)) != 0) {
            std::memcpy(c.copies[team].words, grid.words, sizeof(grid.words));
            c.known[team][0] = c.known[team][1] = false;
        }
        if (!c.known[team][p]) {
            c.fromZero[team][p] = hashFrom(0, parity, gridBytes(grid, bytes));
            c.known[team][p] = true;
        }
        state = applyColumns(c.columns[p], state) ^ c.fromZero[team][p];
    }
}
