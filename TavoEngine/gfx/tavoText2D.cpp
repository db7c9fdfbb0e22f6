/*
 * Collects the 2-D texts asked for during a frame and draws them grouped by font. A print call
 * formats the text, notes it in a record of the frame and copies it into a pooled entry, which is
 * linked to its font's batch in the front or back queue. Drawing turns entries into glyph quads
 * and gives them back to the pool. The front draw closes the record, and screenTextsEndFrame does
 * so for frames that had no such draw. Everything lives in one function-local state, shared by
 * both queues.
 */
#include "TavoEngine/gfx/tavoText2D.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoObjectPool.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLayout.h"
#include "TavoEngine/gfx/tavoVertexRing.h"

namespace {

constexpr int kPoolBlock    = 256;
// Formatted text is cut to 511 bytes here, before an entry applies its own limit.
constexpr int kFormatBuffer = 512;

// ------------------------------------------------------------------ state

// The record of what was asked for.
struct Record {
    std::vector<CScreenText> current;
    std::vector<CScreenText> lastFrame;
    long                     asked = 0;
    // Tells screenTextsEndFrame that the frame is already rolled; a second roll would replace
    // lastFrame with an empty list.
    bool                     endedByDraw = false;   // the front queue's draw ended this frame

    // Swapping lets the two lists trade storage instead of copying the texts; the clear then drops
    // those from the frame before last.
    void Roll() {
        lastFrame.swap(current);
        current.clear();
    }
};

// Entries come from blocks of 256 that live until the pools are destroyed.
using EntryPool = CObjectPool<Text2DEntry>;

std::unique_ptr<EntryPool> newEntryPool() {
    return std::make_unique<EntryPool>("Text2DEntry", kPoolBlock);
}

struct TextState {
    // Declared before the queues so that it is destroyed after them: the batches' destructors
    // still return entries to it.
    std::unique_ptr<EntryPool> pool = newEntryPool();
    CTextQueue front;
    CTextQueue back;
    Record     record;
};

TextState& state() {
    static TextState s;
    return s;
}

size_t wideLength(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return n;
}

// Finds the batch by going through the queue, adding one at the font's first use. Draw order
// follows those first uses, so texts in fonts A, B, A come out as both A texts and then B.
CTextBatch* batchOf(CFont* font, CTextQueue& queue) {
    for (const std::unique_ptr<CTextBatch>& batch : queue)
        if (batch->font == font) return batch.get();
    queue.push_back(std::make_unique<CTextBatch>(font));
    return queue.back().get();
}

// Runs before queueing, so the record also holds texts that get no further because the font is
// missing or the batch is full.
void remember(int font, const Vec3& position, float scale, const Vec4& colour, const char* text,
              const char16_t* wideText, bool back) {
    Record& record = state().record;
    CScreenText asked;
    asked.font     = font;
    asked.position = position;
    asked.scale    = scale;
    asked.colour   = colour;
    if (text != nullptr) asked.text = text;
    if (wideText != nullptr) asked.wideText = wideText;
    asked.back = back;
    record.current.push_back(std::move(asked));
    ++record.asked;
    // A text asked for after the front draw starts a new frame, which screenTextsEndFrame has to
    // roll.
    record.endedByDraw = false;
}

bool print(int fontId, CTextQueue& queue, bool back, const Vec3& position, float scale, const Vec4& colour,
           const char* format, va_list args) {
    if (format == nullptr) return false;
    char buffer[kFormatBuffer];
    std::vsnprintf(buffer, sizeof buffer, format, args);
    remember(fontId, position, scale, colour, buffer, nullptr, back);
    return queueText2D(getFont(fontId), queue, position, scale, colour, buffer);
}

bool printWide(int fontId, CTextQueue& queue, bool back, const Vec3& position, float scale, const Vec4& colour,
               const char16_t* text) {
    if (text == nullptr) return false;
    remember(fontId, position, scale, colour, nullptr, text, back);
    return queueText2DW(getFont(fontId), queue, position, scale, colour, text);
}

void clearQueue(CTextQueue& queue) {
    for (const std::unique_ptr<CTextBatch>& batch : queue) batch->Clear();
}

}  // namespace

// ------------------------------------------------------------------ entries

void Text2DEntry::Set(const char* source) {
    size_t n = source != nullptr ? std::strlen(source) : 0;
    // Narrow text that is too long is cut at kMaxNarrow bytes, while SetW drops the whole text.
    if (n > static_cast<size_t>(kMaxNarrow)) n = kMaxNarrow;
    if (n > 0) std::memcpy(text.narrow, source, n);
    text.narrow[n] = '\0';
    length = static_cast<int32_t>(n);
    isWide = 0;
}

