#pragma once
// Menu items: the nodes of a script-driven menu.
//
// Every element of a menu is a `CMenuItem`. A menu file makes one root item
// per "MO" block; each item reads the `MenuObject` record whose `Name`
// equals its own name (tavoMenuRecords.h) and builds its children from the
// record's `Child` lines, recursively. Besides its children an item owns up
// to four sub-items that are drawn only in certain states: the item shown
// while it has the focus (`DrawWhenFocused`), its game-pad variant
// (`DrawWhenFocusedPad`), its tool-tip item (`DrawForToolTip`) and the item
// shown while a console condition holds (`DrawOnConditional`).
//
// Life cycle.
//   CMenuItem(parent, name, x, y, depth)
//         every field takes its creation value, then the record is read
//         (`ReadRecord`): create commands, fields, sub-items, the dynamic
//         properties, command lists and last the children at depth + 1.
//         A name without a record gives an empty item: no children, no
//         sub-items, nothing drawn, still valid.
//   ~CMenuItem
//         in this order: the drag reference is cleared when it is this
//         item, and so is every arc focus origin that is this item;
//         children destroyed in order; animation scripts destroyed;
//         the focus, pad focus, tool-tip and conditional items destroyed;
//         the current binding set to slot 0; the unload-queue lines queued
//         (no delay, no target, no flags), then the unload-run lines run.
//
// Arguments travel down the tree through the global symbols "_Arg1_",
// "_Arg2_", ...: a child line's extra words set them before the child is
// built; an item saves `SaveArgs` of them when built and publishes them
// again after each of its child lines and on a refresh.
//
// Nesting. Record data can lead a `Child` line (or a sub-item) back to a
// record of an enclosing item. Items nest at most kMenuItemMaxDepth levels
// below the root being built: the line that would go deeper adds nothing
// and is reported once per build ("menu item nesting deeper than 32 ...");
// after that, lines of the same build that lead back to a record under
// construction add nothing either, so a record naming itself twice cannot
// multiply the items. One build makes at most kMenuItemMaxPerBuild items
// (records whose children fan out level after level); the lines beyond
// add nothing, with one report.
//
// Ownership: an item owns its children, sub-items, animation scripts and
// lists. Records, textures and base materials are shared and never freed
// here; the menu materials go with the last item holding them (below).
// There are no virtual operations. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"

class CAnimScript;
class CConsoleArgs;
class CMaterial;
class CRecord;
class CTexture;

constexpr int kMenuItemMaxDepth    = 32;      // levels below the root being built
constexpr int kMenuItemMaxPerBuild = 16384;   // items one construction makes, sub-items included
constexpr int kMenuFirstAutoFocus  = 1000;    // first id handed out for Focus -2

// A texture rectangle: x, y, width, height in texture pixels.
struct MenuRect {
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    bool  IsZero() const { return x == 0.0f && y == 0.0f && w == 0.0f && h == 0.0f; }
};

// A value chosen by a symbol: `whenTrue` while the symbol is true, else
// `whenFalse`; no symbol (hash 0) means no value.
struct MenuSymCondValue {
    uint32_t symbol    = 0;
    float    whenTrue  = 0.0f;
    float    whenFalse = 0.0f;
};

// Where the tool-tip item goes, parsed from `DrawForToolTipPositioning`.
struct MenuToolTipPlacement {
    int      mode       = 0;      // 0 default, 1 "leftright"
    float    sizeX      = 0.0f;
    float    sizeY      = 0.0f;
    float    xMargin    = 0.0f;
    float    yMargin    = 0.0f;
    uint32_t modeSymbol = 0;      // exact hash; 0 none
};

// Reads a `DrawForToolTipPositioning` text into the block ("/mode leftright",
// "/size x y", "/xMargin v", "/yMargin v", "/modeSym symbol"); an empty text
// leaves it. Unknown words are reported and skipped.
void parseToolTipPositioning(const char* text, MenuToolTipPlacement& out);

