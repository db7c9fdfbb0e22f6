// Craft loadouts: the store, the local symbols and the JSON form.

#include "game/player/loadout.h"

#include <cstring>
#include <strings.h>

#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/player/player.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

namespace {

// Room for far more than the four pairs `writeLoadoutJson` writes, so unknown members can be
// stepped over by `readLoadoutJson`.
constexpr int kTopLevelTokens = 512;   // tokens of one loadout object
constexpr int kCutNameSize    = 128;   // a report name is cut within this many characters

const char* const kDefaultParts[kLoadoutParts] = {
    "PriNone", "PriNone", "StrNone", "StrNone", "SpeNone", "SpeNone", "CorNone", "EngNone",
};
constexpr const char* kNoFlair = "NoFlair";
constexpr const char* kNoPet   = "NoPet";
// Indexes into `parts`. They must match the places of "CorNone" and "EngNone" in `kDefaultParts`,
// because `readLoadoutJson` refills exactly these two slots from that table.
constexpr int         kCorePart   = 6;
constexpr int         kEnginePart = 7;

// The vector is built on the first call, so code that runs during static initialisation can
// already use the store.
std::vector<CLoadout>& store() {
    static std::vector<CLoadout> loadouts;
    return loadouts;
}

// The fifteen fields in order: craft, parts, flair, pets.
constexpr int kFieldCount = 1 + kLoadoutParts + kLoadoutFlair + kLoadoutPets;

// Maps a field number to its member by taking off the size of each group in turn. Number 9 becomes
// 8 after the craft, is past the parts, becomes 0 and gives `flair[0]`; number 12 gives `pets[0]`.
// The number must lie in 0..14, as nothing checks it. `kFieldSymbols` follows the same order, so a
// change to one needs the same change in the other.
std::string& fieldAt(CLoadout& loadout, int i) {
    if (i == 0)
        return loadout.craft;
    if (--i < kLoadoutParts)
        return loadout.parts[i];
    if ((i -= kLoadoutParts) < kLoadoutFlair)
        return loadout.flair[i];
    return loadout.pets[i - kLoadoutFlair];
}

// The cast is harmless because the other overload only picks a member and writes nothing, and the
// result is const again.
const std::string& fieldAt(const CLoadout& loadout, int i) {
    return fieldAt(const_cast<CLoadout&>(loadout), i);
}

// The local symbol of each field, in field order.
const char* const kFieldSymbols[kFieldCount] = {
    "VarnLocal",
    "Part1Local", "Part2Local", "Part3Local", "Part4Local",
    "Part5Local", "Part6Local", "Part7Local", "Part8Local",
    "Flair1Local", "Flair2Local", "Flair3Local",
    "Pet1Local", "Pet2Local", "Pet3Local",
};

// The key names the member: not empty, no longer than the name, and the
// beginning of it.
bool keyNames(const char* key, int keyLength, const char* name, bool ignoreCase) {
    // The key is a slice of the JSON text without a terminator, so its length bounds every
    // comparison. A key longer than the name is refused first: "PartsX" does not name "Parts". A
    // short key goes to the first member tested that it fits, so "P" means "Parts" and "Pets"
    // needs at least "Pe".
    if (keyLength <= 0 || static_cast<size_t>(keyLength) > std::strlen(name))
        return false;
    const size_t n = static_cast<size_t>(keyLength);
    return ignoreCase ? strncasecmp(key, name, n) == 0 : std::strncmp(key, name, n) == 0;
}

// Reads the elements of an array token into `names` (at most `count`); an
// element that cannot be stored keeps its name.
void readNameList(const char* text, const JsonToken& array, std::string* names, int count,
                  const char* member) {
    // Sized for the longest list; `count` must not exceed `kLoadoutParts`.
    JsonToken elements[kLoadoutParts];
    // The array's slice is tokenised on its own, so the element offsets count from `text +
    // array.start` and not from `text`. The same base has to be used when an element's text is
    // fetched below.
    const int n = jsonParseTokens(text + array.start, static_cast<size_t>(array.length), elements, count);
    for (int i = 0; i < n; ++i) {
        std::string name = jsonTokenText(text + array.start, elements[i]);
        if (!isStorableLoadoutName(name)) {
            consoleDebugLogf("loadout: %s %d holds a character that cannot be stored; kept \"%s\"",
                             member, i + 1, names[i].c_str());
            continue;
        }
        names[i] = std::move(name);
    }
}

// Nothing is escaped here. The text must already satisfy `isStorableLoadoutName`, since a quote in
// it would end the JSON string early.
void appendJsonString(std::string& out, const std::string& text) {
    out += '"';
    out += text;
    out += '"';
}

void appendJsonArray(std::string& out, const std::string* names, int count) {
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            out += ',';
        appendJsonString(out, names[i]);
    }
    out += ']';
}

}  // namespace

