// The console command "mdlProp": scripts place props (tavoProps.h).
//
//   mdlProp clearall            every prop gone (exactly this one word)
//   mdlProp [option ...]        one prop from a description: id 0, the
//                               line's target's world transform when the
//                               target is a placed object (else identity),
//                               then the options left to right
//
// Options, any case; an option whose arguments are missing is skipped like
// any other word this command does not know:
//   /mdl name              the model
//   /mtl name              one more material (names without a material
//                          are skipped at the spawn)
//   /anim name speed mode  one more animation, on the next channel; mode is
//                          a play-mode word ("looping", "stopandhold",
//                          "playonce"; others loop)
//   /pos x y z             the translation
//   /scale s               the three axis rows scaled by s
//   /lifespan t            seconds the prop lives (1 unless given)
// Nothing is reported: a model or material that does not exist places
// nothing.

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoProps.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

// Reads the option at `i` into the description; answers the index of the
// next word.
int readOption(const CConsoleArgs& args, int i, CPropDesc& desc) {
    const int after = args.tokenCount - i - 1;   // words after the option
    if (args.ArgIs(i, "/mdl") && after >= 1) {
        desc.modelName = args.Arg(i + 1);
        return i + 2;
    }
    if (args.ArgIs(i, "/mtl") && after >= 1) {
        desc.materialNames.emplace_back(args.Arg(i + 1));
        return i + 2;
    }
    if (args.ArgIs(i, "/anim") && after >= 3) {
        desc.anims.push_back({args.Arg(i + 1), args.ArgFloat(i + 2), parsePlayMode(args.Arg(i + 3))});
        return i + 4;
    }
    if (args.ArgIs(i, "/pos") && after >= 3) {
        const Vec3 at = {args.ArgFloat(i + 1), args.ArgFloat(i + 2), args.ArgFloat(i + 3)};
        matSetRow(desc.transform, 3, at);
        return i + 4;
    }
    if (args.ArgIs(i, "/scale") && after >= 1) {
        const float s = args.ArgFloat(i + 1);
        for (int row = 0; row < 3; ++row) matSetRow(desc.transform, row, matRow(desc.transform, row) * s);
        return i + 2;
    }
    if (args.ArgIs(i, "/lifespan") && after >= 1) {
        desc.lifespan = args.ArgFloat(i + 1);
        return i + 2;
    }
    return i + 1;
}

class CMdlPropCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (args.NumArgsIs(2) && args.ArgIs(1, "clearall")) {
            clearProps();
            return;
        }
        CPropDesc desc;
        desc.id = 0;
        if (CPhysObj* placed = context != nullptr ? context->AsPhysObj() : nullptr)
            desc.transform = placed->worldMatrix;
        for (int i = 1; i < args.tokenCount;) i = readOption(args, i, desc);
        spawnPropFromDesc(desc);
    }
};

CMdlPropCommand   g_mdlProp;
CConsoleRegistrar g_mdlPropReg(g_mdlProp, "mdlProp",
                               "mdlProp clearall | [/mdl name] [/mtl name] [/anim name speed mode] "
                               "[/pos x y z] [/scale s] [/lifespan t]: places a prop");

}  // namespace
