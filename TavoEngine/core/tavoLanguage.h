#pragma once
// Language settings other modules read.
//
// The localisation layer owns the active language; engine helpers only ask
// it small questions:
//   - the thousands separator used when numbers are written with grouped
//     digits: "," for the first (default) language, "." for languages that
//     write it that way;
//   - the fonts the language wants. The fonts ids are those of the font
//     table (gfx/tavoFont.h). A language font replaces the menu and HUD
//     text fonts ("schinese" 12, "japanese" 13, "korean" 14, "tchinese"
//     15); a fallback font is drawn in place of "Gunner_LangFallback"
//     ("Russian", "Serbian" and "Czech" 11). 0 means none.
//
// The languages, in index order: English, German, Spanish, French,
// Brazilian, Swedish, Italian, Dutch, Russian, Serbian, Polish, Czech,
// Finnish, schinese, Portuguese, japanese, korean, tchinese. Start-up and
// the language switch select one (`setLanguage` of the menu layer calls
// `selectLanguage`); tests select one directly.
//
// Main thread only.

constexpr int kLanguageCount = 18;

// True when the active language writes "." as its thousands separator,
// false when it writes ",".
bool languageThousandsSeparator();

// Called by the localisation layer when it selects a language.
void setLanguageUsesDotSeparator(bool usesDot);

// The language table.
const char* languageName(int index);              // null outside 0..17
int         languageIndexByName(const char* name);  // ignoring case; 0 when none
void        selectLanguage(int index);            // outside 0..17 selects 0
int         selectedLanguage();

// The selected language's fonts (0 = none).
int         languageFont();
int         languageFallbackFont();
