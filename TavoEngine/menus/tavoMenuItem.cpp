/*
 * Turns a menu record into a tree of items: the constructor reads the fields and builds the
 * sub-items and children named there by constructing further items, until a depth or count limit
 * refuses one. Symbols are expanded while reading, so order matters: arguments are saved first,
 * create commands run next, and the fields after them see what those commands set. A refresh
 * repeats the second half of the reading on items whose filter names match. Materials come from a
 * shared cache that counts holders; destruction releases them, unlinks the item from shared state
 * and then runs its unload lines.
 */
#include "TavoEngine/menus/tavoMenuItem.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/core/tavoColor.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoImmediateDraw.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/core/tavoPadButtons.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// An item's hold on its material from the menu material cache; the last
// release frees the material.
void holdMenuMaterial(CMaterial* material);
// Both are defined near the end beside the cache; the separate unnamed namespace blocks of one
// source are the same namespace, so these declarations match them.
void releaseMenuMaterial(CMaterial* material);

}  // namespace

namespace {

// ---------------------------------------------------------------------------
// State shared by every item

struct MenuItemGlobals {
    // Not owned. The item's destructor clears it, so it does not outlive the item being dragged.
    CMenuItem* dragItem       = nullptr;
    // Counts up with each item whose Focus field is -2. Only the test reset takes it back, so a
    // menu that is built again gets new ids.
    int32_t    nextFocusId    = kMenuFirstAutoFocus;
    int32_t    referenceHeight = 1080;
    // Items whose arc focus origin is set (each once).
    std::vector<CMenuItem*> arcFollowers;
};

// Created on first use, so it exists for whichever caller comes first, even one that runs during
// static initialisation.
MenuItemGlobals& globals() {
    static MenuItemGlobals g;
    return g;
}

// Unlinks a destroyed item from the arc focus links: as a follower it
// leaves the list, as an origin it is cleared from every follower.
void forgetArcFocusLinks(CMenuItem* item) {
    std::vector<CMenuItem*>& followers = globals().arcFollowers;
    if (followers.empty())
        return;
    // Compacts the list in place: `kept` never runs ahead of the read position, so no unread entry
    // is overwritten. Followers without an origin drop out too. With [A, B, C], where A follows B
    // and C follows D, destroying B clears A's origin and leaves only [C].
    size_t kept = 0;
    for (CMenuItem* follower : followers) {
        if (follower == item)
            continue;
        if (follower->arcFocusOrigin == item)
            follower->arcFocusOrigin = nullptr;
        if (follower->arcFocusOrigin != nullptr)
            followers[kept++] = follower;
    }
    followers.resize(kept);
}

// The build in progress: the records of the items being constructed (the
// enclosing ones of the item reading now), and whether the depth limit was
// reported during the outermost construction.
struct BuildState {
    // One entry for each constructor now on the stack: null until the record is found, and left
    // null when there is none. An empty list therefore means that no item is being constructed.
    std::vector<const CRecord*> records;
    bool                        limitReported = false;
    // Raised by each constructor, the outermost included, and set back to 0 when a construction
    // starts with `records` empty.
    int                         itemsBuilt    = 0;     // by the outermost construction
    bool                        countReported = false;
};

BuildState& build() {
    static BuildState b;
    return b;
}

// True when one more item may be built below the items now under
// construction; reports the first refusal of an outermost build.
bool mayNestAnother(const char* name, int32_t depth) {
    BuildState& b = build();
    if (b.records.empty()) {
        // A line added outside any construction starts a build of its own.
        b.limitReported = false;
        b.itemsBuilt    = 0;
        b.countReported = false;
    }
    // Counts siblings as well as nested items. The depth limit alone would not bound a tree that
    // is shallow but very wide.
    if (b.itemsBuilt >= kMenuItemMaxPerBuild) {
        if (!b.countReported) {
            b.countReported = true;
            CConsoleArgs line(name);
            parserError(line, "menu items of one build exceed %d at %s; the rest is left out",
                        kMenuItemMaxPerBuild, name != nullptr ? name : "");
        }
        return false;
    }
    // Two measures are needed: `depth` grows along child lines but starts again at 0 inside
    // sub-items, while the record stack grows with every enclosing construction. A chain made of
    // sub-items is caught by the stack alone.
    const bool tooDeep = depth > kMenuItemMaxDepth ||
                         static_cast<int>(b.records.size()) > kMenuItemMaxDepth;
    if (tooDeep) {
        if (!b.limitReported) {
            b.limitReported = true;
            CConsoleArgs line(name);
            parserError(line, "menu item nesting deeper than %d levels at %s; its record leads back to an enclosing item",
                        kMenuItemMaxDepth, name != nullptr ? name : "");
        }
        return false;
    }
    // Once the limit was met, a line leading back into a record under
    // construction adds nothing more (a record naming itself twice would
    // otherwise build 2^32 items before the limit stops each branch).
    if (b.limitReported && name != nullptr) {
        const CRecord* rec = findMenuObjectRecord(name);
        if (rec != nullptr && std::find(b.records.begin(), b.records.end(), rec) != b.records.end())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reading fields of a record

std::string expanded(std::string text) {
    symExpand(text, false);
    return text;
}

// Empty text gives 0, which stands for "no symbol", as with `valueCheckSymbol`.
uint32_t hashExact(const std::string& text) {
    return text.empty() ? 0u : nameHash(text.c_str());
}

// Counterpart of `hashExact` for keywords such as AutoSizing and for two symbol fields. A lookup
// has to hash the same way as the field was hashed, so the two must not be swapped.
uint32_t hashFolded(const std::string& text) {
    return text.empty() ? 0u : nameHashNoCase(text.c_str());
}

// Gives null for a null record as well as for a missing field, so the readers that go through it
// treat both as "not given".
CBaseType* field(CRecord* rec, const char* name) {
    return rec != nullptr ? rec->FindPropertyByName(name) : nullptr;
}

bool hasField(CRecord* rec, const char* name) {
    return field(rec, name) != nullptr;
}

// The text of a field (a string's value, any other type printed).
std::string readText(CRecord* rec, const char* name) {
    CBaseType* f = field(rec, name);
    if (f == nullptr)
        return std::string();
    if (auto* s = dynamic_cast<CStringType*>(f))
        return s->value;
    return f->ToString();
}

// Symbols are replaced by their values of this moment. The item keeps the resulting text until the
// field is read again, even if the symbol changes.
std::string readExpanded(CRecord* rec, const char* name) {
    return expanded(readText(rec, name));
}

// Text is expanded first, so a number may be given through a symbol. Floats are cut toward zero:
// 2.9 gives 2 and -2.9 gives -2. A present field of a type not listed here gives the fallback.
int32_t readInt(CRecord* rec, const char* name, int32_t fallback) {
    CBaseType* f = field(rec, name);
    if (f == nullptr) return fallback;
    if (auto* v = dynamic_cast<CIntType*>(f))   return v->value;
    if (auto* v = dynamic_cast<CEnumType*>(f))  return v->value;
    if (auto* v = dynamic_cast<CBoolType*>(f))  return v->value;
    if (auto* v = dynamic_cast<CUintType*>(f))  return static_cast<int32_t>(v->value);
    if (auto* v = dynamic_cast<CFloatType*>(f)) return static_cast<int32_t>(v->value);
    if (auto* v = dynamic_cast<CStringType*>(f)) return textToInt(expanded(v->value).c_str());
    return fallback;
}

// Text goes through `textToBool`, everything else through `readInt`, so a float of 0.5 is cut to 0
// and reads as off. A missing field returns the fallback as passed; otherwise the result is 0 or
// 1.
uint8_t readFlag(CRecord* rec, const char* name, uint8_t fallback) {
    CBaseType* f = field(rec, name);
    if (f == nullptr) return fallback;
    if (auto* v = dynamic_cast<CStringType*>(f)) return textToBool(expanded(v->value).c_str()) ? 1 : 0;
    return readInt(rec, name, fallback) != 0 ? 1 : 0;
}

// The caller's fallback covers a missing field only. A present field of a type that `readInt`
// cannot convert gives 0, by the inner fallback.
float readFloat(CRecord* rec, const char* name, float fallback) {
    CBaseType* f = field(rec, name);
    if (f == nullptr) return fallback;
    if (auto* v = dynamic_cast<CFloatType*>(f)) return v->value;
    if (auto* v = dynamic_cast<CStringType*>(f)) return textToFloat(expanded(v->value).c_str());
    return static_cast<float>(readInt(rec, name, 0));
}

// A vector field is taken directly and a missing one gives zeros. Any other type is read as text
// by the colour reader, whose r, g, b, a become x, y, z, w.
Vec4 readVec4(CRecord* rec, const char* name) {
    CBaseType* f = field(rec, name);
    if (auto* v = dynamic_cast<CVector4Type*>(f)) return v->value;
    if (f == nullptr) return Vec4{0, 0, 0, 0};
    const Color c = colorFromText(readExpanded(rec, name).c_str());
    return Vec4{c.r, c.g, c.b, c.a};
}

Vec3 readVec3(CRecord* rec, const char* name) {
    CBaseType* f = field(rec, name);
    if (auto* v = dynamic_cast<CVector3Type*>(f)) return v->value;
    Vec3 out{0, 0, 0};
    if (f != nullptr)
        vec3FromText(out, readExpanded(rec, name).c_str());
    return out;
}

// Up to three floats; missing ones are 0 (offset text).
Vec3 offsetFromText(const std::string& text) {
    CConsoleArgs args(text);
    Vec3 out{0, 0, 0};
    float* parts[3] = {&out.x, &out.y, &out.z};
    // The text "4 -2" gives (4, -2, 0); tokens after the third are ignored.
    for (int i = 0; i < 3 && i < args.tokenCount; ++i)
        *parts[i] = args.ArgFloat(i);
    return out;
}

// Colour text (`parseItemColour`).
Vec3 colourFromText(const std::string& text) {
    return parseItemColour(text.c_str());
}

// Borrows the colour reader for its four numbers: r and g are the corner, b the width and a the
// height.
MenuRect rectFromText(const std::string& text) {
    const Color c = colorFromText(text.c_str());
    return MenuRect{c.r, c.g, c.b, c.a};
}

MenuRect readRect(CRecord* rec, const char* name) {
    CBaseType* f = field(rec, name);
    // In a vector field z and w are the width and the height.
    if (auto* v = dynamic_cast<CVector4Type*>(f))
        return MenuRect{v->value.x, v->value.y, v->value.z, v->value.w};
    return rectFromText(readExpanded(rec, name));
}

// Every value of a multi-valued property in the record's order.
std::vector<std::string> readValues(CRecord* rec, const char* name) {
    // Stays empty for a null record, so a loop over the result simply does not run.
    std::vector<std::string> out;
    if (rec != nullptr)
        rec->GetPropertyStrings(nameHash(name), out);
    return out;
}

// The integer of a child line's position token (`itemIntArg`).
int32_t positionArg(const CConsoleArgs& args, int index) {
    return itemIntArg(args, index);
}

// Platform names of the child line's "/platform" option.
bool platformAccepted(const char* name) {
    // Only the words listed are refused, whatever their case; a word that is not in the list lets
    // the child line through.
    static const char* const kRejected[] = {"nacl", "android", "!ostrelPay", "steam", "kestoria", "plimo"};
    for (const char* rejected : kRejected)
        if (strcasecmp(name, rejected) == 0)
            return false;
    return true;
}

// Without an application object the answer is false, so "/!tutorial" lines are kept and
// "/tutorial" lines dropped.
bool isTutorialGame() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsTutorial();
}

// Numbers start at 1: number 2 sets `_Arg2_`, the name `ReadRecord` reads back into
// `savedArgs[1]`.
void setArgSymbol(int number, const char* text) {
    char symbol[32];
    std::snprintf(symbol, sizeof(symbol), "_Arg%d_", number);
    symSet(symbol, text);
}

struct FlagWord {
    const char* word;
    int32_t     bit;
};

// The words are compared with `strcasecmp`, so their capitals matter only to the reader. A new
// flag needs an entry here, or `ReadRecord` reports its word as unknown.
const FlagWord kRenderFlagWords[] = {
    {"/shadowed", kMenuFlagShadowed},           {"/nmi", kMenuFlagNmi},
    {"/useTextWidthForMIZone", kMenuFlagTextWidthMIZone},
    {"/embeddedSymCheck", kMenuFlagEmbeddedSymCheck},
    {"/withMetrics", kMenuFlagWithMetrics},     {"/outlined", kMenuFlagOutlined},
    {"/noCommaSep", kMenuFlagNoCommaSep},       {"/leftExtending", kMenuFlagLeftExtending},
    {"/mlo1", kMenuFlagMlo1},                   {"/mlo2", kMenuFlagMlo2},
    {"/outlined8x", kMenuFlagOutlined8x},       {"/activeGame", kMenuFlagActiveGame},
    {"/inGameOnly", kMenuFlagInGameOnly},       {"/noGSSConnectionOnly", kMenuFlagNoGssConnection},
    {"/allCaps", kMenuFlagAllCaps},             {"/fitX", kMenuFlagFitX},
};

}  // namespace

// ---------------------------------------------------------------------------
// Free helpers

namespace {

// Cuts the text to `size - 1` bytes so that the terminator fits: a size of 8 keeps 7 of 10
// characters. `size` must be at least 1, since `size - 1` would wrap round at 0, and `value` must
// not point into `dest`, as `memcpy` does not allow overlap.
void copyCut(char* dest, size_t size, const char* value) {
    const char*  text   = value != nullptr ? value : "";
    const size_t length = std::min(std::strlen(text), size - 1);
    std::memcpy(dest, text, length);
    dest[length] = '\0';
}

}  // namespace

// These three depend on the members being arrays; for a pointer `sizeof` would give the size of
// the pointer and cut the text there.
void MenuTextBlock::SetText(const char* value) { copyCut(text, sizeof(text), value); }
void MenuTextBlock::SetSymbol(const char* value) { copyCut(symbol, sizeof(symbol), value); }
void MenuTextBlock::SetSymbol2(const char* value) { copyCut(symbol2, sizeof(symbol2), value); }

// The result 0 means "unknown word", so no entry of the table may have the value 0.
int32_t menuRenderFlagBit(const char* word) {
    if (word == nullptr)
        return 0;
    for (const FlagWord& w : kRenderFlagWords)
        if (strcasecmp(word, w.word) == 0)
            return w.bit;
    return 0;
}

// Writes only the members whose tags occur, so the caller passes `out` with its defaults in place.
// A tag that lacks its value ends the parsing, and what was read before it stays: "/xMargin 4
// /size 200" sets the margin and leaves the size alone.
void parseToolTipPositioning(const char* text, MenuToolTipPlacement& out) {
    CConsoleArgs args(text != nullptr ? text : "");
    for (int i = 0; i < args.tokenCount; ++i) {
        if (args.ArgIs(i, "/mode")) {
            if (i + 1 >= args.tokenCount) break;
            if (args.ArgIs(i + 1, "leftright"))
                out.mode = 1;
            else
                args.UnknownArg(i + 1, "unknown ToolTipPositioning /mode value");
            ++i;
        } else if (args.ArgIs(i, "/size")) {
            if (i + 2 >= args.tokenCount) break;
            out.sizeX = args.ArgFloat(i + 1);
            out.sizeY = args.ArgFloat(i + 2);
            i += 2;
        } else if (args.ArgIs(i, "/xMargin")) {
            if (i + 1 >= args.tokenCount) break;
            // Stepping `i` inside the call passes over the value, so that the loop does not take
            // it for the next tag.
            out.xMargin = args.ArgFloat(++i);
        } else if (args.ArgIs(i, "/yMargin")) {
            if (i + 1 >= args.tokenCount) break;
            out.yMargin = args.ArgFloat(++i);
        } else if (args.ArgIs(i, "/modeSym")) {
            if (i + 1 >= args.tokenCount) break;
            out.modeSymbol = nameHash(args.Arg(++i));
            // `i` already stands on the symbol's name here, so the name that was just hashed is
            // the one set. Each parse puts the symbol back to "0".
            symSet(args.Arg(i), "0");
        } else {
            args.UnknownArg(i, "unknown ToolTipPositioning tag");
        }
    }
}

CMenuItem* menuDragItem() { return globals().dragItem; }
void setMenuDragItem(CMenuItem* item) { globals().dragItem = item; }
void forgetDragItem() { globals().dragItem = nullptr; }

// The search keeps an item that is given a second origin from being listed twice. A null origin
// clears the link but leaves the entry, which drops out the next time `forgetArcFocusLinks`
// compacts the list.
void setArcFocusOrigin(CMenuItem* item, CMenuItem* origin) {
    if (item == nullptr)
        return;
    std::vector<CMenuItem*>& followers = globals().arcFollowers;
    const bool listed = std::find(followers.begin(), followers.end(), item) != followers.end();
    item->arcFocusOrigin = origin;
    if (origin != nullptr && !listed)
        followers.push_back(item);
}

int32_t menuNextAutoFocusId() { return globals().nextFocusId; }

// Forgets the shared pointers and counters without touching the items they refer to. The material
// cache is not part of this and keeps its entries.
void menuItemsResetForTest() {
    globals() = MenuItemGlobals();
    build()   = BuildState();
}

int32_t menuReferenceHeight() { return globals().referenceHeight; }
void setMenuReferenceHeight(int32_t height) { globals().referenceHeight = height; }
// With the default reference of 1080, a screen 720 high gives 0.667 and one 2160 high gives 2. A
// reference of 0 or less gives 1 instead of being divided by.
float menuScreenScale() {
    const int32_t reference = globals().referenceHeight;
    return reference > 0 ? getScreenHeight() / static_cast<float>(reference) : 1.0f;
}

// A leading "]" is taken off and asks for flags 0 in place of the usual menu flags: "]bar" loads
// "bar" that way. An empty name and a lone "]" give null without a lookup.
CTexture* itemTexture(const char* name, bool noFallback) {
    if (name == nullptr || *name == '\0')
        return nullptr;
    if (name[0] == ']')
        return name[1] != '\0' ? getTexture(name + 1, noFallback, 0) : nullptr;
    return getTexture(name, noFallback, kMenuTextureFlags);
}

// ---------------------------------------------------------------------------
// Life cycle

CMenuItem::CMenuItem(CMenuItem* parentItem, const char* name, int32_t x, int32_t y, int32_t depth)
    : parent(parentItem), X(x), Y(y) {
    // The list is empty only for the outermost construction, so nested items add to its count and
    // share its "already reported" marks.
    BuildState& b = build();
    if (b.records.empty()) {
        b.limitReported = false;
        b.itemsBuilt    = 0;
        b.countReported = false;
    }
    ++b.itemsBuilt;
    // The null holds the place that `ReadRecord` fills once it knows the record. The entry stays
    // until all children are built, which is what lets `mayNestAnother` notice a line leading back
    // to this record.
    b.records.push_back(nullptr);
    ReadRecord(name, depth);
    b.records.pop_back();
}

// Shared pointers to the item are cleared first, then what it owns is freed, and its unload lines
// go last. Children are deleted before that point, so their unload lines come before those of
// their parent.
CMenuItem::~CMenuItem() {
    if (globals().dragItem == this)
        globals().dragItem = nullptr;
    if (gameUi().hoverItem == this)
        gameUi().hoverItem = nullptr;
    forgetArcFocusLinks(this);
    // A child's destructor does not take the child out of this list, so deleting during the loop
    // is allowed. Code that deletes a single child has to remove it from the list itself.
    for (CMenuItem* child : children)
        delete child;
    children.clear();
    for (CAnimScript*& script : animScripts)
        destroyAnimScript(script);
    animScripts.clear();
    // Sub-items are owned through their own pointers and are not in `children`. Deleting null does
    // nothing, so unset ones need no test.
    for (CMenuItem** sub : {&focusItem, &padFocusItem, &toolTipItem, &conditionalItem}) {
        delete *sub;
        *sub = nullptr;
    }
    releaseMenuMaterial(material);
    material = nullptr;
    // Binding 0 is made current before the unload lines below are queued and run, replacing
    // whichever binding was current until now.
    setCurrentBinding(0);
    for (const std::string& line : unloadQueueLines)
        consoleQueue(line.c_str(), 0.0f, nullptr, 0, unloadOrigin);
    for (const std::string& line : unloadRunLines)
        consoleExecute(line.c_str(), nullptr, unloadOrigin);
}

// Visits the item, then its children depth first, and appends to `out` without clearing it. The
// comparison is exact, case included. Sub-items such as the tool-tip are not searched.
void CMenuItem::CollectByName(const char* name, std::vector<CMenuItem*>& out) {
    if (name == nullptr)
        return;
    if (Name == name)
        out.push_back(this);
    for (CMenuItem* child : children)
        child->CollectByName(name, out);
}

// ---------------------------------------------------------------------------
// Reading the record

void CMenuItem::PublishArgs() const {
    // The `_ArgN_` symbols are shared by all items and the words of a child line overwrite them,
    // so an item puts its own copies back before its lines are expanded again.
    for (size_t i = 0; i < savedArgs.size(); ++i)
        setArgSymbol(static_cast<int>(i) + 1, savedArgs[i].c_str());
}

// The lines are taken from the record each time, so a refresh runs them again. They may set
// symbols that the fields read afterwards expand.
void CMenuItem::RunCreateCommands() {
    for (const std::string& value : readValues(record, "CommandOnCreate")) {
        const std::string line = ExpandCommandText(value);
        if (!line.empty())
            consoleExecute(line.c_str(), nullptr, consoleCurrentOrigin());
    }
}

// A leading ">" asks for expansion at reading time and is taken off; any other text is kept as
// written, symbols included.
std::string CMenuItem::ExpandCommandText(const std::string& text) {
    if (text.empty() || text[0] != '>')
        return text;
    return expanded(text.substr(1));
}

// Appends without clearing, so a caller that reads a list again has to clear it first. Lines that
// come out empty are dropped. The result tells whether the property exists, and so is true even
// when nothing was added.
bool CMenuItem::ReadCommandList(CRecord* source, const char* property, std::vector<std::string>& list) {
    if (!hasField(source, property))
        return false;
    for (const std::string& value : readValues(source, property)) {
        std::string line = ExpandCommandText(value);
        if (!line.empty())
            list.push_back(std::move(line));
    }
    return true;
}

// Meant to run once per item, from the constructor: the command lists and children are appended,
// so a second call would double them. A name without a record leaves the item at its defaults,
// with no children.
void CMenuItem::ReadRecord(const char* name, int32_t depth) {
    // 1. The record.
    record = findMenuObjectRecord(name);
    if (record == nullptr)
        return;
    CRecord* const rec = record;
    // Fills the place the constructor pushed, before any child line is read.
    if (!build().records.empty())
        build().records.back() = rec;

    // 2. Saved arguments.
    const int32_t argCount = readInt(rec, "SaveArgs", 0);
    // With SaveArgs 2, the values of `_Arg1_` and `_Arg2_` become `savedArgs[0]` and
    // `savedArgs[1]`. This has to come before the create commands and the child lines, both of
    // which may change the symbols.
    for (int32_t i = 1; i <= argCount; ++i) {
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "_Arg%d_", i);
        std::string value;
        symGet(symbol, value);
        savedArgs.push_back(value);
    }

