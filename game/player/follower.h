#pragma once
// A pet: a small animated model that follows its player's craft. Pets are
// cosmetic unlock items; the item's effect line "pet model material
// [options]" builds one (`CFollower::Parse`). They are only seen: nothing
// of a pet is part of the lockstep state, even though its update runs in
// the player's tick.
//
// The pet line, after the model (token 1) and the material (token 2), takes
// options matched case-insensitively and exactly, each with its values; an
// option whose last value is missing ("miser" without n) is reported with
// "pet cfg parse" like any unknown token, and skipped alone:
//   /pos x y z, /scale s, /addlMaterial name, /anim name (channel 0,
//   looping), /animSpeed v (channel 0), /altModel name, /altToggle
//   miser n | cycle | other, /animation name channel mode speed (on the
//   alternative instance too), /moveAnim and /headAnim name channel mode
//   speed (blend 0.01, main instance only), /animEaseTime, /turnToMove,
//   /zOffRobot, /moveVelThresh (also the turn threshold while that is 0),
//   /turnVelThresh, /zSpinDef node speed, /followDist, /moveSlew, /rotX,
//   /rotY, /hat, /movieCam, /reverseRot, /pfxToAlt name, /pfxFromAlt name,
//   /scaleMult, /pfx emitter node value, /pfxAlt emitter node value,
//   /boneScoreTracker bone count (the count at most the main model's
//   node count, at least 0).
// A material name ending in '<' is taken as it stands (without the '<');
// any other gets the value of the symbol "TeamColor" (at most 31
// characters) appended. At the end the scale is multiplied by scaleMult.
//
// Following (`CPlayer::UpdateFollowers`, once per tick from the player's
// tick). Every pet follows the owner's active craft c: the first trails
// it by `followDist`, the second and third sit behind it to its right and
// left, any further one on the craft itself, raised by c's walk blend x
// `zOffRobot`. Each tick a pet closes `followRate` of the gap; the rate
// eases toward `moveSlew` (3% of the difference a tick) and decays by 4% a
// tick while c is cloaked, so cloaking freezes the pets where they are and
// uncloaking lets them catch up gradually. The worn pet (`selected`, one
// among the "/hat" pets; each landing of the active craft passes the mark
// on, `CPlayer::CycleActivePet`) perches on the walking craft's `HatBone`
// while c walks, is active and not cloaked, and the craft's own hat at
// `HatBoneScaled` shrinks away meanwhile (through the node's bone scale,
// which only the drawing reads). Move, idle and head animation channels
// blend by speed and perching; "/turnToMove" pets turn toward where they
// move, "/movieCam" pets face the craft (its aim while it fires).
//
// Alternative model: "miser" shows it while the owner has spent nothing
// for `altToggleSeconds` seconds, "cycle" every other 128 ticks. Switching
// spawns the "/pfxToAlt" or "/pfxFromAlt" effects at the pet, and each
// "/pfx" emitter emits while its own model (main, or alternative for
// "/pfxAlt") is the one shown.
//
// Seen only: a pet reads its craft and owner but writes nothing that the
// simulation reads; its instances collect no simulation events, and the
// emitters it holds are forgotten when the particle system frees them.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoLinkSet.h"

class CConsoleArgs;
class CMaterial;
class CModel;
class CModelInstance;
class CParticleEmitter;
class CPlayer;
class CVarnTitan;
struct ModelNode;

struct CFollowerSpin {
    ModelNode* node      = nullptr;     // of the instance (code-controlled)
    ModelNode* altNode   = nullptr;     // of the alternative instance, or none
    float      angle     = 0.0f;        // degrees, 0..360
    float      speed     = 0.0f;        // degrees per second
};

struct CFollowerEmitter {
    ModelNode*        node         = nullptr;
    CParticleEmitter* emitter      = nullptr;   // owned by the particle system; null once it is freed
    float             scale        = 0.0f;      // above 0: live particles follow the node by this much
    Vec3              lastPosition = {0.0f, 0.0f, 0.0f};
    uint8_t           hasLast      = 0;
    uint8_t           onAlt        = 0;         // rides the alternative instance ("/pfxAlt")
};