// The draw parameters handed to a draw function (and the block menu text is
// drawn from), rebuilt for every draw. The caller owns it, normally on its
// stack; copying it copies everything.
struct MenuTextBlock {
    float       fittedScale = 0.0f;             // written back by a draw function that shrank the text
    class CMenuItem* item = nullptr;            // the item being drawn
    float       width = 0.0f, height = 0.0f;    // the draw area in screen pixels
    float       scaleX = 1.0f, scaleY = 1.0f;   // the item's draw scale
    int32_t     font = 7;                       // `RenderCB_Font` (`VarnFonts`)
    std::string options;                        // `RenderCB_Options`
    float       textScale = 1.0f;               // `RenderCB_FontScale` x the average scale
    uint8_t     boolArg = 0;                    // `RenderCB_BoolArg` (multi-line)
    float       floatArg = 1.0f;                // `RenderCB_FloatArg` (reveal rate)
    int32_t     intArg = 0;                     // `RenderCB_IntArg`
    char        text[256] = {};
    char        symbol[40] = {};                // `RenderCB_ConsoleSymbol`
    char        symbol2[40] = {};               // `RenderCB_ConsoleSymbol2`
    char        symbol3[40] = {};               // `RenderCB_ConsoleSymbol3`
    char        floatSymbol[32] = {};           // `RenderCB_FloatSymbol`
    float       alpha = 1.0f;                   // `RenderCB_AlphaOverride` when >= 0, else the item's
    uint8_t     alphaPassThrough = 0;
    int32_t     justify = 0;                    // `RenderCB_TextJustify`
    int32_t     justifyVertical = 0;            // `RenderCB_TextJustifyVertical`
    char        dynamicColor[32] = {};          // `RenderCB_DynamicColor`
    Vec3        textColor = {1.0f, 1.0f, 1.0f};
    Vec3        itemColor = {1.0f, 1.0f, 1.0f}; // `Color`, or `ColorFocused` while shown focused
    float       averageScale = 1.0f;            // (scale x + scale y) / 2
    float       spare[3] = {};
    uint32_t    keyHash = 0;                    // a precomputed localisation key; 0 none
    int32_t     cacheKey = 0;                   // the wrap cache entry
    int32_t     scrollSkip = 0;                 // lines left out at the end of a scroll pane
    float       specialPosX = 0.5f, specialPosY = 0.5f;
    int32_t     flags = 0;                      // `RenderCB_Flags`
    float       clip[4] = {};                   // `RenderCB_YClipConfig`
    Vec3        textEnd = {0.0f, 0.0f, 0.0f};   // written back by the draw function
    std::string name;

    void        SetText(const char* value);     // at most 255 characters, always terminated
    void        SetSymbol(const char* value);   // at most 39; empty or null clears
    void        SetSymbol2(const char* value);
    void        ClearName()                     { name.clear(); }
};

// The draw context a parent hands its children (tavoMenuItemDraw.cpp):
// the parent's placement point, its size (the screen for a root), the
// offsets accumulated from the ancestors (added to drawn positions, not to
// the children's placement points) and the flags: the low byte is the draw
// pass (0 normal, 1 top, 2 debug), kMenuDrawDragImage marks the drag image.
struct MenuDrawContext {
    float   x = 0.0f, y = 0.0f;
    float   width = 0.0f, height = 0.0f;
    float   offsetX = 0.0f, offsetY = 0.0f;
    int32_t flags = 0;
};
constexpr int32_t kMenuDrawDragImage = 0x100;

// Where the placement put an item for one draw (tavoMenuItemLayout.cpp).
struct MenuPlacement {
    float lx = 0.0f, ly = 0.0f;                 // local position: scaled, anchored
    float w = 0.0f, h = 0.0f;                   // size on the screen
    float unscaledW = 0.0f, unscaledH = 0.0f;   // size before tiling and the screen scale
    float sx = 1.0f, sy = 1.0f;                 // the screen scale
    float offsetX = 0.0f, offsetY = 0.0f;       // the context's offsets plus this item's
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;   // on the screen, y downwards
};

