// The craft's change between the flying and the walking form.
//
// `Transform` flips `flying` at once and rebinds what hangs on the form;
// how long `transforming` stays set, the timers, damping and collision
// shapes are the transform order's (playerTransform.cpp) and the respawn
// tick's. Both transform animations play on the walking instance's channel
// 4 (the action channel); their times advance in the per-tick model update,
// so the half-way test of a take-off reads the same channel time on every
// client, drawn or not.
//
// Walking instance channels touched here: 0 and 1 the walk blend, 2 and 3
// (with `QuorvelAnimV` 2: 2 and 8) the firing and idle poses, 5 the firing
// pose, 6 and 7 the sword and attack poses. They are silenced at the change
// and the walking body animation brings back what the new form needs.
//
// The weapon models hang on the walking instance as one pair: the first
// change to the walking form attaches them at `WeaponAttachmentBone_1`/`_2`
// (the guns' fire animation plays on attachments 1 and 2), and every later
// change moves that pair between those nodes and their transform poses
// ("_tf") instead of attaching another pair.

#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "game/match/gameValidation.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/varnTitan.h"

namespace {

constexpr int   kWalkChannels[2]      = {0, 1};
constexpr int   kFiringPoseChannel    = 5;
constexpr int   kSwordChannel         = 6;
constexpr int   kAttackChannel        = 7;
constexpr int   kIdleChannel          = 3;
constexpr int   kLoopingFireChannel   = 8;
constexpr int   kLoopingAnimV         = 2;
constexpr float kStartWeight          = 0.1f;
constexpr float kFullWeight           = 2.0f;     // reached after kWeightRiseSeconds (19 per second)
constexpr float kWeightRiseSeconds    = 0.1f;
constexpr float kTakeOffFadeOut       = 0.5f;
constexpr float kPoseRampSeconds      = 0.1f;
constexpr float kIdleRampSeconds      = 0.08f;
constexpr float kRadiansToDegrees     = 57.295779513082320876798f;
const char* const kTransformPoseSuffix = "_tf";

// The channel's weight at `value` now, unless it is fading out.
void setWeight(CModelInstance& instance, int channel, float value) {
    if (AnimChannel* c = instance.Channel(channel))
        c->weight.Start(value, value, 0.0f);
}

void rampWeight(CModelInstance& instance, int channel, float target, float seconds) {
    if (AnimChannel* c = instance.Channel(channel))
        c->weight.RampTo(target, seconds);
}

// A transform animation's speed and its weight rising from 0.1 to 2.0.
void startTransformChannel(AnimChannel& c, float speed) {
    c.speed = speed;
    c.weight.Start(kStartWeight, kFullWeight, kWeightRiseSeconds);
}

Vec3 forwardAxis(const Matrix4& m) {
    return {m.m[4], m.m[5], m.m[6]};
}

// The node loses its code control: back to its rest pose first.
void releaseNode(CModelInstance* instance, ModelNode*& node, bool resetPose) {
    if (node != nullptr && resetPose && instance != nullptr)
        instance->SetNodeTransform(node, node->rest);
    clearNodeControlled(node);
    node = nullptr;
}

// Weapon `side`'s model on the walking instance at `bone`: the attachment
// already on the side's plain or transform-pose node moves there; without
// one a new one is attached.
void placeWeapon(CModelInstance& instance, const CVarnDef& def, int side, const std::string& bone) {
    const std::string& model = side == 0 ? def.WeaponAttachmentModel_1 : def.WeaponAttachmentModel_2;
    const std::string& plain = side == 0 ? def.WeaponAttachmentBone_1 : def.WeaponAttachmentBone_2;
    if (model.empty() || def.WeaponAttachmentMaterial.empty())
        return;
    const uint32_t hash = nameHash(bone.c_str());
    const ModelNode* node = instance.FindNodeByHash(hash);
    if (node == nullptr)
        return;
    const uint32_t plainHash = nameHash(plain.c_str());
    const uint32_t poseHash = nameHash((plain + kTransformPoseSuffix).c_str());
    for (CSIAttachment* attachment : instance.attachments) {
        if (attachment->nodeHash == plainHash || attachment->nodeHash == poseHash) {
            attachment->node = node->index;
            attachment->nodeHash = hash;
            return;
        }
    }
    const Vec3 zero = {0.0f, 0.0f, 0.0f};
    const Vec3 one = {1.0f, 1.0f, 1.0f};
    instance.AttachModelWithMaterial(model.c_str(), def.WeaponAttachmentMaterial.c_str(), hash, zero, one, zero,
                                     0.0f, 0);
}

}  // namespace

