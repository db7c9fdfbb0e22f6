/*
 * Turns the current symbols into the text that describes a match, and parses such text back into a
 * CReplayInfo. For writing, the whole text is built in memory, symbol lines going through one
 * helper that skips missing values, and is then put on disk in one go. For reading, the file is
 * loaded under a size limit, cut into lines and consumed by a single forward cursor. Both
 * directions share the setting and cosmetic key tables, so a row added there is at once written
 * and accepted.
 */
#include "game/match/replayInfo.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "TavoEngine/core/tavoVersion.h"
#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoStringBuilder.h"

// ---------------------------------------------------------------------------
// Unit rename table

const ReplayUnitName kReplayUnitNames[] = {
    {"Infantry",         "Soldier"},
    {"InfantryLight",    "Runner"},
    {"Creeper",          "Boomer"},
    {"CreeperParty",     "Party Boomer"},
    {"InfantryRocket",   "SAM"},
    {"Engineer",         "Fixer"},
    {"Bike",             "Zipper"},
    {"BikeSidecar",      "Tango"},
    {"ArmoredCar",       "Jackal"},
    {"Tank",             "Longhorn"},
    {"ScorpionTank",     "Gemini"},
    {"TankLight",        "Armadillo"},
    {"TankHeavy",        "Goliath"},
    {"TankFlak",         "Gorgon"},
    {"TankDrill",        "Grinder"},
    {"SupplyTruck",      "Patcher"},
    {"SupplyTank",       "Ratchet"},
    {"MissileTank",      "Seeker"},
    {"RocketTruck",      "Bucky"},
    {"RocketTruckU",     "Ultimate Bucky"},
    {"TurretDual",       "T99"},
    {"TurretChaingun",   "Gatty"},
    {"TurretFlak",       "HAAT"},
    {"TurretAegis",      "Aegis"},
    {"TurretArtillery",  "Arty"},
    {"TurretArtilleryV2","Archy"},
    {"BaseRepair",       "Lunchbox"},
    {"HealPod",          "HoneyPot"},
    {"MoneyMakerU",      "Ultimate MoneyMaker"},
    {"BankSmall",        "Lockbox"},
    {"BankMedium",       "Safebox"},
    {"BankLarge",        "Vaultbox"},
    {"Mine",             "Heavy Mine"},
    {"MineLight",        "Light Mine"},
    {"MineSlow",         "Stasis Mine"},
    {"APC",              "Boxer"},
    {"GenXP",            "Leveler"},
    {"GenPower",         "Generator"},
};
const size_t kReplayUnitNameCount = sizeof(kReplayUnitNames) / sizeof(kReplayUnitNames[0]);

// Linear search without regard to case; the first matching row wins. The result points into the
// table or is value itself, so without a match it lives no longer than value does. Null passes
// through, which lets a missing symbol reach appendLine as null, and a null table turns the
// mapping off.
static const char* mapUnitName(const char* value, const ReplayUnitName* table, size_t tableSize) {
    if (!value || !table) return value;
    for (size_t i = 0; i < tableSize; ++i) {
        if (strcasecmp(value, table[i].internal) == 0) return table[i].written;
    }
    return value;
}

const char* replayUnitWrittenName(const char* internal) {
    return mapUnitName(internal, kReplayUnitNames, kReplayUnitNameCount);
}

// Searches the other column: "longhorn" gives "Tank". The parser does not call this, so army
// values in a CReplayInfo keep their written form.
const char* replayUnitInternalName(const char* written) {
    if (!written) return written;
    for (size_t i = 0; i < kReplayUnitNameCount; ++i) {
        if (strcasecmp(written, kReplayUnitNames[i].written) == 0) return kReplayUnitNames[i].internal;
    }
    return written;
}

// ---------------------------------------------------------------------------
// Writer

static bool isControl(unsigned char c) { return c < 0x20 || c == 0x7f; }

// Appends a value as one line's worth of text: at most maxLength
// characters, control characters (line breaks above all) as blanks.
static void appendValue(CStringBuilder& out, const char* value, size_t maxLength) {
    size_t n = std::strlen(value);
    if (n > maxLength) n = maxLength;
    out.Reserve(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(value[i]);
        out.AddChar(isControl(c) ? ' ' : static_cast<char>(c));
    }
}

