#include "TavoEngine/core/tavoCommandLine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "TavoEngine/core/tavoAccountHandover.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoInstallation.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoVersion.h"

namespace {

GraphicsPresetLookup gPresetLookup = nullptr;   // the graphics layer's, once installed
PackCacheSwitchFn    gPackCacheOff = nullptr;   // the engine settings', once installed

// One parse: the application's switches plus the locals of the
// installation steps.
struct Scan {
    Scan(SEngineAppOptions& a, CEngineSettings* s) : app(a), settings(s) {}

    SEngineAppOptions& app;
    CEngineSettings*   settings;
    std::string        patchPath;
    int                patchProcess = 0;
    std::string        deletePath;
    bool               uninstall    = false;
    bool               version      = false;
};

// option is argv[i]; args are the arguments that follow it.
using OptionFn = void (*)(Scan& scan, const char* option, const char* const* args);

struct Option {
    const char* name;
    int         argCount;
    bool        prefix;     // compared by its length only ("-auth_token=")
    OptionFn    act;
};

uint64_t textToU64(const char* text) {
    return std::strtoull(text, nullptr, 10);
}

const Option kOptions[] = {
    {"/pos", 2, false, [](Scan& s, const char*, const char* const* a) {
         s.app.windowX = textToInt(a[0]);
         s.app.windowY = textToInt(a[1]);
     }},
    {"/res", 2, false, [](Scan& s, const char*, const char* const* a) {
         requestedResolution(textToInt(a[0]), textToInt(a[1]), s.app.requestedWidth,
                             s.app.requestedHeight);
     }},
    {"+connect_lobby", 1, false, [](Scan&, const char*, const char* const* a) {
         accountHandover().JoinLobby(textToU64(a[0]));
     }},
    {"/silent", 0, false, [](Scan& s, const char*, const char* const*) { s.app.soundEnabled = false; }},
    {"/gfx", 1, false, [](Scan& s, const char*, const char* const* a) {
         int index = 0;
         if (gPresetLookup != nullptr && gPresetLookup(a[0], index)) {
             s.app.detailPresetGiven = true;
             s.app.detailPreset = index;
         }
     }},
    {"/nosound", 0, false, [](Scan& s, const char*, const char* const*) { s.app.soundEnabled = false; }},
    {"/nolightfx", 0, false, [](Scan& s, const char*, const char* const*) { s.app.lightingEnabled = false; }},
    {"/lightfx", 0, false, [](Scan& s, const char*, const char* const*) { s.app.lightingEnabled = true; }},
    {"/nochat", 0, false, [](Scan& s, const char*, const char* const*) { s.app.chatEnabled = false; }},
    {"/verbose", 0, false, [](Scan& s, const char*, const char* const*) { s.app.verbose = true; }},
    {"/noAppData", 0, false, [](Scan& s, const char*, const char* const*) { s.app.useAppData = false; }},
    {"-auth_token=", 0, true, [](Scan&, const char* option, const char* const*) {
         accountHandover().StoreTicket(option + 12);
     }},
    {"/canary", 0, false, [](Scan& s, const char*, const char* const*) { s.app.canary = 1; }},
    {"/consoledebug", 0, false, [](Scan&, const char*, const char* const*) {}},
    {"/novsync", 0, false, [](Scan& s, const char*, const char* const*) { s.app.noVsync = true; }},
    {"/notpkcache", 0, false, [](Scan& s, const char*, const char* const*) {
         if (s.settings && gPackCacheOff != nullptr)
             gPackCacheOff(s.settings);
     }},
    {"/spLatency", 0, false, [](Scan&, const char*, const char* const*) { setSpLatency(true); }},
    {"/visLatency", 1, false, [](Scan&, const char*, const char* const* a) { setVisLatency(textToBool(a[0])); }},
    {"/showlocalsim", 0, false, [](Scan&, const char*, const char* const*) { setShowLocalSim(true); }},
    {"/patchpath", 1, false, [](Scan& s, const char*, const char* const* a) { s.patchPath = a[0]; }},
    {"/patchprocess", 1, false, [](Scan& s, const char*, const char* const* a) { s.patchProcess = textToInt(a[0]); }},
    {"/patchdelete", 1, false, [](Scan& s, const char*, const char* const* a) { s.deletePath = a[0]; }},
    {"/uninstall", 0, false, [](Scan& s, const char*, const char* const*) { s.uninstall = true; }},
    {"/version", 0, false, [](Scan& s, const char*, const char* const*) { s.version = true; }},
    {"/login", 2, false, [](Scan&, const char*, const char* const* a) {
         accountHandover().HoldLogin(a[0], a[1]);
     }},
    {"/replay", 1, false, [](Scan& s, const char*, const char* const* a) { s.app.replayFile = a[0]; }},
};

const Option* findOption(const char* argument) {
    for (const Option& o : kOptions) {
        const bool match = o.prefix ? strncasecmp(argument, o.name, std::strlen(o.name)) == 0
                                    : strcasecmp(argument, o.name) == 0;
        if (match)
            return &o;
    }
    return nullptr;
}

}  // namespace

void requestedResolution(int width, int height, int& outWidth, int& outHeight) {
    const int64_t w = width < kMinRequestedWidth ? kMinRequestedWidth : width;
    outWidth = static_cast<int>(w);
    outHeight = height == w * 10 / 16 ? height : static_cast<int>(w * 9 / 16);
}

void parseCommandLine(int argc, const char* const* argv, SEngineAppOptions& app, CEngineSettings* settings) {
    if (argc <= 0 || !argv)
        return;

    Scan scan(app, settings);
    const char* args[2];
    int i = 0;
    while (i < argc) {
        const char* argument = argv[i] ? argv[i] : "";
        const Option* option = findOption(argument);
        if (!option || option->argCount > argc - 1 - i) {
            ++i;
            continue;
        }
        for (int k = 0; k < option->argCount; ++k)
            args[k] = argv[i + 1 + k] ? argv[i + 1 + k] : "";
        option->act(scan, argument, args);
        i += 1 + option->argCount;

        if (scan.version) {
            std::printf("%d\n", kBuildNumber);
            quitNow();
        }
    }

    // At most one installation step, the first that applies; the relaunch
    // and the uninstall end this run when they succeed.
    if (!scan.patchPath.empty()) {
        installation().ApplyPatch(app.canary, scan.patchPath.c_str(), scan.patchProcess);
    } else if (!scan.deletePath.empty()) {
        installation().DeletePatch(app.canary, scan.deletePath.c_str(), scan.patchProcess);
    } else if (scan.uninstall) {
        installation().Uninstall(kProductName, scan.patchProcess);
    }
}

void setGraphicsPresetLookup(GraphicsPresetLookup lookup) {
    gPresetLookup = lookup;
}

void setPackCacheSwitchOff(PackCacheSwitchFn switchOff) {
    gPackCacheOff = switchOff;
}
