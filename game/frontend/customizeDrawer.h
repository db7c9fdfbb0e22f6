#pragma once
// Drawer state shared by the customisation screens.
//
// The "customize" command's drawers list the unlock records of one slot kind
// in a scrolled grid. A sub-command names the list by a keyword ("pilots",
// "flair2", "partcore", ...) and an entry either by its index in the visible
// drawer (the drawer offset is added) or by its name.
//
// Slot kinds use the unlock catalogue's numbering and add the store families
// 4 (army unit types), 5 (boosts), 7 (bundles) and 16 (faction tags).
//
// Main thread only.

#include <string>

struct CUnlockInfo;

// The slot kind of a list keyword (no case), -1 for an unknown word.
// "flair1".."flair3" and "pet1".."pet3" also set "_FlairSelSlot" or
// "_PetSelSlot" to their digit.
int customizeListKind(const char* keyword);

// The first entry shown; a multiple of the row width, shared by the customise
// drawer and the lobby drawer.
int  drawerOffset();
void setDrawerOffset(int offset);

// The entry count of the last drawer set-up.
int  drawerEntryCount();
void setDrawerEntryCount(int count);

// The class text chosen for the drawer ("" shows every class). The catalogue
// listings read it through `currentClassFilter`.
const std::string& drawerClassFilter();

// True when an entry argument is an index: only '-' and digits.
bool drawerEntryIsIndex(const char* entry);

// The record an entry argument names in a drawer of the kind: an index has
// the drawer offset added and goes through `findUnequippedUnlock`, a name
// through `unlockOfKindByName`. `absoluteIndex` is the index with the offset,
// or -1 for a name. Null when nothing fits.
const CUnlockInfo* resolveDrawerEntry(const char* entry, int kind, int& absoluteIndex);

// Back to the start-up state (tests and sign-out).
void resetDrawerState();
