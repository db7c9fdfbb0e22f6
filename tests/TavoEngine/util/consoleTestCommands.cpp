/*
 * Registers console commands that either append the line that reached them to a shared list or
 * call the console's cancel, flush and level functions from inside a running command. The global
 * registrar objects do this during static initialization. Nothing here empties the list or the
 * counter, so a test has to do that itself.
 */
#include "consoleTestCommands.h"

#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"

// Being a local static, the list is built on first use, whatever the order in which other files'
// globals are set up.
std::vector<RecordedLine>& recordedLines() {
    static std::vector<RecordedLine> lines;
    return lines;
}

int& recurseCount() {
    static int count = 0;
    return count;
}

std::vector<std::string> recordedTexts() {
    std::vector<std::string> out;
    for (const RecordedLine& line : recordedLines()) {
        std::string text;
        for (size_t i = 0; i < line.tokens.size(); ++i) text += (i ? "|" : "") + line.tokens[i];
        out.push_back(text);
    }
    return out;
}

namespace {

void record(CConsoleArgs& args, CBaseObject* target) {
    // The origin is asked for while the command runs, as it belongs to the line being executed.
    RecordedLine line{args.Arg(0), {}, target, consoleCurrentOrigin()};
    for (int i = 1; i < args.tokenCount; ++i) line.tokens.push_back(args.Arg(i));
    recordedLines().push_back(line);
}

class CRecordObject : public CCommand {
public:
    void Execute(CConsoleArgs& args) override { record(args, context); }
};
// Must stay above objReg, which takes a reference to it: globals in one file are constructed in
// order.
CRecordObject recordObject;

CConsoleRegistrar recReg("tc_rec", record, false, "tc_rec ...: records its line");
CConsoleRegistrar objReg(recordObject, "tc_obj", "tc_obj ...: records its line");
CConsoleRegistrar lvlReg("tc_lvl", record, true, "tc_lvl ...: level-bound record");
CConsoleRegistrar localReg("tc_local", record, false, "tc_local ...: local-only record",
                           ConsoleGate::localOnly);
CConsoleRegistrar clearReg("tc_clear", [](CConsoleArgs&, CBaseObject*) { consoleLevelExit(); }, false,
                           "tc_clear: clears the level");
CConsoleRegistrar cancelSeqReg("tc_cancelseq",
                               [](CConsoleArgs& a, CBaseObject*) { consoleCancelSequence(a.ArgInt(1)); },
                               false, "tc_cancelseq n");
CConsoleRegistrar cancelAllReg("tc_cancelall", [](CConsoleArgs&, CBaseObject*) { consoleCancelAll(); },
                               false, "tc_cancelall");
CConsoleRegistrar flushReg("tc_flush", [](CConsoleArgs&, CBaseObject*) { consoleFlushPending(); }, false,
                           "tc_flush: flushes the queue from inside a run");
CConsoleRegistrar recurseReg("tc_recurse",
                             [](CConsoleArgs&, CBaseObject*) {
                                 // Counts before the nested call, which has no end of its own
                                 // here; the console has to stop it.
                                 ++recurseCount();
                                 consoleExecute("tc_recurse");
                             },
                             false, "tc_recurse");

}  // namespace
