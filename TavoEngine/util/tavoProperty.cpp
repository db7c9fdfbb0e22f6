/*
 * Writes values parsed from text into bound variables, either one at a time or from a whole
 * property file. Registration stores each descriptor's table index under its name. A load looks up
 * the first token of a line, sets the variable from the second and appends the rest. One loader
 * object serves the whole load, so included files write to the same table and share one file
 * count. Registration must be finished before a load, which only reads the keyword table.
 */
#include "TavoEngine/util/tavoProperty.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <strings.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathHelpers.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoPadButtons.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"

// ---------------------------------------------------------------------------
// Listener and descriptor

void CPropertyListener::OnChanged(CPropertyDesc&) {}

void CPropertyListener::ValueText(std::string& out) const {
    out = "NA";
}

void CPropertyListener::ParseText(CPropertyDesc&, const char*) {}

// The leading :: picks the free function, because inside the class the plain name means the member
// being initialised.
CPropertyDesc::CPropertyDesc(int32_t typeCode, void* var, const char* name,
                             CPropertyListener* l, int32_t resourceHint, uint32_t flagWord)
    : type(typeCode),
      variable(var),
      nameHash(::nameHash(name)),
      listener(l),
      hint(resourceHint),
      flags(flagWord) {}

CPropertyDesc& propertyAdd(CPropertyTable& table, CKeywordTable& keywords, int32_t type,
                           void* variable, const char* name, CPropertyListener* listener) {
    // The name goes in first, while table.size() is still the index the descriptor is about to
    // get: with 3 entries present, the value 3 is stored and the descriptor lands at table[3].
    // Swapping the two steps would shift every lookup by one.
    keywords.AddName(name ? name : "", static_cast<int32_t>(table.size()));
    table.emplace_back(type, variable, name, listener);
    return table.back();
}

void destroyPropertyTable(CPropertyTable& table) {
    // clear() would keep the capacity; after the swap the temporary holds the old elements and
    // frees them with their storage at the end of the statement.
    CPropertyTable().swap(table);   // frees the listeners and the storage
}

// ---------------------------------------------------------------------------
// Values

