#include "TavoEngine/input/tavoPads.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoControllerBindings.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/core/tavoPadButtons.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoUiReplay.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/platform/tavoCursor.h"
#include "TavoEngine/platform/tavoPadSdl.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Engine button n (1..16): the controller button that holds it, and the key
// code of its edges. The triggers have no controller button.
struct SPadButton {
    int controllerButton;   // OsPadButton, -1 for a trigger
    int keyCode;
};

const SPadButton kButtons[kPadButtonCount + 1] = {
    {-1, 0},
    {kOsPadA, kKeyPadA},
    {kOsPadB, kKeyPadB},
    {kOsPadX, kKeyPadX},
    {kOsPadY, kKeyPadY},
    {kOsPadDpadUp, kKeyPadUp},
    {kOsPadDpadDown, kKeyPadDown},
    {kOsPadDpadLeft, kKeyPadLeft},
    {kOsPadDpadRight, kKeyPadRight},
    {kOsPadLeftShoulder, kKeyPadLeftShoulder},
    {kOsPadRightShoulder, kKeyPadRightShoulder},
    {kOsPadLeftStick, kKeyPadL3},
    {kOsPadRightStick, kKeyPadR3},
    {kOsPadBack, kKeyPadBack},
    {kOsPadStart, kKeyPadStart},
    {-1, kKeyPadLT},
    {-1, kKeyPadRT},
};

constexpr int kLeftTriggerButton  = 15;
constexpr int kRightTriggerButton = 16;

// The order in which one frame's edges are raised.
const int kEdgeOrder[kPadButtonCount] = {1, 2, 3, 4, 14, 13, 9, 10, 15, 16, 11, 12, 5, 6, 7, 8};

struct SPadSlot {
    bool      computerDriven = false;
    CPadFrame current;
    CPadFrame previous;
    CPadFrame staged;
    uint32_t  heldOver = 0;   // held when the pad lost the input: counted again once let go
};

bool defaultFocus() {
    const COsWindow* window = appWindow();
    return window == nullptr || window->HasKeyboardFocus();
}

struct SPads {
    SPads() {
        for (int i = 0; i < kPadUserSlots; ++i) users[i] = i;
    }
    SPadSlot                 slots[kPadCount];
    int                      users[kPadUserSlots];
    bool                     mouseKeyboard = true;
    float                    activity      = 0.0f;
    int                      savedFocusId  = kNoSavedPadFocus;
    bool                     cursorShown   = true;
    COsPads*                 backEnd       = nullptr;
    bool (*hasFocus)()                     = defaultFocus;
};

SPads& pads() {
    static SPads s;
    return s;
}

// What `loadPadLibrary` opened: kept for the whole run, never released.
COsPads* g_opened = nullptr;

bool slotInRange(int slot) { return slot >= 0 && slot < kPadCount; }
bool buttonInRange(int button) { return button >= 1 && button <= kPadButtonCount; }
uint32_t bitOf(int button) { return 1u << button; }

// Controller trigger 0..32767 as 0..255.
int triggerByte(int16_t value) {
    if (value <= 0) return 0;
    return static_cast<int>(value) * 255 / kOsPadTriggerMax;
}

// Controller y is downwards; the engine's upwards. -32768 has no positive
// twin in 16 bits and becomes the largest.
int16_t upwards(int16_t y) {
    return y == INT16_MIN ? int16_t(INT16_MAX) : static_cast<int16_t>(-y);
}

void applyDeadZone(int16_t& x, int16_t& y, int zone) {
    if (std::abs(static_cast<int>(x)) < zone && std::abs(static_cast<int>(y)) < zone) {
        x = 0;
        y = 0;
    }
}

CPadFrame frameFromController(const OsPadState& state) {
    CPadFrame frame;
    for (int b = 1; b <= kPadButtonCount; ++b) {
        const int controller = kButtons[b].controllerButton;
        if (controller >= 0 && (state.buttons & (1u << controller)) != 0)
            frame.buttons |= bitOf(b);
    }
    if (triggerByte(state.axes[kOsPadTriggerLeft]) > kPadTriggerPress)
        frame.buttons |= bitOf(kLeftTriggerButton);
    if (triggerByte(state.axes[kOsPadTriggerRight]) > kPadTriggerPress)
        frame.buttons |= bitOf(kRightTriggerButton);
    frame.lx = state.axes[kOsPadLeftX];
    frame.ly = upwards(state.axes[kOsPadLeftY]);
    frame.rx = state.axes[kOsPadRightX];
    frame.ry = upwards(state.axes[kOsPadRightY]);
    applyDeadZone(frame.lx, frame.ly, kPadDeadZoneLeft);
    applyDeadZone(frame.rx, frame.ry, kPadDeadZoneRight);
    return frame;
}

bool stickActive(int16_t v) {
    return std::abs(static_cast<int>(v)) > kPadActiveStick;
}

void publishInputMode() {
    const bool mouseKeyboard = pads().mouseKeyboard;
    symSet("InputMK", mouseKeyboard ? "1" : "0");
    symSet("InputPad", mouseKeyboard ? "0" : "1");
}

