#include "game/online/matching.h"

#include "TavoEngine/util/tavoSymbol.h"

namespace {

SMatchingContext& context() {
    static SMatchingContext c;
    return c;
}

}  // namespace

const SMatchingContext& matchingContext() { return context(); }

bool  inMatchmakingGroup()      { return context().inGroup; }
bool  matchingIsQueued()        { return context().queueId != 0; }
bool  isMatchmakingConnecting() { return context().connecting; }
int   playerElo()               { return context().elo; }
float matchingPreGameSeconds()  { return context().preGameSeconds; }

void setInMatchmakingGroup(bool joined)        { context().inGroup = joined; }
void matchingSetQueued(bool queued)            { context().queueId = queued ? 1 : 0; }
void setMatchmakingConnecting(bool connecting) { context().connecting = connecting; }
void setPlayerElo(int rating)                  { context().elo = rating; }

void onQueueJoinAnswer(const char*, int, void*) {}
void onQueueStatusAnswer(const char*, int, void*) {}
std::string matchingSetupObject() { return "{}"; }
void publishLocalSetup() {}
void applySlotSetup(const char*, int) {}
bool matchingIsHostAndPort(const char*) { return false; }

void matchingReset() {
    context() = SMatchingContext();
}
