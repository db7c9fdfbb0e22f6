/*
 * Turns controller text files into shared definitions and keeps them in one process-wide map keyed
 * by controller name. A lookup tries the map first; on a miss it builds a path from the name,
 * reads that file, stores every complete block found there, then searches the map again. The
 * parser works line by line: a file loop finds the blocks, a body loop handles data, states and
 * includes, and a state loop fills the command lists. An include feeds the body loop of the
 * definition being built, and one budget follows the whole read to bound nesting and file count.
 */
#include "TavoEngine/world/tavoStateControllerDef.h"

#include <cstring>
#include <map>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoLinePreprocessor.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

constexpr const char* kFolder = "data/stateControllers/";

using DefCache = std::map<std::string, std::shared_ptr<const CStateControllerDef>>;

// The map is built on the first call, so a lookup made during static initialization still finds a
// constructed cache.
DefCache& cache() {
    static DefCache c;
    return c;
}

// The files of one controller-file read: how many are open now and how many
// were read in all.
struct CReadBudget {
    // Goes up on entering an include and down on leaving it, while reads only grows. A controller
    // file with three includes in a row peaks at depth 2 and ends with reads at 4.
    int depth = 0;
    int reads = 0;
};

// Opens a controller or include file within the budget. False when the
// name is refused (reported), a bound is reached (reported) or the file is
// missing (silently). from is the "#include" line, null for a controller
// file.
bool openControllerFile(const char* name, CReadBudget& budget, CScriptFile& file,
                        const CConsoleArgs* from) {
    // A null name is refused here as well, but without a log line when it is a controller name.
    std::string path;
    if (!stateControllerPath(name, path)) {
        if (from != nullptr)
            parserError(*from, "%s: refused file name '%s' (absolute, \"..\" or control characters)",
                        from->Arg(0), name);
        else if (name != nullptr)
            consoleDebugLogf("State controller '%s' refused (absolute, \"..\" or control characters)",
                             name);
        return false;
    }
    // Both bounds apply to includes alone. The controller file already counts as depth 1, so a
    // chain of 15 nested includes opens and the next one is refused.
    if (from != nullptr && budget.depth >= kStateControllerMaxIncludeDepth) {
        parserError(*from, "%s: '%s' refused: %d files are already open (include cycle?)",
                    from->Arg(0), path.c_str(), kStateControllerMaxIncludeDepth);
        return false;
    }
    if (from != nullptr && budget.reads >= kStateControllerMaxFileReads) {
        parserError(*from, "%s: '%s' refused: %d files read for one controller file",
                    from->Arg(0), path.c_str(), kStateControllerMaxFileReads);
        return false;
    }
    if (!file.Open(path.c_str(), kFileCacheCompressed))
        return false;
    // Counted only after a successful open, so a missing include uses up none of the read budget.
    ++budget.reads;
    return true;
}

// The count includes the keyword itself: an In line with a time and a command has 3 tokens.
bool hasTokens(const CConsoleArgs& line, int count) {
    if (line.HasArgs(count))
        return true;
    parserError(line, "%s needs at least %d tokens", line.Arg(0), count);
    return false;
}

// Condition words from the fourth token on.
uint8_t conditionFlags(const CConsoleArgs& line) {
    // Tokens 0 to 2 are keyword, time and command line, so conditions start at index 3. Other
    // words there set no flag and are not reported.
    uint8_t flags = 0;
    for (int i = 3; i < line.tokenCount; ++i)
        if (line.ArgIs(i, "ifVisible"))
            flags |= kStateCmdIfVisible;
    return flags;
}

class CParser {
public:
    explicit CParser(CReadBudget& budget) : budget_(budget) {}

    // Reads blocks until the end of the file; returns the number read.
    int ParseFile(CScriptFile& file) {
        int blocks = 0;
        while (file.NextLine()) {
            const CConsoleArgs& line = file.args;
            if (!(line.ArgIs(0, "StateController") && line.HasArgs(3) && line.EndsWithOpenBrace())) {
                line.UnknownArg(0);
                continue;
            }
            auto def  = std::make_shared<CStateControllerDef>();
            def->name = line.GetArgString(1);
            // False means the file ended inside the block. The unfinished definition is dropped
            // and never reaches the cache.
            if (!ParseBody(file, *def)) {
                parserError(file.args, "StateController %s: missing closing '}'", def->name.c_str());
                continue;
            }
            ++blocks;
            // emplace leaves an existing entry alone, so instances and later lookups keep sharing
            // the earlier definition. The block still counts in the return value.
            cache().emplace(def->name, std::move(def));   // the first definition of a name wins
        }
        return blocks;
    }

private:
    // Controller body lines up to a closing line (true) or the end of the
    // file (false).
    bool ParseBody(CScriptFile& file, CStateControllerDef& def) {
        while (file.NextLine()) {
            const CConsoleArgs& line = file.args;
            // Tested before the keywords, so a line whose last token starts with a closing brace
            // ends the body and its other tokens are not read.
            if (line.EndsWithCloseBrace())
                return true;
            if (line.ArgIs(0, "Data")) {
                ParseData(line, def);
            } else if (line.ArgIs(0, "State")) {
                if (hasTokens(line, 2))
                    ParseState(file, def);
            } else if (line.ArgIs(0, "Declare") && line.EndsWithOpenBrace()) {
                ParseDeclare(file);
            } else if (line.ArgIs(0, "#include")) {
                if (hasTokens(line, 2))
                    Include(line, def);
            } else if (line.ArgIs(0, "verbose")) {
                def.verbose = 1;
            } else {
                line.UnknownArg(0);
            }
        }
        return false;
    }

