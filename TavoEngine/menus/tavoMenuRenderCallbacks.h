#pragma once
// Render callbacks: the named draw functions a menu item's `RenderCB`
// selects (text, panes, sliced boxes, readouts), keyed by the lower-case
// name hash of the name, so names match whatever their letter case.
//
//   drawRenderCallback(name hash, x, y, block) -> bool
//       draws the block with the named callback and returns true; false at
//       once for a name that is not in the table (the item draw then offers
//       the name to the game's own callbacks). (x, y) is the item's draw
//       position in screen pixels, y downwards.
//
// The table (33 names). Flags are the block's flags word unless the row
// says otherwise; "+" adds bits for the one draw.
//
//   _DrawText, _DrawTextNoCommaSep (+ /noCommaSep), _DrawTextShadowed
//   (+ /shadowed), _DrawTextShadowedNCS (+ /shadowed /noCommaSep),
//   _DrawTextShadowedNMI (+ /shadowed /nmi)        8-bit text (tavoMenuText.h)
//   _DrawUText, _DrawUTextShadowed (+ /shadowed), _DrawUTextShadowedNMI
//   (+ /shadowed /nmi)                             localised text
//   _DrawFAQ, _DrawPatchNotes, _DrawUTextScrollable0, _DrawTextListChat,
//   _DrawTextListGlobalChat, _DrawTextListFactionChat, _DrawTextListGameLog
//                                                  scroll panes (tavoLocalizedText.h)
//   _Draw_G1x3, _Draw_G3x3, _Draw_G3x3I (x moved left by the box width with
//   /leftExtending), _DrawUText_G3x1, _DrawUText_G3x3 (/nmi only),
//   _DrawUTextNCS_G3x3 (/noCommaSep /nmi only)     sliced boxes (tavoMenuBoxes.h)
//   _FramesPerSecond, _DrawPing, _DrawDText, _DrawTextDPulse,
//   _DrawBindingName, _DrawBindingValue, _DrawBindingValue2,
//   _DrawBindingValues, _DrawStatName, _DrawStatValue, _DrawNews,
//   _DrawTextSpecGameTime                          HUD readouts (tavoHudReadouts.h)
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/menus/tavoMenuItem.h"

bool drawRenderCallback(uint32_t nameHash, float x, float y, MenuTextBlock& block);

// The number of names in the table.
int  renderCallbackCount();
