/*
 * Parses balance text into override tables and tuning pairs, and answers lookups against them. One
 * shared state object holds everything: a text parse fills it line by line, then reloads the
 * tuning record from the pairs, and last notifies the application, whose handler therefore sees
 * both already updated. Lookups search the tables by name hash and fall back from a record's
 * override to its template's and then to the record's own field. Cell pointers and pair pointers
 * refer into the shared state, so they hold only until the next parse or clear.
 */
#include "TavoEngine/net/tavoGameData.h"

#include <strings.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoDigest.h"
#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// The order must match EGameDataTable, because the position of a name is used as the table number.
// No name is the beginning of another, so the first match in sectionOf is the only possible one.
const char* const kTableNames[kGameDataTableCount] = {"Quorvel", "Pilots", "Items", "Units", "Structures"};

struct GameDataState {
    CGameDataTable             tables[kGameDataTableCount];
    std::vector<CGameDataPair> pairs;
    std::string                keptText;
    std::string                digest;     // of the last backend answer parsed
    std::string                followUp;   // menu command after the pending answer
    CServerTuning              tuning;
};

// Built on the first call, so it is ready even for a caller that runs during static
// initialisation.
GameDataState& state() {
    static GameDataState s;
    return s;
}

// What one parse keeps while it reads.
struct ParseCursor {
    int    table       = -1;      // the current table, -1 before any section
    bool   extension   = false;   // extension mode (else column mode)
    size_t columnsBefore = 0;     // columns before this extension section's header
    size_t cells       = 0;       // cells held by all tables
    std::unordered_map<std::string, size_t> rowIndex[kGameDataTableCount];   // first row of a name
};

// Which table a section line names: exactly (column mode) or as the name
// and "_" (extension mode). -1: none.
int sectionOf(const char* token, bool& extension) {
    for (int i = 0; i < kGameDataTableCount; ++i) {
        const size_t n = std::strlen(kTableNames[i]);
        if (strcasecmp(token, kTableNames[i]) == 0) {
            extension = false;
            return i;
        }
        // Reading token[n] stays inside the string: n characters have matched, so at worst it is
        // the terminator. "items_new" gives table 2 in extension mode, while "ItemsNew" is no
        // section at all.
        if (strncasecmp(token, kTableNames[i], n) == 0 && token[n] == '_') {
            extension = true;
            return i;
        }
    }
    return -1;
}

bool roomForCells(const ParseCursor& cursor, size_t more) {
    // An exact fit is accepted: with 1,048,570 cells held, 6 more still go in and 7 do not.
    return cursor.cells + more <= kGameDataMaxCells;
}

void addColumn(CGameDataTable& table, const char* title) {
    // Titles beyond the limit are dropped, which leaves the indices of the columns already kept
    // unchanged.
    if (table.columns.size() < static_cast<size_t>(kGameDataMaxColumns))
        table.columns.push_back(nameHash(title));
}

// Callers check the row limit and the cell budget first, and pass at least the name cell. Row and
// row key are appended together, which keeps the two lists parallel.
void addRow(CGameDataTable& table, ParseCursor& cursor, std::vector<std::string> cells) {
    const std::string& name = cells[0];
    table.rowKeys.push_back(nameHash(name.c_str()));
    cursor.rowIndex[cursor.table].emplace(name, table.rows.size());   // the first row of a name stays
    cursor.cells += cells.size();
    // The move has to come last, because `name` refers into `cells` and is read by the lines
    // above.
    table.rows.push_back(std::move(cells));
}

void readHeader(const CConsoleArgs& args, ParseCursor& cursor) {
    CGameDataTable& table = state().tables[cursor.table];
    if (!cursor.extension) {
        for (int i = 0; i < args.tokenCount; ++i)
            addColumn(table, args.Arg(i));
        return;
    }
    // Taken before the new titles are added, so that readExtensionRow knows where this section's
    // cells begin. With 4 columns present, a header "Items_x,a,b" records 4 here and leaves the
    // table with 6.
    cursor.columnsBefore = table.columns.size();
    // Token 0 is the section name itself, not a title.
    for (int i = 1; i < args.tokenCount; ++i)
        if (args.Arg(i)[0] != '\0')
            addColumn(table, args.Arg(i));
}

