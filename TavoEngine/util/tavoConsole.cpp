#include "TavoEngine/util/tavoConsole.h"

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "TavoEngine/core/tavoFatal.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

// Created on first use: the first registration happens during static
// initialisation, in whatever order the libraries' initialisers run. Never
// destroyed, so static command objects may still take themselves out of it
// at exit, whatever the order of destruction. Looked up by hash; walked
// only when a command object goes away, so its order never matters.
std::unordered_map<uint32_t, CConsoleEntry>& consoleMap() {
    static auto* map = new std::unordered_map<uint32_t, CConsoleEntry>();
    return *map;
}

// A line may run commands that run lines in turn (scripts, conditions,
// command objects calling back into the console). A script that runs itself
// would recurse until the stack is gone; past this depth the line is not run.
constexpr int kMaxExecuteDepth = 64;

int                 executeDepth  = 0;
ConsoleExecuteWatch executeWatch  = nullptr;
ConsoleOrigin currentOrigin = ConsoleOrigin::local;

// What running one line needs: the expansion and the tokenised line. Lines
// run lines, so there is one set per nesting depth (a line's record stays
// untouched while the lines it runs use the next set). The sets are kept
// for the whole run so that their buffers are allocated once, not per
// line; a record is given its default options before every use, so it
// reads a line exactly as a fresh one would.
struct SLineScratch {
    ConsoleExpansion expansion;
    CConsoleArgs     args;
};

SLineScratch& lineScratch(int depth) {
    static std::vector<std::unique_ptr<SLineScratch>> sets;
    const size_t index = depth < 0 ? 0u : static_cast<size_t>(depth);
    if (index >= sets.size()) sets.resize(index + 1);
    if (!sets[index]) sets[index] = std::make_unique<SLineScratch>();
    return *sets[index];
}

// Gives a reused record the state of a fresh one before it reads a line.
void freshRecord(CConsoleArgs& args) {
    args.Reset();
    std::memset(args.tokenColumn, 0, sizeof args.tokenColumn);
}

void addEntry(uint32_t nameHash, const CConsoleEntry& entry) {
    auto& map  = consoleMap();
    auto  iter = map.find(nameHash);
    if (!(iter == consoleMap().end()))
        fatalError("iter == consoleMap().end()", "tavoConsole", __LINE__, kHelpConsole,
                   "console command registered twice");
    map.emplace(nameHash, entry);
}

bool isSeparator(char c) { return c == ' ' || c == '\t' || c == '\n' || c == ','; }

// Expands one token. True with the replacement in value when the token is
// replaced; false when it is kept as it is. oneToken is set when the value
// is (or holds) a peer's value, which is written as one token.
bool expandToken(const char* token, bool queueMode, bool remote, std::string& value, bool& oneToken) {
    oneToken = false;
    const char lead = token[0];
    if (lead != '$' && lead != '#') return false;
    const bool doubled = (token[1] == lead);
    // Queueing leaves doubled forms for the execution of a local line; a
    // remote line has only this one expansion.
    if (queueMode && doubled && !remote) return false;
    std::string rest(token + (doubled ? 2 : 1));
    // symExpand changes only a text that begins with '$' or holds a pair of
    // '@' or '&'; most names have neither.
    if (rest[0] == '$' || rest.find_first_of("@&") != std::string::npos) symExpand(rest, false, &oneToken);
    if (lead == '#') {
        value.swap(rest);
        return true;
    }
    if (!symGet(rest.c_str(), value)) return false;
    // A secret never goes into a line, whatever its origin.
    if (symIsSecret(rest.c_str())) value = kSymMask;
    if (symIsOneToken(rest.c_str())) oneToken = true;
    return true;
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

// Runs a tokenised line (the record of the current depth). wordHash: the
// folding hash of the command word when the caller knows it, else null.
bool runTokens(CConsoleArgs& args, const uint32_t* wordHash, CBaseObject* target, ConsoleOrigin origin) {
    if (args.tokenCount == 0) return false;

    const char* word = skipBar(args.Arg(0));
    if (word[0] == '\0') return false;

    const bool remote = consoleOriginIsRemote(origin);
    if (remote && !consoleOriginPermits(origin, args)) {
        consoleDebugLogf("console: refused '%s' from %s", word, consoleOriginName(origin));
        return false;
    }
    const CConsoleEntry* entry = consoleFind(wordHash != nullptr ? *wordHash : nameHashNoCase(word));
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
    if (executeWatch != nullptr) executeWatch(args);
    invoke(*entry, args, target);
    --executeDepth;
    currentOrigin = savedOrigin;
    return true;
}

bool executeLine(const char* line, size_t length, CBaseObject* target, ConsoleOrigin origin, bool expand) {
    if (line == nullptr) return false;

    SLineScratch&     scratch   = lineScratch(executeDepth);
    ConsoleExpansion& expansion = scratch.expansion;
    if (expand) {
        consoleExpandLine(line, length, expansion, false, origin);
    } else {
        expansion.text   = line;
        expansion.length = length;
    }
    if (expansion.length == 0) return false;

    CConsoleArgs& args = scratch.args;
    freshRecord(args);
    args.bracketGroups = true;
    args.Tokenize(expansion.text, expansion.length);
    return runTokens(args, nullptr, target, origin);
}

// "echo" and "log": script lines that write nowhere. Both answer, so data
// that uses them runs quietly instead of naming an unknown command.
void quietCommand(CConsoleArgs&, CBaseObject*) {}

CConsoleRegistrar g_echoReg("echo", quietCommand, false, "echo <text>: does nothing");
CConsoleRegistrar g_logReg("log", quietCommand, false, "log <text>: does nothing");

}  // namespace

