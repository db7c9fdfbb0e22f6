// Unit damage and destruction: the filters and scaling of a hit (shields,
// armour, latched infantry, the defend animation, owner resistance), the
// damage book and the kill rewards, the damage states of environmental
// objects, the detonations of the "kill" command, the stacked units a
// dying unit drops and the removal of a unit from play.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerRecord.h"
#include "game/player/varnTitan.h"
#include "game/units/damageSource.h"
#include "game/units/outpost.h"
#include "game/units/unit.h"
#include "game/units/unitCombat.h"
#include "game/units/unitLists.h"
#include "tests/game/units/unitTestFixtures.h"

namespace {

using test_units::UnitWorld;

// The triggers the units' state controllers fired, in order.
std::vector<std::string> g_notes;
void noteCommand(CConsoleArgs& args, CBaseObject*) {
    g_notes.push_back(args.JoinArgs(1));
}
CConsoleRegistrar gNoteReg("unitNote", noteCommand, false, "unitNote <word>: notes the word (tests)");

class UnitDamage : public UnitWorld {
protected:
    void SetUp() override {
        UnitWorld::SetUp();
        g_notes.clear();
        for (int i = 0; i < 4; ++i)
            addPlayer(i % 2);
    }
    void TearDown() override {
        g_notes.clear();
        UnitWorld::TearDown();
    }
    // A hit from the object, with no player.
    static bool hit(CUnit& unit, float amount, CPhysObj* from = nullptr, int kind = 7) {
        const Vec3 at = unit.Position();
        return unit.TakeDamage(amount, &at, nullptr, kind, nullptr, from);
    }
    // A hit from the player's craft.
    static bool hitBy(CUnit& unit, float amount, int slot, int kind = 9) {
        const Vec3 at = unit.Position();
        return unit.TakeDamage(amount, &at, nullptr, kind, damageSourceOf(playerAt(slot)), nullptr);
    }
};

TEST_F(UnitDamage, ShieldHitsAreSwallowedWhole) {
    CUnit* unit = addUnit(1, {0.0f, 0.0f, 0.0f});
    unit->shieldHits = 2;
    unit->configFlags |= kObjCfgPowerShield;
    EXPECT_FALSE(hit(*unit, 5000.0f));
    EXPECT_NE(unit->configFlags & kObjCfgPowerShield, 0u);
    EXPECT_FALSE(hit(*unit, 1.0f));
    EXPECT_EQ(unit->configFlags & kObjCfgPowerShield, 0u);   // spent: the shield is gone
    EXPECT_EQ(unit->hitPoints, 100.0f);
    EXPECT_FALSE(hit(*unit, 30.0f));
    EXPECT_FLOAT_EQ(unit->hitPoints, 70.0f);
}

TEST_F(UnitDamage, ArmourAgainstTheAttackersWeapon) {
    struct Case {
        const char* name;
        int         armor;
        int         weapon;     // -1: the attacker is no unit (class Medium)
        float       taken;
    };
    const Case cases[] = {
        {"Heavy armour, Light weapon", kArmorHeavy, kWeaponLight, 4.0f},
        {"UHeavy armour, Light weapon", kArmorUHeavy, kWeaponLight, 0.0f},
        {"Light armour, Heavy weapon", kArmorLight, kWeaponHeavy, 40.0f},
        {"Heavy armour, no unit attacking", kArmorHeavy, -1, 20.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUnit* target = addUnit(1, {0.0f, 0.0f, 0.0f});
        target->ArmorType = c.armor;
        CUnit* attacker = addUnit(0, {5.0f, 0.0f, 0.0f});
        attacker->WeaponType = c.weapon;
        COutpost plain(-1);
        hit(*target, 40.0f, c.weapon < 0 ? static_cast<CPhysObj*>(&plain) : attacker);
        EXPECT_FLOAT_EQ(100.0f - target->hitPoints, c.taken);
    }
}

}  // namespace
