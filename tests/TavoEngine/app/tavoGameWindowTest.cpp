// The game window on the null window (no display needed): the key table,
// the window procedure's events, the settings the window starts from,
// "winpos", the aspect rule, the mouse lock, fullscreen and the message
// loop.

#include "TavoEngine/app/tavoGameWindow.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <utility>
#include <string>
#include <vector>

#include <unistd.h>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoCommandLine.h"
#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoPostFilters.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoUiReplay.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/quitGuard.h"
#include "tests/support/testEngineServices.h"
#include "tests/support/testGameApp.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>

namespace {

// --- the key table (no window) ----------------------------------------------------------

TEST(KeyTable, MapsKeyPositionsToEngineCodes) {
    // The table is built first because engineKeyCode and keyTableCode below are checked against
    // its contents.
    buildKeyTable();
    struct Case {
        const char* name;
        int         scancode;
        uint32_t    mods;
        int         code;
    };
    // NumLock is passed as a modifier because it changes what some pad keys mean. Pad 8 gives
    // kKeyUp without it and 62 with it, and pad 5 gives 0 or 59, while pad 7 gives 61 either way.
    const uint32_t num = kOsModNumLock;
    const Case cases[] = {
        {"Return", kScanReturn, 0, kKeyReturn},
        {"pad Enter", kScanKpEnter, 0, kKeyNumEnter},
        {"pad Enter with NumLock", kScanKpEnter, num, 69},
        {"pad 7 without NumLock (Home of the pad)", kScanKp7, 0, 61},
        {"pad 7 with NumLock", kScanKp7, num, 61},
        {"pad 0 without NumLock (Insert of the pad)", kScanKp0, 0, 54},
        {"pad 9 without NumLock (PageUp of the pad)", kScanKp9, 0, 63},
        {"pad 8 without NumLock is Up", kScanKp8, 0, kKeyUp},
        {"pad 8 with NumLock", kScanKp8, num, 62},
        {"pad 4 without NumLock is Left", kScanKp4, 0, kKeyLeft},
        {"pad 5 without NumLock is nothing", kScanKp5, 0, 0},
        {"pad 5 with NumLock", kScanKp5, num, 59},
        {"pad . with NumLock", kScanKpPeriod, num, kKeyNumDecimal},
        {"pad . without NumLock (Delete of the pad)", kScanKpPeriod, 0, kKeyNumPeriod},
        {"pad separator", kScanKpComma, num, kKeyNumPeriod},
        {"pad +", kScanKpPlus, 0, 68},
        {"Home", kScanHome, 0, 77},
        {"Delete", kScanDelete, num, 76},
        {"PageDown", kScanPageDown, 0, 80},
        {"left Shift", kScanLeftShift, kOsModShift, 99},
        {"right Shift", kScanRightShift, kOsModShift, 100},
        {"left Control", kScanLeftCtrl, 0, 101},
        {"right Control", kScanRightCtrl, 0, 102},
        {"right Alt", kScanRightAlt, 0, 104},
        {"right Windows", kScanRightGui, 0, 106},
        {"A", kScanA, 0, 28},
        {"Z", kScanZ, kOsModShift, 53},
        {"0", kScan0, 0, 12},
        {"1", kScan1, 0, 13},
        {"9", kScan9, 0, 21},
        {"'", kScanApostrophe, 0, 7},
        {"`", kScanGrave, 0, 27},
        {"F1", kScanF1, 0, 81},
        {"F12", kScanF12, 0, 92},
        {"F15", kScanF15, 0, 95},
        {"Pause", kScanPause, 0, kKeyPause},
        {"Control+Pause is Break", kScanPause, kOsModCtrl, kKeyBreak},
        {"Print", kScanPrintScreen, 0, 107},
        {"application key", kScanApplication, 0, kKeyMenu},
        {"a key with no code", 100, 0, 0},
        {"beyond the table", 300, 0, 0},
        {"negative", -1, 0, 0},
    };
    // The case's name is printed on failure, since two bare numbers would not tell which key and
    // modifiers went wrong.
    for (const Case& c : cases)
        EXPECT_EQ(engineKeyCode(c.scancode, c.mods), c.code) << c.name;

    // Every code the table gives has its binding name.
    for (int scancode = 0; scancode < kKeyTableSize; ++scancode) {
        // This lookup takes a scancode without modifiers, so it walks the plain table from 0 to
        // kKeyTableSize - 1. A 0 entry means the key has no code and is skipped. For the others
        // "---" would mean a key that can be pressed but has no name to bind it by.
        const int code = keyTableCode(scancode);
        if (code != 0) {
            EXPECT_STRNE(keyCodeName(code), "---") << "scancode " << scancode;
        }
    }
    struct Name {
        int         code;
        const char* name;
    };
    // These pairs pin the numbers to their names in both tables. 64 is "NumPeriod" and 70 is
    // "NumDecimal", two codes that are easy to swap because the pad's point key gives one or the
    // other depending on NumLock.
    const Name names[] = {
        {1, "Backspace"}, {8, "comma"},  {11, "/"},        {12, "0"},      {28, "A"},
        {53, "Z"},        {54, "Num0"},  {64, "NumPeriod"}, {69, "NumEnter"}, {70, "NumDecimal"},
        {81, "F1"},       {95, "F15"},   {96, "NumLock"},  {108, "Break"}, {109, "Menu"},
        {111, "WheelDown"}, {112, "WheelUp"},
    };
    for (const Name& n : names)
        EXPECT_STREQ(keyCodeName(n.code), n.name) << n.code;
    // Codes without a name give the placeholder text instead of a null pointer, negative ones
    // included. Paste has a code so that it can be posted as a key event, but it has no binding
    // name.
    EXPECT_STREQ(keyCodeName(0), "---");
    EXPECT_STREQ(keyCodeName(kKeyPaste), "---");
    EXPECT_STREQ(keyCodeName(-1), "---");
}

// --- an application and the window --------------------------------------------------------

class CWindowTestApp : public CTestGameApp {
public:
    int  frames = 0;
    // The default of 0 matches no frame, because the counter is already 1 when it is first
    // compared.
    int  quitAtFrame = 0;       // > 0: the frame of that number ends the program
    int  replayEnds  = 0;       // EndReplay calls
    // Stands in as the frame counter: the message loop tests count on one call per frame. The
    // count goes up before the comparison, so quitAtFrame = 3 quits inside the third frame, with
    // that frame already counted.
    void UpdatePendingMapLoad() override {
        ++frames;
        if (frames == quitAtFrame)
            quitNow();
    }
    void EndReplay() override { ++replayEnds; }
};

// Drained events as text, "|" where a drain ended early (frame break).
class CCapture : public CGameLoopEventHandler {
public:
    // The texts are compared literally with the expected lists, so a change to their format here
    // means changing those lists too. The handlers add the event texts; the "|" marks come from
    // pumpAndDrain.
    std::vector<std::string> log;
    void OnMouseEvent(int x, int y, uint32_t buttons) override {
        log.push_back("mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons));
    }
    // The flag says released, not pressed: a press arrives with false and is logged as "down".
    void OnKeyEvent(int code, bool released) override {
        log.push_back("key " + std::to_string(code) + (released ? " up" : " down"));
    }
    // std::to_string takes the byte as an integer, so e acute is logged as "char 233" and not as a
    // raw character.
    void OnCharEvent(uint8_t c) override { log.push_back("char " + std::to_string(c)); }
};

// The repeat flag is not a parameter. The Alt+Enter test sets it on the returned event to imitate
// a held key.
OsWindowEvent keyEv(OsEventKind kind, int scancode, uint32_t mods = 0) {
    OsWindowEvent e;
    e.kind = kind;
    e.scancode = scancode;
    e.mods = mods;
    return e;
}

// The position is in client pixels, before the window procedure scales it to the screen. The
// buttons are those still held after the event, which is why a release of the only button passes
// 0.
OsWindowEvent mouseEv(OsEventKind kind, int x, int y, uint32_t buttons) {
    OsWindowEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.buttons = buttons;
    return e;
}

// Serves two kinds of event: for a resize x and y carry the new width and height, for a move they
// carry the new position.
OsWindowEvent sizeEv(OsEventKind kind, int x, int y) {
    OsWindowEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    return e;
}

// The sign gives the direction: +1 ends as code 112 (WheelUp) and -3 as code 111 (WheelDown). The
// size of the number does not multiply the key events, so -3 still gives one press and one
// release.
OsWindowEvent wheelEv(int notches) {
    OsWindowEvent e;
    e.kind = OsEventKind::wheel;
    e.wheel = notches;
    return e;
}

// Copies at most one byte less than the field holds. strncpy fills the rest of that span with
// zeros, so a shorter text ends up terminated. The bytes are UTF-8, and may be malformed on
// purpose.
OsWindowEvent textEv(const char* text) {
    OsWindowEvent e;
    e.kind = OsEventKind::text;
    std::strncpy(e.text, text, sizeof(e.text) - 1);
    return e;
}

// For events whose kind says everything, such as close, paste or a change of focus.
OsWindowEvent plainEv(OsEventKind kind) {
    OsWindowEvent e;
    e.kind = kind;
    return e;
}

// Gives each test a null window to open, a settings store of its own and a handler that records
// drained events. Settings, options and symbols have to be in place before the window is created,
// because creation reads them. Tests that need several windows repeat the reset and force-null
// pair themselves, in the order SetUp uses.
class GameWindow : public testing::Test {
protected:
    CWindowTestApp app;
    CCapture       capture;
    std::string    storeFolder;

