#pragma once
// World texts: camera-facing text at a point of the world, queued for one
// frame and drawn in the scene pass (floating combat numbers, labels).
//
// Queued texts are grouped in one batch per font; the batches are kept for
// the whole run in the order their fonts were first used, and drawn in that
// order, each with its font's 3-D material, after the scene's deferred
// draws. Entries come from a pool ("Text3DEntry", blocks of 256) and go
// back to it when their batch is drawn.
//
//   queueWorldText(font id, position, scale, colour, text) -> bool
//       false when the font cannot be had (nothing queued); the text is
//       kept up to 127 characters. No count or vertex limits apply.
//   printWorldText(font id, position, scale, colour, format, ...) -> bool
//       formats (printf rules, at most 511 characters) and queues
//   drawWorldTexts()
//       draws and empties every batch
//
// Drawing one batch: the text is centred on its position along the
// camera's right axis R; glyphs grow along R and downwards along the
// camera's up axis U; 0.005 world units per texel at scale 1. Characters
// are the bytes taken as signed values (bytes above 127 match no glyph and
// are skipped); blanks move the pen by the space advance. A batch draws the
// entries until their lengths reach 2048 characters together (that entry
// and the later ones are left out). The quads go to view 8, the 3-D
// overlay view.
//
// Presentation only; main thread only.

#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CFont;

constexpr int   kWorldTextChars     = 127;       // characters an entry keeps
constexpr int   kWorldTextBatchCap  = 2048;      // characters one batch draws
constexpr float kWorldUnitsPerTexel = 0.005f;

struct Text3DEntry {
    Vec3         position = {0.0f, 0.0f, 0.0f};
    float        scale    = 1.0f;
    Vec4         colour   = {0.0f, 0.0f, 0.0f, 0.0f};
    char         text[128] = {};
    int32_t      length   = 0;
    Text3DEntry* next     = nullptr;
};

class CWorldTextBatch {
public:
    explicit CWorldTextBatch(CFont* f) : font(f) {}

    void    Add(const Vec3& position, float scale, const Vec4& colour, const char* text);
    void    Draw();
    void    Clear();             // every entry back to the pool

    CFont*       font        = nullptr;
    Text3DEntry* head        = nullptr;
    Text3DEntry* tail        = nullptr;
    int32_t      count       = 0;
    int32_t      vertexTotal = 0;
};

bool queueWorldText(int font, const Vec3& position, float scale, const Vec4& colour, const char* text);
bool printWorldText(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
void drawWorldTexts();

// The batches in drawing order (tests read them).
const std::vector<CWorldTextBatch*>& worldTextBatches();
// Every batch emptied and forgotten (tests and exit).
void worldTextsResetForTest();
