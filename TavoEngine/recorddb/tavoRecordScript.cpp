/*
 * Runs record scripts line by line: loadRecordScript opens a file, skips lines in inactive
 * conditional blocks and passes the rest to recordRunCommand, which picks a command by the first
 * token. Commands declare templates, copy them into records and edit the records of the current
 * group; exec and includeFolder call loadRecordScript again, so loading is recursive. One static
 * CScriptState links the lines, as property needs an earlier template and set needs a filled
 * group. It also counts the work that an outermost load and its nested loads share. Its record
 * pointers own nothing and must be dropped before their tree is deleted.
 */
#include "TavoEngine/recorddb/tavoRecordScript.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoFileHandles.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/recorddb/tavoRecordQuery.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoLinePreprocessor.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

// Records remember where they were made relative to this folder.
constexpr const char* kGameScriptsPrefix = "data/gameScripts/";

using RecordList = std::vector<CRecord*>;

// State that outlives a single line or file. currentGroup points into groups, so whoever clears
// groups must null it too; currentTemplate, the groups and selectionRoot point at records owned by
// a tree elsewhere.
struct CScriptState {
    std::string                       baseFolder;
    CRecord*                          currentTemplate = nullptr;
    std::map<std::string, RecordList> groups;              // nodes are stable
    RecordList*                       currentGroup    = nullptr;
    std::string                       currentGroupName;
    CRecord*                          selectionRoot   = nullptr;
    std::map<std::string, CValueMap>  valueMaps;           // never erased: declarations point in
    int                               depth           = 0; // scripts open at once
    int                               loads           = 0; // scripts read by the outermost load
    std::set<std::string>             including;           // folders being included, lower case
    // The work of the outermost load so far, and whether it went over.
    std::string                       outermostPath;
    int64_t                           lines           = 0; // lines read, blank ones included
    int64_t                           bytes           = 0; // bytes of the files opened
    int                               reportsAtStart  = 0; // console report count when it began
    bool                              overBudget      = false;
    bool                              depthReported   = false;
    bool                              loadsReported   = false;
};

CScriptState& state() {
    static CScriptState s;
    return s;
}

// Selects "_default" when no group was chosen yet or the groups were cleared, so callers always
// get a list. The reference holds until groups is cleared.
RecordList& currentGroup() {
    CScriptState& s = state();
    if (s.currentGroup == nullptr)
        recordSelectGroup("_default");
    return *s.currentGroup;
}

// The length test comes first because the pointer arithmetic would otherwise start before a name
// shorter than four characters.
bool endsWithTxt(const std::string& name) {
    return name.size() >= 4 && strcasecmp(name.c_str() + name.size() - 4, ".txt") == 0;
}

// A file or folder name given by a script line.
bool checkDataPath(const CConsoleArgs& line, int index) {
    const char* path = line.Arg(index);
    if (isSafeMemberPath(path))
        return true;
    parserError(line, "%s: refused file name '%s' (absolute, \"..\" or control characters)",
                line.Arg(0), path != nullptr ? path : "");
    return false;
}

// The count includes the command word at start. For "group g set Name x" the command sits at 2 and
// needs 3 tokens, so the line is tested for 5.
bool hasTokens(const CConsoleArgs& line, int start, int count) {
    if (line.HasArgs(start + count))
        return true;
    parserError(line, "%s needs at least %d tokens", line.Arg(start), count);
    return false;
}

// --- Group commands ---------------------------------------------------------------

bool isGroupCommand(const CConsoleArgs& line, int k) {
    return line.ArgIs(k, "set") || line.ArgIs(k, "select") || line.ArgIs(k, "reselect") ||
           line.ArgIs(k, "subselect") || line.ArgIs(k, "clear");
}

