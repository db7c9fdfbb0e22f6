#pragma once
// Stat sheets and item icons of the customisation screens.
//
// The "customize" command hands its sheet sub-commands here with the whole
// line: token 0 "customize", token 1 the sub-command, then its arguments.
// `contentLookupEx` (contentLookup.h) gives the rich-text reference of a name.
//
// Main thread only.

#include <string>

class CConsoleArgs;
struct CUnlockInfo;

void customizeUnitStatConfig(CConsoleArgs& args);     // "unitStatConfig"
void customizeExpUnitStatConfig(CConsoleArgs& args);  // "expUnitStatConfig"
void customizeContentLookup(CConsoleArgs& args);      // "contentLookup"
void customizeContentLookupEx(CConsoleArgs& args);    // "contentLookupEx"

// The icon path of an item, as the drawers and tiles show it.
std::string unlockIconPath(const CUnlockInfo& item);
