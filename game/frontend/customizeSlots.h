#pragma once
// The customisation screens' slot actions: equip, inspect, buy and try the
// item of a drawer cell or loadout slot, and the symbols that say why an item
// cannot be had.
//
// The "customize" command hands its slot sub-commands here with the whole
// line: token 0 "customize", token 1 the sub-command, then its arguments.
// Entries resolve through the drawer (customizeDrawer.h): an index has the
// drawer offset added, except in "slotUnlock" and "slotTrial", which get
// back the absolute index the dialogs kept in "_CustomExecSlot". An
// unknown list keyword is reported with the sub-command's usage key
// ("ccmd.customize.slotExec", ".slotInspect", ".slotUnlock") and changes
// nothing.
//
// Answers are symbols and queued lines. A name in a queued line (a craft,
// a unit type) is one token that is not expanded again; the faction tag
// the player typed ("FactionTag", at most six characters after leading
// blanks) goes to the backend's tag purchase by direct call, never into a
// line. The unlock dialog takes a sale off diamonds and cash (diamonds in
// fives, at least five; a price of no diamonds stays none), never kudos.
//
// Main thread only.

#include <string>

class CConsoleArgs;
struct CUnlockInfo;

enum class ESlotExecMode { PreSelect, UnlockOnly, Full };

void customizeSlotExec(ESlotExecMode mode, CConsoleArgs& args);  // "slotExec", "slotExecUnlockOnly", "slotExecPre"
void customizeSlotInspect(CConsoleArgs& args);                    // "slotInspect"
void customizeSlotInspectOrExec(CConsoleArgs& args);              // "slotInspectOrExec"
void customizeSlotPurchase(CConsoleArgs& args);                   // "slotUnlock"
void customizeSlotTrial(CConsoleArgs& args);                      // "slotTrial"

// The loadout symbol an equipped item of the kind is stored in ("" for none).
std::string localSlotSymbolName(int kind);
// The tool-tip key for an item whose requirements are not met.
const char* unavailableTipId(const CUnlockInfo& item);
// "UnlockLvl", "MMWinReq", "ELOReq" and "PartPntsReq", each only when not 0.
void publishUnlockRequirements(const CUnlockInfo& item);
// Splits the room slots' "PilotCustom%d" choices into pilot and item.
void publishPilotItemSyms();
