// Menu item layout and timing: the screen scale and anchors, the placement
// of an item in its parent's draw context, the state rectangles with their
// auto-sizing, the measure of an item's text, and the per-frame timing
// update (fades, focus transitions, scrolling, animation keys).
//
// Menus are authored on a canvas `menuReferenceHeight` pixels high (1080)
// and 16/9 as wide; the placement scales them to the screen.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuAutoSizer.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Read by Place to pick the anchoring width; any count above zero makes a scaled item divide its
// parent width by sx unless its AnchorFix forbids it. It is shared by all items, so the code that
// draws a subtree has to set it before placing the items inside.
int32_t g_anchoredAncestors = 0;

constexpr float kReferenceAspect = 1.7777778f;   // 16 / 9

// Anchor values (`Alignment`).
enum : int32_t {
    kAnchorNone = 0, kAnchorTop, kAnchorUpperRight, kAnchorRight, kAnchorLowerRight,
    kAnchorBottom, kAnchorLowerLeft, kAnchorLeft, kAnchorUpperLeft, kAnchorCenter,
};
// `AlignmentFix` values.
enum : int32_t { kFixNone = 0, kFixForceXDiv = 1, kFixNoXDiv = 2, kFixForceXMult = 3 };

}  // namespace

// Both factors stay 1 when the height already equals the reference or either value is unusable,
// which also avoids a division by zero. Otherwise sx reduces to width over canvas width: a 1024 by
// 768 screen gives sy = 768 / 1080 = 0.711 and sx = 1.333 / 1.778 * 0.711 = 0.533.
void menuScreenScaleXY(float& sx, float& sy) {
    const int32_t reference = menuReferenceHeight();
    const float   height    = getScreenHeight();
    const float   width     = getScreenWidth();
    if (reference > 0 && height > 0.0f && height != static_cast<float>(reference)) {
        sy = height / static_cast<float>(reference);
        sx = (width / height) / kReferenceAspect * sy;
    } else {
        sx = 1.0f;
        sy = 1.0f;
    }
}

// Shifts by the free space between parent and item, whole for right and bottom, half for centred
// axes. With pw 1920 and w 400, right gives 1520 and centre 760. An item larger than its parent
// gets a negative shift. No anchor, upper left and unknown values leave both shifts at 0.
void menuAnchorShift(int32_t anchor, float pw, float ph, float w, float h, float& ax, float& ay) {
    ax = 0.0f;
    ay = 0.0f;
    switch (anchor) {
    case kAnchorTop:        ax = (pw - w) / 2.0f; break;
    case kAnchorUpperRight: ax = pw - w; break;
    case kAnchorRight:      ax = pw - w; ay = (ph - h) / 2.0f; break;
    case kAnchorLowerRight: ax = pw - w; ay = ph - h; break;
    case kAnchorBottom:     ax = (pw - w) / 2.0f; ay = ph - h; break;
    case kAnchorLowerLeft:  ay = ph - h; break;
    case kAnchorLeft:       ay = (ph - h) / 2.0f; break;
    case kAnchorCenter:     ax = (pw - w) / 2.0f; ay = (ph - h) / 2.0f; break;
    default: break;
    }
}

int32_t menuAnchoredAncestors() { return g_anchoredAncestors; }
void setMenuAnchoredAncestors(int32_t count) { g_anchoredAncestors = count; }

// ---------------------------------------------------------------------------
// Placement

