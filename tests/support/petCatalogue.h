// A catalogue of fixture pets for the window tests of the collection and
// the customisation drawer: "Pet0" .. "Pet<count-1>", each owned, in a
// catalogue pack put in front of the program's packs (the first pack that
// holds a file wins); the catalogue is then read again.
#pragma once

#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/testPacks.h"
#include "tests/support/walletFeed.h"

// True when the pack was mounted in front and the last pet is known.
inline bool mountPetCatalogue(const std::string& packPath, int count) {
    std::string catalogue;
    for (int i = 0; i < count; ++i) {
        const std::string name = "Pet" + std::to_string(i);
        feedUnlockedItem(name);
        catalogue += "unlockType " + name + " {\n\tcategory Pet\n\tpath " + name + "\n}\n";
    }
    test_packs::writePack(packPath, test_packs::packSources({{kUnlockCatalogueFile, catalogue}}));
    std::vector<std::string> packs;
    for (int i = 0; i < mountedPackCount(); ++i) packs.push_back(mountedPack(i)->FileName());
    unmountAllPacks();
    bool ok = mountPack(packPath.c_str());
    for (const std::string& pack : packs) ok = mountPack(pack.c_str()) && ok;
    loadUnlockCatalogue();
    return ok && unlockByName(("Pet" + std::to_string(count - 1)).c_str()) != nullptr;
}
