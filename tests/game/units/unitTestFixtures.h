#pragma once
// A small world for the unit combat tests: a unit type catalogue with one
// type per kind the rules tell apart, players by slot with their teams, and
// units placed in their owners' lists. Everything is put back around each
// test; units the test killed are freed by the deferred deletion.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/files/tavoFile.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/matchState.h"
#include "game/player/itemStats.h"
#include "game/player/player.h"
#include "game/player/playerEconomy.h"
#include "game/player/varnTitan.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "tests/support/unitTypeFixtures.h"

namespace test_units {

// The catalogue: the type names by what the rules look at.
inline std::string combatCatalogue() {
    return typeBlock("Soldier", kUnitCategoryInfantry, "scoreValues 10 6 2\nexpValues 20 8 3\n") +
           typeBlock("Tank", kUnitCategoryCombat, "isTank 1\nscoreValues 10 6 2\nexpValues 4 8 3\n") +
           typeBlock("Turret", kUnitCategoryCombat, "isTurret 1\nisAA 1\n") +
           typeBlock("Grinder", kUnitCategoryCombat, "isGrinder 1\n") +
           typeBlock("Money", kUnitCategorySupport, "ability GenerateMoney\n") +
           typeBlock("Rock", kUnitCategoryEnvironmental) +
           typeBlock("Creep", kUnitCategoryCreep) +
           typeBlock("Mine", kUnitCategoryMine) +
           typeBlock("Guardian", kUnitCategoryGuardian) +
           typeBlock("Flier", kUnitCategoryFlier);
}

// The type of a category in the catalogue above (Combat: the tank).
inline const char* typeOfCategory(int category) {
    switch (category) {
    case kUnitCategoryInfantry: return "Soldier";
    case kUnitCategoryEnvironmental: return "Rock";
    case kUnitCategoryCreep: return "Creep";
    case kUnitCategoryMine: return "Mine";
    case kUnitCategoryGuardian: return "Guardian";
    case kUnitCategoryFlier: return "Flier";
    case kUnitCategorySupport: return "Money";
    default: return "Tank";
    }
}

// A unit whose hits are handed to a function instead of being taken.
class CRecordingUnit : public CUnit {
public:
    using Hook = std::function<void(float amount, int kind, CPhysObj* source, CPhysObj* object)>;
    Hook hook;
    CRecordingUnit(int type, int slot, Hook h) : CUnit(type, slot), hook(std::move(h)) {}
    bool TakeDamage(float amount, const Vec3*, const CDamageInfo*, int kind, CPhysObj* source,
                    CPhysObj* object) override {
        hook(amount, kind, source, object);
        return false;
    }
};

class UnitWorld : public testing::Test {
protected:
    // Units destroyed during the test are queued for the deferred deletion,
    // which frees them: the fixture forgets them before any delete pass.
    void forgetQueuedUnits() {
        for (CUnit*& unit : units) {
            if (unit != nullptr && unit->IsDead())
                unit = nullptr;
        }
    }
    void SetUp() override {
        reset();
        loadCatalogueText(combatCatalogue());
    }
    void TearDown() override {
        forgetQueuedUnits();
        deleteAllPending();
        for (CUnit* unit : units)
            delete unit;
        units.clear();
        crafts.clear();
        reset();
        unmountAllPacks();
    }
    static void reset() {
        destroyAllPlayers();
        unitListsClear();
        matchStateReset();
        symTableReset();
        resetMatchEconomy();
        setNetLocalPlayerIndex(0);
        resetClockForTest();
        inGame = false;
        preGameSeconds = 0.0f;
    }

    // The next slot's player, on the team, in the match with a record.
    CPlayer* addPlayer(int team) {
        CPlayer* player = createPlayer();
        player->index = playerCount() - 1;
        player->team = team;
        player->allianceMask = 0;
        player->SetExists(true);
        for (int i = 0; i < playerCount(); ++i) {
            if (playerAt(i)->team == team) {
                playerAt(i)->allianceMask |= 1u << player->index;
                player->allianceMask |= 1u << i;
            }
        }
        player->record.Start(player->index, 1, player, 0.0f);
        player->totalStats = defaultItemStats();     // no items fitted
        return player;
    }
    // A craft for the slot's player (its primary craft) at the point.
    CVarnTitan* giveCraft(int slot, const Vec3& at) {
        crafts.push_back(std::make_unique<CVarnTitan>(playerAt(slot)));
        crafts.back()->SetPosition(at);
        playerAt(slot)->craft = crafts.back().get();
        return crafts.back().get();
    }
    // The unit placed for its owner slot: its side is the owner's team
    // (the slot's parity without a player), it joins the owner's lists.
    template <class T = CUnit>
    T* place(T* unit, int slot, const Vec3& at) {
        unit->SetPosition(at);
        unit->alliedTeamID = playerExists(slot) ? playerAt(slot)->team : slot % 2;
        unit->AddToLists();
        units.push_back(unit);
        return unit;
    }
    CUnit* addUnit(int slot, const Vec3& at, const char* type = "Tank") {
        return place(new CUnit(typeId(type), slot), slot, at);
    }
    CUnit* addRecordingUnit(int slot, const Vec3& at, int category, CRecordingUnit::Hook hook) {
        return place<CUnit>(new CRecordingUnit(typeId(typeOfCategory(category)), slot, std::move(hook)), slot, at);
    }

    std::vector<CUnit*>                      units;
    std::vector<std::unique_ptr<CVarnTitan>> crafts;
};

}  // namespace test_units
