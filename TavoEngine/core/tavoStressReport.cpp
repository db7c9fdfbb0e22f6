/*
 * Holds the one report sink in a function-local static, constructed on first use, whichever
 * function asks first.
 */
#include "TavoEngine/core/tavoStressReport.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

CInstalled<IStressReportSink>& sinkSlot() {
    static CInstalled<IStressReportSink> slot;
    return slot;
}

}  // namespace

void installStressReportSink(IStressReportSink* sink) {
    sinkSlot().Install(sink);
}

IStressReportSink& stressReportSink() {
    return sinkSlot().Get();
}
