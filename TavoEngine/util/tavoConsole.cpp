#include "TavoEngine/util/tavoConsole.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Created on first use: the first registration happens during static
// initialisation, in whatever order the libraries' initialisers run. Only
// looked up, never walked, so its order never matters.
std::unordered_map<uint32_t, CConsoleEntry>& consoleMap() {
    static std::unordered_map<uint32_t, CConsoleEntry> map;
    return map;
}

// A line may run commands that run lines in turn (scripts, conditions,
// command objects calling back into the console). A script that runs itself
// would recurse until the stack is gone; past this depth the line is not run.
constexpr int kMaxExecuteDepth = 64;

int           executeDepth  = 0;
ConsoleOrigin currentOrigin = ConsoleOrigin::local;

void addEntry(uint32_t nameHash, const CConsoleEntry& entry) {
    auto& map  = consoleMap();
    auto  iter = map.find(nameHash);
    if (!(iter == consoleMap().end()))
        fatalError("iter == consoleMap().end()", "tavoConsole", __LINE__, kHelpConsole,
                   "console command registered twice");
    map.emplace(nameHash, entry);
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ','; }

// A token that was not replaced is written so that it comes back as the
// same token: quoted when it holds separators or is empty.
void appendKeptToken(std::string& out, const char* token) {
    const size_t n = std::strlen(token);
    bool quote = (n == 0);
    for (size_t i = 0; i < n && !quote; ++i) quote = isSeparator(token[i]);
    if (quote) out += '"';
    out.append(token, n);
    if (quote) out += '"';
}

// A value substituted into a remote line must come back as exactly one
// token. The tokenizer has no escapes, so a double quote inside a value can
// never be protected: it becomes a single quote. Brackets share the quote
// nesting counter, so unbalanced ones could close the quote early: then
// every bracket becomes a parenthesis. The value is quoted when it holds a
// separator or a bracket or is empty.
void appendRemoteValue(std::string& out, std::string value) {
    int  depth    = 0;
    bool balanced = true;
    bool quote    = value.empty();
    for (char& c : value) {
        if (c == '"') c = '\'';
        if (c == '[') ++depth;
        if (c == ']' && --depth < 0) balanced = false;
        if (isSeparator(c) || c == '[' || c == ']') quote = true;
    }
    if (depth != 0) balanced = false;
    if (!balanced) {
        for (char& c : value) {
            if (c == '[') c = '(';
            if (c == ']') c = ')';
        }
    }
    if (quote) out += '"';
    out += value;
    if (quote) out += '"';
}

// Expands one token. True with the replacement in value when the token is
// replaced; false when it is kept as it is.
bool expandToken(const char* token, bool queueMode, bool remote, std::string& value) {
    const char lead = token[0];
    if (lead != '$' && lead != '#') return false;
    const bool doubled = (token[1] == lead);
    // Queueing leaves doubled forms for the execution of a local line; a
    // remote line has only this one expansion.
    if (queueMode && doubled && !remote) return false;
    std::string rest(token + (doubled ? 2 : 1));
    symExpand(rest, false);
    if (lead == '#') {
        value.swap(rest);
        return true;
    }
    return symGet(rest.c_str(), value);
}

void invoke(const CConsoleEntry& entry, CConsoleArgs& args, CBaseObject* target) {
    if (entry.command != nullptr) {
        CBaseObject* saved = entry.command->context;
        entry.command->context = target;
        entry.command->Execute(args);
        entry.command->context = saved;
    } else if (entry.function != nullptr) {
        entry.function(args, target);
    }
}

const char* skipBar(const char* word) { return word[0] == '|' ? word + 1 : word; }

bool executeLine(const char* line, size_t length, CBaseObject* target, ConsoleOrigin origin, bool expand) {
    if (line == nullptr) return false;

    ConsoleExpansion expansion;
    if (expand) {
        consoleExpandLine(line, length, expansion, false, origin);
    } else {
        expansion.text   = line;
        expansion.length = length;
    }
    if (expansion.length == 0) return false;

    CConsoleArgs args;
    args.bracketGroups = true;
    args.Tokenize(expansion.text, expansion.length);
    if (args.tokenCount == 0) return false;

    const char* word = skipBar(args.Arg(0));
    if (word[0] == '\0') return false;

    const bool remote = consoleOriginIsRemote(origin);
    if (remote && !consoleOriginPermits(origin, args)) {
        consoleDebugLogf("console: refused '%s' from %s", word, consoleOriginName(origin));
        return false;
    }
    const CConsoleEntry* entry = consoleFind(nameHashNoCase(word));
    if (entry == nullptr) return false;
    if (remote && entry->gate == ConsoleGate::localOnly) {
        consoleDebugLogf("console: refused '%s' from %s", word, consoleOriginName(origin));
        return false;
    }
    if (executeDepth >= kMaxExecuteDepth) {
        consoleDebugLogf("console: lines nested too deep, not run: %s", word);
        return false;
    }

    const ConsoleOrigin savedOrigin = currentOrigin;
    currentOrigin = origin;
    ++executeDepth;
    invoke(*entry, args, target);
    --executeDepth;
    currentOrigin = savedOrigin;
    return true;
}

}  // namespace

