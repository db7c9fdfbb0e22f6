#include "game/match/matchClock.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "game/online/netClient.h"
#include "game/online/netConnection.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/player/playerHudServices.h"
#include "game/units/fortress.h"
#include "game/units/unitTypeInfo.h"

namespace {

int32_t          g_preGameTicks = 0;
SMatchClockState g_clock;

void setArmySlotSymbol(const char* format, int armySlot, const char* value) {
    char name[32];
    std::snprintf(name, sizeof(name), format, armySlot);
    symSet(name, value);
}

}  // namespace

void startPreGame(float seconds) {
    preGameSeconds = seconds;
    g_preGameTicks = static_cast<int32_t>(60.0f * seconds);

    const int local = netLocalPlayerIndex();
    const CPlayer* player = playerExists(local) ? playerAt(local) : nullptr;
    if (seconds > 0.0f) {
        publishPreGameTimer();
        consoleExecute("loadmenu hudPreGame.txt");
        if (player != nullptr) {
            for (int i = 0; i < kArmySlots; ++i) {
                const CUnitTypeInfo* type = unitTypeByIndex(player->armySlotTypes[i]);
                setArmySlotSymbol("ArmySale%d", i, type != nullptr && type->pregameSale ? "1" : "0");
            }
        }
    } else {
        for (int i = 0; i < kArmySlots; ++i)
            setArmySlotSymbol("ArmySale%d", i, "0");
    }

    if (player == nullptr)
        return;
    for (int i = 0; i < kArmySlots; ++i) {
        const CUnitTypeInfo* type = unitTypeByIndex(player->armySlotTypes[i]);
        char value[16] = "0";
        if (type != nullptr && type->quarterReq > 0)
            std::snprintf(value, sizeof(value), "Q%d", type->quarterReq);
        setArmySlotSymbol("SlotBuildRest%d", i, value);
    }
}

int32_t preGameTicks() {
    return g_preGameTicks;
}

bool isPreGameTimerRunning() {
    return preGameSeconds > 0.0f;
}

int currentQuarter() {
    if (GameMode != kGameModeFreeForAll)
        return 0;
    return 1 + static_cast<int>(matchTime / kMatchQuarterSeconds);
}

SMatchClockState& matchClockState() {
    return g_clock;
}

void matchClockActivate() {
    // Every field is in the sync checksum: a match starts from the same
    // state on every client, whatever match a client played before.
    g_clock = SMatchClockState();
}

void matchClockAddToSyncHash(uint32_t& state, bool& parity) {
    nameHashAppendU8(g_clock.inOvertime ? 1 : 0, state, parity);
    nameHashAppendFloat(g_clock.overtimeAccumulator, state, parity);
    nameHashAppendU32(static_cast<uint32_t>(g_clock.winnerSlot), state, parity);
    nameHashAppendU32(static_cast<uint32_t>(g_clock.winnerTeam), state, parity);
    nameHashAppendU8(g_clock.survivalWon ? 1 : 0, state, parity);
}

void formatMatchClock(float seconds, char* out, size_t size) {
    if (out == nullptr || size == 0)
        return;
    if (!(seconds > 0.0f))
        seconds = 0.0f;
    const int whole = static_cast<int>(seconds);
    const int hundredths = static_cast<int>(seconds * 100.0f) % 100;
    // The text of "%02d:%02d.%02d", put together by hand: it is published
    // every tick. Seconds past the int range (and their negative overflow)
    // go to snprintf.
    if (whole < 0 || hundredths < 0) {
        std::snprintf(out, size, "%02d:%02d.%02d", whole / 60, whole % 60, hundredths);
        return;
    }
    char text[32];
    char* at = text;
    const int minutes = whole / 60;
    if (minutes < 10) *at++ = '0';
    at = std::to_chars(at, text + sizeof text, minutes).ptr;
    const int parts[2] = {whole % 60, hundredths};
    const char separators[2] = {':', '.'};
    for (int i = 0; i < 2; ++i) {
        *at++ = separators[i];
        *at++ = static_cast<char>('0' + parts[i] / 10);
        *at++ = static_cast<char>('0' + parts[i] % 10);
    }
    const size_t length = static_cast<size_t>(at - text);
    const size_t kept = length < size - 1 ? length : size - 1;   // cut as snprintf cuts
    std::memcpy(out, text, kept);
    out[kept] = '\0';
}