void CMenuItem::Place(const MenuDrawContext& c, float px, float py, const MenuRect& rect,
                      MenuPlacement& out) const {
    (void)px;
    (void)py;
    // 2. Local position.
    float lx = static_cast<float>(X + offsetX);
    float ly = static_cast<float>(Y + offsetY);

    // 3. Screen scale.
    float sx = 1.0f, sy = 1.0f;
    menuScreenScaleXY(sx, sy);
    const bool scaling = sx != 1.0f || sy != 1.0f;

    // 4. Size.
    float w = ScaleX * animScaleX * (widthOverride != 0.0f ? widthOverride : rect.w);
    float h = ScaleY * animScaleY * rect.h;
    // Recorded before the tile size and the screen scale are applied, so these stay in canvas
    // units.
    out.unscaledW = w;
    out.unscaledH = h;
    if (tiled) {
        // A tiled item drops its own scaled rectangle here; the tile size still goes through the
        // screen scale below.
        w = static_cast<float>(tileWidth);
        h = static_cast<float>(tileHeight);
        if (TileAreaYSym != 0) {
            // Without a value the authored tile height stays. Text that is not a number makes atof
            // return 0 and the height with it.
            if (const char* value = symGetPtrHash(TileAreaYSym))
                h = static_cast<float>(std::atof(value));
        }
    }

    // 5. Screen scale and the parent width used for anchoring.
    float pw = c.width;
    // Only the width is ever corrected for anchoring; the parent height is used as it comes.
    const float ph = c.height;
    if (scaling) {
        lx *= sx;
        w *= sx;
        h *= sy;
        ly *= sy;
        // Multiplying or dividing by sx moves the parent width between canvas units and screen
        // pixels. With sx 1.5, a width of 1920 becomes 2880 when multiplied and 1280 when divided.
        // Kept unchanged without a fix value and without anchored ancestors.
        if (AnchorFix == kFixForceXMult)
            pw = pw * sx;
        else if (AnchorFix == kFixForceXDiv || (g_anchoredAncestors > 0 && AnchorFix != kFixNoXDiv))
            pw = pw / sx;
    }

    // 6. Anchor.
    float ax = 0.0f, ay = 0.0f;
    // Has to follow the scaling: the item's size must be in screen units here, or right and bottom
    // anchors would leave a gap or overhang.
    menuAnchorShift(Anchor, pw, ph, w, h, ax, ay);
    lx += ax;
    ly += ay;

    // 7. Offsets.
    float offX = c.offsetX;
    float offY = c.offsetY;
    // The item's own offsets are in canvas units and need the scale; the context's offset is added
    // as it stands.
    offX += (conditionalValue(SymCondRenderOffsetX) + RenderOffsetX) * sx;
    offY += (conditionalValue(SymCondRenderOffsetY) + RenderOffsetY) * sy;
    if (RenderOffsetSym != 0) {
        char value[32];
        if (symGetBufHash(RenderOffsetSym, value, sizeof(value))) {
            // The text holds x, then y after the last blank: "10 -4" adds -4 to y, is cut at the
            // blank, and then adds 10 to x. Text without a blank moves x only.
            if (char* blank = std::strrchr(value, ' ')) {
                offY += static_cast<float>(std::atof(blank + 1)) * sy;
                *blank = '\0';
            }
            offX += static_cast<float>(std::atof(value)) * sx;
        }
    }

    // 8. The rectangle on the screen.
    out.lx = lx;
    out.ly = ly;
    out.w  = w;
    out.h  = h;
    out.sx = sx;
    out.sy = sy;
    out.offsetX = offX;
    out.offsetY = offY;
    out.left    = c.x + offX + lx;
    out.top     = c.y + offY + ly;
    out.right   = out.left + w;
    out.bottom  = out.top + h;
}

// ---------------------------------------------------------------------------
// State rectangles and text

MenuRect CMenuItem::GetStateCoords(int state, float textScale) {
    MenuRect rect;
    // A list of -1 turns auto-sizing off, so the disabled state keeps its authored rectangle.
    // Pressed and focused share list 2, the normal state uses list 0.
    int      list = -1;
    switch (state) {
    case 0: rect = Coords; list = 0; break;
    case 1: rect = CoordsPressed; list = 2; break;
    case 2: rect = CoordsFocused; list = 2; break;
    default: rect = CoordsDisabled; break;
    }
    // Text that cannot be measured leaves the authored rectangle as it is.
    if (AutoSizing != 0 && list >= 0) {
        float width = 0.0f;
        if (MeasureText(textScale, width))
            menuAutoSizerApply(AutoSizing, width, list, rect);
    }
    return rect;
}

// Resolves the text in steps: the literal, replaced through the console symbol if one is named,
// then its hash looked up as a localisation key. A failure at any step returns false before the
// font writes to width, so callers must test the result first.
bool CMenuItem::MeasureText(float scale, float& width) {
    std::string text = RenderCB_Text;
    if (!RenderCB_ConsoleSymbol.empty())
        symGet(RenderCB_ConsoleSymbol.c_str(), text);
    if (text.empty())
        return false;
    std::u16string localised;
    if (!getLocalizedString(nameHash(text.c_str()), localised))
        return false;
    CFont* font = getFont(RenderCB_Font);
    if (font == nullptr)
        return false;
    float height = 0.0f;
    // The height is required by the call but dropped; auto-sizing works on the width alone.
    font->MeasureTextW(localised.c_str(), scale, width, height);
    return true;
}

// ---------------------------------------------------------------------------
// Timing

