/*
 * Turns unit, part, loadout and box data into coloured tool-tip texts and enters them in the
 * localisation table. Part and loadout texts share one line format, so a summed bonus reads like
 * the bonus on a single part; variant texts have their own, driven by a table of modifiers. A part
 * text grows on its record line by line and must be closed last, which publishes and empties it.
 * Loadout, variant and box texts are instead computed afresh from their inputs on each call.
 */
#include "game/units/modifierTexts.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <utility>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuText.h"
#include "TavoEngine/net/tavoGameData.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/contentLookup.h"
#include "game/online/wallet.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"

// Table order is line order in a variant text. Keep the entries equal in number to
// kUnitModifierCount: too many won't compile, while too few leave zeroed entries whose null names
// would reach nameHash.
const SUnitModifier kUnitModifiers[kUnitModifierCount] = {
    {"HitPointsMod", false, false},
    {"MissileDamageMod", false, false},
    {"MissileSpeedMod", false, false},
    {"ShotDamageMod", false, false},
    {"FireDelayMod", true, false},
    {"RangeMod", false, false},
    {"MoveSpeedMod", false, false},
    {"SupplyRepairRateMod", false, false},
    {"PowerGenMod", false, true},
    {"CarryWeightMod", false, true},
    {"BuildTimeMod", false, true},
    {"BuildCostMod", false, true},
    {"SalvageValueMod", false, true},
    {"SustainFireTimeMod", false, false},
    {"ReloadTimeMod", false, true},
    {"AimTurnRateMod", false, false},
};

namespace {

constexpr size_t kKeyLength = 63;   // generated keys and names are cut to this

// Counts bytes, prefix included: after "UMod_" or "MMod_", 58 bytes of the name remain.
std::string cut(std::string text, size_t length) {
    if (text.size() > length)
        text.resize(length);
    return text;
}

// The part restriction notes, tested in this order; the first match wins.
struct SRestrictionNote {
    const char* pattern;
    const char* note;
};
// Each note carries its own blank line, so it is appended without a separator.
const SRestrictionNote kRestrictionNotes[] = {
    {"fightera", "\n\n* Striker only"},
    {"fighterneo", "\n\n* Neo only"},
    {"osprey", "\n\n* Osprey only"},
    {"Stealth", "\n\n* Bomber only"},
    {"warthog", "\n\n* Warthog only"},
    {"chopper", "\n\n* Helix only"},
    {"saucer", "\n\n* Saucer only"},
};

const char* const kGoldModifierNames[] = {"Swifter", "Style", "Troll", "FoodPoisoning", "HolidaySpirit",
                                          "YummyCake", "Luck"};

}  // namespace

// ---------------------------------------------------------------------------
// Unit variants

std::string unitVariantText(const CRecord* record, const CRecord* variant) {
    std::string text;
    for (const SUnitModifier& modifier : kUnitModifiers) {
        // 1.0 is the neutral factor: a modifier that still holds it gets no line.
        float value = 1.0f;
        gameDataRecordFloat(value, nameHash(modifier.name), kGameDataUnits, record, variant);
        if (value == 1.0f)
            continue;
        if (!text.empty())
            text += '\n';
        // Mirrors the factor around 1, so that a shorter delay reads as a gain: a FireDelayMod of
        // 0.8 becomes 1.2 and shows as "+20%".
        if (modifier.inverted)
            value = 2.0f - value;
        char piece[32];
        // Both branches work on a positive difference, so adding 0.5 before the cast rounds to the
        // nearest percent: 0.85 gives 15.5, shown as "-15%". Swapped colours are for modifiers
        // such as BuildCostMod, where 1.25 shows "+25%" in "BG" rather than "Y".
        if (value > 1.0f) {
            std::snprintf(piece, sizeof(piece), "<%s>+%d%%</> ", modifier.colourSwapped ? "BG" : "Y",
                          static_cast<int>((value - 1.0f) * 100.0f + 0.5f));
        } else {
            std::snprintf(piece, sizeof(piece), "<%s>-%d%%</> ", modifier.colourSwapped ? "Y" : "BG",
                          static_cast<int>((1.0f - value) * 100.0f + 0.5f));
        }
        text += piece;
        char reference[64];
        std::snprintf(reference, sizeof(reference), "/UMod_%s/", modifier.name);
        text += reference;
    }
    return text;
}

