// The scripted test client: the game program, played by a script.
//
//   testClient <script> [program options...]
//
// A thin entry point over exactly the game program's libraries: it runs the
// program's own start-up and frame loop unchanged, and feeds the lines of
// its script in where a player's would come from. Its first argument names
// the script; every further argument goes to the program's command line
// ("/visLatency 0", "/nosound", ...). It is built with the tests and never
// installed.
//
// Script lines ('//' starts a comment line; blank lines are skipped):
//   data <line>          queued once the game data is loaded
//   tick <n> <line>      queued inside tick n of the match (ticks count
//                        from the map load: 1 is the first), so it runs in
//                        that tick's run of the console queue
//   frame <n> <line>     executed in the first drawn frame's menu and input
//                        update after tick n of the match, as a menu click
//                        is
//   checksums <file>     writes every tick's sync checksum of the match to
//                        the file, eight lower-case hex digits a line (the
//                        simulation bench's format)
//   trace <file>         writes "loaded" when the game data is in, and a
//                        line "<where> <tick> <line>" whenever one of the
//                        script's lines runs: where is "tick" inside a
//                        tick of the match, "frame" in a frame's update,
//                        "other" elsewhere; tick is the match's last tick
//   chat <file>          writes the chat window's lines (the game server's
//                        relayed chat and its notices among them) when the
//                        program ends, oldest first
//   result <file>        writes the match's result line ("match over: ...",
//                        as the headless match prints it) once the match is
//                        decided, or "match stopped ..." at the end when it
//                        never was
//   watch <line>         never run by the script: the trace records the line
//                        whenever the program runs it (such as a menu the
//                        program would show)
//   then <line>          belongs to the "watch" line above it: queued half
//                        a second after the program first runs that line
//                        (several run in their order); so a run that never
//                        loads the game data can still look at its state
//                        and end
//   debuglog on          the console's debug log goes to standard error
//   over <n> <line>      executed in the first drawn frame's update at least
//                        n ticks after the tick that decided the match (such
//                        as "over 60 exit": what is still on its way to
//                        the game server leaves meanwhile)
//   framerate <n>        draws at most n frames a second while a match
//                        runs: each drawn frame's update waits (sleeps)
//                        until 1/n s after the previous one's wait ended,
//                        so the frame driver meets a slow renderer's late
//                        frames
//   pace <file>          writes "<ticks> <seconds> <frames> <in ticks>"
//                        when the program ends: the match's ticks, the
//                        wall-clock seconds from the start of its first
//                        tick to the end of its last, the frames drawn in
//                        between, and the wall-clock seconds spent inside
//                        the ticks (the rest went to the frames' other
//                        work: the network pump and its waits, drawing)
// Every line runs with the local origin. Before the start-up the client
// sets "SYS_ScriptedClient" to 1, so the game's own headless match does
// not start: the script starts what it plays (a "data" line that loads a
// map), and ends the run (an "exit" line) when it is done.
//
// Exit codes: the program's; 2 when the script cannot be read or holds a
// line the client does not know (reported on standard error, nothing runs).

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TavoEngine/app/tavoEngineRun.h"
#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoQuit.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/headlessMatch.h"
#include "game/match/matchState.h"
#include "game/match/scriptedClient.h"

namespace {

struct SScriptLine {
    uint32_t    at = 0;     // the tick (tick and frame lines)
    std::string line;
    bool        done = false;
};

class CScriptClient : public IScriptedClient {
public:
    std::vector<std::string> dataLines;
    std::vector<SScriptLine> tickLines;
    std::vector<SScriptLine> frameLines;
    std::vector<SScriptLine> overLines;   // `at`: ticks after the deciding one
    std::string              checksumPath;
    std::string              tracePath;
    std::string              chatPath;
    std::string              resultPath;
    std::vector<std::string> scriptTokens;   // every script line, as its tokens joined by one blank
    struct SThen {
        std::string watched;   // the watch line's tokens joined by one blank
        std::string line;
        bool        done = false;
    };
    std::vector<SThen>       thenLines;
    bool                     debugLog = false;
    int                      frameRate = 0;   // drawn frames a second at most (0: as many as come)
    std::string              pacePath;

    void AfterDataLoad() override {
        if (trace_ != nullptr) std::fprintf(trace_, "loaded\n");
        for (const std::string& line : dataLines)
            consoleQueue(line.c_str(), 0.0f, nullptr, 0, ConsoleOrigin::local);
        dataLines.clear();
    }

    void TickStart(uint32_t tick, uint32_t checksum) override {
        where_ = "tick";
        tickStart_ = Clock::now();
        if (ticks_++ == 0) firstTick_ = tickStart_;
        if (checksums_ != nullptr)
            std::fprintf(checksums_, "%08x\n", checksum);
        for (SScriptLine& entry : tickLines) {
            if (entry.done || entry.at != tick) continue;
            entry.done = true;
            consoleQueue(entry.line.c_str(), 0.0f, nullptr, 0, ConsoleOrigin::local);
        }
    }

