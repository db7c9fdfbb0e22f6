/*
 * Draws a menu item and, by recursion, everything that hangs from it: children, focus item,
 * tool-tip item, conditional item and the drag image. CMenuItem::Draw takes its parent's context,
 * settles visibility and position, advances fades and frame animation, emits textured quads, then
 * fills a text block for a draw callback. The order of its steps matters, because it decides what
 * lies on top and because later steps read the placement, alpha and text end left by earlier ones.
 * The draw pass and the game's draw function are kept in file-level state shared by all items.
 */
#include "TavoEngine/menus/tavoMenuItemDraw.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTextLink.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoMenuRenderCallbacks.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Changed through setMenuDrawPass, which compares against it so that the queued quads are flushed
// on a real change only.
int                  g_pass = 0;
// Null until one is set; text drawing then falls back to the game app's DrawMinimap.
MenuGameDrawFunction g_gameDraw = nullptr;

// The recursion is needed because an off-screen item returns from Draw before its children are
// visited, so their old rectangles would otherwise stay in place.
void clearMouseRects(CMenuItem* item) {
    std::fill(std::begin(item->mouseRect), std::end(item->mouseRect), 0.0f);
    for (CMenuItem* child : item->children)
        clearMouseRects(child);
}

// Raises the anchored-ancestor count for an anchored item while its
// subtree is drawn.
class AnchoredScope {
public:
    explicit AnchoredScope(bool anchored) : anchored_(anchored) {}
    void Raise() {
        // The raised_ flag keeps the count balanced: a second call adds nothing, and the
        // destructor takes one off only if one was added.
        if (anchored_ && !raised_) {
            setMenuAnchoredAncestors(menuAnchoredAncestors() + 1);
            raised_ = true;
        }
    }
    ~AnchoredScope() {
        if (raised_)
            setMenuAnchoredAncestors(menuAnchoredAncestors() - 1);
    }
private:
    bool anchored_;
    bool raised_ = false;
};

// Activation by the item's key: its conditional lines, then its press or
// failed lines by "_menucond".
void activate(CMenuItem* item) {
    runConditional(item);
    // Read after the conditional lines have run, so a value they set picks the branch. An unset
    // symbol counts as true; text that doesn't start with '1' selects CommandFailed.
    const char* cond = symGetPtr("_menucond");
    executeCommandList(cond == nullptr || cond[0] == '1' ? item->CommandPress : item->CommandFailed);
}

// Applies the same test as activate: unset or starting with '1' is true.
bool conditionHolds() {
    const char* value = symGetPtr("_menucond");
    return value == nullptr || value[0] == '1';
}

// Cuts the value to fit and always terminates it: a 16-byte buffer takes at most 15 characters.
// The size must be at least 1, as size - 1 would wrap round at 0.
void copyCut(char* dest, size_t size, const std::string& value) {
    const size_t n = std::min(value.size(), size - 1);
    std::memcpy(dest, value.data(), n);
    dest[n] = '\0';
}

}  // namespace

// Turns a texel rectangle into texture coordinates, with both edges moved by half a texel, so the
// span stays exactly rect.w by rect.h texels. For x 10 and w 20 on a 64-wide texture, u runs from
// 10.5/64 to 30.5/64. Mirroring swaps the two edges. The texture sizes must not be zero.
Vec4 menuQuadUv(const MenuRect& rect, float textureWidth, float textureHeight, bool mirrorX, bool mirrorY) {
    Vec4 uv;
    uv.x = (rect.x + 0.5f) / textureWidth;
    uv.y = (rect.y + 0.5f) / textureHeight;
    uv.z = (rect.x + rect.w + 0.5f) / textureWidth;
    uv.w = (rect.y + rect.h + 0.5f) / textureHeight;
    if (mirrorX)
        std::swap(uv.x, uv.z);
    if (mirrorY)
        std::swap(uv.y, uv.w);
    return uv;
}

// A non-zero period gives a steady turn and ignores the fixed angles. With a period of 4 at 5
// seconds, 450 degrees wraps to 90 and the result is -90. The wrap is done in double before
// narrowing, which keeps precision when the clock is large.
float menuItemRotation(const CMenuItem& item, double seconds) {
    if (item.RotationPeriod != 0.0f)
        return -static_cast<float>(std::fmod(seconds * 360.0 / item.RotationPeriod, 360.0));
    return item.rotationKey + item.DefaultRotation;
}