namespace {

// The first character alone decides: "true", "T" and "10" give true, while "yes", "on" and the
// empty text give false.
bool boolFromText(const char* text) {
    return text[0] == 't' || text[0] == 'T' || text[0] == '1';
}

uint32_t hashFromText(const char* text) {
    return text[0] == '\0' ? 0u : nameHash(text);
}

// Seconds to ticks, truncated toward zero. Values beyond the int range are
// held at its ends and a text that is not a number (NaN) gives 0, so no
// text can make the conversion undefined.
int32_t ticksFromText(const char* text) {
    // strtod stops at the first character it cannot use and gives 0 when there is no number, so
    // "1.5s" reads as 1.5 and becomes 90 ticks.
    const double ticks = std::strtod(text, nullptr) * kPropertyTicksPerSecond;
    // NaN has to be caught first: both range comparisons below are false for it, and it would
    // reach the cast.
    if (std::isnan(ticks))
        return 0;
    if (ticks >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (ticks <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(ticks);
}

// Appends one value to a list property; false for a type that is not a list.
bool appendValue(const CPropertyDesc& desc, const char* text) {
    // As is an unchecked cast, so the type code must match the variable really bound; a wrong code
    // would treat other memory as a vector.
    switch (desc.type) {
    case kPropStringList: desc.As<std::vector<std::string>>().emplace_back(text);    return true;
    case kPropHashList:   desc.As<std::vector<uint32_t>>().push_back(hashFromText(text)); return true;
    case kPropVec3List:   desc.As<std::vector<Vec3>>().push_back(vec3FromTextZeroed(text)); return true;
    case kPropColorList:  desc.As<std::vector<Color>>().push_back(colorFromText(text)); return true;
    case kPropFloatList:  desc.As<std::vector<float>>().push_back(textToFloat(text));  return true;
    case kPropIntList:    desc.As<std::vector<int32_t>>().push_back(textToInt(text)); return true;
    default:              return false;
    }
}

// A list type needs a case both here and in appendValue. Missing here, a set would add to the old
// values instead of replacing them.
void clearList(const CPropertyDesc& desc) {
    switch (desc.type) {
    case kPropStringList: desc.As<std::vector<std::string>>().clear(); break;
    case kPropHashList:   desc.As<std::vector<uint32_t>>().clear();    break;
    case kPropVec3List:   desc.As<std::vector<Vec3>>().clear();        break;
    case kPropColorList:  desc.As<std::vector<Color>>().clear();       break;
    case kPropFloatList:  desc.As<std::vector<float>>().clear();       break;
    case kPropIntList:    desc.As<std::vector<int32_t>>().clear();     break;
    default:              break;
    }
}

}  // namespace

void propertySetFromText(CPropertyDesc& desc, const char* text) {
    if (text == nullptr)
        text = "";
    // Codes outside the enum leave before the listener is reached, and the switch below can count
    // on its default case meaning a list.
    if (desc.type < 0 || desc.type >= kPropTypeCount)
        return;
    // Custom properties are handled before the null test on the variable, since their listener may
    // work without a bound one.
    if (desc.type == kPropCustom) {
        if (desc.listener)
            desc.listener->ParseText(desc, text);
    } else {
        // This return also skips OnChanged, so an unbound property that is not custom never
        // notifies its listener.
        if (desc.variable == nullptr)
            return;
        switch (desc.type) {
        case kPropInt:
        case kPropInt32:       desc.As<int32_t>()     = textToInt(text);                break;
        case kPropFloat:       desc.As<float>()       = textToFloat(text);              break;
        case kPropString:      desc.As<std::string>() = text;                           break;
        case kPropHash:        desc.As<uint32_t>()    = hashFromText(text);             break;
        case kPropHashNoCase:  desc.As<uint32_t>()    = text[0] ? nameHashNoCase(text) : 0u; break;
        case kPropVec3:        desc.As<Vec3>()        = vec3FromTextZeroed(text);       break;
        case kPropColor:       desc.As<Color>()       = colorFromText(text);            break;
        case kPropBool:        desc.As<bool>()        = boolFromText(text);             break;
        case kPropPadButton:   desc.As<int32_t>()     = padButtonFromName(text);        break;
        case kPropTicks:       desc.As<int32_t>()     = ticksFromText(text);            break;
        default:               // the lists
            // Clearing first keeps repeated loads from piling up: "A = 1, 2" read twice ends with
            // two values, not four. An empty text still appends one element.
            clearList(desc);
            appendValue(desc, text);
            break;
        }
    }
    // Runs after the write, so the listener sees the new value. For a list read from a file that
    // is the first element only, as later tokens are appended without a notification.
    if (desc.listener)
        desc.listener->OnChanged(desc);
}

void propertyAppendText(CPropertyDesc& desc, const char* text) {
    if (desc.variable == nullptr)
        return;
    // The result is dropped on purpose of the rule that surplus values for a type that is not a
    // list are ignored.
    appendValue(desc, text ? text : "");
}

bool propertyPlatformAccepts(const char* word) {
    return word == nullptr || strcasecmp(word, "android") != 0;
}

// ---------------------------------------------------------------------------
// Property files

namespace {

// The state of one load. It holds references, so the table and the keywords must outlive it, and
// it never adds descriptors while reading.
class CPropertyFileLoader {
public:
    CPropertyFileLoader(CPropertyTable& table, const CKeywordTable& keywords, int fileFlags)
        : table_(table), keywords_(keywords), fileFlags_(fileFlags) {}

    // False when the file cannot be opened.
    bool LoadFile(const char* path, int depth);

private:
    // Handles the current line of file. False when the end of the file was
    // reached inside an "if" block (the load of this file ends).
    bool HandleLine(CScriptFile& file, bool active, int depth);
    void Include(const CScriptFile& file, int depth);
    void SetProperty(const CConsoleArgs& line);

    CPropertyTable&      table_;
    const CKeywordTable& keywords_;
    int                  fileFlags_;
    int                  filesRead_ = 0;
};

bool CPropertyFileLoader::LoadFile(const char* path, int depth) {
    // Each nesting level has its own reader, so the including file keeps its position and tokens
    // while an included one is read.
    CScriptFile file;
    if (!file.Open(path, fileFlags_))
        return false;
    // Counted only after a successful open, so missing files do not use up the limit.
    ++filesRead_;
    file.args.splitOnComma = true;
    file.args.splitOnEquals = true;
    while (file.NextLine()) {
        if (file.args.tokenCount < 2) {
            parserError(file.args, "line without a value skipped: %s", file.args.Arg(0));
            continue;
        }
        // False means the block reader has already consumed the rest of this file. The load still
        // counts as done, because the file was opened.
        if (!HandleLine(file, true, depth))
            break;
    }
    return true;
}

bool CPropertyFileLoader::HandleLine(CScriptFile& file, bool active, int depth) {
    if (!active)
        return true;
    const CConsoleArgs& line = file.args;

    if (line.ArgIs(0, "#include")) {
        Include(file, depth);
        return true;
    }

    if (line.ArgIs(0, "if") && line.tokenCount > 2 && line.EndsWithOpenBrace()) {
        // Must be read before the loop: line refers to file.args, which NextLine refills.
        const bool taken = propertyPlatformAccepts(line.Arg(1));
        while (file.NextLine()) {
            // Tested before the token count, because a lone "}" is a single token and would
            // otherwise be reported as a line without a value.
            if (file.args.EndsWithCloseBrace())
                return true;
            if (taken && file.args.tokenCount < 2) {
                parserError(file.args, "line without a value skipped: %s", file.args.Arg(0));
                continue;
            }
            // A nested "if" in a taken block reads its own lines from the same file, up to its
            // closing line, before this loop goes on. A false result passes up through all open
            // blocks.
            if (!HandleLine(file, taken, depth))
                return false;
        }
        parserError(file.args, "'if' block not closed before the end of the file");
        return false;
    }

    SetProperty(line);
    return true;
}

void CPropertyFileLoader::Include(const CScriptFile& file, int depth) {
    const CConsoleArgs& line = file.args;
    if (line.tokenCount < 2) {
        parserError(line, "'#include' without a file name");
        return;
    }
    // The folder of the current file: its path (at most 1023 characters)
    // up to its last separator, or nothing when it has none.
    std::string path = file.fileName.substr(0, 1023);
    // The separator is cut off too and '/' is put back below: "data/cfg/main.txt" including
    // "keys.txt" gives "data/cfg/keys.txt".
    const size_t cut = path.find_last_of("/\\");
    path.resize(cut == std::string::npos ? 0 : cut);
    path += '/';
    path += line.Arg(1);

    // The first file has depth 0, so with a limit of 16 a file at depth 14 may still include one
    // at depth 15, whose own includes are refused.
    if (depth + 1 >= kPropertyIncludeDepthMax) {
        parserError(line, "'#include' nested deeper than %d files, skipped: %s",
                    kPropertyIncludeDepthMax, path.c_str());
        return;
    }
    // Checked before the open: after 255 files one more is read, after 256 none.
    if (filesRead_ >= kPropertyLoadFilesMax) {
        parserError(line, "'#include' past the %d files one load reads, skipped: %s",
                    kPropertyLoadFilesMax, path.c_str());
        return;
    }
    if (!LoadFile(path.c_str(), depth + 1))
        parserError(line, "'#include' file not found: %s", path.c_str());
}

void CPropertyFileLoader::SetProperty(const CConsoleArgs& line) {
    const CKeywordTable::Result found = keywords_.FindName(line.Arg(0));
    // The first test catches a name that was not found; the others keep the stored value inside
    // this table, in case the keywords do not belong to it.
    if (found.index >= keywords_.Count() || found.value < 0 ||
        found.value >= static_cast<int32_t>(table_.size())) {
        parserError(line, "unknown property '%s'", line.Arg(0));
        return;
    }
    CPropertyDesc& desc = table_[static_cast<size_t>(found.value)];
    // Token 1 exists here, because lines with fewer than two tokens are filtered out before
    // HandleLine, both at the top level and in taken blocks.
    propertySetFromText(desc, line.Arg(1));
    // For an int list, "Steps = 4, 5, 6" has four tokens: the set leaves 4 alone in the list, then
    // tokens 2 and 3 add 5 and 6.
    for (int i = 2; i < line.tokenCount; ++i)
        propertyAppendText(desc, line.Arg(i));
    desc.loaded = true;
}

}  // namespace

bool loadPropertyFile(const char* path, CPropertyTable& table, int fileFlags,
                      const CKeywordTable& keywords) {
    if (path == nullptr)
        return false;
    // A new loader for each call starts the file count at zero. Only a failure to open this first
    // file gives false; failed includes are just reported.
    CPropertyFileLoader loader(table, keywords, fileFlags);
    return loader.LoadFile(path, 0);
}
