#pragma once
// A pet: a small animated model that follows its player's craft. Pets are
// cosmetic unlock items; the item's effect line "pet model material
// [options]" builds one (`CFollower::Parse`). They are only seen: nothing
// of a pet is part of the lockstep state, even though its update runs in
// the player's tick.
//
// The pet line, after the model (token 1) and the material (token 2), takes
// options matched case-insensitively and exactly, each with its values; an
// option whose last value is missing is reported with "pet cfg parse" like
// any unknown token, and skipped alone:
//   /pos x y z, /scale s, /addlMaterial name, /anim name (channel 0,
//   looping), /animSpeed v (channel 0), /altModel name, /altToggle
//   miser n | cycle | other, /animation name channel mode speed (on the
//   alternative instance too), /moveAnim and /headAnim name channel mode
//   speed (blend 0.01, main instance only), /animEaseTime, /turnToMove,
//   /zOffRobot, /moveVelThresh (also the turn threshold while that is 0),
//   /turnVelThresh, /zSpinDef node speed, /followDist, /moveSlew, /rotX,
//   /rotY, /hat, /movieCam, /reverseRot, /pfxToAlt name, /pfxFromAlt name,
//   /scaleMult, /pfx emitter node value, /pfxAlt emitter node value,
//   /boneScoreTracker bone count.
// A material name ending in '<' is taken as it stands (without the '<');
// any other gets the value of the symbol "TeamColor" (at most 31
// characters) appended. At the end the scale is multiplied by scaleMult.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CConsoleArgs;
class CMaterial;
class CModel;
class CModelInstance;
class CParticleEmitter;
struct ModelNode;

struct CFollowerSpin {
    ModelNode* node      = nullptr;     // of the instance (code-controlled)
    ModelNode* altNode   = nullptr;     // of the alternative instance, or none
    float      angle     = 0.0f;
    float      speed     = 0.0f;
};

struct CFollowerEmitter {
    ModelNode*        node    = nullptr;
    CParticleEmitter* emitter = nullptr;   // owned by the particle system
    float             value   = 0.0f;
    uint8_t           onAlt   = 0;         // rides the alternative instance
    uint8_t           state[3] = {};
};

enum : int32_t { kFollowerAltNone = 0, kFollowerAltMiser = 1, kFollowerAltCycle = 2 };

class CFollower {
public:
    explicit CFollower(int ownerSlot);
    ~CFollower();
    CFollower(const CFollower&) = delete;
    CFollower& operator=(const CFollower&) = delete;

    // Builds the pet from a tokenised "pet" line; false (and the pet left
    // empty of a model) without a model or a material.
    bool Parse(const CConsoleArgs& args);
    // Back to no model: instances deleted, emitters finished, lists emptied,
    // scale 1 and position 0.
    void Reset();
    void AddMaterial(const char* name);

    int                           ownerSlot   = -1;
    CModel*                       model       = nullptr;
    std::vector<CMaterial*>       materials;
    CModelInstance*               instance    = nullptr;   // owned
    CModel*                       altModel    = nullptr;
    CModelInstance*               altInstance = nullptr;   // owned
    Vec3                          scale       = {1.0f, 1.0f, 1.0f};
    Vec3                          position    = {0.0f, 0.0f, 0.0f};
    std::vector<CFollowerSpin>    spins;
    std::vector<CFollowerEmitter> emitters;
    int32_t                       altToggle   = kFollowerAltNone;
    int32_t                       miserCount  = 10;
    std::vector<uint32_t>         pfxToAlt;
    std::vector<uint32_t>         pfxFromAlt;
    Vec3                          velocity    = {0.0f, 0.0f, 0.0f};
    Vec3                          target      = {0.0f, 0.0f, 0.0f};
    Vec3                          facing      = {0.0f, 0.0f, 0.0f};
    std::string                   boneScoreBone;
    int32_t                       boneScoreCount = 0;
    int32_t                       boneScoreShown = 0;      // half the count at first
    float                         followDist     = 2.0f;
    float                         moveSlew       = 0.01f;
    float                         slewNow        = 0.0f;
    float                         rotX           = 0.0f;
    float                         rotY           = 0.0f;
    float                         spinNow        = 0.0f;
    float                         turnToMove     = 0.0f;
    float                         zOffRobot      = 1.0f;
    float                         animEaseTime   = 1.0f;
    float                         moveVelThresh  = 0.0f;
    float                         turnVelThresh  = 0.0f;
    float                         scaleMult      = 1.0f;
    uint8_t                       hat            = 0;
    uint8_t                       movieCam       = 0;
    uint8_t                       reverseRot     = 0;
};
