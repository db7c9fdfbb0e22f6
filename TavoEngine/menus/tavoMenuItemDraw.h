#pragma once
// Drawing menu items (`CMenuItem::Draw`, tavoMenuItemDraw.cpp).
//
// Once per frame the menu draw walks the roots with a context covering the
// screen. Each item decides whether it is visible (off screen, hidden, the
// drag image pass, a disabled item faded out), places itself
// (tavoMenuItemLayout.cpp), fades, pulses and blinks its alpha, draws up to
// two textured quads through the immediate quad batch, hands its draw
// function a `MenuTextBlock`, sets the mouse rectangle the hit tests use,
// and draws its children and sub-items in a fixed order.
//
// Draw passes: 0 normal, 1 top, 2 debug. Pass 0 draws on 2-D layer 0
// (view 20), passes 1 and 2 on layer 1 (view 21); a change of pass flushes
// the quad batch.
//
// Fixed steps: the disabled fade and the frame clock of animated
// rectangles advance by 1/60 s per drawn frame, whatever the real frame
// rate; pulse, blink, rotation and the caret use the engine clock.
//
// Draw functions: the item's `RenderCB` name goes to the render callbacks
// (tavoMenuRenderCallbacks.h); a name they do not know is offered to the
// draw function installed with `setMenuGameDrawFunction` (tests), else to
// the game object's draw slot (`CGameAppBase::DrawMinimap`).
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/core/tavoTick.h"

constexpr float kMenuFixedStep = kEngineTickLength;

// The texture rectangle (x, y, w, h in texels) as texture coordinates
// (left u, top v, right u, bottom v) on a texture of the given size, at
// texel centres, mirrors applied.
Vec4        menuQuadUv(const MenuRect& rect, float textureWidth, float textureHeight, bool mirrorX, bool mirrorY);
// The item's rotation in degrees at the engine clock's seconds: the
// rotation key plus `DefaultRotation`, or with `RotationPeriod` one turn
// per period (clockwise on the screen).
float       menuItemRotation(const CMenuItem& item, double seconds);
// The editing caret is shown in this phase of the clock (three phases a
// second, shown in the odd ones).
bool        menuCaretOn(double seconds);

// The 2-D pass the menus draw in now, and its layer.
int         menuDrawPass();
void        setMenuDrawPass(int pass);        // flushes the quad batch when the pass changes

// A draw function for names the render callbacks do not know, in place of
// the game object's slot: true when it drew. Null: the game object's.
using MenuGameDrawFunction = bool (*)(const char* name, float x, float y, MenuTextBlock& block);
void        setMenuGameDrawFunction(MenuGameDrawFunction function);
