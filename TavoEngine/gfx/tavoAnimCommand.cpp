// The console command "anim": scripts drive the animation channels of a
// placed object's model instance (tavoModel.h, tavoAnimation.h).
//
//   anim play ch anim mode [speed]            plays on channel ch (0..9)
//   anim playif cond ch anim mode             when the object's animation
//                                             condition holds
//   anim playifdifferent ch anim mode         unless the channel plays it
//   anim playonattachment i ch anim mode [speed]
//   anim playonsubmodel n ch anim mode        on sub-model n (from 1)
//   anim stop ch|all
//   anim setexclusive ch
//   anim rampweight ch start target seconds blendout
//   anim setmode ch mode
//   anim setplaydirection ch reverse|forward
//   anim setblendout ch seconds
//   anim setspeed ch speed
//   anim setposition ch fraction              time and previous time (so no
//                                             events fire for the jump)
//   anim settimelock ch fraction
//   anim playdirectional chA chB ahead negSide posSide behind mode seconds weight
//
// Modes are play-mode words ("looping", "stopandhold", "playonce"; others
// loop). A channel outside 0..9 is reported ("bad anim context index: %d")
// and nothing changes; so is an unknown sub-command or direction word. The
// command acts on the line's target; lines of state controllers and level
// scripts run inside the game tick, so the poses they set advance in
// lockstep.
//
// The directional blend weighs two channels by the angle d between the way
// the object travels (its velocity) and the way it faces (row 1 of its world
// matrix): ahead, to a side or behind, with a fraction t of the 90 degrees
// between two of them; channel A ramps to t x weight, B to weight - t x
// weight over the seconds.

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoWorldObject.h"

namespace {

enum : int32_t {
    kPlay, kPlayIf, kPlayIfDifferent, kPlayOnAttachment, kPlayOnSubmodel, kStop, kSetExclusive, kRampWeight,
    kSetMode, kSetPlayDirection, kSetBlendOut, kSetSpeed, kSetPosition, kSetTimeLock, kPlayDirectional,
};

const CKeywordTable& subCommands() {
    static const CKeywordTable table({{"play", kPlay},
                                      {"playif", kPlayIf},
                                      {"playifdifferent", kPlayIfDifferent},
                                      {"playonattachment", kPlayOnAttachment},
                                      {"playonsubmodel", kPlayOnSubmodel},
                                      {"stop", kStop},
                                      {"setexclusive", kSetExclusive},
                                      {"rampweight", kRampWeight},
                                      {"setmode", kSetMode},
                                      {"setplaydirection", kSetPlayDirection},
                                      {"setblendout", kSetBlendOut},
                                      {"setspeed", kSetSpeed},
                                      {"setposition", kSetPosition},
                                      {"settimelock", kSetTimeLock},
                                      {"playdirectional", kPlayDirectional}},
                                     -1);
    return table;
}

// The least token count of each sub-command, in table order.
constexpr int kLeastTokens[] = {5, 6, 5, 6, 6, 3, 3, 7, 4, 4, 4, 4, 4, 4, 11};

// The channel of token i; reported and false outside 0..9.
bool channelArg(const CConsoleArgs& args, int i, int& channel) {
    channel = args.ArgInt(i);
    if (channel >= 0 && channel < kAnimChannels) return true;
    parserError(args, "bad anim context index: %d", channel);
    return false;
}

bool playDirectional(CConsoleArgs& args, CPhysObj& object, CModelInstance& instance) {
    const float weight  = args.ArgFloat(10);
    const float travel  = vec3HeadingDegrees(object.GetVelocity());
    const float facing  = vec3HeadingDegrees(matRow(object.worldMatrix, 1));
    float d = travel - facing;
    if (d > 180.0f) d -= 360.0f;
    else if (d < -180.0f) d += 360.0f;

    int a = 0;
    int b = 0;
    if (!channelArg(args, 2, a) || !channelArg(args, 3, b)) return false;

    int   animA = 0;
    int   animB = 0;
    float t     = 0.0f;
    if (d > 90.0f) {
        animA = 7, animB = 6, t = (d - 90.0f) / 90.0f;
    } else if (d < -90.0f) {
        animA = 7, animB = 5, t = (-d - 90.0f) / 90.0f;
    } else if (d > 0.0f) {
        animA = 6, animB = 4, t = d / 90.0f;
    } else {
        animA = 5, animB = 4, t = -d / 90.0f;
    }
    const int   mode    = parsePlayMode(args.Arg(8));
    const float seconds = args.ArgFloat(9);
    instance.PlayAnimStr(args.Arg(animA), mode, a);
    instance.PlayAnimStr(args.Arg(animB), mode, b);
    instance.channels[a].weight.RampTo(t * weight, seconds);
    instance.channels[b].weight.RampTo(weight - t * weight, seconds);
    return true;
}

bool playOnSubmodel(CConsoleArgs& args, CPhysObj& object) {
    if (!object.IsModelObject()) return false;
    int channel = 0;
    if (!channelArg(args, 3, channel)) return false;
    // Sub-models count from 1; a number below that names none.
    const int number = args.ArgInt(2);
    if (number < 1) return false;
    auto* placed = dynamic_cast<CWorldObject*>(&object);
    CModelInstance* part = placed != nullptr ? placed->GetPartModel(number - 1) : nullptr;
    if (part == nullptr) return false;
    part->PlayAnimByName(args.Arg(4), parsePlayMode(args.Arg(5)), channel);
    return true;
}

}  // namespace

