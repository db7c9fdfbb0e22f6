/*
 * Draws the in-match minimap in a player and a spectator form, along with the fog mesh over it,
 * the segmented hull bar and the choice of clock. A menu item's name enters through
 * hudDrawGameItem, which turns it into a draw id and calls the matching draw. The minimap draws
 * turn team colours into atlas rows, then send world positions through minimapWorldToMap and
 * minimapDrawIcon to become quads; the fog goes the other way, from map fractions to world points.
 * Both directions share one static map frame, so setMinimapExtents has to run before drawing
 * unless the default frame fits the level.
 */
#include "game/frontend/minimap.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuBoxes.h"
#include "TavoEngine/menus/tavoMenuItemDraw.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuRenderCallbacks.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "game/online/netClient.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "game/frontend/hudOverlays.h"
#include "game/frontend/hudServices.h"
#include "game/match/fog.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr const char* kAtlasName        = "effects/hud_map_icons";
constexpr const char* kMaterialName     = "varn_minimap";
constexpr const char* kFontMaterialName = "mat_font2dbase";

// Each icon family takes six table entries, the neutral one and then rows 0 to 4. The constant
// points just past the neutral entry, so adding row -1 lands on it: an outpost with row -1 gives
// 13 - 1 = 12, with row 2 it gives 15.
constexpr int kIconCraft           = 1;    // + row; 0 neutral
constexpr int kIconFortress        = 7;
constexpr int kIconOutpost         = 13;
constexpr int kIconUnit            = 19;
constexpr int kIconSpecFortress    = 25;   // 24 neutral or fallen
constexpr int kIconSpecOutpost     = 31;
constexpr int kMinimapCraftSlots   = 6;    // slots 0-5 fly crafts

constexpr float kGreyIcon          = 0.75f;
constexpr float kGreyNumber        = 0.6f;
constexpr float kNumberScale       = 0.25f;
constexpr float kNumberRise        = 25.0f;
constexpr float kNumberLeft        = 7.0f;
// Four spacings of 0.5 pay for one quad gap of 2.0, so these two and kSegmentsPerGap have to
// change together or a full bar no longer fits its width.
constexpr float kSegmentSpacing    = 0.5f;  // per segment, out of the bar's width
constexpr float kQuadGap           = 2.0f;  // after every fourth segment
constexpr int   kSegmentsPerGap    = 4;
constexpr float kSpectatorFogScale = 1.5f;
constexpr int   kMaxFogGrid        = 256;   // the grid's vertices within 16-bit indices

// The atlas rectangles, icon by icon.
constexpr SMinimapIcon kIcons[kMinimapIconCount] = {
    {33, 2, 10, 10},   {33, 20, 10, 10},  {33, 38, 10, 10},  {33, 56, 10, 10},  {33, 74, 10, 10},
    {33, 92, 10, 10},  {0, 0, 18, 18},    {0, 18, 18, 18},   {0, 36, 18, 18},   {0, 54, 18, 18},
    {0, 72, 18, 18},   {0, 90, 18, 18},   {19, 3, 12, 12},   {19, 21, 12, 12},  {19, 39, 12, 12},
    {19, 57, 12, 12},  {19, 75, 12, 12},  {19, 93, 12, 12},  {45, 2, 7, 7},     {45, 20, 7, 7},
    {45, 38, 7, 7},    {45, 56, 7, 7},    {45, 74, 7, 7},    {45, 92, 7, 7},    {0, 118, 10, 10},
    {20, 22, 10, 10},  {20, 40, 10, 10},  {20, 58, 10, 10},  {20, 76, 10, 10},  {20, 94, 10, 10},
    {45, 10, 7, 7},    {45, 28, 7, 7},    {45, 46, 7, 7},    {45, 64, 7, 7},    {45, 82, 7, 7},
    {45, 100, 7, 7},   {0, 90, 5, 5},     {5, 90, 5, 5},
};
constexpr SMinimapIcon kNoIcon = {0, 0, 0, 0};

// A square of 240 x 240 world units around the origin. The z of the minimum is not a height: the
// conversions use it as a vertical shift of the map.
const Vec3 kDefaultMin = {-120.0f, -120.0f, 0.0f};
const Vec3 kDefaultMax = {120.0f, 120.0f, 0.0f};