// Here k is the index of the command word, 0 for a bare command and 2 after "group <name>". The
// command works on whichever group is current, so a named group must be selected before the call.
bool runGroupCommand(const CConsoleArgs& line, int k) {
    RecordList& group = currentGroup();

    if (line.ArgIs(k, "set")) {
        if (!hasTokens(line, k, 3))
            return false;
        if (group.empty()) {
            parserError(line, "set command requires active instance(s)");
            return false;
        }
        // Name and value pairs start after the command word: "set A 1 B 2" runs with i = 1 and i =
        // 3, while "set A 1 B" leaves the lone B out. A record lacking the field is reported, and
        // the other records and pairs still go through.
        for (int i = k + 1; i + 1 < line.tokenCount; i += 2) {
            for (CRecord* record : group) {
                if (!record->SetProperty(line.Arg(i), line.Arg(i + 1)))
                    parserError(line, " >> could not find property '%s' to set", line.Arg(i));
            }
        }
        return true;
    }
    if (line.ArgIs(k, "select")) {
        if (!hasTokens(line, k, 2))
            return false;
        // recordWhere appends, so the old selection has to go first. The search starts at
        // selectionRoot, not at the root the script runs on; with none set the group ends up
        // empty.
        group.clear();
        if (CRecord* root = state().selectionRoot)
            recordWhere(root, line, k + 1, group, true);
        return true;
    }
    if (line.ArgIs(k, "reselect") || line.ArgIs(k, "subselect")) {
        if (!hasTokens(line, k, 2))
            return false;
        // Reselect tests just the records already in the group, while subselect also searches
        // below them.
        const bool recursive = line.ArgIs(k, "subselect");
        // The hits go into a separate list because the group is being iterated; appending to it
        // could invalidate the loop's iterators.
        RecordList found;
        for (CRecord* record : group)
            recordWhere(record, line, k + 1, found, recursive);
        group.swap(found);
        return true;
    }
    if (line.ArgIs(k, "clear")) {
        // This empties the list only; the records stay in their tree.
        group.clear();
        return true;
    }
    parserError(line, "record.groupCmd: unknown group command '%s'", line.Arg(k) ? line.Arg(k) : "");
    return false;
}

// --- Commands ----------------------------------------------------------------------

bool commandExec(CRecord* root, const CConsoleArgs& line) {
    if (!hasTokens(line, 0, 2) || !checkDataPath(line, 1))
        return false;
    const std::string& base = state().baseFolder;
    // The base folder is put in front after the check, which looks at the script's own token only.
    // With base "b", "exec x.txt" loads "b/x.txt".
    const std::string  path = base.empty() ? std::string(line.Arg(1)) : base + "/" + line.Arg(1);
    return loadRecordScript(root, path.c_str());
}

// Lower-casing makes spellings that differ only in case one entry, and the set gives a sorted load
// order that does not depend on the order of the listing.
void collectDiskFile(const char* path, bool isFolder, void* user) {
    const std::string name(path);
    if (!isFolder && endsWithTxt(name))
        static_cast<std::set<std::string>*>(user)->insert(toLowerString(name));
}

void collectPackName(const char* name, void* user) {
    static_cast<std::vector<std::string>*>(user)->push_back(name);
}

