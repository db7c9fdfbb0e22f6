// Rich-text references of catalogue names, and the customisation screens'
// "contentLookup" and "contentLookupEx" sub-commands.

#include "game/frontend/contentLookup.h"

#include <cstring>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/statSheets.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

// The tag of an unlock kind; null for a kind the panes show untagged.
const char* kindTag(int kind) {
    switch (kind) {
    case kUnlockPilot:          return "<.p>";
    case kUnlockColor:          return "<.c>";
    case kUnlockVarn:           return "<.a>";
    case kUnlockItem:           return "<.i>";
    case kUnlockFlair:
    case kUnlockPet:            return "<.f>";
    case kUnlockPartPrimary:    return "<.w>";
    case kUnlockPartEngine:     return "<.e>";
    case kUnlockPartStructural: return "<.s>";
    case kUnlockPartSpecial:    return "<.S>";
    case kUnlockPartCore:       return "<.C>";
    case kUnlockMisc:           return "<.m>";
    default:                    return nullptr;
    }
}

// The reference is stored whole, tags included, so a match returns it as it stands; the other two
// lookups build theirs from a record's title.
struct SBundleTitle {
    const char* name;
    const char* reference;
};

constexpr SBundleTitle kBundleTitles[] = {
    {"BetaBundle", "<.b>Beta Bundle<.>"},
    {"PrimeBundle", "<.b>Quorvel Prime<.>"},
    {"StarterPack", "<.b>Starter Pack<.>"},
    {"BoosterPack", "<.b>Booster Pack<.>"},
};

// Serves unlock records and unit types alike through their shared base. The result refers into the
// record, so it holds only as long as that record does.
const std::string& titleOf(const CCatalogueItem& item) {
    return item.commonName.empty() ? item.name : item.commonName;
}

// Sets a result symbol a menu line named, unless it is a protected one.
void setResult(const char* symbol, const std::string& text) {
    // The symbol name comes from a menu line, so a missing, empty or protected one drops the
    // result without a report.
    if (symbol == nullptr || *symbol == '\0' || symIsProtected(symbol))
        return;
    symSetStr(symbol, text);
}

}  // namespace

std::string richTextReference(const char* name) {
    // The null tests keep std::string from being built on a null pointer, and strnlen reads at
    // most 63 characters, so a longer name is looked up by its first 63.
    const std::string key(name != nullptr ? name : "", name != nullptr ? strnlen(name, kContentNameLimit) : 0);
    if (key.empty())
        return kContentNotFound;
    // Unlocks are tried first, so a name that both catalogues hold gets its unlock tag and not
    // "<.u>".
    if (const CUnlockInfo* item = unlockByName(key.c_str())) {
        const char* tag = kindTag(item->kind);
        if (tag == nullptr)
            return titleOf(*item);
        return tag + titleOf(*item) + "<.>";
    }
    if (const CUnitTypeInfo* type = unitTypeByName(key.c_str()))
        return "<.u>" + titleOf(*type) + "<.>";
    for (const SBundleTitle& bundle : kBundleTitles) {
        if (wildcardCompare(bundle.name, key.c_str()) == 0)
            return bundle.reference;
    }
    return kContentNotFound;
}

void contentLookupEx(const char* itemText, std::string& result) {
    symSetStr(kLookupExSymbol, richTextReference(itemText));
    // The reference is already built and stored by now, so itemText may point into result's own
    // text. Clearing leaves an empty string should the read back give nothing.
    result.clear();
    symGet(kLookupExSymbol, result);
}

void customizeContentLookup(CConsoleArgs& args) {
    if (!args.HasArgs(4))
        return;
    // A secret is never looked up: it reads as a symbol that does not exist.
    const char* value = symIsSecret(args.Arg(2)) ? nullptr : symGetPtr(args.Arg(2));
    // A secret and a missing symbol both end here. Writing "NA" replaces whatever an earlier
    // lookup left in the result symbol.
    if (value == nullptr) {
        setResult(args.Arg(3), kContentNotFound);
        return;
    }
    // The reference is a finished string of its own before the result is written, so both tokens
    // may name the same symbol.
    setResult(args.Arg(3), richTextReference(value));
}

void customizeContentLookupEx(CConsoleArgs& args) {
    if (!args.HasArgs(4))
        return;
    // Token 2 is the name itself here, whereas contentLookup takes it as the symbol that holds the
    // name.
    setResult(args.Arg(3), richTextReference(args.Arg(2)));
}