// Every saved id is restored, 0 like any other. While nothing has been
// saved (-3, the menus' "none") the focus stays where the keyboard put it:
// restoring "none" would drop it, and only some menus name a pad fallback.
void returnPadFocus() {
    if (pads().savedFocusId != kNoSavedPadFocus)
        setFocusId(pads().savedFocusId);
}

void switchInputMode(bool mouseKeyboard) {
    pads().mouseKeyboard = mouseKeyboard;
    // A button the pad holds as it loses the input has had its press; held
    // on until the pad takes over again, it must not press a second time.
    const int local = netServices().LocalPlayerIndex();
    if (mouseKeyboard && slotInRange(local))
        pads().slots[local].heldOver = pads().slots[local].current.buttons;
    consoleQueue(mouseKeyboard ? "menucmd SwitchToMouseKB" : "menucmd SwitchToPad");
    publishInputMode();
    if (!mouseKeyboard)
        returnPadFocus();
}

// The pad frame as the input: buttons held over from before the pad last
// lost the input stay out until they are let go.
void takePadFrame(SPadSlot& s, const CPadFrame& read) {
    s.current = read;
    s.heldOver &= read.buttons;
    s.current.buttons &= ~s.heldOver;
}

// Step 1 of the frame for the local slot. The read that hands the input to
// the pad is this frame's pad frame already: the press that made the
// switch counts once, in this frame, instead of being lost when let go
// before the next one (or showing as a press a frame late).
void readLocalPad(int slot) {
    SPadSlot& s = pads().slots[slot];
    s.previous = s.current;
    CPadFrame read;
    const bool ok = readPad(slot, read) == 0;
    if (!pads().mouseKeyboard) {
        takePadFrame(s, ok ? read : CPadFrame());
        return;
    }
    s.current = CPadFrame();
    if (!ok)
        return;
    if (read.buttons != 0)
        addInputModeActivity(kPadButtonActivity);
    else if (stickActive(read.lx) || stickActive(read.ly) || stickActive(read.rx) || stickActive(read.ry))
        addInputModeActivity(kPadStickActivity);
    if (!pads().mouseKeyboard)
        takePadFrame(s, read);
}

void raiseEdges(const SPadSlot& s) {
    const uint32_t changed = s.current.buttons ^ s.previous.buttons;
    if (changed == 0)
        return;
    for (const int button : kEdgeOrder)
        if ((changed & bitOf(button)) != 0)
            onKeyEvent(kButtons[button].keyCode, (s.current.buttons & bitOf(button)) == 0);
}

// A UI replay that plays takes the cursor and the mouse buttons for this
// frame; once it has ended they follow the mouse again.
void uiReplayFrame() {
    UiReplayFrame frame;
    if (!uiReplayNextFrame(frame))
        return;
    int width = 0, height = 0;
    getScreenSize(width, height);
    setMenuMouseX(static_cast<int>(frame.x * static_cast<float>(width)));
    setMenuMouseY(static_cast<int>(frame.y * static_cast<float>(height)));
    setMenuMouseButtons(frame.buttons, frame.changed);
    // The record holds the buttons that changed; the engine keeps the
    // frame before's buttons.
    setMouseButtonMasks(frame.buttons, frame.buttons ^ frame.changed);
}

}  // namespace

// ---------------------------------------------------------------------------
// Start-up and the frame

void loadPadLibrary() {
    SPads& s = pads();
    for (int i = 0; i < kPadUserSlots; ++i) s.users[i] = i;
    if (s.backEnd != nullptr)
        return;
    if (g_opened == nullptr) {
        // Without a display nobody sits at the machine (the headless
        // program): no game controller is looked for or polled, and every
        // pad reads as not connected, as on a machine without pads.
        std::string error;
        std::unique_ptr<COsPads> opened = osDisplayNamed() ? osOpenSdlPads(error) : std::make_unique<CNullPads>();
        if (!opened) {
            // Not fatal: the game runs without pads.
            debugPrintf("No game pads: the game controller layer did not start (%s)", error.c_str());
            opened = std::make_unique<CNullPads>();
        }
        g_opened = opened.release();
    }
    s.backEnd = g_opened;
}

int readPad(int slot, CPadFrame& out) {
    SPads& s = pads();
    if (!slotInRange(slot) || s.backEnd == nullptr)
        return kPadNotConnected;
    if (!s.hasFocus()) {
        out = CPadFrame();
        return 0;
    }
    OsPadState state;
    if (!s.backEnd->Read(s.users[slot], state))
        return kPadNotConnected;
    out = frameFromController(state);
    return 0;
}

void updatePads() {
    SPads& s = pads();
    if (s.backEnd != nullptr)
        s.backEnd->Update();
    const int local = netServices().LocalPlayerIndex();
    if (slotInRange(local))
        readLocalPad(local);
    freeCameraSticks(getPadThumbLX(local), getPadThumbLY(local), getPadThumbRX(local), getPadThumbRY(local));

    const int keySlot = getKeySlot();
    for (int slot = 0; slot < kPadCount; ++slot) {
        SPadSlot& p = s.slots[slot];
        if (slot == local) {
            if (p.computerDriven) {
                p.computerDriven = false;
                continue;
            }
            setKeySlot(slot);
            raiseEdges(p);
            controllerBindingsUpdate(slot);
        } else if (p.computerDriven) {
            p.previous = p.current;
            p.current = p.staged;
            p.staged = CPadFrame();
        }
    }
    setKeySlot(keySlot);
}

