/*
 * Flies a single camera from key, stick and mouse input. The input functions only record state in
 * one shared `CFreeCamera`, and `updateFreeCamera` later turns that state into a rotation and a
 * move. Direction, right and up belong together: a turn rotates the direction about the other two
 * and then rebuilds them. The console command and the setters change the same object directly, so
 * their effect shows in the next update or position read.
 */
#include "TavoEngine/gfx/tavoFreeCamera.h"

#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"

namespace {

// Engine key codes.
constexpr int kKeyA        = 28;
constexpr int kKeyD        = 31;
constexpr int kKeyS        = 46;
constexpr int kKeyW        = 50;
constexpr int kKeyPageUp   = 79;
constexpr int kKeyPageDown = 80;
constexpr int kKeyPadLT    = 121;
constexpr int kKeyPadRT    = 122;

// A stick value of -32768 gives exactly -1, and 32767 gives just under 1.
constexpr float    kStickFull       = 32768.0f;
constexpr float    kMouseScale      = 0.11f;
constexpr float    kPadDeadZone     = 0.2f;
constexpr uint32_t kMouseLookButton = 1;
constexpr uint32_t kMouseMoveButton = 4;

// Built on the first call, so use from another file's static initialiser does not depend on
// initialisation order.
CFreeCamera& camera() {
    static CFreeCamera c;
    return c;
}

// "freecamera" <sub-command> ...
void freeCameraCommand(CConsoleArgs& args, CBaseObject*) {
    // The count includes the command word itself, token 0. A known sub-command with too few values
    // matches no branch below and does nothing.
    if (!args.HasArgs(2)) return;
    CFreeCamera& c = camera();
    if (args.ArgIs(1, "toggle")) {
        c.on = !c.on;
        if (c.on) {
            const CViewInfo& view = getView();
            c.position  = view.eye;
            // Kept at the length the two points give. Until a turn normalises it, that length also
            // scales the forward speed in `updateFreeCamera`.
            c.direction = view.look - view.eye;
            // Motion is summed even while the camera is off; without this the first update would
            // apply all of it at once.
            c.mouseDx = c.mouseDy = 0.0f;
            rebuildFreeCameraBasis();
        }
    } else if (args.ArgIs(1, "off")) {
        c.on = false;
    } else if (args.ArgIs(1, "setMoveSpeed") && args.HasArgs(3)) {
        c.moveSpeed = args.ArgFloat(2);
    } else if (args.ArgIs(1, "setRotSpeed") && args.HasArgs(3)) {
        c.rotateSpeed = args.ArgFloat(2);
    } else if (args.ArgIs(1, "setPos") && args.HasArgs(5)) {
        // Works while the camera is off too, but a later toggle to on replaces the position with
        // the view's eye.
        c.position = {args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)};
    } else if (args.ArgIs(1, "setDir") && args.HasArgs(5)) {
        // Kept as given: the next turn normalises it.
        c.direction = {args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)};
    }
}

CFunctionCommand  g_freeCameraRegCommand(freeCameraCommand, false);
CConsoleRegistrar g_freeCameraReg(g_freeCameraRegCommand, "freecamera",
                                  "freecamera toggle|off|setMoveSpeed s|setRotSpeed s|setPos x y z|setDir x y z");

}  // namespace

const CFreeCamera& freeCamera()   { return camera(); }
bool isFreeCam()                  { return camera().on; }
// Changes only the flag. Unlike the toggle command it keeps the old position, direction and summed
// mouse motion.
void setFreeCam(bool on)          { camera().on = on; }
const Vec3& freeCameraPosition()  { return camera().position; }
const Vec3& freeCameraDirection() { return camera().direction; }

void freeCameraKey(int keyCode, bool released) {
    CFreeCamera& c = camera();
    const bool held = !released;
    switch (keyCode) {
    case kKeyA:        c.left     = held; break;
    case kKeyD:        c.rightKey = held; break;
    case kKeyS:        c.back     = held; break;
    case kKeyW:        c.forward  = held; break;
    // PageUp and the trigger share one flag, so the latest event from either decides it. The same
    // goes for the pair below.
    case kKeyPageUp:
    case kKeyPadRT:    c.rise     = held; break;
    case kKeyPageDown:
    case kKeyPadLT:    c.sink     = held; break;
    default:           break;
    }
}