// Flips three times a second: at 0.4 s the product is 1.2, which truncates to 1 and shows the
// caret; at 0.7 s it is 2.1, and the even 2 hides it.
bool menuCaretOn(double seconds) {
    return (static_cast<int64_t>(seconds * 3.0) & 1) != 0;
}

int menuDrawPass() { return g_pass; }

void setMenuDrawPass(int pass) {
    if (pass == g_pass)
        return;
    // Quads queued so far belong to the old pass, so they are flushed before the layer changes.
    flushQuads();
    g_pass = pass;
    // Every non-zero pass shares layer 1.
    setDraw2DLayer(pass == 0 ? 0 : 1);
}

void setMenuGameDrawFunction(MenuGameDrawFunction function) { g_gameDraw = function; }

namespace {

// The draw log's note of an item's own quad.
void notePlaced(const CMenuItem* item, float left, float top, float right, float bottom, float alpha) {
    // Runs for a quad that is about to be drawn; one with no alpha left is not noted, since
    // nothing of it shows.
    if (!menuDrawLogging() || alpha <= 0.0f)
        return;
    MenuItemPlaced placed;
    placed.item   = item;
    placed.left   = left;
    placed.top    = top;
    placed.right  = right;
    placed.bottom = bottom;
    menuDrawLog().items.push_back(placed);
}

}  // namespace

