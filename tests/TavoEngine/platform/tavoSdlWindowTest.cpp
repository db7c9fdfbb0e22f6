// The desktop window over SDL, and the null window.
//
// The desktop tests need an X display: a private Xvfb when it is installed
// (tests/support/privateDisplay.h), else DISPLAY; with neither they are
// skipped. Input is injected with SDL_PushEvent, exactly
// as SDL queues what the desktop sends.

#include "TavoEngine/platform/tavoSdlWindow.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <utility>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/app/tavoGameWindow.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "tests/support/privateDisplay.h"
#include "tests/support/testGameApp.h"

namespace {

// Restores an environment variable when it goes.
class CEnvGuard {
public:
    explicit CEnvGuard(const char* name) : name_(name) {
        const char* v = std::getenv(name);
        // An unset variable and one set to an empty string are told apart here: the first is
        // removed again by the destructor, the second is set back to "".
        had_ = v != nullptr;
        // The text is copied because a later setenv or unsetenv may invalidate the pointer getenv
        // returned.
        if (had_)
            value_ = v;
    }
    ~CEnvGuard() {
        if (had_)
            setenv(name_, value_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; the string literals used here
    // do.
    const char* name_;
    bool        had_ = false;
    std::string value_;
};

class DesktopWindow : public testing::Test {
protected:
    // Built with the fixture, before SetUp runs, so it holds the driver setting from before SetUp
    // changes it and puts it back when the fixture goes.
    CEnvGuard driver_{"SDL_VIDEODRIVER"};

    // The driver variable has to go before the availability check, because a leftover dummy driver
    // makes osDisplayAvailable() false even when a display is running. A skip raised here also
    // keeps the test body from running.
    void SetUp() override {
        if (privateDisplay())
            unsetenv("SDL_VIDEODRIVER");   // another test may have chosen the dummy driver
        if (!osDisplayAvailable())
            GTEST_SKIP() << "no display (install xvfb to run the desktop window tests)";
    }

    // Lets the desktop's own events (mapping, exposure, focus) arrive and
    // hands them to the callback, until a quarter second passes quietly.
    template <typename Fn>
    static void settle(Fn&& handle) {
        // The wait is measured from the last time handle() reported work, so a burst of events
        // extends it. A callback that kept returning true would keep the loop running; it must
        // return false once nothing is left.
        auto quietSince = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(250)) {
            if (handle())
                quietSince = std::chrono::steady_clock::now();
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
    // value on error. The ASSERT leaves only this helper, so the test itself goes on after a
    // failure. SDL copies the event, so the by-value parameter may die on return.
    static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }

    // The window ID stays 0 in the events built by these helpers. The window still accepts them,
    // whereas an event carrying a foreign ID is dropped, as OpensAndTranslatesInput checks with
    // 9999.
    static SDL_Event key(uint32_t type, SDL_Scancode scancode, uint16_t mod = KMOD_NONE, uint8_t repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        return e;
    }

    // With the flipped direction SDL reports the opposite sign, so a y of 1 is expected to come
    // out as -1.
    static SDL_Event wheel(int y, uint32_t direction = SDL_MOUSEWHEEL_NORMAL) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        e.wheel.direction = direction;
        return e;
    }

    static SDL_Event button(uint32_t type, uint8_t which, int x, int y, uint8_t clicks = 1) {
        SDL_Event e{};
        e.type = type;
        e.button.button = which;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = clicks;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
};

// The events a test injected, as text; the desktop's own are left out.
std::string describe(const OsWindowEvent& e) {
    switch (e.kind) {
    case OsEventKind::keyDown:
    case OsEventKind::keyUp:
        return std::string(e.kind == OsEventKind::keyDown ? "down " : "up ") + std::to_string(e.scancode) +
               " mods " + std::to_string(e.mods) + (e.repeat ? " repeat" : "");
    case OsEventKind::text:
        return std::string("text ") + e.text;
    case OsEventKind::wheel:
        return "wheel " + std::to_string(e.wheel);
    case OsEventKind::mouseDown:
    case OsEventKind::mouseUp:
        return std::string(e.kind == OsEventKind::mouseDown ? "press " : "release ") + std::to_string(e.button) +
               " at " + std::to_string(e.x) + "," + std::to_string(e.y) + " held " + std::to_string(e.buttons) +
               " clicks " + std::to_string(e.clicks);
    case OsEventKind::close:
        return "close";
    // Kinds that a test does not inject, such as moves and focus changes, become an empty string,
    // which the caller leaves out of the comparison.
    default:
        return "";
    }
}

TEST_F(DesktopWindow, OpensAndTranslatesInput) {
    std::string error;
    std::unique_ptr<COsWindow> w = osCreateWindow("Quorvel", OsRect{0, 0, 320, 180}, false, error);
    ASSERT_NE(w, nullptr) << error;
    EXPECT_FALSE(w->IsNull());
    OsWindowEvent ev;
    // The events of opening the window are drained first, so that the size is read once it has
    // settled and the later comparison starts from an empty queue.
    settle([&] { return w->PollEvent(ev); });
    EXPECT_EQ(w->ClientRect().Width(), 320);
    EXPECT_EQ(w->ClientRect().Height(), 180);

    // Num Lock alone is reported as 8. On the next line left Alt, right Ctrl and left Shift
    // together give 7, one bit each whichever side the key is on. The numbers 88, 40 and 4 in the
    // expected text are SDL's own scancodes for keypad Enter, Return and A.
    push(key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_NUM));
    push(key(SDL_KEYUP, SDL_SCANCODE_RETURN, KMOD_LALT | KMOD_RCTRL | KMOD_LSHIFT));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_NONE, 1));
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "h\xc3\xa9");
    push(text);
    push(wheel(1));
    push(wheel(-2));
    push(wheel(1, SDL_MOUSEWHEEL_FLIPPED));
    // A purely horizontal scroll has y 0 and must yield no wheel event: the expected list goes
    // straight from "wheel -1" to the first press.
    SDL_Event sideways = wheel(0);
    sideways.wheel.x = 1;
    push(sideways);
    // The held mask has bit (button - 1) set and already includes the button being pressed. Left
    // gives 1, adding X2 (button 5) gives 1 + 16 = 17, and releasing left leaves 16. X2 itself is
    // reported as 16, not as 5.
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 11, 21, 2));
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 12, 22));
    SDL_Event other = key(SDL_KEYDOWN, SDL_SCANCODE_B);
    other.key.windowID = 9999;   // not this window
    push(other);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    push(close);

    std::vector<std::string> got;
    while (w->PollEvent(ev)) {
        const std::string d = describe(ev);
        if (!d.empty())
            got.push_back(d);
    }
    const std::vector<std::string> expected = {
        "down 88 mods 8",
        "up 40 mods 7",
        "down 4 mods 0 repeat",
        "text h\xc3\xa9",
        "wheel 1",
        "wheel -2",
        "wheel -1",
        "press 1 at 10,20 held 1 clicks 1",
        "press 16 at 11,21 held 17 clicks 2",
        "release 1 at 12,22 held 16 clicks 1",
        "close",
    };
    EXPECT_EQ(got, expected);

    // The new size is read only after settling, since the desktop answers a resize through events
    // that arrive later.
    w->SetClientSize(480, 270);
    settle([&] { return w->PollEvent(ev); });
    EXPECT_EQ(w->ClientRect().Width(), 480);
    EXPECT_EQ(w->ClientRect().Height(), 270);
}