void inputFrameUpdate() {
    SPads& s = pads();
    const bool wanted = mouseInsideClient() ? cursorWanted() : true;
    if (wanted != s.cursorShown) {
        osShowCursor(wanted);
        s.cursorShown = wanted;
    }
    s.activity *= kInputActivityDecay;
    uiReplayFrame();
}

// ---------------------------------------------------------------------------
// Queries

bool padButtonDown(int button, int slot) {
    return buttonInRange(button) && slotInRange(slot) && (pads().slots[slot].current.buttons & bitOf(button)) != 0;
}

bool padButtonPressed(int button, int slot) {
    if (!buttonInRange(button) || !slotInRange(slot)) return false;
    const SPadSlot& p = pads().slots[slot];
    return (p.current.buttons & bitOf(button)) != 0 && (p.previous.buttons & bitOf(button)) == 0;
}

bool padButtonReleased(int button, int slot) {
    if (!buttonInRange(button) || !slotInRange(slot)) return false;
    const SPadSlot& p = pads().slots[slot];
    return (p.current.buttons & bitOf(button)) == 0 && (p.previous.buttons & bitOf(button)) != 0;
}

int16_t getPadThumbLX(int slot) { return slotInRange(slot) ? pads().slots[slot].current.lx : int16_t(0); }
int16_t getPadThumbLY(int slot) { return slotInRange(slot) ? pads().slots[slot].current.ly : int16_t(0); }
int16_t getPadThumbRX(int slot) { return slotInRange(slot) ? pads().slots[slot].current.rx : int16_t(0); }
int16_t getPadThumbRY(int slot) { return slotInRange(slot) ? pads().slots[slot].current.ry : int16_t(0); }

bool isPadSlot(int slot) { return slotInRange(slot); }
bool padSlotUsable(int slot) { return slotInRange(slot); }

int padKeyCode(int button) {
    return buttonInRange(button) ? kButtons[button].keyCode : 0;
}

// ---------------------------------------------------------------------------
// Slots

void setPadInUse(int slot, bool computerDriven) {
    if (slotInRange(slot)) pads().slots[slot].computerDriven = computerDriven;
}

bool isPadInUse(int slot) {
    return slotInRange(slot) && pads().slots[slot].computerDriven;
}

void stagePadFrame(int slot, const CPadFrame& frame) {
    if (slotInRange(slot)) pads().slots[slot].staged = frame;
}

void resetPads() {
    for (SPadSlot& slot : pads().slots) slot = SPadSlot();
}

void setPadUserIndex(int slot, int user) {
    if (slot >= 0 && slot < kPadUserSlots) pads().users[slot] = user;
}

int padUserIndex(int slot) {
    return slot >= 0 && slot < kPadUserSlots ? pads().users[slot] : -1;
}

// ---------------------------------------------------------------------------
// Input mode

bool inputUsingMouseKeyboard() {
    return pads().mouseKeyboard;
}

void addInputModeActivity(float amount) {
    SPads& s = pads();
    s.activity += amount;
    if (s.mouseKeyboard && s.activity < -kInputModeSwitch)
        switchInputMode(false);
    else if (!s.mouseKeyboard && s.activity > kInputModeSwitch)
        switchInputMode(true);
}

void setInputMode(bool mouseKeyboard) {
    if (mouseKeyboard != pads().mouseKeyboard) {
        switchInputMode(mouseKeyboard);
        return;
    }
    publishInputMode();
    if (!mouseKeyboard)
        returnPadFocus();
}

float inputActivityScore() {
    return pads().activity;
}

void setSavedPadFocusId(int id) { pads().savedFocusId = id; }
int  savedPadFocusId() { return pads().savedFocusId; }

// ---------------------------------------------------------------------------
// Back end and tests

COsPads* padBackEnd() {
    return pads().backEnd;
}

void setPadBackEnd(COsPads* backEnd) {
    pads().backEnd = backEnd;
}

void setPadFocusQuery(bool (*hasFocus)()) {
    pads().hasFocus = hasFocus != nullptr ? hasFocus : defaultFocus;
}

void setInputUsingMouseKeyboard(bool on) {
    pads().mouseKeyboard = on;
}

void setPadButtons(int slot, uint32_t current, uint32_t previous) {
    if (!slotInRange(slot)) return;
    pads().slots[slot].current.buttons = current;
    pads().slots[slot].previous.buttons = previous;
}

void setPadThumbs(int slot, int16_t lx, int16_t ly, int16_t rx, int16_t ry) {
    if (!slotInRange(slot)) return;
    CPadFrame& f = pads().slots[slot].current;
    f.lx = lx;
    f.ly = ly;
    f.rx = rx;
    f.ry = ry;
}

void padsResetForTest() {
    pads() = SPads();
}
