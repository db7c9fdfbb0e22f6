#pragma once
// Command-line options.
//
// The engine application reads the process arguments twice at start-up:
// once before the game start and again after the clocks are initialised.
// Every option therefore acts twice, and acting twice gives the result of
// acting once (the second "/patchdelete" finds nothing left to delete, the
// ticket is stored again unchanged).
//
// Arguments are examined in order from index 0 (the program path, which
// matches no option). Each is compared with the option names in the order
// of the table below, without regard to case ("-auth_token=" by its
// 12-character prefix); the first match acts. An option with arguments
// takes them from the following positions and the scan goes on after them;
// when they are not all there the option is not recognised and the scan
// moves on by one, as for an unknown argument. Unknown arguments are
// skipped; numbers that do not parse read as 0.
//
// What the scan could not use it tells, one line each, into a report when
// the caller gives one (the engine application prints it on the error
// stream once, at the first parse): an unknown argument ("quorvel: unknown
// option "/bogus" (ignored)"), an option without all its values, a value
// an option cannot use (a number that is not one, "/gfx" with no preset's
// name). Where going on would do something other than asked the report
// says stop (the program then ends with kCommandLineExitCode): "/replay"
// without a name or with an empty one.
//
// The usual words for help ("--help", "-h", "/?", "-help", "/help", "-?")
// print the options, one a line, on standard output and end the program
// at once with exit code 0, as "/version" does (below).
//
//   option            arguments   effect
//   "/pos"            x y         window position
//   "/res"            w h         requested size: width at least 640; height h when
//                                 h == width * 10 / 16, otherwise width * 9 / 16
//   "+connect_lobby"  id          the lobby to join, 64-bit decimal (tavoAccountHandover.h)
//   "/silent"                     sound off
//   "/gfx"            preset      a quality row's name (gfx/tavoGraphics.h
//                                 `findGraphicsQuality`, installed with
//                                 `setGraphicsPresetLookup`): preset given; any
//                                 other word, or no lookup installed: nothing
//   "/nosound"                    sound off
//   "/nolightfx"                  lighting off
//   "/lightfx"                    lighting on
//   "/nochat"                     chat off
//   "/verbose"                    verbose on
//   "/noAppData"                  run where the program is, not in the per-user folder
//   "-auth_token="    (the rest)  the ticket for the patcher's restart (tavoAccountHandover.h)
//   "/canary"                     canary = 1: the canary release channel
//   "/consoledebug"               accepted; no effect
//   "/novsync"                    no vsync on
//   "/notpkcache"                 the engine settings' pack cache off
//   "/spLatency"                  single-player latency on (core/tavoClock.h)
//   "/visLatency"     b           visual latency = textToBool(b)
//   "/showlocalsim"               show local simulation on
//   "/patchpath"      path        } the installation steps below
//   "/patchprocess"   pid         }
//   "/patchdelete"    path        }
//   "/uninstall"                  }
//   "/version"                    print the build number and end (below)
//   "/login"          name pw     held for the automatic log-in (tavoAccountHandover.h)
//   "/replay"         file        the replay to play
//
// After the scan at most one installation step runs, the first that applies
// (the installed installation, tavoInstallation.h):
//   1. a patch path: `ApplyPatch` (canary, patch path, patch process): on
//      success this run ends there (`quitNow`, core/tavoQuit.h);
//   2. otherwise a delete path: `DeletePatch`; start-up goes on;
//   3. otherwise the uninstall flag: `Uninstall` ("Quorvel", patch process):
//      on success this run ends there.
// The steps refuse any file outside the program's own folders; a refused
// or failed step lets start-up go on.
//
// "/version" stops the scan where it stands: nothing after it acts and no
// installation step runs. The build number and a line break ("16891\n") go
// to standard output and the program ends at once with exit code 0
// (`quitNow`, which flushes the output), before any window exists.
//
// The ticket may also come from the environment variable
// "QUORVEL_AUTH_TOKEN" (the safer way to hand it over: a command line is
// visible to other users). It is read before the arguments, so an
// "-auth_token=" argument wins, and it is removed from the environment at
// once, so no program this one starts inherits it.
//
// Secrets: the "/login" password and the "-auth_token=" ticket go straight
// to their holders and nowhere else: they are never logged, printed, put
// into a symbol, the settings store or a report, and the password is
// emptied once the automatic log-in has taken it.
//
// The application's switches live in `SEngineAppOptions` (the engine
// application holds one); the file-layer switch lives in the engine
// settings; the clock switches, the ticket, the log-in and the lobby in
// their services.
//
// Main thread only.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class CEngineSettings;

constexpr int         kMinRequestedWidth = 640;
constexpr const char* kAuthTokenVariable = "QUORVEL_AUTH_TOKEN";

// The engine application's switches that the command line sets (initial
// values are the application's defaults).
struct SEngineAppOptions {
    std::string replayFile;                  // "/replay"
    int         canary            = 0;       // 1 after "/canary"
    bool        soundEnabled      = true;    // "/silent", "/nosound"
    bool        lightingEnabled   = false;   // "/lightfx", "/nolightfx"
    bool        chatEnabled       = true;    // "/nochat"
    bool        verbose           = false;   // "/verbose"
    bool        useAppData        = true;    // "/noAppData"
    bool        detailPresetGiven = false;   // "/gfx" named a known preset
    int         detailPreset      = 0;       // its index
    int         windowX           = 0;       // "/pos"
    int         windowY           = 0;
    int         requestedWidth    = 0;       // "/res"; 0 = none
    int         requestedHeight   = 0;
    bool        noVsync           = false;   // "/novsync"
};

constexpr int kCommandLineExitCode = 2;   // the arguments asked for something the program cannot do

// What a parse could not use, one line each, and whether going on would do
// something other than asked.
struct SCommandLineReport {
    std::vector<std::string> lines;
    bool                     stop = false;
};

// Reads argv[0..argc-1]. settings may be null (the pack cache switch then
// has nowhere to go); so may report (nothing is told). With argc <= 0 or a
// null argv nothing happens. Does not return when the arguments end the
// program ("/version", a patch relaunch, an uninstall).
void               parseCommandLine(int argc, const char* const* argv, SEngineAppOptions& app,
                                    CEngineSettings* settings, SCommandLineReport* report = nullptr);

// The graphics layer's preset look-up for "/gfx"; the graphics layer
// installs it when the program starts (gfx/tavoGfxRegistrations.cpp).
using GraphicsPresetLookup = bool (*)(const char* name, int& index);   // false: no such preset
void               setGraphicsPresetLookup(GraphicsPresetLookup lookup);

// "/notpkcache" switches the pack cache of the engine settings off
// (world/tavoSettings.h), which install the switch when the program starts
// (world/tavoWorldRegistrations.cpp).
using PackCacheSwitchFn = void (*)(CEngineSettings* settings);
void               setPackCacheSwitchOff(PackCacheSwitchFn switchOff);

// The "/res" rule on its own.
void               requestedResolution(int width, int height, int& outWidth, int& outHeight);
