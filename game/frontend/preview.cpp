/*
 * Keeps one animated model for display, set up from a console line, and draws it either at a
 * position of its own or in front of the camera during a match. previewInit clears the shared
 * state, loads model, material and instance, and then applies the line's options to them.
 * previewUpdate turns the model and advances its animations, and previewDraw builds the transform
 * and submits the model. All of them work on the single g_preview, so init has to run before there
 * is anything to draw; until then the draw returns early.
 */
#include "game/frontend/preview.h"

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

// Never destroyed: its instance must not outlive the model registries
// at exit.
PreviewState& g_preview = *new PreviewState;

// The in-match placement: in front of the view, a little left and down.
constexpr float kInMatchAhead      = 18.0f;
constexpr float kInMatchLeft       = 3.0f;
constexpr float kInMatchDown       = 1.5f;
constexpr float kInMatchTurnOffset = 130.0f;
constexpr float kInMatchTilt       = 35.0f;

// localRandomRange is given a start and a span, not two ends: an interval of 2 to 5 is passed as
// (2, 3).
float intervalIn(float lo, float hi) {
    return localRandomRange(lo, hi - lo);
}

Matrix4 scaleMatrix(const Vec3& s) {
    Matrix4 m = matIdentity();
    m.m[0]  = s.x;
    m.m[5]  = s.y;
    m.m[10] = s.z;
    return m;
}

bool inMatch() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsInMatch();
}

// The options from token 3 on (step 6 of the init); an option whose values
// are not all on the line is skipped like any other token.
void readOptions(const CConsoleArgs& args) {
    PreviewState&   p        = g_preview;
    CModelInstance* instance = p.body.instance;
    const int       count    = args.tokenCount;
    // The loop has no step of its own because each option moves i past itself and its values.
    for (int i = 3; i < count;) {
        // The last value sits at i + values and must be below count: "/pos" at token 3 needs
        // tokens 4 to 6, so a count of at least 7.
        auto is = [&](const char* word, int values) { return args.ArgIs(i, word) && i + values < count; };
        if (is("/pos", 3)) {
            p.body.position = {args.ArgFloat(i + 1), args.ArgFloat(i + 2), args.ArgFloat(i + 3)};
            i += 4;
        } else if (is("/scale", 1)) {
            const float s = args.ArgFloat(i + 1);
            p.body.scale  = {s, s, s};
            i += 2;
        } else if (is("/scaleMult", 1)) {
            // Multiplies the scale as it stands at this token, so a later "/scale" overwrites the
            // result.
            p.body.scale *= args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/rotSpeed", 1)) {
            p.rotationSpeed = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/addlMaterial", 1)) {
            addPreviewMaterial(args.Arg(i + 1));
            i += 2;
        } else if (is("/anim", 1)) {
            if (instance != nullptr) instance->PlayAnimByName(args.Arg(i + 1), kPlayLooping, 0);
            i += 2;
        } else if (is("/animSpeed", 1)) {
            // Acts on channel 0 as it is at this point in the line, so the order of the options
            // matters.
            if (AnimChannel* c = instance != nullptr ? instance->Channel(0) : nullptr) c->speed = args.ArgFloat(i + 1);
            i += 2;
        } else if (is("/animation", 4)) {
            const int channel = args.ArgInt(i + 2);
            if (instance != nullptr) {
                instance->PlayAnimByName(args.Arg(i + 1), parsePlayMode(args.Arg(i + 3)), channel);
                if (AnimChannel* c = instance->Channel(channel)) c->speed = args.ArgFloat(i + 4);
            }
            i += 5;
        } else if (is("/attachment", 1)) {
            if (instance != nullptr) instance->AttachModelCmd(args.Arg(i + 1), "");
            i += 2;
        } else if (is("/zSpinDef", 2)) {
            // A node name that is not found adds no spin, but the option's values are still
            // consumed.
            if (ModelNode* node = instance != nullptr ? instance->GetControlledNode(args.Arg(i + 1)) : nullptr) {
                CFollowerSpin spin;
                spin.node  = node;
                spin.speed = args.ArgFloat(i + 2);
                p.body.spinNodes.push_back(spin);
            }
            i += 3;
        } else if (is("/switchAnims", 5)) {
            AnimSwitch s;
            s.a           = args.GetArgString(i + 1);
            s.b           = args.GetArgString(i + 2);
            s.channel     = args.ArgInt(i + 3);
            s.minInterval = args.ArgFloat(i + 4);
            s.maxInterval = args.ArgFloat(i + 5);
            // The first switch waits a random time as well, and then plays a, since current starts
            // at 0.
            s.timer       = intervalIn(s.minInterval, s.maxInterval);
            s.current     = 0;
            p.switches.push_back(s);
            // Its values are scanned as tokens too (none of them is an option).
            i += 1;
        } else if (is("/cfgName", 1)) {
            // previewInit has already read the name, so it is stepped over here and cannot be
            // taken for an option.
            i += 2;
        } else {
            ++i;
        }
    }
}

}  // namespace

