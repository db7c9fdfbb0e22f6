// The console command "pfx": scripts put particle effects on the object the
// line runs for (state controllers, object procedures, animation scripts,
// level scripts).
//
//   pfx bone names node [x y z [right forward up push]]
//                              emitters riding that node of the object's
//                              model, spawning in world space; the offset
//                              is along the node's axes, the four camera
//                              offsets along the view
//   pfx bonelocal ...          the same, particles drawn in the node's space
//   pfx boneifvis ..., pfx bonelocalifvis ...
//                              the same, only when the object was drawn in
//                              the last two frames
//   pfx bonespawn names node [x y z]
//                              emitters placed where the node is now; they
//                              follow the object, not the node
//   pfx bonespawnifvis ...     the same, only when drawn lately
//   pfx worldspawn names [x y z]
//                              free-standing emitters: at the object plus
//                              the offset turned with the object, or, with
//                              no object, at (x, y, z) or the origin
//   pfx remove [pattern]       the object's emitters (or those whose record
//                              name matches the pattern) finish
//   pfx lastspawn              accepted; does nothing
//
// names is one argument (quote it for several records). Lines that miss
// arguments, run for no placed object, name no record or a node the model
// lacks do nothing, silently; only a sub-command this table lacks is
// reported. The command is bound to the level: its queued lines are dropped
// when a level is cleared.

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

enum PfxSubCommand : int32_t {
    kPfxBone           = 0,
    kPfxBoneIfVis      = 1,
    kPfxBoneLocal      = 2,
    kPfxBoneLocalIfVis = 3,
    kPfxBoneSpawn      = 4,
    kPfxBoneSpawnIfVis = 5,
    kPfxWorldSpawn     = 6,
    kPfxRemove         = 7,
    kPfxLastSpawn      = 8,
};

const CKeywordTable& subCommands() {
    static const CKeywordTable table({{"bone", kPfxBone},
                                      {"boneifvis", kPfxBoneIfVis},
                                      {"bonelocal", kPfxBoneLocal},
                                      {"bonelocalifvis", kPfxBoneLocalIfVis},
                                      {"bonespawn", kPfxBoneSpawn},
                                      {"bonespawnifvis", kPfxBoneSpawnIfVis},
                                      {"worldspawn", kPfxWorldSpawn},
                                      {"remove", kPfxRemove},
                                      {"lastspawn", kPfxLastSpawn}},
                                     -1);
    return table;
}

Vec3 argVec3(const CConsoleArgs& args, int first) {
    return {args.ArgFloat(first), args.ArgFloat(first + 1), args.ArgFloat(first + 2)};
}

ModelNode* nodeOf(CPhysObj* target, const char* name) {
    CModelInstance* instance = target->GetModelInstance();
    if (instance == nullptr || name == nullptr || instance->skeleton.nodes.empty()) return nullptr;
    return instance->FindNodeByHash(nameHash(name));
}

void worldSpawn(const CConsoleArgs& args, CPhysObj* placed) {
    CEmitterList made;
    spawnParticleEmitters(made, args.Arg(2), nullptr, 0, nullptr);
    Vec3 at = {0.0f, 0.0f, 0.0f};
    if (placed != nullptr) {
        at = placed->Position();
        if (args.tokenCount > 5) {
            const Vec3     offset = argVec3(args, 3);
            const Matrix4& m      = placed->worldMatrix;
            at += matRow(m, 0) * offset.x + matRow(m, 1) * offset.y + matRow(m, 2) * offset.z;
        }
    } else if (args.tokenCount > 5) {
        at = argVec3(args, 3);
    }
    setParticleEmittersPos(made, at);
}

class CPfxCommand : public CCommand {
public:
    bool IsLevelBound() const override { return true; }

    void Execute(CConsoleArgs& args) override {
        const char* word   = args.Arg(1);
        const int32_t sub  = word != nullptr ? subCommands().ValueOfName(word) : -1;
        CPhysObj*    placed = context != nullptr ? context->AsPhysObj() : nullptr;
        switch (sub) {
        case kPfxBone:
        case kPfxBoneIfVis:
        case kPfxBoneLocal:
        case kPfxBoneLocalIfVis: {
            if (args.tokenCount < 4 || placed == nullptr) return;
            const bool ifVisible = sub == kPfxBoneIfVis || sub == kPfxBoneLocalIfVis;
            if (ifVisible && !placed->WasVisibleRecently()) return;
            spawnBoneEmitters(args, placed, sub == kPfxBone || sub == kPfxBoneIfVis);
            return;
        }
        case kPfxBoneSpawn:
        case kPfxBoneSpawnIfVis:
            if (args.tokenCount < 4 || placed == nullptr) return;
            if (sub == kPfxBoneSpawnIfVis && !placed->WasVisibleRecently()) return;
            spawnBoneSpawnEmitters(args, placed);
            return;
        case kPfxWorldSpawn:
            if (args.tokenCount < 3) return;
            worldSpawn(args, placed);
            return;
        case kPfxRemove:
            if (placed == nullptr) return;
            if (args.tokenCount < 3)
                detachParticleEmitters(placed);
            else
                detachParticleEmittersMatching(placed, args.Arg(2));
            return;
        case kPfxLastSpawn:
            return;
        default:
            args.UnknownArg(1);
            return;
        }
    }
};

CPfxCommand       g_pfx;
CConsoleRegistrar g_pfxReg(g_pfx, "pfx",
                           "pfx bone|boneifvis|bonelocal|bonelocalifvis names node [x y z [right forward up push]] "
                           "| bonespawn|bonespawnifvis names node [x y z] | worldspawn names [x y z] "
                           "| remove [pattern] | lastspawn: particle effects on the line's object");

}  // namespace

bool spawnBoneEmitters(const CConsoleArgs& args, CPhysObj* target, bool worldSpace) {
    if (target == nullptr || args.tokenCount < 4) return false;
    ModelNode* node = nodeOf(target, args.Arg(3));
    if (node == nullptr) return false;
    const Vec3 offset = args.tokenCount > 6 ? argVec3(args, 4) : Vec3{0.0f, 0.0f, 0.0f};
    float camera[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    const bool withCamera = args.tokenCount > 10;
    if (withCamera)
        for (int i = 0; i < 4; ++i) camera[i] = args.ArgFloat(7 + i);
    CEmitterList made;
    spawnParticleEmitters(made, args.Arg(2), target, 0, nullptr);
    attachParticleEmittersToNode(made, target, node, offset, worldSpace, withCamera ? camera : nullptr);
    target->AttachEmitters(&made);
    return true;
}

bool spawnBoneSpawnEmitters(const CConsoleArgs& args, CPhysObj* target) {
    if (target == nullptr || args.tokenCount < 4) return false;
    const Vec3 offset = args.tokenCount > 6 ? argVec3(args, 4) : Vec3{0.0f, 0.0f, 0.0f};
    CEmitterList made;
    spawnParticleEmitters(made, args.Arg(2), target, 0, nullptr);
    Matrix4 frame = matIdentity();
    if (const ModelNode* node = nodeOf(target, args.Arg(3))) {
        frame = node->world;
        const Vec3 t = matTranslationOf(frame) + matRow(frame, 0) * offset.x + matRow(frame, 1) * offset.y +
                       matRow(frame, 2) * offset.z;
        matSetTranslation(frame, t);
    }
    Matrix4 placedFrame;
    matMultiply(placedFrame, frame, target->renderMatrix);
    setParticleEmittersPos(made, matTranslationOf(placedFrame));
    target->AttachEmitters(&made);
    return true;
}