// `RenderCB_Flags` bits.
enum : int32_t {
    kMenuFlagShadowed          = 0x1,
    kMenuFlagNmi               = 0x2,
    kMenuFlagTextWidthMIZone   = 0x4,
    kMenuFlagEmbeddedSymCheck  = 0x8,
    kMenuFlagWithMetrics       = 0x10,
    kMenuFlagOutlined          = 0x20,
    kMenuFlagNoCommaSep        = 0x40,
    kMenuFlagLeftExtending     = 0x80,
    kMenuFlagMlo1              = 0x100,
    kMenuFlagMlo2              = 0x200,
    kMenuFlagOutlined8x        = 0x400,
    kMenuFlagActiveGame        = 0x800,
    kMenuFlagInGameOnly        = 0x1000,
    kMenuFlagNoGssConnection   = 0x2000,
    kMenuFlagAllCaps           = 0x4000,
    kMenuFlagFitX              = 0x8000,
};
// The bit of one `RenderCB_Flags` word (letter case ignored); 0 when unknown.
int32_t menuRenderFlagBit(const char* word);

// Comparisons of `HiddenCheckBySymbolValue`.
enum : int32_t { kMenuValueEqual = 0, kMenuValueDiffers = 1, kMenuValueBelow = 2, kMenuValueAbove = 3 };

class CMenuItem {
public:
    // --- Identity and tree
    CRecord*     record = nullptr;              // null when no record has the name
    CMenuItem*   parent = nullptr;              // owner; null for a root
    std::string  Name;
    std::string  FilterName, FilterName2;
    std::string  menuFileName;                  // roots: the menu file that loaded them
    int32_t      X = 0, Y = 0;
    int32_t      offsetX = 0, offsetY = 0;      // animated offset

    // --- Fades (seconds)
    float        fadeOutLength = 0.0f, fadeOutLeft = 0.0f;
    float        fadeInLength = 0.0f, fadeInLeft = 0.0f;

    // --- Texture rectangles
    MenuRect     Coords, CoordsInterpolatedDest, CoordsFocused, CoordsPressed, CoordsDisabled;
    MenuRect     CoordsStart, CoordsMid, CoordsEnd;
    MenuRect     CoordsStartFocused, CoordsMidFocused, CoordsEndFocused;
    MenuRect     CoordsStartDisabled, CoordsMidDisabled, CoordsEndDisabled;

    // --- Material
    CTexture*    texture = nullptr;
    CTexture*    texture2 = nullptr;
    int32_t      BlendMode = 1;                 // `MenuObjBlendMode`
    CMaterial*   material = nullptr;            // from the menu material cache
    CMaterial*   baseMaterial = nullptr;        // `Material`, or none

    // --- Mouse and focus
    Vec4         MouseZone = {0, 0, 0, 0};
    Vec4         MouseZoneInsetsForRel = {0, 0, 0, 0};   // scaled at creation
    int32_t      PlayerHiddenStateCheck = 0;    // `VarnPlayerCheck`
    int32_t      Focus = -1;                    // focus id; -1 never focused
    int32_t      FocusUp = -1, FocusDown = -1, FocusRight = -1, FocusLeft = -1;
    uint32_t     AutoSizing = 0;                // case-folded hash
    float        FocusRadedaArcStart = 0.0f;
    std::vector<float>   FocusRadedaArcSizes;
    std::vector<int32_t> FocusRadedaTargetIDs;  // built on first use
    std::string  FocusRadedaTargetText;         // ids and item names the list is built from
    int32_t      FocusRadedaStepsOnDisabled = 4;
    CMenuItem*   arcFocusOrigin = nullptr;      // the item whose arc last moved the focus here;
                                                // set through `setArcFocusOrigin`

    // --- Look
    int32_t      Layer = 0;
    Vec3         Color = {0, 0, 0}, ColorFocused = {0, 0, 0};
    float        alpha = 0.0f;
    Vec3         PulseAlpha = {0, 0, 0};        // period, lower, upper
    Vec4         BlinkAlpha = {0, 0, 0, 0};     // alpha off, time off, alpha on, time on
    int32_t      Anchor = 0, AnchorFix = 0;
    int32_t      tileWidth = 0, tileHeight = 0;
    float        ScaleX = 0.0f, ScaleY = 0.0f;
    float        animScaleX = 1.0f, animScaleY = 1.0f;
    float        maxAlpha = 1.0f;
    float        DisabledAlpha = 0.0f, DisabledAlphaTimeOut = 0.0f;
    float        DisabledAlphaTimeIn = 0.0f, DisabledAlphaTimeInPreWait = 0.0f;
    float        enableWaitLeft = 0.0f;
    float        disabledFadeTimer = 0.0f;

