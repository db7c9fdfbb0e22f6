/*
 * Keeps one flag, false until the setter changes it, for number formatting.
 */
#include "TavoEngine/menus/tavoLanguage.h"

namespace {
bool gUsesDotSeparator = false;
}

bool languageThousandsSeparator() {
    return gUsesDotSeparator;
}

void setLanguageUsesDotSeparator(bool usesDot) {
    gUsesDotSeparator = usesDot;
}