struct SMinimapState {
    Vec3                       extentMin = kDefaultMin;
    Vec3                       extentMax = kDefaultMax;
    std::unique_ptr<CMaterial> material;
    // Grows but does not shrink while drawing, so it can be longer than the current grid needs.
    // Code that fills it must count n x n bytes and not trust its size.
    std::vector<uint8_t>       fogImage;
};

SMinimapState& minimap() {
    static SMinimapState s;
    return s;
}

CKeywordTable& drawIdTable() {
    static CKeywordTable table;
    return table;
}

// Fixed lengths of the reference canvas, scaled to the screen (s = H / R).
float canvasScale() { return menuScreenToCanvas(); }

// Menu y (down) to the 2-D views' y (up), as the menus' boxes turn it.
float viewHeight() { return getScreenSizeRecord().height; }

// Spectating lifts the sight limits on units and crafts. A replay does not: it shares just the
// spectator's scale and slot numbers, through the wider test below.
bool spectating() { return netIsSpectating(); }
bool spectatingOrReplaying() { return netIsSpectating() || replayIsPlaying(); }

int watchedTeam() {
    return playerExists(watchedPlayer) ? playerAt(watchedPlayer)->team : -1;
}

// A team outside the table, such as -1 for nobody, gives row -1, which the icon constants turn
// into the neutral icon.
int rowOf(const int (&rows)[kMinimapColorRows], int team) {
    return team >= 0 && team < kMinimapColorRows ? rows[team] : -1;
}

// Units a minimap never shows: dead, carried, killed or hidden.
bool unitShownAtAll(const CUnit& unit) {
    constexpr uint32_t kHidden = kUnitFlagCarried | kUnitFlagKilled | kUnitFlagGuardian;
    return !unit.IsDead() && (unit.unitFlags & kHidden) == 0;
}

// Hidden during the first kCoreBlinkHidden counts of each kCoreBlinkPeriod, so the blink follows
// the frame counter and not game time.
bool coreHiddenThisFrame() {
    return frameCounter % static_cast<uint32_t>(kCoreBlinkPeriod) < static_cast<uint32_t>(kCoreBlinkHidden);
}

// The units of every slot: ground units (not Environmental) with cores
// blinking, then the fliers. A slot of the watched team, or every slot
// with `allInSight`, shows all of them; other slots what is in sight
// (cores always).
void drawUnits(const int (&rows)[kMinimapColorRows], const MenuTextBlock& block, float x, float y,
               CMaterial* material, float scale, bool allInSight) {
    const int team = watchedTeam();
    // Read once for the whole pass, so the cores blink together.
    const bool coreHidden = coreHiddenThisFrame();
    for (int slot = 0; slot < kUnitListCount; ++slot) {
        // Must come before the slot's player is read for its team on the next line.
        if (!playerExists(slot))
            continue;
        const bool ownSide = allInSight || playerAt(slot)->team == team;
        const int count = unitListSize(slot);
        for (int i = 0; i < count; ++i) {
            const CUnit* unit = unitListAt(slot, i);
            if (unit == nullptr || !unitShownAtAll(*unit) || unit->Category() == kUnitCategoryEnvironmental)
                continue;
            const bool core = (unit->unitFlags & kUnitFlagCore) != 0;
            if (core && coreHidden)
                continue;
            const Vec3 at = unit->Position();
            // The fog is asked last, and not at all for cores or a side that is fully shown.
            if (!core && !ownSide && !fogIsVisible(at, team))
                continue;
            // The colour follows the unit's own alliedTeamID, while sight was decided by the team
            // of the slot that lists it; the two need not agree.
            const int row = rowOf(rows, unit->alliedTeamID);
            minimapDrawIcon(at, (core ? kIconCraft : kIconUnit) + row, block, x, y, material, scale, true);
        }
        const int fliers = flierListSize(slot);
        // Fliers have a list of their own and get neither the category test nor the core blink.
        for (int i = 0; i < fliers; ++i) {
            const CUnit* unit = flierListAt(slot, i);
            if (unit == nullptr || !unitShownAtAll(*unit))
                continue;
            const Vec3 at = unit->Position();
            if (!ownSide && !fogIsVisible(at, team))
                continue;
            minimapDrawIcon(at, kIconUnit + rowOf(rows, unit->alliedTeamID), block, x, y, material, scale, true);
        }
    }
}