// ---------------------------------------------------------------------------
// CLoadout

void CLoadout::SetDefaults(const char* craftName) {
    craft = craftName != nullptr ? craftName : "";
    for (int i = 0; i < kLoadoutParts; ++i)
        parts[i] = kDefaultParts[i];
    for (std::string& name : flair)
        name = kNoFlair;
    for (std::string& name : pets)
        name = kNoPet;
}

void CLoadout::LoadFromSymbols() {
    for (int i = 0; i < kFieldCount; ++i) {
        std::string value;
        if (!symGet(kFieldSymbols[i], value))
            continue;
        if (!isStorableLoadoutName(value)) {
            consoleDebugLogf("loadout: \"%s\" holds a character that cannot be stored; not taken",
                             kFieldSymbols[i]);
            continue;
        }
        fieldAt(*this, i) = std::move(value);
    }
}

void CLoadout::PublishToSymbols() const {
    for (int i = 0; i < kFieldCount; ++i)
        symSetStr(kFieldSymbols[i], fieldAt(*this, i));
}

bool CLoadout::IsStorable() const {
    for (int i = 0; i < kFieldCount; ++i) {
        if (!isStorableLoadoutName(fieldAt(*this, i)))
            return false;
    }
    return true;
}

bool CLoadout::operator==(const CLoadout& other) const {
    for (int i = 0; i < kFieldCount; ++i) {
        if (fieldAt(*this, i) != fieldAt(other, i))
            return false;
    }
    return true;
}

