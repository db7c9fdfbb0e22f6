// The items a player fits: pilot, worn item, flair, pets, craft parts, and
// their summed stats.

#include <cstdio>
#include <string>

#include "TavoEngine/util/tavoSymbol.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/player/playerServices.h"
#include "game/units/unit.h"
#include "game/units/unlockCatalogue.h"

namespace {

constexpr const char* kDefaultPilot  = "Natasha";
constexpr const char* kNoItem        = "NoItem";
constexpr const char* kNoFlair       = "NoFlair";
constexpr const char* kNoPet         = "NoPet";
constexpr int         kPartNameSize  = 32;   // a part symbol is read into this many characters
constexpr int         kItemsPerKind  = 3;    // flair and pets

// The unlock kind of each craft part.
constexpr int kPartKinds[kCraftParts] = {
    kUnlockPartPrimary, kUnlockPartPrimary, kUnlockPartStructural, kUnlockPartStructural,
    kUnlockPartSpecial, kUnlockPartSpecial, kUnlockPartCore, kUnlockPartEngine,
};

// The fallback is used only when the symbol is missing: one that holds an empty text comes back as
// that empty text. The result is a copy, so callers may edit it without touching the symbol.
std::string symbolOr(const char* name, const char* fallback) {
    const char* text = symGetPtr(name);
    return text != nullptr ? std::string(text) : std::string(fallback);
}

}  // namespace

// Reads the player's own symbol, so index 2 reads "PilotCustom2". A name that the catalogue does
// not hold under the wanted kind is replaced by an unequipped unlock of that kind.
void CPlayer::LoadPilot(bool computer) {
    char symbol[32];
    std::snprintf(symbol, sizeof(symbol), "PilotCustom%d", index);
    const std::string wanted = symbolOr(symbol, kDefaultPilot);
    const int kind = computer ? kUnlockAIPilot : kUnlockPilot;
    const CUnlockInfo* pilot = unlockByNameAndKind(wanted.c_str(), kind);
    if (pilot == nullptr)
        pilot = findUnequippedUnlock(0, kind);
    // The choice is written back for a computer player, so its symbol names the pilot in use even
    // after a fallback. A human's symbol is left as it was.
    if (computer && pilot != nullptr)
        symSetStr(symbol, pilot->name);
    pilotStats.Read(pilot);
}

void CPlayer::LoadCustomItem(bool computer) {
    std::string wanted = kNoItem;
    // A computer player skips the symbol and keeps kNoItem, whatever "ItemCustom" holds for its
    // index.
    if (!computer) {
        char symbol[32];
        std::snprintf(symbol, sizeof(symbol), "ItemCustom%d", index);
        wanted = symbolOr(symbol, kNoItem);
        // No symbol is passed, so only the local name loses its marker and the stored choice keeps
        // it.
        trimTrailingUMarker(wanted);
    }
    customItemStats.Read(unlockByNameAndKind(wanted.c_str(), kUnlockItem));
}

void CPlayer::LoadFlairAndPets() {
    // Clearing comes before the challenge mode return, so that mode starts without effects or
    // followers from an earlier load.
    cosmetics.Reset();
    followers.clear();
    if (isChallengeMode())
        return;
    struct SKind {
        const char* format;
        const char* fallback;
        int         kind;
        int         firstBlock;
    };
    const SKind kinds[] = {
        {"Flair%dCustom%d", kNoFlair, kUnlockFlair, kItemFlair0},
        {"Pet%dCustom%d", kNoPet, kUnlockPet, kItemPet0},
    };
    for (const SKind& kind : kinds) {
        for (int i = 1; i <= kItemsPerKind; ++i) {
            char symbol[32];
            std::snprintf(symbol, sizeof(symbol), kind.format, i, index);
            const std::string wanted = symbolOr(symbol, kind.fallback);
            const CUnlockInfo* item = unlockByNameAndKind(wanted.c_str(), kind.kind);
            // Symbol names count from 1 and blocks from 0: for index 3, i = 2 reads
            // "Flair2Custom3" into kItemFlair0 + 1.
            itemStats[kind.firstBlock + i - 1].Read(item);
            ApplyCosmeticEffect(item);
        }
    }
}

void CPlayer::LoadParts() {
    const bool computer = aiController != nullptr;
    for (int i = 0; i < kCraftParts; ++i) {
        const CUnlockInfo* part = nullptr;
        if (!computer) {
            char symbol[32];
            std::snprintf(symbol, sizeof(symbol), "QVP%dP%d", i, index);
            char name[kPartNameSize] = {};
            // The slot number picks both symbol and kind: i = 2 for index 1 reads "QVP2P1" and
            // looks it up as a structural part. Without the symbol, part stays null, and null is
            // still passed to Read below.
            if (symGetBuf(symbol, name, sizeof(name)))
                part = unlockByNameAndKind(name, kPartKinds[i]);
        }
        itemStats[kItemPart0 + i].Read(part);
    }
}

// The loaders above fill their own blocks and do not call this, so it has to run after them for
// totalStats to include their changes.
void CPlayer::RecomputeItemStats() {
    // A block counts towards the sum only if it is listed here: pilot, worn item, three flair and
    // pet pairs, craft and eight parts make 17.
    const CItemStatBlock* blocks[] = {
        &pilotStats,
        &customItemStats,
        &itemStats[kItemFlair0],     &itemStats[kItemPet0],
        &itemStats[kItemFlair0 + 1], &itemStats[kItemPet0 + 1],
        &itemStats[kItemFlair0 + 2], &itemStats[kItemPet0 + 2],
        &itemStats[kItemCraft],
        &itemStats[kItemPart0],     &itemStats[kItemPart0 + 1], &itemStats[kItemPart0 + 2],
        &itemStats[kItemPart0 + 3], &itemStats[kItemPart0 + 4], &itemStats[kItemPart0 + 5],
        &itemStats[kItemPart0 + 6], &itemStats[kItemPart0 + 7],
    };
    totalStats.SumParts(blocks, sizeof(blocks) / sizeof(blocks[0]));
}

void CPlayer::ApplyCosmeticEffect(const CUnlockInfo* item) {
    if (item == nullptr || item->flairConfig.empty())
        return;
    // The second craft is preferred when there is one. With neither craft a null position is
    // passed on, not the zero vector.
    const CVarnTitan* shown = secondCraft != nullptr ? secondCraft.Get() : craft.Get();
    Vec3 position = {0.0f, 0.0f, 0.0f};
    if (shown != nullptr)
        position = shown->Position();
    applyCosmeticLine(cosmetics, followers, index, shown != nullptr ? &position : nullptr, item->flairConfig.c_str());
}

// Returns a reference to the owner's live totals, so a later recompute shows through it. TeamID
// serves as the player slot, and a slot without a player gets the default stats.
const CItemStatBlock& unitOwnerStats(const CUnit& unit) {
    if (playerExists(unit.TeamID))
        return playerAt(unit.TeamID)->totalStats;
    return defaultItemStats();
}
