/*
 * Runs console lines from pack scripts and from text blocks, and implements the console commands
 * that start scripts, quit, log text and manage pending lines, symbols and stored settings. A
 * script run builds a pack path, takes a slot under the nesting and fan-out bounds, then reads the
 * file line by line, handling directives itself and passing other lines on to be executed or
 * queued as local lines. Text blocks are cut into lines that keep the origin their caller gives
 * them. The bounds live in two counters shared by nested runs, so this code relies on running on
 * one thread.
 */
#include "TavoEngine/util/tavoExec.h"

#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoInstallation.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/util/tavoCondition.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"

// ---------------------------------------------------------------------------
// Exec scripts

namespace {

// Goes up when a run is admitted and down when that run's guard is destroyed, so it returns to 0
// once the outermost script has been read to its end.
int gExecNesting = 0;      // scripts running at this moment
// Unlike the nesting count, this one does not go down when a script ends. A script that starts ten
// others at once, one after another, leaves it at 11 although the nesting never passed 2.
int gExecRunsInCall = 0;   // scripts run since the outermost one started

// Counts one script run for the nesting and fan-out bounds while it lives.
class CExecRun {
public:
    // Takes a slot or leaves the object not admitted, so callers must ask Admitted() before they
    // read the script. A refused run changes neither counter for the scripts still running. With
    // 16 scripts running, the next start is refused, and so is the 257th start under one outermost
    // script.
    explicit CExecRun(const char* name) {
        // No script is running, so this one is the outermost and starts a fresh budget of runs.
        if (gExecNesting == 0)
            gExecRunsInCall = 0;
        if (gExecNesting >= kExecMaxNesting) {
            debugPrintf("exec: '%s' refused, %d scripts already running", name, gExecNesting);
            return;
        }
        if (gExecRunsInCall >= kExecMaxRunsPerCall) {
            debugPrintf("exec: '%s' refused, %d scripts already run in this call", name,
                        gExecRunsInCall);
            return;
        }
        // This bound is looked at once, before any line of the new script is queued. It covers
        // lines left by earlier ticks, which the two counters cannot see.
        const size_t waiting = consolePendingQueue().size();
        if (waiting >= kExecMaxPendingLines) {
            debugPrintf("exec: '%s' refused, %zu lines already pending", name, waiting);
            return;
        }
        ++gExecNesting;
        ++gExecRunsInCall;
        admitted_ = true;
    }
    // Gives back the slot on every way out of the caller, including the early return when the file
    // cannot be opened. A refused run took no slot, so it must not lower the count.
    ~CExecRun() {
        if (admitted_)
            --gExecNesting;
    }
    // A copy would release the same slot a second time and let the nesting count fall below the
    // true depth.
    CExecRun(const CExecRun&) = delete;
    CExecRun& operator=(const CExecRun&) = delete;

    bool Admitted() const { return admitted_; }

private:
    bool admitted_ = false;
};

// Skips the lines of a block up to and including its closing line (the
// next line whose last token begins with '}'). Blocks do not nest.
void skipBlock(CScriptFile& file) {
    // A block with no closing line is skipped to the end of the file.
    while (file.NextLine()) {
        if (file.args.EndsWithCloseBrace())
            return;
    }
}

}  // namespace

// Empties the path before checking the name, so every refusal with a usable buffer leaves ""
// behind and not an old path.
bool execScriptPath(const char* name, char* path, size_t pathSize) {
    if (path == nullptr || pathSize == 0)
        return false;
    path[0] = '\0';
    if (!isSafeMemberPath(name))
        return false;
    // A dot anywhere in the name stops the extension: "intro" becomes
    // "data/gameScripts/console/intro.txt", while "intro.cfg" keeps its own ending.
    const char* extension = std::strchr(name, '.') ? "" : ".txt";
    const int n = std::snprintf(path, pathSize, "%s%s%s", kExecScriptFolder, name, extension);
    // snprintf returns the length the whole path needs, so a value of pathSize or more means it
    // was cut. A cut path could name another file, so it is cleared and refused.
    if (n < 0 || static_cast<size_t>(n) >= pathSize) {
        path[0] = '\0';
        return false;
    }
    return true;
}

int consoleExecNesting() {
    return gExecNesting;
}