    // Repeated keys are appended, not merged, so file order decides which entry is found first. In
    // "Data float openSpeed 2.5" the type is token 1, the key is token 2 and the value is token 3.
    static void ParseData(const CConsoleArgs& line, CStateControllerDef& def) {
        if (!hasTokens(line, 4))
            return;
        const uint32_t key = nameHash(line.Arg(2));
        if (line.ArgIs(1, "hash")) {
            def.hashValues.emplace_back(key, nameHash(line.Arg(3)));
        } else if (line.ArgIs(1, "float")) {
            def.floatValues.emplace_back(key, line.ArgFloat(3));
        } else if (line.ArgIs(1, "int")) {
            def.intValues.emplace_back(key, line.ArgInt(3));
        } else if (line.ArgIs(1, "string")) {
            def.stringValues.emplace_back(key, line.GetArgString(3));
        } else if (line.ArgIs(1, "vector3")) {
            if (hasTokens(line, 6))
                def.vectorValues.push_back({key, line.ArgFloat(3), line.ArgFloat(4), line.ArgFloat(5)});
        }
        // Other types carry nothing.
    }

    static void ParseDeclare(CScriptFile& file) {
        while (file.NextLine()) {
            const CConsoleArgs& line = file.args;
            if (line.EndsWithCloseBrace())
                return;
            // Queued during parsing, so these lines go out once per read of the file. Creating
            // another instance from the cached definition does not queue them again.
            consoleQueue(line.rawLine.c_str(), 0.0f, nullptr, 0);
        }
    }

    void Include(const CConsoleArgs& line, CStateControllerDef& def) {
        CScriptFile included;
        if (!openControllerFile(line.Arg(1), budget_, included, &line))
            return;
        // Raised only around the nested body, so includes side by side do not add up as nesting.
        ++budget_.depth;
        // The result is ignored because an included file may simply end without a closing brace.
        // Its lines go into the same definition, so a state in it can replace one read earlier.
        ParseBody(included, def);
        --budget_.depth;
    }

    // The State line is file.args; the body follows.
    static void ParseState(CScriptFile& file, CStateControllerDef& def) {
        auto state  = std::make_unique<GameStateBlock>();
        // The name must be copied before the loop below, since NextLine refills file.args.
        state->name = file.args.GetArgString(1);
        for (int i = 2; i < file.args.tokenCount; ++i) {
            if (file.args.ArgIs(i, "[levelSC]"))
                state->levelFlag = 1;
            else if (!file.args.ArgIs(i, "[local]") && !file.args.ArgIs(i, "{"))
                file.args.UnknownArg(i);
        }

        // Each state has its own preprocessor, so a condition opened in one state has no effect on
        // the next.
        CLinePreprocessor pre;
        while (file.NextLine()) {
            const CConsoleArgs& line = file.args;
            // This comes before the closing test, so a closing brace inside an inactive branch
            // does not end the state.
            if (pre.Apply(line) || !pre.Active())
                continue;
            if (line.EndsWithCloseBrace())
                break;
            ParseStateLine(line, *state);
        }

        // States are matched by name hash. Replacing one destroys the old block, which is fine
        // only while the definition is still being built: once it is cached, instances hold raw
        // pointers to its states. Each block is allocated separately, so growing the vector does
        // not move it.
        const uint32_t hash = nameHash(state->name.c_str());
        for (auto& pair : def.states) {
            if (pair.first == hash) {
                pair.second = std::move(state);   // replaced in its place
                return;
            }
        }
        def.states.emplace_back(hash, std::move(state));
    }

    static void AddSequenceCommand(const CConsoleArgs& line, std::vector<CStateCommand>& sequence,
                                   float& length, const char* outOfOrder) {
        CStateCommand command;
        command.time           = line.ArgFloat(1);
        command.text           = line.GetArgString(2);
        command.conditionFlags = conditionFlags(line);
        if (!sequence.empty() && command.time < sequence.back().time)
            parserError(line, "%s", outOfOrder);
        // Overwritten by each command, so In lines at 0 and 1.5 leave a length of 1.5, the moment
        // at which entering is complete.
        length = command.time;
        sequence.push_back(std::move(command));
    }

