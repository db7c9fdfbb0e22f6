/*
 * Parses the "gfx" console command and passes each request to the graphics, material, menu or
 * screenshot code that carries it out. `gfxCommand` picks a handler by the second token, and
 * `setCommand` splits the large "set" group again by the third. Token counts are part of those
 * tests, so a known word with too few values is reported as an unknown one. Little is kept here: a
 * remembered window size, which a later resolution request can refer to, and the last automatic
 * screenshot number.
 */
#include "TavoEngine/gfx/tavoGfxCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoCameraShake.h"
#include "TavoEngine/gfx/tavoDecals.h"
#include "TavoEngine/gfx/tavoDestructionDetail.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoScreenMessages.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoFloatingNotices.h"
#include "TavoEngine/menus/tavoMenusPending.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"

namespace {

constexpr int kMaxQuality = 2;
// The largest multisampling index: 0 is none, and 1 to 4 stand for x2, x4, x8 and x16.
constexpr int kMaxMsaaIndex = 4;

struct GfxCommandState {
    // Both stay 0 until the two-number form of "set resolution" gives a size. Until then a request
    // for "WindowSize" changes nothing.
    int windowWidth  = 0;    // the remembered window size
    int windowHeight = 0;
    int lastShot     = 0;    // the number of the last unnamed screenshot taken
};

GfxCommandState g_cmd;

// ---------------------------------------------------------------------------
// set uniform

void readValues(const CConsoleArgs& args, float* out, int count, float scale) {
    // Tokens 0 to 3 are "gfx set uniform" and the name, so values start at 4. A scale of 255
    // brings colours into 0..1: 128 becomes about 0.5.
    for (int i = 0; i < count; ++i)
        out[i] = args.ArgFloat(4 + i) / scale;
}

// A known name with too few values returns without a change or a message, and an unknown name
// falls off the end just as quietly.
void setUniform(const CConsoleArgs& args) {
    CSceneUniforms& u = sceneUniforms();
    CLevelViewSettings& level = levelViewSettings();
    // "gfx set uniform fogcolor 255 128 0 255" has 8 tokens, which leaves 4 values.
    const int values = args.tokenCount - 4;

    struct Single {
        const char* name;
        float*      value;
    };
    const Single singles[] = {
        {"interlace", &u.interlace},
        {"rgbdisplacement", &u.rgbDisplacement},
        {"zoom", &u.zoom},
        {"blur", &u.blur},
    };
    for (const Single& s : singles) {
        if (args.ArgIs(3, s.name)) {
            if (values >= 1) *s.value = args.ArgFloat(4);
            return;
        }
    }
    if (args.ArgIs(3, "blurzoom")) {
        if (values >= 1) setBlurZoomStrength(args.ArgFloat(4));
        return;
    }
    if (args.ArgIs(3, "blurcenter")) {
        if (values >= 2) setBlurCenter(args.ArgFloat(4), args.ArgFloat(5));
        return;
    }

    struct Group {
        const char* name;
        float*      values;
        int         count;
        float       scale;
    };
    // Fog colour and fog arguments are level view settings; the other groups are scene uniforms.
    // The colour is written through a pointer to its x, so its four components must lie next to
    // each other as floats.
    const Group groups[] = {
        {"fogcolor", &level.fogColor.x, 4, 255.0f},  {"fogargs", level.fogArgs, 2, 1.0f},
        {"fogmods", u.fogMods, 4, 1.0f},             {"stealthargs", u.stealthArgs, 3, 1.0f},
        {"shadowcolor", u.shadowColor, 4, 255.0f},
    };
    for (const Group& g : groups) {
        if (args.ArgIs(3, g.name)) {
            // All or nothing: a short group leaves every old value in place, and values past the
            // count are ignored.
            if (values >= g.count) readValues(args, g.values, g.count, g.scale);
            return;
        }
    }
    if (args.ArgIs(3, "filterargs")) {
        if (values < 1) return;
        u.filterType = args.ArgInt(4);
        // The first value is the filter type and up to four arguments follow. With 3 values only
        // the first two arguments are written; the others keep what they had.
        for (int i = 0; i < 4 && i + 1 < values; ++i)
            u.filterArgs[i] = args.ArgFloat(5 + i);
    }
}

// ---------------------------------------------------------------------------
// set resolution

int msaaIndexOf(const char* word) {
    // Matching is exact and respects case. "x4" gives 2; null or any other word gives 0, no
    // multisampling.
    static const char* const kWords[] = {"x2", "x4", "x8", "x16"};
    for (int i = 0; i < 4; ++i)
        if (word != nullptr && std::strcmp(word, kWords[i]) == 0) return i + 1;
    return 0;
}

// "WxH": false when either side is missing.
bool parseSize(const char* text, int& width, int& height) {
    if (text == nullptr) return false;
    const char* x = std::strchr(text, 'x');
    if (x == nullptr) x = std::strchr(text, 'X');
    // Refuses "x720" and "1280x", where one side of the separator is empty.
    if (x == nullptr || x == text || x[1] == '\0') return false;
    // `atoi` stops at the separator, so "1280x720" gives 1280 here and 720 below. A side that does
    // not start with a number usually becomes 0, which `applyResolution` does not apply.
    width = std::atoi(text);
    height = std::atoi(x + 1);
    return true;
}

void applyResolution(int width, int height, int quality, int msaaIndex) {
    // Nothing is touched unless both sides are positive. 0 x 0 passes without a message, because
    // that is the remembered window size before one has been given.
    if (width <= 0 || height <= 0) {
        if (width != 0 || height != 0) debugPrintf("gfx: refused resolution %d x %d", width, height);
        return;
    }
    // A back end that reports no limit gives 0; clamping to that would shrink every size to
    // nothing, so the renderer's constant stands in.
    uint32_t maxSize = renderer::backEndInfo().maxTextureSize;
    if (maxSize == 0) maxSize = renderer::kMaxTextureSize;
    width = std::min(width, static_cast<int>(maxSize));
    height = std::min(height, static_cast<int>(maxSize));
    // The new size is in place before the text caches are dropped and the chat is laid out again,
    // and the graphics reset comes last with the same clamped size.
    setScreenSize(width, height);
    invalidateTextCaches();
    chatLogUpdateLayout();
    // The index is clamped before the shift so that it cannot spill into neighbouring reset flags.
    // "x8" arrives as 3 and is placed at the multisampling bits.
    const uint32_t msaa = static_cast<uint32_t>(std::clamp(msaaIndex, 0, kMaxMsaaIndex)) << renderer::kResetMsaaShift;
    resetGraphics(width, height, quality, msaa);
}

void setResolution(const CConsoleArgs& args) {
    // Two forms share this word: "1280x720 x4 2" (size, multisampling word, quality) and "1280 720
    // 3" (width, height, multisampling index). Both can have six tokens, so the integer tests tell
    // them apart.
    if (args.NumArgsIs(6) && !args.ArgIsInt(3, 0) && !args.ArgIsInt(4, 0)) {
        int width = 0, height = 0;
        if (args.ArgIs(3, "WindowSize")) {
            width = g_cmd.windowWidth;
            height = g_cmd.windowHeight;
        } else if (!parseSize(args.Arg(3), width, height)) {
            args.UnknownArg(3, "gfx set resolution: not a size");
            return;
        }
        const int quality = std::clamp(args.ArgInt(5), 0, kMaxQuality);
        applyResolution(width, height, quality, msaaIndexOf(args.Arg(4)));
        return;
    }
    // Stored even when it is not applied below, so that a later switch to "WindowSize" finds the
    // current size.
    g_cmd.windowWidth = args.ArgInt(3);
    g_cmd.windowHeight = args.ArgInt(4);
    // The window's size is applied only while the "Resolution" symbol is exactly "WindowSize";
    // with a fixed resolution chosen it is just remembered.
    const char* mode = symGetPtr("Resolution");
    if (mode == nullptr || std::strcmp(mode, "WindowSize") != 0) return;
    // Here multisampling is an index number, not a word such as "x4", and quality is passed as 0.
    const int msaa = args.HasArgs(6) ? std::clamp(args.ArgInt(5), 0, kMaxMsaaIndex) : 0;
    applyResolution(g_cmd.windowWidth, g_cmd.windowHeight, 0, msaa);
}

// ---------------------------------------------------------------------------
// set

void setFullscreen(bool on) {
    // There is only a toggle to call, so the current flag is compared first; asking for the mode
    // already in use does nothing.
    const bool fullscreen = (getResetFlags() & kGraphicsFullscreen) != 0;
    if (fullscreen != on) toggleFullscreen();
}

void setFloatSymbol(const CConsoleArgs& args) {
    const float value = args.ArgFloat(4);
    const float lo = args.ArgFloat(5);
    const float hi = args.ArgFloat(6);
    // Equal ends would divide by zero below.
    if (hi == lo) {
        args.UnknownArg(6, "gfx set floatSym: the range is empty");
        return;
    }
    // Stores the value's place in the range: 5 in 0..20 gives 0.25. It is not clamped, so 30 gives
    // 1.5, and a reversed range of 20..0 gives 0.75 for 5.
    floatSymSet(args.Arg(3), (value - lo) / (hi - lo));
}

void setCommand(const CConsoleArgs& args) {
    if (args.ArgIs(2, "orthoHalfDims") && args.HasArgs(5)) {
        setOrthoHalfDims(args.ArgFloat(3), args.ArgFloat(4));
    } else if (args.ArgIs(2, "ScissorOffsetScalar") && args.HasArgs(4)) {
        // Accepted; the scissor offset is not used.
    } else if (args.ArgIs(2, "floatSym") && args.HasArgs(7)) {
        setFloatSymbol(args);
    } else if (args.ArgIs(2, "defaultViewPos") && args.HasArgs(6)) {
        setDefaultViewPos(Vec3{args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5)});
    } else if (args.ArgIs(2, "defaultLookPos") && args.HasArgs(6)) {
        setDefaultLookPos(Vec3{args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5)});
    } else if (args.ArgIs(2, "clearColor") && args.HasArgs(7)) {
        // Stored as given, without the division by 255 that the fog and shadow colours get.
        levelViewSettings().canvasColor = Vec4{args.ArgFloat(3), args.ArgFloat(4), args.ArgFloat(5), args.ArgFloat(6)};
    } else if (args.ArgIs(2, "resolution") && args.HasArgs(5)) {
        setResolution(args);
    } else if (args.ArgIs(2, "fullscreen") && args.HasArgs(4)) {
        setFullscreen(args.ArgBool(3));
    } else if (args.ArgIs(2, "windowed") && args.HasArgs(4)) {
        setFullscreen(!args.ArgBool(3));
    } else if (args.ArgIs(2, "camerafx") && args.HasArgs(4)) {
        setCameraEffectsEnabled(args.ArgBool(3));
    } else if (args.ArgIs(2, "decalfx") && args.HasArgs(4)) {
        setDecalsEnabled(args.ArgBool(3));
    } else if (args.ArgIs(2, "scale") && args.HasArgs(4)) {
        setMaxRenderScale(args.ArgFloat(3));
    } else if (args.ArgIs(2, "uniform") && args.HasArgs(5)) {
        setUniform(args);
    } else {
        args.UnknownArg(2, "gfx set");
    }
}

