#include "game/online/walletCommand.h"

#include <string>

#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/wallet.h"

void CWalletCommand::Execute(CConsoleArgs& args) {
    if (!args.HasArgs(2)) return;
    if (args.ArgIs(1, "experience") && args.HasArgs(3)) {
        storeState().experience = args.ArgInt(2);
        symSetInt("P_Experience", storeState().experience);
        consoleQueue("varn updatexp");
        return;
    }
    if (args.ArgIs(1, "gameCompleted")) {
        const std::string text = args.GetRestFrom(2);
        readMatchRewards(text.data(), text.size());
        return;
    }
    args.UnknownArg(1, "wallet command unknown arg 1");
}

namespace {
CWalletCommand    theWalletCommand;
CConsoleRegistrar walletRegistrar(theWalletCommand, "wallet", "wallet <sub-command> [arguments]");
}  // namespace

CWalletCommand& walletCommand() { return theWalletCommand; }

void purchaseItemWithKudos(const char*, int) {}
void purchaseItemWithDiamonds(const char*, int, int) {}
void purchaseItemWithCash(const char*, int) {}
void requestPurchaseData(const char*, int, const char*) {}
void onPurchaseDataAnswer(const char*, size_t) {}
void reportUnlockSuccess(const char*) {}
void reportUnlockFailure(const char*, int) {}
void confirmCashPurchase() {}
void walletUnlockItemsDone() {}
bool redeemQuestIfCompleted(const char*) { return false; }
void walletRequestPrices() {}
void onPricesAnswer(const char*, size_t) {}
void walletCommandResetForTest() { theWalletCommand.ResetForTest(); }