void freeCameraSticks(int16_t leftX, int16_t leftY, int16_t rightX, int16_t rightY) {
    CFreeCamera& c = camera();
    c.moveStick[0] = leftX;
    c.moveStick[1] = leftY;
    c.lookStick[0] = rightX;
    c.lookStick[1] = rightY;
}

void freeCameraMouseMotion(float dx, float dy) {
    CFreeCamera& c = camera();
    c.mouseDx += dx;
    c.mouseDy += dy;
}

// A direction of (1, 0, 0) gives right (0, -1, 0) and up (0, 0, 1). Looking straight up or down
// makes the first cross product zero, and strafing, rising and sinking then move nothing.
void rebuildFreeCameraBasis() {
    CFreeCamera& c = camera();
    c.right = vec3Cross(c.direction, {0.0f, 0.0f, 1.0f});
    vec3Normalize(c.right);
    c.up = vec3Cross(c.right, c.direction);
    vec3Normalize(c.up);
}

const Vec3& updateFreeCamera() {
    CFreeCamera& c = camera();
    const float step = kFreeCameraStep;

    // 1. Keys, then the move stick.
    float f = c.left ? -1.0f : c.rightKey ? 1.0f : static_cast<float>(c.moveStick[0]) / kStickFull;
    // Back wins when both keys are held, as left does above. A held key replaces the stick on its
    // own axis only.
    float g = c.back ? -1.0f : c.forward ? 1.0f : static_cast<float>(c.moveStick[1]) / kStickFull;

    // 2. The mouse or the look stick.
    float yaw = 0.0f;
    float pitch = 0.0f;
    float deadZone = 0.0f;
    if (inputUsingMouseKeyboard()) {
        const float dx = c.mouseDx * kMouseScale;
        const float dy = c.mouseDy * kMouseScale;
        // Including the last frame's buttons lets motion summed just before a release still count.
        const uint32_t buttons = mouseButtonMask() | previousMouseButtonMask();
        if ((buttons & kMouseLookButton) != 0) {
            yaw = dx;
            pitch = dy;
        }
        // While this button is held a still mouse gives 0 for both, so held direction keys have no
        // effect. With both buttons down the same motion turns and moves.
        if ((buttons & kMouseMoveButton) != 0) {
            f = dx;
            g = dy;
        }
    } else {
        yaw = static_cast<float>(c.lookStick[0]) / kStickFull;
        pitch = static_cast<float>(c.lookStick[1]) / kStickFull;
        deadZone = kPadDeadZone;
    }
    // Cleared in pad mode as well, or the motion would pile up until the input mode changed.
    c.mouseDx = c.mouseDy = 0.0f;

    // 3. Turning.
    if (mSqrt(pitch * pitch + yaw * yaw) > deadZone) {
        // Both turns use the axes of the last rebuild; right is not refreshed between them. A full
        // stick turns by 0.75 / 60 = 0.0125 radians an update.
        c.direction = vec3RotateAxis(c.direction, c.up, -yaw * c.rotateSpeed * step);
        c.direction = vec3RotateAxis(c.direction, c.right, pitch * c.rotateSpeed * step);
        vec3Normalize(c.direction);
        rebuildFreeCameraBasis();
    }

    // 4. Moving.
    if (mSqrt(f * f + g * g) > deadZone)
        c.position += c.direction * (g * c.moveSpeed * step) + c.right * (f * c.moveSpeed * step);

    // 5. Rising and sinking.
    if (c.sink) c.position -= c.up * (c.moveSpeed * step);
    // One update moves 35 / 60, about 0.58 units, at the default speed. No dead zone applies, and
    // holding both keys cancels out.
    if (c.rise) c.position += c.up * (c.moveSpeed * step);
    return c.position;
}

void freeCameraResetForTest() {
    camera() = CFreeCamera();
}
