#pragma once
// The game's three global unit tables, prepared first thing at start-up
// (`initUnitTables`) so that everything after can look units up.
//
// This is the units module's stand-in until units are built: the tables
// are empty, so preparing them only records that it happened.
//
// Main thread only.

void initUnitTables();
bool unitTablesReady();
