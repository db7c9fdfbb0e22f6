#pragma once
// Localised strings (stand-in).
//
// Texts shown to the player name their localised strings by key; a key is
// looked up by its exact name hash. This stand-in keeps a plain table that
// callers (and tests) fill by hand, until the localisation tables are
// loaded from data; an empty table knows no key.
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
void localizeClear();
