// The "sym" command: the scripts' way to write symbols.
//
//   sym <sub-command> <name> [arguments...]
//
// Sub-commands set, clear, count, toggle, pick at random, build names, save
// and restore, compare into "_menucond" and edit list-valued symbols ("op").
// Token 1 is the sub-command (any case), looked up in the command's own
// keyword table, whose values follow the order of the table below. A
// sub-command whose token count is not met does nothing; an unknown one is
// reported with `UnknownArg`, a failed "op" with a parser report.
//
// Rules of this implementation beyond the plain table:
//   - "setIRand" with a bound of 0 does nothing (there is no number to
//     pick); a negative bound picks from 0 to its magnitude minus one;
//   - "op ... cycle" on an empty list does nothing;
//   - "initNSet" and "setNSet" create at most kSymMaxNSet symbols, so one
//     line cannot fill the memory with symbols that are never deleted;
//   - integer arithmetic ("inc", "modInt", "multToInt") saturates at the
//     ends of the 32-bit range instead of overflowing;
//   - a secret symbol's value (tavoSymbol.h) is never copied into an
//     ordinary symbol or to the clipboard: "setFrom", "savedSet", "cTrim",
//     "copyToClipBoard" and the copying list operations leave it alone.
//
// The command is registered from a static initialiser under "sym". Lines
// from remote origins reach it only through their allow-lists (the backend
// legitimately sends symbol sets), and then only "set", "setNSet" and
// "initNSet" run, whatever a list says. A remote line never writes a
// protected symbol (`symIsProtected`: the secrets, the log-in and the
// addresses the program opens) nor one its origin's symbol list leaves out
// (`consoleOriginMaySetSymbol`: a game server sets only the room's
// settings and the players' names and ready flags), and what it stores is
// a peer's value
// (`symSetPeerValue`: cleaned, and expanded later as one token). Every
// refusal leaves a debug-log line.

#include <cstdint>
#include <cstring>
#include <string>
#include <strings.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/core/tavoLocalRandom.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

constexpr int kSymMaxNSet = 4096;

enum ESymSub : int32_t {
    kSubSet, kSubSetZero, kSubSetOne, kSubSetl, kSubSetc, kSubSetFrom, kSubSetPair, kSubSetRand,
    kSubSetIRand, kSubSetMKPad, kSubClear, kSubAppend, kSubAdd, kSubInc, kSubToggle, kSubChop,
    kSubSetIfMenuCond, kSubSetConcat2, kSubInit, kSubInitNSet, kSubSetNSet, kSubCheck, kSubNcheck,
    kSubCheckConcat2, kSubList, kSubOp, kSubModInt, kSubMultToInt, kSubDumpAll, kSubSetIfTrue,
    kSubCopyToClipBoard, kSubSavedSet, kSubRestore, kSubCTrim,
    kSubUnknown = -1,
};