bool consoleExecScript(const char* name) {
    char path[kFilePathMax];
    if (!execScriptPath(name, path, sizeof(path))) {
        debugPrintf("exec: refused script name '%s'", name ? name : "");
        return false;
    }

    // Must stay alive until the function returns, because scripts started by a "#runNow" line nest
    // inside this one. It is taken before the file is opened, so a missing script still counts
    // towards the runs of the call.
    CExecRun run(name);
    if (!run.Admitted())
        return false;

    CScriptFile file;
    if (!file.Open(path, kFileCacheCompressed)) {
        debugPrintf("couldn't find exec script: %s", path);
        return false;
    }

    float delay = 0.0f;
    bool runNow = false;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        // Tested before the directives, so the closing line of a block whose condition held is
        // passed over here, and a directive that ends with '}' on its own line has no effect.
        if (line.EndsWithCloseBrace())          // closes a block
            continue;

        if (line.ArgIs(0, "#time")) {
            if (line.NumArgsIs(2))
                delay = line.ArgFloat(1);
            else
                parserError(line, "'#time' needs exactly one value");
            continue;
        }
        if (line.ArgIs(0, "#runNow")) {
            // Stays set across directives and skipped blocks until a command line uses it up.
            runNow = true;
            continue;
        }
        if (line.ArgIs(0, "!finalretail")) {
            skipBlock(file);
            continue;
        }
        if (line.ArgIs(0, "#if")) {
            // Too few tokens are reported by the check and count as false.
            int consumed = 0;
            // When the condition holds nothing is skipped: the block's lines are read by this same
            // loop like any others. Otherwise skipBlock moves the file on, which also changes what
            // `line` refers to, so the loop must go straight to the next line.
            if (!DoIfSymCheck(line, 1, consumed))
                skipBlock(file);
            continue;
        }

        const std::string& text = line.GetLine();
        if (runNow) {
            // Cleared before the line runs, so exactly one command is affected and the following
            // ones are queued again.
            runNow = false;
            consoleExecuteN(text.data(), text.size(), nullptr, ConsoleOrigin::local);
        } else {
            consoleQueueN(text.size(), text.data(), delay, nullptr, 0, ConsoleOrigin::local);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Text blocks

void consoleExecText(const char* text, bool immediate, ConsoleOrigin origin) {
    if (text == nullptr)
        return;
    const char* p = text;
    while (*p != '\0') {
        // Each piece is passed by pointer and length, since it has no terminator of its own.
        // "a\r\n\r\nb" gives the two lines "a" and "b"; the empty pieces between them are dropped.
        const size_t length = std::strcspn(p, "\r\n");
        if (length > 0) {
            if (immediate)
                consoleExecuteN(p, length, nullptr, origin);
            else
                consoleQueueN(length, p, 0.0f, nullptr, 0, origin);
        }
        p += length;
        while (*p == '\r' || *p == '\n')
            ++p;
    }
}

void consoleQueueText(const char* text, ConsoleOrigin origin) {
    consoleExecText(text, false, origin);
}

void newsDownloadDone(const char* body, int length, const char* scheme, bool certificateVerified) {
    if (body == nullptr || length <= 0)
        return;                                  // the download failed or was empty
    // The scheme is compared without regard to case, and a missing one counts as not https. Both
    // conditions must hold before any byte of the body reaches the console.
    if (scheme == nullptr || strcasecmp(scheme, "https") != 0 || !certificateVerified) {
        debugPrintf("news: dropped a body of %d bytes fetched without verified https", length);
        return;
    }
    // The body is not terminated; a copy one byte longer is.
    std::vector<char> copy(static_cast<size_t>(length) + 1);
    std::memcpy(copy.data(), body, static_cast<size_t>(length));
    copy[static_cast<size_t>(length)] = '\0';
    consoleQueueText(copy.data(), ConsoleOrigin::news);
}

// ---------------------------------------------------------------------------
// Commands

namespace {

ConsoleSubmitChatFn gSubmitChat = nullptr;   // the chat line's, once installed

// "exec" script [arguments ...]
void execCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2))
        return;
    if (!isSafeMemberPath(args.Arg(1))) {
        debugPrintf("exec: refused script name '%s'", args.Arg(1));
        return;
    }
    if (args.tokenCount == 2) {
        symSet("_Arg1_", "");
    } else {
        char name[32];
        // Token 2 is the script's first argument, so "exec intro red blue" sets "_Arg1_" to "red"
        // and "_Arg2_" to "blue". The symbols are global: a nested exec with arguments overwrites
        // them.
        for (int i = 2; i < args.tokenCount; ++i) {
            std::snprintf(name, sizeof(name), "_Arg%d_", i - 1);
            symSet(name, args.Arg(i));
        }
    }
    consoleExecScript(args.Arg(1));
}

// "exec_lvl" script [percent]: the same choice on every client of a match,
// drawn from the lockstep generator.
void execLvlCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2))
        return;
    // The generator is drawn from only when a percent is given. Each draw moves the shared
    // sequence on, so all clients must run the same exec_lvl lines in the same order to stay in
    // step.
    if (args.HasArgs(3)) {
        const int percent = args.ArgInt(2);
        if (percent < lockstepRandom() % 100)
            return;
    }
    consoleExecScript(args.Arg(1));
}

// "exit" ["restart"]
void exitCommand(CConsoleArgs& args, CBaseObject*) {
    // Any other word after "exit" is ignored and the program ends as for a plain exit.
    if (args.ArgIs(1, "restart")) {
        switch (installation().Relaunch()) {
        case RelaunchResult::started:        return;   // not reached: this run has ended
        case RelaunchResult::notStarted:     return;   // this run goes on
        case RelaunchResult::noInstallation: break;    // ends like a plain exit
        }
    }
    quitNow();
}