void Text2DEntry::SetW(const char16_t* source) {
    const size_t n = source != nullptr ? wideLength(source) : 0;
    if (n <= static_cast<size_t>(kMaxWide)) {
        if (n > 0) std::memcpy(text.wide, source, n * sizeof(char16_t));
        text.wide[n] = 0;
        length = static_cast<int32_t>(n);
    } else {
        text.wide[0] = 0;
        length = 0;
    }
    isWide = 1;
}

Text2DEntry* takeText2DEntry() {
    return state().pool->Create();
}

void giveText2DEntry(Text2DEntry* entry) {
    state().pool->Destroy(entry);
}

int text2DEntryBlocks() {
    return static_cast<int>(state().pool->Blocks());
}

int text2DEntriesFree() {
    const EntryPool& pool = *state().pool;
    // One block of 256 with 3 entries in use gives 253.
    return static_cast<int>(pool.Blocks() * pool.RecordsPerBlock() - pool.Live());
}

// ------------------------------------------------------------------ batches

CTextBatch::~CTextBatch() {
    Clear();
}

// Appending at the tail keeps the texts in the order they were added. Every character counts as
// four vertices, blanks included, so vertexTotal is an upper bound of what Draw writes.
void CTextBatch::Link(Text2DEntry* entry) {
    entry->next = nullptr;
    if (tail != nullptr)
        tail->next = entry;
    else
        head = entry;
    tail = entry;
    ++count;
    vertexTotal += 4 * entry->length;
}

static void place(Text2DEntry* entry, const Vec3& position, float scale, const Vec4& colour) {
    entry->x = position.x;
    entry->y = position.y;
    entry->z = position.z;
    entry->scale = scale;
    entry->r = colour.x;
    entry->g = colour.y;
    entry->b = colour.z;
    entry->a = colour.w;
}

bool CTextBatch::Add(const Vec3& position, float scale, const Vec4& colour, const char* text) {
    if (count >= kMaxEntries) return false;
    Text2DEntry* entry = takeText2DEntry();
    place(entry, position, scale, colour);
    // The vertex count depends on the length after cutting, so the entry is taken and filled
    // before the limit can be tested, and given back if it does not fit.
    entry->Set(text);
    if (vertexTotal + 4 * entry->length >= kMaxVertices) {
        giveText2DEntry(entry);
        return false;
    }
    Link(entry);
    return true;
}

// Links without the two limits of Add; the cap in Draw bounds what is drawn.
void CTextBatch::AddW(const Vec3& position, float scale, const Vec4& colour, const char16_t* text) {
    Text2DEntry* entry = takeText2DEntry();
    place(entry, position, scale, colour);
    entry->SetW(text);
    Link(entry);
}

void CTextBatch::Clear() {
    Text2DEntry* entry = head;
    while (entry != nullptr) {
        // Read before the entry goes back, since the pool may reuse it.
        Text2DEntry* next = entry->next;
        giveText2DEntry(entry);
        entry = next;
    }
    head = tail = nullptr;
    count = 0;
    vertexTotal = 0;
}

// Uses the batch up: on every path the entries are returned, so a second call draws nothing.
void CTextBatch::Draw() {
    if (vertexTotal <= 0 || font == nullptr) {
        Clear();
        return;
    }
    // No more than the characters below the cap can be drawn: the list is
    // never larger than they need.
    const int wanted = std::min(vertexTotal, 4 * (kMaxDrawnChars - 1));
    CVertexBatch list(wanted);
    CUiVertex* out = list.Vertices();
    int written = 0;
    int characters = 0;
    bool full = list.capacity < 4;
    for (const Text2DEntry* entry = head; entry != nullptr && !full; entry = entry->next) {
        // Counted per whole entry before its glyphs: were the cap 100, entries of 60 and 40
        // characters would reach it, so only the first would be drawn, and none after it.
        characters += entry->length;
        if (characters >= kMaxDrawnChars) break;
        const uint32_t rgba = colorToPackedABGRClamped(Color{entry->r, entry->g, entry->b, entry->a});
        float penX = entry->x;
        const float penY = entry->y;
        for (int i = 0; i < entry->length; ++i) {
            // Going through signed char makes the result the same whether plain char is signed or
            // not: byte 0xE9 becomes -23 and is skipped below, while wide codes cannot be
            // negative.
            const int code = entry->isWide ? static_cast<int>(entry->text.wide[i])
                                           : static_cast<int>(static_cast<signed char>(entry->text.narrow[i]));
            if (code < 0) continue;   // bytes 128..255 match no glyph
            GlyphMetrics glyph;
            // A refused glyph leaves the pen where it is; a blank moves it on.
            if (!font->GetGlyph(static_cast<uint32_t>(code), entry->scale, glyph)) continue;
            if (!glyph.found) {       // a blank
                penX += glyph.xOffset;
                continue;
            }
            if (written + 4 > list.capacity) {
                full = true;
                break;
            }
            const GlyphQuad quad = glyphQuadUp(glyph, penX, penY);
            writeGlyphQuad(out + written, quad, entry->z, rgba);
            written += 4;
            penX = quad.nextPenX;
        }
    }
    if (written > 0) {
        list.count = written;
        list.SubmitQuads(false);
    }
    Clear();
}

