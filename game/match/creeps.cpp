/*
 * Turns creep requests into queued console spawn lines, and the survival scripts' progression
 * texts into unit names and counts per wave. For a wave, a slot's text is read from its symbol,
 * its options are applied left to right, and the results go straight back into symbols. The total
 * is a separate step that reads those counts, so it has to run after the wave has been computed.
 * No state is kept here: creep strength follows the match clock's quarter, and wave results live
 * in the symbol table.
 */
#include "game/match/creeps.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchClock.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

constexpr int kCreepLevels = 4;

const char* const kCreepNames[kCreepLevels] = {
    "InfantryCreep", "InfantryCreepL1", "InfantryCreepL2", "InfantryCreepL3",
};
// "/type 1": the second table (the same creeps today).
const char* const kCreepNamesType1[kCreepLevels] = {
    "InfantryCreep", "InfantryCreepL1", "InfantryCreepL2", "InfantryCreepL3",
};

// Formats and queues the spawn line. The name comes from our own tables and
// every other field is a number, so nothing a caller wrote reaches the line.
bool queueCreepLine(const char* name, int team, const Vec3& position) {
    // A NaN or infinite coordinate would be printed as a word such as nan or inf in the spawn
    // line, so it is refused before formatting.
    if (!std::isfinite(position.x) || !std::isfinite(position.y) || !std::isfinite(position.z))
        return false;
    const Vec3  toward  = {-position.x, -position.y, -position.z};
    const float heading = vec3HeadingDegrees(toward);
    char line[kCreepLineCapacity];
    const int n = std::snprintf(line, sizeof line,
                                "spawn %s /team %d /data \". team %d\" /data \". order CaptureOutpost\""
                                " /pos %f %f %f /zrot %f",
                                name, team, team, position.x, position.y, position.z, heading);
    // snprintf returns the length it wanted, so 256 or more means the line was cut. Large finite
    // coordinates print dozens of digits with %f; a cut line would carry a broken position or
    // heading, so nothing is queued.
    if (n < 0 || n >= static_cast<int>(sizeof line))
        return false;
    consoleQueue(line, 0.0f);
    return true;
}

bool fireFortressTrigger(int slot, const char* trigger) {
    if (!playerExists(slot))
        return false;
    CFortress* fortress = fortressOfTeam(playerAt(slot)->team);
    if (fortress == nullptr)
        return false;
    return fortress->Trigger(trigger, nullptr);
}

std::string waveSymbol(const char* stem, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%d", stem, slot);
    return name;
}

// Optional sign and at least one digit, nothing else.
bool isIntegerText(const char* text) {
    if (text == nullptr)
        return false;
    if (*text == '-' || *text == '+')
        ++text;
    if (*text == '\0')
        return false;
    for (; *text != '\0'; ++text)
        if (*text < '0' || *text > '9')
            return false;
    return true;
}

// The list entry at a computed index; empty outside the list (negative
// indexes come from waves below a subtracted offset).
const char* unitAt(const std::vector<std::string>& units, int64_t index) {
    // The index stays 64-bit until it is known to be in range; narrowing it first could turn a
    // huge index into a valid one.
    if (index < 0 || index >= static_cast<int64_t>(units.size()))
        return "";
    return units[static_cast<size_t>(index)].c_str();
}

int clampToInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int>(v);
}

int clampCount(int64_t v, int lo, int hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return static_cast<int>(v);
}

}  // namespace

const char* creepNameForQuarter(int quarter, int type) {
    // Quarters count from 1: quarter 2 gives index 1, while quarter 0 stays at 0 and quarter 7 at
    // 3.
    int index = quarter - 1;
    if (index < 0) index = 0;
    if (index > kCreepLevels - 1) index = kCreepLevels - 1;
    return type == 1 ? kCreepNamesType1[index] : kCreepNames[index];
}

bool spawnCreep(int slot, const Vec3& position, int type) {
    if (!playerExists(slot))
        return false;
    return queueCreepLine(creepNameForQuarter(currentQuarter(), type), slot, position);
}

bool genCreep(CPhysObj* target) {
    if (target == nullptr)
        return false;
    const int team = target->GetTeam();
    if (team < 0 || team >= playerCount())
        return false;
    return queueCreepLine(creepNameForQuarter(currentQuarter(), 0), team, target->Position());
}

bool spawnCreepBegin(int slot) {
    return fireFortressTrigger(slot, "SpawnCreepBegin");
}

bool spawnCreepEnd(int slot) {
    return fireFortressTrigger(slot, "SpawnCreepEnd");
}