void buildUnitVariantText(const CUnitTypeInfo& type, const CRecord* record, const CRecord* variant) {
    // A variant without differences still enters an empty text, which replaces an earlier one
    // under the same key.
    const std::string key = cut("UMod_" + type.name, kKeyLength);
    localizeText(key.c_str(), widenText(unitVariantText(record, variant)));
}

// ---------------------------------------------------------------------------
// Part texts

bool isGoldModifierName(const char* name) {
    // strcasecmp must not be given a null pointer.
    if (name == nullptr)
        return false;
    for (const char* gold : kGoldModifierNames) {
        if (strcasecmp(gold, name) == 0)
            return true;
    }
    return false;
}

bool appendModifierLine(std::string& text, const char* name, const char* value, uint32_t flags) {
    // With the name "RangeMod", "5" becomes "<Y>+5% </>/Mod_RangeMod/" and "-5" becomes "<BG>-5%
    // </>/Mod_RangeMod/". The minus comes from the value itself, so just the plus is added here.
    const std::string reference = std::string("/Mod_") + (name != nullptr ? name : "") + "/";
    const char* shown = value != nullptr ? value : "";
    if (!text.empty())
        text += '\n';
    // These properties show a plain number behind the name, without sign or percent. The return
    // comes before the gold test, so a gold name with this flag is neither coloured gold nor
    // reported as gold.
    if (flags & kPropertyTrailingNum) {
        text += reference + " <Y>" + shown + "</>";
        return false;
    }
    text += shown[0] == '-' ? "<BG>" : "<Y>+";
    text += shown;
    text += "% </>";
    if (isGoldModifierName(name)) {
        text += "<Gd>" + reference + "</>";
        return true;
    }
    text += reference;
    return false;
}

void finishPartModifierText(CUnlockInfo& record) {
    if (record.modifierTextKey.empty())
        return;
    std::string& text = record.modifierText;
    // Points and restriction only follow existing bonus lines; a part without any enters an empty
    // text.
    if (!text.empty()) {
        if (record.partPoints != 0) {
            char points[128];
            std::snprintf(points, sizeof(points), "\n\nUses <Gd>%d</> part points", record.partPoints);
            text += points;
        }
        if (!record.partRestriction.empty()) {
            for (const SRestrictionNote& note : kRestrictionNotes) {
                if (stristrWild(record.partRestriction.c_str(), note.pattern) != nullptr) {
                    text += note.note;
                    break;
                }
            }
        }
    }
    localizeText(record.modifierTextKey.c_str(), widenText(text));
    // The lines now live in the localisation table. Calling this again before new lines are added
    // would overwrite that entry with an empty text.
    text.clear();
}

// ---------------------------------------------------------------------------
// Loadout summaries

