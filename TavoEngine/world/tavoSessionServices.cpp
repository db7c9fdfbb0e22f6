/*
 * Holds the installed replay and statistics sink in two function-local slots, each built on first
 * use, so an install made during another file's static initialisation still finds its slot ready.
 */
#include "TavoEngine/world/tavoSessionServices.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

CInstalled<ISessionReplay>& replaySlot() {
    static CInstalled<ISessionReplay> slot;
    return slot;
}

CInstalled<ISessionStatsSink>& statsSlot() {
    static CInstalled<ISessionStatsSink> slot;
    return slot;
}

}  // namespace

void installSessionReplay(ISessionReplay* replay) {
    replaySlot().Install(replay);
}

ISessionReplay& sessionReplay() {
    return replaySlot().Get();
}

void installSessionStatsSink(ISessionStatsSink* sink) {
    statsSlot().Install(sink);
}

ISessionStatsSink& sessionStatsSink() {
    return statsSlot().Get();
}
