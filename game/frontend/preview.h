#pragma once
// The 3-D preview: one animated model (a craft, unit, pilot, item or pet)
// turning slowly in front of the store, unlock and customisation menus.
//
// The shown model is held the way a pet holds its own (`CFollower`,
// game/player/follower.h): model, materials, instance, scale, position and
// the spinning nodes, with the pet's material rule (a name ending in '<'
// is taken without it, any other gets the symbol "TeamColor" appended) and
// its spin step. The preview adds the turning angle, the alternating
// animations, the configuration name and the hide count.
//
//   previewInit(args)     a "varnMenus previewInit model material [options]"
//                         line: with a "/cfgName" equal to the current one
//                         (any case) nothing changes; otherwise the preview
//                         is cleared and rebuilt from the model (token 2),
//                         the material (token 3) and the options from
//                         token 3 on, each taken only with all its values
//                         present on the line, else skipped like any other
//                         token:
//                           /pos x y z, /scale s, /scaleMult m,
//                           /rotSpeed v, /addlMaterial name, /anim name
//                           (channel 0, looping), /animSpeed v (channel 0),
//                           /animation name channel mode speed,
//                           /attachment "model material node ...",
//                           /zSpinDef node speed, /switchAnims A B channel
//                           min max (its values are scanned as tokens
//                           too), /cfgName value
//   addPreviewMaterial    (spec) the pet's material rule
//   previewClear          model, instance, materials, spins and switches
//                         gone; angle -90, speed 20, scale 1, position 0,
//                         no configuration name, hide count 0
//   previewUpdate         (dt) once per drawn frame: the turn (wrapped
//                         below 360 by one subtraction), the spins, and
//                         each switch's timer; a switch that runs out
//                         plays A or B in turn ("stopandhold") and draws a
//                         new interval in [min, max]
//   previewDraw           once per drawn frame in the scene pass, when the
//                         preview has a model, an instance and a material
//                         and is not hidden; draw flags 0x700000.
//                         In a match: S x Rz(angle - 130) x Rx(35) x V (V
//                         the view's right, forward and up as rows) at
//                         eye + 18 forward - 3 right - 1.5 up; otherwise
//                         (the menu scene) S x Rz(angle) at the position.
//
// The preview is presentation only: its instance sits in the presentation
// registry, its intervals come from the cosmetic generator, and nothing of
// it is read by the simulation or its checksum.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "game/player/follower.h"

class CConsoleArgs;

struct AnimSwitch {
    std::string a;
    std::string b;
    int32_t     channel     = 0;
    float       timer       = 1.5f;   // seconds
    float       minInterval = 1.0f;
    float       maxInterval = 1.0f;
    int32_t     current     = 0;      // 0: A plays next, 1: B
};

constexpr uint32_t kPreviewDrawFlags = 0x700000u;
constexpr float    kPreviewRestAngle = -90.0f;
constexpr float    kPreviewRestSpeed = 20.0f;

struct PreviewState {
    CFollower               body{0};     // model, materials, instance, scale, position, spins
    float                   angle         = kPreviewRestAngle;   // degrees
    float                   rotationSpeed = kPreviewRestSpeed;   // degrees per second
    std::vector<AnimSwitch> switches;
    std::string             configName;
    int32_t                 hideCount     = 0;
};

PreviewState& previewState();

void    previewInit(const CConsoleArgs& args);
void    addPreviewMaterial(const char* spec);
void    previewClear();
void    previewUpdate(float dt);
bool    previewDrawable();                 // model, instance and a material
void    previewDraw();
// The model transform previewDraw uses (in a match or in the menu scene).
Matrix4 previewTransform(bool inMatch);