std::string loadoutStatText(const std::vector<const CUnlockInfo*>& records) {
    // Keyed by property hash, so the same bonus on several parts falls into one sum. The first
    // value is kept as written and later ones are added through atoi: "5", "-3" and "4" end as
    // "6". Text that doesn't start with a number counts as 0.
    std::map<uint32_t, std::string> sums;
    for (const CUnlockInfo* record : records) {
        if (record == nullptr)
            continue;
        for (const auto& [hash, value] : record->properties) {
            auto [it, fresh] = sums.emplace(hash, value);
            if (!fresh)
                it->second = std::to_string(std::atoi(it->second.c_str()) + std::atoi(value.c_str()));
        }
    }
    std::vector<std::pair<uint32_t, int>> pairs;
    pairs.reserve(sums.size());
    for (const auto& [hash, text] : sums)
        pairs.emplace_back(hash, std::atoi(text.c_str()));
    // Largest first; equal sums by hash so the same loadout reads the same.
    std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    std::string text;
    for (const auto& [hash, value] : pairs) {
        // Bonuses that cancel out, such as 5 and -5, leave no line.
        if (value == 0)
            continue;
        const std::string& name = unlockPropertyName(hash);
        const uint32_t     flags = unlockPropertyFlags(hash);
        if (name.empty() || (flags & kPropertyNoDisplay))
            continue;
        // to_string writes the leading minus that appendModifierLine looks for to choose colour
        // and sign. Its gold answer isn't needed here.
        appendModifierLine(text, name.c_str(), std::to_string(value).c_str(), flags);
    }
    return text;
}

void buildLoadoutStatText(const std::vector<const CUnlockInfo*>& records, const char* outputName) {
    if (outputName == nullptr)
        return;
    const std::string text = loadoutStatText(records);
    // Entered even when empty, so the lines of a previous loadout don't linger under this name.
    // The symbol of the same name tells whether there is something to show.
    localizeText(outputName, widenText(text));
    symSet(outputName, text.empty() ? "0" : "1");
}

// ---------------------------------------------------------------------------
// Box odds

void CUnlockInfo::BuildOddsText() const {
    if (openScript.empty())
        return;
    // The bundle only serves as a gate: an item without a disabled or active bundle named "_" plus
    // its name returns here, and its text entry stays as it was. Nothing is read from the bundle
    // itself.
    const std::string bundleName = cut("_" + name, kKeyLength);
    BundleView bundle;
    int        position = -1;
    if (!findDisabledBundle(bundleName.c_str(), bundle) && !findActiveBundle(bundleName.c_str(), bundle, position))
        return;

    const CConsoleArgs args(openScript);
    std::map<std::string, int> counts;   // display text -> entries; ascending byte order
    int  total      = 0;
    bool collecting = false;
    for (int i = 0; i < args.tokenCount; ++i) {
        // Tokens count as box entries between an add command and the next "domenucmd". Several
        // lists in one script add to the same counts and total.
        if (args.ArgIs(i, "addurand_m") || args.ArgIs(i, "addrand_m")) {
            collecting = true;
            ++i;   // the list's own argument
            continue;
        }
        if (args.ArgIs(i, "domenucmd")) {
            collecting = false;
            continue;
        }
        if (!collecting)
            continue;
        std::string entry = cut(args.GetArgString(i), kKeyLength);
        // Drops the last ';' and what follows it: "abc;2" is looked up as "abc".
        const size_t last = entry.rfind(';');
        if (last != std::string::npos)
            entry.resize(last);
        std::string shown;
        contentLookupEx(entry.c_str(), shown);
        // Counted by display text, so repeated entries, or different ones that read the same,
        // share a line and add up their chances.
        ++counts[shown];
        ++total;
    }

    std::string text;
    for (const auto& [shown, count] : counts) {
        // Works in hundredths of a percent, then rounds: 2 of 3 gives 6666, so 66 plus 1 is 67%.
        // Lines are rounded separately and need not add up to 100: three equal entries show 33%
        // each. The total can't be 0 here, because each counted text also raised it.
        const int p       = count * 10000 / total;
        const int percent = p / 100 + (p % 100 >= 50 ? 1 : 0);
        char line[256];
        std::snprintf(line, sizeof(line), "<Y>%d%%</> %s", percent, shown.c_str());
        if (!text.empty())
            text += '\n';
        text += line;
    }
    localizeText(cut("MMod_" + name, kKeyLength).c_str(), widenText(text));
}

void rebuildUnlockOddsTexts() {
    // The first null record ends the walk, so catalogue indices must run from 0 without gaps.
    for (int i = 0; const CUnlockInfo* record = unlockByIndex(i); ++i)
        record->BuildOddsText();
}