// The whole path: desktop input -> window procedure -> game-loop events.
class CLoopCapture : public CGameLoopEventHandler {
public:
    // Holds the calls of one drain at a time; the test clears it between frames.
    std::vector<std::string> log;
    void OnMouseEvent(int x, int y, uint32_t buttons) override {
        log.push_back("mouse " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(buttons));
    }
    void OnKeyEvent(int code, bool released) override {
        log.push_back("key " + std::to_string(code) + (released ? " up" : " down"));
    }
    void OnCharEvent(uint8_t c) override { log.push_back("char " + std::to_string(c)); }
};

class CPlainApp : public CTestGameApp {
public:
};

TEST_F(DesktopWindow, GameWindowPostsEngineEvents) {
    std::string folder = testing::TempDir() + "sdlWindowXXXXXX";
    // mkdtemp replaces the X characters in place, so it needs the string's own writable buffer,
    // and folder then holds the real path.
    ASSERT_NE(mkdtemp(&folder[0]), nullptr);
    kvStoreSetFolder(folder.c_str());
    // Symbols, game window and loop events are state shared by the whole process. They are reset
    // before use and again at the end, so that neither earlier nor later tests see each other's
    // leftovers.
    symTableReset();
    resetGameWindowForTest();
    resetGameLoopEventsForTest();
    CLoopCapture capture;
    setGameLoopEventHandler(&capture);

    // A 320 x 180 client for a 1280 x 720 screen, in the corner away from
    // the pointer (mouse positions are multiplied by 4).
    const uint8_t winpos[16] = {0, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0, 180, 0, 0, 0};
    // Read as little-endian 32-bit numbers the bytes are 0, 0, 64 + 1 * 256 = 320 and 180. They
    // must be stored before createGameWindow, which takes the window's place from them.
    registryWrite(kRegistryKey, kWindowPosValue, winpos, sizeof(winpos));
    CPlainApp app;
    ASSERT_EQ(createGameWindow(app), 0);
    ASSERT_NE(gameWindow(), nullptr);
    EXPECT_FALSE(gameWindowIsNull());
    std::string headless;
    symGet(kHeadlessSymbol, headless);
    EXPECT_EQ(headless, "0");

    // The result of the pump tells whether to quit, not whether anything happened, so activity is
    // judged by the growth of the capture log. Draining until 0 empties the queue on each round.
    settle([&] {
        const size_t before = capture.log.size();
        pumpGameWindowMessages();
        while (drainGameLoopEvents() > 0) {}
        return capture.log.size() != before;
    });
    capture.log.clear();

    push(key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER, KMOD_NUM));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    push(key(SDL_KEYDOWN, SDL_SCANCODE_KP_7));
    push(wheel(1));
    push(button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20));
    push(button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 20));
    push(key(SDL_KEYUP, SDL_SCANCODE_ESCAPE));
    // One pump takes in all seven injected events, so the split into frames below comes from the
    // draining, not from the pumping.
    EXPECT_FALSE(pumpGameWindowMessages());

    std::vector<std::string> frames;
    // Each drain call stands for one frame, and its log entries are joined into one line. Press
    // and release arrive in the same pump yet must land in separate frames, so that a game
    // sampling the button once per frame still sees a quick click. The pointer at 10,20 becomes
    // 40,80, and one wheel step becomes key 112 down and up.
    for (int n = drainGameLoopEvents(); n > 0; n = drainGameLoopEvents()) {
        std::string frame;
        for (const std::string& s : capture.log)
            frame += (frame.empty() ? "" : ", ") + s;
        frames.push_back(frame);
        capture.log.clear();
    }
    const std::vector<std::string> expected = {
        "key 69 down, key 3 down, key 61 down, key 112 down, key 112 up, mouse 40 80 1",
        "mouse 40 80 0",
        "key 5 up",
    };
    EXPECT_EQ(frames, expected);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    push(quit);
    // A quit request is what turns the pump's result to true.
    EXPECT_TRUE(pumpGameWindowMessages());

    resetGameWindowForTest();
    resetGameLoopEventsForTest();
    symTableReset();
    kvStoreSetFolder(nullptr);
}