void CVarnTitan::Transform() {
    if (specialActive != 0)
        SetAbilityActive(false);
    transforming = 1;
    idleTime = 0.0f;

    const CVarnDef* def = owner != nullptr ? &owner->def : nullptr;
    const float speedFactor = owner != nullptr ? owner->totalStats.transformSpeedBonus : 1.0f;
    const bool loopingAnims = def != nullptr && def->QuorvelAnimV == kLoopingAnimV;
    CModelInstance* walking = groundInstance;

    if (flying != 0) {
        // To the walking form.
        RemoveBoosters();
        CAnimation* landing = def != nullptr ? getAnimation(def->AirToGroundAnim.c_str()) : nullptr;
        if (walking != nullptr) {
            if (landing != nullptr) {
                walking->PlayAnim(landing, kPlayOnce, kCraftActionChannel);
                AnimChannel& c = *walking->Channel(kCraftActionChannel);
                c.reverse = 0;
                startTransformChannel(c, speedFactor * def->AnimSpeedToRobot);
            }
            for (int channel : kWalkChannels)
                setWeight(*walking, channel, 0.0f);
            if (loopingAnims) {
                walking->StopChannel(2);
            } else {
                setWeight(*walking, 2, 0.0f);
                setWeight(*walking, kIdleChannel, 0.0f);
            }
            setWeight(*walking, kFiringPoseChannel, 0.0f);
            setWeight(*walking, kSwordChannel, 0.0f);
            setWeight(*walking, kAttackChannel, 0.0f);
            walking->Update(0.0f);
            if (def != nullptr) {
                placeWeapon(*walking, *def, 0, def->WeaponAttachmentBone_1);
                placeWeapon(*walking, *def, 1, def->WeaponAttachmentBone_2);
            }
        }

        flying = 0;
        bodyDirection = forwardAxis(worldMatrix);
        bodyFacing = bodyDirection;

        upperBodyAimNode = walking != nullptr && def != nullptr
                               ? walking->GetControlledNodeByHash(def->UpperBodyAimBone)
                               : nullptr;
        if (upperBodyAimNode != nullptr) {
            if (control != nullptr)
                control->viewDirection = bodyDirection;
            walking->SetNodeTransform(upperBodyAimNode, upperBodyAimNode->rest);
            bodyYawPrev = 0.0f;
        }
        headLookNode = walking != nullptr && def != nullptr ? walking->GetControlledNodeByHash(def->HeadLookBone)
                                                            : nullptr;
        releaseNode(airInstance, zFixedNode, false);
    } else {
        // To the flying form.
        for (float& angle : spinAngles)
            angle = 0.0f;
        if (walking != nullptr && def != nullptr) {
            AnimChannel& c = *walking->Channel(kCraftActionChannel);
            CAnimation* landing = getAnimation(def->AirToGroundAnim.c_str());
            const bool landingBeforeHalf =
                landing != nullptr && c.animation == landing && c.time < 0.5f * c.duration;
            if (landingBeforeHalf) {
                c.reverse = 1;
            } else {
                walking->PlayAnim(getAnimation(def->GroundToAirAnim.c_str()), kPlayOnce, kCraftActionChannel);
            }
            if (c.animation != nullptr) {
                startTransformChannel(c, speedFactor * def->AnimSpeedToAir);
                c.blendOutTime = kTakeOffFadeOut;
            }

            for (int channel : kWalkChannels)
                rampWeight(*walking, channel, 0.0f, kPoseRampSeconds);
            if (loopingAnims) {
                walking->StopChannel(2);
                walking->StopChannel(kLoopingFireChannel);
            } else {
                rampWeight(*walking, 2, 0.0f, kPoseRampSeconds);
                rampWeight(*walking, kIdleChannel, 0.0f, kPoseRampSeconds);
            }
            rampWeight(*walking, kFiringPoseChannel, 0.0f, kPoseRampSeconds);
            setWeight(*walking, kSwordChannel, 0.0f);
            setWeight(*walking, kAttackChannel, 0.0f);
            if (AnimChannel* fire = walking->Channel(kLoopingFireChannel)) {
                fire->weight.value = 0.0f;
                fire->weight.remaining = 0.0f;
                fire->weight.rate = 0.0f;
            }
            walking->Update(0.0f);

            placeWeapon(*walking, *def, 0, def->WeaponAttachmentBone_1 + kTransformPoseSuffix);
            placeWeapon(*walking, *def, 1, def->WeaponAttachmentBone_2 + kTransformPoseSuffix);
            if (walking->GetChannelAnim(kIdleChannel) != nullptr)
                rampWeight(*walking, kIdleChannel, 0.0f, kIdleRampSeconds);
        }
        flying = 1;

        releaseNode(walking, upperBodyAimNode, true);
        releaseNode(walking, headLookNode, false);
        releaseNode(walking, leftShoulderNode, false);
        releaseNode(walking, rightShoulderNode, false);
        zFixedNode = airInstance != nullptr && def != nullptr ? airInstance->GetControlledNodeByHash(def->ZFixedBone)
                                                              : nullptr;

        // Level: turned about the vertical axis only, toward the view.
        const Vec3 view = control != nullptr ? control->viewDirection : forwardAxis(worldMatrix);
        Matrix4 level = matRotationZ(vec3Heading(view) * kRadiansToDegrees);
        level.m[12] = worldMatrix.m[12];
        level.m[13] = worldMatrix.m[13];
        level.m[14] = worldMatrix.m[14];
        SetTransform(level);
    }

    for (int i = 9; i < kCraftSpinners; ++i)
        BindSpinner(i, GetModelInstance());
    ticksSinceTransform = 0;
}

bool CVarnTitan::MustTransformToAir() const {
    if (transforming || flying)
        return false;
    const Vec3 at = Position();
    return transformPlaneHeightAt(at) > at.z || belowTransformPlane != 0 || forceAirForm != 0;
}
