/*
 * Keeps a list of short on-screen messages that type themselves out, move, fade and expire.
 * addNotice and addNoticeW fill a notice from the current layout and pass it to addFloatingNotice,
 * which places it in the stack or centres it. updateFloatingNotices then advances age, position
 * and typing and removes old entries, while drawFloatingNotices only reads the result. List,
 * layout and the visibility switch share one state object, and the screen size is asked for anew
 * when needed.
 */
#include "TavoEngine/menus/tavoFloatingNotices.h"

#include <algorithm>
#include <utility>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoText2D.h"
#include "TavoEngine/gfx/tavoView.h"

namespace {

struct NoticeState {
    std::vector<FloatingNotice> list;
    CNoticeLayout               layout;
    bool                        shown = true;
};

NoticeState& notices() {
    static NoticeState s;
    return s;
}

float screenWidth() {
    int w = 0, h = 0;
    getScreenSize(w, h);
    return static_cast<float>(w);
}

float screenHeight() {
    int w = 0, h = 0;
    getScreenSize(w, h);
    return static_cast<float>(h);
}

bool inMatch() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsInMatch();
}

}  // namespace

// ---------------------------------------------------------------------------
// FloatingNotice

void FloatingNotice::Init(float textScale, int noticeKind) {
    colour   = {1.0f, 1.0f, 0.0f};
    // The y of 0 marks a notice not yet placed; addFloatingNotice replaces it with the stack's
    // base.
    position = {notices().layout.noticeX, 0.0f, 0.0f};
    age      = 0.0f;
    complete = false;
    shown    = 0;
    scale    = textScale;
    kind     = noticeKind;
    if (noticeKind == kNoticeStack) {
        colour = {0.95f, 0.88f, 0.75f};
    } else if (noticeKind == kNoticeCentred) {
        // The x here is provisional, as addFloatingNotice centres the text once its width is
        // known; the y is kept.
        position = {0.4f * screenWidth(), 0.4f * screenHeight(), 0.0f};
        age = kNoticeCentredStartAge;
    }
}

int FloatingNotice::Length() const {
    return static_cast<int>(wide ? wideText.size() : text.size());
}

// ---------------------------------------------------------------------------
// The list

void addNotice(int kind, const char* text) {
    FloatingNotice notice;
    notice.Init(notices().layout.scale, kind);
    notice.text = text != nullptr ? text : "";
    addFloatingNotice(std::move(notice));
}

void addNoticeW(int kind, const char16_t* text) {
    FloatingNotice notice;
    notice.Init(notices().layout.scale, kind);
    notice.wideText = text != nullptr ? text : u"";
    notice.wide = true;
    addFloatingNotice(std::move(notice));
}

void addFloatingNotice(FloatingNotice notice) {
    NoticeState& s = notices();
    if (notice.position.y == 0.0f)
        notice.position.y = screenHeight() - s.layout.stackBase;
    if (notice.kind == kNoticeCentred) {
        // Tested before the old centred notice is removed, so a call outside a match changes
        // nothing.
        if (!inMatch())
            return;
        removeNoticesOfKind(kNoticeCentred);
        float width = 0.0f, height = 0.0f;
        if (CFont* font = getFont(kNoticeFont)) {
            if (notice.wide) font->MeasureTextW(notice.wideText.c_str(), notice.scale, width, height);
            else             font->MeasureText(notice.text.c_str(), notice.scale, width, height);
        }
        // A width of 300 on a screen of 1280 gives x = 490. Without the font the width stays 0 and
        // the text starts at the middle.
        notice.position.x = (static_cast<float>(static_cast<int>(screenWidth())) - width) / 2.0f;
    } else if (!s.list.empty()) {
        // Queues one step behind the last entry: at layout scale 1 on a screen 720 high, the first
        // notice sits at 530 and the next at 495.
        notice.position.y = s.list.back().position.y - s.layout.stackStep;
    }
    s.list.push_back(std::move(notice));
}

void removeNoticesOfKind(int kind) {
    std::vector<FloatingNotice>& list = notices().list;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [kind](const FloatingNotice& n) { return n.kind == kind; }),
               list.end());
}

int floatingNoticeCount(int kind) {
    const std::vector<FloatingNotice>& list = notices().list;
    return static_cast<int>(std::count_if(list.begin(), list.end(),
                                          [kind](const FloatingNotice& n) { return n.kind == kind; }));
}

// ---------------------------------------------------------------------------
// Per frame

