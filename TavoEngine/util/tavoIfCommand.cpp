#include "TavoEngine/util/tavoIfCommand.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoCondition.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/core/tavoLockstepRandom.h"

namespace {

// The conditions, in the order of their values (`kConditionWords` below
// lists their words in the same order).
enum EIfCondition : int {
    kIfSym, kIfBackend, kIfChance, kIfSsVis, kIfLocalVis, kIfLocalId, kIfSpectatorOrLocalId,
    kIfMap, kIfChallengeMap, kIfNotChallengeMap, kIfNotTickMult, kIfTickMult, kIfMenuLoaded,
    kIfNotMenuLoaded, kIfMapLoaded, kIfNotMapLoaded, kIfUsingMouse, kIfUsingPad,
    kIfGameValidation, kIfNoFocus, kIfRetail, kIfNotRetail, kIfBackendEnabled, kIfNetGame,
    kIfNotNetGame, kIfPlayers, kIfPlayerAlive, kIfTeamAlive, kIfInputBinding, kIfPaused,
    kIfNotPaused, kIfInputNext, kIfNacl, kIfNotNacl, kIfNaclOld, kIfAndroid, kIfNotAndroid,
    kIfSteam, kIfNotSteam, kIfKestoria, kIfNotKestoria, kIfPlimo, kIfNotPlimo,
    kIfOstrelPayment, kIfNotOstrelPayment, kIfSpectator, kIfNotSpectator, kIfReplay,
    kIfNotReplay, kIfGameOver, kIfNotGameOver, kIfFrontEndIdle, kIfWalletLocked,
    kIfWalletUnlocked, kIfBundleLocked, kIfBundlesAllLocked, kIfBundleUnlocked,
    kIfBundlesAnyUnlocked, kIfBundleUnlockedDirect, kIfBundleUnlockedRebuyable, kIfNotVip,
    kIfVip, kIfNotQuorvelPrime, kIfQuorvelPrime, kIfNotDoneQuest, kIfDoneQuest,
};
static_assert(kIfDoneQuest + 1 == kIfConditionCount, "every condition has its value");

// The condition words in the order of their values, with the number of
// tokens a line must have for the condition to be asked: its own argument
// tokens, and for those that guard a command by a name or slot one more.
struct IfConditionWord {
    const char* word;
    int         need;
};

const IfConditionWord kConditionWords[kIfConditionCount] = {
    {"sym", 5},                  {"backend", 5},               {"chance", 3},
    {"ssvis", 3},                {"localvis", 3},              {"localId", 4},
    {"spectatorOrlocalId", 4},   {"map", 4},                   {"challengemap", 2},
    {"!challengemap", 2},        {"!tickmult", 2},             {"tickmult", 2},
    {"menuLoaded", 3},           {"!menuLoaded", 3},           {"maploaded", 2},
    {"!maploaded", 2},           {"usingMouse", 2},            {"usingPad", 2},
    {"gameValidation", 3},       {"noFocus", 2},               {"retail", 2},
    {"!retail", 2},              {"backendEnabled", 2},        {"netgame", 2},
    {"!netgame", 2},             {"players", 4},               {"playerAlive", 4},
    {"teamAlive", 4},            {"inputBinding", 4},          {"paused", 2},
    {"notPaused", 2},            {"inputnext", 2},             {"nacl", 2},
    {"!nacl", 2},                {"naclOld", 2},               {"android", 2},
    {"!android", 2},             {"steam", 2},                 {"!steam", 2},
    {"kestoria", 2},             {"!kestoria", 2},             {"plimo", 2},
    {"!plimo", 2},               {"ostrelPayment", 2},         {"!ostrelPayment", 2},
    {"spectator", 2},            {"!spectator", 2},            {"replay", 2},
    {"!replay", 2},              {"gameover", 2},              {"!gameover", 2},
    {"frontEndIdle", 2},         {"walletLocked", 4},          {"walletUnlocked", 4},
    {"bundleLocked", 4},         {"bundlesAllLocked", 5},      {"bundleUnlocked", 4},
    {"bundlesAnyUnlocked", 5},   {"bundleUnlockedDirect", 4},  {"bundleUnlockedRebuyable", 4},
    {"!vip", 2},                 {"vip", 2},                   {"!quorvelPrime", 2},
    {"quorvelPrime", 2},         {"!doneQuest", 4},            {"doneQuest", 4},
};

const CKeywordTable& conditionTable() {
    static const CKeywordTable table = [] {
        CKeywordTable t;
        t.SetDefaultValue(-1);
        t.Reserve(kIfConditionCount);
        for (int i = 0; i < kIfConditionCount; ++i) t.AddName(kConditionWords[i].word, i);
        return t;
    }();
    return table;
}

// The conditions that ask a service above the console: the module that
// owns the service registers their tests. The engine's own subsystems
// answer the network's (net/tavoNetRegistrations.cpp), the session's
// (world/tavoWorldRegistrations.cpp), the input layer's
// (input/tavoInputRegistrations.cpp) and the menus'
// (menus/tavoMenuRegistrations.cpp); the game answers the rest.
bool answeredByOwner(int cond) {
    switch (cond) {
    case kIfBackend:      case kIfLocalVis:        case kIfUsingMouse:
    case kIfUsingPad:     case kIfNoFocus:         case kIfNetGame:
    case kIfNotNetGame:   case kIfInputBinding:    case kIfSpectator:
    case kIfNotSpectator:
    case kIfSsVis:        case kIfLocalId:         case kIfSpectatorOrLocalId:
    case kIfChallengeMap: case kIfNotChallengeMap: case kIfInputNext:
    case kIfReplay:       case kIfNotReplay:       case kIfFrontEndIdle:
        return true;
    default:
        return cond >= kIfWalletLocked && cond <= kIfDoneQuest;
    }
}

struct RegisteredCondition {
    IfConditionTest test     = nullptr;
    int             consumed = 2;
};

RegisteredCondition& registered(int cond) {
    static RegisteredCondition table[kIfConditionCount];
    return table[cond];
}

// The outcome of one condition.
struct IfCheck {
    bool holds    = false;
    int  consumed = 2;       // tokens taken, counting "if" and the condition word
    bool silent   = false;   // a failure does nothing at all
    bool answered = true;    // false: a game condition that no module answers
};

// Engine values when no application is registered: the constructor's.
int   pauseLevel() { return getGameApp() != nullptr ? getGameApp()->pauseLevel : 0; }
float tickSpeed()  { return getGameApp() != nullptr ? getGameApp()->speed : 1.0f; }

// Only "==" and "!=" are accepted where a condition compares identities.
bool equalityHolds(int op, bool equal) {
    if (op == kCompareEqual) return equal;
    if (op == kCompareNotEqual) return !equal;
    return false;
}

// 'if sym name op operand': `DoIfSymCheck` from token 2, with its own
// report for a missing symbol.
void symCondition(const CConsoleArgs& args, IfCheck& check) {
    check.consumed = 5;
    const char* name = args.Arg(2);
    if (!symExists(name)) {
        parserError(args, "unknown console symbol: %s on 'if sym' command", name);
        return;
    }
    int consumed = 3;
    check.holds    = DoIfSymCheck(args, 2, consumed);
    check.consumed = 2 + consumed;
}

// A condition that its owning module answers, through its registered test.
void askOwner(int cond, const CConsoleArgs& args, IfCheck& check) {
    const RegisteredCondition& r = registered(cond);
    if (r.test == nullptr) {
        check.answered = false;
        return;
    }
    check.consumed = r.consumed;
    check.holds    = r.test(args, check.consumed);
}

// Evaluates the condition of the value cond on a line that has the tokens
// the condition needs.
IfCheck evaluate(int cond, const CConsoleArgs& args) {
    IfCheck       check;
    CGameAppBase* app = getGameApp();
    auto fixed = [&check](int consumed, bool holds) {
        check.consumed = consumed;
        check.holds    = holds;
    };
    switch (cond) {
    case kIfSym:      symCondition(args, check); break;
    case kIfBackend:  askOwner(cond, args, check); break;
    case kIfChance:
        fixed(3, lockstepRandom() % 100 < args.ArgInt(2));
        check.silent = true;
        break;
    case kIfSsVis:
        askOwner(cond, args, check);
        check.silent = true;
        break;
    case kIfLocalVis:
        askOwner(cond, args, check);
        check.silent = true;
        break;
    case kIfMap:
        fixed(4, equalityHolds(parseCompareOp(args, 2), getCurrentMapName() == args.Arg(3)));
        break;
    case kIfNotTickMult:     fixed(2, tickSpeed() <= 0.0f); break;
    case kIfTickMult:        fixed(2, tickSpeed() > 0.0f); break;
    case kIfMenuLoaded:      fixed(3, isMenuLoaded(args.Arg(2))); break;
    case kIfNotMenuLoaded:   fixed(3, !isMenuLoaded(args.Arg(2))); break;
    case kIfMapLoaded:       fixed(2, app != nullptr && app->IsInGame()); break;
    case kIfNotMapLoaded:    fixed(2, !(app != nullptr && app->IsInGame())); break;
    case kIfGameValidation:
        fixed(3, app != nullptr && app->CheckGameValidation(args.Arg(2)));
        break;
    case kIfPlayers: {
        const int op = parseCompareOp(args, 2);
        fixed(4, compareInts(app != nullptr ? app->PlayerCount() : 0, op, args.ArgInt(3)));
        break;
    }
    case kIfPlayerAlive:
        fixed(3, app != nullptr && app->IsPlayerInPlay(args.ArgInt(2)));
        break;
    case kIfTeamAlive:
        fixed(3, app != nullptr && app->IsPlayerFortressStanding(args.ArgInt(2)));
        break;
    case kIfPaused:          fixed(2, pauseLevel() > 0); break;
    case kIfNotPaused:       fixed(2, pauseLevel() <= 0); break;
    // Platform and store answers of this build.
    case kIfRetail:           case kIfBackendEnabled: case kIfNotNacl:  case kIfNotAndroid:
    case kIfNotSteam:         case kIfNotKestoria:    case kIfNotPlimo: case kIfOstrelPayment:
        fixed(2, true);
        break;
    case kIfNotRetail:        case kIfNacl:     case kIfNaclOld: case kIfAndroid:
    case kIfSteam:            case kIfKestoria: case kIfPlimo:   case kIfNotOstrelPayment:
        fixed(2, false);
        break;
    case kIfGameOver:        fixed(2, app != nullptr && app->IsMatchOverToo()); break;
    case kIfNotGameOver:     fixed(2, !(app != nullptr && app->IsMatchOverToo())); break;
    default:
        if (answeredByOwner(cond)) askOwner(cond, args, check);
        break;
    }
    return check;
}

// True when queueing the text with a remote origin would expand one of its
// tokens (every token but the command word that begins with '$' or '#').
bool wouldExpandAgain(const std::string& text) {
    CConsoleArgs tokens;
    tokens.bracketGroups = true;
    tokens.TokenizeString(text);
    for (int i = 1; i < tokens.tokenCount; ++i) {
        const char lead = tokens.Arg(i)[0];
        if (lead == '$' || lead == '#') return true;
    }
    return false;
}

// Runs or queues the command that starts at token start, for the target and
// with the origin of the "if" line.
void runCommand(const CConsoleArgs& args, int start, CBaseObject* target) {
    bool now = false;
    if (args.ArgIs(start, "runNow")) {
        now = true;
        ++start;
    }
    if (start >= args.tokenCount) {
        if (args.textFull)
            consoleDebugLogf("if: command of a cut line not found, not run");
        return;
    }
    if (start >= CConsoleArgs::kMaxColumns) {
        consoleDebugLogf("if: command starts at token %d, beyond the first %d; not run", start,
                         CConsoleArgs::kMaxColumns);
        return;
    }
    const std::string   command = args.GetRestFrom(start);
    const ConsoleOrigin origin  = consoleCurrentOrigin();
    const bool          remote  = consoleOriginIsRemote(origin);
    if (now) {
        if (remote)
            consoleExecuteExpanded(command.data(), command.size(), target, origin);
        else
            consoleExecute(command.c_str(), target, origin);
        return;
    }
    if (remote && wouldExpandAgain(command)) {
        consoleDebugLogf("if: refused to queue '%s' from %s: it would be expanded twice", args.Arg(start),
                         consoleOriginName(origin));
        return;
    }
    consoleQueueN(command.size(), command.data(), 0.0f, target, 0, origin);
}

void ifCommand(CConsoleArgs& args, CBaseObject* target) {
    if (args.tokenCount < 3) return;
    const int cond = conditionTable().ValueOfName(args.Arg(1));
    if (cond < 0) {
        args.UnknownArg(1, "ccmd.if");
        return;
    }
    if (args.tokenCount < kConditionWords[cond].need) return;
    const IfCheck check = evaluate(cond, args);
    if (!check.answered) {
        consoleDebugLogf("if: no service answers the condition %s", kConditionWords[cond].word);
        return;
    }

    // A line cut short by the token text limit has more behind its last token.
    const bool follows = args.tokenCount > check.consumed || args.textFull;
    if (check.holds) {
        if (follows)
            runCommand(args, check.consumed, target);
        else
            symSet("_menucond", "1");
    } else if (!check.silent && !follows) {
        symSet("_menucond", "0");
    }
}

CConsoleRegistrar ifReg("if", ifCommand, false,
                        "if <condition> [args] [runNow] [command ...]: runs the command when the "
                        "condition holds; without a command sets _menucond to 1 or 0");

}  // namespace

int ifConditionOf(const char* keyword) {
    if (keyword == nullptr) return -1;
    return conditionTable().ValueOfName(keyword);
}

bool registerIfCondition(const char* word, int consumed, IfConditionTest test) {
    const int cond = ifConditionOf(word);
    if (cond < 0 || test == nullptr || !answeredByOwner(cond) || registered(cond).test != nullptr)
        return false;
    registered(cond) = {test, consumed};
    return true;
}

bool ifConditionAnswered(const char* word) {
    const int cond = ifConditionOf(word);
    return cond >= 0 && (!answeredByOwner(cond) || registered(cond).test != nullptr);
}
