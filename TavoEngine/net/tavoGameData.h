#pragma once
// Server game data: balance values the backend (or, inside a match, the
// game server) sends without a patch.
//
// A game-data text holds tuning pairs and five override tables, indexed 0
// to 4 and named by their section headers "Quorvel", "Pilots", "Items",
// "Units" and "Structures". A table has column keys (`nameHash` of the
// column titles, exact case; column 0 is the row-name column and never
// looked up), rows of text cells (cell 0 the row's name) and row keys
// (`nameHash` of each row's name, parallel to the rows). A tuning pair is a
// key (`nameHash`) and a text value, in the order read.
//
// Reading the text (`gameDataParse`, lines through the script reader with
// empty fields between commas kept and "[...]" groups as one token):
//   - token 0 equal to a section name (any case): that table becomes
//     current in column mode, and the line is its header;
//   - token 0 beginning with a section name and "_" (any case): that table
//     becomes current in extension mode, and the line is its header;
//   - token 0 beginning with "_", with a second token: a tuning pair, key
//     `nameHash` of token 0 without its "_", value token 1;
//   - a header in column mode: every token (token 0 too) is a column key;
//     in extension mode every non-empty token from token 1 on is one more;
//   - a data line in column mode is a new row of all its tokens; in
//     extension mode it names a row by token 0 (a new row, with empty cells
//     for the columns before this section, when none has that name) and its
//     tokens from 1 on fill the row's further cells up to the column count;
//   - lines before any section header, and lines that fit no rule, are
//     ignored.
// A row keeps the cells it was given: a cell missing behind its last one
// reads as empty, exactly like the padding a finished table would hold. A
// column-mode row with more cells than the header has columns keeps them,
// and no lookup reaches them. Every parse replaces all tables and pairs.
//
// Lookups. A record's row is found by its name hash (the exact `nameHash`
// of the text of its key field; see `gameDataRecordKey`). An override is the
// non-empty cell of that row in the column of the key. The record readers
// (out, key, table, record, template record or none) take the record's own
// override, else the template record's (when given), else the record's own
// field with that key (`CRecord::FindProperty`); with none of them the out
// value is left as it was, so the caller's default stands. Offline the
// tables are empty and every read gives the record's own value, then the
// default. `gameDataRecordScale` multiplies by the override, else by the
// record's field, else by 1.
//
// The texts come from the backend and the game server: the reader never
// reads past the bytes given, lines are bounded by the script reader, a
// table holds at most `kGameDataMaxColumns` columns and `kGameDataMaxRows`
// rows, and all tables together at most `kGameDataMaxCells` cells (what
// would go beyond is dropped); a text longer than `kGameDataMaxText` is
// refused whole and leaves the tables as they were.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CRecord;
class CScriptFile;

enum EGameDataTable : int {
    kGameDataQuorvel    = 0,
    kGameDataPilots     = 1,
    kGameDataItems      = 2,
    kGameDataUnits      = 3,
    kGameDataStructures = 4,
    kGameDataTableCount = 5,
};

constexpr int    kGameDataMaxColumns = 1024;
constexpr int    kGameDataMaxRows    = 4096;
constexpr size_t kGameDataMaxCells   = 1u << 20;   // all tables together
constexpr size_t kGameDataMaxText    = 8u << 20;   // bytes
constexpr uint8_t kNetMsgGameData    = 23;          // the game server's game-data message

struct CGameDataTable {
    std::vector<uint32_t>                 columns;   // column key hashes
    std::vector<std::vector<std::string>> rows;      // cell 0: the row's name
    std::vector<uint32_t>                 rowKeys;   // nameHash of each row's name
};

struct CGameDataPair {
    uint32_t    key = 0;
    std::string value;
};

// Tables and parsing.
const char*           gameDataTableName(int table);                 // null outside 0..4
void                  gameDataClear();                              // tables and pairs emptied
void                  gameDataParse(CScriptFile& reader);
bool                  gameDataParseText(const char* text, size_t length);   // false: refused (null, too long)
bool                  gameDataFromServerMessage(const uint8_t* bytes, size_t length);   // the bytes behind type 23
const CGameDataTable& gameDataTable(int table);                     // an empty table outside 0..4
const std::vector<CGameDataPair>& gameDataPairs();

// Tuning pairs: the first pair with the key, parsed; false (out untouched)
// when there is none.
bool        gameDataFloat(float& out, uint32_t key);
bool        gameDataInt(int& out, uint32_t key);
bool        gameDataInt64(int64_t& out, uint32_t key);

// Record fields through the override tables (see above). True when a value
// was found (override or field).
uint32_t    gameDataRecordKey(const CRecord* record);
bool        gameDataRecordFloat(float& out, uint32_t key, int table, const CRecord* record,
                                const CRecord* templateRecord);
bool        gameDataRecordInt(int& out, uint32_t key, int table, const CRecord* record,
                              const CRecord* templateRecord);
bool        gameDataRecordBool(bool& out, uint32_t key, int table, const CRecord* record,
                               const CRecord* templateRecord);
bool        gameDataRecordScale(float& value, uint32_t key, int table, const CRecord* record,
                                const CRecord* templateRecord);
// The raw override cell of a record's row, null when none (or empty).
const char* gameDataRecordText(int table, const CRecord* record, uint32_t key);
// The same for a row known only by its name hash (the craft definition's
// table 0 row is the exact hash of its base name).
const char* gameDataOverrideText(int table, uint32_t rowHash, uint32_t keyHash);