int32_t clampToInt(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// The value of a symbol, or "" when it is missing, cut to at most max characters.
std::string valueOr(const char* name, size_t max = std::string::npos) {
    std::string v;
    symGet(name, v);
    if (v.size() > max) v.resize(max);
    return v;
}

// A secret's value may only go into another secret.
bool mayCopy(const char* from, const char* to) { return !symIsSecret(from) || symIsSecret(to); }

void setMenuCond(bool on) { symSet("_menucond", on ? "1" : "0"); }

void check(const std::string& name, const char* expected) {
    const char* v = symGetPtr(name.c_str());
    setMenuCond(v && std::strcmp(v, expected) == 0);
}

// "sym op <name> <operation> [arguments]": list operations on a symbol whose
// value is a list (blanks and commas separate, quotes group). False when
// the operation failed.
bool listOperation(const CConsoleArgs& a) {
    const char* name = a.Arg(2);
    std::string value;
    if (!symGet(name, value)) return false;
    CConsoleArgs list(value);
    const int count = list.tokenCount;
    const int n = a.tokenCount;

    if (a.ArgIs(3, "firstToBack")) {
        std::string out;
        for (int i = 1; i <= count; ++i) {
            if (i > 1) out += ' ';
            out += list.Arg(i % count);
        }
        symSetStr(name, out);
        return true;
    }
    if (a.ArgIs(3, "lastToFront")) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += ' ';
            out += list.Arg((i + count - 1) % count);
        }
        symSetStr(name, out);
        return true;
    }
    if (a.ArgIs(3, "copyFirst") && n >= 5) {
        if (!mayCopy(name, a.Arg(4))) return false;
        if (count > 0) symSet(a.Arg(4), list.Arg(0));
        return true;
    }
    if (a.ArgIs(3, "copyNth") && n >= 6) {
        if (!mayCopy(name, a.Arg(5))) return false;
        int i = a.ArgInt(4);
        if (i >= 0 && i < count) symSet(a.Arg(5), list.Arg(i));
        return true;
    }
    if (a.ArgIs(3, "cycle") && n >= 6) {
        const char* current = a.Arg(5);
        if (!mayCopy(name, current)) return false;
        if (count == 0) return true;   // no item to pick
        std::string cur = valueOr(current);
        int index = 0;
        for (int i = 0; i < count; ++i) {
            if (strcasecmp(cur.c_str(), list.Arg(i)) == 0) {
                index = i;
                break;
            }
        }
        int64_t next = static_cast<int64_t>(index) + a.ArgInt(4);
        if (next < 0)
            next = count - 1;
        else if (next >= count)
            next = 0;
        symSet(current, list.Arg(static_cast<int>(next)));
        return true;
    }
    a.UnknownArg(3);
    return false;
}

class CSymCommand : public CCommand {
public:
    CSymCommand() {
        static const char* const kWords[] = {
            "set",      "setZero",  "setOne",   "setl",         "setc",     "setFrom",         "setPair",
            "setRand",  "setIRand", "setMKPad", "clear",        "append",   "add",             "inc",
            "toggle",   "chop",     "setIfMenuCond", "setConcat2", "init",  "initNSet",        "setNSet",
            "check",    "ncheck",   "checkConcat2",  "list",     "op",       "modInt",          "multToInt",
            "dumpAll",  "setIfTrue", "copyToClipBoard", "savedSet", "restore", "cTrim",
        };
        keywords_.Reserve(static_cast<int>(sizeof kWords / sizeof kWords[0]));
        for (size_t i = 0; i < sizeof kWords / sizeof kWords[0]; ++i)
            keywords_.AddName(kWords[i], static_cast<int32_t>(i));
        keywords_.SetDefaultValue(kSubUnknown);
        consoleRegister(this, nameHashNoCaseConst("sym"), "sym",
                        "sym <sub-command> <name> [arguments]: set, test and edit symbols");
    }

    void Execute(CConsoleArgs& a) override;

private:
    CKeywordTable keywords_;
};

// A line of a remote origin: only the three setting sub-commands, never a
// protected name, and the value stored as a peer's.
void remoteSym(const CConsoleArgs& a, int32_t sub) {
    const int n = a.tokenCount;
    const char* origin = consoleOriginName(consoleCurrentOrigin());
    auto refuse = [&](const char* why, const char* what) {
        consoleDebugLogf("sym: refused %s '%s' from %s", why, what != nullptr ? what : "", origin);
    };
    auto store = [&](const char* name, const std::string& value) {
        if (symIsProtected(name)) {
            refuse("the protected symbol", name);
            return false;
        }
        if (!consoleOriginMaySetSymbol(consoleCurrentOrigin(), name)) {
            refuse("the symbol", name);
            return false;
        }
        symSetPeerValue(name, value.data(), value.size());
        return true;
    };
    switch (sub) {
    case kSubSet:
        if (n >= 3) store(a.Arg(2), a.JoinArgs(3));
        break;
    case kSubInitNSet:
    case kSubSetNSet: {
        if (n < (sub == kSubSetNSet ? 4 : 5)) break;
        int count = a.ArgInt(2);
        if (count > kSymMaxNSet) count = kSymMaxNSet;
        const std::string value = n >= 5 ? a.Arg(4) : "";
        for (int m = 0; m < count; ++m) {
            std::string each = std::string(a.Arg(3)) + std::to_string(m);
            if (sub == kSubSetNSet && each.size() > 63) each.resize(63);
            if (sub == kSubInitNSet && symExists(each.c_str())) continue;
            if (!store(each.c_str(), value)) break;
        }
        break;
    }
    default:
        refuse("the sub-command", a.Arg(1));
        break;
    }
}