// The active craft of a slot 0-5 that a minimap may show, else null.
const CVarnTitan* shownCraft(int slot) {
    if (!playerExists(slot))
        return nullptr;
    CVarnTitan* craft = playerAt(slot)->GetActiveCraft();
    if (craft == nullptr || craft->IsInactive())
        return nullptr;
    return craft;
}

void drawCraft(const CVarnTitan& craft, int row, const MenuTextBlock& block, float x, float y, CMaterial* material,
               float scale) {
    const Vec3 at = craft.Position();
    minimapDrawIcon(at, kIconCraft + row, block, x, y, material, scale, true);
    // The 7-texel unit icon goes over the 10-texel craft icon at the same centre, so a rim of the
    // craft stays visible around it.
    if (craft.carriedHead != nullptr)
        minimapDrawIcon(at, kIconUnit + row, block, x, y, material, scale, true);
}

// The team an outpost shows: while its attack blink is on, the team of the
// player capturing it.
int outpostShownTeam(const COutpost& outpost) {
    int capturer = -1;
    // The capturer is filled in by the call. If that slot has no player, the outpost keeps its own
    // team's colour.
    if (outpost.IsBlinkingUnderAttack(capturer) && playerExists(capturer))
        return playerAt(capturer)->team;
    return outpost.team;
}

}  // namespace

// ---------------------------------------------------------------------------
// Draw ids

void hudDrawIdTableInit() {
    CKeywordTable& table = drawIdTable();
    // Lookups call this each time, so a filled table returns at once and the names are added a
    // single time.
    if (table.Count() > 0)
        return;
    table.Reserve(kHudDrawIdEntries);
    // The value for names that are not in the table; hudDrawGameItem then answers false, which
    // tells the caller that the item was not drawn here.
    table.SetDefaultValue(kHudDrawNotGame);
    table.AddName("_Draw_G3x3_HealthBar", kHudDrawHealthBar);
    table.AddName("_HudMiniMapMeshFOW", kHudDrawFog);
    table.AddName("_HudMiniMapMeshFOWSpec", kHudDrawFogSpectator);
    table.AddName("_HudMiniMap", kHudDrawMinimap);
    table.AddName("_HudMiniMapSM", kHudDrawMinimapSpec);
    table.AddName("_MapPlayTime", kHudDrawElapsedClock);
    table.AddName("_GameTime", kHudDrawGameTime);
}

int32_t hudDrawId(const char* name) {
    hudDrawIdTableInit();
    return name != nullptr ? drawIdTable().ValueOfName(name) : kHudDrawNotGame;
}

