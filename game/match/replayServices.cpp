// The replay stream's answers to the engine: the stream the symbol journal
// writes into and reads from (util/tavoSymbolJournal.h), the map session's
// replay (world/tavoSessionServices.h), and the "if" conditions that ask
// whether a recorded game is being watched (util/tavoIfCommand.h). All are
// installed and registered statically, at start-up.

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoCondition.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "TavoEngine/util/tavoSymbolJournal.h"
#include "TavoEngine/world/tavoSessionServices.h"
#include "game/match/replayStream.h"

namespace {

// The journal's block of a replay is block C of the file.
class CReplaySymbolJournal : public ISymbolJournal {
public:
    bool IsRecording() const override                  { return replayIsRecording(); }
    bool IsPlaying() const override                    { return replayIsPlaying(); }
    void BeginSymbolBlock() override                   { replaySetScramble(true, kReplayScrambleSymbols); }
    void EndSymbolBlock() override                     { replaySetScramble(false, 0); }
    bool Serialize(void* bytes, size_t count) override { return replaySerialize(bytes, count); }
    bool SerializeString(std::string& text) override   { return replaySerializeString(text); }
};

class CReplaySessionReplay : public ISessionReplay {
public:
    bool IsPlaying() const override { return replayIsPlaying(); }
    void Close() override           { replayClose(); }
};

CReplaySymbolJournal g_journal;
CReplaySessionReplay g_sessionReplay;

const bool g_installed = [] {
    installSymbolJournal(&g_journal);
    installSessionReplay(&g_sessionReplay);
    return true;
}();

// Someone else's game is shown: a spectator's, or a recorded one.
bool watchingOthers() {
    return netIsSpectating() || replayIsPlaying();
}

// 'if localId op slot': this client plays the slot (only "==" and "!=").
bool localIdHolds(const CConsoleArgs& args, int&) {
    const int  op    = parseCompareOp(args, 2);
    const bool equal = args.ArgInt(3) == netLocalPlayerIndex();
    if (netIsSpectating() || replayIsPlaying()) return false;
    if (op == kCompareEqual) return equal;
    if (op == kCompareNotEqual) return !equal;
    return false;
}

bool spectatorOrLocalIdHolds(const CConsoleArgs& args, int& consumed) {
    return watchingOthers() || localIdHolds(args, consumed);
}

bool replayHolds(const CConsoleArgs&, int&)    { return replayIsPlaying(); }
bool notReplayHolds(const CConsoleArgs&, int&) { return !replayIsPlaying(); }

CIfConditionRegistrar localIdReg("localId", 4, localIdHolds);
CIfConditionRegistrar spectatorOrLocalIdReg("spectatorOrlocalId", 4, spectatorOrLocalIdHolds);
CIfConditionRegistrar replayReg("replay", 2, replayHolds);
CIfConditionRegistrar notReplayReg("!replay", 2, notReplayHolds);

}  // namespace
