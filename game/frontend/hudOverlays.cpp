/*
 * Draws what lies over the in-match HUD: the event feed, the floating notices, the replay and
 * desync banners, and two clocks for menu text blocks. hudOverlayPass runs the first three in a
 * fixed order and then reports a changed backend authentication state to the debug output. The
 * clocks are called separately with a position and a block; both take the match time through
 * clockSeconds and wholeSeconds, so a time that is negative or not finite shows as zero. The last
 * authentication state is the only variable kept here between calls.
 */
#include "game/frontend/hudOverlays.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/eventFeed.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/player/playerHudServices.h"

namespace {

constexpr int      kBannerFont        = kFontRobotoBold;   // 11
constexpr float    kBannerTextScale   = 0.5f;
constexpr Vec4     kWhite             = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr Vec4     kReplayColour      = {0.8f, 0.8f, 0.1f, 0.7f};
constexpr Vec4     kDesyncColour      = {1.0f, 0.1f, 0.1f, 0.8f};
constexpr uint32_t kDesyncAfterFrames = 64;
constexpr Vec3     kOvertimeRgb       = {1.0f, 0.2f, 0.12f};
constexpr float    kQuarterSeconds    = 300.0f;
constexpr int      kQuarters          = 4;
constexpr float    kQuarterLeftX      = 20.0f;
constexpr float    kQuarterLabelX     = 50.0f;
constexpr float    kQuarterLabelScale = 0.65f;

const char* const kDesyncText = "Network DESYNC detected.  You are running Beta software. :)";

int g_lastAuthState = -1;   // none seen yet

// Polled on every pass but prints only on a change; starting from -1 lets the first real state be
// printed too.
void watchAuthState() {
    const int state = backendAuthState();
    if (state == g_lastAuthState) return;
    g_lastAuthState = state;
    debugPrintf("%s", backendAuthWord(state));
}

// The match clock as the clocks read it.
float clockSeconds() {
    // NaN fails these tests as well, which matters because converting it to an integer later would
    // be undefined.
    const float t = matchTime;
    return std::isfinite(t) && t > 0.0f ? t : 0.0f;
}

// Whole seconds of t, kept within what an int holds.
long wholeSeconds(float t) {
    // The limit is tested in double before the conversion, since long may have only 32 bits and a
    // larger value would not fit.
    const double whole = std::floor(static_cast<double>(t));
    return whole < 2.0e9 ? static_cast<long>(whole) : 2000000000L;
}

// The alpha is the block's own, so overtime changes the colour without disturbing a fade.
Vec4 clockColour(const MenuTextBlock& block) {
    const Vec3 rgb = matchClockState().inOvertime ? kOvertimeRgb : Vec3{1.0f, 1.0f, 1.0f};
    return {rgb.x, rgb.y, rgb.z, block.alpha};
}

}  // namespace

// ---------------------------------------------------------------------------
// The pass and its banners

void hudOverlayPass() {
    // The flush before hudBanners sends out quads already queued, so the banners' rectangles come
    // after them; the last flush sends the banners' own.
    eventFeedDraw();
    drawFloatingNotices();
    flushQuads();
    hudBanners();
    watchAuthState();
    flushQuads();
}

void hudBanners() {
    const CScreenSize& screen = getScreenSizeRecord();   // the 2-D view's size
    const float w = screen.width;
    const float h = screen.height;
    const float s = menuScreenScale();

    // drawRect2D counts from the top edge downwards.
    if (replayIsPlaying()) {
        // Text heights count up from the bottom edge, unlike the rectangle's: at h 1080 and s 1
        // the box covers 0 to 35 from the top and the text sits at 1072, 8 below the top.
        drawRect2D(w - 75.0f * s, 0.0f, w, 35.0f * s, kReplayColour, 0);
        printText2D(kBannerFont, {w - 70.0f * s, h - 8.0f * s, 0.0f}, kBannerTextScale * s, kWhite, "*Replay*");
    }
    // The frame count gives sync time to arrive: the banner can first show at frame 65. While the
    // condition holds, announceDesync is called on each pass.
    if (!netSyncSeen() && inGame && inRealMatch && !matchOver && frameCounter > kDesyncAfterFrames) {
        drawRect2D(0.0f, h - 29.0f * s, w - s, h - 5.0f * s, kDesyncColour, 0);
        printText2D(kBannerFont, {5.0f * s, 27.0f * s, 0.0f}, kBannerTextScale * s, kWhite, "%s", kDesyncText);
        announceDesync(stepCounter);
    }
}

