#include "TavoEngine/util/tavoMenuCmd.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

MenuCmdLocalSlotFn     gLocalSlot     = nullptr;   // the network client's, once installed
MenuCmdSelectBindingFn gSelectBinding = nullptr;   // the input layer's, once installed

int localSlot() { return gLocalSlot != nullptr ? gLocalSlot() : 0; }

// Scripts are shared so that a running script outlives a reload or clear
// started by one of its own lines.
using ScriptPtr = std::shared_ptr<const CMenuCmdScript>;
using BlockMap  = std::map<uint32_t, uint32_t>;   // key -> counter value at its last run

std::map<uint32_t, ScriptPtr>& registry() {
    static std::map<uint32_t, ScriptPtr> scripts;
    return scripts;
}

BlockMap gFrameBlocks;   // counted with stepCounter
BlockMap gVisBlocks;     // counted with frameCounter
BlockMap gQueuedIn;      // script hash -> pending queue run count when it last queued its lines

// ---------------------------------------------------------------------------
// Loading

struct LoadState {
    int depth = 0;   // files open at this moment
    int files = 0;   // files read by this load, includes counted
};

// Keeps the earlier script of a name.
void registerScript(std::unique_ptr<CMenuCmdScript> script) {
    if (!script)
        return;
    const uint32_t hash = script->scriptHash;
    if (registry().count(hash) != 0)
        return;
    registry().emplace(hash, ScriptPtr(std::move(script)));
}

bool loadFile(const char* path, LoadState& state) {
    if (state.depth >= kMenuCmdMaxIncludeDepth) {
        debugPrintf("menucmd: '%s' not read, includes nest %d deep", path, state.depth);
        return false;
    }
    if (state.files >= kMenuCmdMaxFilesPerLoad) {
        debugPrintf("menucmd: '%s' not read, %d files already read", path, state.files);
        return false;
    }

    CScriptFile file;
    if (!file.Open(path, 0)) {
        debugPrintf("menucmd: couldn't find script file %s", path);
        return false;
    }
    ++state.files;
    ++state.depth;

    file.args.splitOnComma = false;
    file.args.splitOnSlash = false;
    file.args.hashComments = true;

    std::unique_ptr<CMenuCmdScript> current;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;

        if (line.ArgIs(0, "Script") && line.HasArgs(3) && line.EndsWithOpenBrace()) {
            registerScript(std::move(current));
            current = std::make_unique<CMenuCmdScript>();
            current->scriptName = line.Arg(1);
            current->scriptHash = nameHashNoCase(line.Arg(1));
            continue;
        }
        if (line.ArgIs(0, "Include") && line.HasArgs(2)) {
            const char* name = line.Arg(1);
            char includePath[kFilePathMax];
            const int n = std::snprintf(includePath, sizeof(includePath), "%s%s", kMenuCmdFolder, name);
            if (!isSafeMemberPath(name) || n < 0 || static_cast<size_t>(n) >= sizeof(includePath))
                parserError(line, "menucmd: refused include '%s'", name);
            else
                loadFile(includePath, state);
            continue;
        }
        if (line.ArgIs(0, "stopParse"))
            break;
        if (line.EndsWithCloseBrace())
            continue;

        if (current)
            current->AddLine(line);
        else
            line.UnknownArg(0, "unknown command to menucmd script with no active menucmd");
    }
    registerScript(std::move(current));

    --state.depth;
    return true;
}

// ---------------------------------------------------------------------------
// Running

int gRunNesting   = 0;   // scripts running at this moment
int gRunsInCall   = 0;   // scripts started since the outermost run began

// True while the key's block holds at the counter value now. A value
// recorded after now was recorded before the counter went back to 0 (a new
// session) and blocks nothing. The sum is taken wide so that neither a
// large nor a negative count wraps.
bool isBlocked(const BlockMap& blocks, uint32_t key, int frames, uint32_t now) {
    if (key == 0)
        return false;
    const auto it = blocks.find(key);
    if (it == blocks.end() || it->second > now)
        return false;
    return static_cast<int64_t>(it->second) + frames >= static_cast<int64_t>(now);
}

// Counts one script run for the nesting and fan-out bounds while it lives.
class CMenuCmdRun {
public:
    explicit CMenuCmdRun(const CMenuCmdScript& script) {
        if (gRunNesting == 0)
            gRunsInCall = 0;
        if (gRunNesting >= kMenuCmdMaxNesting) {
            debugPrintf("menucmd: '%s' refused, %d scripts already running",
                        script.scriptName.c_str(), gRunNesting);
            return;
        }
        if (gRunsInCall >= kMenuCmdMaxRunsPerCall) {
            debugPrintf("menucmd: '%s' refused, %d scripts already run in this call",
                        script.scriptName.c_str(), gRunsInCall);
            return;
        }
        ++gRunNesting;
        ++gRunsInCall;
        admitted_ = true;
    }
    ~CMenuCmdRun() {
        if (admitted_)
            --gRunNesting;
    }
    CMenuCmdRun(const CMenuCmdRun&) = delete;
    CMenuCmdRun& operator=(const CMenuCmdRun&) = delete;

    bool Admitted() const { return admitted_; }

private:
    bool admitted_ = false;
};