// ---------------------------------------------------------------------------
// toggle, enable, disable

void toggleCommand(const CConsoleArgs& args) {
    struct DebugBit {
        const char* word;
        uint32_t    bit;
    };
    // These words flip one renderer debug bit each and leave the others alone. The remaining
    // toggles belong to other modules and are tested after the table.
    static const DebugBit kBits[] = {
        {"wireframeMode", renderer::kDebugWireframe},
        {"stats", renderer::kDebugStats},
        {"text", renderer::kDebugText},
        {"ifh", renderer::kDebugIfh},
    };
    for (const DebugBit& b : kBits) {
        if (args.ArgIs(2, b.word)) {
            toggleRendererDebug(b.bit);
            return;
        }
    }
    if (args.ArgIs(2, "orthographicProjection"))
        setOrthographicProjection(!isOrthographicProjection());
    else if (args.ArgIs(2, "screenmsg"))
        toggleScreenMessages();
    else if (args.ArgIs(2, "uimsg"))
        toggleFloatingNotices();
    else
        args.UnknownArg(2, "gfx toggle");
}

// ---------------------------------------------------------------------------
// materials and screenshots

void masterMaterial(const CConsoleArgs& args, bool reload) {
    // Token 3 becomes "_Arg1_", token 4 "_Arg2_" and so on. They are set before the load so that
    // they are in place when the file is read. Nothing here clears higher numbers left by an
    // earlier call with more arguments.
    for (int i = 3; i < args.tokenCount; ++i)
        symSetIndexed("_Arg%d_", i - 2, args.Arg(i));
    loadMaterialFile(args.Arg(2), reload);
}

