// The localisation table, its operations, the language switch and the
// "lang" command. The files are read in tavoStringTables.cpp.

#include "TavoEngine/menus/tavoLocalization.h"

#include <strings.h>

#include <cstdio>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// A row's position is the language index that "lang set", languageIndexByName and the "Language"
// symbol use, so inserting or reordering rows changes what a stored number means. The column is
// separate from the index: Portuguese is row 14 but reads column 4.
const LanguageInfo kLanguages[kLanguageCount] = {
    {"English", 0, 0, 0},     {"German", 1, 0, 0},     {"Spanish", 2, 0, 0},   {"French", 3, 0, 0},
    {"Brazilian", 4, 0, 0},   {"Swedish", 5, 0, 0},    {"Italian", 6, 0, 0},   {"Dutch", 7, 0, 0},
    {"Russian", 8, 0, 11},    {"Serbian", 9, 0, 11},   {"Polish", 10, 0, 0},   {"Czech", 11, 0, 11},
    {"Finnish", 12, 0, 0},    {"schinese", 13, 12, 0}, {"Portuguese", 4, 0, 0}, {"japanese", 14, 13, 0},
    {"korean", 15, 14, 0},    {"tchinese", 13, 15, 0},
};

// Falls back to row 0 when the stored index lies outside the table, so the font getters can index
// without a check of their own.
const LanguageInfo& current() {
    const int index = localizationTable().language;
    return kLanguages[index >= 0 && index < kLanguageCount ? index : 0];
}

constexpr const char* kLangUsage = "lang set <language index or name>: switches the language of every text";

// "lang set <index or name>".
void langCommand(CConsoleArgs& args, CBaseObject*) {
    // Anything but "set" with a value after it is ignored without a message, before a single text
    // has been touched.
    if (!args.HasArgs(3) || !args.ArgIs(1, "set"))
        return;
    LocalizationTable& table = localizationTable();
    // Keys the new language lacks show that they do.
    const std::u16string marker(kNeedTransText, kNeedTransText + std::char_traits<char>::length(kNeedTransText));
    // This has to run before setLanguage, which overwrites the marker for each key it loads or
    // applies again. Done afterwards it would wipe the new texts.
    for (auto& entry : table.texts) entry.second = marker;

    const char* word  = args.Arg(2);
    // A number is taken as the index unchecked, while a name goes through the table: "lang set
    // german" gives 1 and an unknown name gives 0, English. An index such as 40 goes into the
    // symbols as 40, and only setLanguage turns it into 0.
    const int   index = isIntText(word) ? textToInt(word) : languageIndexByName(word);
    char        line[64];
    std::snprintf(line, sizeof line, "sym set LanguageName Language%d", index);
    consoleQueue(line);
    std::snprintf(line, sizeof line, "sym set LanguageEngName LanguageEng%d", index);
    consoleQueue(line);
    symSetInt("Language", index);

    setLanguage(index);
    reloadFonts();
}

// The command is defined ahead of its registrar because objects in one source file are constructed
// in order of definition, and the registrar is handed the command.
CFunctionCommand  g_langRegCommand(langCommand, false);
CConsoleRegistrar g_langReg(g_langRegCommand, "lang", kLangUsage);

}  // namespace

// The table is built on the first call, so code that runs during static initialisation can already
// use it. Every caller shares this one object.
LocalizationTable& localizationTable() {
    static LocalizationTable table;
    return table;
}

// ---------------------------------------------------------------------------
// The language table

const LanguageInfo* languageInfo(int index) {
    return index >= 0 && index < kLanguageCount ? &kLanguages[index] : nullptr;
}

const char* languageName(int index) {
    const LanguageInfo* info = languageInfo(index);
    return info != nullptr ? info->name : nullptr;
}

// Null and unknown names both give 0, which is also the index of English, so the result alone does
// not tell a match from a miss.
int languageIndexByName(const char* name) {
    if (name == nullptr) return 0;
    for (int i = 0; i < kLanguageCount; ++i)
        if (strcasecmp(kLanguages[i].name, name) == 0) return i;
    return 0;
}

int  currentLanguage() { return localizationTable().language; }
int  languageFont() { return current().font; }
int  languageFallbackFont() { return current().fallbackFont; }
char thousandsSeparator() { return localizationTable().language == 0 ? ',' : '.'; }

// ---------------------------------------------------------------------------
// Switching

// 1. an index outside 0..17 becomes 0; 2. the files of the language are
// read (a missing main file changes nothing else); 3. the texts code
// registered are applied again; 4. "exec LangSwitch.txt" is queued; 5. the
// wrapped texts, laid out in the old language's words, are dropped.
void setLanguage(int index) {
    LocalizationTable& table = localizationTable();
    table.language = index >= 0 && index < kLanguageCount ? index : 0;
    loadStringTables(kStringTableFile);
    // Runs after the files are read, so a text registered by code wins over a file's text for the
    // same key. The stored form is unexpanded, so its symbols are expanded anew at each switch.
    // The loop changes only names and texts, not the map it walks.
    for (const auto& entry : table.dynamicTexts) setLocalizedExpanded(entry.first.c_str(), entry.second);
    consoleQueue("exec LangSwitch.txt");
    invalidateTextCaches();
}

// ---------------------------------------------------------------------------
// Lookups and registrations

bool getLocalizedString(uint32_t keyHash, std::u16string& out) {
    if (keyHash == 0) return false;
    const LocalizationTable& table = localizationTable();
    auto found = table.texts.find(keyHash);
    if (found == table.texts.end()) return false;
    out = found->second;
    return true;
}

bool hasLocalizedKey(uint32_t keyHash) {
    return localizationTable().texts.count(keyHash) != 0;
}

bool hasLocalizedName(const char* key) {
    return key != nullptr && hasLocalizedKey(nameHash(key));
}

// The reference points into the map, where adding other keys does not move it, but a later switch
// or setLocalizedString changes the text behind it. Copy it if the old wording must last.
const std::u16string& localizedTextRef(const char* key) {
    static const std::u16string empty;
    if (key == nullptr) return empty;
    const LocalizationTable& table = localizationTable();
    auto found = table.texts.find(nameHash(key));
    return found != table.texts.end() ? found->second : empty;
}

void setLocalizedString(const char* key, const std::u16string& text) {
    if (key == nullptr) return;
    LocalizationTable& table = localizationTable();
    const uint32_t     hash  = nameHash(key);
    auto               found = table.texts.find(hash);
    // A known key gets only its text replaced; its entry in names stays as first stored.
    if (found != table.texts.end()) {
        found->second = text;
        return;
    }
    std::u16string wideKey;
    // Going through unsigned char keeps bytes above 127 from being sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (const char* p = key; *p != '\0'; ++p) wideKey.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    table.names.emplace(hash, std::move(wideKey));
    table.texts.emplace(hash, text);
}

void setLocalizedExpanded(const char* key, const std::u16string& text) {
    std::u16string expanded = text;
    symExpandWide(expanded);
    setLocalizedString(key, expanded);
}

void localizeText(const char* key, const std::u16string& text) {
    if (key == nullptr) return;
    // Keeps the text as passed in, before expansion, because setLanguage expands it again after
    // each switch.
    localizationTable().dynamicTexts[key] = text;
    setLocalizedExpanded(key, text);
}

void localizationResetForTest() {
    localizationTable() = LocalizationTable();
}