// ------------------------------------------------------------------ queues

CTextQueue& text2DFrontQueue() {
    return state().front;
}

CTextQueue& text2DBackQueue() {
    return state().back;
}

// The result says that a font and a text were given; a full batch's refusal is not reported.
bool queueText2D(CFont* font, CTextQueue& queue, const Vec3& position, float scale, const Vec4& colour,
                 const char* text) {
    if (font == nullptr || text == nullptr) return false;
    batchOf(font, queue)->Add(position, scale, colour, text);
    return true;
}

bool queueText2DW(CFont* font, CTextQueue& queue, const Vec3& position, float scale, const Vec4& colour,
                  const char16_t* text) {
    if (font == nullptr || text == nullptr) return false;
    batchOf(font, queue)->AddW(position, scale, colour, text);
    return true;
}

bool printText2D(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool queued = print(font, state().front, false, position, scale, colour, format, args);
    va_end(args);
    return queued;
}

bool printText2DBack(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool queued = print(font, state().back, true, position, scale, colour, format, args);
    va_end(args);
    return queued;
}

bool printText2DW(int font, const Vec3& position, float scale, const Vec4& colour, const char16_t* text) {
    return printWide(font, state().front, false, position, scale, colour, text);
}

bool printText2DBackW(int font, const Vec3& position, float scale, const Vec4& colour, const char16_t* text) {
    return printWide(font, state().back, true, position, scale, colour, text);
}

void drawTextBatches(CTextQueue& queue) {
    for (const std::unique_ptr<CTextBatch>& batch : queue) {
        // An empty batch touches neither its font nor the renderer.
        if (batch->vertexTotal <= 0) {
            batch->Clear();
            continue;
        }
        CMaterial* material = batch->font != nullptr ? batch->font->material2D.get() : nullptr;
        if (material == nullptr) {
            // Nothing to draw the glyphs with.
            batch->Clear();
            continue;
        }
        material->Bind();
        batch->Draw();
    }
}

void drawText2DBack() {
    // Leaves the record alone, as the front draw rolls it for both queues.
    drawTextBatches(state().back);
}

void drawText2DFront() {
    drawTextBatches(state().front);
    state().record.Roll();
    state().record.endedByDraw = true;
}

void createTextPools() {
    EntryPool& pool = *state().pool;
    // Creating and at once destroying one entry makes the pool allocate, and the block stays for
    // later use.
    if (pool.Blocks() == 0) pool.Destroy(pool.Create());   // the first block
}

void destroyTextPools() {
    TextState& s = state();
    // Batches give their entries back before the blocks go.
    s.front.clear();
    s.back.clear();
    s.pool = newEntryPool();
}

// ------------------------------------------------------------------ record

const std::vector<CScreenText>& screenTexts() {
    return state().record.current;
}

const std::vector<CScreenText>& lastFrameScreenTexts() {
    return state().record.lastFrame;
}

long screenTextCount() {
    // Runs on across frames, as Roll does not touch it.
    return state().record.asked;
}

// After a front draw with no later text only the flag is reset. In other cases both queues are
// emptied here, or undrawn texts would pile up and appear in a later frame.
void screenTextsEndFrame() {
    Record& record = state().record;
    if (record.endedByDraw) {
        record.endedByDraw = false;
        return;
    }
    clearQueue(state().front);
    clearQueue(state().back);
    record.Roll();
}

void screenTextsResetForTest() {
    destroyTextPools();
    state().record = Record();
}