void updateFloatingNotices(float dt) {
    NoticeState& s = notices();
    const float step = s.layout.slideSpeed * dt;
    float base = screenHeight() - s.layout.stackBase;
    // Characters that may be typed this frame, shared by the whole list. The minimum of 1 keeps
    // typing going when a frame is shorter than one interval.
    int budget = std::max(static_cast<int>(dt / kNoticeTypeInterval), 1);

    for (size_t i = 0; i < s.list.size();) {
        FloatingNotice& n = s.list[i];
        n.age += dt;
        if (n.kind != kNoticeCentred) {
            // A notice past its hold time drifts beyond its place while fading.
            const float target = n.age >= kNoticeHoldSeconds ? base + kNoticeDriftPixels : base;
            if (n.position.y < target)
                n.position.y = std::min(n.position.y + step, target);
        }
        // Only notices still in their hold time reserve a place, so the ones behind move up when
        // one expires. At layout scale 1 that is 35 pixels at 70 a second, half a second.
        if (n.age < kNoticeHoldSeconds)
            base = n.position.y - s.layout.stackStep;
        // The typewriter: a notice is complete once the count has passed
        // its length; what is left of the budget goes on to the next one.
        while (!n.complete && budget > 0) {
            --budget;
            // A text of three characters takes four steps, the last of which only sets complete;
            // an empty text completes on its first.
            if (++n.shown > n.Length())
                n.complete = true;
        }
        // After an erase the next notice has moved into slot i, so i must not advance. The
        // reference n is no longer valid from then on.
        if (n.age >= kNoticeLifeSeconds)
            s.list.erase(s.list.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
}

void drawFloatingNotices() {
    const NoticeState& s = notices();
    if (!s.shown)
        return;
    const float shadow = getHudTextScale();
    for (const FloatingNotice& n : s.list) {
        // Opaque through the hold time, then fading at 2 per second: 0.5 after a quarter of a
        // second and 0 after half a second.
        const float alpha = n.age <= kNoticeHoldSeconds ? 1.0f : std::max(0.0f, 1.0f - (n.age - kNoticeHoldSeconds) * 2.0f);
        float scale = n.scale;
        // Starts enlarged and shrinks to the normal size without a jump: with 0.1 seconds left the
        // scale is 0.03 above it.
        if (n.age < kNoticePopInSeconds)
            scale += (kNoticePopInSeconds - n.age) * 0.3f;
        const Vec3 shadowAt = {n.position.x + shadow, n.position.y - shadow, n.position.z};
        const Vec4 black = {0.0f, 0.0f, 0.0f, alpha};
        const Vec4 colour = {n.colour.x, n.colour.y, n.colour.z, alpha};
        if (n.wide) {
            std::u16string text = n.wideText;
            if (!n.complete && n.shown < static_cast<int>(text.size()))
                text.resize(static_cast<size_t>(std::max(n.shown, 0)));
            // The shadow is drawn first so that the coloured text covers it.
            printText2DW(kNoticeFont, shadowAt, scale, black, text.c_str());
            printText2DW(kNoticeFont, n.position, scale, colour, text.c_str());
        } else {
            // The cut applies to drawing only; Length() counts the full text, so typing may go on
            // after the last visible character.
            std::string text = n.text.substr(0, kNoticeTextLimit);
            if (!n.complete && n.shown < static_cast<int>(text.size()))
                text.resize(static_cast<size_t>(std::max(n.shown, 0)));
            // The text is passed as an argument, so a '%' in it is printed as it is.
            printText2D(kNoticeFont, shadowAt, scale, black, "%s", text.c_str());
            printText2D(kNoticeFont, n.position, scale, colour, "%s", text.c_str());
        }
    }
}

bool toggleFloatingNotices() {
    NoticeState& s = notices();
    // Affects drawing alone: hidden notices go on ageing and expiring in updateFloatingNotices.
    s.shown = !s.shown;
    return s.shown;
}

bool floatingNoticesShown() {
    return notices().shown;
}

// ---------------------------------------------------------------------------
// Layout

const CNoticeLayout& noticeLayout() {
    return notices().layout;
}

// A scale of 1.5 gives a step of 52.5, a speed of 105, a base of 285 and an x of 330. Notices
// already listed keep the text scale and x they were created with, but follow the new step, speed
// and base. Any position set through setNoticePosition is overwritten.
void setNoticeLayoutScale(float k) {
    CNoticeLayout& l = notices().layout;
    l.scale      = k;
    l.stackStep  = 35.0f * k;
    l.slideSpeed = 70.0f * k;
    l.stackBase  = 190.0f * k;
    l.noticeX    = 220.0f * k;
}

// Takes final pixel values, not scaled ones, and leaves text scale, step and speed alone. The base
// affects listed notices at the next update, the x only new ones.
void setNoticePosition(float x, float stackBase) {
    CNoticeLayout& l = notices().layout;
    l.noticeX   = x;
    l.stackBase = stackBase;
}

const std::vector<FloatingNotice>& floatingNotices() {
    return notices().list;
}

void floatingNoticesResetForTest() {
    // Restores the default layout and visibility as well as emptying the list.
    notices() = NoticeState();
}