// --- without a display ------------------------------------------------------------------

TEST(DisplayNamed, OnlyWhenTheEnvironmentNamesADisplayAndNoHeadlessDriver) {
    CEnvGuard driver("SDL_VIDEODRIVER");
    CEnvGuard display("DISPLAY");
    CEnvGuard wayland("WAYLAND_DISPLAY");
    struct Case {
        const char* driver;    // null: unset
        const char* display;
        const char* wayland;
        bool        named;
    };
    // The rows show that either display variable is enough, that a headless driver overrules both,
    // that "Offscreen" is matched despite its capital, and that naming the x11 driver does not
    // replace a display name.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, false},
        {nullptr, "", "", false},                 // empty is not a name
        {nullptr, ":7", nullptr, true},
        {nullptr, nullptr, "wayland-0", true},
        {"x11", ":7", nullptr, true},
        {"dummy", ":7", nullptr, false},
        {"Offscreen", nullptr, "wayland-0", false},
        {"x11", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        for (const auto& [name, value] : {std::pair<const char*, const char*>{"SDL_VIDEODRIVER", c.driver},
                                          {"DISPLAY", c.display}, {"WAYLAND_DISPLAY", c.wayland}}) {
            // setenv needs a real string, so null means removing the variable. That also clears
            // what the previous row set: without it ":7" from the third row would leak into the
            // fourth.
            if (value != nullptr) {
                setenv(name, value, 1);
            } else {
                unsetenv(name);
            }
        }
        EXPECT_EQ(osDisplayNamed(), c.named) << (c.driver ? c.driver : "-") << " " << (c.display ? c.display : "-")
                                             << " " << (c.wayland ? c.wayland : "-");
        // Only this direction is checked. A named display such as ":7" need not have a server
        // behind it, so a true result says nothing about availability.
        if (!c.named) {
            EXPECT_FALSE(osDisplayAvailable());
        }
    }
}