    // 3. Create commands.
    RunCreateCommands();

    // 4-6.
    activateButton = padButtonFromName(readText(rec, "CommandActivate_InputSource").c_str());
    cancelButton   = padButtonFromName(readText(rec, "CommandCancel_InputSource").c_str());
    AutoSizing     = hashFolded(readExpanded(rec, "AutoSizing"));
    Name           = readText(rec, "Name");
    FilterName     = readExpanded(rec, "FilterName");
    FilterName2    = readExpanded(rec, "FilterName2");

    // 7.
    FocusedTimeIn            = readFloat(rec, "FocusedTimeIn", 0.0f);
    FocusedTimeOut           = readFloat(rec, "FocusedTimeOut", 0.0f);
    ScaleXFocused            = readFloat(rec, "ScaleXFocused", 1.0f);
    ScaleYFocused            = readFloat(rec, "ScaleYFocused", 1.0f);
    ScaleXCenter             = readFloat(rec, "ScaleXCenter", 0.5f);
    ScaleYCenter             = readFloat(rec, "ScaleYCenter", 0.5f);
    DefaultRotation          = readFloat(rec, "DefaultRotation", 0.0f);
    NeverUnload              = readFlag(rec, "NeverUnload", 0);
    ContainerOnly            = readFlag(rec, "ContainerOnly", 0);
    WheelZone                = readFlag(rec, "WheelZone", 0);
    IsCursor                 = readFlag(rec, "IsCursor", 0);
    // Read as a number and not as a flag, so values above 1 survive; the cast keeps only the low
    // eight bits.
    IsTopPass                = static_cast<uint8_t>(readInt(rec, "IsTopPass", 0));
    IsTopPassPropagated      = readFlag(rec, "IsTopPassPropagated", 0);
    IsSliderControl          = readFlag(rec, "IsSliderControl", 0);
    PlayerHiddenStateCheck   = readInt(rec, "PlayerHiddenStateCheck", 0);
    StretchToFillScreen      = readFlag(rec, "StretchToFillScreen", 0);
    Focus                    = readInt(rec, "Focus", -1);
    FocusChangeOnStick       = readFlag(rec, "FocusChangeOnStick", 1);
    FocusChangeOnDPad        = readFlag(rec, "FocusChangeOnDPad", 1);
    Layer                    = readInt(rec, "Layer", 0);
    MouseInteract            = readFlag(rec, "MouseInteract", 0);
    MouseInteractClickToFocus       = readFlag(rec, "MouseInteractClickToFocus", 0);
    MouseInteractClickAwayToUnfocus = readFlag(rec, "MouseInteractClickAwayToUnfocus", 0);
    MouseInteractZoneExpand  = readVec4(rec, "MouseInteractZoneExpand");
    DefaultKeyboardControl   = readFlag(rec, "DefaultKeyboardControl", 0);
    MouseZone                = readVec4(rec, "MouseZone");
    MouseZoneInsetsForRel    = readVec4(rec, "MouseZoneInsetsForRel");