bool commandIncludeFolder(CRecord* root, const CConsoleArgs& line) {
    if (!hasTokens(line, 0, 2) || !checkDataPath(line, 1))
        return false;
    // Unlike exec, this command does not add the base folder. Backslashes and trailing slashes are
    // normalised, so "Units\Air/" becomes "Units/Air".
    std::string folder = line.Arg(1);
    std::replace(folder.begin(), folder.end(), '\\', '/');
    while (!folder.empty() && folder.back() == '/')
        folder.pop_back();

    // A folder whose files include it again would read them all once more
    // for each file, every pass seeing more records: refused, like a level
    // file that imports itself.
    std::string key = toLowerString(folder);
    // Runs of slashes shrink to one in the key, so "units//air" and "Units/Air" count as the same
    // folder in the test for nested includes.
    key.erase(std::unique(key.begin(), key.end(), [](char a, char b) { return a == '/' && b == '/'; }),
              key.end());
    CScriptState& s = state();
    if (!s.including.insert(key).second) {
        consoleDebugLogf("Record script folder '%s' refused: it is already being included", folder.c_str());
        return false;
    }
    // Takes the key out again on every way out of the function, so the same folder may be included
    // later, just not inside itself. It is created only after a successful insert; a refused call
    // must not erase the outer call's key.
    struct CIncluding {
        std::set<std::string>& folders;
        const std::string&     key;
        ~CIncluding() { folders.erase(key); }
    } including{s.including, key};

    // The names on disk only give an order; the files still come from the
    // packs, and a name found only on disk is not found there.
    std::set<std::string> seen;
    listDirectory(folder.c_str(), collectDiskFile, &seen);
    // The results of the single loads are ignored here and below, so a file that cannot be opened
    // does not keep the others from loading.
    for (const std::string& path : seen)
        loadRecordScript(root, path.c_str());

    std::vector<std::string> names;
    listPackFolder(folder.c_str(), "txt", collectPackName, &names);
    for (const std::string& name : names) {
        if (!endsWithTxt(name))   // "x.txt.bak" holds ".txt" but is no script
            continue;
        const std::string path = toLowerString(folder + "/" + name);
        // Inserting into seen skips names already tried from the disk listing, and pack names that
        // differ only in case.
        if (seen.insert(path).second)
            loadRecordScript(root, path.c_str());
    }
    return true;
}

// The root owns the template from here on, and the property lines that follow add their fields to
// it until another template line comes.
bool commandTemplate(CRecord* root, const CConsoleArgs& line) {
    if (!hasTokens(line, 0, 2))
        return false;
    CRecord* tmpl = new CRecord();
    tmpl->SetName(line.Arg(1));
    tmpl->isTemplate = 1;
    root->AddChild(tmpl);
    state().currentTemplate = tmpl;
    return true;
}

bool commandValueMap(const CConsoleArgs& line) {
    if (!hasTokens(line, 0, 4))
        return false;
    CValueMap* map = recordGetValueMap(line.Arg(1), true);
    // The values start at token 3; token 2 is not read. A second line with the same map name adds
    // to the values already there, since the map is found again rather than replaced.
    for (int i = 3; i < line.tokenCount; ++i)
        map->push_back(line.Arg(i));
    return true;
}

bool commandProperty(const CConsoleArgs& line) {
    if (!hasTokens(line, 0, 2))
        return false;
    CRecord* tmpl = state().currentTemplate;
    if (tmpl == nullptr) {
        parserError(line, "property '%s' before any template", line.Arg(1));
        return false;
    }

    // The type is looked for in a pass of its own, because the field must be created before a
    // default can be set and "type" may stand after "default" on the line. An unknown type is
    // reported and the search goes on; if none is found the field is a string.
    const char* typeName = "string";
    for (int i = 2; i + 1 < line.tokenCount; i += 2) {
        if (!line.ArgIs(i, "type"))
            continue;
        if (isFieldTypeName(line.Arg(i + 1))) {
            typeName = line.Arg(i + 1);
            break;
        }
        parserError(line, "unknown type '%s' for property '%s'", line.Arg(i + 1), line.Arg(1));
    }

    CBaseType* field = createField(typeName, line.Arg(1));
    field->owner     = tmpl;   // defaults are template assignments: no earlier values
    for (int i = 2; i + 1 < line.tokenCount; i += 2) {
        const char* value = line.Arg(i + 1);
        if (line.ArgIs(i, "default")) {
            field->SetFromText(value);
        } else if (line.ArgIs(i, "flag")) {
            if (line.ArgIs(i + 1, "keyfield"))
                field->decl->flags |= CFieldDecl::kKeyField;
            else if (line.ArgIs(i + 1, "hidden"))
                field->decl->flags |= CFieldDecl::kHidden;
            else
                line.UnknownArg(i + 1, "property flag");
        } else if (line.ArgIs(i, "valueMap")) {
            // The map is not created here, so its valueMap line has to come before this one. The
            // declaration keeps the plain pointer, which is why valueMaps entries are never
            // erased.
            field->decl->valueMap = recordGetValueMap(value, false);
        } else if (!line.ArgIs(i, "type")) {
            line.UnknownArg(i, "property");
        }
    }
    // The template takes ownership here. If it already has a field under the same name hash, that
    // one is replaced.
    tmpl->AddProperty(field);
    return true;
}