// A null value leaves the output untouched, key included. An empty value still gives a line, the
// key and one blank, which splitKeyValue accepts on reading.
static bool appendLine(CStringBuilder& out, const char* key, const char* value, int indent, size_t maxLength) {
    if (!value) return false;
    for (int i = 0; i < indent; ++i) out.AddChar(' ');
    out.Add(key).AddChar(' ');
    appendValue(out, value, maxLength);
    out.AddChar('\n');
    return true;
}

// Player lines are indented, setting lines are not.
static size_t maxValueFor(int indent) { return indent > 0 ? kReplayInfoMaxPlayerValue : kReplayInfoMaxValue; }

// The indent also picks the length limit: a player line passed with indent 0 would have its value
// cut at 63 characters.
bool appendSymbolLine(CStringBuilder& out, const char* key, const char* symbolName, int indent) {
    return appendLine(out, key, symGetPtr(symbolName), indent, maxValueFor(indent));
}

bool appendFormattedSymbolLine(CStringBuilder& out, const char* key, const char* symbolFormat, int index,
                               int indent, const ReplayUnitName* table, size_t tableSize) {
    char name[128];
    std::snprintf(name, sizeof(name), symbolFormat, index);
    // The mapping comes before the cut to the maximum length, so the table is searched with the
    // full symbol value.
    const char* value = mapUnitName(symGetPtr(name), table, tableSize);
    return appendLine(out, key, value, indent, maxValueFor(indent));
}

namespace {
struct KeySymbol { const char* key; const char* symbol; };

// The order here is the order in the file, but the parser takes settings in any order. It accepts
// no other setting keys, so removing a row makes files that carry its key unreadable.
const KeySymbol kSettingLines[] = {
    {"aiMask", "ai_mask"},       {"maxPlayers", "max_players"}, {"netPlayers", "net_players"},
    {"playerCfg", "NumPlayers"}, {"gameMode", "NetMode"},       {"ultimates", "u_game"},
    {"hyperMode", "h_game"},     {"overtimeDmg", "ot_dmg"},
};

// The cosmetic lines every slot has (symbols formatted with the slot).
const KeySymbol kCosmeticLines[] = {
    {"quorvel", "PlayerVarn%d"},  {"pilot", "PilotCustom%d"},   {"item", "ItemCustom%d"},
    {"flair1", "Flair1Custom%d"}, {"flair2", "Flair2Custom%d"}, {"flair3", "Flair3Custom%d"},
    {"pet1", "Pet1Custom%d"},     {"pet2", "Pet2Custom%d"},     {"pet3", "Pet3Custom%d"},
};

// Army and part keys run from 1 to this number, in the writer and in isMatchKey alike.
constexpr int kArmySlots = 8;
}  // namespace