// An empty name passes. The comparison uses the unsigned value because plain `char` may be signed:
// the bytes of a UTF-8 letter from 0x80 up would then be negative, fall below 0x20 and be refused
// as control characters.
bool isStorableLoadoutName(const std::string& name) {
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

// Only the last part goes: "FighterA_Red" gives "FighterA", but "FighterA_Red_Two" gives
// "FighterA_Red". A name that starts with its only "_" gives an empty text.
std::string baseCraftName(const std::string& craftName) {
    const size_t cut = craftName.rfind('_');
    return cut == std::string::npos ? craftName : craftName.substr(0, cut);
}

// ---------------------------------------------------------------------------
// The store

bool storeLoadout(const CLoadout& loadout) {
    if (!loadout.IsStorable()) {
        // The craft name is printed only if it is storable itself; otherwise "?" stands for it,
        // which keeps control characters out of the log.
        consoleDebugLogf("loadout: a name of craft \"%s\" holds a character that cannot be stored; "
                         "the loadout is not stored",
                         isStorableLoadoutName(loadout.craft) ? loadout.craft.c_str() : "?");
        return false;
    }
    // Searching before appending is what keeps one entry per craft name. Assigning over the found
    // entry also keeps its place, and with it the order in which `writeAllLoadoutsJson` writes the
    // store.
    for (CLoadout& stored : store()) {
        if (stored.craft == loadout.craft) {
            stored = loadout;
            return true;
        }
    }
    store().push_back(loadout);
    return true;
}

// The pointer leads into the store's vector. Appending another craft or clearing the store can
// invalidate it, and storing the same craft changes what it shows, so use it at once or copy the
// loadout.
const CLoadout* findStoredLoadout(const std::string& craftName) {
    for (const CLoadout& stored : store()) {
        if (stored.craft == craftName)
            return &stored;
    }
    return nullptr;
}

const std::vector<CLoadout>& storedLoadouts() {
    return store();
}

void clearLoadoutStore() {
    store().clear();
}

// ---------------------------------------------------------------------------
// JSON

void writeLoadoutJson(std::string& out, const CLoadout& loadout) {
    out += "{\"Quorvel\":";
    appendJsonString(out, loadout.craft);
    out += ",\"Parts\":";
    appendJsonArray(out, loadout.parts, kLoadoutParts);
    out += ",\"Flair\":";
    appendJsonArray(out, loadout.flair, kLoadoutFlair);
    out += ",\"Pets\":";
    appendJsonArray(out, loadout.pets, kLoadoutPets);
    out += '}';
}

void writeAllLoadoutsJson(std::string& out) {
    bool first = true;
    for (const CLoadout& loadout : store()) {
        if (!first)
            out += ',';
        first = false;
        writeLoadoutJson(out, loadout);
    }
}

bool readLoadoutJson(const char* text, int length) {
    CLoadout loadout;
    // The defaults go in first, so a member the text leaves out keeps them. That includes the
    // craft: a text with only "Parts" is stored under `kDefaultLoadoutCraft`.
    loadout.SetDefaults(kDefaultLoadoutCraft);

    JsonToken tokens[kTopLevelTokens];
    const int count = text != nullptr && length > 0
                          ? jsonParseTokens(text, static_cast<size_t>(length), tokens, kTopLevelTokens)
                          : 0;
    // No text, or one that does not tokenise: nothing to store, and the
    // stored loadout of the default craft must not turn into its defaults.
    if (count < 2) {
        consoleDebugLog("loadout: the text names nothing (empty or not JSON); nothing is stored");
        return false;
    }
    // Tokens are taken two at a time, and a last key without a value is dropped: with 5 tokens the
    // pairs start at 0 and 2 and the fifth is ignored. If a craft key comes twice, the later value
    // wins.
    for (int i = 0; i + 1 < count; i += 2) {
        const JsonToken& key   = tokens[i];
        const JsonToken& value = tokens[i + 1];
        const char*      name  = text + key.start;
        const bool       array = value.type == kJsonArray;
        if (keyNames(name, key.length, "Quorvel", false)) {
            // A primitive is accepted as well as a string, so a bare number or word becomes the
            // craft name as written.
            if (value.type != kJsonString && value.type != kJsonPrimitive)
                continue;
            const std::string craft = jsonTokenText(text, value);
            if (!isStorableLoadoutName(craft)) {
                consoleDebugLog("loadout: the craft name holds a character that cannot be stored; "
                                "the loadout is not stored");
                // Leaving here matters: reading on would store the other fields under the default
                // craft's name and replace its loadout.
                return false;
            }
            loadout.craft = craft;
        } else if (array && keyNames(name, key.length, "Parts", true)) {
            readNameList(text, value, loadout.parts, kLoadoutParts, "part");
        } else if (array && keyNames(name, key.length, "Flair", true)) {
            readNameList(text, value, loadout.flair, kLoadoutFlair, "flair");
        } else if (array && keyNames(name, key.length, "Pets", true)) {
            readNameList(text, value, loadout.pets, kLoadoutPets, "pet");
        }
    }
    // The defaults are never empty, so an empty slot here comes from an empty string in the list.
    // The other part slots, the flair and the pets may stay empty.
    if (loadout.parts[kCorePart].empty())
        loadout.parts[kCorePart] = kDefaultParts[kCorePart];
    if (loadout.parts[kEnginePart].empty())
        loadout.parts[kEnginePart] = kDefaultParts[kEnginePart];
    return storeLoadout(loadout);
}

// ---------------------------------------------------------------------------
// The match report's name lists

void appendJsonName(std::string& text, const char* name, int& count, bool cut) {
    if (name == nullptr)
        return;
    std::string shown = name;
    if (cut) {
        // The search covers the first 127 characters. "FighterA_Red" is shown as "FighterA"; a
        // name with no "_" in that stretch is kept at its full length, even beyond 127.
        const std::string copy = shown.substr(0, kCutNameSize - 1);
        const size_t last = copy.rfind('_');
        if (last != std::string::npos)
            shown = copy.substr(0, last);
    }
    if (!isStorableLoadoutName(shown)) {
        consoleDebugLogf("report names: a name holds a character that cannot be written; left out");
        return;
    }
    // `count` belongs to one list and decides about the comma. Since a refused name has returned
    // before this point, it leaves neither a comma nor a gap behind.
    if (count > 0)
        text += ',';
    appendJsonString(text, shown);
    ++count;
}

// Both texts are rebuilt from "[" on each call, so a repeated call does not pile up names. With
// nothing to list, a text ends as "[]".
void CPlayer::BuildReportNameLists() {
    int units = 0;
    unitNamesText = "[";
    for (const int typeId : armySlotTypes) {
        const CUnitTypeInfo* type = unitTypeByIndex(typeId);
        if (type != nullptr && (type->variant || type->trialStack))
            appendJsonName(unitNamesText, type->name.c_str(), units, false);
    }
    // The worn item joins the unit list and goes on with the same `units` counter, so its comma is
    // right whether or not the loop wrote a name.
    if (const CUnlockInfo* worn = customItemStats.unlock) {
        if (worn->variant || worn->trialStack)
            appendJsonName(unitNamesText, worn->name.c_str(), units, false);
    }
    unitNamesText += ']';

    int crafts = 0;
    craftNamesText = "[";
    // The craft is listed under its name without the variant, the pilot under the full name;
    // either may be absent.
    if (const CUnlockInfo* craftItem = itemStats[kItemCraft].unlock)
        appendJsonName(craftNamesText, craftItem->name.c_str(), crafts, true);
    if (const CUnlockInfo* pilot = pilotStats.unlock)
        appendJsonName(craftNamesText, pilot->name.c_str(), crafts, false);
    craftNamesText += ']';
}