    // --- Draw function
    uint32_t     MatAlphaTestRefSymbol = 0;     // case-folded hash
    std::string  CoordsInterpolantCommand;
    uint32_t     CoordsInterpolantCommandResult = 0;   // case-folded hash
    std::string  RenderCB;
    int32_t      RenderCB_DX = 0, RenderCB_DY = 0;
    float        drawWidth = 0.0f, drawHeight = 0.0f;
    float        focusedDrawWidth = 0.0f, focusedDrawHeight = 0.0f;
    int32_t      RenderCB_Font = 0;              // `VarnFonts`
    std::string  RenderCB_Options;
    float        RenderCB_FontScale = 0.0f, RenderCB_FloatArg = 0.0f;
    int32_t      RenderCB_IntArg = 0;
    float        RenderCB_AlphaOverride = -1.0f;   // below 0: none
    MenuSymCondValue SymCondRenderOffsetX, SymCondRenderOffsetY;
    std::string  RenderCB_Text, RenderCB_ConsoleSymbolGen, RenderCB_ConsoleSymbol;
    std::string  RenderCB_ConsoleSymbol2, RenderCB_ConsoleSymbol3, RenderCB_FloatSymbol;
    int32_t      RenderCB_TextJustify = 0, RenderCB_TextJustifyVertical = 0;
    std::string  RenderCB_DynamicColor;
    Vec3         RenderCB_RGBColor = {0, 0, 0}, RenderCB_RGBColorFocused = {0, 0, 0};
    Vec3         RenderCB_RGBColorDisabled = {0, 0, 0};
    Vec3         RenderCB_Offset = {0, 0, 0}, RenderCB_OffsetFocused = {0, 0, 0};
    Vec3         RenderCB_OffsetPressed = {0, 0, 0}, RenderCB_OffsetDisabled = {0, 0, 0};
    float        RenderCB_YClipConfig[4] = {};  // lower, upper, stick scroll rate, current scroll
    float        autoScrollSpeed = 0.0f, autoScrollWaitTime = 0.0f, autoScrollWait = 2.0f;
    int32_t      RenderCB_Flags = 0;
    std::string  endOfScrollCommand;
    uint32_t     cachedTextBlock = 0;           // case-folded hash
    float        DefaultRotation = 0.0f, rotationKey = 0.0f, RotationPeriod = 0.0f;
    Vec3         textEnd = {0, 0, 0};
    float        RenderOffsetX = 0.0f, RenderOffsetY = 0.0f;
    uint32_t     RenderOffsetSym = 0;

    // --- Command lists, in this order
    std::vector<std::string> CommandConditional, CommandFailed, CommandPress, CommandEnterKey;
    std::vector<std::string> CommandPressAlt, CommandTopButton, CommandLeftButton;
    std::vector<std::string> CommandFocusSpecial, CommandOnMouseDrag, CommandCancel;
    std::vector<std::string> CommandGetFocus, CommandActivateToolTip, CommandLoseFocus;
    std::vector<std::string> unloadQueueLines, unloadRunLines;
    // The origin the unload lines run under: the least trusted origin of
    // the lines that loaded or unloaded the menu (tavoConsoleOrigin.h).
    ConsoleOrigin            unloadOrigin = ConsoleOrigin::local;
    std::vector<std::string> CommandFocusUp, CommandFocusDown, CommandFocusLeft, CommandFocusRight;