// The map name as written: its first 63 characters, folders and all, cut
// at their last '.' only.
static std::string writtenMapName(const char* mapName) {
    std::string name = mapName ? mapName : "";
    // The cut comes before the search for the dot, so an extension beyond the limit is already
    // gone by then. A short "maps/a.b.map" gives "maps/a.b".
    if (name.size() > kReplayInfoMaxValue) name.resize(kReplayInfoMaxValue);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

// The order of the parts is fixed, because parseReplayInfo expects version, localtime, map and
// onlineGame in exactly this sequence, then the settings, then the player blocks.
void buildReplayInfoText(CStringBuilder& out, const char* mapName, bool onlineGame) {
    out.Format("version %d\n", kBuildNumber);

    char timeText[64] = "";
    const time_t now = std::time(nullptr);
    struct tm local;
    // When strftime returns 0 the buffer's contents are undefined, so it is emptied again. A
    // failed localtime_r leaves it empty from the start. Both cases end in the "?" below, since
    // the reader refuses an empty localtime.
    if (localtime_r(&now, &local) && std::strftime(timeText, sizeof(timeText), "%a %b %e %H:%M:%S %Y\n", &local) == 0)
        timeText[0] = '\0';
    if (timeText[0] == '\0') std::snprintf(timeText, sizeof(timeText), "?\n");
    out.Add("localtime ").Add(timeText);

    out.Add("map ");
    // The name is short enough already; appendValue is used here for blanking control characters.
    appendValue(out, writtenMapName(mapName).c_str(), kReplayInfoMaxValue);
    out.AddChar('\n');
    out.Add("onlineGame ").Add(onlineGame ? "yes" : "no").AddChar('\n');

    // An empty setting is one never set (the defaults create some empty).
    for (const KeySymbol& line : kSettingLines)
        if (symHasValue(line.symbol)) appendSymbolLine(out, line.key, line.symbol, 0);

    // Each slot gets a block even when none of its symbols exist, because the parser demands all
    // of them.
    for (int slot = 0; slot < kReplayInfoPlayerSlots; ++slot) {
        out.Format("player %d {\n", slot + 1);
        // Offline, the first slot takes its name, colour, army and parts from symbols of their
        // own, while the other slots get just a name and the cosmetic lines.
        if (slot == 0 && !onlineGame) appendSymbolLine(out, "name", "P_Name", 2);
        else appendFormattedSymbolLine(out, "name", "P_Name%d", slot, 2, nullptr, 0);
        for (const KeySymbol& line : kCosmeticLines)
            appendFormattedSymbolLine(out, line.key, line.symbol, slot, 2, nullptr, 0);

        char key[16];
        char symbol[32];
        if (onlineGame) {
            appendFormattedSymbolLine(out, "color", "P_SelColorWithLev%d", slot, 2, nullptr, 0);
            for (int i = 0; i < kArmySlots; ++i) {
                std::snprintf(key, sizeof(key), "army%d", i + 1);
                // The doubled percent sign survives this first formatting: i = 2 gives "AS2P%d",
                // which appendFormattedSymbolLine completes with the slot, so slot 4 reads "AS2P4"
                // and writes it as army3.
                std::snprintf(symbol, sizeof(symbol), "AS%dP%%d", i);
                appendFormattedSymbolLine(out, key, symbol, slot, 2, kReplayUnitNames, kReplayUnitNameCount);
            }
            for (int i = 0; i < kArmySlots; ++i) {
                std::snprintf(key, sizeof(key), "part%d", i + 1);
                std::snprintf(symbol, sizeof(symbol), "QVP%dP%%d", i);
                appendFormattedSymbolLine(out, key, symbol, slot, 2, nullptr, 0);
            }
        } else if (slot == 0) {
            appendSymbolLine(out, "color", "TeamColorWithLvl", 2);
            for (int i = 0; i < kArmySlots; ++i) {
                std::snprintf(key, sizeof(key), "army%d", i + 1);
                std::snprintf(symbol, sizeof(symbol), "ArmySlot%dCustom%%d", i);
                // The index is a plain 0 because this branch runs for the first slot alone: i = 3
                // reads "ArmySlot3Custom0" and writes army4.
                appendFormattedSymbolLine(out, key, symbol, 0, 2, kReplayUnitNames, kReplayUnitNameCount);
            }
            for (int i = 0; i < kArmySlots; ++i) {
                std::snprintf(key, sizeof(key), "part%d", i + 1);
                // These symbols count from 1 like the keys and carry no slot number, so the name
                // is complete here and needs no second formatting.
                std::snprintf(symbol, sizeof(symbol), "Part%dLocal", i + 1);
                appendSymbolLine(out, key, symbol, 2);
            }
        }
        out.Add("}\n");
    }
}

// The connection is asked about at the time of writing, so a call made after the connection has
// ended describes the match as offline and reads the offline symbols.
bool writeReplayInfo(const char* path, const char* mapName) {
    return writeReplayInfoAs(path, mapName, netIsConnected());
}

bool writeReplayInfoAs(const char* path, const char* mapName, bool onlineGame) {
    if (!path || !*path) return false;
    CStringBuilder text;
    buildReplayInfoText(text, mapName, onlineGame);
    // The text is complete before the file is opened. Mode "w" empties a file that already exists
    // under this path.
    FILE* file = std::fopen(path, "w");
    if (!file) {
        text.Release();
        return false;
    }
    const bool written = std::fwrite(text.CStr(), 1, text.Length(), file) == text.Length();
    // fclose flushes what is still buffered, so a full disk may show up only here. It has to run
    // even after a short write, which is why the two results are taken separately.
    const bool closed  = std::fclose(file) == 0;
    text.Release();
    if (!written || !closed) {
        std::remove(path);   // never leave a cut-off file behind
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Reader

const std::string* CReplayInfo::Setting(const char* key) const {
    // Keys must match exactly, case included. The pointer goes into this object and holds only
    // while settings is unchanged; a key with an empty value gives an empty string, not null.
    for (const auto& line : settings)
        if (line.first == key) return &line.second;
    return nullptr;
}

const std::string* CReplayInfo::PlayerValue(int slot, const char* key) const {
    // Slots count from 0 here and from 1 in the file: "player 3 {" is slot 2. A slot out of range
    // looks the same to the caller as a missing key.
    if (slot < 0 || slot >= kReplayInfoPlayerSlots) return nullptr;
    for (const auto& line : players[slot])
        if (line.first == key) return &line.second;
    return nullptr;
}

bool isSafeReplayMapName(const std::string& name) {
    if (name.empty() || name.size() > kReplayInfoMaxValue) return false;
    for (unsigned char c : name) {
        // On Windows '\\' separates folders and ':' marks a drive, so either could lead out of the
        // relative path.
        if (isControl(c) || c == '\\' || c == ':') return false;
    }
    // Folders are '/'-separated and relative: no empty part (so no leading
    // '/'), no "." or "..".
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string part = name.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Parts are compared whole: "a..b" passes, while "a/../b" fails at its second part.
        // "maps/" fails too, as the part after the last slash is empty.
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

namespace {

// Cuts the text into lines; false when the last one has no line break or a
// NUL byte appears. A "\r" before the break is dropped.
bool splitLines(const char* text, size_t size, std::vector<std::string>& lines) {
    // The size is tested first so that the look at the last byte stays in range. A file cut off in
    // the middle of a line is caught here.
    if (size == 0 || text[size - 1] != '\n') return false;
    if (std::memchr(text, '\0', size)) return false;
    size_t start = 0;
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '\n') continue;
        size_t end = i;
        // Without end > start, an empty line would look back at a byte before its own start. One
        // "\r" is dropped; a second one stays in the line.
        if (end > start && text[end - 1] == '\r') --end;
        lines.emplace_back(text + start, end - start);
        start = i + 1;
    }
    return true;
}

// Refuses what the writer would have cut or blanked, so text from the writer passes.
bool valueIsClean(const std::string& value, size_t maxLength) {
    if (value.size() > maxLength) return false;
    for (unsigned char c : value)
        if (isControl(c)) return false;
    return true;
}

// "key value" with the exact key; the value may be empty.
bool splitKeyValue(const std::string& line, std::string& key, std::string& value) {
    // Only the first blank separates: "name Big Joe" gives "name" and "Big Joe". A blank in front
    // would mean an empty key and is refused, which also rules out player lines indented by more
    // than two blanks.
    const size_t blank = line.find(' ');
    if (blank == std::string::npos || blank == 0) return false;
    key   = line.substr(0, blank);
    value = line.substr(blank + 1);
    return true;
}

bool parseDecimal(const std::string& text, int& out) {
    // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow. Signs and blanks are refused by the digit test.
    if (text.empty() || text.size() > 9) return false;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

bool isSettingKey(const std::string& key) {
    for (const KeySymbol& line : kSettingLines)
        if (key == line.key) return true;
    return false;
}

// Keys an offline slot other than the first may not carry.
bool isMatchKey(const std::string& key) {
    if (key == "color") return true;
    // The comparison is by text, so "army1" to "army8" match but "army0" and "army01" do not.
    for (int i = 1; i <= kArmySlots; ++i) {
        if (key == "army" + std::to_string(i) || key == "part" + std::to_string(i)) return true;
    }
    return false;
}

bool isPlayerKey(const std::string& key) {
    if (key == "name" || isMatchKey(key)) return true;
    for (const KeySymbol& line : kCosmeticLines)
        if (key == line.key) return true;
    return false;
}

bool hasKey(const CReplayInfo::Lines& lines, const std::string& key) {
    for (const auto& line : lines)
        if (line.first == key) return true;
    return false;
}

bool expectHeader(const std::vector<std::string>& lines, size_t& at, const char* key, std::string& value) {
    if (at >= lines.size()) return false;
    std::string found;
    // value is filled even when the key turns out to be the wrong one, so callers may use it only
    // after true. The cursor moves on success alone.
    if (!splitKeyValue(lines[at], found, value) || found != key) return false;
    ++at;
    return true;
}

}  // namespace

bool parseReplayInfo(const char* text, size_t size, CReplayInfo& out) {
    if (!text || size > kReplayInfoMaxFileSize) return false;
    std::vector<std::string> lines;
    if (!splitLines(text, size, lines)) return false;

    // Filled locally, so each failing return below leaves out as the caller passed it.
    CReplayInfo info;
    size_t at = 0;
    std::string value;

    // The number is stored but not compared with the running build, so files from other builds can
    // be read.
    if (!expectHeader(lines, at, "version", value) || !parseDecimal(value, info.version)) return false;
    if (!expectHeader(lines, at, "localtime", value) || value.empty() || !valueIsClean(value, kReplayInfoMaxValue))
        return false;
    info.localTime = value;
    if (!expectHeader(lines, at, "map", value)) return false;
    // An empty name is let through although isSafeReplayMapName refuses it, because the writer
    // produces one when it is given no map name.
    if (!value.empty() && !isSafeReplayMapName(value)) return false;
    info.mapName = value;
    if (!expectHeader(lines, at, "onlineGame", value)) return false;
    if (value == "yes") info.onlineGame = true;
    else if (value != "no") return false;

    std::string key;
    // The settings have no end mark: they run up to the first line that starts with "player ". If
    // the lines run out first, the loop stops and the check for the first player block fails.
    while (at < lines.size() && lines[at].compare(0, 7, "player ") != 0) {
        if (!splitKeyValue(lines[at], key, value) || !isSettingKey(key) || hasKey(info.settings, key)) return false;
        if (!valueIsClean(value, kReplayInfoMaxValue)) return false;
        info.settings.emplace_back(key, value);
        ++at;
    }

    for (int slot = 0; slot < kReplayInfoPlayerSlots; ++slot) {
        // The whole line is compared, so the blocks must be numbered 1 to 6 in order, with none
        // missing or repeated.
        if (at >= lines.size() || lines[at] != "player " + std::to_string(slot + 1) + " {") return false;
        ++at;
        CReplayInfo::Lines& player = info.players[slot];
        for (;;) {
            if (at >= lines.size()) return false;            // block never closed
            const std::string& line = lines[at++];
            if (line == "}") break;
            if (line.compare(0, 2, "  ") != 0) return false;
            if (!splitKeyValue(line.substr(2), key, value)) return false;
            if (!isPlayerKey(key) || hasKey(player, key)) return false;
            // onlineGame is already known because the header comes first. The writer puts no
            // colour, army or part lines in these blocks offline.
            if (!info.onlineGame && slot > 0 && isMatchKey(key)) return false;
            if (!valueIsClean(value, kReplayInfoMaxPlayerValue)) return false;
            player.emplace_back(key, value);
        }
    }
    if (at != lines.size()) return false;                    // trailing lines

    out = std::move(info);
    return true;
}

bool readReplayInfo(const char* path, CReplayInfo& out) {
    if (!path) return false;
    // Binary mode hands over the bytes unchanged; splitLines deals with both kinds of line end.
    FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    std::string text;
    char chunk[4096];
    size_t n = 0;
    bool ok = true;
    while ((n = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        text.append(chunk, n);
        // Checked after each chunk, so the text held never exceeds the limit by more than 4096
        // bytes, however large the file is.
        if (text.size() > kReplayInfoMaxFileSize) {
            ok = false;
            break;
        }
    }
    // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, so a
    // partly read file is not parsed.
    if (std::ferror(file)) ok = false;
    std::fclose(file);
    return ok && parseReplayInfo(text.data(), text.size(), out);
}