// The number of an unnamed screenshot's file name ("screenshot007.png":
// 7); 0 for every other name.
int shotNumber(const char* name) {
    const size_t prefix = std::strlen(kScreenShotPrefix);
    if (std::strncmp(name, kScreenShotPrefix, prefix) != 0) return 0;
    int number = 0;
    const char* p = name + prefix;
    int digits = 0;
    // Nine digits at most keep the number within an int. A tenth digit stays unread and makes the
    // ".png" comparison fail, so such a name counts as 0.
    for (; *p >= '0' && *p <= '9' && digits < 9; ++p, ++digits) number = number * 10 + (*p - '0');
    return digits > 0 && std::strcmp(p, ".png") == 0 ? number : 0;
}

// Called for each folder entry; `user` must point to the int that holds the running maximum.
void noteShotNumber(const char* name, bool isFolder, void* user) {
    int& highest = *static_cast<int*>(user);
    if (!isFolder) highest = std::max(highest, shotNumber(name));
}

// The next unnamed screenshot's name: past the highest number in the
// folder and past the last one taken (whose file is written only once its
// frame is done), so no picture is written over.
std::string nextShotName(const std::string& folder) {
    int highest = g_cmd.lastShot;
    osListFolder(folder.c_str(), noteShotNumber, &highest);
    // The number is used up here, before the path is checked or the picture saved, so a failed
    // attempt leaves a gap. With 7 the highest in the folder and 9 taken last, the next is 10.
    g_cmd.lastShot = highest + 1;
    char name[48];
    // Three digits is a minimum width: 10 gives "010", while 1000 keeps all four digits.
    std::snprintf(name, sizeof(name), "%s%03d.png", kScreenShotPrefix, g_cmd.lastShot);
    return name;
}

