#include "TavoEngine/net/tavoGameData.h"

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

const char* const kTableNames[kGameDataTableCount] = {"Quorvel", "Pilots", "Items", "Units", "Structures"};

struct GameDataState {
    CGameDataTable             tables[kGameDataTableCount];
    std::vector<CGameDataPair> pairs;
};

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
        if (strncasecmp(token, kTableNames[i], n) == 0 && token[n] == '_') {
            extension = true;
            return i;
        }
    }
    return -1;
}

bool roomForCells(const ParseCursor& cursor, size_t more) {
    return cursor.cells + more <= kGameDataMaxCells;
}

void addColumn(CGameDataTable& table, const char* title) {
    if (table.columns.size() < static_cast<size_t>(kGameDataMaxColumns))
        table.columns.push_back(nameHash(title));
}

void addRow(CGameDataTable& table, ParseCursor& cursor, std::vector<std::string> cells) {
    const std::string& name = cells[0];
    table.rowKeys.push_back(nameHash(name.c_str()));
    cursor.rowIndex[cursor.table].emplace(name, table.rows.size());   // the first row of a name stays
    cursor.cells += cells.size();
    table.rows.push_back(std::move(cells));
}

void readHeader(const CConsoleArgs& args, ParseCursor& cursor) {
    CGameDataTable& table = state().tables[cursor.table];
    if (!cursor.extension) {
        for (int i = 0; i < args.tokenCount; ++i)
            addColumn(table, args.Arg(i));
        return;
    }
    cursor.columnsBefore = table.columns.size();
    for (int i = 1; i < args.tokenCount; ++i)
        if (args.Arg(i)[0] != '\0')
            addColumn(table, args.Arg(i));
}

void readColumnRow(const CConsoleArgs& args, ParseCursor& cursor) {
    CGameDataTable& table = state().tables[cursor.table];
    const size_t count = static_cast<size_t>(args.tokenCount);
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
    const auto found = cursor.rowIndex[cursor.table].find(name);
    if (found != cursor.rowIndex[cursor.table].end()) {
        row = &table.rows[found->second];
    } else {
        if (table.rows.size() >= static_cast<size_t>(kGameDataMaxRows) || !roomForCells(cursor, 1))
            return;
        addRow(table, cursor, {name});
        row = &table.rows.back();
    }
    // The row's cells up to this section's first column read as empty.
    const size_t columns = table.columns.size();
    if (row->size() < cursor.columnsBefore) {
        const size_t pad = cursor.columnsBefore - row->size();
        if (!roomForCells(cursor, pad))
            return;
        row->resize(cursor.columnsBefore);
        cursor.cells += pad;
    }
    for (int i = 1; i < args.tokenCount && row->size() < columns; ++i) {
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
    const int section = sectionOf(first, extension);
    if (section >= 0) {
        cursor.table     = section;
        cursor.extension = extension;
        readHeader(args, cursor);
        return;
    }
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
    for (const CGameDataPair& pair : state().pairs)
        if (pair.key == key)
            return &pair;
    return nullptr;
}

float fieldFloat(const CBaseType& field) {
    if (const auto* f = dynamic_cast<const CFloatType*>(&field))
        return f->value;
    if (const auto* i = dynamic_cast<const CIntType*>(&field))
        return static_cast<float>(i->value);
    return textToFloat(field.ToString().c_str());
}

int fieldInt(const CBaseType& field) {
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
    const char* cell = gameDataRecordText(table, record, key);
    if (cell == nullptr && templateRecord != nullptr)
        cell = gameDataRecordText(table, templateRecord, key);
    return cell;
}

const CBaseType* ownField(const CRecord* record, uint32_t key) {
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
    ParseCursor cursor;
    while (reader.NextLine()) {
        reader.args.keepEmptyTokens = true;
        reader.args.bracketGroups   = true;
        readLine(reader.args, cursor);
    }
}

bool gameDataParseText(const char* text, size_t length) {
    if (text == nullptr || length > kGameDataMaxText)
        return false;
    CScriptFile reader;
    reader.OpenBuffer(text, static_cast<int>(length));
    gameDataParse(reader);
    return true;
}

bool gameDataFromServerMessage(const uint8_t* bytes, size_t length) {
    // The message carries its text up to its own end; a game-server message
    // is at most 65535 bytes long.
    const size_t n = std::min<size_t>(length, 0xFFFFu);
    return gameDataParseText(reinterpret_cast<const char*>(bytes), n);
}

const CGameDataTable& gameDataTable(int table) {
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
    if (const CBaseType* key = record->FindKeyField())
        return nameHash(key->ToString().c_str());
    return record->lookupKey;
}

const char* gameDataOverrideText(int table, uint32_t rowHash, uint32_t keyHash) {
    if (table < 0 || table >= kGameDataTableCount)
        return nullptr;
    const CGameDataTable& t = state().tables[table];
    // Column 0 names the rows and is never looked up.
    size_t column = 0;
    for (size_t i = 1; i < t.columns.size(); ++i)
        if (t.columns[i] == keyHash) {
            column = i;
            break;
        }
    if (column == 0)
        return nullptr;
    for (size_t r = 0; r < t.rowKeys.size(); ++r) {
        if (t.rowKeys[r] != rowHash)
            continue;
        const std::vector<std::string>& row = t.rows[r];
        if (column >= row.size() || row[column].empty())
            return nullptr;   // an empty cell is no override
        return row[column].c_str();
    }
    return nullptr;
}

const char* gameDataRecordText(int table, const CRecord* record, uint32_t key) {
    if (record == nullptr)
        return nullptr;
    return gameDataOverrideText(table, gameDataRecordKey(record), key);
}

bool gameDataRecordFloat(float& out, uint32_t key, int table, const CRecord* record,
                         const CRecord* templateRecord) {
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
        value *= textToFloat(cell);
        return true;
    }
    if (const CBaseType* field = ownField(record, key)) {
        value *= fieldFloat(*field);
        return true;
    }
    return false;
}
