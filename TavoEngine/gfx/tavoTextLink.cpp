/*
 * Gathers the box and characters of a clickable stretch while its text is drawn, then closes it
 * into a list of the frame's links. Glyphs and blanks feed one caller-owned record; closing it
 * tests the mouse, may draw a highlight and stores a stamped copy. The stamp comes from the draw
 * sequence kept here, so that number has to be current before a link closes.
 */
#include "TavoEngine/gfx/tavoTextLink.h"

#include <algorithm>

#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/menus/tavoMenuServices.h"

namespace {

std::vector<CTextLink> g_links;

// Highlight colours: hovered, and hovered with the left button held.
const Vec4 kHoverColour   = {0.3f, 0.7f, 0.7f, 0.15f};
const Vec4 kPressedColour = {0.3f, 0.7f, 0.7f, 0.3f};

// Two masks are joined, so the button counts as held while bit 0 is set in either one.
bool leftButtonHeld() {
    return ((mouseButtonMask() | previousMouseButtonMask()) & 1u) != 0;
}

bool mouseOver(const CTextLink& link) {
    int x = 0, y = 0;
    getMousePosition(x, y);
    const float mx = static_cast<float>(x), my = static_cast<float>(y);
    return mx >= link.boxMin[0] && mx <= link.boxMax[0] && my >= link.boxMin[1] && my <= link.boxMax[1];
}

}  // namespace

bool CTextLink::AddGlyph(uint32_t code, const Vec3& glyphMin, const Vec3& glyphMax) {
    boxMin[0] = std::min(boxMin[0], glyphMin.x);
    boxMin[1] = std::min(boxMin[1], glyphMin.y);
    boxMin[2] = std::min(boxMin[2], glyphMin.z);
    boxMax[0] = std::max(boxMax[0], glyphMax.x);
    boxMax[1] = std::max(boxMax[1], glyphMax.y);
    boxMax[2] = std::max(boxMax[2], glyphMax.z);
    // Code 0 would end the string early. The last character goes to index 62, leaving index 63 for
    // the terminator.
    if (code != 0 && code < 256 && textLength < kTextLinkChars) {
        text[textLength++] = static_cast<char>(code);
        text[textLength] = '\0';
    }
    return true;
}

void CTextLink::AddBlank() {
    if (textLength < kTextLinkChars) {
        text[textLength++] = ' ';
        text[textLength] = '\0';
    }
}

void CTextLink::SetKey(const char* from, int length) {
    // A length of 80 is cut to 63 and a negative one gives an empty key.
    const int n = std::max(0, std::min(length, kTextLinkChars));
    for (int i = 0; i < n; ++i) key[i] = from[i];
    key[n] = '\0';
}

void closeTextLink(CTextLink* link, CMaterial* material) {
    if (link == nullptr) return;
    if (link->textLength > 0) {
        if (mouseOver(*link)) {
            const bool held = leftButtonHeld();
            const float grow = held ? 5.0f : 3.0f;
            const float below = held ? 4.0f : 2.0f;
            drawRect2D(link->boxMin[0] - grow, link->boxMin[1] - grow, link->boxMax[0] + grow,
                       link->boxMax[1] + below, held ? kPressedColour : kHoverColour, getDraw2DLayer());
            if (material != nullptr) material->Bind();
        }
        // Stamped before the copy, so the list entry carries the number.
        link->drawStamp = menuDrawSequence();
        g_links.push_back(*link);
    }
    link->Reset();
}

// Returns the list itself, not a copy: closing another link may move its entries.
const std::vector<CTextLink>& getTextLinks() {
    return g_links;
}

void clearTextLinks() {
    g_links.clear();
}

CRichTextLink toRichTextLink(const CTextLink& link) {
    CRichTextLink out;
    out.kind = link.kind;
    out.text.assign(link.text, static_cast<size_t>(std::max(0, std::min(link.textLength, kTextLinkChars))));
    out.key = link.key;
    return out;
}

namespace {
int g_menuDrawSequence = 0;
}  // namespace

int menuDrawSequence() {
    return g_menuDrawSequence;
}

void setMenuDrawSequence(int value) {
    g_menuDrawSequence = value;
}