void screenShot(const CConsoleArgs& args) {
    std::string chosen;
    if (!args.HasArgs(3)) {
        const std::string folder = screenShotFolder();
        // For an unnamed shot the folder is made first, since choosing the name lists it.
        if (folder.empty() || !osMakeFolders(folder.c_str())) {
            debugPrintf("gfx screenShot: cannot write into '%s'", folder.c_str());
            return;
        }
        chosen = nextShotName(folder);
    }
    const char* name = args.HasArgs(3) ? args.Arg(2) : chosen.c_str();
    // A name may contain folders, but only with forward slashes, as the parent folder is found
    // below by the last '/'.
    if (!isSafeMemberPath(name) || std::strchr(name, '\\') != nullptr) {
        debugPrintf("gfx screenShot: refused file name '%s'", name != nullptr ? name : "");
        return;
    }
    const std::string folder = screenShotFolder();
    const std::string path = folder + "/" + name;
    // For the name "a/b.png" this is the "a" folder inside the screenshot folder, which has to
    // exist before the picture is written.
    const std::string parent = path.substr(0, path.find_last_of('/'));
    // The empty-folder test comes first, so no folder is made from a path that would start at the
    // root.
    if (folder.empty() || !osMakeFolders(parent.c_str()) || !osPathInside(path, folder)) {
        debugPrintf("gfx screenShot: cannot write '%s'", path.c_str());
        return;
    }
    renderer::saveScreenShot(path.c_str());
    // Logged when the picture is asked for; the file itself appears only after the frame is done.
    debugPrintf("gfx screenShot: %s", path.c_str());
}