// Runs one "anim" line on the target; true when the sub-command ran.
bool runAnimCommand(CConsoleArgs& args, CBaseObject* target) {
    if (!args.HasArgs(3)) return false;
    if (target == nullptr) return true;
    CPhysObj* object = target->AsPhysObj();
    if (object == nullptr) return false;

    const int32_t sub = subCommands().FindName(args.Arg(1)).value;
    if (sub < 0) {
        args.UnknownArg(1);
        return false;
    }
    if (!args.HasArgs(kLeastTokens[sub])) return false;
    if (sub == kPlayOnSubmodel) return playOnSubmodel(args, *object);

    CModelInstance* instance = object->GetModelInstance();
    if (instance == nullptr) return false;
    if (sub == kPlayDirectional) return playDirectional(args, *object, *instance);

    int channel = 0;
    if (sub == kStop && args.ArgIs(2, "all")) {
        for (int c = 0; c < kAnimChannels; ++c) instance->StopChannel(c);
        return true;
    }
    const int channelToken = (sub == kPlayIf || sub == kPlayOnAttachment) ? 3 : 2;
    if (!channelArg(args, channelToken, channel)) return false;
    AnimChannel& ch = instance->channels[channel];

    switch (sub) {
    case kPlay:
        instance->PlayAnimByName(args.Arg(3), parsePlayMode(args.Arg(4)), channel);
        if (args.HasArgs(6)) ch.speed = args.ArgFloat(5);
        return true;
    case kPlayIf:
        if (object->TestAnimCondition(args.Arg(2)))
            instance->PlayAnimByName(args.Arg(4), parsePlayMode(args.Arg(5)), channel);
        return true;
    case kPlayIfDifferent:
        if (instance->GetChannelAnimName(channel) != args.Arg(3))
            instance->PlayAnimByName(args.Arg(3), parsePlayMode(args.Arg(4)), channel);
        return true;
    case kPlayOnAttachment:
        instance->PlayAttachmentAnim(args.ArgInt(2), args.Arg(4), parsePlayMode(args.Arg(5)), channel,
                                     args.HasArgs(7) ? args.ArgFloat(6) : 1.0f);
        return true;
    case kStop:
        instance->StopChannel(channel);
        return true;
    case kSetExclusive:
        ch.exclusive = 1;
        return true;
    case kRampWeight:
        CValueRamp::Set(ch, {args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5), args.ArgFloat(6)});
        return true;
    case kSetMode:
        ch.playMode = parsePlayMode(args.Arg(3));
        return true;
    case kSetPlayDirection:
        if (args.ArgIs(3, "reverse")) {
            ch.reverse = 1;
        } else if (args.ArgIs(3, "forward")) {
            ch.reverse = 0;
        } else {
            args.UnknownArg(3);
            return false;
        }
        return true;
    case kSetBlendOut:
        ch.blendOutTime = args.ArgFloat(3);
        return true;
    case kSetSpeed:
        ch.speed = args.ArgFloat(3);
        return true;
    case kSetPosition:
        ch.time         = ch.duration * args.ArgFloat(3);
        ch.previousTime = ch.time;
        ch.keyCursor    = 0;
        return true;
    case kSetTimeLock:
        ch.timeLock = ch.duration * args.ArgFloat(3);
        return true;
    default:
        return false;
    }
}

namespace {

void animCommand(CConsoleArgs& args, CBaseObject* target) { runAnimCommand(args, target); }

CConsoleRegistrar g_animReg("anim", animCommand, false,
                            "anim <play|playif|playifdifferent|playonattachment|playonsubmodel|stop|setexclusive|"
                            "rampweight|setmode|setplaydirection|setblendout|setspeed|setposition|settimelock|"
                            "playdirectional> ...: drives the target's animation channels");

}  // namespace