    // The caller passes the flag implied by the keyword and the line's own markers are added to
    // it: "DoTgt [immediate]" gives 0x01 | 0x02 = 0x03. An immediate command keeps its default
    // time of 0.
    static void AddDoCommand(const CConsoleArgs& line, GameStateBlock& state, uint8_t mode) {
        CStateCommand command;
        if (line.ArgIs(1, "[immediate]")) {
            mode |= kStateCmdImmediate;
        } else {
            command.time = line.ArgFloat(1);
        }
        command.text = line.GetArgString(2);
        // Only DoL gives the leading '>' a meaning; under Do or DoTgt it stays in the text. It has
        // to be removed before the text is parsed below, or the parsed line would still contain
        // it.
        if (line.ArgIs(0, "DoL") && !command.text.empty() && command.text[0] == '>') {
            command.text.erase(0, 1);
            mode |= kStateCmdExpand;
        }
        if ((mode & kStateCmdImmediate) != 0) command.parsed = std::make_shared<const CConsoleLine>(command.text);
        command.modeFlags      = mode;
        command.conditionFlags = conditionFlags(line);
        state.doList.push_back(std::move(command));
    }

    static void ParseStateLine(const CConsoleArgs& line, GameStateBlock& state) {
        if (line.ArgIs(0, "In")) {
            if (hasTokens(line, 3))
                AddSequenceCommand(line, state.inSequence, state.inLength,
                                   "In command sequence out of order on GameStateBlock definition");
        } else if (line.ArgIs(0, "Out")) {
            if (hasTokens(line, 3))
                AddSequenceCommand(line, state.outSequence, state.outLength,
                                   "Out command sequence out of order on GameStateBlock definition");
        } else if (line.ArgIs(0, "Do") || line.ArgIs(0, "DoL")) {
            if (hasTokens(line, 3))
                AddDoCommand(line, state, 0);
        } else if (line.ArgIs(0, "DoTgt")) {
            if (hasTokens(line, 3))
                AddDoCommand(line, state, kStateCmdTarget);
        } else if (line.ArgIs(0, "Cfg")) {
            if (line.ArgIs(1, "timeBlock")) {
                if (hasTokens(line, 3))
                    state.timeBlock = line.ArgFloat(2);
            } else if (line.ArgIs(1, "timeBlockOther")) {
                if (hasTokens(line, 4)) {
                    // Only the hash is stored and nothing checks that the state exists, so the
                    // line may name a state defined further down the file.
                    state.timeBlockOtherHash    = nameHash(line.Arg(2));
                    state.timeBlockOtherSeconds = line.ArgFloat(3);
                }
            } else {
                line.UnknownArg(1);
            }
        } else {
            line.UnknownArg(0);
        }
    }

    // Held by reference so that nested includes draw on the same counters; the budget must outlive
    // the parser.
    CReadBudget& budget_;
};

}  // namespace

// The returned pointer belongs to the definition and is valid only as long as the definition is
// alive.
const GameStateBlock* CStateControllerDef::FindState(uint32_t nameHash) const {
    for (const auto& pair : states)
        if (pair.first == nameHash)
            return pair.second.get();
    return nullptr;
}

// The whole name is checked before it is cut, so a refused part beyond the length limit still
// counts. With "doors/open.v2" the base becomes "doors/open" and the path
// "data/stateControllers/doors/open.txt".
bool stateControllerPath(const char* name, std::string& out) {
    out.clear();
    if (name == nullptr || !isSafeMemberPath(name))
        return false;
    std::string base(name, strnlen(name, kStateControllerMaxNameLength));
    const size_t dot = base.rfind('.');
    if (dot != std::string::npos)
        base.resize(dot);
    out = std::string(kFolder) + base + ".txt";
    return true;
}

bool loadStateControllerFile(const char* name) {
    CReadBudget budget;
    CScriptFile file;
    if (!openControllerFile(name, budget, file, nullptr))
        return false;
    // The controller file itself takes the first depth level. True means the file was opened, even
    // if it defined no usable block.
    budget.depth = 1;
    CParser(budget).ParseFile(file);
    return true;
}

std::shared_ptr<const CStateControllerDef> findStateControllerDef(const char* name) {
    // The map's key is a std::string, which must not be built from a null pointer.
    if (name == nullptr)
        return nullptr;
    auto at = cache().find(name);
    return at != cache().end() ? at->second : nullptr;
}

std::shared_ptr<const CStateControllerDef> getStateControllerDef(const char* name) {
    if (name == nullptr)
        return nullptr;
    if (auto def = findStateControllerDef(name))
        return def;
    if (!loadStateControllerFile(name))
        return nullptr;
    // Opening the file is not enough: the block inside must bear exactly the requested name.
    // "door.txt" and "door" lead to the same file but are different cache keys. Other blocks from
    // that file stay cached either way.
    return findStateControllerDef(name);
}

void stateControllerCacheClear() {
    // Drops only the cache's own references; the next request for a name reads its file again and
    // builds a separate definition.
    cache().clear();
}
