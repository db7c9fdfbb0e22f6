/*
 * Registers the console command kill, which damages or removes fortresses, crafts and units.
 * killCommand first lets the words mine, crushed and kamikazee act on the object passed with the
 * line; the other words need a slot, and their options are parsed before the matching branch uses
 * them. Damage goes through the object's TakeDamage, while silent unit kills remove the unit
 * directly.
 */
#include "game/player/killCommand.h"

#include <cfloat>

#include "TavoEngine/core/tavoMath.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

struct SKillOptions {
    bool  silent    = false;
    float hp        = kKillDefaultDamage;
    float hpPercent = 0.0f;
    float radius    = FLT_MAX;
};

SKillOptions readOptions(const CConsoleArgs& args) {
    SKillOptions options;
    // Options start at index 3. A keyword that needs a number but stands last on the line falls
    // through to the unknown-argument report.
    for (int i = 3; args.HasArgs(i + 1); ++i) {
        const bool hasNumber = args.HasArgs(i + 2);
        if (args.ArgIs(i, "silent")) {
            options.silent = true;
        } else if (hasNumber && args.ArgIs(i, "hp")) {
            options.hp = args.ArgFloat(++i);
        } else if (hasNumber && args.ArgIs(i, "hpPercent")) {
            options.hpPercent = args.ArgFloat(++i);
        } else if (hasNumber && args.ArgIs(i, "rad")) {
            options.radius = args.ArgFloat(++i);
        } else {
            args.UnknownArg(i, "unknown kill extended arg");
        }
    }
    return options;
}

void damage(CPhysObj* object, float amount) {
    const Vec3 origin = {0.0f, 0.0f, 0.0f};
    object->TakeDamage(amount, &origin, nullptr, -1, nullptr, nullptr);
}

void damageTeamFortress(int slot, float amount) {
    if (!playerExists(slot))
        return;
    if (CFortress* fortress = fortressOfTeam(playerAt(slot)->team))
        damage(fortress, amount);
}

Vec3 localCraftPosition() {
    const int local = netLocalPlayerIndex();
    if (playerExists(local)) {
        if (const CVarnTitan* craft = playerAt(local)->GetActiveCraft())
            return craft->Position();
    }
    return {0.0f, 0.0f, 0.0f};
}

void killUnits(int slot, const SKillOptions& options) {
    if (slot < 0 || slot >= kUnitListCount)
        return;
    // Without a local craft the radius is measured from the world origin. The default of FLT_MAX
    // lets a line without rad reach units at any distance.
    const Vec3 from = localCraftPosition();
    // Removing a unit only marks it; the list keeps it until the deferred
    // deletion, so the walk by index is stable.
    for (int i = 0; i < unitListSize(slot); ++i) {
        CUnit* unit = unitListAt(slot, i);
        if (unit == nullptr || unit->IsDead() || (unit->unitFlags & kUnitFlagCarried) != 0)
            continue;
        if (!(vec3Length(unit->Position() - from) < options.radius))
            continue;
        // silent skips damage altogether. Otherwise a nonzero hpPercent replaces hp and is a
        // fraction of the unit's current hit points: 0.5 on 200 takes 100.
        if (options.silent)
            destroyPlacedObject(unit);
        else
            damage(unit, options.hpPercent != 0.0f ? unit->hitPoints * options.hpPercent : options.hp);
    }
}

// The line's own unit goes the named way; false when the line has no target.
bool killTargetUnit(const CConsoleArgs& args, CBaseObject* target) {
    if (target == nullptr)
        return false;
    CPhysObj* placed = target->AsPhysObj();
    // A target that isn't a unit still ends the command, with nothing done.
    if (placed == nullptr || placed->GetKind() != kUnitKind)
        return true;
    CUnit* unit = static_cast<CUnit*>(placed);
    if (args.ArgIs(1, "mine"))
        unit->DetonateMine();
    else if (args.ArgIs(1, "crushed"))
        unit->DestroyCrushed();
    else
        unit->DetonateKamikaze();
    return true;
}

void killCommand(CConsoleArgs& args, CBaseObject* target) {
    if (!args.HasArgs(2))
        return;
    // With no target these words go on to the slot form, where no branch matches them.
    if ((args.ArgIs(1, "mine") || args.ArgIs(1, "crushed") || args.ArgIs(1, "kamikazee")) &&
        killTargetUnit(args, target))
        return;
    if (!args.HasArgs(3))
        return;
    const int slot = args.ArgInt(2);
    // fort, allforts and varn use only hp from the options; silent, hpPercent and rad matter for
    // units alone.
    const SKillOptions options = readOptions(args);
    if (args.ArgIs(1, "fort")) {
        damageTeamFortress(slot, options.hp);
    } else if (args.ArgIs(1, "allforts")) {
        // The fortresses are found through the teams of players 0 and 1, so the slot on the line
        // is ignored and a missing player skips that step.
        damageTeamFortress(0, options.hp);
        damageTeamFortress(1, options.hp);
    } else if (args.ArgIs(1, "varn")) {
        if (playerExists(slot)) {
            if (CVarnTitan* craft = playerAt(slot)->craft)
                damage(craft, options.hp);
        }
    } else if (args.ArgIs(1, "units")) {
        killUnits(slot, options);
    }
}

CConsoleRegistrar killRegistrar("kill", killCommand, false,
                                "kill mine|crushed|kamikazee | kill fort|allforts|varn|units <player> "
                                "[silent] [hp <n>] [hpPercent <f>] [rad <r>]");

}  // namespace
