#pragma once
// Float symbols: the UI's light table of named floats.
//
// Besides the console's text symbols the UI keeps named floats for values
// that change every frame and would be wasteful to format as text: bar
// fills, fades and progress values that the game pushes for the HUD. The
// key of a name is its case-folded engine name hash (`nameHashNoCase`), so
// two names that differ only in letter case are one float symbol; callers
// that already hold the key use the key forms. The table lives for the
// whole run and entries are never removed. A float symbol and a text
// symbol of the same name are two different values.
//
//   floatSymSet  (name or key, value)      creates or overwrites; a null name does nothing
//   floatSymGet  (name or key, out value)  true and the value when it exists,
//                                          false and the output untouched otherwise
//
// Scripts write them with the console command "floatsym" (registered at
// start-up, kept across levels); the sub-command ignores letter case:
//
//   floatsym set <name> <value>
//   floatsym setConcat2 <first> <second> <value>   the two parts make the name
//   floatsym mod <name> <delta> <min> <max>
//       v := the value (0 when missing) + delta; when min > v, v := min,
//       otherwise when v > max, v := max (a minimum above the maximum wins
//       whenever the sum lies below it)
//   floatsym scaledMod <name> <delta> <scale> <min> <max>
//       as "mod" with delta x scale
//
// Main thread only.

#include <cstdint>

void floatSymSet(const char* name, float value);
void floatSymSet(uint32_t key, float value);
bool floatSymGet(const char* name, float& out);
bool floatSymGet(uint32_t key, float& out);
void floatSymResetForTest();