    void SetUp() override {
        // mkdtemp wants a template ending in six X's and overwrites them in place, hence the
        // pointer into the string's own buffer. Each test gets a new folder, so a setting stored
        // by one test cannot leak into the next.
        storeFolder = testing::TempDir() + "gameWindowXXXXXX";
        ASSERT_NE(mkdtemp(&storeFolder[0]), nullptr);
        kvStoreSetFolder(storeFolder.c_str());
        symTableReset();
        resetGameWindowForTest();
        // Set after the reset, and before any window is created, so that the tests do not depend
        // on the machine having a display.
        setGameWindowForceNull(true);
        resetGameLoopEventsForTest();
        // The handler is the fixture's own member, so it has to be detached again in TearDown,
        // before the fixture is destroyed.
        setGameLoopEventHandler(&capture);
        frameRendererResetForTest();
        keyStatesResetForTest();
        uiReplayClose();
        // A test that expects the program to quit lifts this guard with quit_guard::allow() in its
        // child process.
        quit_guard::install();
    }

    // The null render layer outlives windows: each test's targets and
    // shaders go with its run of the layer, or the tests after it run out.
    void TearDown() override {
        // Taken down from the top: the window first, then the graphics that drew into it, then the
        // render layer below both.
        resetGameWindowForTest();
        resetGraphicsForTest();
        // The layer may not have been started in this process: a test that expects a fatal error
        // creates its window only in the child.
        if (renderer::isInitialized()) renderer::shutdown();
        resetGameLoopEventsForTest();
        uiReplayClose();
        symTableReset();
        kvStoreSetFolder(nullptr);
    }

    // Creates the window from the current options and stored settings. It uses EXPECT because
    // gtest's ASSERT macros only work in functions that return void. The reference belongs to the
    // window just made, so after a reset a test calls open() again and uses the new one.
    CNullWindow& open() {
        EXPECT_EQ(createGameWindow(app), 0);
        CNullWindow* w = gameNullWindow();
        EXPECT_NE(w, nullptr);
        return *w;
    }

    // Writes to the same registry key the window reads its settings from. Values outlive a window
    // reset, so a later case in the same test still sees them unless it overwrites them.
    void storeSetting(const char* name, const char* value) {
        registryWrite(kRegistryKey, name, value, 0);
    }