CCommand::~CCommand() {
    auto& map = consoleMap();
    for (auto iter = map.begin(); iter != map.end();) {
        if (iter->second.command == this)
            iter = map.erase(iter);
        else
            ++iter;
    }
}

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

void setConsoleExecuteWatch(ConsoleExecuteWatch watch) {
    executeWatch = watch;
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

CConsoleLine::CConsoleLine(const std::string& text) : text_(text) {
    const char*  bytes = text_.c_str();
    const size_t count = std::strlen(bytes);
    // Expansion would give the same bytes back (see consoleExpandLine).
    if (std::memchr(bytes, '$', count) != nullptr || std::memchr(bytes, '#', count) != nullptr) return;
    CConsoleArgs args;
    freshRecord(args);
    args.bracketGroups = true;
    args.Tokenize(bytes, count);
    // At a limit the record may hold bytes past those in use; such a line
    // is simply read anew every time.
    if (args.textFull || args.tokenCount >= CConsoleArgs::kMaxTokens) return;
    tokenText_.assign(args.tokenText, static_cast<size_t>(args.textUsed));
    tokenOffset_.assign(args.tokenOffset, args.tokenOffset + args.tokenCount);
    tokenColumn_.assign(args.tokenColumn, args.tokenColumn + CConsoleArgs::kMaxColumns);
    textUsed_ = args.textUsed;
    if (args.tokenCount > 0) {
        const char* word = skipBar(args.Arg(0));
        hasWord_  = word[0] != '\0';
        wordHash_ = hasWord_ ? nameHashNoCase(word) : 0;
    }
    parsed_ = true;
}

bool consoleExecuteLine(const CConsoleLine& line, CBaseObject* target, ConsoleOrigin origin) {
    if (!line.parsed_) return consoleExecute(line.text_.c_str(), target, origin);
    if (line.tokenOffset_.empty() || !line.hasWord_) return false;   // what running the text gives

    // The record a fresh read of the text would give.
    CConsoleArgs& args = lineScratch(executeDepth).args;
    freshRecord(args);
    args.bracketGroups = true;
    args.rawLine.assign(line.text_.c_str());
    std::memcpy(args.tokenText, line.tokenText_.data(), line.tokenText_.size());
    std::memcpy(args.tokenOffset, line.tokenOffset_.data(), line.tokenOffset_.size() * sizeof(int));
    std::memcpy(args.tokenColumn, line.tokenColumn_.data(), sizeof args.tokenColumn);
    args.tokenCount = static_cast<int>(line.tokenOffset_.size());
    args.textUsed   = line.textUsed_;
    return runTokens(args, &line.wordHash_, target, origin);
}

ConsoleOrigin consoleCurrentOrigin() { return currentOrigin; }

namespace {

// Lines whose text is shown as it came: "gmnr" (a game message never
// rewritten) and "gmsg" (chat the game server relays from other players, so
// a "$name" in it must not turn into this player's own symbol value).
// The JSON documents a line carries ("backend loadNewLoadouts <json>",
// "backend loadSettings <json>", a group member's set-up in "matching
// config <name> <json>"; words in any case): their text is data, which a
// rebuild from tokens would lose (quotes and commas), and a '$' or '#'
// inside a stored name is no reference.
bool isJsonDataLine(const char* bytes, size_t count) {
    static const char* const kDataLines[][2] = {
        {"backend", "loadNewLoadouts"}, {"backend", "loadSettings"}, {"matching", "config"}};
    const std::string_view line(bytes, count);
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) return false;
    for (const auto& data : kDataLines) {
        size_t at = start;
        const size_t command = std::strlen(data[0]);
        if (at + command + 1 > count || strncasecmp(bytes + at, data[0], command) != 0) continue;
        at += command;
        if (bytes[at] != ' ' && bytes[at] != '\t') continue;
        at = line.find_first_not_of(" \t", at);
        if (at == std::string_view::npos) continue;
        const size_t n = std::strlen(data[1]);
        if (at + n < count && strncasecmp(bytes + at, data[1], n) == 0 && (bytes[at + n] == ' ' || bytes[at + n] == '\t'))
            return true;
    }
    return false;
}

bool isVerbatimTextLine(const char* bytes, size_t count) {
    if (count > 5 && (std::memcmp(bytes, "gmnr", 4) == 0 || std::memcmp(bytes, "gmsg", 4) == 0)) return true;
    return isJsonDataLine(bytes, count);
}

}  // namespace

