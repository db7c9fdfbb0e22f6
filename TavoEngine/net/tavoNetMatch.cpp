/*
 * Counts netMatchReset calls in one integer that tests can zero.
 */
#include "TavoEngine/net/tavoNetMatch.h"

namespace {

int g_resets = 0;

}  // namespace

void netMatchReset() {
    ++g_resets;
}

int netMatchResetCount() {
    return g_resets;
}

void netMatchResetForTest() {
    g_resets = 0;
}
