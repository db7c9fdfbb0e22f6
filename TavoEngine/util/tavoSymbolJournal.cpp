/*
 * Keeps the installed stream in a function-local static, built on first use, so installing never
 * depends on static initialisation order.
 */
#include "TavoEngine/util/tavoSymbolJournal.h"

#include "TavoEngine/core/tavoInstalled.h"

namespace {

CInstalled<ISymbolJournal>& journalSlot() {
    static CInstalled<ISymbolJournal> slot;
    return slot;
}

}  // namespace

void installSymbolJournal(ISymbolJournal* journal) {
    journalSlot().Install(journal);
}

ISymbolJournal& symbolJournal() {
    return journalSlot().Get();
}