bool consoleLineNeedsExpansion(const char* bytes, size_t count) {
    if (bytes == nullptr) return false;
    for (size_t i = 0; i < count; ++i)
        if (bytes[i] == '#' || bytes[i] == '$' || bytes[i] == '@') return !isVerbatimTextLine(bytes, count);
    return false;
}

void consoleExpandLine(const char* bytes, size_t count, ConsoleExpansion& out, bool queueMode,
                       ConsoleOrigin origin) {
    out.text     = bytes;
    out.length   = bytes == nullptr ? 0 : count;
    out.expanded = false;
    out.rebuilt.clear();
    if (bytes == nullptr) return;
    // A line with neither '$' nor '#' (most lines) stays as it is, verbatim
    // or not: the cheap look goes first.
    if (std::memchr(bytes, '$', count) == nullptr && std::memchr(bytes, '#', count) == nullptr) return;
    if (isVerbatimTextLine(bytes, count)) return;

    // Expanding runs no line, so one record serves every expansion.
    static CConsoleArgs args;
    freshRecord(args);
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
        bool oneToken = false;
        if (!(remote && i == 0) && expandToken(token, queueMode, remote, value, oneToken)) {
            if (remote || oneToken) consoleAppendToken(line, value.data(), value.size());
            else                    line += value;
        } else {
            consoleAppendToken(line, token, std::strlen(token));
        }
    }
    out.text     = line.c_str();
    out.length   = line.size();
    out.expanded = true;
}

void consoleAppendToken(std::string& out, const char* text, size_t length) {
    bool quote    = (length == 0);
    bool brackets = false;
    bool dquote   = false;
    bool balanced = true;
    int  depth    = 0;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (isSeparator(c)) {
            quote = true;
        } else if (c == '"') {
            dquote = true;
        } else if (c == '[') {
            brackets = true;
            ++depth;
        } else if (c == ']') {
            brackets = true;
            if (--depth < 0) balanced = false;
        }
    }
    if (depth != 0) balanced = false;
    const bool comment = length >= 2 && text[0] == '/' && text[1] == '/';

    if (!dquote && balanced && !comment) {
        // The text can come back exactly: bare, or quoted when it holds a
        // separator or a bracket (a bare '[' would open a group).
        quote = quote || brackets;
        if (quote) out += '"';
        out.append(text, length);
        if (quote) out += '"';
        return;
    }
    // The tokenizer has no escapes. A double quote always ends a token, so
    // it becomes a single quote; brackets share the quote nesting, so
    // unbalanced ones would end the quote early or carry it past its end:
    // then every bracket becomes a parenthesis; a token that begins with
    // "//" is a comment even when quoted, so a blank goes in front.
    out += '"';
    if (comment) out += ' ';
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '"') c = '\'';
        else if (!balanced && c == '[') c = '(';
        else if (!balanced && c == ']') c = ')';
        out += c;
    }
    out += '"';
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
