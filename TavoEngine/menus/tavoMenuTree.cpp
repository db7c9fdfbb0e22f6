/*
 * Searches the trees of menu items, changes their state and runs their console lines. Searches go
 * depth first from the roots, while hit tests go through the same trees backwards, so that what is
 * drawn last is met first. Hit tests rely on mouse rectangles stored earlier in screen pixels by
 * `setMouseRect` or `resetMouseRectTree`. Focus is one id: the lost and gained passes compare it
 * with what each item shows, then start the transitions and queue the item's lines. Drags mark an
 * item as pressed through the frame counter, move its scroll symbol and pass the mouse position to
 * its lines in symbols.
 */
#include "TavoEngine/menus/tavoMenuTree.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItemAnim.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Screen height / canvas height: menu pixel values to screen pixels.
float canvasScale() {
    // A canvas height of zero gives a scale of 1 instead of a division by zero. With a canvas of
    // 720 and a screen of 1440 the scale is 2, so 5 menu units become 10 pixels.
    const float canvas = canvasHeight();
    return canvas > 0.0f ? getScreenHeight() / canvas : 1.0f;
}

// Depth-first search of one subtree (the item included).
template <typename Match>
CMenuItem* findInTree(CMenuItem* item, const Match& match) {
    // An item is tested before its children, so when several match, an ancestor wins over its
    // descendants and an earlier child's subtree over a later one's.
    if (item == nullptr) return nullptr;
    if (match(item)) return item;
    for (CMenuItem* child : item->children)
        if (CMenuItem* found = findInTree(child, match)) return found;
    return nullptr;
}

template <typename Match>
CMenuItem* findInRoots(const MenuRoots& roots, const Match& match) {
    for (CMenuItem* root : roots)
        if (CMenuItem* found = findInTree(root, match)) return found;
    return nullptr;
}

// Runs set on the item's four companion items.
template <typename Set>
void forCompanions(CMenuItem* item, const Set& set) {
    // The four pointers are handed on unchecked, so the function passed in has to accept null.
    for (CMenuItem* sub : {item->focusItem, item->padFocusItem, item->toolTipItem, item->conditionalItem})
        set(sub);
}

bool insideMouseRect(const CMenuItem* item, float mx, float my) {
    const float* r = item->mouseRect;
    // Left and top edges count as inside, right and bottom do not. Two rectangles sharing an edge
    // therefore never both claim a point on it, and one without width or height contains nothing.
    return r[0] <= mx && mx < r[2] && r[1] <= my && my < r[3];
}

// The children of item drawn after it (true) or before it (false), in
// reverse draw order.
template <typename Visit>
CMenuItem* walkChildrenReversed(CMenuItem* item, bool drawnAfter, const Visit& visit) {
    const int count = static_cast<int>(item->children.size());
    // `FirstDrawnChildren` splits the list: that many children go before the item, the rest after
    // it. With 5 children and a value of 2, true visits indices 4, 3, 2 and false visits 1, 0.
    // Clamping keeps the indices valid when the count is negative or larger than the list.
    int first = item->FirstDrawnChildren;
    if (first < 0) first = 0;
    if (first > count) first = count;
    const int from = drawnAfter ? count - 1 : first - 1;
    const int to   = drawnAfter ? first : 0;
    for (int i = from; i >= to; --i)
        if (CMenuItem* found = visit(item->children[static_cast<size_t>(i)])) return found;
    return nullptr;
}

// One of the pass-through value names: ".cOffsetX" somewhere in the name
// (no case, "?" any character), with an optional "(number)" after it.
bool offsetWithAddend(const char* name, const char* key, float base, float& out) {
    const char* at = stristrWild(name, key);
    if (at == nullptr) return false;
    // The output is written only once the key is found, so a failed try leaves it alone. With base
    // 30, ".cOffsetX(12)" gives 42; without a closing bracket the base stands as it is.
    out = base;
    const char* open = std::strchr(at + std::strlen(key), '(');
    if (open != nullptr && std::strchr(open, ')') != nullptr)
        out += static_cast<float>(std::atof(open + 1));
    return true;
}

