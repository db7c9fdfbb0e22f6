#pragma once
// The localisation table: every text the menus, HUD panes, tool-tips, chat
// and game log show, looked up by key in the current language.
//
// One `LocalizationTable` lives for the whole run (created before start-up).
// It keeps
//   names    exact name hash of a key -> the key (16-bit, as it was read);
//   texts    exact name hash of a key -> the text: the lookup map;
//   dynamic  key -> text registered by code (`localizeText`), applied again
//            after every language switch;
//   language the current language, 0..17.
// Keys are never removed: a language switch re-reads every file into the
// same maps, so a key the new files lack keeps its old text ("lang set"
// first turns every text into "[NeedTrans]", so that such keys show it).
//
// The languages (index, name, text column, font, fallback font; font ids
// index the menu font list, gfx/tavoFont.h, 0 none):
//    0 English 0      1 German 1     2 Spanish 2    3 French 3
//    4 Brazilian 4    5 Swedish 5    6 Italian 6    7 Dutch 7
//    8 Russian 8 (fallback 11)       9 Serbian 9 (fallback 11)
//   10 Polish 10     11 Czech 11 (fallback 11)     12 Finnish 12
//   13 schinese 13 (font 12)        14 Portuguese 4
//   15 japanese 14 (font 13)        16 korean 15 (font 14)
//   17 tchinese 13 (font 15)
// The name is also the folder and file-name part of the language's own
// files. Two languages may share a column (Brazilian and Portuguese, the two
// Chinese scripts) and still have their own files and fonts.
//
// Files (all UTF-16 big-endian after a two-byte mark that is skipped; LF
// ends a line, CR is dropped, characters are 16-bit units; a line longer
// than 32,767 units, 4,095 in referenced text files, is cut there and its
// rest read as the next line; a lone trailing byte is ignored with a log
// line):
//   "data/Local/uberSymbols.txt", the main file. TABs read as blanks,
//     trailing blanks dropped. "//" at the start: a comment. A line holding
//     "][": a row "key ][ col0 ][ col1 ... ][" (the language's column, empty
//     when the row has too few separators). Else "name==value": a macro,
//     replaced in every later text, in definition order. Else "key=text".
//   "data/Local/human/uberSymbols<language>.txt": "key=text" overrides of
//     keys the main file defined.
//   "data/Local/steam/quorvel_<language>.txt": the store client's quoted
//     key-value tokens; a text may span lines (joined by "_1_", which the
//     main file defines as a line break); keys the main file lacks are
//     ignored.
//   "$name" as a main-file text: the content of
//     "data/Local/<language>/<name>" (each line followed by a LF), when the
//     name is relative, free of ".." and control characters, and the file
//     opens; otherwise the text stays as written.
// Texts pass `normaliseText` (see below), then backslash-n becomes a LF.
// Keys are narrowed to 7-bit characters, at most 255 of them.
//
// The "lang" command ("lang set <index or name>") switches the language:
// every text becomes "[NeedTrans]", "sym set LanguageName Language<n>" and
// "sym set LanguageEngName LanguageEng<n>" are queued, the persisted symbol
// "Language" is set to n, `setLanguage` (n outside 0..17 loads English),
// the wrapped texts are laid out again and the fonts reloaded.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

constexpr int         kLanguageCount      = 18;
constexpr const char* kStringTableFile    = "data/Local/uberSymbols.txt";
constexpr const char* kNeedTransText      = "[NeedTrans]";
constexpr size_t      kTableLineUnits     = 32767;   // main, override and store-client files
constexpr size_t      kReferenceLineUnits = 4095;    // referenced text files
constexpr size_t      kMaxKeyLength       = 255;
constexpr int         kMaxReplacements    = 256;     // per pattern and text

struct LanguageInfo {
    const char* name;
    int         column;
    int         font;
    int         fallbackFont;
};

struct LocalizationTable {
    std::map<uint32_t, std::u16string>    names;
    std::map<uint32_t, std::u16string>    texts;
    std::map<std::string, std::u16string> dynamicTexts;
    int32_t                               language = 0;
};

LocalizationTable& localizationTable();

using TextMacros = std::vector<std::pair<std::u16string, std::u16string>>;   // name, value; in order

// The language table.
const LanguageInfo* languageInfo(int index);          // null outside 0..17
const char*         languageName(int index);          // null outside 0..17
int                 languageIndexByName(const char* name);   // ignoring case; 0 when none
int                 currentLanguage();
int                 languageFont();                   // the current language's font (0 none)
int                 languageFallbackFont();           // drawn for "Gunner_LangFallback" (0 none)
char                thousandsSeparator();             // ',' for English, '.' for the others

// Switching and loading.
void setLanguage(int index);                          // see the implementation's steps
bool loadStringTables(const char* path);              // false: the main file did not open
// backslash-blank-n, backslash-blank-N, blank-backslash-blank-n and
// backslash-blank become backslash-n; "|." becomes "|"; backslash-quote a
// quote; then each macro name its value. Each pattern in turn, at most
// kMaxReplacements times, searching again from the start after each.
void normaliseText(std::u16string& text, const TextMacros& macros);

// Lookups and registrations.
bool                  getLocalizedString(uint32_t keyHash, std::u16string& out);   // false: hash 0 or absent
bool                  hasLocalizedKey(uint32_t keyHash);
bool                  hasLocalizedName(const char* key);                           // false for null
const std::u16string& localizedTextRef(const char* key);                          // "" when absent
void                  setLocalizedString(const char* key, const std::u16string& text);
void                  setLocalizedExpanded(const char* key, const std::u16string& text);   // symExpandWide first
void                  localizeText(const char* key, const std::u16string& text);   // kept across switches

// The 16-bit lines of a UTF-16 big-endian file (the mark skipped, CR
// dropped, lines cut at maxUnits); a lone trailing byte is ignored and
// reported as an odd length. The reader the tables and the fuzz target use.
std::vector<std::u16string> readUtf16Lines(const uint8_t* bytes, size_t size, size_t maxUnits, bool* oddLength = nullptr);

// The converter's side (tools/stringTables): UTF-8 text to the files' form
// and back. Characters beyond 16 bits are written as surrogate pairs; false
// (with the byte offset in error) for text that is not UTF-8.
bool encodeStringTableFile(const std::string& utf8, std::vector<uint8_t>& out, std::string& error);
bool decodeStringTableFile(const uint8_t* bytes, size_t size, std::string& utf8);

// Tests: every map emptied, language 0.
void localizationResetForTest();
