#pragma once
// Text links: clickable stretches of drawn text.
//
// Link tags in a text ("<.l>" ... "<.>", the badge tag) open a link record
// while the text is drawn (tavoFont.h `CFont::DrawText`); the drawing code
// adds the glyph boxes and captured characters to it, and `closeTextLink`
// finishes it. Measuring and wrapping never pass a link.
//
// A link's box is in canvas pixels (origin top-left, y downwards). It
// starts empty (minimum at the largest float, maximum at the smallest
// normalised one) and every added glyph box grows it component-wise. The
// captured text holds the link's visible characters, blanks included, at
// most 63 of them; characters of 256 and above are not captured, and a full
// link captures nothing more while its box still grows. The key (at most 63
// characters) is set by the "<.P>" and "<.G>" tags for the invitations.
//
//   CTextLink::Reset    the empty box, no text, no key, kind 0, not recording
//   CTextLink::Open     reset, take the tag id as the kind, start recording
//   CTextLink::AddGlyph grows the box, captures the character; true
//   closeTextLink(link, material)
//       a link that captured at least one character: when the mouse is
//       over its box (edges included) a translucent highlight is drawn on
//       the current 2-D layer, 3 pixels larger left, right and top and 2 at
//       the bottom (5 and 4 while the left button is held), then the
//       material (when given) is bound again; the link is stamped with the
//       menus' draw sequence and a copy goes into the frame's link list.
//       The link is reset in every case.
//   getTextLinks / clearTextLinks
//       the links closed this frame, in closing order; the menu update
//       empties the list once per frame before anything is drawn
//   toRichTextLink(link)
//       what a clicked link hands the game object (`OpenNamedLink`): its
//       kind (the tag id: 10..30, 54 for a badge), text and key
//
// The draw stamp is the menu draw sequence: the number of menu items drawn
// so far this frame. Links drawn over by a later item are told apart by it.
//
// Main thread only.

#include <cfloat>
#include <cstdint>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/menus/tavoRichTextLink.h"

class CMaterial;

constexpr int kTextLinkChars = 63;      // captured text and key, without the terminator

struct CTextLink {
    float    boxMin[3]      = {FLT_MAX, FLT_MAX, 0.0f};
    float    boxMax[3]      = {FLT_MIN, FLT_MIN, 0.0f};
    char     text[64]       = {};
    char     key[64]        = {};
    int32_t  textLength     = 0;
    int32_t  kind           = 0;
    int32_t  drawStamp      = 0;
    uint8_t  recording      = 0;

    void     Reset()        { *this = CTextLink(); }
    void     Open(int id)   { Reset(); kind = id; recording = 1; }
    bool     AddGlyph(uint32_t code, const Vec3& glyphMin, const Vec3& glyphMax);
    // A blank: captured while there is room, the box stays.
    void     AddBlank();
    // The key from `length` characters (cut to 63).
    void     SetKey(const char* from, int length);
};

void closeTextLink(CTextLink* link, CMaterial* material);

const std::vector<CTextLink>& getTextLinks();
void                          clearTextLinks();

CRichTextLink toRichTextLink(const CTextLink& link);

// The number of menu items drawn so far this frame: the menus' draw sets
// it to 0 and every drawn item raises it by one.
int  menuDrawSequence();
void setMenuDrawSequence(int value);