    // 8-9.
    ScrollbarPos = hashFolded(readExpanded(rec, "ScrollbarPos"));
    PosQuery     = readExpanded(rec, "PosQuery");
    // The insets are turned into screen pixels once, here: at a scale of 0.667 an inset of 30
    // becomes 20. `MouseZone` is left as the record gives it.
    const float scale = menuScreenScale();
    MouseZoneInsetsForRel.x *= scale;
    MouseZoneInsetsForRel.y *= scale;
    MouseZoneInsetsForRel.z *= scale;
    MouseZoneInsetsForRel.w *= scale;

    // 10-12.
    HiddenCheckBySymbol    = hashExact(readExpanded(rec, "HiddenCheckBySymbol"));
    HiddenCheckBySymbol2   = hashExact(readExpanded(rec, "HiddenCheckBySymbol2"));
    HiddenCheckBySymbolInv = hashExact(readExpanded(rec, "HiddenCheckBySymbolInv"));
    // One non-zero component is enough to make this a mouse zone, and it turns mouse input on even
    // when the record's MouseInteract says 0.
    if (MouseZone.x != 0.0f || MouseZone.y != 0.0f || MouseZone.z != 0.0f || MouseZone.w != 0.0f) {
        MouseInteract = 1;
        hasMouseZone  = 1;
    }
    // -2 asks for an automatic id, and moving the counter on gives the next such item a different
    // one. The default of -1 is left alone.
    if (Focus == -2)
        Focus = globals().nextFocusId++;