void readColumnRow(const CConsoleArgs& args, ParseCursor& cursor) {
    CGameDataTable& table = state().tables[cursor.table];
    const size_t count = static_cast<size_t>(args.tokenCount);
    // A row that does not fit is dropped whole, so column mode stores no partly filled rows.
    if (table.rows.size() >= static_cast<size_t>(kGameDataMaxRows) || !roomForCells(cursor, count))
        return;
    std::vector<std::string> cells;
    cells.reserve(count);
    for (int i = 0; i < args.tokenCount; ++i)
        cells.emplace_back(args.Arg(i));
    addRow(table, cursor, std::move(cells));
}

void readExtensionRow(const CConsoleArgs& args, ParseCursor& cursor) {
    CGameDataTable& table = state().tables[cursor.table];
    const std::string name = args.Arg(0);
    std::vector<std::string>* row = nullptr;
    // Row names are matched with exact case, unlike section names. For a repeated name this finds
    // its first row, the same one overrideCell stops at.
    const auto found = cursor.rowIndex[cursor.table].find(name);
    if (found != cursor.rowIndex[cursor.table].end()) {
        row = &table.rows[found->second];
    } else {
        // Only the name cell needs room at this point; the padding and the values below are
        // charged to the budget separately.
        if (table.rows.size() >= static_cast<size_t>(kGameDataMaxRows) || !roomForCells(cursor, 1))
            return;
        addRow(table, cursor, {name});
        // The pointer is taken after addRow, since appending can move the rows to new storage.
        row = &table.rows.back();
    }
    // The row's cells up to this section's first column read as empty.
    const size_t columns = table.columns.size();
    // With 4 earlier columns, a new row holding only its name gets 3 empty cells, so its token 1
    // lands at index 4. If the table now has 6 columns, tokens 1 and 2 are stored and a third is
    // dropped by the loop below.
    if (row->size() < cursor.columnsBefore) {
        const size_t pad = cursor.columnsBefore - row->size();
        if (!roomForCells(cursor, pad))
            return;
        row->resize(cursor.columnsBefore);
        cursor.cells += pad;
    }
    for (int i = 1; i < args.tokenCount && row->size() < columns; ++i) {
        // The budget is checked cell by cell, so a row can end early here; the cells already added
        // stay and read normally.
        if (!roomForCells(cursor, 1))
            return;
        row->emplace_back(args.Arg(i));
        ++cursor.cells;
    }
}

void readLine(const CConsoleArgs& args, ParseCursor& cursor) {
    if (args.tokenCount == 0)
        return;
    const char* first = args.Arg(0);
    bool extension = false;
    // Section names are tested before the other rules, so a data row cannot be named after a
    // section.
    const int section = sectionOf(first, extension);
    if (section >= 0) {
        cursor.table     = section;
        cursor.extension = extension;
        readHeader(args, cursor);
        return;
    }
    // Tested before the current table is looked at, so pairs count inside a section as well as
    // ahead of the first one. "_foo,12" stores the hash of "foo" with the value "12". A lone
    // "_foo" falls through and is treated as a data line.
    if (first[0] == '_' && args.tokenCount >= 2) {
        state().pairs.push_back({nameHash(first + 1), args.Arg(1)});
        return;
    }
    if (cursor.table < 0)
        return;   // before any section
    if (cursor.extension)
        readExtensionRow(args, cursor);
    else
        readColumnRow(args, cursor);
}

const CGameDataPair* firstPair(uint32_t key) {
    // The scan runs in reading order, which is what makes the first of several pairs with one key
    // win.
    for (const CGameDataPair& pair : state().pairs)
        if (pair.key == key)
            return &pair;
    return nullptr;
}

float fieldFloat(const CBaseType& field) {
    // Float and int fields give their number directly; other types go through their text form.
    if (const auto* f = dynamic_cast<const CFloatType*>(&field))
        return f->value;
    if (const auto* i = dynamic_cast<const CIntType*>(&field))
        return static_cast<float>(i->value);
    return textToFloat(field.ToString().c_str());
}