    void TickEnd(uint32_t) override {
        where_ = "other";
        lastTick_ = Clock::now();
        if (ticks_ > 0) inTicks_ += lastTick_ - tickStart_;
        if (matchOver && !decided_) {
            decided_ = true;
            decidedAt_ = stepCounter;
            WriteResult();
        }
    }

    void FrameUpdate(uint32_t lastTick) override {
        if (ticks_ > 0) ++frames_;
        if (frameRate > 0) {
            const Clock::time_point due = lastFrame_ + std::chrono::nanoseconds(1000000000 / frameRate);
            std::this_thread::sleep_until(due);
            lastFrame_ = std::max(due, Clock::now());
        }
        where_ = "frame";
        for (SScriptLine& entry : frameLines) {
            if (entry.done || entry.at > lastTick) continue;
            entry.done = true;
            consoleExecute(entry.line.c_str(), nullptr, ConsoleOrigin::local);
        }
        for (SScriptLine& entry : overLines) {
            if (!decided_ || entry.done || lastTick < decidedAt_ + entry.at) continue;
            entry.done = true;
            consoleExecute(entry.line.c_str(), nullptr, ConsoleOrigin::local);
        }
        where_ = "other";
    }

    // The console's watch: a script line that runs goes into the trace.
    void Ran(const CConsoleArgs& args) {
        if (trace_ == nullptr) return;
        const std::string joined = joinTokens(args);
        for (SThen& then : thenLines) {
            if (then.done || then.watched != joined) continue;
            then.done = true;
            consoleQueue(then.line.c_str(), 0.5f, nullptr, 0, ConsoleOrigin::local);
        }
        for (const std::string& line : scriptTokens) {
            if (line != joined) continue;
            std::fprintf(trace_, "%s %u %s\n", where_, static_cast<unsigned>(stepCounter), joined.c_str());
            return;
        }
    }

    static std::string joinTokens(const CConsoleArgs& args) {
        std::string joined;
        for (int i = 0; i < args.tokenCount; ++i) {
            if (i > 0) joined += ' ';
            joined += args.Arg(i);
        }
        return joined;
    }

    bool OpenOutputs() {
        if (!open(checksumPath, checksums_) || !open(tracePath, trace_)) return false;
        // Line by line: a run its driver has to end keeps its trace.
        if (trace_ != nullptr) std::setvbuf(trace_, nullptr, _IOLBF, 0);
        return true;
    }

    void CloseOutputs() {
        if (!closed_) {
            closed_ = true;
            if (!decided_) WriteResult();
            WriteChat();
            WritePace();
        }
        for (FILE** file : {&checksums_, &trace_}) {
            if (*file != nullptr) std::fclose(*file);
            *file = nullptr;
        }
    }

private:
    using Clock = std::chrono::steady_clock;

    void WritePace() const {
        if (pacePath.empty()) return;
        FILE* file = std::fopen(pacePath.c_str(), "w");
        if (file == nullptr) return;
        const double seconds = ticks_ > 0 ? std::chrono::duration<double>(lastTick_ - firstTick_).count() : 0.0;
        std::fprintf(file, "%u %.6f %u %.6f\n", ticks_, seconds, frames_,
                     std::chrono::duration<double>(inTicks_).count());
        std::fclose(file);
    }

    void WriteResult() const {
        if (resultPath.empty()) return;
        FILE* file = std::fopen(resultPath.c_str(), "w");
        if (file == nullptr) return;
        std::fprintf(file, "%s\n", matchResultText().c_str());
        std::fclose(file);
    }

    // The main chat window's text holds one byte per character.
    void WriteChat() const {
        if (chatPath.empty()) return;
        FILE* file = std::fopen(chatPath.c_str(), "w");
        if (file == nullptr) return;
        for (const char16_t c : chatWindow(kChatWindowMain).BuildText()) std::fputc(static_cast<int>(c & 0xFF), file);
        std::fclose(file);
    }

    static bool open(const std::string& path, FILE*& file) {
        if (path.empty()) return true;
        file = std::fopen(path.c_str(), "w");
        if (file == nullptr) std::fprintf(stderr, "testClient: cannot write %s\n", path.c_str());
        return file != nullptr;
    }