namespace {

// UpdateTime compares these with the key hashes a script puts out, so both sides must use the same
// hash function.
const uint32_t kKeyOffset   = nameHashNoCase("offset");
const uint32_t kKeyScale    = nameHashNoCase("scale");
const uint32_t kKeyColor    = nameHashNoCase("color");
const uint32_t kKeyPos      = nameHashNoCase("pos");
const uint32_t kKeyAlpha    = nameHashNoCase("alpha");
const uint32_t kKeyRotation = nameHashNoCase("rotation");
const uint32_t kKeyOffsetX  = nameHashNoCase("offset_x");
const uint32_t kKeyOffsetY  = nameHashNoCase("offset_y");

// A raw reading of 16300 becomes 0.5. Readings up to 3912 either way (0.12 * 32600) count as a
// resting stick.
constexpr float kStickRange     = 32600.0f;
constexpr float kStickThreshold = 0.12f;

// Animated offsets and positions stay within two canvas widths (heights)
// of the origin either way: room for any slide off the screen, and always
// an int. The canvas size is capped so that the range itself fits.
constexpr int kMaxCanvasExtent = 1 << 24;

// An extent of 1920 gives 3840; zero or a negative extent is raised to 1 and gives 2, so the range
// is never empty.
double canvasRange(int extent) {
    return 2.0 * static_cast<double>(std::min(std::max(extent, 1), kMaxCanvasExtent));
}

// Clamps while still in double, because converting a value outside the int range is undefined. A
// NaN would come out as the upper bound, which is why UpdateTime filters such values beforehand.
int32_t clampToCanvas(double value, int extent) {
    const double range = canvasRange(extent);
    return static_cast<int32_t>(std::max(-range, std::min(range, value)));
}

bool finite2(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y); }
bool finite3(const Vec3& v) { return finite2(v) && std::isfinite(v.z); }

}  // namespace