    // 13.
    FocusUp    = readInt(rec, "FocusUp", -1);
    FocusDown  = readInt(rec, "FocusDown", -1);
    FocusLeft  = readInt(rec, "FocusLeft", -1);
    FocusRight = readInt(rec, "FocusRight", -1);
    FocusRadedaArcStart = readFloat(rec, "FocusRadedaArcStart", 0.0f);
    {
        CConsoleArgs sizes(readText(rec, "FocusRadedaArcSizes"));
        for (int i = 0; i < sizes.tokenCount; ++i)
            FocusRadedaArcSizes.push_back(sizes.ArgFloat(i));
    }
    FocusRadedaTargetText = readText(rec, "FocusRadedaTargetIDs");
    FocusRadedaStepsOnDisabled = readInt(rec, "FocusRadedaStepsOnDisabled", 4);
    FocusSticky = readFlag(rec, "FocusSticky", 0);

    // 14.
    PulseAlpha  = readVec3(rec, "PulseAlpha");
    BlinkAlpha  = readVec4(rec, "BlinkAlpha");
    Anchor      = readInt(rec, "Anchor", 0);
    AnchorFix   = readInt(rec, "AnchorFix", 0);
    MirrorOnX   = readFlag(rec, "MirrorOnX", 0);
    MirrorOnY   = readFlag(rec, "MirrorOnY", 0);
    RotationPeriod = readFloat(rec, "RotationPeriod", 0.0f);
    NoAlphaMod  = readFlag(rec, "NoAlphaMod", 0);
    DisabledAlphaTimeOut       = readFloat(rec, "DisabledAlphaTimeOut", 0.35f);
    DisabledAlphaTimeIn        = readFloat(rec, "DisabledAlphaTimeIn", 0.1f);
    DisabledAlphaTimeInPreWait = readFloat(rec, "DisabledAlphaTimeInPreWait", 0.0f);
    DisplayAsFocusedIfParentFocused = readFlag(rec, "DisplayAsFocusedIfParentFocused", 0);
    DisplayAsPressedIfParentPressed = readFlag(rec, "DisplayAsPressedIfParentPressed", 0);
    HideUnlessParentFocused         = readFlag(rec, "HideUnlessParentFocused", 0);

    // 15-16.
    ScaleX = textToFloat(readExpanded(rec, "ScaleX").c_str());
    // Both scales have to be known before `ReadDynamicProperties` runs, because it multiplies them
    // with the texture rectangle when the record gives no draw size.
    ScaleY = textToFloat(readExpanded(rec, "ScaleY").c_str());
    RenderOffsetSym       = hashExact(readExpanded(rec, "RenderOffsetSym"));
    MatAlphaTestRefSymbol = hashFolded(readExpanded(rec, "MatAlphaTestRefSymbol"));
    {
        // The flag separates "no command given" from a command that expands to nothing. "NOP" is
        // compared exactly, case included, and after expansion, so a symbol can supply it.
        const std::string command = readText(rec, "CoordsInterpolantCommand");
        if (!command.empty()) {
            CoordsInterpolantCommand = expanded(command);
            hasInterpolantCommand    = 1;
            interpolantIsNop         = CoordsInterpolantCommand == "NOP" ? 1 : 0;
        }
    }
    CoordsInterpolantCommandResult = hashFolded(readExpanded(rec, "CoordsInterpolantCommandResult"));

    // 17.
    RenderCB        = readExpanded(rec, "RenderCB");
    hasDrawFunction = RenderCB.empty() ? 0 : 1;
    RenderCBExcludesDefaultRender = readFlag(rec, "RenderCBExcludesDefaultRender", 1);
    RenderBlocked   = readFlag(rec, "RenderBlocked", 0);
    RenderCB_Font   = readInt(rec, "RenderCB_Font", 0);

    // 18. The words of the options the item reads itself.
    RenderCB_Options = readText(rec, "RenderCB_Options");
    if (!RenderCB_Options.empty()) {
        CConsoleArgs options(RenderCB_Options);
        // Words are read in pairs of option and value. A last word without a value is left out,
        // and an unknown option is passed over together with its value; a lone word in the middle
        // would shift all the pairs after it.
        for (int i = 0; i + 1 < options.tokenCount; i += 2) {
            if (options.ArgIs(i, "/autoscroll")) {
                autoScrollSpeed = options.ArgFloat(i + 1);
                // The speed is scaled as it is read: 40 becomes 90 with "480p" set and 60 with
                // "720p" set, and with both the factors multiply. Later changes of these symbols
                // do not reach the stored speed.
                if (symExists("480p") && symGetInt("480p") != 0)
                    autoScrollSpeed *= 2.25f;
                if (symExists("720p") && symGetInt("720p") != 0)
                    autoScrollSpeed *= 1.5f;
            } else if (options.ArgIs(i, "/autoScrollWait")) {
                // The wait before the automatic scroll starts; the time
                // waited so far starts at 0.
                autoScrollWait = options.ArgFloat(i + 1);
            } else if (options.ArgIs(i, "/cache")) {
                cachedTextBlock = nameHashNoCase(options.Arg(i + 1));
            } else if (options.ArgIs(i, "/stickscroll")) {
                stickScroll = options.ArgBool(i + 1) ? 1 : 0;
            } else if (options.ArgIs(i, "/onEnd")) {
                endOfScrollCommand = options.Arg(i + 1);
            }
        }
    }

