/*
 * Keeps the selected language as an index into a fixed table and answers the font questions from
 * that row. Selecting forces the index into range, which is why the font getters can use it
 * unchecked. The separator flag is separate state that selecting a language does not change.
 */
#include "TavoEngine/core/tavoLanguage.h"

#include <strings.h>

namespace {

struct LanguageRow {
    const char* name;
    int         font;
    int         fallbackFont;
};

// A row's position is its language index. With fewer rows than kLanguageCount the last names would
// be null, and the name search reads them all.
const LanguageRow kLanguages[kLanguageCount] = {
    {"English", 0, 0},    {"German", 0, 0},   {"Spanish", 0, 0},  {"French", 0, 0},
    {"Brazilian", 0, 0},  {"Swedish", 0, 0},  {"Italian", 0, 0},  {"Dutch", 0, 0},
    {"Russian", 0, 11},   {"Serbian", 0, 11}, {"Polish", 0, 0},   {"Czech", 0, 11},
    {"Finnish", 0, 0},    {"schinese", 12, 0}, {"Portuguese", 0, 0}, {"japanese", 13, 0},
    {"korean", 14, 0},    {"tchinese", 15, 0},
};

bool gUsesDotSeparator = false;
int  gLanguage         = 0;

}  // namespace

bool languageThousandsSeparator() {
    return gUsesDotSeparator;
}

void setLanguageUsesDotSeparator(bool usesDot) {
    gUsesDotSeparator = usesDot;
}

const char* languageName(int index) {
    return index >= 0 && index < kLanguageCount ? kLanguages[index].name : nullptr;
}

int languageIndexByName(const char* name) {
    if (name == nullptr) return 0;
    for (int i = 0; i < kLanguageCount; ++i)
        if (strcasecmp(kLanguages[i].name, name) == 0) return i;
    return 0;
}

void selectLanguage(int index) {
    gLanguage = index >= 0 && index < kLanguageCount ? index : 0;
}

int selectedLanguage() {
    return gLanguage;
}

int languageFont() {
    return kLanguages[gLanguage].font;
}

int languageFallbackFont() {
    return kLanguages[gLanguage].fallbackFont;
}