// Returns false once the fade-out has run out, which makes updateMenus erase and delete a root. In
// that case the rest of the step, subtree included, is skipped.
bool CMenuItem::UpdateTime(float dt) {
    // 1. Fade-out.
    if (fadeOutLength > 0.0f) {
        // The time must drop below zero, not just reach it: 0.5 seconds at 0.25 a frame ends on
        // the third update. The length stays set, so later calls return false too.
        fadeOutLeft -= dt;
        if (fadeOutLeft < 0.0f)
            return false;
    }
    // 2. Fade-in.
    if (fadeInLength > 0.0f) {
        fadeInLeft -= dt;
        if (fadeInLeft < 0.0f) {
            // Zeroing the length marks the fade-in as finished and keeps this block from running
            // again.
            fadeInLength = 0.0f;
            fadeInLeft   = 0.0f;
        }
    }
    // 3. Focus transitions, on one clock.
    if (focusOutRunning) {
        focusTransitionClock += dt;
        if (focusTransitionClock >= FocusedTimeOut) {
            focusOutRunning      = 0;
            // Reset so that the next transition, in either direction, starts counting from zero.
            focusTransitionClock = 0.0f;
        }
    }
    if (focusInRunning) {
        focusTransitionClock += dt;
        if (focusTransitionClock >= FocusedTimeIn) {
            focusInRunning       = 0;
            focusTransitionClock = 0.0f;
        }
    }
    // 4. Scrolling of the clip window.
    if (isItemDisabled(this) || hidden) {
        RenderCB_YClipConfig[3] = 0.0f;
        autoScrollWaitTime      = 0.0f;
    } else if (RenderCB_YClipConfig[2] != 0.0f || autoScrollSpeed != 0.0f) {
        // A positive speed lowers the position towards the lower limit: speed 20 over 0.1 seconds
        // steps by -2.
        float step = -autoScrollSpeed * dt;
        autoScrollWaitTime += dt;
        if (autoScrollWaitTime < autoScrollWait)
            step = 0.0f;
        // Added after the wait has been applied, so the stick can scroll while automatic scrolling
        // still pauses. Element 2 is the stick's speed: half deflection at 300 moves 15 in 0.1
        // seconds.
        if (stickScroll) {
            const float s = static_cast<float>(getPadThumbRY(netServices().LocalPlayerIndex())) / kStickRange;
            if (std::fabs(s) > kStickThreshold)
                step += s * dt * RenderCB_YClipConfig[2];
        }
        // Text cached under the item's block name scrolls by its own
        // height past the configured limit (never above 0).
        float lower = RenderCB_YClipConfig[0];
        // A configured limit of -40 and a block 200 high give a lower limit of -240.
        if (cachedTextBlock != 0)
            if (const CWrappedText* block = findWrapCache(cachedTextBlock))
                lower = std::min(0.0f, lower - block->height);
        float& current = RenderCB_YClipConfig[3];
        current += step;
        if (current < lower) {
            current = lower;
            // Clearing the command after queueing it makes it fire once, although automatic
            // scrolling runs into the limit again each frame.
            if (!endOfScrollCommand.empty()) {
                consoleQueue(endOfScrollCommand.c_str(), 0.0f);
                endOfScrollCommand.clear();
            }
        } else if (current > RenderCB_YClipConfig[1]) {
            current = RenderCB_YClipConfig[1];
        }
    }
    // 5. Animation scripts.
    if (!animScripts.empty()) {
        // Offset keys add up over all running scripts, while for position, scale, colour, alpha
        // and rotation the last script in the list wins.
        float sumX = 0.0f, sumY = 0.0f;
        bool  sawPos = false, sawOffset = false, sawOffsetX = false, sawOffsetY = false;
        float targetX = 0.0f, targetY = 0.0f;
        // The index advances only past a running script; erasing a finished one moves the next
        // into its place.
        for (size_t i = 0; i < animScripts.size();) {
            CAnimOutputs keys;
            // Keys are read even when the script ends in this update, so its final values still
            // take effect.
            const bool running = animScripts[i]->Update(dt, nullptr, &keys);
            // Values that are not numbers are dropped (z is read by colours only).
            for (const auto& key : keys.vectors) {
                const Vec3& v = key.second;
                if (key.first == kKeyColor ? !finite3(v) : !finite2(v))
                    continue;
                if (key.first == kKeyOffset) {
                    sumX += v.x;
                    sumY += v.y;
                    sawOffset = true;
                } else if (key.first == kKeyScale) {
                    animScaleX = v.x;
                    animScaleY = v.y;
                } else if (key.first == kKeyColor) {
                    Color = Vec3{v.x, v.y, v.z};
                } else if (key.first == kKeyPos) {
                    targetX = v.x;
                    targetY = v.y;
                    sawPos  = true;
                }
            }
            for (const auto& key : keys.numbers) {
                if (!std::isfinite(key.second))
                    continue;
                if (key.first == kKeyAlpha) {
                    alpha = key.second;
                } else if (key.first == kKeyRotation) {
                    rotationKey = key.second;
                } else if (key.first == kKeyOffsetX) {
                    sumX += key.second;
                    sawOffsetX = true;
                } else if (key.first == kKeyOffsetY) {
                    sumY += key.second;
                    sawOffsetY = true;
                }
            }
            if (running) {
                ++i;
            } else {
                // Destroyed first, since the erase drops the pointer held in this list.
                destroyAnimScript(animScripts[i]);
                animScripts.erase(animScripts.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        // Kept within the canvas range; a sum that overflowed is dropped.
        const int w = gameUi().canvasWidth, h = gameUi().canvasHeight;
        if (sawPos) {
            // Turns an absolute target into an offset, because Place adds X back: X 100 and target
            // 250 give 150. The difference is clamped again as X may push it out of range.
            offsetX = clampToCanvas(static_cast<double>(clampToCanvas(targetX, w)) - X, w);
            offsetY = clampToCanvas(static_cast<double>(clampToCanvas(targetY, h)) - Y, h);
        }
        const bool xFinite = std::isfinite(sumX), yFinite = std::isfinite(sumY);
        // Runs after the position and overrides it. The sums also hold any single-axis keys, so
        // offsets of 10 and 30 from two scripts give 40.
        if (sawOffset) {
            if (xFinite) offsetX = clampToCanvas(sumX, w);
            if (yFinite) offsetY = clampToCanvas(sumY, h);
        } else if (sawOffsetX) {
            if (xFinite) offsetX = clampToCanvas(sumX, w);
        } else if (sawOffsetY) {
            if (yFinite) offsetY = clampToCanvas(sumY, h);
        }
    }
    // 6. The subtree; its results are not used.
    for (size_t i = 0; i < children.size(); ++i)
        children[i]->UpdateTime(dt);
    // These four hang on their own pointers, and any of them may be null.
    for (CMenuItem* sub : {focusItem, padFocusItem, toolTipItem, conditionalItem})
        if (sub != nullptr)
            sub->UpdateTime(dt);
    return true;
}