    // 19.
    {
        CConsoleArgs flags(readExpanded(rec, "RenderCB_Flags"));
        for (int i = 0; i < flags.tokenCount; ++i) {
            // The bits are combined with or, so order and repeats do not matter. An unknown word
            // is reported and the others still take effect.
            const int32_t bit = menuRenderFlagBit(flags.Arg(i));
            if (bit != 0)
                RenderCB_Flags |= bit;
            else
                flags.UnknownArg(i, "unknown RenderCB_Flag value");
        }
    }

    // 20.
    RenderCB_FontScale = textToFloat(readExpanded(rec, "RenderCB_FontScale").c_str());
    RenderCB_BoolArg   = readFlag(rec, "RenderCB_BoolArg", 0);
    RenderCB_FloatArg  = readFloat(rec, "RenderCB_FloatArg", 1.0f);
    TextEditableMaxLen = readInt(rec, "TextEditableMaxLen", 0);
    TextEditableMasked = readFlag(rec, "TextEditableMasked", 0);
    TextEditableCode   = readFlag(rec, "TextEditableCode", 0);
    TextEditableProfanityFiltered = readFlag(rec, "TextEditableProfanityFiltered", 0);
    TextEditableAlphaNumeric      = readFlag(rec, "TextEditableAlphaNumeric", 0);
    TextEditablePin    = readFlag(rec, "TextEditablePin", 0);
    RenderCB_ConsoleSymbolGen = ExpandCommandText(readText(rec, "RenderCB_ConsoleSymbolGen"));
    RenderCB_TextJustify         = readInt(rec, "RenderCB_TextJustify", 0);
    RenderCB_TextJustifyVertical = readInt(rec, "RenderCB_TextJustifyVertical", 0);

    // 21.
    {
        // These values are written for a screen 720 high and do not use the menu reference height:
        // on a screen 1080 high the factor is 1.5 and 100 becomes 150.
        const Vec4 clip = readVec4(rec, "RenderCB_YClipConfig");
        const float clipScale = getScreenHeight() / 720.0f;
        RenderCB_YClipConfig[0] = clip.x * clipScale;
        RenderCB_YClipConfig[1] = clip.y * clipScale;
        RenderCB_YClipConfig[2] = clip.z * clipScale;
        RenderCB_YClipConfig[3] = clip.w * clipScale;
    }

    // 22.
    RenderCB_Offset = offsetFromText(readExpanded(rec, "RenderCB_Offset"));
    {
        // The focused offset needs a flag because "0 0 0" is a valid choice and must differ from
        // "not given". The pressed and disabled offsets have none and simply keep their value when
        // the record is silent.
        const std::string focused = readExpanded(rec, "RenderCB_OffsetFocused");
        if (!focused.empty()) {
            RenderCB_OffsetFocused = offsetFromText(focused);
            hasFocusedTextOffset   = 1;
        }
        const std::string pressed = readExpanded(rec, "RenderCB_OffsetPressed");
        if (!pressed.empty())
            RenderCB_OffsetPressed = offsetFromText(pressed);
        const std::string disabledOffset = readExpanded(rec, "RenderCB_OffsetDisabled");
        if (!disabledOffset.empty())
            RenderCB_OffsetDisabled = offsetFromText(disabledOffset);
    }

    // 23-24. Sub-items (each counts as one level of nesting).
    DrawWhenFocusedOrder = readInt(rec, "DrawWhenFocusedOrder", 2);
    {
        // A refused sub-item leaves its pointer null and the remaining fields are still read. The
        // sub-items are placed at 0, 0; their offsets are kept in this item.
        const std::string focusName = readText(rec, "DrawWhenFocused");
        if (!focusName.empty() && mayNestAnother(focusName.c_str(), depth + 1))
            focusItem = new CMenuItem(this, focusName.c_str(), 0, 0, 0);
        DrawWhenFocusedOffset = readVec3(rec, "DrawWhenFocusedOffset");
        const std::string padName = readText(rec, "DrawWhenFocusedPad");
        if (!padName.empty() && mayNestAnother(padName.c_str(), depth + 1))
            padFocusItem = new CMenuItem(this, padName.c_str(), 0, 0, 0);
        DrawWhenFocusedOffsetPad  = readVec3(rec, "DrawWhenFocusedOffsetPad");
        ChildrenOffsetWhenFocused = readVec3(rec, "ChildrenOffsetWhenFocused");
        const std::string conditionalName = readText(rec, "DrawOnConditional");
        // The name "[NA]" switches off the condition together with the item, while an empty name
        // builds no item but still reads the condition.
        if (conditionalName != "[NA]") {
            if (!conditionalName.empty() && mayNestAnother(conditionalName.c_str(), depth + 1))
                conditionalItem = new CMenuItem(this, conditionalName.c_str(), 0, 0, 0);
            DrawOnConditionalCond = readText(rec, "DrawOnConditionalCond");
        }
    }

    // 25.
    {
        // Exactly two numbers make the item tiled: "64 32" gives tiles 64 wide and 32 high. With
        // any other count the tile fields keep their values.
        CConsoleArgs tile(readText(rec, "TileArea"));
        if (tile.tokenCount == 2) {
            tiled      = 1;
            tileWidth  = tile.ArgInt(0);
            tileHeight = tile.ArgInt(1);
        }
        TileAreaFullTexture = readFlag(rec, "TileAreaFullTexture", 1);
        TileAreaYSym        = hashExact(readExpanded(rec, "TileAreaYSym"));
    }

    // 26.
    ReadDynamicProperties(rec, false);

    // 27-28.
    for (const std::string& frame : readValues(rec, "CoordsAnimated"))
        if (!frame.empty())
            CoordsAnimated.push_back(rectFromText(frame));
    CoordsAnimationFrameTimer = readFloat(rec, "CoordsAnimationFrameTimer", 0.0f);
    // These three are stored as raw text: they bypass `ExpandCommandText`, so a leading ">" would
    // stay in the line.
    CommandTabCycle       = readText(rec, "CommandTabCycle");
    CommandTabCycleRev    = readText(rec, "CommandTabCycleRev");
    CommandOnKeyboardEdit = readText(rec, "CommandOnKeyboardEdit");

    // 29.
    ReadCommandList(rec, "CommandEnterKey", CommandEnterKey);
    // A refresh does not reread the lists of this block. `CommandGetFocus` is missing here because
    // `ReadDynamicProperties` reads it.
    ReadCommandList(rec, "CommandPress", CommandPress);
    ReadCommandList(rec, "CommandPressAlt", CommandPressAlt);
    ReadCommandList(rec, "CommandConditional", CommandConditional);
    ReadCommandList(rec, "CommandFailed", CommandFailed);
    ReadCommandList(rec, "CommandCancel", CommandCancel);
    ReadCommandList(rec, "CommandActivateToolTip", CommandActivateToolTip);
    ReadCommandList(rec, "CommandLoseFocus", CommandLoseFocus);
    ReadCommandList(rec, "CommandFocusUp", CommandFocusUp);
    ReadCommandList(rec, "CommandFocusDown", CommandFocusDown);
    ReadCommandList(rec, "CommandFocusLeft", CommandFocusLeft);
    ReadCommandList(rec, "CommandFocusRight", CommandFocusRight);
    ReadCommandList(rec, "CommandTopButton", CommandTopButton);
    ReadCommandList(rec, "CommandLeftButton", CommandLeftButton);
    ReadCommandList(rec, "CommandFocusSpecial", CommandFocusSpecial);
    ReadCommandList(rec, "CommandOnMouseDrag", CommandOnMouseDrag);

    // 30.
    DoCommandGetFocusOnParentFocus = readFlag(rec, "DoCommandGetFocusOnParentFocus", 0);
    FirstDrawnChildren    = readInt(rec, "FirstDrawnChildren", 0);
    CommandOnMouseDragRun = readFlag(rec, "CommandOnMouseDragRun", 0);

    // 31. Children.
    for (const std::string& line : readValues(rec, "Child")) {
        if (line.empty())
            continue;
        // Each line is expanded only when its turn comes, so a symbol set by an earlier "/cmd"
        // line or by an earlier child's create commands already counts. Expanding all lines
        // beforehand would lose that.
        AddChildFromLine(expanded(line).c_str(), depth + 1);
    }
}

