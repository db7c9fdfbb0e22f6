/*
 * Turns the text effect lines of a player's items into stored cosmetic data and pets.
 * applyCosmeticLine splits a line into words and picks a branch by the first one; shot colours go
 * on to readShotColor, which fills a variant's effect lists and then claims the variant through
 * AddSlot. Effect names are kept as hashes, except destruction effects, which stay strings. Lines
 * add to what is already there, so Reset has to come first when a set of items is applied afresh;
 * it does not touch the pets, which live in the caller's vector.
 */
#include "game/player/playerCosmetics.h"

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "game/player/follower.h"

// Assigning a default-made object empties the lists and variants and also brings back the starting
// missile pair of 0 and 2.
void CPlayerCosmetics::Reset() {
    *this = CPlayerCosmetics();
}

bool CPlayerCosmetics::AddSlot(uint32_t key, uint32_t value) {
    for (CShotColorSlot& slot : shotColors) {
        // Key 0 marks a free slot, so a pair holds its slot only with a non-zero key.
        if (slot.key != 0) continue;
        slot.key   = key;
        slot.value = value;
        ++shotColorCount;
        return true;
    }
    return false;
}

namespace {

void readShotColor(CPlayerCosmetics& cosmetics, const CConsoleArgs& args) {
    // The options fill the variant this line is about to take; with every
    // variant taken they have nowhere to go.
    CShotColorSlot* slot =
        cosmetics.shotColorCount < kShotColorSlots ? &cosmetics.shotColors[cosmetics.shotColorCount] : nullptr;
    // Words 1 and 2 are the key and value, so options start at word 3 and are read in pairs.
    for (int i = 3; i < args.tokenCount; ++i) {
        const bool hasEffect = i + 1 < args.tokenCount;
        std::vector<uint32_t>* first  = nullptr;
        std::vector<uint32_t>* second = nullptr;
        if (slot != nullptr) {
            if (args.ArgIs(i, "/mzlAir")) first = &slot->muzzleAir;
            else if (args.ArgIs(i, "/mzlGnd")) first = &slot->muzzleGround;
            else if (args.ArgIs(i, "/gndImp")) first = &slot->impactGround;
            else if (args.ArgIs(i, "/airImp")) first = &slot->impactAir;
            else if (args.ArgIs(i, "/bothImp")) first = &slot->impactGround, second = &slot->impactAir;
        }
        // Tested apart from the slot, so valid options of a line that finds all variants taken are
        // not reported as unknown.
        const bool known = args.ArgIs(i, "/mzlAir") || args.ArgIs(i, "/mzlGnd") || args.ArgIs(i, "/gndImp") ||
                           args.ArgIs(i, "/airImp") || args.ArgIs(i, "/bothImp");
        if (!known || !hasEffect) {
            args.UnknownArg(i);
            continue;
        }
        const uint32_t effect = nameHash(args.Arg(i + 1));
        if (first != nullptr) first->push_back(effect);
        if (second != nullptr) second->push_back(effect);
        // Steps over the effect word, which would otherwise be read as an option.
        ++i;
    }
    // Claims the variant only after its lists are filled, because shotColorCount must still point
    // at it above.
    cosmetics.AddSlot(nameHash(args.Arg(1)), nameHash(args.Arg(2)));
}

}  // namespace

void applyCosmeticLine(CPlayerCosmetics& cosmetics, std::vector<std::unique_ptr<CFollower>>& pets, int ownerSlot,
                       const Vec3* craftPosition, const char* line) {
    if (line == nullptr || line[0] == '\0') return;
    const CConsoleArgs args(line);
    if (args.ArgIs(0, "shotColor") && args.HasArgs(3)) {
        readShotColor(cosmetics, args);
    } else if (args.ArgIs(0, "missilePfx") && args.NumArgsIs(3)) {
        cosmetics.missileEffect[0] = args.ArgInt(1);
        cosmetics.missileEffect[1] = args.ArgInt(2);
    } else if (args.ArgIs(0, "contrails") && args.HasArgs(2)) {
        for (int i = 1; i < args.tokenCount; ++i) cosmetics.contrails.push_back(nameHash(args.Arg(i)));
    } else if (args.ArgIs(0, "pet")) {
        auto pet = std::make_unique<CFollower>(ownerSlot);
        // A pet that fails to parse is not appended and is destroyed with its pointer at the end
        // of the branch.
        if (pet->Parse(args)) {
            if (craftPosition != nullptr) pet->position = *craftPosition;
            pets.push_back(std::move(pet));
        }
    } else if (args.ArgIs(0, "destructionFx") && args.HasArgs(2)) {
        cosmetics.destructionEffects.push_back(args.GetArgString(1));
    } else if (args.tokenCount > 0) {
        args.UnknownArg(0);
    }
}
