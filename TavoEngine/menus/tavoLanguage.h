#pragma once
// Language settings other modules read.
//
// The localisation layer owns the active language; engine helpers only ask
// it small questions. For now that is the thousands separator used when
// numbers are written with grouped digits: "," for the first (default)
// language, "." for languages that write it that way.
//
// Main thread only.

// True when the active language writes "." as its thousands separator,
// false when it writes ",".
bool languageThousandsSeparator();

// Called by the localisation layer when it selects a language.
void setLanguageUsesDotSeparator(bool usesDot);