int fieldInt(const CBaseType& field) {
    // There is no branch for float fields, so one is converted to text first and then read by
    // textToInt.
    if (const auto* e = dynamic_cast<const CEnumType*>(&field))
        return e->value;
    if (const auto* i = dynamic_cast<const CIntType*>(&field))
        return i->value;
    if (const auto* b = dynamic_cast<const CBoolType*>(&field))
        return b->value;
    return textToInt(field.ToString().c_str());
}

bool fieldBool(const CBaseType& field) {
    if (const auto* b = dynamic_cast<const CBoolType*>(&field))
        return b->value != 0;
    return textToBool(field.ToString().c_str());
}

// The override cell of a record, else of its template record.
const char* recordOverride(int table, const CRecord* record, const CRecord* templateRecord, uint32_t key) {
    // A blank cell comes back as null, so a record that has a row but leaves this column empty
    // still takes the template's cell.
    const char* cell = gameDataRecordText(table, record, key);
    if (cell == nullptr && templateRecord != nullptr)
        cell = gameDataRecordText(table, templateRecord, key);
    return cell;
}

const CBaseType* ownField(const CRecord* record, uint32_t key) {
    // The template's own fields are not consulted for a record without this property; a template
    // contributes overrides only.
    return record != nullptr ? record->FindProperty(key) : nullptr;
}

}  // namespace

const char* gameDataTableName(int table) {
    return table >= 0 && table < kGameDataTableCount ? kTableNames[table] : nullptr;
}

void gameDataClear() {
    GameDataState& s = state();
    for (CGameDataTable& table : s.tables)
        table = CGameDataTable();
    s.pairs.clear();
}

void gameDataParse(CScriptFile& reader) {
    gameDataClear();
    reader.args.keepEmptyTokens = true;
    reader.args.bracketGroups   = true;
    // The cursor starts fresh along with the emptied tables: its row indices and cell count must
    // describe exactly the rows the tables hold.
    ParseCursor cursor;
    while (reader.NextLine()) {
        // Set again in each round, so the flags are on for the next NextLine even if reading a
        // line changed them.
        reader.args.keepEmptyTokens = true;
        reader.args.bracketGroups   = true;
        readLine(reader.args, cursor);
    }
}

bool gameDataParseText(const char* text, size_t length) {
    if (text == nullptr)
        return false;
    // Refused before any state is touched, so the tables, the kept text and the tuning record of
    // the previous text stay in force. The limit also makes the cast of the length to int below
    // lossless.
    if (length > kGameDataMaxText) {
        consoleDebugLogf("game data: a text of %zu bytes is longer than %zu and is refused", length,
                         kGameDataMaxText);
        return false;
    }
    GameDataState& s = state();
    // Identical bytes leave the digest standing, since the tables will hold the same data again. A
    // caller may even pass the kept text itself: it compares equal and is not reassigned while
    // being read.
    if (s.keptText.size() != length || std::memcmp(s.keptText.data(), text, length) != 0) {
        s.keptText.assign(text, length);
        s.digest.clear();   // the backend's answer is no longer what the tables hold
    }
    CScriptFile reader;
    reader.OpenBuffer(text, static_cast<int>(length));
    gameDataParse(reader);
    s.tuning.LoadFromPairs();
    if (CGameAppBase* app = getGameApp())
        app->OnGameDataUpdated();
    return true;
}

bool gameDataFromServerMessage(const uint8_t* bytes, size_t length) {
    // The text runs to the message's own end.
    if (bytes == nullptr && length != 0)
        return false;
    static const char none = 0;
    // Null with length 0 counts as an empty text rather than a refusal, so a valid address is
    // substituted to pass the null check in gameDataParseText. Such a message clears the tables
    // and pairs and returns the tuning record to its defaults.
    return gameDataParseText(bytes != nullptr ? reinterpret_cast<const char*>(bytes) : &none, length);
}

const std::string& gameDataKeptText() {
    return state().keptText;
}

