// The customisation screens' slot actions (not built yet: every action is a
// no-op until the slot screens land).

#include "game/frontend/customizeSlots.h"

void customizeSlotExec(ESlotExecMode, CConsoleArgs&) {}
void customizeSlotInspect(CConsoleArgs&) {}
void customizeSlotInspectOrExec(CConsoleArgs&) {}
void customizeSlotPurchase(CConsoleArgs&) {}
void customizeSlotTrial(CConsoleArgs&) {}
std::string localSlotSymbolName(int) { return std::string(); }
const char* unavailableTipId(const CUnlockInfo&) { return ""; }
void publishUnlockRequirements(const CUnlockInfo&) {}
void publishPilotItemSyms() {}