class MenuItemVarResolver : public CAnimVarResolver {
public:
    explicit MenuItemVarResolver(const CMenuItem* item) : item_(item) {}
    bool Resolve(const char* name, float& out) override { return menuItemAnimVar(item_, name, out); }

private:
    // Borrowed, not owned: the item has to outlive the resolver.
    const CMenuItem* item_;
};

}  // namespace

bool CMenuItem::DisplaysAsFocused() const {
    // The climb continues only through items that take over their parent's focus look. The first
    // one without that flag ends it, even if an ancestor further up is focused.
    for (const CMenuItem* at = this; at != nullptr; at = at->parent) {
        if (at->shownFocused) return true;
        if (!at->DisplayAsFocusedIfParentFocused) return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Searches

CMenuItem* findMenuItemByName(const MenuRoots& roots, const char* name) {
    if (name == nullptr) return nullptr;
    return findInRoots(roots, [name](const CMenuItem* item) { return item->Name == name; });
}

CMenuItem* findMenuItemByName(const char* name) {
    return findMenuItemByName(menuRoots(), name);
}

CMenuItem* findNamedChild(CMenuItem* item, const char* name) {
    if (item == nullptr || name == nullptr) return nullptr;
    // The item itself is not a candidate. Each child's whole subtree is searched before the next
    // child, so a deep match under the first child beats a direct match further along the list.
    for (CMenuItem* child : item->children)
        if (CMenuItem* found = findInTree(child, [name](const CMenuItem* at) { return at->Name == name; }))
            return found;
    return nullptr;
}

CMenuItem* findMenuItemByFocusId(const MenuRoots& roots, int32_t id) {
    // -1 marks the items that never take the focus; as a focus id it means
    // that no item holds it.
    if (id == -1) return nullptr;
    return findInRoots(roots, [id](const CMenuItem* item) { return item->Focus == id; });
}

CMenuItem* getFocusedMenuItem(const MenuRoots& roots) {
    return findMenuItemByFocusId(roots, getFocusId());
}

CMenuItem* getFocusedMenuItem() {
    return getFocusedMenuItem(menuRoots());
}

void collectMenuGroup(const MenuRoots& roots, const char* name, std::vector<CMenuItem*>& out) {
    if (name == nullptr) return;
    // The output list is not cleared here; a caller reusing one has to empty it first if it wants
    // this group alone.
    for (CMenuItem* root : roots)
        if (root != nullptr) root->CollectByName(name, out);
}

bool isFocusedItemEditable(const MenuRoots& roots) {
    const CMenuItem* focused = getFocusedMenuItem(roots);
    return focused != nullptr && focused->TextEditableMaxLen > 0;
}

bool isFocusedItemEditable() {
    return isFocusedItemEditable(menuRoots());
}

bool menuItemHasPressCommands(const CMenuItem* item) {
    return item != nullptr && (!item->CommandPress.empty() || !item->CommandPressAlt.empty());
}

// ---------------------------------------------------------------------------
// Recursive setters

void setMouseDisabledTree(CMenuItem* item, bool value) {
    if (item == nullptr) return;
    // Only the item and its children are marked. The focus, tool-tip and conditional companions
    // keep their own value, unlike in the fade setters.
    item->mouseDisabled = value ? 1 : 0;
    for (CMenuItem* child : item->children) setMouseDisabledTree(child, value);
}

void setHiddenTree(CMenuItem* item, bool value) {
    if (item == nullptr) return;
    item->hidden = value ? 1 : 0;
    for (CMenuItem* child : item->children) setHiddenTree(child, value);
}

void setFadeOutTree(CMenuItem* item, float seconds) {
    if (item == nullptr) return;
    // Length and time left are set together, so calling this during a fade starts it over at full
    // length.
    item->fadeOutLength = seconds;
    item->fadeOutLeft   = seconds;
    for (CMenuItem* child : item->children) setFadeOutTree(child, seconds);
    // Companions receive the same fade along with their own subtrees. No companion link may lead
    // back to an item above it, or this recursion would not end.
    forCompanions(item, [seconds](CMenuItem* sub) { setFadeOutTree(sub, seconds); });
}

void setFadeInTree(CMenuItem* item, float seconds) {
    if (item == nullptr) return;
    item->fadeInLength = seconds;
    item->fadeInLeft   = seconds;
    for (CMenuItem* child : item->children) setFadeInTree(child, seconds);
    forCompanions(item, [seconds](CMenuItem* sub) { setFadeInTree(sub, seconds); });
}

void resetMouseRectTree(CMenuItem* item) {
    if (item == nullptr) return;
    const float scale = canvasScale();
    const Vec4& e = item->MouseInteractZoneExpand;
    // The rectangle shrinks to the bare expansion values around the screen origin, dropping its
    // previous place. With no expansion it is empty, and the half-open test in `insideMouseRect`
    // then finds no point in it.
    item->mouseRect[0] = e.x * scale;
    item->mouseRect[1] = e.y * scale;
    item->mouseRect[2] = e.z * scale;
    item->mouseRect[3] = e.w * scale;
    for (CMenuItem* child : item->children) resetMouseRectTree(child);
}

// ---------------------------------------------------------------------------
// One item

void setDisabled(CMenuItem* item, bool value, bool immediate) {
    if (item == nullptr) return;
    // This part applies even if the item is already disabled, so a second call with immediate set
    // can still cut short a fade in progress.
    if (value && immediate) {
        item->disabledFadeTimer = 0.0f;
        item->alpha = 0.0f;
    }
    // The wait before enabling starts only on a real change from disabled to enabled. Enabling an
    // enabled item again does not restart it, so repeated calls do no harm.
    if ((item->disabled != 0) != value) {
        item->disabled = value ? 1 : 0;
        if (!value) item->enableWaitLeft = item->DisabledAlphaTimeInPreWait;
    }
}

void setMouseRect(CMenuItem* item, float x0, float y0, float x1, float y1) {
    if (item == nullptr) return;
    const float scale = canvasScale();
    const Vec4& e = item->MouseInteractZoneExpand;
    // The expansion is added to all four edges, in menu units scaled to pixels. To grow the zone,
    // the left and top values must therefore be negative and the right and bottom ones positive.
    item->mouseRect[0] = x0 + e.x * scale;
    item->mouseRect[1] = y0 + e.y * scale;
    item->mouseRect[2] = x1 + e.z * scale;
    item->mouseRect[3] = y1 + e.w * scale;
}

void dragGrabOffset(const CMenuItem* item, float u, float v, float& dx, float& dy) {
    // Turns fractions of the mouse rectangle into pixels from its top left corner: a width of 200
    // and a u of 0.25 give 50.
    dx = (item->mouseRect[2] - item->mouseRect[0]) * u;
    dy = (item->mouseRect[3] - item->mouseRect[1]) * v;
}

void relativeMousePos(const CMenuItem* item, float mx, float my, float& u, float& v) {
    const float* r     = item->mouseRect;
    const Vec4&  inset = item->MouseZoneInsetsForRel;    // left, right, top, bottom
    // Positions are clamped to 0..1, so a point within an inset reads as the nearest end. For a
    // rectangle from 100 to 300 with insets of 20 and 30, 150 pixels remain, and a mouse at 195
    // gives (195 - 120) / 150 = 0.5.
    const auto axis = [](float at, float from, float size) {
        if (!(size > 0.0f)) return 0.0f;                 // no width left: no position to divide by
        const float t = (at - from) / size;
        return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    };
    u = axis(mx, r[0] + inset.x, (r[2] - r[0]) - (inset.y + inset.x));
    v = axis(my, r[1] + inset.z, (r[3] - r[1]) - (inset.w + inset.z));
}

float effectiveScale(const CMenuItem* item) {
    const float s = (item->ScaleX * item->animScaleX + item->ScaleY * item->animScaleY) * 0.5f;
    if (!item->DisplaysAsFocused()) return s;
    return s * (item->ScaleXFocused * item->animScaleX + item->ScaleYFocused * item->animScaleY) * 0.5f;
}

void bindItemMaterial(CMenuItem* item) {
    if (item == nullptr || item->material == nullptr) return;
    if (item->hasAlphaTestSymbol) {
        // Quads collected so far are flushed before the alpha reference changes, since they belong
        // to the old value. The reference starts at 1 in case the symbol supplies none.
        flushQuads();
        float reference = 1.0f;
        floatSymGet(item->MatAlphaTestRefSymbol, reference);
        item->material->SetAlphaRef(reference);
    }
    item->material->Bind();
}

bool canDrawChildren(const CMenuItem* item) {
    return !(item->NoDrawChildrenOnMissingTexture && item->material == nullptr);
}

Vec3 parseItemColour(const char* text) {
    const char* t = text != nullptr ? text : "";
    // The hex form needs exactly "0x" and six digits: "0xFF8000" gives 1, about 0.502 and 0. One
    // bad digit sends the text on to the number form below.
    if (std::strlen(t) == 8 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        int digits[6];
        bool ok = true;
        for (int i = 0; i < 6 && ok; ++i) ok = hexDigitValue(t[2 + i], &digits[i]);
        if (ok)
            return Vec3{(digits[0] * 16 + digits[1]) / 255.0f, (digits[2] * 16 + digits[3]) / 255.0f,
                        (digits[4] * 16 + digits[5]) / 255.0f};
    }
    // Otherwise up to three numbers are read as red, green and blue. Missing ones stay 0, so "0.5
    // 1" has no blue, and null or empty text gives black.
    CConsoleArgs args(t);
    Vec3 out{0, 0, 0};
    float* parts[3] = {&out.x, &out.y, &out.z};
    for (int i = 0; i < 3 && i < args.tokenCount; ++i) *parts[i] = args.ArgFloat(i);
    return out;
}

int32_t itemIntArg(const CConsoleArgs& line, int token) {
    const char* text = line.Arg(token);
    if (text == nullptr || *text == '\0') return 0;
    // A literal integer is tried first, then "$name" as the value of an existing symbol. Other
    // text, including the name of an unknown symbol, counts as 0.
    if (line.ArgIsInt(token, 0)) return line.ArgInt(token);
    if (text[0] == '$' && symExists(text + 1)) return symGetInt(text + 1);
    return 0;
}

bool acceptEditChar(const CMenuItem* item, char& character, const std::string& current) {
    // The character class functions need a non-negative value, which a plain char above 127 may
    // not be.
    const unsigned char c = static_cast<unsigned char>(character);
    // The first mode set decides: code, then alphanumeric, then PIN. Code mode changes a
    // lower-case letter to upper case in the caller's variable, so the caller must store that
    // character after the call.
    if (item->TextEditableCode) {
        if (std::islower(c)) {
            character = static_cast<char>(std::toupper(c));
            return true;
        }
        if (std::isupper(c)) return true;
        // `strchr` also finds the terminating zero of its string, so the null character has to be
        // refused separately.
        return std::strchr("234567-", c) != nullptr && c != '\0';
    }
    if (item->TextEditableAlphaNumeric) return std::isalnum(c) || c == ' ' || c == '-';
    // A PIN cannot begin with 0: "0" is refused while the text is empty but accepted after "5".
    if (item->TextEditablePin) return std::isdigit(c) && !(c == '0' && current.empty());
    return true;
}

CMenuItem* redirectTarget(const MenuRoots& roots, CMenuItem* item) {
    if (item == nullptr || item->CommandRedirect.empty()) return item;
    // Just one step is followed: a redirect on the target itself is ignored, so items naming each
    // other cannot loop. If the name is not found, the item keeps its own commands.
    CMenuItem* target = findMenuItemByName(roots, item->CommandRedirect.c_str());
    return target != nullptr ? target : item;
}

CMenuItem* redirectTarget(CMenuItem* item) {
    return redirectTarget(menuRoots(), item);
}

bool arcContains(float start, float end, float heading, bool& nearEnd) {
    // Negative ends are moved up by one full turn, so they must not lie below -360, and the
    // heading is expected in the same 0 to 360 range.
    if (start < 0.0f) start += 360.0f;
    if (end < 0.0f) end += 360.0f;
    if (end > start) {
        nearEnd = heading >= (start + end) * 0.5f;
        return start <= heading && heading <= end;
    }
    nearEnd = std::fabs(heading - end) <= std::fabs(heading - start);
    // Here the arc runs through 0. From -30 to 30 becomes 330 to 30: headings 350 and 10 are
    // inside, 180 is outside because it lies below the start and above the end. Equal ends accept
    // every heading.
    return !(heading < start && heading > end);
}

float conditionalValue(const MenuSymCondValue& value) {
    // Hash 0 means that no symbol is set, which gives 0 and not the false value.
    if (value.symbol == 0) return 0.0f;
    return symIsTrueHash(value.symbol) ? value.whenTrue : value.whenFalse;
}

void initItemDrawContext(MenuTextBlock& context, CMenuItem* item) {
    // Replacing the whole block first drops what an earlier draw left in it, such as a fitted
    // scale or added flags, before the values below are set.
    context = MenuTextBlock();
    context.item         = item;
    context.scaleX       = 1.0f;
    context.scaleY       = 1.0f;
    context.textColor    = Vec3{1.0f, 1.0f, 1.0f};
    context.specialPosX  = 0.5f;
    context.specialPosY  = 0.5f;
    context.font         = 7;
    context.textScale    = 0.0f;
    context.floatArg     = 0.0f;
    context.alpha        = 0.0f;
    context.itemColor    = Vec3{0.0f, 0.0f, 0.0f};
    context.averageScale = 0.0f;
}

void destroyMenuItemRange(std::vector<CMenuItem*>& items) {
    // Each item is taken out of the range before it goes, so that lines its
    // destruction runs never meet it half destroyed.
    while (!items.empty()) {
        CMenuItem* item = items.front();
        items.erase(items.begin());
        delete item;
    }
}

// ---------------------------------------------------------------------------
// Predicates

bool isItemHidden(const CMenuItem* item) {
    // One reason is enough to hide the item. Ancestors are not consulted, apart from the parent's
    // focus further down; the hit tests cover hidden ancestors by not descending into them.
    if (item->hidden) return true;
    // A player index of -1 switches the check off, here and in the inverse check.
    if (item->HiddenCheckByLocalPlayerIndex != -1 && netServices().LocalPlayerIndex() != item->HiddenCheckByLocalPlayerIndex)
        return true;
    if (item->HiddenCheckByLocalPlayerIndexInv != -1 && netServices().LocalPlayerIndex() == item->HiddenCheckByLocalPlayerIndexInv)
        return true;
    for (uint32_t symbol : {item->HiddenCheckBySymbol, item->HiddenCheckBySymbol2}) {
        const char* value = symbol != 0 ? symGetPtrHash(symbol) : nullptr;
        if (value != nullptr && textToBool(value)) return true;
    }
    // The inverse check also needs an existing value: a symbol without one hides the item neither
    // here nor in the loop above.
    if (item->HiddenCheckBySymbolInv != 0) {
        const char* value = symGetPtrHash(item->HiddenCheckBySymbolInv);
        if (value != nullptr && !textToBool(value)) return true;
    }
    if (item->valueCheckSymbol != 0) {
        char value[32];
        if (symGetBufHash(item->valueCheckSymbol, value, sizeof(value))) {
            bool holds = false;
            // Equality compares text, so "07" differs from "7". The order checks compare integers
            // strictly: with a limit of 5, "below" hides at 4 but not at 5, and text that is no
            // number counts as 0.
            switch (item->valueCheckCompare) {
            case kMenuValueEqual:   holds = item->valueCheckText == value; break;
            case kMenuValueDiffers: holds = item->valueCheckText != value; break;
            case kMenuValueBelow:   holds = std::atoi(value) < item->valueCheckNumber; break;
            case kMenuValueAbove:   holds = std::atoi(value) > item->valueCheckNumber; break;
            default: break;
            }
            if (holds) return true;
        }
    }
    if (item->HideUnlessParentFocused && item->parent != nullptr && !item->parent->shownFocused) return true;
    // Items with none of these flags are finished here, without looking up the game or the
    // connection.
    if ((item->RenderCB_Flags & (kMenuFlagActiveGame | kMenuFlagInGameOnly | kMenuFlagNoGssConnection)) == 0)
        return false;
    const CGameAppBase* app = getGameApp();
    // Having no game object counts as having no running match, so the item is hidden; the in-game
    // check below works the same way.
    if ((item->RenderCB_Flags & kMenuFlagActiveGame) && !(app != nullptr && app->IsMatchRunning())) return true;
    if ((item->RenderCB_Flags & kMenuFlagInGameOnly) && !(app != nullptr && app->IsInMatch())) return true;
    if ((item->RenderCB_Flags & kMenuFlagNoGssConnection) && netServices().IsConnected()) return true;
    return false;
}

bool isItemDisabled(const CMenuItem* item) {
    if (item->disabled) return true;
    if (item->DisabledSym != 0 && symIsTrueHash(item->DisabledSym)) return true;
    if (item->DisabledSymInv != 0 && !symIsTrueHash(item->DisabledSymInv)) return true;
    return false;
}

bool isItemPressed(const CMenuItem* item) {
    for (const CMenuItem* at = item; at != nullptr; at = at->parent) {
        // A press counts in its own frame and the one after: pressed in frame 99, the item looks
        // pressed in 99 and 100 but not in 101. As with focus, the climb goes on only while the
        // item shares its parent's look.
        if (at->hasPressedRect && static_cast<uint64_t>(at->lastPressFrame) + 1 >= frameCounter) return true;
        if (!at->DisplayAsPressedIfParentPressed) return false;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Hit tests

CMenuItem* hitTestItem(CMenuItem* item, float mx, float my, MenuHit& hit) {
    // A hidden item takes its whole subtree out of the test. A disabled one, or one with the mouse
    // switched off, is only passed over itself, and its children can still be hit.
    if (item == nullptr || isItemHidden(item)) return nullptr;
    const auto visit = [&](CMenuItem* child) { return hitTestItem(child, mx, my, hit); };
    // Children drawn after the item lie on top and are asked first, then the item, then those
    // drawn beneath it. They are tested even when the mouse is outside the item's own rectangle.
    if (CMenuItem* found = walkChildrenReversed(item, true, visit)) return found;
    if (item->MouseInteract && !item->WheelZone && !item->mouseDisabled && !isItemDisabled(item) &&
        insideMouseRect(item, mx, my)) {
        // The hit is filled in only on success, so after a null result the caller's structure
        // holds what it held before.
        hit.item = item;
        relativeMousePos(item, mx, my, hit.u, hit.v);
        return item;
    }
    return walkChildrenReversed(item, false, visit);
}

CMenuItem* hitTestWheelZone(CMenuItem* item, float mx, float my) {
    if (item == nullptr || isItemHidden(item)) return nullptr;
    const auto visit = [&](CMenuItem* child) { return hitTestWheelZone(child, mx, my); };
    if (CMenuItem* found = walkChildrenReversed(item, true, visit)) return found;
    // Wheel zones answer only here. `hitTestItem` skips them, so a zone laid over a list does not
    // swallow the clicks meant for the items under it.
    if (item->WheelZone && !item->mouseDisabled && !isItemDisabled(item) && insideMouseRect(item, mx, my))
        return item;
    return walkChildrenReversed(item, false, visit);
}

CMenuItem* hitTestMenus(const MenuRoots& roots, float mx, float my, MenuHit& hit) {
    // Later roots are asked first. The test comes before the decrement, so the unsigned index
    // visits 2, 1, 0 for three roots and stops without wrapping.
    for (size_t i = roots.size(); i-- > 0;)
        if (CMenuItem* found = hitTestItem(roots[i], mx, my, hit)) return found;
    return nullptr;
}

CMenuItem* hitTestMenuWheelZones(const MenuRoots& roots, float mx, float my) {
    for (size_t i = roots.size(); i-- > 0;)
        if (CMenuItem* found = hitTestWheelZone(roots[i], mx, my)) return found;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Focus

void startFocusIn(CMenuItem* item) {
    if (item == nullptr) return;
    // An item with no focus-in time starts no transition of its own, but its children are still
    // visited. The clock restarts at 0, and in and out are never set running together.
    if (item->FocusedTimeIn > 0.0f) {
        item->focusInRunning       = 1;
        item->focusOutRunning      = 0;
        item->focusTransitionClock = 0.0f;
    }
    for (CMenuItem* child : item->children)
        if (child->DisplayAsFocusedIfParentFocused) startFocusIn(child);
}

void startFocusOut(CMenuItem* item) {
    if (item == nullptr) return;
    if (item->FocusedTimeOut > 0.0f) {
        item->focusOutRunning      = 1;
        item->focusInRunning       = 0;
        item->focusTransitionClock = 0.0f;
    }
    for (CMenuItem* child : item->children)
        if (child->DisplayAsFocusedIfParentFocused) startFocusOut(child);
}

void focusLostPass(CMenuItem* item, int32_t focusId) {
    if (item == nullptr) return;
    // The pass acts only where the shown state disagrees with the id, so repeating it with the
    // same id queues nothing twice. Items with Focus -1 are passed over, but their children are
    // still checked.
    if (item->Focus != -1 && item->shownFocused && item->Focus != focusId) {
        runLoseFocus(item);
        item->shownFocused = 0;
        startFocusOut(item);
    }
    for (CMenuItem* child : item->children) focusLostPass(child, focusId);
}

void focusGainedPass(CMenuItem* item, int32_t focusId) {
    if (item == nullptr) return;
    // Several items may carry the same id; each of them then runs its lines and shows the focus.
    if (item->Focus != -1 && !item->shownFocused && item->Focus == focusId) {
        runGetFocus(item, false);
        item->shownFocused = 1;
        startFocusIn(item);
    }
    for (CMenuItem* child : item->children) focusGainedPass(child, focusId);
}

void focusLostPass(CMenuItem* item) {
    focusLostPass(item, getFocusId());
}

void focusGainedPass(CMenuItem* item) {
    focusGainedPass(item, getFocusId());
}

// ---------------------------------------------------------------------------
// Command lists

void queueCommandList(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) consoleQueue(line.c_str(), 0.0f);
}

void executeCommandList(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) consoleExecute(line.c_str());
}

void runConditional(CMenuItem* item) {
    // An item without conditional lines counts as fulfilled, so the symbol is set to 1 for it.
    // Otherwise the item's own lines have to set it. Both run at once rather than being queued, so
    // the result can be read straight after.
    if (item->CommandConditional.empty())
        consoleExecute("sym set _menucond 1");
    else
        executeCommandList(item->CommandConditional);
}

void runCancel(CMenuItem* item)     { queueCommandList(item->CommandCancel); }
void runLeftButton(CMenuItem* item) { queueCommandList(item->CommandLeftButton); }
void runTopButton(CMenuItem* item)  { queueCommandList(item->CommandTopButton); }

void runToolTipActivate(CMenuItem* item, int32_t frame) {
    // The lines are queued only when the tip was not up in the previous frame: after frame 10,
    // frame 11 queues nothing but frame 12 does. This needs a call in each frame the tip shows.
    // Widening to 64 bits keeps the addition from overflowing.
    if (static_cast<int64_t>(item->lastToolTipFrame) + 1 < frame && !item->CommandActivateToolTip.empty()) {
        setCurrentBinding(0);
        queueCommandList(item->CommandActivateToolTip);
    }
    item->lastToolTipFrame = frame;
}

void runLoseFocus(CMenuItem* item) {
    setCurrentBinding(0);
    queueCommandList(item->CommandLoseFocus);
}

void runGetFocus(CMenuItem* item, bool fromParent) {
    // With nothing to run, the current binding is left alone, whereas `runLoseFocus` resets it
    // even for an empty list.
    if (item->CommandGetFocus.empty()) return;
    if (fromParent && !item->DoCommandGetFocusOnParentFocus) return;
    setCurrentBinding(0);
    queueCommandList(item->CommandGetFocus);
}

void runFocusMoveList(CMenuItem* item, const std::vector<std::string>& lines) {
    // The item's special list replaces the given lines entirely; the two are not combined.
    executeCommandList(item->CommandFocusSpecial.empty() ? lines : item->CommandFocusSpecial);
}

// ---------------------------------------------------------------------------
// Mouse press and drag

void mouseDragItem(CMenuItem* item, float u, float v, float dx, float dy) {
    // Renewing the press frame on each drag keeps `isItemPressed` true while the mouse is held.
    item->lastPressFrame = frameCounter;
    float value = 0.0f;
    if (item->ScrollbarPos != 0 && floatSymGet(item->ScrollbarPos, value)) {
        value -= dy;
        // The scroll value runs from minus the first clip value up to 0. With 300 there, a value
        // of -280 and a dy of 50 give -330, clamped to -300, and 300 is stored as the clip
        // position. The upper clamp comes last, so a negative range ends at 0.
        const float lower = -item->RenderCB_YClipConfig[0];
        if (value < lower) value = lower;
        if (value > 0.0f) value = 0.0f;
        item->RenderCB_YClipConfig[3] = -value;
        floatSymSet(item->ScrollbarPos, value);
    }
    if (item->CommandOnMouseDrag.empty()) return;
    // The symbols are set before the lines run, because the lines read the mouse position from
    // them. The pixel distances lose their fraction towards zero: 3.9 becomes 3 and -3.9 becomes
    // -3.
    symSetFloat("_MouseRelX", u);
    symSetFloat("_MouseRelY", v);
    symSetInt("_MouseRelDX", static_cast<int>(dx));
    symSetInt("_MouseRelDY", static_cast<int>(dy));
    if (item->CommandOnMouseDragRun)
        executeCommandList(item->CommandOnMouseDrag);
    else
        queueCommandList(item->CommandOnMouseDrag);
}

// ---------------------------------------------------------------------------
// Tool-tips

void placeToolTip(const MenuToolTipPlacement& placement, float x, float w, float y, float& outX, float& outY) {
    outX = x;
    outY = y;
    if (placement.mode != 1) return;
    const float screenW = getScreenWidth();
    const float screenH = getScreenHeight();
    // Margins and sizes are given for a 1920 x 1080 screen and scaled separately in each
    // direction.
    const float sx = screenW / 1920.0f;
    const float sy = screenH / 1080.0f;
    // The tip goes to the side with more room. On a 1920 wide screen with margin 10, an item at
    // 200 and 100 wide gets its tip at 310; one at 1500 with a tip 400 wide gets it at 1090. The
    // symbol tells the side: "0" right, "1" left.
    const bool  right = screenW * 0.5f > x + w * 0.5f;
    outX = right ? x + w + placement.xMargin * sx : x - (placement.xMargin + placement.sizeX) * sx;
    if (placement.modeSymbol != 0) symSetHash(placement.modeSymbol, right ? "0" : "1");
    if (placement.yMargin * sy > y) outY = placement.yMargin * sy;
    // Both limits test the original y, so the bottom one wins if both apply. At 1080 high, with
    // size 300 and margin 20, the limit is 760, and an item at 900 has its tip moved up to there.
    const float bottom = screenH - (placement.sizeY + placement.yMargin) * sy;
    if (y > bottom) outY = bottom;
}

// ---------------------------------------------------------------------------
// Animation scripts

namespace {

// The item values an animation script reads, built with the module's
// statics, before the first console line.
const CKeywordTable g_cursorKeywords({{".cOffsetX", 0}, {".cOffsetY", 1}, {".cScaleX", 2}, {".cScaleY", 3}}, -1);

}  // namespace

const CKeywordTable& menuItemCursorKeywords() { return g_cursorKeywords; }

bool menuItemAnimVar(const CMenuItem* item, const char* name, float& out) {
    if (item == nullptr || name == nullptr) return false;
    switch (menuItemCursorKeywords().ValueOfName(name)) {
        case 0: out = static_cast<float>(item->offsetX); return true;
        case 1: out = static_cast<float>(item->offsetY); return true;
        case 2: out = item->animScaleX; return true;
        case 3: out = item->animScaleY; return true;
        default: break;
    }
    // Names that are not an exact keyword are searched for an offset key inside them, which allows
    // a prefix and an addend. The scales are found only by exact name. When neither key occurs,
    // the output stays untouched.
    return offsetWithAddend(name, ".cOffsetX", static_cast<float>(item->offsetX), out) ||
           offsetWithAddend(name, ".cOffsetY", static_cast<float>(item->offsetY), out);
}

bool startMenuItemAnimScript(const char* itemName, const char* scriptName, float speed, float startTime) {
    CMenuItem* item = findMenuItemByName(itemName);
    if (item == nullptr) return false;
    // The resolver lives on the stack, so the script's item values have to be read before this
    // call returns. An unknown item name has already ended the call with false.
    MenuItemVarResolver resolver(item);
    return startAnimScript(scriptName, speed, startTime, item->animScripts, &resolver, AnimScriptHolder::menu);
}
