// The "if" conditions that ask the online services: the front end's idle
// state (match-making), the wallet and store, and quests
// (util/tavoIfCommand.h). Registered statically, at start-up.

#include <algorithm>

#include "TavoEngine/app/tavoEngineApp.h"
#include "game/online/netClient.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "game/online/matching.h"
#include "game/online/wallet.h"

namespace {

// 'if frontEndIdle': no game-server connection, no match-making group, no
// match.
bool frontEndIdleHolds(const CConsoleArgs&, int&) {
    // The app pointer may be null; that counts as not being in a match, so the connection and the
    // group then decide alone.
    const CGameAppBase* app = getGameApp();
    return !netIsConnected() && !inMatchmakingGroup() && !(app != nullptr && app->IsInMatch());
}

// The wallet and bundle tests take one name, token 2. Each locked and unlocked pair negates the
// same query, so for one answer exactly one of the two holds.
bool walletLockedHolds(const CConsoleArgs& args, int&)   { return !isItemUnlockedByName(args.Arg(2)); }
bool walletUnlockedHolds(const CConsoleArgs& args, int&) { return isItemUnlockedByName(args.Arg(2)); }
bool bundleLockedHolds(const CConsoleArgs& args, int&)   { return !isBundleUnlockedByName(args.Arg(2)); }
bool bundleUnlockedHolds(const CConsoleArgs& args, int&) { return isBundleUnlockedByName(args.Arg(2)); }
bool bundleDirectHolds(const CConsoleArgs& args, int&)   { return isBundleBought(args.Arg(2)); }
bool bundleRebuyHolds(const CConsoleArgs& args, int&)    { return isBundleRebuyUnlocked(args.Arg(2)); }

// 'if bundlesAllLocked n name...' / 'if bundlesAnyUnlocked n name...': the
// names are tokens 3 .. n + 2; those beyond the line are simply absent. A
// negative count reads as 0, so the command never starts before the names.
bool anyBundleUnlocked(const CConsoleArgs& args, int& consumed) {
    // The upper clamp keeps n + 3 from overflowing when a script gives a huge count.
    const int n = std::min(std::max(args.ArgInt(2), 0), CConsoleArgs::kMaxTokens);
    // Set from the count alone, before the scan, so an early match does not move the start of the
    // command. In "if bundlesAnyUnlocked 2 A B cmd", n is 2 and consumed is 5: the names are
    // tokens 3 and 4, the command is token 5.
    consumed = n + 3;
    bool any = false;
    // Stops at the first unlocked bundle, since one settles both conditions.
    for (int i = 3; i < n + 3 && i < args.tokenCount && !any; ++i)
        any = isBundleUnlockedByName(args.Arg(i));
    return any;
}

// With a count of 0 there is nothing to find, so bundlesAllLocked holds and bundlesAnyUnlocked
// does not.
bool bundlesAllLockedHolds(const CConsoleArgs& args, int& consumed)   { return !anyBundleUnlocked(args, consumed); }
bool bundlesAnyUnlockedHolds(const CConsoleArgs& args, int& consumed) { return anyBundleUnlocked(args, consumed); }

bool vip() { return isSilverVip() || isGoldVip(); }
// Either of the two bundles is enough.
bool primeUnlocked() {
    return isBundleUnlockedByName("PrimeBundle") || isBundleUnlockedByName("PrimeBundleA");
}

bool notVipHolds(const CConsoleArgs&, int&)   { return !vip(); }
bool vipHolds(const CConsoleArgs&, int&)      { return vip(); }
bool notPrimeHolds(const CConsoleArgs&, int&) { return !primeUnlocked(); }
bool primeHolds(const CConsoleArgs&, int&)    { return primeUnlocked(); }

// Not the exact opposite of doneQuest: this one needs kQuestOpen, so a state that is neither open,
// completed nor redeemed fails both conditions.
bool notDoneQuestHolds(const CConsoleArgs& args, int&) { return questState(args.Arg(2)) == kQuestOpen; }
bool doneQuestHolds(const CConsoleArgs& args, int&) {
    const int state = questState(args.Arg(2));
    return state == kQuestCompleted || state == kQuestRedeemed;
}

// The number matches the tokens ahead of the command: 2 for "if" and the condition's name, 3 with
// one argument. The two list conditions also register 3 and report their real length through
// consumed.
CIfConditionRegistrar frontEndIdleReg("frontEndIdle", 2, frontEndIdleHolds);
CIfConditionRegistrar walletLockedReg("walletLocked", 3, walletLockedHolds);
CIfConditionRegistrar walletUnlockedReg("walletUnlocked", 3, walletUnlockedHolds);
CIfConditionRegistrar bundleLockedReg("bundleLocked", 3, bundleLockedHolds);
CIfConditionRegistrar bundlesAllLockedReg("bundlesAllLocked", 3, bundlesAllLockedHolds);
CIfConditionRegistrar bundleUnlockedReg("bundleUnlocked", 3, bundleUnlockedHolds);
CIfConditionRegistrar bundlesAnyUnlockedReg("bundlesAnyUnlocked", 3, bundlesAnyUnlockedHolds);
CIfConditionRegistrar bundleDirectReg("bundleUnlockedDirect", 3, bundleDirectHolds);
CIfConditionRegistrar bundleRebuyReg("bundleUnlockedRebuyable", 3, bundleRebuyHolds);
// The "!" is part of the registered name, so each negated form needs its own entry and function.
CIfConditionRegistrar notVipReg("!vip", 2, notVipHolds);
CIfConditionRegistrar vipReg("vip", 2, vipHolds);
CIfConditionRegistrar notPrimeReg("!quorvelPrime", 2, notPrimeHolds);
CIfConditionRegistrar primeReg("quorvelPrime", 2, primeHolds);
CIfConditionRegistrar notDoneQuestReg("!doneQuest", 3, notDoneQuestHolds);
CIfConditionRegistrar doneQuestReg("doneQuest", 3, doneQuestHolds);

}  // namespace