// Besides drawing, this advances the item's state: the alpha fade, enable wait, frame clock, grey
// scale and mouse rectangles move on here, so an extra call in a frame also runs the fades and
// animation faster. The early returns leave out the whole subtree, since children and attached
// items are drawn from further down.
void CMenuItem::Draw(const MenuDrawContext& context) {
    const float screenW = getScreenWidth();
    const float screenH = getScreenHeight();

    // 1. Off screen.
    if (context.x <= -screenW || context.x >= screenW) {
        // The offScreen flag limits the recursive clear to the first draw after the item leaves
        // the screen.
        if (!offScreen) {
            clearMouseRects(this);
            offScreen = 1;
        }
        return;
    }
    offScreen = 0;

    // 2. The draw sequence.
    drawSequence = menuDrawSequence();
    // The number is taken before the hidden tests, so a hidden item uses one up too. Items drawn
    // from inside this call get higher numbers than this one.
    setMenuDrawSequence(drawSequence + 1);

    // 3. The dragged item is drawn only as the drag image.
    const bool dragPass = (context.flags & kMenuDrawDragImage) != 0;
    if (menuDragItem() == this && !dragPass)
        return;

    // 4-5. Hidden.
    CGameAppBase* app = getGameApp();
    // With a check set, the hidden field is rewritten on each draw that gets here, and a missing
    // app counts as hidden.
    if (PlayerHiddenStateCheck != 0)
        hidden = (app == nullptr || !app->HudConditionHolds(PlayerHiddenStateCheck)) ? 1 : 0;
    if (isItemHidden(this))
        return;

    // 6. The placement point.
    MenuDrawContext c = context;
    // The cursor, a player's craft or a named anchor replaces the parent's point, tried in that
    // order. Working on the copy c lets children follow the new point. When the app can't supply a
    // craft position or an anchor, the item and its subtree are skipped.
    if (IsCursor) {
        int mx = 0, my = 0;
        getMousePosition(mx, my);
        c.x = static_cast<float>(mx);
        c.y = static_cast<float>(my);
    } else if (IsOnPlayer >= 0) {
        Vec3 at;
        if (app == nullptr || !app->GetPlayerCraftScreenPos(IsOnPlayer, at))
            return;
        c.x = at.x;
        c.y = at.y;
    } else if (!PosQuery.empty()) {
        float qx = c.x, qy = c.y;
        if (app == nullptr || !app->ResolveHudAnchor(PosQuery.c_str(), qx, qy))
            return;
        c.x = qx;
        c.y = qy;
    }

    // 7. A disabled item faded out.
    const bool disabledNow = isItemDisabled(this);
    // An item still fading has alpha above 0 and must go on, because the fade step is further
    // down. One with a non-zero DisabledAlpha never drops out here.
    if (disabledNow && alpha <= 0.0f && DisabledAlpha == 0.0f)
        return;

    // 8. The draw pass.
    const int pass = std::max(static_cast<int>(IsTopPass), context.flags & 0xff);
    int32_t childFlags = context.flags;
    if (pass != 0 && IsTopPassPropagated)
        childFlags = (childFlags & ~0xff) | pass;
    setMenuDrawPass(pass);

    // 9. A draw width from a symbol.
    if (RenderCB_DX_Dynamic != 0) {
        char value[16];
        if (symGetBufHash(RenderCB_DX_Dynamic, value, sizeof(value))) {
            // Text that isn't a number gives 0. The focused width is derived from the same number,
            // so both have to be updated together.
            const int n = std::atoi(value);
            RenderCB_DX      = n;
            drawWidth        = static_cast<float>(n);
            focusedDrawWidth = ScaleXFocused * static_cast<float>(n);
        }
    }

    // 10-11. The key button.
    setCurrentBinding(0);
    if (keyButton != 0) {
        // A held key is treated as a drag with no movement. Once it is up, the item activates if
        // lastPressFrame is exactly the previous frame, so holding the key doesn't repeat the
        // command.
        if (isKeyDown(0, keyButton)) {
            mouseDragItem(this, 0.0f, 0.0f, 0.0f, 0.0f);
        } else if (lastPressFrame + 1 == frameCounter) {
            activate(this);
        }
    }

    // 12. Scale.
    const bool  focusedNow = DisplaysAsFocused();
    const float itemScale  = effectiveScale(this);
    const float textScale  = itemScale * RenderCB_FontScale;

    // 13. The rectangle.
    MenuRect rect;
    const bool pressedNow = isItemPressed(this);
    // Disabled wins over pressed, and pressed over focused. This tests the item's own field, while
    // the fade and the text use disabledNow from isItemDisabled.
    if (disabled)
        rect = CoordsDisabled;
    else if (pressedNow)
        rect = GetStateCoords(1, textScale);
    else if (focusedNow)
        rect = GetStateCoords(2, textScale);
    else
        rect = GetStateCoords(0, textScale);

    // 14. Placement.
    MenuPlacement p;
    Place(c, c.x, c.y, rect, p);
    // Raised after Place, so the count doesn't yet include this item while it is being placed, and
    // held until Draw returns so that everything drawn from here sees it.
    AnchoredScope anchored(Anchor != 0);
    anchored.Raise();
    if (hasMouseZone && !dragPass) {
        // MouseZone is in percent of the screen, with z and w as width and height. On a 1920-wide
        // screen, x 25 and z 50 give a zone from 480 to 1440.
        const float left = MouseZone.x * 0.01f * screenW;
        const float top  = MouseZone.y * 0.01f * screenH;
        setMouseRect(this, left, top, left + MouseZone.z * 0.01f * screenW, top + MouseZone.w * 0.01f * screenH);
    }

    // 15. Pulse and blink.
    const double seconds = perfSeconds();
    float pulse = 0.0f;
    if (PulseAlpha.x != 0.0f)
        pulse = sineWave(static_cast<float>(seconds), PulseAlpha.x, PulseAlpha.y, PulseAlpha.z);
    float blink = 1.0f;
    if (BlinkAlpha.y != 0.0f) {
        // BlinkAlpha.y and w are the lengths of two phases, x and z their alpha factors. With y 2
        // and w 1 the cycle is 3 s: at 7 s the remainder 1 picks x, at 8.5 s the remainder 2.5
        // picks z.
        const double cycle = static_cast<double>(BlinkAlpha.y) + BlinkAlpha.w;
        blink = std::fmod(seconds, cycle) >= BlinkAlpha.y ? BlinkAlpha.z : BlinkAlpha.x;
    }
    // The fades multiply into blink. With a length of 2 and 0.5 left, fading out gives 0.25 and
    // fading in gives 0.75.
    if (fadeOutLength > 0.0f)
        blink *= fadeOutLeft / fadeOutLength;
    if (fadeInLength > 0.0f)
        blink *= 1.0f - fadeInLeft / fadeInLength;

    // 16. The dragged item at the cursor.
    if (IsCursor && menuDragItem() != nullptr) {
        CMenuItem* dragged = menuDragItem();
        float sx = p.sx, sy = p.sy;
        float grabX = 0.0f, grabY = 0.0f;
        menuDragGrabOffset(grabX, grabY);
        MenuDrawContext d;
        // The dragged item's own scaled X and Y and the grab offset come off the cursor point, so
        // the image hangs from where it was grabbed.
        d.x = c.x - static_cast<float>(dragged->X) * sx - grabX;
        d.y = c.y - static_cast<float>(dragged->Y) * sy - grabY;
        d.width  = p.w;
        d.height = p.h;
        // The flag gets the dragged item past the early return in step 3 and, passed on through
        // childFlags, keeps its subtree from setting mouse rectangles while it is only an image.
        d.flags  = context.flags | kMenuDrawDragImage;
        dragged->Draw(d);
    }

    // The pass scales of the own quads (also the item's draw scale).
    float passAlpha[2] = {1.0f, 1.0f};
    float passScaleX[2] = {1.0f, 1.0f};
    float passScaleY[2] = {1.0f, 1.0f};
    bool  secondPass = false;
    Vec3  colour = Color;
    if (!disabled) {
        if (focusedNow) {
            colour = ColorFocused;
            passScaleX[0] = ScaleXFocused;
            passScaleY[0] = ScaleYFocused;
            if (focusInRunning && FocusedTimeIn > 0.0f) {
                secondPass = true;
                // As the clock climbs to FocusedTimeIn, t falls from 1 to 0, fading the second
                // quad away while the scale grows from 1 to its focused value. With a time of 0.2,
                // a clock of 0.05 and ScaleXFocused 1.2, t is 0.75 and the scale 1.05.
                const float t = 1.0f - focusTransitionClock / FocusedTimeIn;
                passAlpha[1] = t;
                if (ScaleXFocused != 1.0f)
                    passScaleX[0] = passScaleX[1] = (1.0f - t) * (ScaleXFocused - 1.0f) + 1.0f;
                if (ScaleYFocused != 1.0f)
                    passScaleY[0] = passScaleY[1] = (1.0f - t) * (ScaleYFocused - 1.0f) + 1.0f;
            }
        } else if (focusOutRunning && FocusedTimeOut > 0.0f) {
            secondPass = true;
            // Here t multiplies the scale directly, so the item shrinks from its focused size back
            // to 1 as the clock reaches FocusedTimeOut.
            const float t = 1.0f - focusTransitionClock / FocusedTimeOut;
            passAlpha[1] = t;
            if (ScaleXFocused != 1.0f)
                passScaleX[0] = passScaleX[1] = (ScaleXFocused - 1.0f) * t + 1.0f;
            if (ScaleYFocused != 1.0f)
                passScaleY[0] = passScaleY[1] = (ScaleYFocused - 1.0f) * t + 1.0f;
        }
    }
    const float drawScaleX = passScaleX[0] * p.sx;
    const float drawScaleY = passScaleY[0] * p.sy;

    const bool childrenDrawn = !children.empty() && canDrawChildren(this);
    // Builds the context for both groups of children. The focused offset uses the plain placement
    // scale for those drawn before the item and includes the focus scale for those drawn after it.
    auto childContext = [&](bool firstDrawn) {
        MenuDrawContext k;
        k.x = c.x + p.lx;
        k.y = c.y + p.ly;
        if (focusedNow) {
            k.x += ChildrenOffsetWhenFocused.x * (firstDrawn ? p.sx : drawScaleX);
            k.y += ChildrenOffsetWhenFocused.y * (firstDrawn ? p.sy : drawScaleY);
        }
        k.width   = p.w;
        k.height  = p.h;
        k.offsetX = p.offsetX;
        k.offsetY = p.offsetY;
        k.flags   = childFlags;
        return k;
    };

    // 17. Children drawn before the item.
    const size_t firstDrawn = std::min(children.size(), static_cast<size_t>(std::max(0, FirstDrawnChildren)));
    // The split index is clamped to between 0 and the child count. With five children and
    // FirstDrawnChildren 2, children 0 and 1 are drawn here beneath the item, and 2 to 4 in the
    // last loop above it.
    if (childrenDrawn) {
        const MenuDrawContext k = childContext(true);
        for (size_t i = 0; i < firstDrawn && i < children.size(); ++i)
            children[i]->Draw(k);
    }

    // 18. The focus item.
    CMenuItem* focusSub = focusItem;
    Vec3 focusOffset = DrawWhenFocusedOffset;
    // With a pad in use, the pad's focus item brings its own offset, so both are swapped together.
    if (padFocusItem != nullptr && !inputUsingMouseKeyboard()) {
        focusSub    = padFocusItem;
        focusOffset = DrawWhenFocusedOffsetPad;
    }
    // Reads textEnd when called, so with order 0 the focus item follows the text end of an earlier
    // draw, while orders 1 and 2 get the one updated in step 21.
    auto drawFocusItem = [&]() {
        if (focusSub == nullptr || !focusedNow)
            return;
        MenuDrawContext k;
        k.x = (textEnd.x + focusOffset.x) * p.sx + c.x + p.lx;
        k.y = (textEnd.y + focusOffset.y) * p.sy + c.y + p.ly;
        k.width   = p.unscaledW;
        k.height  = p.unscaledH;
        k.offsetX = p.offsetX;
        k.offsetY = p.offsetY;
        k.flags   = childFlags;
        focusSub->Draw(k);
    };
    if (DrawWhenFocusedOrder == 0)
        drawFocusItem();

    // 19. Grey scale by a game condition.
    if (!DynGreyScale.empty()) {
        // Grey is set when the validation fails; without an app the item keeps its colour. The
        // material is rebuilt only when the result changes.
        const uint8_t grey = (app != nullptr && !app->CheckGameValidation(DynGreyScale.c_str())) ? 1 : 0;
        if (grey != greyScale) {
            greyScale = grey;
            UpdateMaterial();
        }
    }

    // 20. A wheel zone.
    if (ContainerOnly && WheelZone && !dragPass)
        setMouseRect(this, c.x, c.y, c.x + Coords.w * p.sx, c.y + Coords.h * p.sy);

    // 21. The item's own drawing.
    if ((texture != nullptr || material != nullptr || hasDrawFunction) && !ContainerOnly) {

        // a. The disabled fade, in fixed steps.
        if (!NoAlphaMod) {
            // The fade advances one fixed step per draw, not by elapsed time. A time of 0 jumps
            // straight to the end value, which also avoids a division by zero.
            if (disabledNow) {
                if (DisabledAlphaTimeOut == 0.0f)
                    alpha = 0.0f;
                else
                    alpha -= kMenuFixedStep / DisabledAlphaTimeOut;
                if (alpha < DisabledAlpha)
                    alpha = DisabledAlpha;
            } else if (enableWaitLeft > 0.0f) {
                // The wait after enabling runs out first; alpha stays where it is until then.
                enableWaitLeft -= kMenuFixedStep;
            } else {
                if (DisabledAlphaTimeIn == 0.0f)
                    alpha = 1.0f;
                else
                    alpha += kMenuFixedStep / DisabledAlphaTimeIn;
                if (alpha > maxAlpha)
                    alpha = maxAlpha;
            }
        }
        // b. The final alpha.
        const float finalAlpha = std::min(1.0f, std::max(0.0f, (alpha + pulse) * blink));

        // c. The own quads.
        if (!(hasDrawFunction && RenderCBExcludesDefaultRender) && texture != nullptr) {
            // Animated rectangles.
            const int frames = static_cast<int>(CoordsAnimated.size());
            if (frames > 0) {
                // A preset wins over the symbol, and the symbol over the timer. Preset and symbol
                // are limited to the last frame, so a number that is too large can't index past
                // the vector.
                int index = frameIndex;
                if (CoordsAnimationPreset >= 0) {
                    CoordsAnimationPreset = std::min(CoordsAnimationPreset, frames - 1);
                    index = CoordsAnimationPreset;
                } else if (CoordsAnimationSymHash != 0 && symGetPtrHash(CoordsAnimationSymHash) != nullptr) {
                    index = std::min(std::max(std::atoi(symGetPtrHash(CoordsAnimationSymHash)), 0), frames - 1);
                } else if (CoordsAnimationFrameTimer > 0.0f) {
                    // A whole number of fixed steps reaches the timer even
                    // when the sum of the steps falls short by a rounding.
                    frameClock += kMenuFixedStep;
                    // A loop, as one step can cover several frames: with a timer of 0.25 and a
                    // clock of 0.6 it advances two frames and keeps 0.1. The index wraps to 0
                    // after the last frame.
                    while (frameClock + 1e-5f >= CoordsAnimationFrameTimer) {
                        index = index + 1 >= frames ? 0 : index + 1;
                        frameClock -= CoordsAnimationFrameTimer;
                    }
                }
                frameIndex = index;
                // The frame replaces the state rectangle chosen in step 13. Placement is already
                // done, so this alters the texture area and not the quad's edges in p.
                Coords = CoordsAnimated[static_cast<size_t>(index)];
                rect   = Coords;
            }
            // The interpolant.
            if (hasInterpolantCommand) {
                // A nop command skips the console call, but its result symbol is still read below.
                if (!interpolantIsNop) {
                    setCurrentBinding(0);
                    consoleExecute(CoordsInterpolantCommand.c_str());
                }
                float k = 0.0f;
                if (floatSymGet(CoordsInterpolantCommandResult, k)) {
                    // Moves the texture area linearly towards the destination: x 100, a
                    // destination of 200 and k 0.25 give 125. At k 0 nothing changes, and at 1 it
                    // arrives.
                    rect.x -= k * (rect.x - CoordsInterpolatedDest.x);
                    rect.y -= k * (rect.y - CoordsInterpolatedDest.y);
                    rect.w -= k * (rect.w - CoordsInterpolatedDest.w);
                    rect.h -= k * (rect.h - CoordsInterpolatedDest.h);
                }
            }
            // A size of 0 becomes 1 so that the divisions below stay valid.
            const float texW = texture->width > 0 ? static_cast<float>(texture->width) : 1.0f;
            const float texH = texture->height > 0 ? static_cast<float>(texture->height) : 1.0f;
            const float rotation = menuItemRotation(*this, seconds);
            // The second quad is drawn only during a focus transition. Both use the same rectangle
            // and colour but their own alpha and scale, and only the first goes into the draw log.
            for (int q = 0; q < (secondPass ? 2 : 1); ++q) {
                Vec4 uv = menuQuadUv(rect, texW, texH, MirrorOnX != 0, MirrorOnY != 0);
                const float quadAlpha = passAlpha[q] * finalAlpha;
                if (StretchToFillScreen) {
                    if (TileAreaFullTexture)
                        uv = Vec4{0.0f, 0.0f, 1.0f, 1.0f};
                    // RenderBlocked stops the drawing but not the mouse rectangle below, so the
                    // item can still be hit.
                    if (!RenderBlocked) {
                        bindItemMaterial(this);
                        addQuad(Vec3{0.0f, 0.0f, 0.0f}, Vec3{screenW, screenH, 0.0f}, colour, quadAlpha, uv);
                        if (q == 0) notePlaced(this, 0.0f, 0.0f, screenW, screenH, quadAlpha);
                    }
                    if (MouseInteract && !dragPass)
                        setMouseRect(this, 0.0f, 0.0f, screenW, screenH);
                    continue;
                }
                if (tiled && TileAreaFullTexture) {
                    // Coordinates above 1 repeat the texture: a tile width of 256 on a 64-wide
                    // texture gives u up to 4. The mirroring is redone because this overwrites the
                    // swapped values from menuQuadUv.
                    uv = Vec4{0.0f, 0.0f, static_cast<float>(tileWidth) / texW, static_cast<float>(tileHeight) / texH};
                    if (MirrorOnX)
                        std::swap(uv.x, uv.z);
                    if (MirrorOnY)
                        std::swap(uv.y, uv.w);
                }
                if (!RenderBlocked) {
                    bindItemMaterial(this);
                    // Placement counts y down from the top, the quad up from the bottom. On a
                    // 1080-high screen, top 100 and bottom 300 become 980 and 780. Mouse
                    // rectangles keep the top-based values.
                    addQuadTransformed(Vec3{p.left, screenH - p.bottom, 0.0f}, Vec3{p.right, screenH - p.top, 0.0f},
                                       colour, quadAlpha, uv, rotation, passScaleX[q], passScaleY[q],
                                       ScaleXCenter, ScaleYCenter);
                    if (q == 0) notePlaced(this, p.left, p.top, p.right, p.bottom, quadAlpha);
                }
                if (MouseInteract && !dragPass)
                    setMouseRect(this, p.left, p.top, p.right, p.bottom);
            }
        }

        // d. The draw function.
        if (hasDrawFunction) {
            // Runs before the block is filled and drawn, so symbols it sets are ready for the
            // callback.
            if (!RenderCB_ConsoleSymbolGen.empty())
                consoleExecute(RenderCB_ConsoleSymbolGen.c_str());
            MenuTextBlock block;
            initItemDrawContext(block, this);
            block.scaleX = drawScaleX;
            block.scaleY = drawScaleY;
            if (focusedNow) {
                block.width  = focusedDrawWidth * drawScaleX;
                block.height = focusedDrawHeight * drawScaleY;
            } else {
                block.width  = drawWidth * drawScaleX;
                block.height = drawHeight * drawScaleY;
            }
            block.font      = RenderCB_Font;
            block.options   = RenderCB_Options;
            block.averageScale = (drawScaleX + drawScaleY) * 0.5f;
            block.textScale = RenderCB_FontScale * block.averageScale;
            block.boolArg   = RenderCB_BoolArg;
            block.floatArg  = RenderCB_FloatArg;
            block.intArg    = RenderCB_IntArg;
            block.SetSymbol(RenderCB_ConsoleSymbol.c_str());
            block.SetSymbol2(RenderCB_ConsoleSymbol2.c_str());
            copyCut(block.symbol3, sizeof(block.symbol3), RenderCB_ConsoleSymbol3);
            copyCut(block.floatSymbol, sizeof(block.floatSymbol), RenderCB_FloatSymbol);
            // A negative override means none. Otherwise it replaces the final alpha entirely,
            // including pulse, blink and fades.
            block.alpha = RenderCB_AlphaOverride >= 0.0f ? RenderCB_AlphaOverride : finalAlpha;
            block.alphaPassThrough = AlphaPassThrough;
            block.justify         = RenderCB_TextJustify;
            block.justifyVertical = RenderCB_TextJustifyVertical;
            copyCut(block.dynamicColor, sizeof(block.dynamicColor), RenderCB_DynamicColor);
            block.itemColor   = colour;
            block.specialPosX = SpecialPosX;
            block.specialPosY = SpecialPosY;
            block.flags       = RenderCB_Flags;
            std::copy(std::begin(RenderCB_YClipConfig), std::end(RenderCB_YClipConfig), block.clip);
            block.name = Name;

            float dx = 0.0f, dy = 0.0f;
            if (focusedNow) {
                // Half the growth is taken off, so focused text widens evenly to both sides: from
                // 100 to 120 wide moves it by -10.
                dx = -(focusedDrawWidth - drawWidth) / 2.0f;
                dy = -(focusedDrawHeight - drawHeight) / 2.0f;
            }
            if (focusedNow && hasFocusedTextColor)
                block.textColor = RenderCB_RGBColorFocused;
            else if (disabledNow && hasDisabledTextColor)
                block.textColor = RenderCB_RGBColorDisabled;
            else
                block.textColor = RenderCB_RGBColor;

            Vec3 textOffset = RenderCB_Offset;
            if (focusedNow && hasFocusedTextOffset)
                textOffset = RenderCB_OffsetFocused;
            // Pressed replaces the focused or plain offset, whereas the disabled offset is added
            // to whichever was chosen.
            if (pressedNow)
                textOffset = RenderCB_OffsetPressed;
            if (disabledNow) {
                textOffset.x += RenderCB_OffsetDisabled.x;
                textOffset.y += RenderCB_OffsetDisabled.y;
            }

            const float x = (textOffset.x + dx) * drawScaleX + p.offsetX + c.x + p.lx;
            const float y = (textOffset.y + dy) * drawScaleY + p.offsetY + c.y + p.ly;
            const uint32_t nameKey = nameHashNoCase(RenderCB.c_str());
            // Tries the registered callbacks by name hash first, then the game's draw function,
            // then the app. The block goes by reference because its textEnd and fittedScale are
            // read back afterwards.
            auto callDraw = [&](MenuTextBlock& b) {
                if (drawRenderCallback(nameKey, x, y, b))
                    return;
                if (g_gameDraw != nullptr)
                    g_gameDraw(RenderCB.c_str(), x, y, b);
                else if (CGameAppBase* game = getGameApp())
                    game->DrawMinimap(RenderCB.c_str(), x, y, b);
            };

            bool done = false;
            // For plain text RenderCB_Text is the text itself; for an editable item it names the
            // symbol that holds the text.
            if (TextEditableMaxLen < 1) {
                block.SetText(RenderCB_Text.c_str());
            } else {
                std::string text;
                symGet(RenderCB_Text.c_str(), text);
                // One asterisk for each byte, so the length and the caret position stay right.
                if (TextEditableMasked)
                    text.assign(text.size(), '*');
                if (focusedNow) {
                    block.justify = 0;
                    if (menuCaretOn(seconds)) {
                        // The cursor counts from the end of the text and is clamped to its length.
                        // For "hello" and 2, "hello" is drawn first and then "hel_" over it, which
                        // puts the caret under the fourth letter. At 0 the underscore is just
                        // appended and one draw is enough.
                        const int fromEnd = std::max(0, std::min(textCursor, static_cast<int>(text.size())));
                        if (fromEnd == 0) {
                            block.SetText((text + "_").c_str());
                        } else {
                            block.SetText(text.c_str());
                            callDraw(block);
                            textEnd = block.textEnd;
                            // Copied after the first draw to reuse the scale fitted to the full
                            // text; the shorter string could otherwise be fitted differently and
                            // the caret would not line up.
                            MenuTextBlock caret = block;
                            if (caret.fittedScale != 0.0f)
                                caret.textScale = caret.fittedScale;
                            std::string cut = text.substr(0, text.size() - static_cast<size_t>(fromEnd));
                            caret.SetText((cut + "_").c_str());
                            callDraw(caret);
                            done = true;
                        }
                    } else {
                        block.SetText(text.c_str());
                    }
                } else {
                    block.SetText(text.c_str());
                }
            }
            if (!done) {
                callDraw(block);
                textEnd = block.textEnd;
            }
        }
    }

    // 22. The tool-tip item.
    if (toolTipItem != nullptr && lastToolTipFrame + 1 >= static_cast<int32_t>(frameCounter) &&
        lastToolTipFrame != 0) {
        // Reached when the tool-tip was last asked for in this frame or the one before, with 0
        // meaning not at all. It sits at the mouse unless mode 1 has it placed against the item's
        // edges.
        int mx = 0, my = 0;
        getMousePosition(mx, my);
        float tx = static_cast<float>(mx), ty = static_cast<float>(my);
        if (toolTipPlacement.mode == 1)
            placeToolTip(toolTipPlacement, p.left, p.w, p.top, tx, ty);
        MenuDrawContext k;
        k.x = tx;
        k.y = ty;
        k.width   = p.w;
        k.height  = p.h;
        k.offsetX = p.offsetX;
        k.offsetY = p.offsetY;
        k.flags   = childFlags;
        toolTipItem->Draw(k);
    }

    // 23. The conditional item.
    if (conditionalItem != nullptr) {
        // The command runs on every draw that gets here and should set "_menucond" itself, since a
        // value left by an earlier command would otherwise decide.
        setCurrentBinding(0);
        consoleExecute(DrawOnConditionalCond.c_str());
        if (conditionHolds()) {
            MenuDrawContext k;
            k.x = c.x + p.lx;
            k.y = c.y + p.ly;
            k.width   = p.unscaledW;
            k.height  = p.unscaledH;
            k.offsetX = p.offsetX;
            k.offsetY = p.offsetY;
            k.flags   = childFlags;
            conditionalItem->Draw(k);
        }
    }

    // 24. The focus item before the children.
    if (DrawWhenFocusedOrder == 1)
        drawFocusItem();

    // 25-26. The rest of the children.
    if (childrenDrawn) {
        // The context is built again because this group uses the offset with the focus scale
        // included.
        const MenuDrawContext k = childContext(false);
        for (size_t i = firstDrawn; i < children.size(); ++i)
            children[i]->Draw(k);
    }

    // 28. The focus item last.
    if (DrawWhenFocusedOrder == 2)
        drawFocusItem();
    // 29. The anchored-ancestor count goes down with `anchored`.
}