void runScript(const CMenuCmdScript& script, int slot) {
    const uint32_t steps  = stepCounter;
    const uint32_t frames = frameCounter;
    if (isBlocked(gFrameBlocks, script.frameBlockKey, script.frameBlockFrames, steps) ||
        isBlocked(gVisBlocks, script.visBlockKey, script.visBlockFrames, frames))
        return;

    CMenuCmdRun run(script);
    if (!run.Admitted())
        return;

    if (script.frameBlockKey != 0)
        gFrameBlocks[script.frameBlockKey] = steps;
    if (script.visBlockKey != 0)
        gVisBlocks[script.visBlockKey] = frames;

    if (gSelectBinding != nullptr) gSelectBinding(slot > 0 ? slot : localSlot());

    // A script runs its lines under the origin of the line that ran it: one
    // reached from a peer's line is no more trusted than that line, so each
    // of its lines passes the same allow-list.
    const ConsoleOrigin origin = consoleCurrentOrigin();
    for (const std::string& line : script.cmdLines)
        consoleExecuteN(line.data(), line.size(), nullptr, origin);
    if (script.rcmdLines.empty())
        return;
    // The queued lines wait for the next run of the queue; until it begins,
    // further runs of the script do not queue them again. A script that
    // queues a run of itself (or of a script that runs it) therefore keeps
    // one set of lines waiting, however its runs nest or fan out.
    const uint32_t queueRun = consolePendingRunCount();
    const auto queued = gQueuedIn.emplace(script.scriptHash, queueRun);
    if (!queued.second) {
        if (queued.first->second == queueRun)
            return;
        queued.first->second = queueRun;
    }
    for (const std::string& line : script.rcmdLines)
        consoleQueueN(line.size(), line.data(), 0.0f, nullptr, 0, origin);
}

}  // namespace

// ---------------------------------------------------------------------------
// Script lines

void CMenuCmdScript::AddLine(const CConsoleArgs& line) {
    if (line.ArgIs(0, "cmd") && line.NumArgsIs(2)) {
        cmdLines.emplace_back(line.Arg(1));
    } else if (line.ArgIs(0, "rcmd") && line.NumArgsIs(2)) {
        rcmdLines.emplace_back(line.Arg(1));
    } else if (line.ArgIs(0, "frame_block") && line.NumArgsIs(2)) {
        frameBlockKey = nameHashNoCase(line.Arg(1));
    } else if (line.ArgIs(0, "frame_blockN") && line.NumArgsIs(3)) {
        frameBlockKey    = nameHashNoCase(line.Arg(1));
        frameBlockFrames = line.ArgInt(2);
    } else if (line.ArgIs(0, "vis_frame_block") && line.NumArgsIs(2)) {
        visBlockKey = nameHashNoCase(line.Arg(1));
    } else if (line.ArgIs(0, "vis_frame_blockN") && line.NumArgsIs(3)) {
        visBlockKey    = nameHashNoCase(line.Arg(1));
        visBlockFrames = line.ArgInt(2);
    } else {
        line.UnknownArg(0, "menuCmd doesn't know WTF this is");
    }
}

// ---------------------------------------------------------------------------
// Registry

bool loadMenuCmdScripts(const char* path) {
    if (path == nullptr || !isSafeMemberPath(path)) {
        debugPrintf("menucmd: refused script file '%s'", path ? path : "");
        return false;
    }
    LoadState state;
    return loadFile(path, state);
}

void clearMenuCmdScripts() {
    registry().clear();
}

void reloadMenuCmdScripts() {
    clearMenuCmdScripts();
    loadMenuCmdScripts(kMenuCmdBaseFile);
    loadMenuCmdScripts(kMenuCmdGameFile);
}

void clearMenuCmdFrameBlocks() {
    gFrameBlocks.clear();
    gVisBlocks.clear();
}

const CMenuCmdScript* findMenuCmdScript(const char* name) {
    if (name == nullptr)
        return nullptr;
    const auto it = registry().find(nameHashNoCase(name));
    return it == registry().end() ? nullptr : it->second.get();
}

bool isMenuCmdScript(const char* name) {
    return findMenuCmdScript(name) != nullptr;
}

int menuCmdScriptCount() {
    return static_cast<int>(registry().size());
}

void runMenuCmdScriptHash(uint32_t hash, int slot) {
    const auto it = registry().find(hash);
    if (it == registry().end())
        return;
    const ScriptPtr keep = it->second;   // alive until the run ends, whatever it reloads
    runScript(*keep, slot);
}

void runMenuCmdScript(const char* name, int slot) {
    if (name == nullptr)
        return;
    runMenuCmdScriptHash(nameHashNoCase(name), slot);
}

// ---------------------------------------------------------------------------
// The "menucmd" command

namespace {

// "menucmd" name [slot | "local" | argument] [arguments ...]
class CMenuCmdCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (!args.ValidArg(1, "menucmd needs a script name"))
            return;
        int slot = 0;
        int firstArg = 2;
        if (args.HasArgs(3)) {
            if (args.ArgIs(2, "local")) {
                slot = localSlot();
                firstArg = 3;
            } else if (args.ArgIsInt(2, 0)) {
                slot = args.ArgInt(2);
                firstArg = 3;
            }
        }
        // A peer's arguments are stored as peer values (tavoSymbol.h).
        const bool remote = consoleOriginIsRemote(consoleCurrentOrigin());
        char name[32];
        for (int i = firstArg; i < args.tokenCount; ++i) {
            std::snprintf(name, sizeof(name), "_MArg%d_", i - firstArg + 1);
            if (remote)
                symSetPeerValue(name, args.Arg(i), std::strlen(args.Arg(i)));
            else
                symSet(name, args.Arg(i));
        }
        runMenuCmdScript(args.Arg(1), slot);
    }
};

CMenuCmdCommand gMenuCmdCommand;
CConsoleRegistrar gMenuCmdReg(gMenuCmdCommand, "menucmd",
                              "menucmd <script> [slot|local|arg] [args...]: runs a menucmd script");

}  // namespace

void setMenuCmdLocalSlot(MenuCmdLocalSlotFn localSlot) {
    gLocalSlot = localSlot;
}

void setMenuCmdSelectBinding(MenuCmdSelectBindingFn selectBinding) {
    gSelectBinding = selectBinding;
}
