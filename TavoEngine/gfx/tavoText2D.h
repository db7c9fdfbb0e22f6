#pragma once
// Text on the screen: the front queue of 2-D texts drawn over the frame
// (banners, screen messages, HUD notices).
//
//   printText2D(font, position, scale, colour, format, ...) -> bool
//       formats the text (printf rules, at most 511 characters) and queues
//       it; the position is in pixels of the 2-D views (origin bottom-left,
//       y upwards; z is the depth written into the text's vertices)
//
// The queue is emptied by every drawn frame (`renderFrame`,
// tavoGfxServices.h). Screen texts are presentation only.
//
// This is the 2-D text stand-in until fonts are built: every font answers,
// nothing is drawn; the queued texts of the frame under way are kept
// (`screenTexts`) and so are the last frame's (`lastFrameScreenTexts`), and
// every text queued is counted.
//
// Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

struct CScreenText {
    int         font     = 0;
    Vec3        position = {0.0f, 0.0f, 0.0f};
    float       scale    = 1.0f;
    Vec4        colour   = {1.0f, 1.0f, 1.0f, 1.0f};
    std::string text;
};

bool printText2D(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));

const std::vector<CScreenText>& screenTexts();            // queued in the frame under way
const std::vector<CScreenText>& lastFrameScreenTexts();   // those the last drawn frame took
long screenTextCount();                                   // every text queued
void screenTextsEndFrame();                               // the frame took the queue
void screenTextsResetForTest();

// The 2-D pass draws the back queue first and the front queue last.
void drawText2DBack();
void drawText2DFront();