// The part of the reading that a refresh repeats. With `keepState` the hidden flag,
// `DisabledAlpha`, `alpha` and the disabled state stay as they are now, and the rest is read anew.
// It relies on values `ReadRecord` stored earlier, among them the scales, `AutoSizing`,
// `ContainerOnly` and the enable wait.
void CMenuItem::ReadDynamicProperties(CRecord* source, bool keepState) {
    CRecord* const rec = source;

    // 1. The material held so far is let go once the new one is held, so a
    // re-read that asks for the same one keeps it.
    CMaterial* const heldBefore = material;
    material = nullptr;
    baseMaterial = nullptr;
    texture = nullptr;
    texture2 = nullptr;
    // The tool-tip item is replaced by every read, unlike the sub-items built in `ReadRecord`. A
    // pointer to it kept elsewhere does not survive a refresh.
    delete toolTipItem;
    toolTipItem = nullptr;

    // 2. The value check: split at the first "=", else "!", else "<", else ">".
    valueCheckSymbol = 0;
    valueCheckCompare = kMenuValueEqual;
    valueCheckText.clear();
    valueCheckNumber = 0;
    {
        // The signs are tried in array order and not by position: "a<b=3" splits at "=" into "a<b"
        // and "3". "score>10" gives the symbol score and the number 10; for "=" and "!" the number
        // stays 0 and the text counts. Spaces are not trimmed here. The index is stored as the
        // comparison, so the array has to keep the order of the `kMenuValue` constants.
        const std::string check = readExpanded(rec, "HiddenCheckBySymbolValue");
        const char signs[] = {'=', '!', '<', '>'};
        for (int compare = 0; compare < 4; ++compare) {
            const size_t at = check.find(signs[compare]);
            if (at == std::string::npos)
                continue;
            valueCheckSymbol  = hashExact(check.substr(0, at));
            valueCheckCompare = compare;
            valueCheckText    = check.substr(at + 1);
            if (compare == kMenuValueBelow || compare == kMenuValueAbove)
                valueCheckNumber = textToInt(valueCheckText.c_str());
            break;
        }
    }

    // 3-6.
    SpecialPosX = readFloat(rec, "SpecialPosX", 0.5f);
    SpecialPosY = readFloat(rec, "SpecialPosY", 0.5f);
    {
        const std::string toolTipName = readExpanded(rec, "DrawForToolTip");
        // No depth is passed to this method, so the number of records under construction is used.
        // In a refresh outside any construction that is 0, and the tool-tip starts a build with
        // counters of its own.
        if (!toolTipName.empty() && mayNestAnother(toolTipName.c_str(), static_cast<int32_t>(build().records.size()))) {
            toolTipItem = new CMenuItem(this, toolTipName.c_str(), 0, 0, 0);
            setDisabledTree(toolTipItem, false, false);
        }
    }
    // Back to the defaults first, because the parser writes only the members whose tags occur;
    // otherwise a tag that is gone would keep its old effect after a refresh.
    toolTipPlacement = MenuToolTipPlacement();
    parseToolTipPositioning(readExpanded(rec, "DrawForToolTipPositioning").c_str(), toolTipPlacement);
    ToolTipDelayTime = readFloat(rec, "ToolTipDelayTime", 0.6f);
    DragSource = readExpanded(rec, "DragSource");
    DragTarget = readExpanded(rec, "DragTarget");

    // 7-10.
    {
        // -1 stands for "no check". The text is tested for being empty before it is converted, so
        // that a missing field is not confused with a written 0.
        const std::string local = readExpanded(rec, "HiddenCheckByLocalPlayerIndex");
        HiddenCheckByLocalPlayerIndex = local.empty() ? -1 : textToInt(local.c_str());
        const std::string localInv = readExpanded(rec, "HiddenCheckByLocalPlayerIndexInv");
        HiddenCheckByLocalPlayerIndexInv = localInv.empty() ? -1 : textToInt(localInv.c_str());
    }
    RenderCB_IntArg = textToInt(readExpanded(rec, "RenderCB_IntArg").c_str());
    RenderOffsetX   = textToFloat(readExpanded(rec, "RenderOffsetX").c_str());
    RenderOffsetY   = textToFloat(readExpanded(rec, "RenderOffsetY").c_str());
    // Takes a symbol name and two numbers: "wide 12 0" gives 12 when the condition is true and 0
    // when it is false. Any other number of tokens changes nothing.
    for (auto pair : {std::make_pair("SymCondRenderOffsetX", &SymCondRenderOffsetX),
                      std::make_pair("SymCondRenderOffsetY", &SymCondRenderOffsetY)}) {
        CConsoleArgs cond(readExpanded(rec, pair.first));
        if (cond.tokenCount == 3) {
            pair.second->symbol    = nameHash(cond.Arg(0));
            pair.second->whenTrue  = cond.ArgFloat(1);
            pair.second->whenFalse = cond.ArgFloat(2);
        }
    }
    IsOnPlayer = textToInt(readExpanded(rec, "IsOnPlayer").c_str());

    // 11.
    if (!keepState) {
        hidden        = textToBool(readExpanded(rec, "Hidden").c_str()) ? 1 : 0;
        DisabledAlpha = textToFloat(readExpanded(rec, "DisabledAlpha").c_str());
    }

    // 12.
    OkToThrowNullFocus = readFlag(rec, "OkToThrowNullFocus", 1);
    const std::string materialName = readExpanded(rec, "Material");
    NoDrawOnMissingTexture         = readFlag(rec, "NoDrawOnMissingTexture", 0);
    NoDrawChildrenOnMissingTexture = readFlag(rec, "NoDrawChildrenOnMissingTexture", 0);
    std::string textureName    = readText(rec, "Texture");
    std::string textureAltName = readText(rec, "TextureAlt");
    std::string texture2Name   = readText(rec, "Texture2");
    // The texture names are expanded with the second argument true, whereas `readExpanded` passes
    // false, so they must not be moved over to that helper.
    symExpand(textureName, true);
    symExpand(textureAltName, true);
    symExpand(texture2Name, true);

    // 13-14.
    RenderCB_Text           = readExpanded(rec, "RenderCB_Text");
    RenderCB_ConsoleSymbol  = readExpanded(rec, "RenderCB_ConsoleSymbol");
    RenderCB_ConsoleSymbol2 = readExpanded(rec, "RenderCB_ConsoleSymbol2");
    RenderCB_ConsoleSymbol3 = readExpanded(rec, "RenderCB_ConsoleSymbol3");
    RenderCB_FloatSymbol    = readExpanded(rec, "RenderCB_FloatSymbol");
    RenderCB_AlphaOverride  = readFloat(rec, "RenderCB_AlphaOverride", -1.0f);
    CommandRedirect         = readExpanded(rec, "CommandRedirect");
    if (!keepState)
        alpha = textToFloat(readExpanded(rec, "Alpha").c_str());

    // 15-17.
    Color        = colourFromText(readExpanded(rec, "Color"));
    ColorFocused = colourFromText(readExpanded(rec, "ColorFocused"));
    RenderCB_DynamicColor = readExpanded(rec, "RenderCB_DynamicColor");
    // White again on every read, and then overwritten if the record has a colour. The focused and
    // disabled colours have no such default and use a flag to say that they were given.
    RenderCB_RGBColor = Vec3{1.0f, 1.0f, 1.0f};
    {
        const std::string rgb = readExpanded(rec, "RenderCB_RGBColor");
        if (!rgb.empty())
            RenderCB_RGBColor = colourFromText(rgb);
        const std::string rgbFocused = readExpanded(rec, "RenderCB_RGBColorFocused");
        if (!rgbFocused.empty()) {
            RenderCB_RGBColorFocused = colourFromText(rgbFocused);
            hasFocusedTextColor      = 1;
        }
        const std::string rgbDisabled = readExpanded(rec, "RenderCB_RGBColorDisabled");
        if (!rgbDisabled.empty()) {
            RenderCB_RGBColorDisabled = colourFromText(rgbDisabled);
            hasDisabledTextColor      = 1;
        }
    }
    DynGreyScale = readExpanded(rec, "DynGreyScale");
    ToolTip      = readExpanded(rec, "ToolTip");
    {
        const std::string grey = readExpanded(rec, "DrawGreyScale");
        greyScale = !grey.empty() && textToBool(grey.c_str()) ? 1 : 0;
    }

    // 18.
    {
        // Without Coords the item shows the 128 x 128 square at the corner of its texture. The
        // focused and disabled rectangles and the draw size may be taken from it further down.
        const std::string coords = readExpanded(rec, "Coords");
        Coords = coords.empty() ? MenuRect{0.0f, 0.0f, 128.0f, 128.0f} : rectFromText(coords);
    }
    CoordsInterpolatedDest = readRect(rec, "CoordsInterpolatedDest");
    CoordsFocused          = readRect(rec, "CoordsFocused");
    CoordsPressed          = readRect(rec, "CoordsPressed");
    CoordsDisabled         = readRect(rec, "CoordsDisabled");
    CoordsStart            = readRect(rec, "CoordsStart");
    CoordsMid              = readRect(rec, "CoordsMid");
    CoordsEnd              = readRect(rec, "CoordsEnd");
    CoordsStartFocused     = readRect(rec, "CoordsStartFocused");
    CoordsMidFocused       = readRect(rec, "CoordsMidFocused");
    CoordsEndFocused       = readRect(rec, "CoordsEndFocused");
    CoordsStartDisabled    = readRect(rec, "CoordsStartDisabled");
    CoordsMidDisabled      = readRect(rec, "CoordsMidDisabled");
    CoordsEndDisabled      = readRect(rec, "CoordsEndDisabled");
    // An all-zero rectangle counts as not given and takes over Coords. The pressed rectangle is
    // not filled in this way; a flag records whether it has a value.
    if (CoordsFocused.IsZero())
        CoordsFocused = Coords;
    if (CoordsDisabled.IsZero())
        CoordsDisabled = Coords;
    hasPressedRect = CoordsPressed.IsZero() ? 0 : 1;

    // 19.
    if (AutoSizing != 0) {
        // This has to follow the fallbacks above, since a width of 2000 would make an unset
        // rectangle look given, and to precede the draw size below: a ScaleX of 0.5 then gives a
        // width of 1000.
        Coords.w = 2000.0f;
        CoordsFocused.w = 2000.0f;
        CoordsDisabled.w = 2000.0f;
    }

    // 20-21.
    RenderCB_DX = textToInt(readExpanded(rec, "RenderCB_DX").c_str());
    RenderCB_DY = textToInt(readExpanded(rec, "RenderCB_DY").c_str());
    // The size is derived only when both values are 0; a record that sets just one of them keeps
    // the other at 0. The cast cuts the fraction, so a rectangle 255 wide at scale 0.5 is drawn
    // 127 wide.
    if (RenderCB_DX == 0 && RenderCB_DY == 0) {
        RenderCB_DX = static_cast<int32_t>(ScaleX * Coords.w);
        RenderCB_DY = static_cast<int32_t>(ScaleY * Coords.h);
    }
    // The focused sizes are worked out from the whole-number size, after the cut: 127 at a focused
    // scale of 1.5 gives 190.5 and not 191.25.
    drawWidth         = static_cast<float>(RenderCB_DX);
    focusedDrawWidth  = ScaleXFocused * static_cast<float>(RenderCB_DX);
    drawHeight        = static_cast<float>(RenderCB_DY);
    focusedDrawHeight = ScaleYFocused * static_cast<float>(RenderCB_DY);
    RenderCB_DX_Dynamic = hashExact(readText(rec, "RenderCB_DX_Dynamic"));

    // 22.
    BlendMode        = readInt(rec, "BlendMode", 1);
    AlphaPassThrough = readFlag(rec, "AlphaPassThrough", 0);

    // 23. Textures and material.
    if (!ContainerOnly) {
        // A container skips this block, so the texture and material pointers cleared at the start
        // stay null.
        if (!materialName.empty())
            baseMaterial = getMaterial(materialName.c_str());
        hasAlphaTestSymbol = MatAlphaTestRefSymbol != 0 ? 1 : 0;
        // The first lookup must not return a fallback texture when there is an alternative to try:
        // it would hide the miss, and TextureAlt would never be used. The same holds when a
        // missing texture has to show as null.
        const bool strict = !textureAltName.empty() || NoDrawOnMissingTexture != 0;
        texture = itemTexture(textureName.c_str(), strict);
        if (texture == nullptr)
            texture = itemTexture(textureAltName.c_str(), NoDrawOnMissingTexture != 0);
        texture2 = itemTexture(texture2Name.c_str(), false);
        // Comes after blend mode, alpha pass-through, grey scale and both textures have been read,
        // because these are what the cached material is chosen by.
        UpdateMaterial();
    }

    // 24-25.
    DisabledSym    = hashExact(readExpanded(rec, "DisabledSym"));
    DisabledSymInv = hashExact(readExpanded(rec, "DisabledSymInv"));
    if (!keepState) {
        // Has to come after `alpha` is read, or the 0 of a disabled item would be overwritten. An
        // item that was disabled and no longer is gets its pre-wait time here.
        if (textToBool(readExpanded(rec, "Disabled").c_str())) {
            alpha    = 0.0f;
            disabled = 1;
        } else if (disabled) {
            disabled       = 0;
            enableWaitLeft = DisabledAlphaTimeInPreWait;
        }
    }

    // 26-27.
    CoordsAnimationSymHash = hashExact(readExpanded(rec, "CoordsAnimationSymHash"));
    {
        // A missing preset keeps the value the item already has, so an empty text is not converted
        // to a number.
        const std::string preset = readExpanded(rec, "CoordsAnimationPreset");
        if (!preset.empty())
            CoordsAnimationPreset = textToInt(preset.c_str());
    }
    // Needed because `ReadCommandList` appends: without it each refresh would add the same lines
    // once more.
    CommandGetFocus.clear();
    ReadCommandList(rec, "CommandGetFocus", CommandGetFocus);
    // The item's `material` was null during `UpdateMaterial`, so the old hold is still open and
    // ends here. If old and new are the same material with one holder, its count goes 1, 2, 1 and
    // does not touch 0.
    releaseMenuMaterial(heldBefore);
}