const std::string& gameDataDigest() {
    return state().digest;
}

void gameDataSetFollowUp(const char* menuCommand) {
    state().followUp = menuCommand != nullptr ? menuCommand : "";
}

const std::string& gameDataFollowUp() {
    return state().followUp;
}

void gameDataOnAnswer(const char* body, size_t length) {
    GameDataState& s = state();
    // The length test keeps an empty answer away from the parser, which would accept it and wipe
    // the tables.
    if (body != nullptr && length > 0 && gameDataParseText(body, length)) {
        uint8_t digest[kMd5Size];
        md5Bytes(body, length, digest);
        // Stored only after the parse, because gameDataParseText clears the digest whenever the
        // text differs from the kept one.
        s.digest = digestToHex(digest, kMd5Size);
        symSet("_GotGameData_", "1");
    }
    // Outside the branch above, so the menu moves on even when the answer was empty or refused. A
    // follow-up of "shop" queues "menucmd shop".
    if (!s.followUp.empty()) {
        const std::string line = "menucmd " + s.followUp;
        consoleQueue(line.c_str());
    }
}

void serverGameDataResetForTest() {
    GameDataState& s = state();
    // Assigning a new state also restores the tuning defaults, through the CServerTuning
    // constructor.
    s = GameDataState();
}

const CGameDataTable& gameDataTable(int table) {
    // A shared empty table lets callers loop over the result without checking the index first.
    static const CGameDataTable empty;
    return table >= 0 && table < kGameDataTableCount ? state().tables[table] : empty;
}

const std::vector<CGameDataPair>& gameDataPairs() {
    return state().pairs;
}

bool gameDataFloat(float& out, uint32_t key) {
    const CGameDataPair* pair = firstPair(key);
    if (pair == nullptr)
        return false;
    // The result tells whether a pair exists, not whether its text is a number; the value is
    // whatever textToFloat makes of it.
    out = textToFloat(pair->value.c_str());
    return true;
}

bool gameDataInt(int& out, uint32_t key) {
    const CGameDataPair* pair = firstPair(key);
    if (pair == nullptr)
        return false;
    out = textToInt(pair->value.c_str());
    return true;
}

bool gameDataInt64(int64_t& out, uint32_t key) {
    const CGameDataPair* pair = firstPair(key);
    if (pair == nullptr)
        return false;
    out = static_cast<int64_t>(textToInt(pair->value.c_str()));
    return true;
}

uint32_t gameDataRecordKey(const CRecord* record) {
    if (record == nullptr)
        return 0;
    // The hash is taken from the key field's text, to match the row keys, which are hashes of row
    // names. A record without a key field supplies its stored lookup key unchanged.
    if (const CBaseType* key = record->FindKeyField())
        return nameHash(key->ToString().c_str());
    return record->lookupKey;
}

namespace {

// The column of a key in a table, 0 when the table has none (column 0 names
// the rows and is never looked up) or when there is no such table.
size_t overrideColumn(int table, uint32_t keyHash) {
    if (table < 0 || table >= kGameDataTableCount)
        return 0;
    const CGameDataTable& t = state().tables[table];
    // When a title occurs more than once, its first column from index 1 on is used.
    for (size_t i = 1; i < t.columns.size(); ++i)
        if (t.columns[i] == keyHash)
            return i;
    return 0;
}

// The override cell of a row in a column that overrideColumn found.
const char* overrideCell(int table, size_t column, uint32_t rowHash) {
    // The table index is not checked here; a nonzero result from overrideColumn already proves it
    // is in range.
    const CGameDataTable& t = state().tables[table];
    for (size_t r = 0; r < t.rowKeys.size(); ++r) {
        if (t.rowKeys[r] != rowHash)
            continue;
        const std::vector<std::string>& row = t.rows[r];
        // The first row with the name decides: a short row or an empty cell ends the search, even
        // if a later row of the same name has a value. A row of 3 cells asked for column 5 takes
        // this path.
        if (column >= row.size() || row[column].empty())
            return nullptr;   // an empty cell is no override
        return row[column].c_str();
    }
    return nullptr;
}

}  // namespace