// The optional argument is a symbol's name, not a level: if that symbol holds 2, the text "2" is
// passed on. Without a name, null is passed.
void destructionDetail(const CConsoleArgs& args) {
    if (!args.HasArgs(3)) {
        updateGfxDestructionDetail(nullptr);
        return;
    }
    const std::string value = std::to_string(symGetInt(args.Arg(2)));
    updateGfxDestructionDetail(value.c_str());
}

// ---------------------------------------------------------------------------

void gfxCommand(CConsoleArgs& args, CBaseObject*) {
    if (args.ArgIs(1, "toggle") && args.HasArgs(3)) {
        toggleCommand(args);
    } else if (args.ArgIs(1, "enable") && args.HasArgs(3) && args.ArgIs(2, "screenmsg")) {
        setScreenMessagesEnabled(true);
    } else if (args.ArgIs(1, "disable") && args.HasArgs(3) && args.ArgIs(2, "screenmsg")) {
        setScreenMessagesEnabled(false);
    } else if (args.ArgIs(1, "set") && args.HasArgs(3)) {
        setCommand(args);
    } else if (args.ArgIs(1, "lerp") && args.NumArgsIs(6)) {
        // Needs exactly six tokens: two words and two numbers after "lerp". A start that fails is
        // reported against the first of the words.
        if (!startPostEffectLerp(args.Arg(2), args.Arg(3), args.ArgFloat(4), args.ArgFloat(5)))
            args.UnknownArg(2, "gfx lerp");
    } else if (args.ArgIs(1, "loadmaterial") && args.HasArgs(3)) {
        // Called for its loading effect; the returned material is not used.
        getMaterial(args.Arg(2));
    } else if (args.ArgIs(1, "reloadshaders")) {
        reloadShaders();
    } else if (args.ArgIs(1, "cyclequality")) {
        cycleGraphicsQuality();
    } else if (args.ArgIs(1, "reloadMasterMaterial") && args.HasArgs(3)) {
        masterMaterial(args, true);
    } else if (args.ArgIs(1, "loadMasterMaterial") && args.HasArgs(3)) {
        masterMaterial(args, false);
    } else if (args.ArgIs(1, "screenShot")) {
        // Has no token minimum, because a missing file name means an automatic one.
        screenShot(args);
    } else if (args.ArgIs(1, "updateGfxDestructionDetail")) {
        destructionDetail(args);
    } else {
        args.UnknownArg(1, "gfx");
    }
}

CConsoleRegistrar g_gfxReg("gfx", gfxCommand, false,
                           "gfx toggle|enable|disable|set|lerp|loadmaterial|reloadshaders|cyclequality|"
                           "reloadMasterMaterial|loadMasterMaterial|screenShot|updateGfxDestructionDetail ...",
                           ConsoleGate::localOnly);

}  // namespace

// Puts the folder beside the key-value store's file: a store at "/a/b/store" gives
// "/a/b/Screenshots". A store path without '/' gives an empty string, which `screenShot` takes as
// nowhere to write.
std::string screenShotFolder() {
    const std::string store = kvStore().FilePath();
    const size_t slash = store.find_last_of('/');
    if (slash == std::string::npos) return std::string();
    return store.substr(0, slash) + "/Screenshots";
}

// Resets the post filters and level view settings too, since "set uniform" and "set clearColor"
// write into them.
void gfxCommandResetForTest() {
    g_cmd = GfxCommandState();
    postFiltersResetForTest();
    levelViewSettings() = CLevelViewSettings();
}
