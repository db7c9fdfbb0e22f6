#pragma once
// Text on the screen for one frame: the 2-D text queues.
//
// Game and HUD code that wants a short text on screen this frame (labels,
// banners, screen messages, read-outs) queues it with a printf-style call
// instead of drawing it. Queued texts take no markup tags: every character
// is a glyph. Positions are pixels of the 2-D views (origin bottom-left, y
// upwards) and name the pen at the TOP of the text's line: glyphs hang
// down from it; z is written into every vertex.
//
// Two queues: the back queue, drawn first in the 2-D pass (before the HUD),
// and the front queue, drawn last (over everything). A queue holds one
// batch per font, in the order the fonts were first used in it; batches
// are kept for the whole run and are empty between frames. Each batch
// draws its texts in one vertex list of the frame vertex ring
// (tavoVertexRing.h) with the font's 2-D material, submitted as quads to
// view 20, and is then emptied: a text must be queued again every frame.
//
// Limits, per batch and frame:
//   8-bit texts    at most 127 characters each (longer ones are cut), 128
//                  texts, and 4 x their characters below 81,920 vertices;
//                  further 8-bit texts are dropped without a message
//   16-bit texts   no count limit; a text of 64 units or more is queued
//                  empty (draws nothing)
//   drawn          the texts are drawn in order while the characters
//                  counted so far, the text's own included, stay below
//                  2048; that text and all later ones are not drawn
// Bytes 128..255 of 8-bit texts are read as negative codes and match no
// glyph: they are skipped and leave no gap. A blank moves the pen by the
// font's space advance; other characters without a glyph are skipped (a
// missing letter is first retried in the other case).
//
// Entries come from a pool that grows by blocks of 256 and never shrinks
// (`createTextPools` at start-up makes the first block), so queueing does
// not allocate in the steady state.
//
// The print calls return false, and queue nothing, when the font cannot be
// had. For tests every print call is also kept in a small record of what
// was asked for (`screenTexts`, whether or not the font loaded), which the
// frame's front-queue draw (or `screenTextsEndFrame`) moves to
// `lastFrameScreenTexts`.
//
// Main thread only. Drawing is presentation only and changes no simulated
// state.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CFont;

// One queued text (pooled).
struct Text2DEntry {
    static constexpr int kTextBytes    = 128;
    static constexpr int kMaxNarrow    = kTextBytes - 1;                       // 127 characters
    static constexpr int kMaxWide      = kTextBytes / sizeof(char16_t) - 1;    // 63 units

    float        x = 0.0f, y = 0.0f, z = 0.0f;
    float        scale = 1.0f;
    float        r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
    union {
        char     narrow[kTextBytes];
        char16_t wide[kTextBytes / sizeof(char16_t)];
    } text = {};
    int32_t      length = 0;               // characters (or units) in the text
    Text2DEntry* next   = nullptr;
    uint8_t      isWide = 0;

    // The text copied with at most 127 characters.
    void         Set(const char* source);
    // A text of fewer than 64 units copied; a longer one stored empty.
    void         SetW(const char16_t* source);
};

// The entry pool.
Text2DEntry* takeText2DEntry();            // position, colour and link cleared
void         giveText2DEntry(Text2DEntry* entry);
int          text2DEntryBlocks();          // blocks of 256 made so far
int          text2DEntriesFree();

// The texts of one font in one queue.
class CTextBatch {
public:
    static constexpr int kMaxEntries     = 128;     // 8-bit texts
    static constexpr int kMaxVertices    = 81920;   // 8-bit texts, 4 a character
    static constexpr int kMaxDrawnChars  = 2048;

    explicit CTextBatch(CFont* batchFont) : font(batchFont) {}
    ~CTextBatch();
    CTextBatch(const CTextBatch&) = delete;
    CTextBatch& operator=(const CTextBatch&) = delete;

    // false when the text was dropped (the batch is full).
    bool         Add(const Vec3& position, float scale, const Vec4& colour, const char* text);
    void         AddW(const Vec3& position, float scale, const Vec4& colour, const char16_t* text);
    // Draws with the material bound by the caller, then empties the batch.
    void         Draw();
    // Every entry back to the pool.
    void         Clear();

    CFont*       font        = nullptr;
    Text2DEntry* head        = nullptr;
    Text2DEntry* tail        = nullptr;
    int32_t      count       = 0;          // entries queued
    int32_t      vertexTotal = 0;          // 4 x the queued characters

private:
    void         Link(Text2DEntry* entry);
};

using CTextQueue = std::vector<std::unique_ptr<CTextBatch>>;

CTextQueue& text2DFrontQueue();
CTextQueue& text2DBackQueue();

// Front queue: `printText2D` formats into 512 bytes (at most 511
// characters) with printf rules. Font ids as `getFont` takes them
// (tavoFont.h), resolved without a scale.
bool printText2D(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
bool printText2DW(int font, const Vec3& position, float scale, const Vec4& colour, const char16_t* text);
// Back queue.
bool printText2DBack(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
bool printText2DBackW(int font, const Vec3& position, float scale, const Vec4& colour, const char16_t* text);

// A text into the batch of the font in the queue (made and appended on the
// font's first use there). False for a null font or text; true otherwise,
// also when the batch drops the text.
bool queueText2D(CFont* font, CTextQueue& queue, const Vec3& position, float scale, const Vec4& colour,
                 const char* text);
bool queueText2DW(CFont* font, CTextQueue& queue, const Vec3& position, float scale, const Vec4& colour,
                  const char16_t* text);

// Each batch in queue order: its font's 2-D material bound, then drawn.
void drawTextBatches(CTextQueue& queue);
// The 2-D pass draws the back queue first and the front queue last.
void drawText2DBack();
void drawText2DFront();

// Start-up: the entry pool's first block (later calls do nothing).
void createTextPools();
// Both queues' batches and the pool released (exit and tests).
void destroyTextPools();

// The record of what the print calls were asked for.
struct CScreenText {
    int            font     = 0;
    Vec3           position = {0.0f, 0.0f, 0.0f};
    float          scale    = 1.0f;
    Vec4           colour   = {1.0f, 1.0f, 1.0f, 1.0f};
    std::string    text;                   // 8-bit texts
    std::u16string wideText;               // 16-bit texts
    bool           back     = false;       // asked for the back queue
};

const std::vector<CScreenText>& screenTexts();            // asked for in the frame under way
const std::vector<CScreenText>& lastFrameScreenTexts();   // those of the last drawn frame
long screenTextCount();                                   // every print call
// The frame is over without its queues drawn (when the front queue was
// drawn this frame, that draw already ended it): both queues are emptied
// without drawing and the record moves on.
void screenTextsEndFrame();
void screenTextsResetForTest();                           // record, queues and pool
