/*
 * Turns the process arguments into switches, calls to services and at most one installation step.
 * `parseCommandLine` takes the ticket from the environment, then walks argv: `findOption` picks a
 * table row, `checkValues` reports values that cannot be used, and the row's function acts on the
 * shared `Scan`. Patch, delete and uninstall requests are only collected during the walk and run
 * after it. The two installed hooks must be set before a parse for "/gfx" and "/notpkcache" to
 * take effect.
 */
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

// While this is null, "/gfx" changes nothing and its value is reported as not being a preset.
GraphicsPresetLookup gPresetLookup = nullptr;   // the graphics layer's, once installed
PackCacheSwitchFn    gPackCacheOff = nullptr;   // the engine settings', once installed

// One parse: the application's switches plus the locals of the
// installation steps.
struct Scan {
    // The switches are held by reference, so options write straight into the caller's object;
    // values already there stay unless an option sets them.
    Scan(SEngineAppOptions& a, CEngineSettings* s, SCommandLineReport* r) : app(a), settings(s), report(r) {}

    SEngineAppOptions&  app;
    CEngineSettings*    settings;
    SCommandLineReport* report;     // may be null: nothing is told
    // Empty means not given, so an empty path argument requests no step.
    std::string        patchPath;
    // Shared by all three installation steps; 0 when no process was named.
    int                patchProcess = 0;
    std::string        deletePath;
    bool               uninstall    = false;
    bool               version      = false;
};

// option is argv[i]; args are the arguments that follow it.
using OptionFn = void (*)(Scan& scan, const char* option, const char* const* args);

// What an option's values must look like to mean what they say.
enum class EValues { any, integers, preset, name };

// One row of the option table. The functions are captureless lambdas, so whatever they change is
// reached through `Scan`, the file's hooks or a global service.
struct Option {
    const char* name;
    // Must not exceed the size of the args array in `parseCommandLine`, which is 2.
    int         argCount;
    bool        prefix;     // compared by its length only ("-auth_token=")
    OptionFn    act;
    // Drives messages only, apart from `name`, which also marks a missing or empty value as a
    // reason to stop.
    EValues     values = EValues::any;
    const char* usage  = "";   // the values, for messages
};

// Lobby ids need the full 64 bits. strtoull gives 0 for text without digits and the largest 64-bit
// value when the number is too big.
uint64_t textToU64(const char* text) {
    return std::strtoull(text, nullptr, 10);
}