    // --- Children and sub-items
    int32_t      FirstDrawnChildren = 0;
    std::vector<CMenuItem*>   children;         // owned, in creation order
    std::vector<CAnimScript*> animScripts;      // owned
    CMenuItem*   focusItem = nullptr;           // `DrawWhenFocused`
    CMenuItem*   padFocusItem = nullptr;        // `DrawWhenFocusedPad`
    CMenuItem*   toolTipItem = nullptr;         // `DrawForToolTip`
    MenuToolTipPlacement toolTipPlacement;
    float        ToolTipDelayTime = 0.0f;
    Vec3         DrawWhenFocusedOffset = {0, 0, 0}, DrawWhenFocusedOffsetPad = {0, 0, 0};
    Vec3         ChildrenOffsetWhenFocused = {0, 0, 0};
    CMenuItem*   conditionalItem = nullptr;     // `DrawOnConditional`
    std::string  DrawOnConditionalCond;
    std::vector<MenuRect> CoordsAnimated;
    float        CoordsAnimationFrameTimer = 0.0f;
    uint32_t     CoordsAnimationSymHash = 0;
    int32_t      CoordsAnimationPreset = -1;
    float        frameClock = 0.0f;
    int32_t      frameIndex = 0;
    int32_t      activateButton = 0, cancelButton = 0;
    float        FocusedTimeIn = 0.0f, FocusedTimeOut = 0.0f;
    float        focusTransitionClock = 0.0f;
    float        ScaleXFocused = 1.0f, ScaleYFocused = 1.0f;
    float        ScaleXCenter = 0.0f, ScaleYCenter = 0.0f;
    float        SpecialPosX = 0.5f, SpecialPosY = 0.5f;
    // Hit-test state: the last tool-tip request frame and the mouse
    // rectangle (left, top, right, bottom in screen pixels).
    int32_t      lastToolTipFrame = 0;
    float        mouseRect[4] = {};
    Vec4         MouseInteractZoneExpand = {0, 0, 0, 0};
    float        widthOverride = 0.0f;
    std::string  ToolTip;
    uint32_t     ScrollbarPos = 0;              // case-folded hash
    float        currentScroll = 0.0f;
    int32_t      TextEditableMaxLen = 0;        // 0 = not editable
    int32_t      textCursor = 0;                // characters from the end
    std::string  CommandTabCycle, CommandTabCycleRev, CommandOnKeyboardEdit;
    uint32_t     lastPressFrame = 0;
    int32_t      IsOnPlayer = -1;
    uint32_t     HiddenCheckBySymbol = 0, HiddenCheckBySymbol2 = 0, HiddenCheckBySymbolInv = 0;
    uint32_t     valueCheckSymbol = 0;          // `HiddenCheckBySymbolValue`: 0 = no check
    int32_t      valueCheckCompare = 0;         // kMenuValueEqual ...
    std::string  valueCheckText;
    int32_t      valueCheckNumber = 0;
    int32_t      HiddenCheckByLocalPlayerIndex = -1, HiddenCheckByLocalPlayerIndexInv = -1;
    std::string  PosQuery, DynGreyScale;
    std::vector<std::string> savedArgs;
    int32_t      keyButton = 0;                 // "/key" of the child line
    uint32_t     RenderCB_DX_Dynamic = 0;
    std::string  DragSource, DragTarget, CommandRedirect;
    uint32_t     DisabledSym = 0, DisabledSymInv = 0, TileAreaYSym = 0;
    int32_t      drawSequence = 0;
    int32_t      DrawWhenFocusedOrder = 2;      // 0 BeforeSelf, 1 BeforeChildren, 2 Last

