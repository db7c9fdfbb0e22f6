#pragma once
// Unit type tables for the game's tests: a fixture catalogue of
// tests/fixtures/game/units (or catalogue text a test writes) is packed with
// the project's pack writer as the game's "varnUnitTypeInfo.txt", mounted as
// the only pack and loaded through the real loader (`loadUnitTypeTable`).
//
// Mounting a catalogue unmounts every pack first (the file of the pack
// mounted first wins), so a test that needs further packs mounts them
// afterwards. Header only.

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/files/tavoFile.h"
#include "game/units/unitTypeInfo.h"
#include "tests/support/testPacks.h"

namespace test_units {

// The text of a fixture catalogue ("" with a test failure when missing).
inline std::string fixtureText(const std::string& fixture) {
    const std::string text = test_packs::sourceText("tests/fixtures/game/units/" + fixture);
    EXPECT_FALSE(text.empty()) << "missing fixture catalogue " << fixture;
    return text;
}

// Mounts the text as the unit type file and loads the table.
inline void loadCatalogueText(const std::string& text) {
    static int mounts = 0;
    unmountAllPacks();
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers({{kUnitTypeInfoFile, text}},
                                                     "units" + std::to_string(++mounts)));
    loadUnitTypeTable();
}

// Loads a fixture catalogue, with `extra` blocks after its own.
inline void loadCatalogue(const std::string& fixture, const std::string& extra = "") {
    loadCatalogueText(fixtureText(fixture) + extra);
}

// The id of a type the test needs (a failure when the table lacks it).
inline int typeId(const char* name) {
    const int id = unitTypeIdByName(name);
    EXPECT_GE(id, 0) << name << " is not in the loaded unit types";
    return id;
}

// "unitType <name> {", category by number, the key lines, "}".
inline std::string typeBlock(const char* name, int category, const std::string& keys = "") {
    static const char* const kNames[] = {"Infantry", "Combat", "Support", "Special", "Environmental",
                                         "Creep", "Survival", "Mine", "Guardian", "Flier", "None"};
    std::string text = std::string("unitType ") + name + " {\n";
    if (category >= 0 && category <= 10)
        text += std::string("category ") + kNames[category] + "\n";
    return text + keys + "}\n";
}

}  // namespace test_units
