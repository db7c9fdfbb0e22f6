#include "TavoEngine/gfx/tavoGfxCommand.h"

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"

namespace {

constexpr size_t kGfxLogLimit = 1024;

struct GfxCommandState {
    CSceneUniforms           uniforms;
    std::vector<std::string> log;
};

GfxCommandState& state() {
    static GfxCommandState s;
    return s;
}

// Values 1..count of "set uniform <name> v1 v2 ..." (token 4 on), each
// divided by `scale`.
void readValues(const CConsoleArgs& args, float* out, int count, float scale) {
    for (int i = 0; i < count; ++i)
        out[i] = args.ArgFloat(4 + i) / scale;
}

void setUniform(const CConsoleArgs& args) {
    CSceneUniforms& u = state().uniforms;
    const int values = args.tokenCount - 4;
    struct Single {
        const char* name;
        float*      value;
    };
    const Single singles[] = {
        {"interlace", &u.interlace}, {"rgbdisplacement", &u.rgbDisplacement}, {"zoom", &u.zoom},
        {"blur", &u.blur},           {"blurzoom", &u.blurZoom},
    };
    for (const Single& s : singles) {
        if (args.ArgIs(3, s.name)) {
            if (values >= 1) *s.value = args.ArgFloat(4);
            return;
        }
    }
    struct Group {
        const char* name;
        float*      values;
        int         count;
        float       scale;
    };
    const Group groups[] = {
        {"blurcenter", u.blurCenter, 2, 1.0f},   {"fogcolor", u.fogColor, 4, 255.0f},
        {"fogargs", u.fogArgs, 2, 1.0f},         {"fogmods", u.fogMods, 4, 1.0f},
        {"stealthargs", u.stealthArgs, 3, 1.0f}, {"shadowcolor", u.shadowColor, 4, 255.0f},
    };
    for (const Group& g : groups) {
        if (args.ArgIs(3, g.name)) {
            if (values >= g.count) readValues(args, g.values, g.count, g.scale);
            return;
        }
    }
    if (args.ArgIs(3, "filterargs") && values >= 1) {
        u.filterType = args.ArgInt(4);
        for (int i = 0; i < 4 && i + 1 < values; ++i)
            u.filterArgs[i] = args.ArgFloat(5 + i);
    }
}

// "gfx" <sub-command> ...
void gfxCommand(CConsoleArgs& args, CBaseObject*) {
    if (args.HasArgs(4) && args.ArgIs(1, "set") && args.ArgIs(2, "uniform")) {
        setUniform(args);
        return;
    }
    if (state().log.size() < kGfxLogLimit)
        state().log.push_back(args.GetLine());
}

CConsoleRegistrar g_gfxReg("gfx", gfxCommand, false,
                           "gfx toggle|enable|disable|set|lerp|loadmaterial|reloadshaders|cyclequality|"
                           "reloadMasterMaterial|loadMasterMaterial|screenShot|updateGfxDestructionDetail ...");

}  // namespace

const CSceneUniforms& sceneUniforms() {
    return state().uniforms;
}

const std::vector<std::string>& gfxCommandLog() {
    return state().log;
}

void gfxCommandResetForTest() {
    state() = GfxCommandState();
}