// A line is a name, x and y, then options and argument words. "row[first] 10 20 hello" builds the
// record "row" at 10, 20, names the item "first" and passes "hello" as `_Arg1_`. The result is
// true only if a child was added.
bool CMenuItem::AddChildFromLine(const char* line, int32_t depth) {
    CConsoleArgs args(line != nullptr ? line : "");
    if (args.tokenCount == 0)
        return false;
    if (args.ArgIs(0, "/cmd")) {
        // Runs at once, at its place among the child lines, so that symbols it sets are there for
        // the lines after it. It adds no child, hence the false.
        consoleExecute(args.GetRestFrom(1).c_str(), nullptr, consoleCurrentOrigin());
        return false;
    }
    if (args.tokenCount < 3)
        return false;

    // Options and argument words.
    bool     copyToolTip = false;
    int32_t  key = 0;
    int      argNumber = 0;
    for (int i = 3; i < args.tokenCount; ++i) {
        const char* word = args.Arg(i);
        bool accept = true;
        // The platform word is stepped over so that it does not become an argument. A "/platform"
        // at the very end has nothing to check and accepts the line.
        if (args.ArgIs(i, "/platform")) {
            if (i + 1 < args.tokenCount)
                accept = platformAccepted(args.Arg(++i));
        } else if (args.ArgIs(i, "/copyTT")) {
            copyToolTip = true;
        } else if (args.ArgIs(i, "/key")) {
            if (i + 1 < args.tokenCount)
                key = keyCodeByName(args.Arg(++i));
        } else if (args.ArgIs(i, "/devonly")) {
            // The word after "/devonly" is skipped whatever it says, so an argument placed
            // directly behind it is not passed on.
            accept = getAccessLevel() != 0;
            ++i;
        } else if (args.ArgIs(i, "/onlineGame")) {
            accept = netServices().IsConnected();
        } else if (args.ArgIs(i, "/!onlineGame")) {
            accept = !netServices().IsConnected();
        } else if (args.ArgIs(i, "/mmGame")) {
            accept = netServices().IsMatchmakingConnecting();
        } else if (args.ArgIs(i, "/!mmGame")) {
            accept = !netServices().IsMatchmakingConnecting();
        } else if (args.ArgIs(i, "/tutorial")) {
            accept = isTutorialGame();
        } else if (args.ArgIs(i, "/!tutorial")) {
            accept = !isTutorialGame();
        } else {
            // Options do not count in the numbering: in "/key F1 a b" the words a and b become
            // `_Arg1_` and `_Arg2_`. They are set before the child is constructed, because its
            // record reads them during construction.
            setArgSymbol(++argNumber, word);
        }
        // The first refusal drops the whole line, so several conditions on one line must all hold.
        if (!accept)
            return false;
    }

    // Name, with an optional bracketed second name.
    std::string name = std::string(args.Arg(0)).substr(0, 255);
    std::string newName;
    // "slot[head]" reads the record "slot" and names the item "head". Without a closing bracket
    // the name is left whole, bracket included.
    const size_t open = name.find('[');
    if (open != std::string::npos) {
        const size_t close = name.find(']', open + 1);
        if (close != std::string::npos) {
            newName = name.substr(open + 1, close - open - 1);
            name.resize(name.rfind('['));
        }
    }
    const int32_t x = positionArg(args, 1);
    const int32_t y = positionArg(args, 2);

    bool added = false;
    if (mayNestAnother(name.c_str(), depth)) {
        CMenuItem* child = new CMenuItem(this, name.c_str(), x, y, depth);
        // The name, tool-tip and key are put in after construction and replace what the record
        // gave. The child's own create commands and its children ran before this and do not see
        // them.
        if (!newName.empty())
            child->Name = newName;
        if (copyToolTip)
            child->ToolTip = ToolTip;
        child->keyButton = key;
        // From here on the parent owns the child and deletes it in its destructor. During its
        // construction the child was not in this list yet.
        children.push_back(child);
        added = true;
    }
    // The child's own lines may have overwritten the argument symbols, so this item's values are
    // put back for its next line. An item without saved arguments has nothing to put back.
    PublishArgs();
    return added;
}