// ---------------------------------------------------------------------------
// Clocks

void hudClockElapsed(float x, float y, const MenuTextBlock& block) {
    // For 3725.8 seconds the total is 3725, giving 1 hour, 2 minutes and 5 seconds, shown as
    // "1:02.05".
    const long total   = wholeSeconds(clockSeconds());
    const long hours   = total / 3600;
    const long minutes = total % 3600 / 60;
    const long seconds = total % 60;
    char text[48];
    std::snprintf(text, sizeof text, "%ld:%02ld.%02ld", hours, minutes, seconds);

    // getFont may change the scale, so the same variable serves measuring and drawing; otherwise
    // the right edge would drift. Without a font the width stays 0 and the text starts at that
    // edge.
    float  scale = block.textScale;
    float  textW = 0.0f, textH = 0.0f;
    if (const CFont* font = getFont(block.font, &scale))
        font->MeasureText(text, scale, textW, textH);
    // Right- and bottom-aligned: the pen sits at the top of the line, the
    // line's bottom on the block's bottom edge.
    const float h = getScreenSizeRecord().height;
    // With a screen height of 1080, y 100, block height 40 and text height 20, the pen is at 960
    // and the line's bottom at 940, the block's bottom edge.
    const Vec3  at = {x + block.width - textW, h - (y + block.height) + textH, 0.0f};
    printText2D(block.font, at, scale, clockColour(block), "%s", text);
}

void hudClockQuarter(float x, float y, const MenuTextBlock& block) {
    // Counts down within five-minute quarters: 754 seconds is minute 12, so quarter 3 with 300 -
    // 120 - 34 = 146 left, shown as "2:26". At exactly 300 seconds quarter 2 starts at "5:00", so
    // "0:00" never appears.
    const float t       = clockSeconds();
    const long  total   = wholeSeconds(t);
    const long  minutes = total / 60;
    const long  quarter = minutes / 5 + 1;
    const long  left    = static_cast<long>(kQuarterSeconds) - minutes % 5 * 60 - (total - 60 * minutes);
    symSetInt("_InQuarter", static_cast<int>(quarter < 2000000000L ? quarter : 2000000000L));

    char text[48];
    std::snprintf(text, sizeof text, "%ld:%02ld", left / 60, left % 60);
    char label[32];
    // The label follows the time alone: 1200 seconds is quarter 5, "OT1". The overtime colour
    // comes from the match clock's state instead.
    if (quarter <= kQuarters)
        std::snprintf(label, sizeof label, "Q%ld", quarter);
    else
        std::snprintf(label, sizeof label, "OT%ld", quarter - kQuarters);

    float scale = block.textScale;
    resolveFontId(block.font, &scale);   // a substituted font may draw at another scale
    const float s      = menuScreenScale();
    const float top    = getScreenSizeRecord().height - y;
    const Vec4  colour = clockColour(block);
    // The time and its label are placed either side of x by fixed scaled distances; the block's
    // width and height play no part.
    printText2D(block.font, {x - kQuarterLeftX * s, top, 0.0f}, scale, colour, "%s", text);
    printText2D(block.font, {x + kQuarterLabelX * s, top, 0.0f}, scale * kQuarterLabelScale, colour, "%s", label);
}

void hudOverlaysResetForTest() {
    g_lastAuthState = -1;
}
