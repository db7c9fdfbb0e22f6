#pragma once
// Record scripts: the text language that builds the record databases.
//
// The game data ("rdb_VarnData.txt"), the menus ("rdb_menuData.txt") and the
// particle effects ("rdb_particleData.txt") are record databases (tavoRecord.h)
// filled from record scripts. The owner of a database makes an empty root,
// runs the single line "exec <script>" on it (`CRecord::ExecLine`) and then
// indexes it (`CRecord::BuildQuickRecordLookup`). A script declares value
// maps and templates with typed properties, creates records from templates
// and sets their fields, and includes other files and whole folders:
//
//   valueMap RenderGroup = Top, Default, Decals
//   template WorldObject
//   property Name flag keyfield
//   property RenderGroup type enum, valueMap RenderGroup, default Default
//   includeFolder data/gameScripts/WorldObjects
//   ...
//   add WorldObject
//   set Name Crate Model props/crate
//   add WorldObject initFrom Crate        // a copy of the record named Crate
//   set Name BigCrate
//
// Lines are read with `CScriptFile` and the default tokenizer options
// (blanks and ',' separate, double quotes group, "//" starts a comment).
// Keywords (commands, "type", "default", "flag", "to", "initFrom",
// "where", directives) ignore case; names of templates, fields, value maps
// and groups are exact.
//
// Commands (least tokens):
//   exec F (2)            loads base folder + "/" + F into the same root
//   includeFolder D (2)   loads every ".txt" file directly inside D: the
//                         names found on disk first (sorted, lower case),
//                         then those only the packs list; every file is read
//                         through the packs, so a name only on disk is
//                         skipped. Files must not depend on their order.
//   template T (2)        a new template T under the root; the current one
//   valueMap M = e... (4) appends the entries to the value map M
//   property F pairs (2)  declares a field of the current template; pairs:
//                         "type" t (int uint float enum bool vector3 vector4
//                         string; string when none), "default" V, "flag"
//                         keyfield|hidden, "valueMap" M (give it before a
//                         default that needs it)
//   add T [to Q | initFrom N] (2)
//                         a copy of template T (or, with initFrom, of the
//                         T record whose Name is N; none is fatal) added
//                         under the root (or under the first record the
//                         where-query Q finds); it becomes the only record
//                         of the group "_add", which is made current, so
//                         the "set" lines that follow fill it in
//   group G [command]     makes the group G current, then runs the group
//                         command that follows, if any
//   set F V [F V ...] (3) sets the fields on every record of the current group
//   select Q (2)          the current group becomes what Q finds under the
//                         selection root (nothing before one is set)
//   reselect Q (2)        keeps the records of the group that Q matches
//   subselect Q (2)       what Q finds in each record of the group and its children
//   clear (1)             empties the current group
// Where-queries Q are those of tavoRecordQuery.h. Group commands run on
// "_default" while no group is current.
//
// Preprocessor: the "#if", "#elif", "#else", "#endif" lines of the data
// languages (`CLinePreprocessor`, tavoLinePreprocessor.h: one level, no
// nesting). Each file starts afresh (condition true, else flag clear), so
// an included file never inherits the state of the file that included it.
// One more word belongs to record scripts:
//   stopParse             ends the file here, even inside a skipped block
//
// What is kept between files (for the whole program): the base folder for
// "exec" (empty until the game sets "data/gameScripts"), the current
// template, the groups with the current group (so a "set" at the top of a
// file applies to the record added last before it), the selection root and
// the value maps. Declarations point into the value maps, which therefore
// live for the whole program; `recordScriptReset` empties them but never
// frees them.
//
// Trust and bounds. File and folder names in scripts come from data: a name
// that is absolute, holds ".." or holds control characters is refused. A
// script that includes itself (directly or in a cycle) stops at
// kRecordScriptMaxDepth scripts open at once, and one outermost load reads
// at most kRecordScriptMaxLoads scripts (each of the two refusals is
// reported once per outermost load). The work of one outermost load is
// bounded as well: the lines it reads (blank ones included), the bytes of
// the files it opens and the errors reported while it runs (every report
// of the console language counts). A load that goes over stops reading at
// once, in every file it has open, and is refused with one message: the
// outermost load answers false; the records it had made stay where they
// are. "includeFolder" of a folder that
// is already being included further up (a file including its own folder)
// is refused and reported, so every file of a folder is read once per
// inclusion and loading stays linear. Bad lines (unknown
// commands or arguments, too few tokens, unknown templates) are reported as
// parser errors to the console debug log and skipped; loading goes on.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/recorddb/tavoFieldTypes.h"

class CConsoleArgs;
class CRecord;
class CScriptFile;

constexpr int     kRecordScriptMaxDepth   = 16;          // scripts open at once
constexpr int     kRecordScriptMaxLoads   = 16384;       // scripts read by one outermost load
constexpr int64_t kRecordScriptMaxLines   = 1 << 18;     // lines one outermost load reads
constexpr int64_t kRecordScriptMaxBytes   = 64 << 20;    // bytes of the files one outermost load opens
constexpr int     kRecordScriptMaxReports = 4096;        // errors reported during one outermost load

// Reads one script file into the root. False when the root or path is null,
// the file cannot be opened (silently), or a bound above refuses it
// (reported), or the outermost load went over its work bounds.
bool        loadRecordScript(CRecord* root, const char* path);
// Runs one tokenised line as a record-script command on the root (what
// `CRecord::ExecLine` does after tokenising). reader, when given, names the
// file and line recorded in new records. False when the line failed.
bool        recordRunCommand(CRecord* root, const CConsoleArgs& line, CScriptFile* reader);

// Groups.
void        recordSelectGroup(const char* name);                // current; created empty when absent
const std::string& recordCurrentGroupName();                    // "" when none is current
std::vector<CRecord*>* recordGroup(const char* name);           // null when absent

// Value maps: the list of a name, created empty when asked; null otherwise.
CValueMap*  recordGetValueMap(const char* name, bool create);

// The shared state of the language.
void        recordSetBaseFolder(const char* folder);            // null = ""
const std::string& recordBaseFolder();
void        recordSetSelectionRoot(CRecord* root);
CRecord*    recordSelectionRoot();
CRecord*    recordCurrentTemplate();
// Forgets the groups, the current template, the selection root and the
// base folder and empties every value map (for tests; records those
// pointed at may be gone).
void        recordScriptReset();
// Forgets only what points at records (the groups, the current group and
// template, the selection root): the database is about to go.
void        recordScriptForgetRecords();