bool commandAdd(CRecord* root, const CConsoleArgs& line, CScriptFile* reader) {
    if (!hasTokens(line, 0, 2))
        return false;
    // An unknown type name ends the command before the current group is changed.
    CRecord* tmpl = root->FindTemplate(line.Arg(1));
    if (tmpl == nullptr) {
        line.UnknownArg(1, "ccmd.recorddb.exec");
        return false;
    }

    CRecord* parent = root;
    // The query begins at token 3, as in "add Unit to Region where Name = North". The first hit in
    // walking order becomes the parent; without a hit the record goes under the root.
    if (line.ArgIs(2, "to")) {
        RecordList found;
        if (recordWhere(root, line, 3, found, true))
            parent = found.front();
    }

    // The new record becomes the only member of "_add", which stays selected, so the set lines
    // that follow apply to this record alone.
    recordSelectGroup("_add");
    RecordList& group = currentGroup();
    group.clear();

    const CRecord* source = tmpl;
    // The query is built token by token so that a source name with spaces stays one token. Its
    // five tokens, type, where, Name, = and the name, are just enough for one whole triple.
    if (line.ArgIs(2, "initFrom") && line.NumArgsIs(4)) {
        CConsoleArgs query;
        for (const char* token : {line.Arg(1), "where", "Name", "=", line.Arg(3)})
            query.AddToken(token, static_cast<int>(std::strlen(token)), 0);
        RecordList found;
        recordWhere(root, query, 0, found, true);
        if (found.empty()) {
            fatalError("!vSourceRecord.empty()", "tavoRecord", 380, kHelpFiles,
                       "Couldn't locate initFrom initialization record [%s]", line.Arg(3));
        }
        // The flag must be set before CopyFrom, which reads it to decide whether the copied fields
        // keep their assigned marks. It stays set on the source and is copied to the new record.
        found.front()->inheritsValues = 1;
        source = found.front();
    } else if (line.HasArgs(3) && !line.ArgIs(2, "to")) {
        line.UnknownArg(2, "ccmd.recorddb.exec");
    }

    CRecord* record = new CRecord();
    record->CopyFrom(*source);
    // CopyFrom brings the template flag along; left set, queries would skip the record and
    // everything below it.
    record->isTemplate = 0;
    if (reader != nullptr)
        record->SetSource(stripPrefixOrPath(reader->fileName.c_str(), kGameScriptsPrefix).c_str(),
                          reader->lineNumber);
    else
        record->SetSource("Unknown", 0);

    group.push_back(record);
    parent->AddChild(record);
    return true;
}

// Reports made since the outermost load began (parser errors and any other
// report of the console language, the bounds' own included).
int reportsSinceStart() {
    CScriptState& s = state();
    const int now = consoleReportCount();
    // With 10 reports at the start and a count now of 3, the counter was reset in between; the
    // start becomes 0 and the result is 3 instead of -7.
    if (now < s.reportsAtStart)   // the count was cleared meanwhile
        s.reportsAtStart = 0;
    return now - s.reportsAtStart;
}

