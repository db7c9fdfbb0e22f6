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
// would go beyond is dropped). A text longer than `kGameDataMaxText`
// (65,535 bytes, what a replay's 16-bit length holds) is refused whole with
// a debug-log line: nothing is parsed or kept, so a match and its replay
// never differ.
//
// Every parse of a text (`gameDataParseText`, from the backend's answer,
// the game server's message 23 or a replay):
//   1. clears the tables and pairs and keeps a copy of the text (the kept
//      text, what a recording writes into its replay);
//   2. reads the lines as above;
//   3. resets the tuning record to its defaults and loads it from the pairs
//      (the first pair with a row's key wins);
//   4. tells the game object (`OnGameDataUpdated`, which re-derives the
//      unit and craft stats).
// `gameDataClear` empties the tables and pairs only; the kept text and the
// tuning record stay until the next parse.
//
// The tuning record (`serverTuning`): 31 rows, each a key hash, a type and
// a default (`kServerTuningRows`). A float row reads its pair with
// `textToFloat`, an int row with `textToInt`, an int64 row holds a
// `textToInt` value sign-extended. Rows the frame pacing divides by (the
// four pacing divisors and the frame-budget divisor) take their default
// for a value of 0 or less; the spectator buffering seconds take theirs for
// a value below 0. The last two rows have no reader yet and are read like
// any pair (`gameDataInt`).
//
// The backend's game data ("cfg updateGameData", game/online): the request
// carries the digest of the last answer parsed (32 lower-case hex digits of
// its MD5, empty before any), and remembers the follow-up menu command.
// The answer (`gameDataOnAnswer`): a non-empty answer is parsed, its digest
// kept and "_GotGameData_" set to "1"; an empty answer (the digest is
// current, or the request failed) or a refused one changes nothing. In
// every case a remembered follow-up is queued as "menucmd <follow-up>". A
// text parsed from elsewhere (a match's server, a replay) that differs from
// the kept text forgets the digest: the backend's data is no longer what
// the tables hold, so the next request asks for all of it.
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
constexpr size_t kGameDataMaxText    = 0xFFFF;     // bytes: a replay's 16-bit length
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
// Reads the lines of a reader into the tables and pairs (step 2 above
// only; the parse of a text is `gameDataParseText`).
void                  gameDataParse(CScriptFile& reader);
bool                  gameDataParseText(const char* text, size_t length);   // false: refused (null, too long)
// The bytes behind the type byte of message 23, within the message's own
// length; false when refused.
bool                  gameDataFromServerMessage(const uint8_t* bytes, size_t length);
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

// The kept text (the last text parsed; at most kGameDataMaxText bytes, so
// its length fits 16 bits) and the digest of the last backend answer.
const std::string&    gameDataKeptText();
const std::string&    gameDataDigest();                             // "" before any answer

// The backend's game data: the follow-up menu command of the pending
// request ("" = none), and the answer's completion (see above).
void                  gameDataSetFollowUp(const char* menuCommand); // null or "" = none
const std::string&    gameDataFollowUp();
void                  gameDataOnAnswer(const char* body, size_t length);

// ---------------------------------------------------------------------------
// The tuning record

enum class ETuningType : uint8_t { float32, int32, int64 };

// What a row takes from the server besides its type.
enum class ETuningGuard : uint8_t {
    none,
    positive,      // a divisor: 0 or less is the default
    notNegative,   // a duration: below 0 is the default
};

struct CTuningRow {
    uint32_t     key;
    ETuningType  type;
    double       defaultValue;   // exact for every default below
    ETuningGuard guard;
};

// The rows in record order (row 1 first).
enum ETuningRow : int {
    kTuningMeterStart = 0,     // float: match seconds after which the bad-connection meter runs
    kTuningMeterEnd,           // float: match seconds until which it runs
    kTuningPingRed,            // ms: a ping from this on shows red
    kTuningPingOrange,         // ms: ... orange
    kTuningPingYellow,         // ms: ... yellow
    kTuningMeterDrainBelow,    // ms: below this ping the meter drains
    kTuningMeterTwice,         // ms: from this on it fills twice as fast
    kTuningMeterThrice,        // ms: ... three times as fast
    kTuningMeterFourTimes,     // ms: ... four times as fast
    kTuningMeterLimit,         // seconds (x 60 ticks) at which a connection counts as bad
    kTuningMeterDrain,         // meter drain per update
    kTuningRecordTotal,        // float: threshold of a player record total
    kTuningLagAhead1,          // frames of lag from which pacing lengthens by period / divisor 1
    kTuningLagDivisor1,        // int64
    kTuningLagAhead2,          // ... by period / divisor 2
    kTuningLagDivisor2,        // int64
    kTuningLagBehind3,         // lead (negative) below which pacing shortens by period / divisor 3
    kTuningLagDivisor3,        // int64
    kTuningLagBehind4,         // ... by period / divisor 4
    kTuningLagDivisor4,        // int64
    kTuningSlowLimit,          // the slow-frame score above which the client runs slow
    kTuningScoreDecrement,     // the score's drop after a frame within budget
    kTuningBudgetDivisor,      // D of the frame budget frequency / (60 / D + 60)
    kTuningScoreStepLimit,     // the score's largest rise in one frame
    kTuningUpsellMinLevel,     // the player level from which the upsell offer shows
    kTuningUpsellChance,       // its chance in percent
    kTuningSpecBufferStart,    // seconds of spectator buffering from the start of a game
    kTuningSpecBufferJoined,   // ... for a game in progress
    kTuningSpecBufferResumed,  // ... after a resumption
    kTuningRow30,              // no reader yet
    kTuningRow31,              // no reader yet
    kTuningRowCount,
};

extern const CTuningRow kServerTuningRows[kTuningRowCount];

class CServerTuning {
public:
    CServerTuning();                        // every row at its default

    // A row's value in its own type; the other getters convert (a float
    // row read as an integer is truncated).
    float   Float(ETuningRow row) const;
    int     Int(ETuningRow row) const;
    int64_t Int64(ETuningRow row) const;

    void    Reset();                        // every row back to its default
    void    LoadFromPairs();                // reset, then the first pair of each key

private:
    float   floats_[kTuningRowCount];
    int64_t ints_[kTuningRowCount];
};

const CServerTuning&  serverTuning();

// Tests: tables, pairs, kept text, digest, follow-up and tuning record back
// to the start.
void                  serverGameDataResetForTest();
