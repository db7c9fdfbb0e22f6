#pragma once
// The replay information file (".replayInfo").
//
// Beside every recorded replay the game writes a small text file that
// describes the match for people: build, local time, map, whether it was an
// online game, the match settings and, per player slot, the chosen craft,
// pilot, item, flairs, pets, colour, army and parts. Every value comes from
// a symbol; a line is written only when its symbol exists (a setting line
// only when its symbol has a value).
//
// Layout, lines ending in "\n":
//   version <build>
//   localtime <asctime form>
//   map <map name, folders and all, cut at its last '.'>
//   onlineGame yes|no
//   <setting> <value>            (aiMask, maxPlayers, ...; only those present)
//   player <1..6> {
//     <key> <value>              (two blanks of indent; only those present)
//   }
// Army values are written with the players' names for the unit types (the
// rename table); unknown names are written unchanged.
//
// Values are single-line texts: control characters in a symbol value are
// written as blanks, so a value can never start a line of its own. Setting
// values and the map name are cut to 63 characters, player values to 255.
//
// The reader parses the same layout strictly and refuses (returns false, and
// leaves nothing half-filled) a file that is truncated, out of order,
// carries unknown or repeated keys, over-long or control-character values,
// or a map name that is not a safe relative file name.
//
// Main thread only (reads the symbol table).

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

class CStringBuilder;

constexpr int    kReplayInfoPlayerSlots    = 6;
constexpr size_t kReplayInfoMaxValue       = 63;    // settings and the map name
constexpr size_t kReplayInfoMaxPlayerValue = 255;   // player lines
constexpr size_t kReplayInfoMaxFileSize    = 64 * 1024;

// One row of a rename table: the internal unit type name and the name shown
// to players.
struct ReplayUnitName {
    const char* internal;
    const char* written;
};
extern const ReplayUnitName kReplayUnitNames[];
extern const size_t         kReplayUnitNameCount;

// The written name for an internal unit name (case-insensitive), or the
// value itself when the table has no such row; and the reverse.
const char* replayUnitWrittenName(const char* internal);
const char* replayUnitInternalName(const char* written);

// The line "<indent blanks><key> <value>\n" when the symbol exists.
bool appendSymbolLine(CStringBuilder& out, const char* key, const char* symbolName, int indent);
// The same with the symbol name formatted with index ("%d"); the value is
// mapped through the table when one is given.
bool appendFormattedSymbolLine(CStringBuilder& out, const char* key, const char* symbolFormat, int index,
                               int indent, const ReplayUnitName* table, size_t tableSize);

// The whole text of the file for the current symbols.
void buildReplayInfoText(CStringBuilder& out, const char* mapName, bool onlineGame);

// Writes the file for the current match (online = a game-server connection
// exists); false, with nothing written, when it cannot be created.
bool writeReplayInfo(const char* path, const char* mapName);
bool writeReplayInfoAs(const char* path, const char* mapName, bool onlineGame);

// What a replay information file says.
struct CReplayInfo {
    using Lines = std::vector<std::pair<std::string, std::string>>;   // key, value in file order

    int         version    = 0;
    std::string localTime;
    std::string mapName;
    bool        onlineGame = false;
    Lines       settings;
    Lines       players[kReplayInfoPlayerSlots];

    // The value of a key, or null.
    const std::string* Setting(const char* key) const;
    const std::string* PlayerValue(int slot, const char* key) const;
};

// Parses a whole file held in memory; false when it is damaged in any way.
bool parseReplayInfo(const char* text, size_t size, CReplayInfo& out);
bool readReplayInfo(const char* path, CReplayInfo& out);

// A map name safe to name a file with: 1-63 printable characters, folders
// separated by '/' and relative (no empty part, no "." or ".." part), no
// '\\' and no ':'.
bool isSafeReplayMapName(const std::string& name);