    // --- Flags, one byte each
    uint8_t AlphaPassThrough = 0, greyScale = 0, NeverUnload = 0, ContainerOnly = 0;
    uint8_t WheelZone = 0, IsCursor = 0, IsTopPass = 0, IsTopPassPropagated = 0;
    uint8_t IsSliderControl = 0, StretchToFillScreen = 0, MouseInteract = 0, hasMouseZone = 0;
    uint8_t FocusChangeOnStick = 1, FocusChangeOnDPad = 1, shownFocused = 0;
    uint8_t MirrorOnX = 0, MirrorOnY = 0, tiled = 0, TileAreaFullTexture = 0;
    uint8_t mouseDisabled = 0, disabled = 0, hidden = 0, NoAlphaMod = 0;
    uint8_t hasAlphaTestSymbol = 0, hasInterpolantCommand = 0, interpolantIsNop = 0;
    uint8_t hasDrawFunction = 0, RenderCBExcludesDefaultRender = 1, RenderBlocked = 0;
    uint8_t RenderCB_BoolArg = 0, hasFocusedTextColor = 0, hasDisabledTextColor = 0;
    uint8_t hasFocusedTextOffset = 0, stickScroll = 1, focusInRunning = 0, focusOutRunning = 0;
    uint8_t FocusSticky = 0, MouseInteractClickToFocus = 0, MouseInteractClickAwayToUnfocus = 0;
    uint8_t DefaultKeyboardControl = 0, TextEditableMasked = 0, TextEditableCode = 0;
    uint8_t TextEditableProfanityFiltered = 0, TextEditableAlphaNumeric = 0, TextEditablePin = 0;
    uint8_t hasPressedRect = 0, DoCommandGetFocusOnParentFocus = 0;
    uint8_t DisplayAsFocusedIfParentFocused = 0, DisplayAsPressedIfParentPressed = 0;
    uint8_t HideUnlessParentFocused = 0, OkToThrowNullFocus = 1;
    uint8_t NoDrawOnMissingTexture = 0, NoDrawChildrenOnMissingTexture = 0;
    uint8_t CommandOnMouseDragRun = 0, offScreen = 0;

    // --- Life cycle
                CMenuItem(CMenuItem* parentItem, const char* name, int32_t x, int32_t y, int32_t depth);
                ~CMenuItem();
                CMenuItem(const CMenuItem&) = delete;
    CMenuItem&  operator=(const CMenuItem&) = delete;

    // Every item of this subtree (this item first, then each child's
    // subtree in order) whose `Name` equals name exactly; sub-items are
    // not searched.
    void        CollectByName(const char* name, std::vector<CMenuItem*>& out);
    // Shown as focused: focused, or `DisplayAsFocusedIfParentFocused` and
    // the parent shown as focused (recursively up the parents).
    bool        DisplaysAsFocused() const;

    // Reading the record (at creation) and its dynamic part (again on a
    // refresh; keepState leaves alpha, hidden and disabled).
    void        ReadRecord(const char* name, int32_t depth);
    void        ReadDynamicProperties(CRecord* source, bool keepState);
    // One `Child` line: "/cmd ..." runs the rest; else name x y [options
    // and argument words]. True when a child was added.
    bool        AddChildFromLine(const char* line, int32_t depth);
    // Appends the property's values (expanded, empty ones skipped); false
    // when the record lacks it.
    static bool ReadCommandList(CRecord* source, const char* property, std::vector<std::string>& list);
    // ">rest" becomes the expanded rest; other text is returned as it is.
    static std::string ExpandCommandText(const std::string& text);

    // Publishes the saved arguments as "_Arg1_", "_Arg2_", ...
    void        PublishArgs() const;
    // Runs `CommandOnCreate` of the record at once.
    void        RunCreateCommands();
    // The material from the menu material cache for the item's textures,
    // blend mode and grey state.
    void        UpdateMaterial();
    // Keyboard input of the focused item: true when the item took it
    // (tavoMenuItemInput.cpp explains the keys and the text fields).
    bool        OnKey(int keyCode, uint32_t modifiers);
    // The desktop's auto-repeat of a held key: only a text field's editing
    // keys act again; true when the item took it.
    bool        OnKeyRepeat(int keyCode);
    bool        OnChar(uint8_t character);
    // Puts one character into the text field at its cursor; false when the
    // field's character rules refuse it. A full field takes it without
    // change (true).
    bool        TypeChar(uint8_t character);
    // Applies a text field's editing key (Backspace, Delete, Left, Right,
    // Home, End) at its cursor; other keys change nothing.
    void        EditKey(int keyCode);
    // The arc target for a stick heading (degrees): the target of the arc
    // holding it, else an enabled neighbour; false when none.
    bool        FindArcFocusTarget(float angle, int32_t& focusId);

