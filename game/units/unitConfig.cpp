// A unit's configuration lines, and the line a dying unit queues to spawn
// the unit that takes its place.

#include <cstring>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/core/tavoStringBuilder.h"
#include "game/player/player.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitOrders.h"

namespace {

constexpr float kSpawnOnDestroyDelay = 0.2f;   // seconds before the spawn line runs

// A record name that stands as one token of the spawn line: not empty, no
// blank (it would end the token), no double quote (it would open a group
// and swallow the options behind it) and no control character.
bool isPlainRecordName(const std::string& name) {
    if (name.empty())
        return false;
    for (const char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= ' ' || u == 0x7F || c == '"')
            return false;
    }
    return true;
}

}  // namespace

bool CUnit::ApplyConfigCommand(CConsoleArgs* args) {
    if (args == nullptr || !args->HasArgs(2) || std::strcmp(args->Arg(0), ".") != 0)
        return CWorldObject::ApplyConfigCommand(args);

    if (args->ArgIs(1, "team") && args->HasArgs(3)) {
        TeamID = args->ArgInt(2);
        // The owner indexes the per-slot lists: a slot outside them is 0.
        if (TeamID < 0 || TeamID >= kUnitListCount)
            TeamID = 0;
        alliedTeamID = playerExists(TeamID) ? playerAt(TeamID)->team : 2;
        return true;
    }
    if (args->ArgIs(1, "order") && args->HasArgs(3)) {
        SetOrderByName(args->Arg(2));
        return true;
    }
    if (args->ArgIs(1, "unitProp")) {
        if (args->HasArgs(3))
            configByte = static_cast<uint8_t>(args->ArgInt(2));
        updateCallback = &CUnit::UpdateUnitProp;
        drawCallback = &CUnit::DrawUnitProp;
        return true;
    }
    if (args->ArgIs(1, "dInc") && args->HasArgs(3)) {
        symSetIfAbsent(args->Arg(2), "0");
        counterSymbol = args->ArgIsInt(2, 0) ? static_cast<uint32_t>(args->ArgUInt64(2))
                                             : nameHash(args->Arg(2));
        return true;
    }
    if (args->ArgIs(1, "latch") && args->HasArgs(5)) {
        // A node belongs to its mount: a new mount drops the old node, so
        // that a mount without the node is never followed by another's.
        mount     = findWorldObject(args->Arg(2));
        mountNode = nullptr;
        if (mount != nullptr) {
            if (CModelInstance* instance = mount->GetModelInstance()) {
                mountNode = findModelNode(instance, args->Arg(3));
                if (mountNode != nullptr)
                    mountTime = args->ArgFloat(4);
            }
        }
        return true;
    }
    if (args->ArgIs(1, "abductRes") && args->HasArgs(3)) {
        AbductRes = args->ArgFloat(2);
        return true;
    }
    return CWorldObject::ApplyConfigCommand(args);
}

void CUnit::SpawnOnDestroy(int chance, const Vec3& offset) {
    if (chance <= 0 || sharedDef == nullptr || !isPlainRecordName(sharedDef->UnitSpawnOnDestroy))
        return;
    // Below 100 one lockstep number decides: 0..chance of its last two
    // digits spawn.
    if (chance < 100 && lockstepRandom() % 100 > chance)
        return;
    const Vec3 p = Position() + offset;
    std::string team;
    stringFromInt(team, GetTeam());

    CStringBuilder line;
    line.Add("spawn ").Add(sharedDef->UnitSpawnOnDestroy.c_str()).Add(" /pos ");
    line.AppendFloat(p.x).AddChar(' ').AppendFloat(p.y).AddChar(' ').AppendFloat(p.z);
    line.Add(" /team ").Add(team.c_str());
    line.Add(" /data \". team ").Add(team.c_str()).AddChar('"');
    line.Add(" /data \". order ").Add("CaptureOutpost").AddChar('"');
    consoleQueue(line.CStr(), kSpawnOnDestroyDelay, nullptr, 0);
}