void CSymCommand::Execute(CConsoleArgs& a) {
    const int n = a.tokenCount;
    if (n < 2) return;
    const char* name = a.Arg(2);   // null when there is no token 2

    const int32_t sub = keywords_.ValueOfName(a.Arg(1));
    if (consoleOriginIsRemote(consoleCurrentOrigin())) {
        remoteSym(a, sub);
        return;
    }
    switch (sub) {
    case kSubSet:
        if (n >= 3) symSetStr(name, a.JoinArgs(3));
        break;
    case kSubSetZero:
    case kSubSetOne:
    case kSubClear: {
        if (n < 3) break;
        const char* v = sub == kSubSetZero ? "0" : sub == kSubSetOne ? "1" : "";
        for (int i = 2; i < n; ++i) symSet(a.Arg(i), v);
        break;
    }
    case kSubSetl:
        if (n >= 4) symSetStr(name, a.GetRestFrom(3));
        break;
    case kSubSetc:
        if (n >= 4) {
            std::string v;
            for (int i = 3; i < n; ++i) v += a.Arg(i);
            symSetStr(name, v);
        }
        break;
    case kSubSetFrom:
        if (n == 4 && mayCopy(a.Arg(3), name)) {
            std::string v;
            if (symGet(a.Arg(3), v)) symSetStr(name, v);
        }
        break;
    case kSubSetPair:
        if (n >= 4)
            for (int i = 2; i + 1 < n; i += 2) symSet(a.Arg(i), a.Arg(i + 1));
        break;
    case kSubSetRand:
        if (n >= 4) {
            int pick = (n == 4) ? 3 : 3 + mwcRand() % (n - 3);
            symSet(name, a.Arg(pick));
        }
        break;
    case kSubSetIRand:
        if (n >= 4) {
            int64_t bound = a.ArgInt(3);
            if (bound < 0) bound = -bound;
            if (bound == 0) break;   // no number to pick
            symSetInt(name, static_cast<int>(static_cast<int64_t>(mwcRand()) % bound));
        }
        break;
    case kSubSetMKPad:
        // "InputMK" mirrors the input layer's flag: mouse and keyboard are
        // the active input (the default on this platform when it is unset).
        if (n >= 5) symSet(name, symIsTrue("InputMK") ? a.Arg(3) : a.Arg(4));
        break;
    case kSubAppend:
        if (n >= 4) symSetStr(name, valueOr(name) + a.Arg(3));
        break;
    case kSubAdd:
        if (n >= 4 && symExists(name)) symSetFloat(name, symGetFloat(name) + a.ArgFloat(3));
        break;
    case kSubInc:
        if (n >= 3 && symExists(name))
            symSetInt(name, clampToInt(static_cast<int64_t>(symGetInt(name)) + (n >= 4 ? a.ArgInt(3) : 1)));
        break;
    case kSubToggle:
        if (n >= 3 && symExists(name)) symSet(name, textToBool(symGetPtr(name)) ? "0" : "1");
        break;
    case kSubChop:
        if (n >= 4 && symExists(name)) {
            std::string v = valueOr(name, 255);
            int cut = a.ArgInt(3);
            if (cut > 0) v.resize(v.size() > static_cast<size_t>(cut) ? v.size() - static_cast<size_t>(cut) : 0);
            symSetStr(name, v);
        }
        break;
    case kSubSetIfMenuCond:
        if (n >= 4) {
            const char* cond = symGetPtr("_menucond");
            if (cond && cond[0] == '1') symSetStr(name, a.JoinArgs(3));
        }
        break;
    case kSubSetConcat2:
        if (n >= 5) symSetStr((std::string(name) + a.Arg(3)).c_str(), a.JoinArgs(4));
        break;
    case kSubInit:
        if (n >= 3 && !symExists(name)) symSet(name, n >= 4 ? a.Arg(3) : "");
        break;
    case kSubInitNSet:
        if (n >= 5) {
            int count = a.ArgInt(2);
            if (count > kSymMaxNSet) count = kSymMaxNSet;
            for (int m = 0; m < count; ++m) {
                std::string each = std::string(a.Arg(3)) + std::to_string(m);
                if (!symExists(each.c_str())) symSet(each.c_str(), a.Arg(4));
            }
        }
        break;
    case kSubSetNSet:
        if (n >= 4) {
            int count = a.ArgInt(2);
            if (count > kSymMaxNSet) count = kSymMaxNSet;
            for (int m = 0; m < count; ++m) {
                std::string each = std::string(a.Arg(3)) + std::to_string(m);
                if (each.size() > 63) each.resize(63);
                symSet(each.c_str(), n >= 5 ? a.Arg(4) : "");
            }
        }
        break;
    case kSubCheck:
        if (n >= 4) check(name, a.Arg(3));
        break;
    case kSubNcheck:
        if (n >= 4) {
            const char* v = symGetPtr(name);
            setMenuCond(!(v && std::strcmp(v, a.Arg(3)) != 0));
        }
        break;
    case kSubCheckConcat2:
        if (n >= 5) check(std::string(name) + a.Arg(3), a.Arg(4));
        break;
    case kSubList:
        symPrint(n >= 3 ? name : nullptr);
        break;
    case kSubOp:
        if (n >= 4 && !listOperation(a)) parserError(a, "sym op failed [rawcmd: %s]", a.GetLine().c_str());
        break;
    case kSubModInt:
        if (n >= 4 && symExists(name)) {
            int64_t v = static_cast<int64_t>(symGetInt(name)) + a.ArgInt(3);
            if (n >= 5 && v < a.ArgInt(4)) v = a.ArgInt(4);
            if (n >= 6 && v > a.ArgInt(5)) v = a.ArgInt(5);
            symSetInt(name, clampToInt(v));
        }
        break;
    case kSubMultToInt:
        if (n >= 5) {
            float x = a.ArgFloat(3) * a.ArgFloat(4);
            if (n >= 6 && x < a.ArgFloat(5)) x = a.ArgFloat(5);
            if (n >= 7 && x > a.ArgFloat(6)) x = a.ArgFloat(6);
            int v = 0;
            if (x >= 2147483647.0f)
                v = INT32_MAX;
            else if (x <= -2147483648.0f)
                v = INT32_MIN;
            else if (x == x)
                v = static_cast<int>(x);   // toward zero
            symSetInt(name, v);
        }
        break;
    case kSubDumpAll:
        break;   // the symbol dump is switched off
    case kSubSetIfTrue:
        if (n >= 6 && symExists(name)) {
            std::string v = valueOr(name, 15);
            symSet(a.Arg(5), textToBool(v.c_str()) ? a.Arg(3) : a.Arg(4));
        }
        break;
    case kSubCopyToClipBoard:
        if (n >= 3 && symExists(name) && !symIsSecret(name)) {
            std::string v = valueOr(name);
            clipboardSetText(v.c_str(), v.size());
        }
        break;
    case kSubSavedSet:
        if (n == 4) {
            std::string backup = std::string(name) + "__r";
            if (mayCopy(name, backup.c_str())) symSetStr(backup.c_str(), valueOr(name, 127));
            symSet(name, a.Arg(3));
        }
        break;
    case kSubRestore:
        for (int i = 2; i < n; ++i) {
            std::string backup = std::string(a.Arg(i)) + "__r";
            symSetStr(a.Arg(i), valueOr(backup.c_str(), 127));
        }
        break;
    case kSubCTrim:
        if (n == 5 && mayCopy(name, a.Arg(4))) {
            std::string v = valueOr(name, 127);
            const char c = a.Arg(3)[0];
            if (c) {
                size_t last = v.rfind(c);
                if (last != std::string::npos) v.resize(last);
            }
            symSetStr(a.Arg(4), v);
        }
        break;
    default:
        a.UnknownArg(1);
        break;
    }
}

CSymCommand gSymCommand;

}  // namespace
