/*
 * Collects texts placed in the world and draws them as quads that face the camera. Queueing finds
 * or makes the batch of the font and appends a pooled entry to its linked list; drawing walks the
 * batches, binds each font's material, builds the quads in a ring chunk and empties the batch. A
 * text therefore lasts for one draw and must be queued again each frame. The camera must be set up
 * before drawing, because the quads take its right and up axes.
 */
#include "TavoEngine/gfx/tavoWorldText.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>

#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoObjectPool.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoVertexRing.h"
#include "TavoEngine/gfx/tavoView.h"

namespace {

constexpr int kPoolBlock = 256;

// The entry pool: blocks of 256 that live until exit.
CObjectPool<Text3DEntry>& pool() {
    static CObjectPool<Text3DEntry> p("Text3DEntry", kPoolBlock);
    return p;
}

// The batches, owned here until exit.
struct BatchList {
    std::vector<CWorldTextBatch*> list;
    ~BatchList() {
        for (CWorldTextBatch* batch : list) delete batch;
    }
};

std::vector<CWorldTextBatch*>& batches() {
    static BatchList b;
    return b.list;
}

}  // namespace

void CWorldTextBatch::Add(const Vec3& position, float scale, const Vec4& colour, const char* text) {
    Text3DEntry* entry = pool().Create();
    entry->position = position;
    entry->scale = scale;
    entry->colour = colour;
    // Longer texts are cut at kWorldTextChars, and the entry's buffer needs one more byte for the
    // terminator. A null text becomes an empty entry.
    const size_t length = text != nullptr ? strnlen(text, kWorldTextChars) : 0;
    if (length > 0) std::memcpy(entry->text, text, length);
    entry->text[length] = '\0';
    entry->length = static_cast<int32_t>(length);
    // Appending at the tail keeps queue order, so the latest texts are the ones lost when a limit
    // is reached.
    if (tail != nullptr)
        tail->next = entry;
    else
        head = entry;
    tail = entry;
    ++count;
    // An upper bound of four vertices per byte; characters without a drawn glyph use none.
    vertexTotal += 4 * entry->length;
}

void CWorldTextBatch::Clear() {
    for (Text3DEntry* e = head; e != nullptr;) {
        // Read before Destroy, since the entry belongs to the pool afterwards.
        Text3DEntry* next = e->next;
        pool().Destroy(e);
        e = next;
    }
    head = tail = nullptr;
    count = 0;
    vertexTotal = 0;
}

void CWorldTextBatch::Draw() {
    if (vertexTotal == 0 || font == nullptr) {
        Clear();
        return;
    }
    const CViewInfo& view = getView();
    const Vec3 R = view.right[kCameraBasis];
    const Vec3 U = view.up[kCameraBasis];
    CVertexBatch list(vertexTotal);
    CUiVertex* v = list.Vertices();
    int written = 0;
    const auto put = [&](const Vec3& p, uint32_t rgba, float u, float t) {
        v[written++] = CUiVertex{p.x, p.y, p.z, rgba, u, t};
    };

    int characters = 0;
    bool full = false;
    for (const Text3DEntry* e = head; e != nullptr && !full; e = e->next) {
        characters += e->length;
        // Drops this text and all after it, even shorter ones. The capacity check below can
        // instead stop in the middle of a text.
        if (characters >= kWorldTextBatchCap) break;
        float width, height;
        font->MeasureText(e->text, e->scale, width, height);
        // Starts half the measured width to the left, which centres the text on its position.
        Vec3 pen = e->position - R * (width * kWorldUnitsPerTexel * 0.5f);
        const uint32_t rgba =
            colorToPackedABGRClamped(Color{e->colour.x, e->colour.y, e->colour.z, e->colour.w});
        for (int i = 0; i < e->length; ++i) {
            // Bytes are taken as signed: those above 127 match no glyph.
            const int32_t code = static_cast<signed char>(e->text[i]);
            GlyphMetrics m;
            if (!font->GetGlyph(static_cast<uint32_t>(code), e->scale, m)) continue;
            if (!m.found) {
                pen = pen + R * (m.xOffset * kWorldUnitsPerTexel);
                continue;
            }
            if (written + 4 > list.capacity) {
                full = true;
                break;
            }
            const Vec3 left = pen + R * (m.xOffset * kWorldUnitsPerTexel);
            const Vec3 top = left - U * (m.yOffset * kWorldUnitsPerTexel);
            const Vec3 across = R * (m.width * kWorldUnitsPerTexel);
            const Vec3 down = U * (m.height * kWorldUnitsPerTexel);
            // The order is bottom right, bottom left, top left, top right. The quad indices split
            // it along the diagonal from the first to the third corner, so position and texture
            // corners must change together.
            put(top + across - down, rgba, m.u1, m.v1);
            put(top - down, rgba, m.u0, m.v1);
            put(top, rgba, m.u0, m.v0);
            put(top + across, rgba, m.u1, m.v0);
            // With an xOffset of 1, a width of 8 and an extraAdvance of 2, the pen moves 11
            // texels.
            pen = left + across + R * (m.extraAdvance * kWorldUnitsPerTexel);
        }
    }
    list.count = written;
    list.SubmitQuads(true);
    // Texts dropped by a limit are released too, not carried over.
    Clear();
}

bool queueWorldText(int fontId, const Vec3& position, float scale, const Vec4& colour, const char* text) {
    CFont* font = getFont(fontId);
    if (font == nullptr) return false;
    CWorldTextBatch* batch = nullptr;
    for (CWorldTextBatch* b : batches())
        if (b->font == font) {
            batch = b;
            break;
        }
    if (batch == nullptr) {
        batch = new CWorldTextBatch(font);
        batches().push_back(batch);
    }
    batch->Add(position, scale, colour, text);
    return true;
}

bool printWorldText(int font, const Vec3& position, float scale, const Vec4& colour, const char* format, ...) {
    if (format == nullptr) return false;
    char text[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // On a formatting error an empty text is queued, so the result still tells only whether the
    // font exists.
    if (n < 0) text[0] = '\0';
    return queueWorldText(font, position, scale, colour, text);
}

void drawWorldTexts() {
    for (CWorldTextBatch* batch : batches()) {
        if (batch->vertexTotal > 0 && batch->font->material3D) batch->font->material3D->Bind();
        // Called for batches without vertices as well, so that entries with empty text go back to
        // the pool.
        batch->Draw();
    }
}

const std::vector<CWorldTextBatch*>& worldTextBatches() {
    return batches();
}

void worldTextsResetForTest() {
    for (CWorldTextBatch* batch : batches()) {
        batch->Clear();
        delete batch;
    }
    // Removes the deleted pointers, which the list's destructor would otherwise delete again at
    // exit.
    batches().clear();
}
