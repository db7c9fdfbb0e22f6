/*
 * Holds one start-up flag, false until initialised and never cleared afterwards.
 */
#include "game/units/unitTables.h"

namespace {
bool g_ready = false;
}

void initUnitTables()  { g_ready = true; }
bool unitTablesReady() { return g_ready; }