    // --- Layout, timing and drawing (tavoMenuItemLayout.cpp, tavoMenuItemDraw.cpp)
    // The per-frame timing: fades, focus transitions, scrolling and
    // animation keys, then the subtree. False when the fade-out has ended.
    // Key values that are not numbers are dropped; animated offsets stay
    // within twice the canvas size (`gameUi`) either way. Text cached under
    // `cachedTextBlock` scrolls its height past the configured lower limit.
    bool        UpdateTime(float dt);
    // The texture rectangle of a state (0 normal, 1 pressed, 2 focused, 3
    // disabled), auto-sized at the text scale when `AutoSizing` is set.
    MenuRect    GetStateCoords(int state, float textScale);
    // The width of the item's localised text at the scale; false when the
    // text is not a localisation key.
    bool        MeasureText(float scale, float& width);
    // Places the item with the given rectangle in the context whose
    // placement point is (px, py): size, screen scale, anchor, offsets.
    void        Place(const MenuDrawContext& context, float px, float py, const MenuRect& rect,
                      MenuPlacement& out) const;
    // Draws the item and its subtree.
    void        Draw(const MenuDrawContext& context);
};

// The screen scale of menu pixel values: with the reference height set and
// different from the screen height, sy = screen height / reference height
// and sx = (screen width / screen height) / (16 / 9) x sy; else 1 and 1.
void        menuScreenScaleXY(float& sx, float& sy);
// The shift an `Anchor` gives an item of size (w, h) in a parent of size
// (pw, ph).
void        menuAnchorShift(int32_t anchor, float pw, float ph, float w, float h, float& ax, float& ay);
// Items with an anchor among those being drawn now (the placement raises
// it for an anchored item while its subtree is drawn).
int32_t     menuAnchoredAncestors();
void        setMenuAnchoredAncestors(int32_t count);

// Refresh: for the item and, in turn, its children, focus item, pad focus
// item, tool-tip item and conditional item: an item whose non-empty
// `FilterName` or `FilterName2` matches pattern (`wildcardMatch`)
// publishes its saved arguments, runs its create commands again and
// re-reads its dynamic properties (keep state = flags bit 0).
void        menuItemRefresh(CMenuItem* item, const char* pattern, uint32_t flags);

// Sets the disabled flag of the item and its subtree, each as
// `setDisabled` (tavoMenuTree.h): enabling restarts the enable wait from
// `DisabledAlphaTimeInPreWait`; disabling with immediate ends the disabled
// fade at once (alpha 0).
void        setDisabledTree(CMenuItem* item, bool disabled, bool immediate);

// The item being dragged (null = none); a destroyed item clears it.
CMenuItem*  menuDragItem();
void        setMenuDragItem(CMenuItem* item);
void        forgetDragItem();

// The arc focus origin of an item (null clears it). The origin is often an
// item of another menu: whichever of the two is destroyed first, the link
// goes with it, so no item is left pointing at a destroyed one.
void        setArcFocusOrigin(CMenuItem* item, CMenuItem* origin);

// The counter that numbers items whose `Focus` is -2 (from 1000; never
// reset during a run).
int32_t     menuNextAutoFocusId();

// The screen height the menus are laid out for (1080; 0 = no scaling) and
// the factor screen height / reference height (1 without scaling).
int32_t     menuReferenceHeight();
void        setMenuReferenceHeight(int32_t height);
float       menuScreenScale();

// A menu texture: null for an empty name; a name starting with "]" is
// looked up without it and without the menu texture flags, others with
// them (kMenuTextureFlags).
constexpr uint32_t kMenuTextureFlags = 34;
CTexture*   itemTexture(const char* name, bool noFallback);

// The menu material cache: one material per (base material, texture,
// second texture, blend mode, alpha pass-through, grey scale); none
// without a texture. An item holds the material it was given until it
// changes it or goes; the last item's release frees it (menuMaterialCount
// counts the live ones).
CMaterial*  getMenuMaterial(CMaterial* base, CTexture* texture, CTexture* texture2,
                            int32_t blendMode, bool alphaPassThrough, bool greyScale);
int         menuMaterialCount();

// Tests: no drag item, the focus counter back at 1000, the reference
// height 1080, no build in progress.
void        menuItemsResetForTest();
