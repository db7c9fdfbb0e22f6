// Stat sheets of the customisation screens (not built yet: the sheet
// sub-commands are no-ops and an item's icon is its catalogue path).

#include "game/frontend/statSheets.h"

#include "game/units/unlockCatalogue.h"

void customizeUnitStatConfig(CConsoleArgs&) {}
void customizeExpUnitStatConfig(CConsoleArgs&) {}
void customizeContentLookup(CConsoleArgs&) {}
void customizeContentLookupEx(CConsoleArgs&) {}
std::string unlockIconPath(const CUnlockInfo& item) { return item.IconPath(); }