    // The words are the rectangle's edges (left, top, right, bottom), not a position and a size.
    // Any number of words is accepted, so that a test can also store a value of the wrong length.
    void storeWinpos(const std::vector<int32_t>& words) {
        std::vector<uint8_t> bytes;
        for (int32_t w : words)
            for (int i = 0; i < 4; ++i)
                bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
        // Each word goes out lowest byte first, converted to unsigned before the shift so that
        // negative edges keep their two's complement bytes. For example -20 is 0xFFFFFFEC and is
        // stored as EC FF FF FF.
        registryWrite(kRegistryKey, kWindowPosValue, bytes.data(), static_cast<uint32_t>(bytes.size()));
    }

    // Pumps the window, then drains until the queue is empty.
    std::vector<std::string> pumpAndDrain() {
        // Pumping only queues the events; the handler sees them when they are drained. The log is
        // cleared in between so that the result holds this call's events alone.
        pumpGameWindowMessages();
        capture.log.clear();
        // A drain that leaves events pending stopped at a frame break. With a click, a release and
        // a key queued, the first drain handles the click and leaves two, the second handles the
        // release and leaves one, and the third takes the key and leaves none. That gives two "|"
        // marks, and the fourth drain returns 0 and ends the loop.
        while (drainGameLoopEvents() > 0) {
            if (gameLoopEventsPending() > 0)
                capture.log.push_back("|");
        }
        return capture.log;
    }

