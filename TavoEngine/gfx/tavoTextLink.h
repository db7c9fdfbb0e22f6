#pragma once
// Text links: clickable stretches of drawn text.
//
// Link tags in a text ("<.l>" ... "<.>", the badge tag) open a link record
// while the text is laid out or drawn; the drawing code adds the glyph boxes
// and captured characters to it, and `closeTextLink` finishes it (publishes
// it in the frame's link list when it captured anything, then resets it).
// Measuring and wrapping never pass a link.
//
//   CTextLink::Reset   the empty box, no text, no key, kind 0, not recording
//   CTextLink::Open    reset, take the tag id as the kind, start recording
//   closeTextLink(link, material)
//                      finishes the link; the material (when given) is
//                      bound again afterwards
//
// Main thread only.

#include <cfloat>
#include <cstdint>

class CMaterial;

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
};

void closeTextLink(CTextLink* link, CMaterial* material);
