/*
 * Keeps one process-wide tuning object, replaced whole; references already handed out see the
 * change.
 */
#include "TavoEngine/net/tavoServerTuning.h"

namespace {

CServerTuning g_tuning;

}  // namespace

const CServerTuning& serverTuning() {
    return g_tuning;
}

void setServerTuningForTest(const CServerTuning& tuning) {
    g_tuning = tuning;
}