    FILE*       checksums_ = nullptr;
    FILE*       trace_     = nullptr;
    const char* where_     = "other";
    bool        decided_   = false;   // the match is decided (its result written)
    uint32_t    decidedAt_ = 0;       // the tick that decided it
    bool        closed_    = false;
    uint32_t    ticks_     = 0;       // ticks of the match run so far
    uint32_t    frames_    = 0;       // frames drawn since its first tick
    Clock::time_point firstTick_;
    Clock::time_point lastTick_;
    Clock::time_point tickStart_;     // when the running tick started
    Clock::duration   inTicks_{};     // time inside the match's ticks
    Clock::time_point lastFrame_;     // when the last drawn frame's wait ended
};

CScriptClient g_client;

// The first word of text and the rest after the blanks behind it.
bool splitWord(const std::string& text, std::string& word, std::string& rest) {
    const size_t start = text.find_first_not_of(" \t");
    if (start == std::string::npos) return false;
    const size_t end = text.find_first_of(" \t", start);
    word = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const size_t next = end == std::string::npos ? std::string::npos : text.find_first_not_of(" \t", end);
    rest = next == std::string::npos ? std::string() : text.substr(next);
    return true;
}

bool parseTick(const std::string& word, uint32_t& tick) {
    if (word.empty() || word.size() > 9) return false;
    for (const char c : word)
        if (c < '0' || c > '9') return false;
    tick = static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 10));
    return tick > 0;
}

// A line as the console's watch will see it: tokenised as an executed line
// is, the tokens joined by one blank.
void addScriptTokens(CScriptClient& client, const std::string& line) {
    CConsoleArgs args;
    args.bracketGroups = true;
    args.Tokenize(line.data(), line.size());
    client.scriptTokens.push_back(CScriptClient::joinTokens(args));
}

bool readScript(const char* path, CScriptClient& client) {
    std::ifstream in(path);
    if (!in) {
        std::fprintf(stderr, "testClient: cannot read the script %s\n", path);
        return false;
    }
    std::string text;
    std::string lastWatch;   // the last "watch" line, for the "then" lines after it
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        if (!text.empty() && text.back() == '\r') text.pop_back();
        std::string word, rest;
        if (!splitWord(text, word, rest) || word.rfind("//", 0) == 0) continue;
        bool ok = !rest.empty();
        if (ok && word == "data") {
            client.dataLines.push_back(rest);
            addScriptTokens(client, rest);
        } else if (ok && word == "checksums") {
            client.checksumPath = rest;
        } else if (ok && word == "trace") {
            client.tracePath = rest;
        } else if (ok && word == "chat") {
            client.chatPath = rest;
        } else if (ok && word == "result") {
            client.resultPath = rest;
        } else if (ok && word == "watch") {
            addScriptTokens(client, rest);
            lastWatch = client.scriptTokens.back();
        } else if (ok && word == "then") {
            ok = !lastWatch.empty();
            if (ok) {
                client.thenLines.push_back({lastWatch, rest, false});
                addScriptTokens(client, rest);
            }
        } else if (ok && word == "pace") {
            client.pacePath = rest;
        } else if (ok && word == "framerate") {
            uint32_t rate = 0;
            ok = parseTick(rest, rate) && rate <= 1000;
            client.frameRate = static_cast<int>(rate);
        } else if (ok && word == "debuglog") {
            ok = rest == "on";
            client.debugLog = ok;
        } else if (ok && word == "over") {
            std::string after, line;
            uint32_t ticks = 0;
            ok = splitWord(rest, after, line) && (after == "0" || parseTick(after, ticks)) && !line.empty();
            if (ok) {
                client.overLines.push_back({ticks, line, false});
                addScriptTokens(client, line);
            }
        } else if (ok && (word == "tick" || word == "frame")) {
            std::string at, line;
            uint32_t tick = 0;
            ok = splitWord(rest, at, line) && parseTick(at, tick) && !line.empty();
            if (ok) {
                (word == "tick" ? client.tickLines : client.frameLines).push_back({tick, line, false});
                addScriptTokens(client, line);
            }
        } else {
            ok = false;
        }
        if (!ok) {
            std::fprintf(stderr, "testClient: %s line %d: not a script line: %s\n", path, number, text.c_str());
            return false;
        }
    }
    return true;
}

void closeOutputs() {
    g_client.CloseOutputs();
}

void watchLine(const CConsoleArgs& args) {
    g_client.Ran(args);
}

}  // namespace

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);
    if (argc < 2) {
        std::fprintf(stderr, "usage: testClient <script> [program options...]\n");
        return 2;
    }
    if (!readScript(argv[1], g_client) || !g_client.OpenOutputs())
        return 2;

    // The program's command line: its name, then everything after the script.
    std::vector<char*> programArgs;
    programArgs.push_back(argv[0]);
    for (int i = 2; i < argc; ++i) programArgs.push_back(argv[i]);
    programArgs.push_back(nullptr);
    const int programArgc = argc - 1;

    processSetArguments(programArgc, programArgs.data());
    symSet("SYS_ScriptedClient", "1");
    if (g_client.debugLog) setConsoleDebugLog(true);
    installScriptedClient(&g_client);
    setConsoleExecuteWatch(watchLine);
    registerQuitStep(closeOutputs);
    const int code = engineRun(programArgc, programArgs.data());
    closeOutputs();
    return code;
}
