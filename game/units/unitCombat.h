#pragma once
// The numbers units fight with, as far as they are not the unit's own
// (its members are in unit.h, their bodies in unitCombat.cpp).
//
// Armour against weapon. Weapon classes Light 0, Medium 1, Heavy 2; armour
// classes Light 0, Medium 1, Heavy 2, UHeavy 3 (the record scripts' value
// maps; the template defaults both to Medium). By armour - weapon the
// damage keeps 0.5 (1 apart), 0.1 (2), 0 (3), else all of it:
//
//   weapon \ armour   Light  Medium  Heavy  UHeavy
//   Light             1.0    0.5     0.1    0
//   Medium            1.0    1.0     0.5    0.1
//   Heavy             1.0    1.0     1.0    0.5
//
// Units, fortresses and crafts share it (`applyArmorTable`).
//
// The damage book of a unit: the damage each player slot 0..5 dealt to it
// and their total. A kill hands each slot its share of a reward:
//
//   damageShareOf  (book, total, slot, amount) 0 for a slot outside 0..5
//                  or without damage; else the larger of 1 and the integer
//                  part of amount x the slot's entry / total
//   hasDamageShare (book, slot) the slot is 0..5 and dealt damage
//
// Main thread only.

#include "game/units/unitTypeInfo.h"

enum EWeaponClass : int {
    kWeaponLight  = 0,
    kWeaponMedium = 1,
    kWeaponHeavy  = 2,
};

enum EArmorClass : int {
    kArmorLight  = 0,
    kArmorMedium = 1,
    kArmorHeavy  = 2,
    kArmorUHeavy = 3,
};

constexpr int kDamageBookSlots = 6;   // player slots 0..5

void applyArmorTable(float& damage, int weaponClass, int armorClass);

int  damageShareOf(const float (&book)[kDamageBookSlots], float total, int slot, int amount);
bool hasDamageShare(const float (&book)[kDamageBookSlots], int slot);
