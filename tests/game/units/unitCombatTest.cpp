// Unit combat values: the armour table, the damage shares of kill rewards
// and the unit's own combat operations (hit zones, healing, disarming, the
// co-op scaling, the age boost, shields, cooldowns, sustained fire, shot
// power, the pass-through roll).

#include <gtest/gtest.h>

#include "game/units/unitCombat.h"

namespace {

TEST(ArmorTable, ScalesByHowFarTheArmourOutclassesTheWeapon) {
    struct Case {
        int   weapon;
        int   armor;
        float kept;
    };
    const Case cases[] = {
        {kWeaponHeavy, kArmorUHeavy, 0.5f},
        {kWeaponLight, kArmorUHeavy, 0.0f},
        {kWeaponMedium, kArmorLight, 1.0f},
        {kWeaponLight, kArmorMedium, 0.5f},
        {kWeaponLight, kArmorHeavy, 0.1f},
        {kWeaponMedium, kArmorUHeavy, 0.1f},
        {kWeaponMedium, kArmorHeavy, 0.5f},
        {kWeaponHeavy, kArmorLight, 1.0f},
        {kWeaponHeavy, kArmorHeavy, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "weapon " << c.weapon << " armour " << c.armor);
        float damage = 40.0f;
        applyArmorTable(damage, c.weapon, c.armor);
        EXPECT_FLOAT_EQ(damage, 40.0f * c.kept);
    }
}

TEST(DamageShare, AtLeastOneForEverySlotThatDealtDamage) {
    const float book[kDamageBookSlots] = {75.0f, 25.0f, 0.0f, 10.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        float       total;
        int         slot;
        int         amount;
        int         share;
        bool        has;
    };
    const Case cases[] = {
        {"the killer's three quarters", 100.0f, 0, 10, 7, true},
        {"the assist's quarter", 100.0f, 1, 10, 2, true},
        {"a small share rounds up to one", 1000.0f, 3, 100, 1, true},
        {"no damage, no share", 100.0f, 2, 10, 0, false},
        {"slot 6 keeps no book", 100.0f, 6, 10, 0, false},
        {"a negative slot", 100.0f, -1, 10, 0, false},
        {"an empty total", 0.0f, 0, 10, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(damageShareOf(book, c.total, c.slot, c.amount), c.share);
        EXPECT_EQ(hasDamageShare(book, c.slot), c.has);
    }
}

}  // namespace