// True once the outermost load has done more work than it may; the first
// time, the load is refused with one message.
bool overBudget() {
    // The answer latches: once true it stays true until the next outermost load, which stops all
    // open files and keeps the message to one. Reaching a limit exactly is still allowed, and when
    // several are passed the message names the first in the order lines, bytes, reports.
    CScriptState& s = state();
    if (s.overBudget)
        return true;
    const char* what = nullptr;
    long long   limit = 0;
    if (s.lines > kRecordScriptMaxLines) {
        what  = "lines read";
        limit = kRecordScriptMaxLines;
    } else if (s.bytes > kRecordScriptMaxBytes) {
        what  = "bytes read";
        limit = kRecordScriptMaxBytes;
    } else if (reportsSinceStart() > kRecordScriptMaxReports) {
        what  = "errors reported";
        limit = kRecordScriptMaxReports;
    } else {
        return false;
    }
    s.overBudget = true;
    consoleDebugLogf("Record script load '%s' refused: more than %lld %s by one load", s.outermostPath.c_str(),
                     limit, what);
    return true;
}

// A guard for the two bounds of loading: scripts open at once and scripts
// read by one outermost load.
class CLoadScope {
public:
    // The destructor lowers the depth on every return, so the count always comes back to 0 and the
    // next outermost load is recognised as such.
    CLoadScope()  { ++state().depth; }
    ~CLoadScope() { --state().depth; }
    CLoadScope(const CLoadScope&) = delete;
    CLoadScope& operator=(const CLoadScope&) = delete;
};

}  // namespace

// --- Loading -------------------------------------------------------------------------

bool loadRecordScript(CRecord* root, const char* path) {
    if (root == nullptr || path == nullptr)
        return false;
    CScriptState& s = state();
    // Only the outermost load resets the counters; nested loads add to the same ones, so splitting
    // work over many files does not raise the limits.
    if (s.depth == 0) {
        s.loads          = 0;
        s.outermostPath  = path;
        s.lines          = 0;
        s.bytes          = 0;
        s.reportsAtStart = consoleReportCount();
        s.overBudget     = false;
        s.depthReported  = false;
        s.loadsReported  = false;
    } else if (s.overBudget) {
        return false;
    }
    // The two refusals below are reported once per outermost load: a
    // script that includes itself meets them again and again.
    if (s.depth >= kRecordScriptMaxDepth) {
        if (!s.depthReported)
            consoleDebugLogf("Record script '%s' refused: %d scripts are already open (self-inclusion?)",
                             path, kRecordScriptMaxDepth);
        s.depthReported = true;
        return false;
    }
    if (s.loads >= kRecordScriptMaxLoads) {
        if (!s.loadsReported)
            consoleDebugLogf("Record script '%s' refused: %d scripts read by one load", path,
                             kRecordScriptMaxLoads);
        s.loadsReported = true;
        return false;
    }

    CScriptFile file;
    if (!file.Open(path, kFileNoCache))
        return false;
    // Files that could not be opened do not count as loads. The size is added before the first
    // line is read, so a file that breaks the byte limit is refused without running any of it.
    ++s.loads;
    s.bytes += file.fileSize;
    CLoadScope scope;

    CLinePreprocessor pre;   // each file starts with the condition true, the else flag clear
    int counted = 0;         // lines of this file counted so far
    // The test comes before each read because the previous line may have been an exec or
    // includeFolder that used up the shared budget.
    while (!overBudget() && file.NextLine()) {
        s.lines += file.lineNumber - counted;
        counted = file.lineNumber;
        // Tested again after counting, so that the line which crosses the limit is not run.
        if (overBudget())
            break;
        const CConsoleArgs& line = file.args;
        // This is tested before the preprocessor, so stopParse ends the file even inside an
        // inactive block. The file that included this one goes on.
        if (line.ArgIs(0, "stopParse"))
            break;
        if (pre.Apply(line) || !pre.Active())
            continue;
        // A failing command does not stop the script, and its result is not passed on: a load that
        // ran returns false only when it went over the budget.
        recordRunCommand(root, line, &file);
    }
    return !s.overBudget;
}