// The new material is held before the old one is released. If both are the same cached material
// and this item is its only holder, releasing first would free it and leave `next` dangling.
// Without a texture `next` is null, which both helpers accept.
void CMenuItem::UpdateMaterial() {
    CMaterial* next = getMenuMaterial(baseMaterial, texture, texture2, BlendMode, AlphaPassThrough != 0,
                                      greyScale != 0);
    holdMenuMaterial(next);
    releaseMenuMaterial(material);
    material = next;
}

// ---------------------------------------------------------------------------
// Refresh

void menuItemRefresh(CMenuItem* item, const char* pattern, uint32_t flags) {
    // The loop follows the chain of conditional items, and recursion covers the children and other
    // sub-items. An item that does not match is still searched below. Children are visited but not
    // built again.
    for (CMenuItem* at = item; at != nullptr; at = at->conditionalItem) {
        // An item with no filter name is not selected by any pattern; without the tests for empty
        // text a catch-all pattern could match it.
        const bool selected = (!at->FilterName.empty() && wildcardMatch(at->FilterName.c_str(), pattern)) ||
                              (!at->FilterName2.empty() && wildcardMatch(at->FilterName2.c_str(), pattern));
        if (selected && at->record != nullptr) {
            // The same order as during construction, as each step may expand symbols the one
            // before has set. Bit 0 of `flags` is passed on as `keepState`.
            at->PublishArgs();
            at->RunCreateCommands();
            at->ReadDynamicProperties(at->record, (flags & 1u) != 0);
        }
        for (CMenuItem* child : at->children)
            menuItemRefresh(child, pattern, flags);
        // The pointers are collected after the read above, which replaces the tool-tip item. Taken
        // earlier, the old and deleted one would be visited.
        for (CMenuItem* sub : {at->focusItem, at->padFocusItem, at->toolTipItem})
            if (sub != nullptr)
                menuItemRefresh(sub, pattern, flags);
    }
}

// ---------------------------------------------------------------------------
// Recursive setters

void setDisabledTree(CMenuItem* item, bool value, bool immediate) {
    // Goes down through `children` only; sub-items keep their state unless they are passed in
    // themselves, as `ReadDynamicProperties` does with a new tool-tip.
    if (item == nullptr)
        return;
    setDisabled(item, value, immediate);
    for (CMenuItem* child : item->children)
        setDisabledTree(child, value, immediate);
}

// ---------------------------------------------------------------------------
// The menu material cache

namespace {

// One material made for the menus, with the settings it was made from. The six members after
// `holders` together are the key a request is compared with.
struct MenuMaterialEntry {
    // Held by pointer, so the material keeps its address when the vector grows or entries move.
    // Items store that raw address.
    std::unique_ptr<CMaterial> material;
    int        holders;      // items whose material it is
    CMaterial* base;
    CTexture*  texture;
    CTexture*  texture2;
    int32_t    blendMode;
    bool       alphaPassThrough;
    bool       greyScale;
};

std::vector<MenuMaterialEntry>& menuMaterials() {
    static std::vector<MenuMaterialEntry> entries;
    return entries;
}

}  // namespace

// Returns the cached material for these settings or makes one; without a texture the answer is
// null. The call itself adds no holder: a new entry starts at 0 and stays in the cache until
// someone holds and releases it.
CMaterial* getMenuMaterial(CMaterial* base, CTexture* texture, CTexture* texture2, int32_t blendMode,
                           bool alphaPassThrough, bool greyScale) {
    if (texture == nullptr)
        return nullptr;
    std::vector<MenuMaterialEntry>& entries = menuMaterials();
    // Base and textures are compared as pointers, so two items share a material only if all six
    // values are the same.
    for (const MenuMaterialEntry& e : entries)
        if (e.base == base && e.texture == texture && e.texture2 == texture2 && e.blendMode == blendMode &&
            e.alphaPassThrough == alphaPassThrough && e.greyScale == greyScale)
            return e.material.get();
    CMaterial* source = base;
    // A base given by the caller wins. Otherwise grey items take the one named material whatever
    // their blend mode, and the rest take the material the one-argument overload has for that
    // mode.
    if (source == nullptr)
        source = greyScale ? getNamedMaterial("menu2DGreyed") : getMenuMaterial(blendMode);
    if (source == nullptr)
        return nullptr;
    char name[128];
    // With four entries in the cache the name starts "menu5_"; `snprintf` cuts it at 127
    // characters. The number can come up again after an entry was erased, so the name is no key:
    // the search above goes by the settings.
    std::snprintf(name, sizeof(name), "menu%d_%s_%s", static_cast<int>(entries.size()) + 1, source->name.c_str(),
                  texture->name.empty() ? "NA" : texture->name.c_str());
    // The textures are set on a copy, since the source material is shared and would otherwise
    // change for all its users. The cache entry takes ownership of the copy.
    CMaterial* copy = source->Clone(name);
    copy->textures[kSlotColor] = texture;
    copy->textures[kSlotTile]  = texture2;
    entries.push_back({std::unique_ptr<CMaterial>(copy), 0, base, texture, texture2, blendMode, alphaPassThrough,
                       greyScale});
    return copy;
}

namespace {

// A material that is not in the cache is ignored just like null, so each counted hold belongs to
// an entry.
void holdMenuMaterial(CMaterial* material) {
    if (material == nullptr)
        return;
    for (MenuMaterialEntry& e : menuMaterials())
        if (e.material.get() == material) {
            ++e.holders;
            return;
        }
}

// Has to be called once for each hold. One release too many would take a hold away from another
// item and could free a material that item still draws with.
void releaseMenuMaterial(CMaterial* material) {
    if (material == nullptr)
        return;
    std::vector<MenuMaterialEntry>& entries = menuMaterials();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->material.get() != material)
            continue;
        // With two holders the first release leaves 1 and returns, and the second reaches 0 and
        // goes on to erase the entry.
        if (--it->holders > 0)
            return;
        // Quads batched under it draw with it before it goes.
        if (currentImmediateMaterial() == material)
            flushQuads();
        // Erasing frees the material and invalidates the iterator, which is why the function
        // returns at once instead of going on with the loop.
        entries.erase(it);
        return;
    }
}

}  // namespace

// Counts the cache entries and not the items using them; an entry that nobody holds yet is
// included.
int menuMaterialCount() {
    return static_cast<int>(menuMaterials().size());
}