TEST(DisplayAvailable, NotWithTheDummyDriverOrWithoutADisplay) {
    CEnvGuard driver("SDL_VIDEODRIVER");
    CEnvGuard display("DISPLAY");
    CEnvGuard wayland("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    EXPECT_FALSE(osDisplayAvailable());
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    EXPECT_FALSE(osDisplayAvailable());
    // With the driver choice gone as well, the false result below can only come from the missing
    // display names.
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_FALSE(osDisplayAvailable());
    std::string error;
    // Nothing opens without a display either.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    EXPECT_EQ(osCreateWindow("Quorvel", OsRect{0, 0, 320, 180}, false, error), nullptr);
    EXPECT_FALSE(error.empty());
}

// SDL's dummy and offscreen drivers start without any display and make
// windows nobody sees: no window opens on them, and the video layer is let
// go again.
TEST(DisplayAvailable, NoWindowOpensOnADriverThatShowsNothing) {
    CEnvGuard driver("SDL_VIDEODRIVER");
    for (const char* name : {"offscreen", "dummy"}) {
        SCOPED_TRACE(name);
        setenv("SDL_VIDEODRIVER", name, 1);
        std::string error;
        EXPECT_EQ(osCreateWindow("Quorvel", OsRect{0, 0, 320, 180}, false, error), nullptr);
        EXPECT_NE(error.find(std::string("\"") + name + "\" shows no window"), std::string::npos) << error;
        // SDL picks its driver when the video subsystem starts. If the failed attempt left it
        // running, the second pass would still be on "offscreen" instead of "dummy".
        EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    }
}

// An X server started without options resets when its last client leaves
// and turns away whoever connects meanwhile; SDL then falls back to its
// offscreen driver. One started with "-terminate" ends instead, which
// shows at once whether the probe let go of the display: it must not, and
// the window opens on the server the probe found.
TEST(DisplayAvailable, TheProbesConnectionServesTheWindow) {
    CEnvGuard driver("SDL_VIDEODRIVER");
    CEnvGuard display("DISPLAY");
    CEnvGuard wayland("WAYLAND_DISPLAY");
    std::string name;
    // Returns the server's process ID and fills in the display name; 0 means that no server was
    // started.
    const pid_t server = test_display::launchXvfb("-terminate", name);
    if (server == 0)
        GTEST_SKIP() << "no Xvfb (install xvfb to run the desktop window tests)";
    unsetenv("SDL_VIDEODRIVER");
    // Without a Wayland name the private X server is the only display left to find.
    unsetenv("WAYLAND_DISPLAY");
    setenv("DISPLAY", name.c_str(), 1);
    ASSERT_TRUE(osDisplayAvailable());
    // A server whose last client left ends within moments.
    bool ended = false;
    // Waits up to 100 * 10 ms, about a second. With WNOHANG waitpid gives 0 while the server runs
    // and its ID once it has ended, which also reaps it.
    for (int i = 0; i < 100 && !ended; ++i) {
        ended = waitpid(server, nullptr, WNOHANG) == server;
        if (!ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A plain EXPECT, so that the cleanup at the end still runs when this fails.
    EXPECT_FALSE(ended) << "the probe let go of the display";
    std::string error;
    std::unique_ptr<COsWindow> w = osCreateWindow("Quorvel", OsRect{0, 0, 320, 180}, false, error);
    EXPECT_NE(w, nullptr) << error;
    if (w != nullptr) {
        // Confirms that SDL did not fall back to its offscreen driver.
        EXPECT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    }
    // The window is closed before its server is stopped, because Xlib by default ends the process
    // when its connection breaks.
    w.reset();
    // An ended server was already reaped in the loop, and its process ID may belong to another
    // process by now, so it must not be signalled. Otherwise the blocking waitpid collects the
    // server after SIGTERM.
    if (!ended) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
}

TEST(NullWindow, RecordsAndFollowsWhatItIsGiven) {
    CNullWindow w("Quorvel", OsRect{10, 20, 330, 200}, true);
    EXPECT_TRUE(w.IsNull());
    EXPECT_TRUE(w.IsFullscreen());
    EXPECT_TRUE(w.HasKeyboardFocus());
    OsWindowEvent ev;
    // Polling an empty queue returns false but still counts in the log's polls.
    EXPECT_FALSE(w.PollEvent(ev));

    OsWindowEvent moved;
    moved.kind = OsEventKind::moved;
    moved.x = 50;
    moved.y = 60;
    // The state changes on the push, before the event is polled. A move keeps the 320 x 180 size:
    // 50 + 320 = 370 and 60 + 180 = 240.
    w.PushEvent(moved);
    EXPECT_EQ(w.ClientRect(), (OsRect{50, 60, 370, 240}));
    OsWindowEvent resized;
    resized.kind = OsEventKind::resized;
    // For a resize, x and y carry the new width and height, not a position: 50 + 640 = 690 and 60
    // + 360 = 420.
    resized.x = 640;
    resized.y = 360;
    w.PushEvent(resized);
    EXPECT_EQ(w.ClientRect(), (OsRect{50, 60, 690, 420}));
    OsWindowEvent lost;
    lost.kind = OsEventKind::focusLost;
    w.PushEvent(lost);
    EXPECT_FALSE(w.HasKeyboardFocus());

    // Events come out in the order they were pushed; the resize and the focus loss remain.
    ASSERT_TRUE(w.PollEvent(ev));
    EXPECT_EQ(ev.kind, OsEventKind::moved);
    EXPECT_EQ(w.EventsWaiting(), 2u);

    w.SetClientSize(800, 450);
    // The repeated request changes nothing and is not counted, so on, on, off makes two clip
    // changes.
    w.ClipCursor(true);
    w.ClipCursor(true);
    w.ClipCursor(false);
    w.SetFullscreen(false);
    const CNullWindowLog& log = w.Log();
    EXPECT_EQ(log.title, "Quorvel");
    // The creation values stay as given, although the window has since moved and changed size.
    EXPECT_EQ(log.createdRect, (OsRect{10, 20, 330, 200}));
    EXPECT_TRUE(log.createdFullscreen);
    // Only the SetClientSize call counts; the pushed resize event does not.
    EXPECT_EQ(log.sizeChanges, 1);
    EXPECT_EQ(log.lastWidth, 800);
    // The origin is kept again: 50 + 800 = 850 and 60 + 450 = 510.
    EXPECT_EQ(w.ClientRect(), (OsRect{50, 60, 850, 510}));
    EXPECT_EQ(log.clipChanges, 2);
    // Being created fullscreen is not a change; only the later switch to windowed is.
    EXPECT_EQ(log.fullscreenChanges, 1);
    EXPECT_FALSE(w.IsFullscreen());
    EXPECT_EQ(log.polls, 2);
}

}  // namespace