bool recordRunCommand(CRecord* root, const CConsoleArgs& line, CScriptFile* reader) {
    // Empty lines and comment lines count as success.
    if (root == nullptr || line.tokenCount == 0 || line.ArgStartsWith(0, "//"))
        return true;

    if (line.ArgIs(0, "exec"))          return commandExec(root, line);
    if (line.ArgIs(0, "includeFolder")) return commandIncludeFolder(root, line);
    if (line.ArgIs(0, "template"))      return commandTemplate(root, line);
    if (line.ArgIs(0, "valueMap"))      return commandValueMap(line);
    if (line.ArgIs(0, "property"))      return commandProperty(line);
    if (line.ArgIs(0, "add"))           return commandAdd(root, line, reader);
    if (line.ArgIs(0, "group")) {
        if (!hasTokens(line, 0, 2))
            return false;
        // The group is created if it is new and stays selected for later lines, also when a
        // command follows on this one. In "group g select T" the command word is token 2.
        recordSelectGroup(line.Arg(1));
        return line.HasArgs(3) ? runGroupCommand(line, 2) : true;
    }
    if (isGroupCommand(line, 0))
        return runGroupCommand(line, 0);
    parserError(line, "record.process: unknown command '%s'", line.Arg(0));
    return false;
}

bool CRecord::ExecLine(const char* line, CScriptFile* reader) {
    CConsoleArgs args(line);
    // Gives the tokenised line the reader's position, since args was built from bare text and does
    // not know its file.
    if (reader != nullptr)
        args.SetSource(reader->fileName.c_str(), reader->lineNumber);
    return recordRunCommand(this, args, reader);
}

// --- Shared state ----------------------------------------------------------------------

void recordSelectGroup(const char* name) {
    CScriptState& s    = state();
    s.currentGroupName = name != nullptr ? name : "";
    // The index operator creates an empty group for a new name. Map nodes do not move when others
    // are added, so the pointer stays valid until groups is cleared.
    s.currentGroup     = &s.groups[s.currentGroupName];
}

const std::string& recordCurrentGroupName() { return state().currentGroupName; }

// Looks up without creating, so an unknown name gives null rather than a new empty group.
std::vector<CRecord*>* recordGroup(const char* name) {
    CScriptState& s = state();
    auto at = s.groups.find(name != nullptr ? name : "");
    return at != s.groups.end() ? &at->second : nullptr;
}

CValueMap* recordGetValueMap(const char* name, bool create) {
    if (name == nullptr)
        return nullptr;
    CScriptState& s = state();
    auto at = s.valueMaps.find(name);
    if (at != s.valueMaps.end())
        return &at->second;
    return create ? &s.valueMaps[name] : nullptr;
}

void recordSetBaseFolder(const char* folder) { state().baseFolder = folder != nullptr ? folder : ""; }
const std::string& recordBaseFolder() { return state().baseFolder; }
// The root is only pointed at, not owned, and it may differ from the root that scripts run on.
void recordSetSelectionRoot(CRecord* root) { state().selectionRoot = root; }
CRecord* recordSelectionRoot() { return state().selectionRoot; }
CRecord* recordCurrentTemplate() { return state().currentTemplate; }

// Drops whatever points at records but keeps the base folder and the value maps, which do not
// depend on a tree. The next group command starts again from "_default".
void recordScriptForgetRecords() {
    CScriptState& s = state();
    s.currentTemplate = nullptr;
    s.groups.clear();
    s.currentGroup = nullptr;
    s.currentGroupName.clear();
    s.selectionRoot = nullptr;
}

// Goes further than recordScriptForgetRecords by also clearing the base folder and the value maps.
// The load counters are left alone, since the next outermost load sets them anew.
void recordScriptReset() {
    CScriptState& s = state();
    s.baseFolder.clear();
    s.currentTemplate = nullptr;
    s.groups.clear();
    s.currentGroup = nullptr;
    s.currentGroupName.clear();
    s.selectionRoot = nullptr;
    s.including.clear();
    // The maps are emptied in place, not erased, because field declarations may still hold
    // pointers to them.
    for (auto& map : s.valueMaps)
        map.second.clear();
}