const char* gameDataOverrideText(int table, uint32_t rowHash, uint32_t keyHash) {
    const size_t column = overrideColumn(table, keyHash);
    return column != 0 ? overrideCell(table, column, rowHash) : nullptr;
}

const char* gameDataRecordText(int table, const CRecord* record, uint32_t key) {
    if (record == nullptr)
        return nullptr;
    // The row key means reading the record's key field as text: only worth
    // it when the table has a column for the key at all (offline, and for
    // most keys online, it has none).
    const size_t column = overrideColumn(table, key);
    return column != 0 ? overrideCell(table, column, gameDataRecordKey(record)) : nullptr;
}

bool gameDataRecordFloat(float& out, uint32_t key, int table, const CRecord* record,
                         const CRecord* templateRecord) {
    // A null record is allowed: the template's override can still be found, and without one the
    // call returns false.
    if (const char* cell = recordOverride(table, record, templateRecord, key)) {
        out = textToFloat(cell);
        return true;
    }
    if (const CBaseType* field = ownField(record, key)) {
        out = fieldFloat(*field);
        return true;
    }
    return false;
}

bool gameDataRecordInt(int& out, uint32_t key, int table, const CRecord* record,
                       const CRecord* templateRecord) {
    if (const char* cell = recordOverride(table, record, templateRecord, key)) {
        out = textToInt(cell);
        return true;
    }
    if (const CBaseType* field = ownField(record, key)) {
        // An own field is converted by its type in fieldInt, while an override above is plain text
        // and goes through textToInt.
        out = fieldInt(*field);
        return true;
    }
    return false;
}

bool gameDataRecordBool(bool& out, uint32_t key, int table, const CRecord* record,
                        const CRecord* templateRecord) {
    if (const char* cell = recordOverride(table, record, templateRecord, key)) {
        out = textToBool(cell);
        return true;
    }
    if (const CBaseType* field = ownField(record, key)) {
        out = fieldBool(*field);
        return true;
    }
    return false;
}