// Writes symbols as the options are read, so an early return keeps a unit name already set and
// changes the count alone. A text with no count option leaves the count symbol as it was.
void computeWaveSlot(const char* text, int slot, int wave) {
    if (slot < 0 || slot >= kWaveSlotCount)
        return;
    const std::string unitSym = waveSymbol("CSWaveUnitT", slot);
    const std::string maxSym  = waveSymbol("CSWaveMaxT", slot);
    if (text == nullptr || text[0] == '\0') {
        symSetInt(maxSym.c_str(), 0);
        return;
    }

    CConsoleArgs args(text);
    std::vector<std::string> units;
    // The wave is widened so that subtracting an offset cannot overflow, even at the ends of the
    // int range.
    const int64_t b = wave;
    auto silence = [&]() { symSetInt(maxSym.c_str(), 0); };
    // A divisor or modulus of 0 or less has no result: the option is
    // reported and skipped, the rest of the text still applies.
    auto badDivisor = [&](int i, int64_t d) {
        if (d > 0) return false;
        args.UnknownArg(i, "divisor must be above 0");
        return true;
    };

    int i = 0;
    while (i < args.tokenCount) {
        // An option with too few values falls through to the last branch, which skips just that
        // one token; the values it does have are then read as options themselves.
        const int left = args.tokenCount - i - 1;    // value tokens after the option
        if (args.ArgIs(i, "/unit") && left >= 1) {
            // "NA" keeps its place as an empty name, so the indexes of later names do not shift.
            // Names must come before the option that picks from them, since a pick sees the list
            // as filled so far.
            units.push_back(args.ArgIs(i + 1, "NA") ? std::string() : args.GetArgString(i + 1));
            i += 2;
        } else if (args.ArgIs(i, "/useUnit") && left >= 1) {
            symSet(unitSym.c_str(), unitAt(units, args.ArgInt(i + 1)));
            i += 2;
        } else if (args.ArgIs(i, "/unitWaveMod") && left >= 1) {
            // With names A, B, C and m 3, wave 5 gives (5 - 1) % 3 = 1, so B; wave 7 starts over
            // at A.
            const int64_t m = args.ArgInt(i + 1);
            if (!badDivisor(i, m))
                symSet(unitSym.c_str(), unitAt(units, (b - 1) % m));
            i += 2;
        } else if (args.ArgIs(i, "/unitWaveSubMod") && left >= 2) {
            const int64_t s = args.ArgInt(i + 1);
            const int64_t m = args.ArgInt(i + 2);
            if (!badDivisor(i, m))
                symSet(unitSym.c_str(), unitAt(units, (b - s - 1) % m));
            i += 3;
        } else if (args.ArgIs(i, "/unitWaveSubDiv") && left >= 2) {
            // Truncation keeps the first name for a few waves before s: with s 10 and d 5, wave 7
            // gives -3 / 5 = 0, while wave 5 gives -1 and an empty name.
            const int64_t s = args.ArgInt(i + 1);
            const int64_t d = args.ArgInt(i + 2);
            if (!badDivisor(i, d))
                symSet(unitSym.c_str(), unitAt(units, (b - s) / d));
            i += 3;
        } else if (args.ArgIs(i, "/waveMinMaxDiv") && left >= 3) {
            const int     lo = args.ArgInt(i + 1);
            const int     hi = args.ArgInt(i + 2);
            const int64_t d  = args.ArgInt(i + 3);
            if (!badDivisor(i, d))
                symSetInt(maxSym.c_str(), clampCount(b / d, lo, hi));
            i += 4;
        } else if (args.ArgIs(i, "/waveMinMaxSubDiv") && left >= 4) {
            // With 1 8 10 2, wave 20 gives 5; wave 4 gives -3, which the low bound raises to 1. A
            // slot that must stay empty before its offset needs a low bound of 0 or
            // /ignoreBeforeWave.
            const int     lo = args.ArgInt(i + 1);
            const int     hi = args.ArgInt(i + 2);
            const int64_t s  = args.ArgInt(i + 3);
            const int64_t d  = args.ArgInt(i + 4);
            if (!badDivisor(i, d))
                symSetInt(maxSym.c_str(), clampCount((b - s) / d, lo, hi));
            i += 5;
        } else if (args.ArgIs(i, "/waveNum") && left >= 1) {
            symSetInt(maxSym.c_str(), args.ArgInt(i + 1));
            i += 2;
        } else if (args.ArgIs(i, "/stopAfterWave") && left >= 1) {
            // The named wave still plays: with 10, wave 10 goes on and wave 11 is silenced. The
            // return also drops a later /waveNum, which would raise the count again.
            if (args.ArgInt(i + 1) < b) { silence(); return; }
            i += 2;
        } else if (args.ArgIs(i, "/ignoreBeforeWave") && left >= 1) {
            if (b < args.ArgInt(i + 1)) { silence(); return; }
            i += 2;
        } else if (args.ArgIs(i, "/onExactWaves") &&
                   (isIntegerText(args.Arg(i + 1)) ||
                    (args.ArgStartsWith(i + 1, ">") && isIntegerText(args.Arg(i + 1) + 1)))) {
            bool plays = false;
            int  j     = i + 1;
            // There is no break on a match, because j has to pass all the values for i to land on
            // the next option. With 3 5 >10, waves 5 and 12 play and wave 7 does not.
            for (; j < args.tokenCount; ++j) {
                const char* tok = args.Arg(j);
                if (isIntegerText(tok)) {
                    if (b == textToInt(tok)) plays = true;
                } else if (tok[0] == '>' && isIntegerText(tok + 1)) {
                    if (b > textToInt(tok + 1)) plays = true;
                } else {
                    break;
                }
            }
            if (!plays) { silence(); return; }
            i = j;
        } else if (args.ArgIs(i, "/neverOnWaves") && isIntegerText(args.Arg(i + 1))) {
            int j = i + 1;
            for (; j < args.tokenCount && isIntegerText(args.Arg(j)); ++j)
                if (b == textToInt(args.Arg(j))) { silence(); return; }
            i = j;
        } else {
            args.UnknownArg(i);
            ++i;
        }
    }
}

