// Drawer state of the customisation screens.

#include "game/frontend/customizeDrawer.h"

#include <cstring>
#include <strings.h>

#include "TavoEngine/util/tavoSymbol.h"
#include "game/units/catalogueItem.h"
#include "game/units/unlockCatalogue.h"

namespace {

// A row ties one list word to a slot kind. Rows that pick a single slot also carry a symbol and
// its digit; for the others `selSymbol` stays null and nothing is stored.
struct SListKeyword {
    const char* word;
    int         kind;
    const char* selSymbol;  // set to `selValue` when the keyword names one slot
    const char* selValue;
};

// Each word is compared whole, so "flair1" and "flairs" can't shadow one another and the row order
// carries no meaning.
constexpr SListKeyword kListKeywords[] = {
    {"pilots", 0, nullptr, nullptr},
    {"colors", 1, nullptr, nullptr},
    {"varns", 2, nullptr, nullptr},
    {"units", 4, nullptr, nullptr},
    {"boost", 5, nullptr, nullptr},
    {"items", 6, nullptr, nullptr},
    {"bundle", 7, nullptr, nullptr},
    {"flair1", 8, "_FlairSelSlot", "1"},
    {"flair2", 8, "_FlairSelSlot", "2"},
    {"flair3", 8, "_FlairSelSlot", "3"},
    {"flairs", 8, nullptr, nullptr},
    {"pet1", 9, "_PetSelSlot", "1"},
    {"pet2", 9, "_PetSelSlot", "2"},
    {"pet3", 9, "_PetSelSlot", "3"},
    {"pets", 9, nullptr, nullptr},
    {"partprimary", 10, nullptr, nullptr},
    {"partengine", 11, nullptr, nullptr},
    {"partstructural", 12, nullptr, nullptr},
    {"partspecial", 13, nullptr, nullptr},
    {"partcore", 14, nullptr, nullptr},
    {"misc", 15, nullptr, nullptr},
    {"rebuy", 16, nullptr, nullptr},
};

int theDrawerOffset     = 0;
int theDrawerEntryCount = 0;

}  // namespace

int customizeListKind(const char* keyword) {
    if (keyword == nullptr)
        return -1;
    for (const SListKeyword& k : kListKeywords) {
        if (strcasecmp(k.word, keyword) != 0)
            continue;
        // A plural word leaves the symbol alone, so "flairs" after "flair2" still works on slot 2.
        if (k.selSymbol != nullptr)
            symSet(k.selSymbol, k.selValue);
        return k.kind;
    }
    return -1;
}

int drawerOffset() { return theDrawerOffset; }
void setDrawerOffset(int offset) { theDrawerOffset = offset; }
int drawerEntryCount() { return theDrawerEntryCount; }
void setDrawerEntryCount(int count) { theDrawerEntryCount = count; }
const std::string& drawerClassFilter() { return currentClassFilter(); }

bool drawerEntryIsIndex(const char* entry) {
    if (entry == nullptr || *entry == '\0')
        return false;
    // A minus sign counts at any position, so "1-2" is an index here and not a name;
    // resolveDrawerEntry then turns it away.
    for (const char* p = entry; *p != '\0'; ++p)
        if (*p != '-' && (*p < '0' || *p > '9'))
            return false;
    return true;
}

const CUnlockInfo* resolveDrawerEntry(const char* entry, int kind, int& absoluteIndex) {
    absoluteIndex = -1;
    if (entry == nullptr)
        return nullptr;
    if (drawerEntryIsIndex(entry)) {
        // Saturating decimal read: a long run of digits is no entry, not a
        // wrap; a minus sign anywhere is before the first entry.
        long long value = 0;
        for (const char* p = entry; *p != '\0'; ++p) {
            if (*p == '-')
                return nullptr;
            // The largest value that can still grow is 999999999, which gives at most 9999999999
            // and fits a long long. "1000000001" is read in full and refused below.
            if (value < 1000000000LL)
                value = value * 10 + (*p - '0');
        }
        if (value > 1000000000LL)
            return nullptr;
        // With an offset of 12, entry "3" becomes 15. The number is stored before the lookup, so
        // the caller gets it even when no record is found.
        absoluteIndex = static_cast<int>(value) + theDrawerOffset;
        return findUnequippedUnlock(absoluteIndex, kind);
    }
    int index = 0;
    return unlockOfKindByName(entry, kind, index);
}

void resetDrawerState() {
    theDrawerOffset     = 0;
    theDrawerEntryCount = 0;
    // The filter text isn't held here, so it needs its own call to be dropped with the two
    // numbers.
    clearClassFilter();
}