bool gameDataRecordScale(float& value, uint32_t key, int table, const CRecord* record,
                         const CRecord* templateRecord) {
    if (const char* cell = recordOverride(table, record, templateRecord, key)) {
        // The caller's value is multiplied in place, so it must be set beforehand. An override
        // replaces the field's factor instead of adding to it: 10 with a cell of "1.5" becomes 15,
        // whatever the record's own field says.
        value *= textToFloat(cell);
        return true;
    }
    if (const CBaseType* field = ownField(record, key)) {
        value *= fieldFloat(*field);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// The tuning record

const CTuningRow kServerTuningRows[kTuningRowCount] = {
    {0xfa0fc2d8u, ETuningType::float32, 5.0, ETuningGuard::none},
    {0x22d67101u, ETuningType::float32, 900.0, ETuningGuard::none},
    {0x433d20b4u, ETuningType::int32, 1500, ETuningGuard::none},
    {0xb6009955u, ETuningType::int32, 250, ETuningGuard::none},
    {0x85dcf9dcu, ETuningType::int32, 180, ETuningGuard::none},
    {0x0153275cu, ETuningType::int32, 280, ETuningGuard::none},
    {0xbcbe1e94u, ETuningType::int32, 450, ETuningGuard::none},
    {0xbcbe0eb5u, ETuningType::int32, 850, ETuningGuard::none},
    {0xbcbe7e52u, ETuningType::int32, 1200, ETuningGuard::none},
    {0xa1fa2d57u, ETuningType::int32, 6, ETuningGuard::none},
    {0xd1ff382eu, ETuningType::int32, 2, ETuningGuard::none},
    {0x4d8d9a27u, ETuningType::float32, 20.0, ETuningGuard::none},
    {0x320d2aaau, ETuningType::int32, 15, ETuningGuard::none},
    {0x320d389bu, ETuningType::int64, 10, ETuningGuard::positive},
    {0x026e2aaau, ETuningType::int32, 9, ETuningGuard::none},
    {0x026e389bu, ETuningType::int64, 20, ETuningGuard::positive},
    {0x705cda5bu, ETuningType::int32, -10, ETuningGuard::none},
    {0x705cc86au, ETuningType::int64, 10, ETuningGuard::positive},
    {0x403fda5bu, ETuningType::int32, -5, ETuningGuard::none},
    {0x403fc86au, ETuningType::int64, 20, ETuningGuard::positive},
    {0x1a96190cu, ETuningType::int32, 120, ETuningGuard::none},
    {0x211370d8u, ETuningType::int32, 4, ETuningGuard::none},
    {0x6387b154u, ETuningType::int32, 30, ETuningGuard::positive},
    {0x277602d1u, ETuningType::int32, 12, ETuningGuard::none},
    {0xfdf5e638u, ETuningType::int32, 5, ETuningGuard::none},
    {0xcd1a410bu, ETuningType::int32, 100, ETuningGuard::none},
    {0x47fc882au, ETuningType::int32, 15, ETuningGuard::notNegative},
    {0x1cf7f8cdu, ETuningType::int32, 1, ETuningGuard::notNegative},
    {0xfb76980bu, ETuningType::int32, 6, ETuningGuard::notNegative},
    {0xf233b872u, ETuningType::int32, 1, ETuningGuard::none},
    {0x3d9bfedcu, ETuningType::int32, 1, ETuningGuard::none},
};

CServerTuning::CServerTuning() {
    // The arrays have no initial values of their own, so a new record depends on this call.
    Reset();
}

void CServerTuning::Reset() {
    for (int row = 0; row < kTuningRowCount; ++row) {
        const CTuningRow& r = kServerTuningRows[row];
        // Each row is held in both forms, whatever its type, so the getters need not look the type
        // up.
        floats_[row] = static_cast<float>(r.defaultValue);
        ints_[row]   = static_cast<int64_t>(r.defaultValue);
    }
}

void CServerTuning::LoadFromPairs() {
    // Starting from the defaults means a row whose pair is absent from the new text does not keep
    // the value of the previous one.
    Reset();
    for (int row = 0; row < kTuningRowCount; ++row) {
        const CTuningRow& r = kServerTuningRows[row];
        if (r.type == ETuningType::float32) {
            float value = 0.0f;
            if (gameDataFloat(value, r.key)) {
                floats_[row] = value;
                // Converting a non-finite or out-of-range number to an integer is undefined, so
                // those become 0 or the nearest limit first. 7.9 gives 7, -7.9 gives -7 and 1e20
                // gives 2147483647, while the float form keeps the value as read. The clamp works
                // in double because a float cannot hold INT32_MAX exactly.
                const double whole = std::isfinite(value) ? std::trunc(static_cast<double>(value)) : 0.0;
                ints_[row] = static_cast<int64_t>(std::clamp(whole, double(INT32_MIN), double(INT32_MAX)));
            }
            continue;
        }
        int64_t value = 0;
        if (!gameDataInt64(value, r.key))
            continue;
        // A positive row with default 30 stays at 30 when the text says 0. A notNegative row with
        // default 15 accepts 0 but stays at 15 for -1.
        if ((r.guard == ETuningGuard::positive && value <= 0) ||
            (r.guard == ETuningGuard::notNegative && value < 0))
            continue;   // the default stands
        ints_[row]   = value;
        // The float form rounds beyond 24 bits: 16777217 reads back as 16777216 through Float, but
        // exactly through Int64.
        floats_[row] = static_cast<float>(value);
    }
}

float CServerTuning::Float(ETuningRow row) const {
    // The row is used as an index unchecked, so it must be below kTuningRowCount.
    return floats_[row];
}

int CServerTuning::Int(ETuningRow row) const {
    // Clamping keeps a stored value wider than 32 bits from wrapping round to an unrelated number.
    return static_cast<int>(std::clamp<int64_t>(ints_[row], INT32_MIN, INT32_MAX));
}

int64_t CServerTuning::Int64(ETuningRow row) const {
    return ints_[row];
}

const CServerTuning& serverTuning() {
    // This refers to the live record, so a caller that keeps the reference sees its values change
    // with the next parsed text.
    return state().tuning;
}
