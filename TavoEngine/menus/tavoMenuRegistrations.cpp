// What the menus register with the console at start-up, statically: the
// "if" condition that asks them (util/tavoIfCommand.h: whether no menu
// item has the focus), the string table behind the "/key/" references
// of the texts shown to the player (util/tavoSymbol.h `symExpandWide`) and
// the language's thousands separator behind grouped numbers
// (core/tavoString.h `intToGroupedString`).

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

bool noFocusHolds(const CConsoleArgs&, int&) { return getFocusedMenuItem() == nullptr; }

CIfConditionRegistrar noFocusReg("noFocus", 2, noFocusHolds);

struct SLocalizedTextInstaller {
    SLocalizedTextInstaller() {
        setLocalizedTextLookup(getLocalizedString);
        setThousandsSeparatorSource(thousandsSeparator);
    }
} g_localizedTextInstaller;

}  // namespace