bool hudDrawGameItem(const char* name, float x, float y, MenuTextBlock& block) {
    if (name == nullptr)
        return false;
    // Registered callbacks are tried before the built-in names, so one registered under a built-in
    // name takes its place. The name is hashed without regard to case.
    if (drawRenderCallback(nameHashNoCase(name), x, y, block))
        return true;
    switch (hudDrawId(name)) {
    case kHudDrawHealthBar:
        hudDrawHealthBar(x, y, block);
        return true;
    case kHudDrawFog:
        hudDrawFog(x, y, block, false, getOverlayGridSize());
        return true;
    case kHudDrawFogSpectator:
        hudDrawFog(x, y, block, true, getOverlayGridSize());
        return true;
    case kHudDrawMinimap:
        hudDrawPlayerMinimap(x, y, block);
        return true;
    case kHudDrawMinimapSpec:
        hudDrawSpectatorMinimap(x, y, block);
        return true;
    case kHudDrawElapsedClock:
        hudClockElapsed(x, y, block);
        return true;
    case kHudDrawGameTime:
        if (GameMode == 0)
            hudClockQuarter(x, y, block);
        else
            hudClockElapsed(x, y, block);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// The map frame

void setMinimapExtents(const Vec3& minimum, const Vec3& maximum) {
    minimap().extentMin = minimum;
    minimap().extentMax = maximum;
}

void minimapExtents(Vec3& minimum, Vec3& maximum) {
    minimum = minimap().extentMin;
    maximum = minimap().extentMax;
}

// Maps a world point to box units from the top left, y down. With the default frame and a 200 x
// 200 box, (60, 60) gives u = 180 x 200 / 240 = 150 and v = 200 - 150 = 50. The point's z is
// ignored, the result is not clipped to the box, and u and v stay untouched on false.
bool minimapWorldToMap(float width, float height, const Vec3& p, float& u, float& v, float scale) {
    const SMinimapState& s = minimap();
    const float spanX = s.extentMax.x - s.extentMin.x;
    const float spanY = s.extentMax.y - s.extentMin.y;
    // Written as a negated comparison so that a NaN span is refused along with zero and negative
    // ones, before the divisions below.
    if (!(spanX > 0.0f) || !(spanY > 0.0f))
        return false;   // a frame without width or height shows nothing
    float mu = (p.x - s.extentMin.x) * width / spanX;
    float mv = height - (p.y - s.extentMin.y) * height / spanY;
    if (levelCameraYaw(0) != 0.0f) {
        // Every slot's turn is the level's one.
        const Matrix4& m = levelCameraRotation(0);
        // The turn is about the middle of the box, so the map's centre stays in place. With m[0] =
        // m[5] = 0, m[1] = 1 and m[4] = -1, the point (150, 50) of a 200 x 200 box moves to (150,
        // 150).
        const float du = mu - width * 0.5f;
        const float dv = mv - height * 0.5f;
        mu = m.m[4] * dv + m.m[0] * du + width * 0.5f;
        mv = m.m[5] * dv + m.m[1] * du + height * 0.5f;
    }
    u = mu;
    // Applied after the turn, so the shift stays vertical on screen whatever the yaw; a positive
    // extentMin.z moves icons up.
    v = mv - s.extentMin.z * scale;
    return true;
}

// Takes fractions of the box from its top left: with the default frame and no yaw, (0, 0) gives
// the world point (-120, 120). The result is affine in fx and fy, which hudDrawFog relies on to
// step over the grid.
void minimapMapToWorld(float fx, float fy, float& x, float& y) {
    const SMinimapState& s = minimap();
    float wx = (s.extentMax.x - s.extentMin.x) * fx + s.extentMin.x;
    float wy = (s.extentMax.y - s.extentMin.y) * (1.0f - fy) + s.extentMin.y - s.extentMin.z * kMinimapPitchFactor;
    if (levelCameraYaw(0) != 0.0f) {
        // The same matrix as in minimapWorldToMap, not its inverse: there it acts with y down,
        // here with y up, and that flip reverses the sense of a rotation. This turn is about the
        // world origin, not the box centre.
        const Matrix4& m = levelCameraRotation(0);
        // Both results need the old wx and wy, so they go through temporaries.
        const float tx = m.m[4] * wy + m.m[0] * wx;
        const float ty = m.m[5] * wy + m.m[1] * wx;
        wx = tx;
        wy = ty;
    }
    x = wx;
    y = wy;
}

// ---------------------------------------------------------------------------
// Icons

const SMinimapIcon& minimapIcon(int icon) {
    // An index outside the table gets the empty rectangle, so the reference is valid for any
    // argument.
    return icon >= 0 && icon < kMinimapIconCount ? kIcons[icon] : kNoIcon;
}

int minimapColorRow(const char* colorName) {
    if (colorName == nullptr)
        return -1;
    switch (colorName[0]) {
    case 'R': return 0;
    // Two names start with B, so the third letter decides: "Blue" gives 1 and "Black" gives 3. The
    // second letter is tested first so that a one-letter name is not read past its end.
    case 'B': return colorName[1] != '\0' && colorName[2] == 'a' ? 3 : 1;
    case 'G': return 2;
    case 'Y': return 4;
    default:  return -1;
    }
}

// Index is the team, value the atlas row. Each minimap draw fills it anew, so a changed team
// colour shows at the next draw; an unknown colour name leaves -1, the neutral icon.
void minimapColorRows(int (&rows)[kMinimapColorRows]) {
    std::string name;
    for (int t = 0; t < kMinimapColorRows; ++t) {
        teamColorFor(name, t, false);
        rows[t] = minimapColorRow(name.c_str());
    }
}

// Null when the font material is not there; minimapDrawIcon accepts that. Otherwise the pointer
// belongs to the shared state and stays the same from call to call until minimapResetForTest frees
// it.
CMaterial* minimapMaterial() {
    // Copied from the font material at every use, so the copy never holds a
    // core or texture the caches have let go of since.
    const CMaterial* base = getNamedMaterial(kFontMaterialName);
    if (base == nullptr)
        return nullptr;
    SMinimapState& s = minimap();
    if (!s.material)
        s.material = std::make_unique<CMaterial>();
    *s.material = *base;
    // Name, hash and atlas have to be set after the copy, which has just overwritten them with the
    // font's.
    s.material->name     = kMaterialName;
    s.material->nameHash = nameHashNoCase(kMaterialName);
    s.material->textures[kSlotColor] = getTexture(kAtlasName, false, 0);
    return s.material.get();
}

bool minimapDrawIcon(const Vec3& p, int icon, const MenuTextBlock& block, float x, float y, CMaterial* material,
                     float scale, bool visible) {
    if (icon < 0 || icon >= kMinimapIconCount)
        return false;
    float u = 0.0f;
    float v = 0.0f;
    if (!minimapWorldToMap(block.width, block.height, p, u, v, scale))
        return false;
    // The test is on the icon's centre, so an icon near the edge can reach past the box by half
    // its size.
    if (u < 0.0f || u > block.width || v < 0.0f || v > block.height)
        return false;
    const SMinimapIcon& rect = kIcons[icon];
    const float s = canvasScale();
    const float w = static_cast<float>(rect.w) * s;
    const float h = static_cast<float>(rect.h) * s;
    const float left = x + u - w * 0.5f;
    const float top = y + v - h * 0.5f;
    const float screenH = viewHeight();
    // Without a loaded atlas the rectangle's far corner stands for the texture size, which keeps
    // the divisor above zero: {33, 2, 10, 10} gives 43 x 12.
    float texW = static_cast<float>(rect.x + rect.w);
    float texH = static_cast<float>(rect.y + rect.h);
    if (material != nullptr) {
        const CTexture* atlas = material->textures[kSlotColor];
        if (atlas != nullptr && atlas->width > 0 && atlas->height > 0) {
            texW = static_cast<float>(atlas->width);
            texH = static_cast<float>(atlas->height);
        }
        material->Bind();
    }
    const MenuRect texels = {static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
                             static_cast<float>(rect.h)};
    const float shade = visible ? 1.0f : kGreyIcon;
    // Layout is y down and the quad is y up, so the icon's lower edge, top + h, becomes the first
    // corner. Grey affects the colour alone; the alpha is the block's.
    addQuad(Vec3{left, screenH - (top + h), 0.0f}, Vec3{left + w, screenH - top, 0.0f}, Vec3{shade, shade, shade},
            block.alpha, menuQuadUv(texels, texW, texH, false, false));
    return true;
}

// ---------------------------------------------------------------------------
// The draws

void hudDrawHealthBar(float x, float y, MenuTextBlock& block) {
    // The item's integer argument names the player slot whose hull is shown.
    const int slot = block.intArg;
    if (!playerExists(slot))
        return;
    const CPlayer& player = *playerAt(slot);
    // One segment stands for 100 hull points, so 250 points draw two full boxes and one of half
    // width.
    const float nMax = player.MaxHull() / 100.0f;
    if (!(nMax > 0.0f))
        return;   // no maximum: no segment width
    const float n = std::max(0.0f, player.hullPoints / 100.0f);
    // Infinity has no int value for the casts below. Negative hull was already raised to zero
    // above.
    if (!std::isfinite(n))
        return;
    const float s = canvasScale();
    const float width = block.width;
    // The width without the gaps, shared out evenly. For 800 maximum hull, width 404 and scale 1:
    // (404 - 4) / 8 = 50, and eight segments plus two gaps of 2 add up to 404 again.
    const float segment = (width - kSegmentSpacing * s * nMax) / nMax;
    const float whole = std::floor(n);
    // Limited before the cast, which bounds the loop however large the hull value is.
    const int segments = static_cast<int>(std::min(whole, static_cast<float>(kHealthBarMaxSegments)));
    float at = x;
    // The box draw takes its width from the block, so the block is changed for each piece and put
    // back at the end. A return added in between would leave the caller's block with a segment's
    // width.
    block.width = segment;
    for (int i = 0; i < segments; ++i) {
        drawBox3x3(at, y, block);
        at += segment;
        if ((i + 1) % kSegmentsPerGap == 0)
            at += kQuadGap * s;
    }
    const float rest = n - whole;
    // When the cap has cut the bar short, the fraction is left out, since it would not belong next
    // to the last box drawn.
    if (rest > 0.0f && segments == static_cast<int>(whole)) {
        block.width = segment * rest;
        drawBox3x3(at, y, block);
    }
    block.width = width;
}

void hudDrawFog(float x, float y, const MenuTextBlock& block, bool spectator, int gridSize) {
    CMenuItem* item = block.item;
    if (item == nullptr || item->material == nullptr)
        return;   // nothing to lay the fog over
    const int n = gridSize;
    if (n < 2 || n > kMaxFogGrid)
        return;   // the samples step by 1 / (n - 1)
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(n);
    std::vector<uint8_t>& image = minimap().fogImage;
    if (image.size() < bytes)
        image.resize(bytes);
    // With the manual camera each cell gets the same value and no team's fog is sampled, so the
    // mesh is uniform.
    if (spectator && spectatorCamera.manualCamera) {
        std::fill(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(bytes), uint8_t{255});
    } else {
        // n samples have n - 1 steps between them, so the first and last lie on the box's edges: a
        // grid of 5 steps by 0.25.
        const float step = 1.0f / static_cast<float>(n - 1);
        Vec3 origin = {0.0f, 0.0f, 0.0f};
        Vec3 across = {0.0f, 0.0f, 0.0f};
        Vec3 down = {0.0f, 0.0f, 0.0f};
        // Three converted points are enough: the corner and its neighbours one step across and one
        // step down. Their differences carry the frame's scale and the level's turn to the whole
        // grid.
        minimapMapToWorld(0.0f, 0.0f, origin.x, origin.y);
        minimapMapToWorld(step, 0.0f, across.x, across.y);
        minimapMapToWorld(0.0f, step, down.x, down.y);
        // Anything but a full grid skips the draw, so bytes left from an earlier frame are not
        // shown.
        if (fogSampleToImage(origin, across - origin, down - origin, n, image.data(), image.size(), watchedTeam()) !=
            bytes)
            return;
    }
    const float grow = spectator ? kSpectatorFogScale : 1.0f;
    const float screenH = viewHeight();
    const Vec3 topLeft = {x, screenH - y, 0.0f};
    // The larger spectator mesh keeps its top left corner and grows to the right and down.
    const Vec3 bottomRight = {x + block.width * grow, screenH - (y + block.height * grow), 0.0f};
    drawColourGrid(item->material, topLeft, bottomRight, n, n, 0xFFFFFFu, image.data());
}

// Later icons cover earlier ones: fortresses, outposts, units, then crafts. The buildings are
// drawn without asking the fog; units and crafts of other teams need the watched team's sight.
void hudDrawPlayerMinimap(float x, float y, const MenuTextBlock& block) {
    int rows[kMinimapColorRows];
    minimapColorRows(rows);
    CMaterial* material = minimapMaterial();
    constexpr float kScale = 1.0f;
    const int fortresses = fortressCount();
    for (int i = 0; i < fortresses; ++i) {
        const CFortress* fortress = fortressAt(i);
        if (fortress == nullptr)
            continue;
        // A fallen fortress and one without a team share the neutral icon, 7 - 1 = 6.
        const int icon = fortress->hitPoints > 0.0f && fortress->team >= 0
                             ? kIconFortress + rowOf(rows, fortress->team) : kIconFortress - 1;
        minimapDrawIcon(fortress->Position(), icon, block, x, y, material, kScale, true);
    }
    const int outposts = outpostCount();
    for (int i = 0; i < outposts; ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost != nullptr)
            minimapDrawIcon(outpost->Position(), kIconOutpost + rowOf(rows, outpost->team), block, x, y, material,
                            kScale, true);
    }
    drawUnits(rows, block, x, y, material, kScale, false);
    const int team = watchedTeam();
    for (int slot = 0; slot < kMinimapCraftSlots; ++slot) {
        const CVarnTitan* craft = shownCraft(slot);
        if (craft == nullptr)
            continue;
        if (playerAt(slot)->team == team || fogIsVisible(craft->Position(), team))
            drawCraft(*craft, rowOf(rows, slot), block, x, y, material, kScale);
    }
}

void hudDrawSpectatorMinimap(float x, float y, const MenuTextBlock& block) {
    int rows[kMinimapColorRows];
    minimapColorRows(rows);
    CMaterial* material = minimapMaterial();
    const bool watching = spectatingOrReplaying();
    const float scale = watching ? kMinimapSpectateScale : 1.0f;
    const int team = watchedTeam();
    // Units come first here, so the buildings cover them. Just a real spectator sees all units; in
    // a replay they stay limited to what the watched team sees.
    drawUnits(rows, block, x, y, material, scale, spectating());

    const int fortresses = fortressCount();
    for (int i = 0; i < fortresses; ++i) {
        const CFortress* fortress = fortressAt(i);
        if (fortress == nullptr)
            continue;
        const Vec3 at = fortress->Position();
        const int icon = fortress->hitPoints > 0.0f ? kIconSpecFortress + rowOf(rows, fortress->team)
                                                    : kIconSpecFortress - 1;
        // A fortress out of sight is still drawn, but greyed, and the same goes for the outposts
        // below.
        minimapDrawIcon(at, icon, block, x, y, material, scale, fogIsVisible(at, team));
    }
    const int outposts = outpostCount();
    for (int i = 0; i < outposts; ++i) {
        const COutpost* outpost = outpostAt(i);
        if (outpost == nullptr)
            continue;
        const Vec3 at = outpost->Position();
        minimapDrawIcon(at, kIconSpecOutpost + rowOf(rows, outpostShownTeam(*outpost)), block, x, y, material,
                        scale, fogIsVisible(at, team));
    }
    for (int slot = 0; slot < kMinimapCraftSlots; ++slot) {
        const CVarnTitan* craft = shownCraft(slot);
        // Tested before team and sight, so a cloaked craft's icon is left out for its own side and
        // for spectators too.
        if (craft == nullptr || craft->IsCloaked())
            continue;
        if (playerAt(slot)->team == team || spectating() || fogIsVisible(craft->Position(), team))
            drawCraft(*craft, rowOf(rows, slot), block, x, y, material, scale);
    }
    if (!watching)
        return;

    // The slots' numbers, the watched one last (on top).
    int order[kMinimapCraftSlots] = {0, 1, 2, 3, 4, 5};
    // The range test protects the array index, as the watched slot may lie outside 0 to 5.
    // Watching slot 2 gives the order 0, 1, 5, 3, 4, 2.
    if (watchedPlayer >= 0 && watchedPlayer < kMinimapCraftSlots)
        std::swap(order[watchedPlayer], order[kMinimapCraftSlots - 1]);
    const float s = canvasScale();
    const float screenH = viewHeight();
    for (int slot : order) {
        const CVarnTitan* craft = shownCraft(slot);
        float u = 0.0f;
        float v = 0.0f;
        // The null test has to stay first, because the conversion reads the craft's position.
        if (craft == nullptr || !minimapWorldToMap(block.width, block.height, craft->Position(), u, v, scale))
            continue;
        const float shade = slot == watchedPlayer ? 1.0f : kGreyNumber;
        // The pen starts 7 canvas units left of the craft's map point and 25 above it, in the y-up
        // coordinates of the text.
        const Vec3 pen = {x + u - kNumberLeft * s, screenH - (y + v - kNumberRise * s), 0.0f};
        // Slot 0 prints "1" and slot 5 prints "6". A single character is enough while
        // kMinimapCraftSlots stays below 10.
        printText2D(block.font, pen, kNumberScale * s, Vec4{shade, shade, shade, 1.0f}, "%c",
                    static_cast<char>('1' + slot));
    }
}

// Restores the frame and drops the material and fog bytes, so a pointer from minimapMaterial must
// not be kept across it. The draw id table stays filled, as its contents do not change.
void minimapResetForTest() {
    SMinimapState& s = minimap();
    s.extentMin = kDefaultMin;
    s.extentMax = kDefaultMax;
    s.material.reset();
    s.fogImage.clear();
}