PreviewState& previewState() {
    return g_preview;
}

void addPreviewMaterial(const char* spec) {
    g_preview.body.AddMaterial(spec);
}

// The preview is left without a config name, so a following init cannot match the old one and
// builds afresh.
void previewClear() {
    PreviewState& p = g_preview;
    p.body.Reset();
    p.switches.clear();
    p.angle         = kPreviewRestAngle;
    p.rotationSpeed = kPreviewRestSpeed;
    p.configName.clear();
    p.hideCount = 0;
}

void previewInit(const CConsoleArgs& args) {
    PreviewState& p = g_preview;
    std::string   name;
    for (int i = 3; i + 1 < args.tokenCount; ++i) {
        if (!args.ArgIs(i, "/cfgName")) continue;
        // Returning before the clear keeps the running angle, animations and timers when the same
        // name is asked for again.
        if (args.ArgIs(i + 1, p.configName.c_str())) return;   // the same preview again: kept as it is
        name = args.GetArgString(i + 1);
        break;
    }
    previewClear();
    // The name is set after previewClear, which empties it.
    p.configName = name;
    const char* modelName = args.Arg(2);
    p.body.model = modelName != nullptr ? getModel(modelName) : nullptr;
    addPreviewMaterial(args.Arg(3));
    p.body.instance = createPresentationInstance(p.body.model, 0);
    // The options come last because several of them act on the instance created just above. Token
    // 3, the material, is scanned again there and skipped as an unknown word.
    readOptions(args);
}

void previewUpdate(float dt) {
    PreviewState& p = g_preview;
    p.angle += p.rotationSpeed * dt;
    // One subtraction is enough while a step stays under a full turn: 359 + 3 becomes 2.
    if (p.angle >= 360.0f) p.angle -= 360.0f;
    p.body.AnimateParts(dt);
    for (AnimSwitch& s : p.switches) {
        s.timer -= dt;
        if (s.timer > 0.0f) continue;
        // The new interval starts from now; time overshot by a long frame is not carried over.
        // Each entry therefore switches at most once per update.
        s.timer = intervalIn(s.minInterval, s.maxInterval);
        if (p.body.instance != nullptr)
            p.body.instance->PlayAnimStr(s.current == 0 ? s.a : s.b, kPlayStopAndHold, s.channel);
        s.current = s.current == 0 ? 1 : 0;
    }
}

// previewDraw dereferences the model after this test and relies on it for the null check.
bool previewDrawable() {
    const PreviewState& p = g_preview;
    return p.body.model != nullptr && p.body.instance != nullptr && !p.body.materials.empty();
}

Matrix4 previewTransform(bool matchActive) {
    const PreviewState& p = g_preview;
    Matrix4             m;
    if (matchActive) {
        const CViewInfo& view  = getView();
        const Vec3&      right = view.right[kCameraBasis];
        const Vec3&      fwd   = view.forward[kCameraBasis];
        const Vec3&      up    = view.up[kCameraBasis];
        Matrix4          v     = matIdentity();
        matSetRow(v, 0, right);
        matSetRow(v, 1, fwd);
        matSetRow(v, 2, up);
        // Scale, turn, tilt and camera axes are applied in this order, so the model is sized and
        // turned in its own frame before it is laid into the view. At an angle of 130 the turn is
        // 0.
        matMultiply(m, scaleMatrix(p.body.scale), matRotationZ(p.angle - kInMatchTurnOffset));
        matMultiplyInPlace(m, matRotationX(kInMatchTilt));
        matMultiplyInPlace(m, v);
        // The translation is written after the last multiplication, so none of the rotations moves
        // it. It starts at the eye and steps along the camera's own axes, which keeps the model at
        // the same spot on screen.
        matSetTranslation(m, view.eye + kInMatchAhead * fwd - kInMatchLeft * right - kInMatchDown * up);
    } else {
        matMultiply(m, scaleMatrix(p.body.scale), matRotationZ(p.angle));
        matSetTranslation(m, p.body.position);
    }
    return m;
}

void previewDraw() {
    PreviewState& p = g_preview;
    if (p.hideCount != 0 || !previewDrawable()) return;
    p.body.model->DrawInstance(p.body.materials, previewTransform(inMatch()), p.body.instance,
                               kPreviewDrawFlags);
}