// Numbered parts "<prefix>1" .. "<prefix><count>" of the main model, one
// shown per kill: the first `shown` fade in, the others out.
struct CBoneScoreTracker {
    std::string        prefix;
    int32_t            count = 0;
    int32_t            shown = 0;            // half the count at set-up
    std::vector<float> fade;                 // per part, 0..1
};

enum : int32_t { kFollowerAltNone = 0, kFollowerAltMiser = 1, kFollowerAltCycle = 2 };

class CFollower : public CLinkSet {
public:
    explicit CFollower(int ownerSlot);
    ~CFollower() override;
    CFollower(const CFollower&) = delete;
    CFollower& operator=(const CFollower&) = delete;

    // Builds the pet from a tokenised "pet" line; false (and the pet left
    // empty of a model) without a model or a material.
    bool Parse(const CConsoleArgs& args);
    // Back to no model: instances deleted, emitters killed, lists emptied,
    // scale 1 and position 0.
    void Reset();
    void AddMaterial(const char* name);

    // True while the alternative model is the one to show (see above);
    // false for a pet without owner.
    bool AltModelWanted() const;
    // Spin nodes turn; score-tracker parts fade toward shown or hidden.
    void AnimateParts(float dt);
    // The switch effects, and the emitters moved to their nodes and
    // switched by the model shown.
    void UpdateEffects(float dt);
    // The pet's world transform against craft c (may be null).
    void MountTransform(Matrix4& m, CVarnTitan* c) const;
    // The shown model with its instance and materials at the mount
    // transform against the owner's active craft; once per drawn frame.
    void Draw();

    CPlayer*                      owner       = nullptr;   // not owned; set by the owner's follower step
    int                           ownerSlot   = -1;
    CModel*                       model       = nullptr;
    std::vector<CMaterial*>       materials;
    CModelInstance*               instance    = nullptr;   // owned
    CModel*                       altModel    = nullptr;
    CModelInstance*               altInstance = nullptr;   // owned
    Vec3                          scale       = {1.0f, 1.0f, 1.0f};
    Vec3                          position    = {0.0f, 0.0f, 0.0f};
    std::vector<CFollowerSpin>    spinNodes;
    std::vector<CFollowerEmitter> pfx;
    int32_t                       altToggle        = kFollowerAltNone;
    int32_t                       altToggleSeconds = 10;
    std::vector<uint32_t>         pfxToAlt;
    std::vector<uint32_t>         pfxFromAlt;
    Matrix3                       perchRotation    = {{1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}};
    CBoneScoreTracker             boneScoreTracker;
    float                         followDist     = 2.0f;
    float                         moveSlew       = 0.01f;
    float                         followRate     = 0.0f;
    float                         rotX           = 0.0f;
    float                         rotY           = 0.0f;
    float                         heading        = 0.0f;   // degrees, 0..360
    float                         turnToMove     = 0.0f;   // degrees per second; 0 never turns
    float                         zOffRobot      = 1.0f;
    float                         animEaseTime   = 1.0f;
    float                         moveVelThresh  = 0.0f;
    float                         turnVelThresh  = 0.0f;
    float                         scaleMult      = 1.0f;
    float                         hatBlend       = 0.0f;   // 0..1 progress of perching
    int32_t                       idleChannel    = -1;     // channels of "/animation", "/moveAnim", "/headAnim"
    int32_t                       moveChannel    = -1;
    int32_t                       headChannel    = -1;
    uint8_t                       altShown       = 0;
    uint8_t                       hat            = 0;
    uint8_t                       selected       = 0;      // the worn one of the hat pets
    uint8_t                       movieCam       = 0;
    uint8_t                       reverseRot     = 0;

private:
    static void OnEmitterReleased(CLinkSet* subscriber, void* emitter);
};
