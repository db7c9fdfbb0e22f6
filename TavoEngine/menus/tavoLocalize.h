#pragma once
// Localised strings (stand-in).
//
// Texts shown to the player name their localised strings by key; a key is
// looked up by its exact name hash. This stand-in keeps a plain table that
// callers (and tests) fill by hand and that the language switch fills from
// the table file's first column, until the localisation layer is built; an
// empty table knows no key.
//
// Main thread only.

#include <cstdint>
#include <string>

bool getLocalizedString(uint32_t keyHash, std::u16string& out);   // false when the key is unknown
bool localTextExists(const char* key);                            // false for null
bool isLocalizedKey(uint32_t keyHash);                            // the table has a text for the key
// Enters a text under the key, adding the key or replacing its text (the
// bytes are taken one character each).
void localizeText(const char* key, const char* text);
// Stores a text under the key's hash (the raw form is not kept).
void defineLocalText(const char* key, const char* text);

void localizeSetString(const char* key, const std::u16string& text);

// Reads a localisation table file (UTF-16 big-endian after a two-byte
// mark; tavoLocalizeTable.cpp) into the table: "//" comment lines, table
// rows "key ][ text ][ text ... ][" (the given column's text), macro lines
// "name==value" (later texts have each name replaced by its value) and
// single texts "key=text". False when the file cannot be opened (the table
// is left as it is).
constexpr const char* kLocalizationTableFile = "data/Local/uberSymbols.txt";
bool loadLocalizationTable(const char* path, int column);
void localizeClear();