void consoleRegister(CCommand* command, uint32_t nameHash, const char* name, const char* usage,
                     ConsoleGate gate) {
    CConsoleEntry entry;
    entry.command    = command;
    entry.name       = name;
    entry.usage      = usage;
    entry.levelBound = command != nullptr && command->IsLevelBound();
    entry.gate       = gate;
    addEntry(nameHash, entry);
}

void consoleRegisterFn(uint32_t nameHash, ConsoleFn function, bool levelBound, const char* name,
                       const char* usage, ConsoleGate gate) {
    CConsoleEntry entry;
    entry.function   = function;
    entry.name       = name;
    entry.usage      = usage;
    entry.levelBound = levelBound;
    entry.gate       = gate;
    addEntry(nameHash, entry);
}

CConsoleRegistrar::CConsoleRegistrar(CCommand& command, const char* name, const char* usage,
                                     ConsoleGate gate) {
    consoleRegister(&command, nameHashNoCase(name), name, usage, gate);
}

CConsoleRegistrar::CConsoleRegistrar(const char* name, ConsoleFn function, bool levelBound,
                                     const char* usage, ConsoleGate gate) {
    consoleRegisterFn(nameHashNoCase(name), function, levelBound, name, usage, gate);
}

const CConsoleEntry* consoleFind(uint32_t nameHash) {
    auto& map  = consoleMap();
    auto  iter = map.find(nameHash);
    return iter == map.end() ? nullptr : &iter->second;
}

const CConsoleEntry* consoleFindWord(const char* word) {
    if (word == nullptr) return nullptr;
    word = skipBar(word);
    if (word[0] == '\0') return nullptr;
    return consoleFind(nameHashNoCase(word));
}

bool consoleExecute(const char* line, CBaseObject* target, ConsoleOrigin origin) {
    if (line == nullptr) return false;
    return executeLine(line, std::strlen(line), target, origin, true);
}

bool consoleExecuteN(const char* line, size_t length, CBaseObject* target, ConsoleOrigin origin) {
    return executeLine(line, length, target, origin, true);
}

bool consoleExecuteExpanded(const char* line, size_t length, CBaseObject* target, ConsoleOrigin origin) {
    return executeLine(line, length, target, origin, false);
}

ConsoleOrigin consoleCurrentOrigin() { return currentOrigin; }

bool consoleLineNeedsExpansion(const char* bytes, size_t count) {
    if (bytes == nullptr) return false;
    if (count >= 6 && std::memcmp(bytes, "gmnr", 4) == 0) return false;
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] == '#' || bytes[i] == '$' || bytes[i] == '@') return true;
    return false;
}

void consoleExpandLine(const char* bytes, size_t count, ConsoleExpansion& out, bool queueMode,
                       ConsoleOrigin origin) {
    out.text     = bytes;
    out.length   = bytes == nullptr ? 0 : count;
    out.expanded = false;
    out.rebuilt.clear();
    if (bytes == nullptr) return;
    if (count > 5 && std::memcmp(bytes, "gmnr", 4) == 0) return;
    if (std::memchr(bytes, '$', count) == nullptr && std::memchr(bytes, '#', count) == nullptr) return;

    CConsoleArgs args;
    args.bracketGroups = true;
    args.Tokenize(bytes, count);

    const bool   remote = consoleOriginIsRemote(origin);
    std::string& line   = out.rebuilt;
    std::string  value;
    line.reserve(count + 16);
    // One pass over the tokens: a substituted value is never looked at
    // again, so a value that names itself cannot make the line grow forever.
    for (int i = 0; i < args.tokenCount; ++i) {
        if (i > 0) line += ' ';
        const char* token = args.Arg(i);
        // The command word of a remote line is never substituted.
        if (!(remote && i == 0) && expandToken(token, queueMode, remote, value)) {
            if (remote) appendRemoteValue(line, value);
            else        line += value;
        } else {
            appendKeptToken(line, token);
        }
    }
    out.text     = line.c_str();
    out.length   = line.size();
    out.expanded = true;
}

void debugPrintf(const char* format, ...) {
    if (format == nullptr) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    consoleDebugLog(text);
}