bool overtimeDue(float time, int mode, bool networkGame, bool coop) {
    return time >= kOvertimeStartSeconds && networkGame && mode != kGameModeSurvival && !coop;
}

float overtimeDamageFor(int held, int scoring) {
    if (scoring <= 0 || held >= scoring)
        return 0.0f;
    if (held < 0)
        held = 0;
    // The share left and the damage are each worked out in double precision
    // and kept as floats.
    const float share = static_cast<float>(1.0 - static_cast<double>(held) / static_cast<double>(scoring));
    return static_cast<float>(static_cast<double>(share) * static_cast<double>(kOvertimeDamage));
}

bool overtimeStep(float dt) {
    if (!g_clock.inOvertime)
        return false;
    g_clock.overtimeAccumulator += dt;
    if (g_clock.overtimeAccumulator < 1.0f)
        return false;
    g_clock.overtimeAccumulator -= 1.0f;
    if (!symIsTrue("ot_dmg"))
        return true;
    // Only scoring outposts count (those not marked "nocap").
    const int scoring = countScoringOutposts();
    if (scoring <= 0)
        return true;
    const int fortresses = fortressCount();
    for (int f = 0; f < fortresses; ++f) {
        CFortress* fortress = fortressAt(f);
        if (fortress == nullptr)
            continue;
        const float damage = overtimeDamageFor(countTeamScoringOutposts(fortress->team), scoring);
        if (damage <= 0.0f)
            continue;
        // The hit is the fortress's own: at the fortress (not the world's
        // origin, so the hit's effects show on the fortress that takes it),
        // straight down, from nobody. The damage itself does not depend on
        // where it lands.
        const Vec3 at = fortress->Position();
        CDamageInfo down;
        down.vector = {0.0f, 0.0f, 1.0f};
        fortress->TakeDamage(damage, &at, &down, kDamageKindOvertime, nullptr, nullptr);
    }
    return true;
}

SLastStanding decideLastStanding(uint32_t activeMask, int lastActive, bool twoSides, int localSlot) {
    SLastStanding result;
    if (activeMask == 0) {
        result.ended = true;
        result.winner = 0;
        // Nobody is left: on two sides the odd side takes it, else slot 0.
        result.won = twoSides ? (localSlot % 2 != 0) : (localSlot == 0);
        return result;
    }
    result.winner = lastActive;
    if (twoSides) {
        const bool even = (activeMask & 0x55555555u) != 0;
        const bool odd = (activeMask & 0xAAAAAAAAu) != 0;
        if (even && odd)
            return result;
        result.ended = true;
        result.won = even ? (localSlot % 2 == 0) : (localSlot % 2 != 0);
        return result;
    }
    if ((activeMask & (activeMask - 1)) != 0)
        return result;
    result.ended = true;
    result.won = lastActive == localSlot;
    return result;
}

void encodeMatchEndMessage(uint32_t tick, int winnerTeam, uint8_t* out) {
    out[0] = kMatchEndMessage;
    out[1] = static_cast<uint8_t>(tick & 0xFFu);
    out[2] = static_cast<uint8_t>((tick >> 8) & 0xFFu);
    out[3] = static_cast<uint8_t>((tick >> 16) & 0xFFu);
    out[4] = static_cast<uint8_t>((tick >> 24) & 0xFFu);
    out[5] = static_cast<uint8_t>(static_cast<uint32_t>(winnerTeam) & 0xFFu);
}

bool sendMatchEndMessage(uint32_t tick, int winnerTeam) {
    // Only the game server hears of the result: no copy goes round the
    // local packet loop, and a spectator has no result to give.
    CNetConnection* connection = netGetConnection();
    if (connection == nullptr || connection->spectator)
        return false;
    uint8_t* packet = connection->BeginPacket(kMatchEndMessageLength);
    if (packet == nullptr)
        return false;
    encodeMatchEndMessage(tick, winnerTeam, packet);
    return connection->SendPacket();
}

void matchClockResetForTest() {
    g_clock = SMatchClockState();
    g_preGameTicks = 0;
}