void computeWave(int wave) {
    for (int i = 0; i < kWaveSlotCount; ++i) {
        std::string text;
        symGet(waveSymbol("CSWaveProgT", i).c_str(), text);
        computeWaveSlot(text.c_str(), i, wave);
    }
}

void computeWaveRange(int from, int to) {
    int64_t first = from;
    // The difference is taken in 64 bits because it may not fit an int. For 1 to 5000 it is 4999,
    // so the start moves to 4001, leaving 1000 waves.
    if (static_cast<int64_t>(to) - first >= kMaxWaveRange) {
        first = static_cast<int64_t>(to) - kMaxWaveRange + 1;
        consoleDebugLogf("waves %d to %d: only the last %d are computed", from, to, kMaxWaveRange);
    }
    // The 64-bit counter lets the loop end when the last wave is the largest int. Waves run in
    // rising order over the same symbols, so later results replace earlier ones.
    for (int64_t w = first; w <= to; ++w)
        computeWave(static_cast<int>(w));
}

int computeWaveTotal() {
    int64_t total = 0;
    for (int i = 0; i < kWaveSlotCount; ++i) {
        const std::string maxSym  = waveSymbol("CSWaveMaxT", i);
        const std::string sizeSym = waveSymbol("CSWaveSizeT", i);
        if (!symExists(maxSym.c_str()) || !symExists(sizeSym.c_str()))
            continue;
        // Two ints can multiply past 32 bits, so the product is widened first. Slots of 4 x 5 and
        // 2 x 10 add up to 40, written as "/40".
        total += static_cast<int64_t>(symGetInt(maxSym.c_str())) * symGetInt(sizeSym.c_str());
    }
    const int result = clampToInt(total);
    symSetInt("S_DCount_ForInf", result);
    char text[24];
    std::snprintf(text, sizeof text, "/%d", result);
    symSet("S_Total", text);
    return result;
}

int survivalBlockCheck(float seconds) {
    if (GameMode != kGameModeSurvival)
        return 0;
    const float t = seconds * 60.0f;
    int ticks = 0;
    // Converting a float outside the int range is undefined, so both ends are caught first;
    // 2147483520 is the largest float below 2^31. In range, 1.5 seconds gives 90 ticks.
    if (t >= 2147483520.0f) ticks = INT32_MAX;
    else if (t <= -2147483520.0f) ticks = INT32_MIN;
    else if (t == t) ticks = static_cast<int>(t);     // NaN stays 0
    int visited = 0;
    for (int list = 1; list < kUnitListCount; ++list) {
        for (int i = 0; i < unitListSize(list); ++i) {
            CUnit* unit = unitListAt(list, i);
            if (unit == nullptr)
                continue;
            unit->AgeBoost(ticks);
            ++visited;
        }
    }
    return visited;
}