// "msg" text
class CMsgCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override {
        if (args.HasArgs(2))
            debugPrintf("%s", args.Arg(1));
    }
};

// "console" sub-command ...
class CConsoleCommand : public CCommand {
public:
    // The values index kSubs, so both must keep the same order; kSubCount stays last because it
    // gives the table its size.
    enum ESub {
        kDoClear, kFlushAllPending, kFlushAllPendingSeq, kClearJRSyms, kAddJRsyms,
        kAddRegSyms, kRegSave, kRegQuery, kSubmitChat, kSubCount,
    };

    CConsoleCommand() {
        for (int i = 0; i < kSubCount; ++i)
            subs_.AddName(kSubs[i].word, i);
        // Makes an unknown word come back negative, which Execute tests before it uses the value
        // as an index.
        subs_.SetDefaultValue(-1);
    }

    void Execute(CConsoleArgs& args) override {
        if (!args.HasArgs(2))
            return;
        const int sub = subs_.ValueOfName(args.Arg(1));
        if (sub < 0) {
            args.UnknownArg(1);
            return;
        }
        // Sub-commands that touch the settings store or send chat never run
        // for a peer, whatever an allow-list says.
        const ConsoleOrigin origin = consoleCurrentOrigin();
        // Checked here because "console" as a whole is open to remote lines that their allow-list
        // permits; only some of its sub-commands are local-only.
        if (kSubs[sub].localOnly && consoleOriginIsRemote(origin)) {
            debugPrintf("console: refused 'console %s' from %s", args.Arg(1),
                        consoleOriginName(origin));
            return;
        }
        switch (sub) {
        case kDoClear:
            consoleLevelExit();
            break;
        case kFlushAllPending:
            consoleCancelAll();
            break;
        case kFlushAllPendingSeq:
            // Needs exactly one sequence number; with none or with extra tokens nothing is
            // cancelled.
            if (args.NumArgsIs(3))
                consoleCancelSequence(args.ArgInt(2));
            break;
        case kClearJRSyms:
            symJournalClear();
            break;
        case kAddJRsyms:
            for (int i = 2; i < args.tokenCount; ++i)
                symJournalAdd(nameHash(args.Arg(i)));
            break;
        case kAddRegSyms:
            for (int i = 2; i < args.tokenCount; ++i)
                addRegSym(args.Arg(i));
            break;
        case kRegSave:
            // Without a further token, null is passed in place of a name.
            regSyncSettings(true, args.HasArgs(3) ? args.Arg(2) : nullptr);
            break;
        case kRegQuery:
            if (args.NumArgsIs(4))
                regQuery(args.Arg(2), args.Arg(3));
            break;
        case kSubmitChat:
            if (args.HasArgs(3))
                if (gSubmitChat != nullptr) gSubmitChat(args.Arg(2));
            break;
        default:
            break;
        }
    }

private:
    struct Sub {
        const char* word;
        bool        localOnly;
    };
    static constexpr Sub kSubs[kSubCount] = {
        {"doClear",            false},
        {"flushAllPending",    false},
        {"flushAllPendingSeq", false},
        {"clearJRSyms",        false},
        {"addJRsyms",          false},
        {"addRegSyms",         true},    // makes symbols persist in the settings store
        {"regSave",            true},    // writes the settings store
        {"regQuery",           true},    // reads the settings store
        {"submitChat",         true},    // sends chat in the player's name
    };

    CKeywordTable subs_;
};

// The command objects stand before their registrars because globals in one source file are
// constructed in order, and each registrar is handed a finished object.
CMsgCommand     gMsgCommand;
CConsoleCommand gConsoleCommand;

CConsoleRegistrar gExecReg("exec", execCommand, false,
                           "exec <script> [arguments...]: runs data/gameScripts/console/<script>",
                           ConsoleGate::localOnly);
CConsoleRegistrar gExecLvlReg("exec_lvl", execLvlCommand, false,
                              "exec_lvl <script> [percent]: runs the script with a lockstep chance",
                              ConsoleGate::localOnly);
CConsoleRegistrar gExitReg("exit", exitCommand, false,
                           "exit [restart]: ends the program, or starts it again",
                           ConsoleGate::localOnly);
CConsoleRegistrar gMsgReg(gMsgCommand, "msg", "msg <text>: writes the text to the debug log");
CConsoleRegistrar gConsoleReg(gConsoleCommand, "console",
                              "console <doClear|flushAllPending|flushAllPendingSeq|clearJRSyms|"
                              "addJRsyms|addRegSyms|regSave|regQuery|submitChat> ...");

}  // namespace

void setConsoleSubmitChat(ConsoleSubmitChatFn submit) {
    gSubmitChat = submit;
}
