// What the network registers with the console at start-up, statically:
// the "if" conditions that ask it (util/tavoIfCommand.h: the backend's
// log-in state, the local player's slot and spectating) and the local
// player's slot for the menu command scripts (util/tavoMenuCmd.h), and the
// command lead that the clocks read (core/tavoClock.h), each answered by the
// installed network client (net/tavoNetServices.h).

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoCondition.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "TavoEngine/util/tavoMenuCmd.h"

namespace {

// The backend log-in state words of 'if backend auth <op> <state>'; another
// word is reported and counts as "notauthorized".
const CKeywordTable& backendStateTable() {
    static const CKeywordTable table({
        {"pending",       kBackendAuthPending},
        {"authorized",    kBackendAuthAuthorized},
        {"notauthorized", kBackendAuthNotAuthorized},
        {"notavailable",  kBackendAuthNotAvailable},
    }, -1);
    return table;
}

// 'if backend auth op state': only "==" and "!=" compare the states.
bool backendHolds(const CConsoleArgs& args, int& consumed) {
    consumed = 5;
    if (!args.ArgIs(2, "auth")) {
        parserError(args, "unknown backend state: %s on 'if' command", args.Arg(2));
        return false;
    }
    const int op = parseCompareOp(args, 3);
    int state = backendStateTable().ValueOfName(args.Arg(4));
    if (state < 0) {
        args.UnknownArg(4);
        state = kBackendAuthNotAuthorized;
    }
    const bool equal = netServices().BackendAuthState() == state;
    if (op == kCompareEqual) return equal;
    if (op == kCompareNotEqual) return !equal;
    return false;
}

// 'if localvis slot': the slot is this client's local player.
bool localVisHolds(const CConsoleArgs& args, int& /*consumed*/) {
    return args.ArgInt(2) == netServices().LocalPlayerIndex();
}

bool spectatorHolds(const CConsoleArgs&, int&)    { return netServices().IsSpectating(); }
bool notSpectatorHolds(const CConsoleArgs&, int&) { return !netServices().IsSpectating(); }

CIfConditionRegistrar backendReg("backend", 5, backendHolds);
CIfConditionRegistrar localVisReg("localvis", 3, localVisHolds);
CIfConditionRegistrar spectatorReg("spectator", 2, spectatorHolds);
CIfConditionRegistrar notSpectatorReg("!spectator", 2, notSpectatorHolds);

struct SInstaller {
    SInstaller() {
        setMenuCmdLocalSlot([] { return netServices().LocalPlayerIndex(); });
        setClockNetAccess({[] { return netServices().CommandDelay(); }});
    }
} g_installer;

}  // namespace