    // The result of symGet is not looked at. The string starts as a text that no test expects, so
    // a symbol that leaves it untouched fails the comparison and shows why.
    static std::string sym(const char* name) {
        std::string v = "<missing>";
        symGet(name, v);
        return v;
    }
};

// --- the window procedure ------------------------------------------------------------------

struct ProcCase {
    // Becomes part of the gtest name, so it has to be unique in the table and made of letters,
    // digits and underscores.
    const char*                 name;
    std::vector<OsWindowEvent>  events;
    // The exact sequence, including a "|" at each frame break. An empty list means the events must
    // post nothing.
    std::vector<std::string>    drained;
};

// The client area is 640 x 360 for a screen of 1280 x 720: mouse positions
// double.
const ProcCase kProcCases[] = {
    {"ReturnAndPadEnter",
     {keyEv(OsEventKind::keyDown, kScanReturn), keyEv(OsEventKind::keyUp, kScanReturn),
      keyEv(OsEventKind::keyDown, kScanKpEnter, kOsModNumLock)},
     {"key 3 down", "key 3 up", "key 69 down"}},
    {"KeysWithoutACodePostNothing",
     {keyEv(OsEventKind::keyDown, kScanKp5), keyEv(OsEventKind::keyDown, 100)}, {}},
    {"WheelNotchesPressAndRelease", {wheelEv(1), wheelEv(-3)},
     {"key 112 down", "key 112 up", "key 111 down", "key 111 up"}},
    {"ClickAndReleaseAreHandledInDifferentFrames",
     {mouseEv(OsEventKind::mouseDown, 100, 50, kOsButtonLeft), mouseEv(OsEventKind::mouseUp, 100, 50, 0),
      keyEv(OsEventKind::keyDown, kScanA)},
     {"mouse 200 100 1", "|", "mouse 200 100 0", "|", "key 28 down"}},
    {"MovesDoNotBreakTheFrame",
     {mouseEv(OsEventKind::mouseMove, 10, -20, 0), keyEv(OsEventKind::keyDown, kScanSpace)},
     {"mouse 20 -40 0", "key 6 down"}},
    {"ButtonBits",
     {mouseEv(OsEventKind::mouseMove, 1, 1, kOsButtonRight | kOsButtonMiddle | kOsButtonExtra2)},
     {"mouse 2 2 22"}},
    // a, e acute, a soft hyphen (dropped), a euro sign (not Latin-1), a
    // control character, a malformed byte, an overlong '/', then '~'.
    {"TypedCharacters", {textEv("a\xc3\xa9\xc2\xad\xe2\x82\xac\x01\xff\xc0\xaf~")},
     {"char 97", "char 233", "char 126"}},
    {"PasteIsAPressOnly", {plainEv(OsEventKind::paste)}, {"key 110 down"}},
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of ProcCase.
// Without it a failure would print the struct's raw bytes.
void PrintTo(const ProcCase& c, std::ostream* os) { *os << c.name; }

// The parameter comes in through WithParamInterface because GameWindow already derives from
// testing::Test, as the plain TEST_F tests need.
class GameWindowProc : public GameWindow, public testing::WithParamInterface<ProcCase> {};

TEST_P(GameWindowProc, PostsEvents) {
    CNullWindow& w = open();
    // The resize is pumped and drained on its own, so the scale is already 2 in both directions
    // when the case starts and nothing of the resize shows up in its log. A click at 100, 50 is
    // then expected at 200, 100, and a move to 10, -20 at 20, -40: positions outside the client
    // area are scaled, not clamped.
    w.PushEvent(sizeEv(OsEventKind::resized, 640, 360));
    pumpAndDrain();
    ASSERT_EQ(w.ClientRect().Width(), 640);
    ASSERT_EQ(w.Log().sizeChanges, 0);   // 640 x 360 already has the screen's aspect
    // The whole case is queued before a single pump, so a "|" in the result comes from the
    // draining rule and not from events arriving late.
    for (const OsWindowEvent& e : GetParam().events)
        w.PushEvent(e);
    EXPECT_EQ(pumpAndDrain(), GetParam().drained);
}

// The last argument names the instances after the cases, for example
// Cases/GameWindowProc.PostsEvents/ButtonBits, which lets one case be run with a filter.
INSTANTIATE_TEST_SUITE_P(Cases, GameWindowProc, testing::ValuesIn(kProcCases),
                         [](const testing::TestParamInfo<ProcCase>& i) { return std::string(i.param.name); });

TEST_F(GameWindow, FocusAndPointerFlags) {
    CNullWindow& w = open();
    // Set by hand so that the mouseLeft event has something to clear.
    setMouseInsideClient(true);
    w.PushEvent(plainEv(OsEventKind::mouseLeft));
    w.PushEvent(plainEv(OsEventKind::focusLost));
    // The events above are only queued so far. The key and the modifier are set before the pump
    // handles them, so it is the loss of focus that has to clear both.
    setKeyBits(0, kKeyA, false);
    setModifierBit(kModifierShift, true);
    pumpGameWindowMessages();
    EXPECT_FALSE(mouseInsideClient());
    EXPECT_FALSE(app.applicationActive);
    EXPECT_FALSE(isKeyDown(0, kKeyA)) << "a release lost with the focus leaves no key held";
    EXPECT_EQ(getModifierState(), 0u);

    // Set once more, because gaining the focus must clear the key states as well: what happened to
    // the keys while another window had the focus is unknown.
    setKeyBits(0, kKeyA, false);
    w.PushEvent(plainEv(OsEventKind::focusGained));
    pumpGameWindowMessages();
    EXPECT_TRUE(app.applicationActive);
    EXPECT_FALSE(isKeyDown(0, kKeyA));
}

// "input set mousePos" places the pointer on a 1920 x 1080 layout scaled
// to the client area.
TEST_F(GameWindow, InputSetMousePosWarpsThePointerInTheClientArea) {
    CNullWindow& w = open();
    // A client area of 640 x 360 is a third of the 1920 x 1080 layout in each direction.
    w.PushEvent([] {
        OsWindowEvent e;
        e.kind = OsEventKind::resized;
        e.x = 640;
        e.y = 360;
        return e;
    }());
    pumpGameWindowMessages();
    // 960 * 640 / 1920 = 320 and 270 * 360 / 1080 = 90.
    consoleExecute("input set mousePos 960 270");
    EXPECT_EQ(w.Log().mouseWarps, 1);
    EXPECT_EQ(w.Log().warpX, 320);
    EXPECT_EQ(w.Log().warpY, 90);
    consoleExecute("input set mousePos 960");
    EXPECT_EQ(w.Log().mouseWarps, 1) << "a position needs both coordinates";
}

// --- client aspect -------------------------------------------------------------------------

TEST_F(GameWindow, ResizingKeepsTheScreenAspect) {
    struct Case {
        const char* name;
        int         width, height;      // what the user dragged to
        int         wantW, wantH;       // what the window is set to (0: left alone)
    };
    // With only the width changed the height follows: 1000 * 720 / 1280 = 562.5, cut to 562. Once
    // the height has changed it leads, even if the width changed too: 900 * 1280 / 720 = 1600. A
    // result below the minimum becomes 320 x 180: a width of 200 would give a height of 112, and a
    // height of 100 a width of 177.
    const Case cases[] = {
        {"right edge", 1000, 720, 1000, 562},
        {"bottom edge", 1280, 900, 1600, 900},
        {"corner", 1000, 900, 1600, 900},
        {"narrower than the minimum", 200, 720, 320, 180},
        {"lower than the minimum", 1280, 100, 320, 180},
        {"unchanged", 1280, 720, 0, 0},
    };
    // A fresh window for each case puts the size back to 1280 x 720 and the change counter back to
    // 0.
    for (const Case& c : cases) {
        resetGameWindowForTest();
        setGameWindowForceNull(true);
        CNullWindow& w = open();
        ASSERT_EQ(w.ClientRect(), (OsRect{0, 0, 1280, 720})) << c.name;
        w.PushEvent(sizeEv(OsEventKind::resized, c.width, c.height));
        pumpGameWindowMessages();
        if (c.wantW == 0) {
            EXPECT_EQ(w.Log().sizeChanges, 0) << c.name;
            continue;
        }
        // Exactly one correction is allowed. The second resize below plays the desktop's answer to
        // it; if that answer were corrected again, window and desktop could keep resizing each
        // other. 1000 x 562 is the telling case, since rounding leaves it slightly off 16:9.
        EXPECT_EQ(w.Log().sizeChanges, 1) << c.name;
        EXPECT_EQ(w.Log().lastWidth, c.wantW) << c.name;
        EXPECT_EQ(w.Log().lastHeight, c.wantH) << c.name;
        // The desktop reports the size that was set: nothing more happens.
        w.PushEvent(sizeEv(OsEventKind::resized, c.wantW, c.wantH));
        pumpGameWindowMessages();
        EXPECT_EQ(w.Log().sizeChanges, 1) << c.name;
    }

    // Fullscreen: the display decides.
    resetGameWindowForTest();
    setGameWindowForceNull(true);
    storeSetting("GameWindowed", "false");
    CNullWindow& w = open();
    // 1920 x 1200 is 16:10, which a windowed window would correct, so a count of 0 shows that
    // fullscreen skips the aspect rule.
    w.PushEvent(sizeEv(OsEventKind::resized, 1920, 1200));
    pumpGameWindowMessages();
    EXPECT_EQ(w.Log().sizeChanges, 0);
}

// --- mouse lock and fullscreen -------------------------------------------------------------

TEST_F(GameWindow, MouseIsLockedOnlyFullscreenFocusedAndAsked) {
    struct Case {
        bool        fullscreen;
        const char* lock;       // null: no "GameMouseLock"
        bool        focused;
        bool        clipped;
    };
    // The cursor is clipped only when all three conditions hold. A symbol of "2" locks like "1"
    // does, while "0" or no symbol at all leaves the pointer free.
    const Case cases[] = {
        {true, "1", true, true},    {true, "1", false, false}, {true, "0", true, false},
        {true, nullptr, true, false}, {false, "1", true, false}, {true, "2", true, true},
    };
    for (const Case& c : cases) {
        resetGameWindowForTest();
        setGameWindowForceNull(true);
        // Clears the lock symbol of the case before, which the case with a null lock depends on.
        symTableReset();
        // The windowed cases store "true" explicitly because the store keeps its values across
        // window resets, and an earlier case has left "false" there.
        storeSetting("GameWindowed", c.fullscreen ? "false" : "true");
        if (c.lock != nullptr)
            symSet(kMouseLockSymbol, c.lock);
        CNullWindow& w = open();
        // Focus and move are handled in one pump, so the clip is judged after the window has moved
        // and not just after the change of focus.
        w.PushEvent(plainEv(c.focused ? OsEventKind::focusGained : OsEventKind::focusLost));
        w.PushEvent(sizeEv(OsEventKind::moved, 5, 5));
        pumpGameWindowMessages();
        EXPECT_EQ(w.CursorClipped(), c.clipped)
            << c.fullscreen << " " << (c.lock ? c.lock : "-") << " " << c.focused;
    }
}

TEST_F(GameWindow, AltEnterTogglesFullscreenAndStoresIt) {
    // Asks for the lock up front, so that the clip shows each switch between windowed and
    // fullscreen. No focus event is sent in this test, so the window also has to count as focused
    // without one.
    symSet(kMouseLockSymbol, "1");
    CNullWindow& w = open();
    EXPECT_FALSE(w.IsFullscreen());

    w.PushEvent(keyEv(OsEventKind::keyDown, kScanReturn, kOsModAlt));
    // Toggling does not swallow the key: the Enter press still reaches the game as code 3.
    EXPECT_EQ(pumpAndDrain(), std::vector<std::string>{"key 3 down"});
    EXPECT_TRUE(w.IsFullscreen());
    // Masked, because the reset flags carry other bits too, such as vsync.
    EXPECT_EQ(getResetFlags() & kGfxFlagFullscreen, kGfxFlagFullscreen);
    EXPECT_TRUE(w.CursorClipped());
    EXPECT_EQ(sym("GameWindowed"), "false");
    std::string stored;
    // The symbol and the store are checked separately: the symbol serves the running program, the
    // store the next start.
    ASSERT_TRUE(registryReadString(kRegistryKey, "GameWindowed", stored));
    EXPECT_EQ(stored, "false");

    // A held key's repeats do not toggle again; the pad's Enter toggles too.
    OsWindowEvent repeat = keyEv(OsEventKind::keyDown, kScanReturn, kOsModAlt);
    repeat.repeat = true;
    // The window is fullscreen here. The repeat must do nothing and the pad's Enter must switch
    // back; if the repeat toggled as well, the two would cancel out and leave the window
    // fullscreen.
    w.PushEvent(repeat);
    w.PushEvent(keyEv(OsEventKind::keyDown, kScanKpEnter, kOsModAlt | kOsModNumLock));
    pumpGameWindowMessages();
    EXPECT_FALSE(w.IsFullscreen());
    EXPECT_FALSE(w.CursorClipped());
    ASSERT_TRUE(registryReadString(kRegistryKey, "GameWindowed", stored));
    EXPECT_EQ(stored, "true");
    // Counts the whole test: one change for the first Alt+Enter and one for the pad's.
    EXPECT_EQ(w.Log().fullscreenChanges, 2);
}

// --- settings --------------------------------------------------------------------------------

struct SetupCase {
    const char*                                       name;
    std::vector<std::pair<const char*, const char*>>  stored;   // persisted settings in the store
    int                                               resW, resH;   // "/res"; 0: none
    // Needs -1 for "not given", since 0 is itself a valid preset.
    int                                               preset;       // "/gfx"; -1: none
    // Expected screen size and quality row after creation.
    int                                               width, height, detail;
    // Expected reset flags without kGraphicsVsync, which the test adds to each case.
    uint32_t                                          flags;
    std::vector<std::pair<const char*, const char*>>  symbols;  // expected afterwards
};

// A setting that cannot be used falls back as a whole: "1920x" gives 1280 x 720, not 1920 x 720.
// The flags combine, so x8 (0x30) with fullscreen (0x02) gives 0x32. The detail is clamped to
// 0..2, so 7 becomes 2 and -3 becomes 0. Size and preset from the command line beat the stored
// values, and the symbols are updated to match.
const SetupCase kSetupCases[] = {
    {"Defaults", {}, 0, 0, -1, 1280, 720, 0, 0, {{"CustomResolution", "0"}}},
    {"WindowedFalseIsFullscreen", {{"GameWindowed", "false"}}, 0, 0, -1, 1280, 720, 0, 0x02, {}},
    {"WindowedZeroIsFullscreen", {{"GameWindowed", "0"}}, 0, 0, -1, 1280, 720, 0, 0x02, {}},
    {"WindowedTrue", {{"GameWindowed", "true"}}, 0, 0, -1, 1280, 720, 0, 0, {}},
    {"Resolution", {{"Resolution", "1920x1080"}}, 0, 0, -1, 1920, 1080, 0, 0, {}},
    {"ResolutionWithoutHeight", {{"Resolution", "1920x"}}, 0, 0, -1, 1280, 720, 0, 0, {}},
    {"ResolutionWithoutAnX", {{"Resolution", "wide"}}, 0, 0, -1, 1280, 720, 0, 0, {}},
    {"ResolutionOfZero", {{"Resolution", "0x0"}}, 0, 0, -1, 1280, 720, 0, 0, {}},
    {"ResolutionTooLarge", {{"Resolution", "99999x1080"}}, 0, 0, -1, 1280, 720, 0, 0, {}},
    {"CommandLineSizeWins", {{"Resolution", "1920x1080"}}, 1024, 600, -1, 1024, 600, 0, 0,
     {{"CustomResolution", "1024x600 (Custom)"}}},
    {"MsaaX4", {{"MSAA", "x4"}}, 0, 0, -1, 1280, 720, 0, 0x20, {}},
    {"MsaaX8Fullscreen", {{"MSAA", "x8"}, {"GameWindowed", "false"}}, 0, 0, -1, 1280, 720, 0, 0x32, {}},
    {"MsaaX16", {{"MSAA", "x16"}}, 0, 0, -1, 1280, 720, 0, 0x40, {}},
    {"MsaaTextsAreExact", {{"MSAA", "X4"}}, 0, 0, -1, 1280, 720, 0, 0, {}},
    {"DetailClampedHigh", {{"GfxDetail", "7"}}, 0, 0, -1, 1280, 720, 2, 0, {}},
    {"DetailClampedLow", {{"GfxDetail", "-3"}}, 0, 0, -1, 1280, 720, 0, 0, {}},
    {"DetailPresetWins", {{"GfxDetail", "2"}}, 0, 0, 1, 1280, 720, 1, 0,
     {{"GfxDetail", "1"}, {"GfxDetailName", "GfxDetail1"}}},
};

void PrintTo(const SetupCase& c, std::ostream* os) { *os << c.name; }

class GameWindowSetup : public GameWindow, public testing::WithParamInterface<SetupCase> {};

TEST_P(GameWindowSetup, ComesFromTheSettings) {
    const SetupCase& c = GetParam();
    // Has to come before createGameWindow, which reads the store.
    for (const auto& [name, value] : c.stored)
        storeSetting(name, value);
    app.options.requestedWidth = c.resW;
    app.options.requestedHeight = c.resH;
    // Whether a preset was given is a flag of its own, because a detailPreset of 0 alone could
    // mean either the best row or nothing given.
    app.options.detailPresetGiven = c.preset >= 0;
    app.options.detailPreset = c.preset >= 0 ? c.preset : 0;

    EXPECT_EQ(createGameWindow(app), 0);
    // The first reset starts the graphics with what the settings gave.
    EXPECT_TRUE(graphicsStarted());
    EXPECT_EQ(getScreenWidth(), static_cast<float>(c.width));
    EXPECT_EQ(getScreenHeight(), static_cast<float>(c.height));
    EXPECT_EQ(getGraphicsQualityIndex(), c.detail);
    EXPECT_EQ(getResetFlags(), c.flags | kGraphicsVsync);
    int width = 0;
    int height = 0;
    // The integer query has to agree with the two float getters above.
    getScreenSize(width, height);
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    ASSERT_NE(gameNullWindow(), nullptr);
    // The window must be created fullscreen from the start, not opened windowed and switched
    // afterwards.
    EXPECT_EQ(gameNullWindow()->Log().createdFullscreen, (c.flags & 0x02) != 0);
    for (const auto& [name, value] : c.symbols)
        EXPECT_EQ(sym(name), value) << name;
}

INSTANTIATE_TEST_SUITE_P(Cases, GameWindowSetup, testing::ValuesIn(kSetupCases),
                         [](const testing::TestParamInfo<SetupCase>& i) { return std::string(i.param.name); });

TEST_F(GameWindow, OpensTheNullWindowHeadless) {
    CNullWindow& w = open();
    EXPECT_TRUE(gameWindowIsNull());
    EXPECT_EQ(w.Log().title, "Quorvel");
    EXPECT_EQ(w.Log().minimumWidth, 320);
    EXPECT_EQ(w.Log().minimumHeight, 180);
    EXPECT_EQ(sym(kHeadlessSymbol), "1");
    // Creating the window registers the "steam" console command, and it accepts arbitrary
    // arguments.
    EXPECT_TRUE(consoleExecute("steam anything"));

    // A second window replaces the first; "steam" is not registered twice.
    EXPECT_EQ(createGameWindow(app), 0);
    EXPECT_NE(consoleFind(nameHashNoCaseConst("steam")), nullptr);
}

TEST_F(GameWindow, DummyVideoDriverMeansNoDisplay) {
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied before setenv, which may invalidate the text getenv points to. Afterwards the old
    // pointer is only compared with null, to tell an unset variable from an empty one when it is
    // put back.
    const std::string saved = before != nullptr ? before : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    // Forcing is switched off so that the null window can only come from the driver setting.
    setGameWindowForceNull(false);
    EXPECT_FALSE(gameWindowDisplayAvailable());
    EXPECT_EQ(createGameWindow(app), 0);
    EXPECT_TRUE(gameWindowIsNull());
    if (before != nullptr)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

// A named display that shows no window stops the program, saying why,
// with the fatal exit code: it never runs windowed on a driver that shows
// nothing (SDL falls back to its offscreen driver when no server answers at
// the display), nor headless.
TEST_F(GameWindow, ANamedDisplayWithoutAWindowIsAFatalError) {
    const struct {
        const char* name;
        const char* driver;   // SDL_VIDEODRIVER; null: unset
    } cases[] = {
        {"no server at the display", nullptr},
        {"the X11 driver cannot start", "x11"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The block runs in a child process, so its changes to the environment and the force-null
        // setting do not reach the tests that follow. WAYLAND_DISPLAY is removed so that SDL
        // cannot open a window there instead. Exit code 91 is reached only if createGameWindow
        // returns, and then fails the test.
        EXPECT_EXIT(
            {
                setenv("DISPLAY", ":65000", 1);
                unsetenv("WAYLAND_DISPLAY");
                if (c.driver != nullptr)
                    setenv("SDL_VIDEODRIVER", c.driver, 1);
                else
                    unsetenv("SDL_VIDEODRIVER");
                setGameWindowForceNull(false);
                createGameWindow(app);
                std::_Exit(91);
            },
            testing::ExitedWithCode(kFatalExitCode), "game window: no window can be opened on the display: ");
    }
}

// --- winpos ------------------------------------------------------------------------------------

TEST_F(GameWindow, FirstStartStoresTheRectangleAndTheNextReusesIt) {
    app.options.windowX = 100;
    app.options.windowY = 50;
    OsRect first;
    // The store starts empty, so the rectangle read later can only have been written by creating
    // the window.
    ASSERT_FALSE(readWindowPos(first));
    CNullWindow& w1 = open();
    // The stored form is edges: 100 + 1280 = 1380 and 50 + 720 = 770.
    EXPECT_EQ(w1.Log().createdRect, (OsRect{100, 50, 1380, 770}));
    ASSERT_TRUE(readWindowPos(first));
    EXPECT_EQ(first, (OsRect{100, 50, 1380, 770}));

    // Stored as 16 little-endian bytes.
    uint8_t bytes[16] = {};
    ASSERT_EQ(registryRead(kRegistryKey, kWindowPosValue, bytes, sizeof(bytes)), 15);
    // 1380 is 0x0564 and 770 is 0x0302, each lowest byte first in four bytes.
    const uint8_t expected[16] = {100, 0, 0, 0, 50, 0, 0, 0, 0x64, 0x05, 0, 0, 0x02, 0x03, 0, 0};
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);

    resetGameWindowForTest();
    setGameWindowForceNull(true);
    // An 800 x 600 rectangle that starts left of the screen's origin. A negative edge is accepted,
    // as on a desktop with a second monitor to the left, and the stored rectangle beats the 100,
    // 50 still set in the options.
    storeWinpos({-20, 30, 780, 630});
    CNullWindow& w2 = open();
    EXPECT_EQ(w2.Log().createdRect, (OsRect{-20, 30, 780, 630}));
}

TEST_F(GameWindow, UnbelievableWinposIsReplaced) {
    const std::vector<std::vector<int32_t>> bad = {
        {10, 10, 10, 500},              // no width
        {10, 10, 500, 5},               // negative height
        {-32000, -32000, -31000, -31200},   // the parking place of a minimised window
        {0, 0, 40000, 500},             // too wide
        {0, 0},                         // too short a value
        {0, 0, 800, 600, 0},            // too long a value
    };
    for (const auto& words : bad) {
        resetGameWindowForTest();
        setGameWindowForceNull(true);
        storeWinpos(words);
        CNullWindow& w = open();
        // The default size at the options' default position replaces the bad value, both for this
        // window and in the store, so the next start does not meet it again.
        EXPECT_EQ(w.Log().createdRect, (OsRect{0, 0, 1280, 720})) << words.size() << " " << words[0];
        OsRect stored;
        ASSERT_TRUE(readWindowPos(stored));
        EXPECT_EQ(stored, (OsRect{0, 0, 1280, 720}));
    }
}

TEST_F(GameWindow, ClosingStoresTheWindowedRectangle) {
    CNullWindow& w = open();
    w.PushEvent(sizeEv(OsEventKind::moved, 40, 60));
    // 960 x 540 already has the screen's aspect, so no correction changes the size before it is
    // stored. The edges become 40 + 960 = 1000 and 60 + 540 = 600.
    w.PushEvent(sizeEv(OsEventKind::resized, 960, 540));
    w.PushEvent(plainEv(OsEventKind::close));
    w.PushEvent(keyEv(OsEventKind::keyDown, kScanA));   // after the quit: left waiting
    // Returns true once the quit is met and stops there, which leaves the key event behind it in
    // the window's queue.
    EXPECT_TRUE(pumpGameWindowMessages());
    EXPECT_EQ(w.EventsWaiting(), 1u);
    OsRect stored;
    ASSERT_TRUE(readWindowPos(stored));
    EXPECT_EQ(stored, (OsRect{40, 60, 1000, 600}));

    // Fullscreen: the windowed rectangle stays stored.
    resetGameWindowForTest();
    setGameWindowForceNull(true);
    // The rectangle stored by the first half is still in the store. Closing at 1920 x 1080 must
    // not overwrite it, or the next windowed start would open at the display's size.
    storeSetting("GameWindowed", "false");
    CNullWindow& full = open();
    full.PushEvent(sizeEv(OsEventKind::resized, 1920, 1080));
    full.PushEvent(plainEv(OsEventKind::close));
    EXPECT_TRUE(pumpGameWindowMessages());
    ASSERT_TRUE(readWindowPos(stored));
    EXPECT_EQ(stored, (OsRect{40, 60, 1000, 600}));
}

// --- the message loop --------------------------------------------------------------------------

class MessageLoop : public GameWindow {
protected:
    // The base fixture is set up first, then the clock and the frame driver. The clock is given
    // its host before clockInit.
    void SetUp() override {
        GameWindow::SetUp();
        resetClockForTest();
        setClockHost(&app);
        clockInit();
        resetFrameDriverForTest();
        app.noWait = true;
    }
    void TearDown() override {
        // The clock was given a pointer to the fixture's app, which is destroyed with the test, so
        // it is detached first.
        setClockHost(nullptr);
        resetClockForTest();
        resetFrameDriverForTest();
        GameWindow::TearDown();
    }
};

TEST_F(MessageLoop, RunsOneMoreFrameAfterTheWindowCloses) {
    CNullWindow& w = open();
    w.PushEvent(keyEv(OsEventKind::keyDown, kScanEscape));
    w.PushEvent(plainEv(OsEventKind::close));
    // The headless summary line is printed to stdout when the loop ends, so the capture spans both
    // calls.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(runMessageLoop(app));   // returns: start-up's caller shuts down
    EXPECT_EQ(app.frames, 1);
    // The messages were handled before that frame, which drained them.
    EXPECT_EQ(capture.log, std::vector<std::string>{"key 5 down"});

    // The quit stays posted: another call runs nothing.
    EXPECT_TRUE(runMessageLoop(app));
    EXPECT_EQ(app.frames, 1);
    const std::string out = testing::internal::GetCapturedStdout();
    // The tick count after the comma depends on the run and is left out of the match.
    EXPECT_NE(out.find("ran headless (no display) for 1 frames, "), std::string::npos) << out;
}

// A quit inside a frame ends the process there; the headless run's line
// still tells the frames, the one in progress included.
TEST_F(MessageLoop, AQuitInsideAFrameEndsTheProcessThere) {
    open();
    app.quitAtFrame = 3;
    EXPECT_EXIT(
        {
            quit_guard::allow();
            std::fflush(stdout);
            if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0)
                std::_Exit(90);
            runMessageLoop(app);
            std::_Exit(91);
        },
        testing::ExitedWithCode(0), "ran headless \\(no display\\) for 3 frames, [0-9]+ ticks\n$");
    EXPECT_EQ(app.frames, 0);   // all of it ran in the child
}

TEST_F(MessageLoop, RunsNothingFromInsideAFrame) {
    CNullWindow& w = open();
    w.PushEvent(keyEv(OsEventKind::keyDown, kScanEscape));
    // Pretends that a frame is already running. A nested call must come straight back without
    // starting a second one, and the flag is cleared afterwards because nothing else in the test
    // would do it.
    frameDriverState().inFrame = true;
    EXPECT_TRUE(runMessageLoop(app));
    frameDriverState().inFrame = false;
    EXPECT_EQ(app.frames, 0);
}

// Releasing Tab ends a replay that plays; the release is still handed on
// as a key event. (UI replays never record, so there is no recording for
// it to end.)
TEST_F(MessageLoop, ReleasingTabEndsTheReplay) {
    struct Case {
        const char* name;
        OsEventKind kind;
        int         scancode;
        bool        replayPlays;
        int         replayEnds;
    };
    const Case cases[] = {
        {"Tab released while a replay plays", OsEventKind::keyUp, kScanTab, true, 1},
        {"Tab released, no replay", OsEventKind::keyUp, kScanTab, false, 0},
        {"Tab pressed", OsEventKind::keyDown, kScanTab, true, 0},
        {"another key released", OsEventKind::keyUp, kScanEscape, true, 0},
    };
    CTestSessionReplay                replay;
    // Declared after the replay it installs, so it is destroyed first, while that object still
    // exists.
    CInstalledForTest<ISessionReplay> installed(installSessionReplay, &replay);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGameWindowForTest();
        setGameWindowForceNull(true);
        replay.playing = c.replayPlays;
        // The app is shared by all four cases, so its counter starts again for each.
        app.replayEnds = 0;
        CNullWindow& w = open();
        w.PushEvent(keyEv(c.kind, c.scancode));
        const std::vector<std::string> drained = pumpAndDrain();
        EXPECT_FALSE(uiReplayIsRecording());
        EXPECT_EQ(app.replayEnds, c.replayEnds);
        // Each case pushes one key event and must get one back, also when releasing Tab has ended
        // the replay.
        EXPECT_EQ(drained.size(), 1u);
    }
}

// "/gfx" on the command line and "GfxDetail" in the store pick the same
// quality row: both end in one table.
TEST_F(GameWindow, CommandLineAndStoredQualityChooseTheSameRow) {
    const struct {
        const char* word;
        const char* stored;
        // The rows run from best to worst, so "low" is row 2 and "HIGH" is row 0. The mixed
        // spelling shows that the words are matched without regard to case.
        int         row;
    } cases[] = {{"low", "2", 2}, {"Medium", "1", 1}, {"HIGH", "0", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        resetGameWindowForTest();
        setGameWindowForceNull(true);
        symTableReset();
        app.options = SEngineAppOptions();
        const char* argv[] = {"quorvel", "/gfx", c.word};
        parseCommandLine(3, argv, app.options, nullptr);
        ASSERT_TRUE(app.options.detailPresetGiven);
        // From the second round on, the store still holds the round before's GfxDetail: "2" while
        // the command line says Medium. The command line has to win over it.
        open();
        const int fromCommandLine = getGraphicsQualityIndex();

        resetGameWindowForTest();
        setGameWindowForceNull(true);
        symTableReset();
        // Drops the preset of the first half. It would otherwise beat the stored value, and the
        // comparison would pass without the store being read.
        app.options = SEngineAppOptions();
        storeSetting("GfxDetail", c.stored);
        open();
        EXPECT_EQ(getGraphicsQualityIndex(), fromCommandLine);
        EXPECT_EQ(fromCommandLine, c.row);
    }
}

// With a display the window opens at the stored size and quality on the
// OpenGL back end, and each drawn frame shows view 0's grey.
TEST_F(GameWindow, ADesktopWindowPresentsGreyFramesAtTheStoredSize) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    const std::string savedDriver = driver != nullptr ? driver : "";
    // An inherited driver setting such as "dummy" would hide the display, so it is removed once a
    // private display is there.
    if (privateDisplay()) unsetenv("SDL_VIDEODRIVER");
    ASSERT_TRUE(gameWindowDisplayAvailable()) << "no display (install xvfb)";
    const std::string scratch = storeFolder + "/shots";
    std::filesystem::create_directories(scratch);
    // Keeps Mesa's shader cache inside the test's own folder. It is set before the window starts
    // OpenGL.
    setenv("MESA_SHADER_CACHE_DIR", (scratch + "/mesa").c_str(), 1);

    // Both values differ from the defaults of 1280 x 720 and row 0, so matching them shows that
    // the store was read.
    storeSetting("Resolution", "640x360");
    storeSetting("GfxDetail", "1");
    setGameWindowForceNull(false);
    ASSERT_EQ(createGameWindow(app), 0);
    ASSERT_NE(gameWindow(), nullptr);
    EXPECT_FALSE(gameWindowIsNull());
    EXPECT_EQ(renderer::getBackEnd(), renderer::BackEnd::openGl);
    EXPECT_EQ(getGraphicsQualityIndex(), 1);
    const OsRect client = gameWindow()->ClientRect();
    EXPECT_EQ(client.Width(), 640);
    EXPECT_EQ(client.Height(), 360);

    // The frame opens with the post filters, whose first pass clears view 0
    // (this test mounts no shaders, so the copy itself draws nothing).
    beginPostFilters();
    renderFrame();
    const std::string shot = scratch + "/frame.png";
    // The shot is requested between two frames and the file is loaded only after the second has
    // been drawn.
    renderer::saveScreenShot(shot.c_str());
    beginPostFilters();
    renderFrame();
    int w = 0, h = 0, n = 0;
    // The final 4 asks for RGBA whatever the file holds, which is why the offsets below step four
    // bytes per pixel. The file's own channel count goes to n and is not used.
    unsigned char* pixels = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(pixels, nullptr) << shot;
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 360);
    // The first pixel, the centre and the last one, so a picture only partly cleared is noticed.
    // The last starts at (359 * 640 + 639) * 4 = 921596, four bytes before the end of the 921600
    // byte image.
    for (const auto& [x, y] : {std::pair<int, int>{0, 0}, {320, 180}, {639, 359}}) {
        const unsigned char* p = pixels + (static_cast<size_t>(y) * w + x) * 4;
        // Mid grey, with a little room for rounding between the clear colour, the frame buffer and
        // the file.
        EXPECT_NEAR(p[0], 128, 2) << x << "," << y;
        EXPECT_NEAR(p[1], 128, 2) << x << "," << y;
        EXPECT_NEAR(p[2], 128, 2) << x << "," << y;
    }
    stbi_image_free(pixels);

    // The window is closed while its driver setting still holds, and only then is the old one put
    // back.
    resetGameWindowForTest();
    if (!savedDriver.empty()) setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}

}  // namespace
