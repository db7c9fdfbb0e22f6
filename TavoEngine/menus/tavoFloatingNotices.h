#pragma once
// Floating notices: short messages drawn over the game.
//
// Two shapes share one list (oldest first, held by value):
//   the stack     notices of every kind but 1 stack downwards from the
//                 stack position (screen height - stack base offset), one
//                 stack step apart; each types itself out, sits for five
//                 seconds, then drifts 150 pixels up while it fades and is
//                 gone at 5.5 seconds
//   the centre    kind 1: at most one, centred horizontally at 0.4 of the
//                 screen height; it never moves, starts at age 2 (no
//                 pop-in) and so lives 3.5 seconds. Outside a match a
//                 centred notice is discarded.
//
// A notice's kind is 0 (the stack's own), 1 (the centre) or the message
// type that created it (chat window, tavoChatWindow.h: types 7 and up).
//
// The typewriter reveals one character per 0.01 s of frame time, at least
// one a frame, shared by all notices in list order: the second of two new
// notices starts typing once the first is complete.
//
// Layout metrics (pixels of the 2-D text queue, y upwards): k = screen
// height / canvas height; stack step 35k, slide speed 70k a second, stack
// base offset 190k, notice column x 220k. `setNoticeLayoutScale` (the chat
// log's layout update) sets all five from k; `setNoticePosition` moves the
// column and the stack base until the next layout update. Before the first
// update k is 1.
//
// Drawing (`drawFloatingNotices`, from the HUD's 2-D pass) goes through the
// front 2-D text queue with font 11: a black shadow offset by the HUD text
// scale, then the text; an 8-bit text is always the argument of "%s",
// never a format. The display switch (`toggleFloatingNotices`, on at
// start) hides notices without stopping them: hidden notices still age
// and expire.
//
// Presentation only: nothing here is read by the simulation.
//
// Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

constexpr int   kNoticeStack           = 0;      // kind of a stacked notice
constexpr int   kNoticeCentred         = 1;      // kind of the centred notice
constexpr float kNoticeHoldSeconds     = 5.0f;   // then it drifts and fades
constexpr float kNoticeLifeSeconds     = 5.5f;
constexpr float kNoticeCentredStartAge = 2.0f;
constexpr float kNoticePopInSeconds    = 0.25f;
constexpr float kNoticeDriftPixels     = 150.0f;
constexpr float kNoticeTypeInterval    = 0.01f;  // seconds per revealed character
constexpr int   kNoticeFont            = 11;
constexpr int   kNoticeTextLimit       = 511;    // characters of an 8-bit text drawn

struct CNoticeLayout {
    float scale      = 1.0f;     // k
    float stackStep  = 35.0f;
    float slideSpeed = 70.0f;    // pixels a second
    float stackBase  = 190.0f;   // below the top edge
    float noticeX    = 220.0f;
};

struct FloatingNotice {
    std::string    text;                        // 8-bit notice
    std::u16string wideText;                    // 16-bit notice
    Vec3           colour   = {1.0f, 1.0f, 0.0f};
    Vec3           position = {0.0f, 0.0f, 0.0f};   // 2-D text queue pixels, y upwards
    bool           complete = false;
    int            shown    = 0;                // characters revealed
    float          scale    = 1.0f;
    float          age      = 0.0f;             // seconds
    int            kind     = kNoticeStack;
    bool           wide     = false;

    // The start values of a notice of that kind with that text scale.
    void           Init(float textScale, int noticeKind);
    int            Length() const;              // characters of the shown text
};

// New notices, with the layout's scale.
void addNotice(int kind, const char* text);              // null reads as ""
void addNoticeW(int kind, const char16_t* text);         // null reads as ""
// Places and appends a built notice (a centred one only during a match).
void addFloatingNotice(FloatingNotice notice);
void removeNoticesOfKind(int kind);
int  floatingNoticeCount(int kind);

// Per frame.
void updateFloatingNotices(float dt);
void drawFloatingNotices();
bool toggleFloatingNotices();                            // the new state of the switch
bool floatingNoticesShown();

// Layout.
const CNoticeLayout& noticeLayout();
void setNoticeLayoutScale(float k);
void setNoticePosition(float x, float stackBase);        // pixels

const std::vector<FloatingNotice>& floatingNotices();
// The list emptied, the switch on, the layout back to its start.
void floatingNoticesResetForTest();