// Options act in argument order, so of two that set the same switch the later wins: "/lightfx
// /nolightfx" leaves lighting off.
const Option kOptions[] = {
    {"/pos", 2, false, [](Scan& s, const char*, const char* const* a) {
         s.app.windowX = textToInt(a[0]);
         s.app.windowY = textToInt(a[1]);
     }, EValues::integers, "x y"},
    {"/res", 2, false, [](Scan& s, const char*, const char* const* a) {
         requestedResolution(textToInt(a[0]), textToInt(a[1]), s.app.requestedWidth,
                             s.app.requestedHeight);
     }, EValues::integers, "width height"},
    {"+connect_lobby", 1, false, [](Scan&, const char*, const char* const* a) {
         accountHandover().JoinLobby(textToU64(a[0]));
     }, EValues::integers, "lobby-id"},
    {"/silent", 0, false, [](Scan& s, const char*, const char* const*) { s.app.soundEnabled = false; }},
    {"/gfx", 1, false, [](Scan& s, const char*, const char* const* a) {
         // The index goes into a local first, so an unknown name leaves an earlier preset as it
         // was.
         int index = 0;
         if (gPresetLookup != nullptr && gPresetLookup(a[0], index)) {
             s.app.detailPresetGiven = true;
             s.app.detailPreset = index;
         }
     }, EValues::preset, "High|Medium|Low"},
    {"/nosound", 0, false, [](Scan& s, const char*, const char* const*) { s.app.soundEnabled = false; }},
    {"/nolightfx", 0, false, [](Scan& s, const char*, const char* const*) { s.app.lightingEnabled = false; }},
    {"/lightfx", 0, false, [](Scan& s, const char*, const char* const*) { s.app.lightingEnabled = true; }},
    {"/nochat", 0, false, [](Scan& s, const char*, const char* const*) { s.app.chatEnabled = false; }},
    {"/verbose", 0, false, [](Scan& s, const char*, const char* const*) { s.app.verbose = true; }},
    {"/noAppData", 0, false, [](Scan& s, const char*, const char* const*) { s.app.useAppData = false; }},
    {"-auth_token=", 0, true, [](Scan&, const char* option, const char* const*) {
         // 12 is the length of "-auth_token=", so the pointer lands on the ticket itself, its
         // letter case untouched. It has to change together with the option's name.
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
    {"/patchprocess", 1, false, [](Scan& s, const char*, const char* const* a) { s.patchProcess = textToInt(a[0]); },
     EValues::integers, "pid"},
    {"/patchdelete", 1, false, [](Scan& s, const char*, const char* const* a) { s.deletePath = a[0]; }},
    {"/uninstall", 0, false, [](Scan& s, const char*, const char* const*) { s.uninstall = true; }},
    {"/version", 0, false, [](Scan& s, const char*, const char* const*) { s.version = true; }},
    {"/login", 2, false, [](Scan&, const char*, const char* const* a) {
         accountHandover().HoldLogin(a[0], a[1]);
     }},
    {"/replay", 1, false, [](Scan& s, const char*, const char* const* a) { s.app.replayFile = a[0]; },
     EValues::name, "a replay name or a replay file"},
};

// The words people try for help: the options are printed instead of
// starting the game.
bool asksForHelp(const char* argument) {
    for (const char* word : {"--help", "-help", "-h", "/?", "/help", "-?"})
        if (strcasecmp(argument, word) == 0)
            return true;
    return false;
}

// Optional sign, then digits only.
bool isInteger(const char* text) {
    // A sign alone does not count: "-" leaves no digits and is refused, while "-20" passes. The
    // size of the number is not checked here.
    if (*text == '-' || *text == '+')
        ++text;
    if (*text == 0)
        return false;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// Without a report both the line and the stop request are dropped. Once set, stop stays set, so a
// later harmless message cannot clear it.
void tell(Scan& scan, const std::string& line, bool stop = false) {
    if (scan.report == nullptr)
        return;
    scan.report->lines.push_back("quorvel: " + line);
    scan.report->stop = scan.report->stop || stop;
}

// What "--help" prints: the options a player gives, one a line.
constexpr const char* kHelpText =
    "usage: quorvel [options]\n"
    "  /replay <name-or-file>      watch a recorded replay (headless: play it to its end,\n"
    "                              print the result and exit)\n"
    "  /version                    print the build number and exit\n"
    "  /nosound, /silent           no sound\n"
    "  /res <width> <height>       the window size (a width of at least 640)\n"
    "  /pos <x> <y>                the window position\n"
    "  /gfx High|Medium|Low        the graphics detail\n"
    "  /novsync                    no vertical sync\n"
    "  /nochat                     no chat\n"
    "  /lightfx, /nolightfx        keyboard lighting on or off\n"
    "  /verbose                    more in the debug log\n"
    "  /noAppData                  run where the program is, not in the per-user folder\n"
    "  /login <e-mail> <password>  sign in with them at the log-in screen\n"
    "  -auth_token=<ticket>        the log-in ticket kept for the restart after a patch\n"
    "  --help, -h, /?              print these options and exit\n";

// Whether the option's values can mean what they say; tells when not.
void checkValues(Scan& scan, const Option& option, const char* const* args) {
    // Only tells; the option's function runs afterwards whatever is found here. Options without
    // arguments skip the loop.
    for (int k = 0; k < option.argCount; ++k) {
        const char* value = args[k];
        switch (option.values) {
        case EValues::integers:
            if (!isInteger(value))
                tell(scan, std::string(option.name) + " " + option.usage + ": \"" + value +
                               "\" is not a whole number (read as 0)");
            break;
        case EValues::preset: {
            int index = 0;
            // The same lookup runs again when the option acts; this call is for the message alone,
            // and its index is discarded.
            if (gPresetLookup == nullptr || !gPresetLookup(value, index))
                tell(scan, std::string(option.name) + ": \"" + value + "\" is not one of " + option.usage +
                               " (ignored)");
            break;
        }
        case EValues::name:
            if (*value == 0)
                tell(scan, std::string(option.name) + " needs " + option.usage + ", not an empty text", true);
            break;
        case EValues::any:
            break;
        }
    }
}

const Option* findOption(const char* argument) {
    for (const Option& o : kOptions) {
        // A prefix row compares only as many characters as its name has, so whatever follows the
        // "=" cannot prevent the match.
        const bool match = o.prefix ? strncasecmp(argument, o.name, std::strlen(o.name)) == 0
                                    : strcasecmp(argument, o.name) == 0;
        if (match)
            return &o;
    }
    return nullptr;
}

}  // namespace

void requestedResolution(int width, int height, int& outWidth, int& outHeight) {
    // Widened to 64 bits so that w * 10 cannot overflow for a very large width.
    const int64_t w = width < kMinRequestedWidth ? kMinRequestedWidth : width;
    outWidth = static_cast<int>(w);
    // The height is tested against the width after its minimum is applied. 1280 x 800 is kept,
    // since 1280 * 10 / 16 is 800; 1280 x 1024 becomes 1280 x 720; 320 x 200 becomes 640 x 360.
    outHeight = height == w * 10 / 16 ? height : static_cast<int>(w * 9 / 16);
}

void parseCommandLine(int argc, const char* const* argv, SEngineAppOptions& app, CEngineSettings* settings,
                      SCommandLineReport* report) {
    if (argc <= 0 || !argv)
        return;

    // The ticket from the environment (a command line is visible to every
    // user of the machine); an "-auth_token=" argument still wins. Taken out
    // of the environment, so no program this one starts inherits it.
    if (const char* ticket = std::getenv(kAuthTokenVariable)) {
        // The ticket is handed over before unsetenv, because the pointer from getenv need not stay
        // valid after it. An empty variable is not stored but is still removed; a second parse
        // finds none.
        if (ticket[0] != 0)
            accountHandover().StoreTicket(ticket);
        unsetenv(kAuthTokenVariable);
    }

    Scan scan(app, settings, report);
    const char* args[2];
    int i = 0;
    // For "/res 800" at the end of the line, "/res" is told as incomplete and quietFrom moves to
    // the next index, so "800" is not also reported as unknown. Known options from there on still
    // act.
    int quietFrom = argc;   // the values of an option that lacks some: told with it
    while (i < argc) {
        const char* argument = argv[i] ? argv[i] : "";
        const Option* option = findOption(argument);
        // argc - 1 - i is the number of arguments left after this one.
        if (!option || option->argCount > argc - 1 - i) {
            if (option) {
                const bool needed = option->values == EValues::name;
                tell(scan, std::string(argument) + " needs " + option->usage +
                               (needed ? "" : " (ignored)"), needed);
                quietFrom = i + 1 < quietFrom ? i + 1 : quietFrom;
            } else if (i > 0 && i < quietFrom) {
                if (asksForHelp(argument)) {
                    std::fputs(kHelpText, stdout);
                    quitNow();
                }
                tell(scan, std::string("unknown option \"") + argument + "\" (ignored)");
            }
            ++i;
            continue;
        }
        // A null entry reads as empty text, so the checks and the option functions can dereference
        // every value they are given.
        for (int k = 0; k < option->argCount; ++k)
            args[k] = argv[i + 1 + k] ? argv[i + 1 + k] : "";
        checkValues(scan, *option, args);
        option->act(scan, argument, args);
        i += 1 + option->argCount;

        // Tested inside the loop, straight after the option acts, so that later arguments are
        // never looked at.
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

// The hook is called only when the parse was also given engine settings; otherwise "/notpkcache"
// is accepted without effect.
void setPackCacheSwitchOff(PackCacheSwitchFn switchOff) {
    gPackCacheOff = switchOff;
}
