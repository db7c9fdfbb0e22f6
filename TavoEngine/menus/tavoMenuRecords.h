#pragma once
// The menu record database: the `MenuObject` records menu items are built
// from.
//
// One record database holds every `MenuObject` record. It is made on first
// use (`loadMenuObjectRecords`): an empty root runs the record-script line
// "exec rdb_menuData.txt" (tavoRecordScript.h; the script declares the
// menu value maps and the `MenuObject` template, then includes the record
// files of "data/gameScripts/MenuObjects"), and the records of type
// "MenuObject" are indexed by the exact name hash of their `Name`. Later
// calls return the same database; it lives for the whole run. A script
// that cannot be read leaves an empty database: every item is then built
// without a record.
//
// The value maps of the menus (`Alignment`, `AlignmentFix`, `FontJustify`,
// `FontJustifyVertical`, `VarnPlayerCheck`, `MenuObjBlendMode`, `Layers`,
// `VarnFonts`, `DrawWhenFocusedT`) are the record scripts' own
// (`recordGetValueMap`); `menuValueByName` reads a name of one of them as
// its number and reports a name the map does not hold.
//
// Main thread only.

#include <cstdint>

class CRecord;

constexpr const char* kMenuDataScriptLine = "exec rdb_menuData.txt";
constexpr const char* kMenuObjectType     = "MenuObject";

CRecord* loadMenuObjectRecords();
// The record whose `Name` is exactly name; null when none (or for null).
CRecord* findMenuObjectRecord(const char* name);

// The position of valueName in the value map mapName (letter case
// ignored). False, with a report ("unknown <map> value <name>") and out
// unchanged, when the map does not hold the name or does not exist.
bool     menuValueByName(const char* mapName, const char* valueName, int32_t& out);

// Tests: drop the database (the next use loads it again) or use another
// one (not owned; null = none loaded).
void     menuRecordsResetForTest();
void     setMenuObjectRecordsForTest(CRecord* root);
