#pragma once
// The game's own console command, "varn".
//
// Menus, level scripts, state controllers and the backend's answers reach
// the game logic that has no command of its own through the sub-commands
// of "varn": match set-up and match state, creeps and survival waves, the
// match modifiers, toggles, account and input checks, rooms and lobby,
// store dialogs, presets, the army and the faction name.
//
//   varn <sub-command> [arguments...]
//
// Token 1 is the sub-command, any case. Each sub-command has a token count
// (counting "varn" and the sub-command): an exact count or a minimum, and
// some have further counts per word ("commandPointMod ... incToMax" needs
// exactly 6). A line whose count does not fit, an unknown sub-command and a
// line with fewer than 2 tokens are reported as an unknown argument and
// change nothing. Sub-commands that look up a slot, a menu item, a symbol
// or a bundle do nothing when it is not there.
//
// Text that came from peers or the backend (player names, friends' names)
// is never formatted into a console line: it goes to the service by a
// direct call (game/frontend/varnFrontEndServices.h), one argument exactly
// as received. The army slots are written the same way (the "savedSet"
// step of the "sym" command done directly: the old value is kept in
// "<name>__r" for "sym restore"). Lines this command queues or runs carry
// only numbers and names of its own; a menu item name it passes on (the
// dragged unit of "dragDrop") must be a plain name of letters, digits and
// "_.-:", which stays one token and expands to nothing; any other text is
// not passed on at all.
//
// The log-in password ("OstrelPassword") is a secret symbol
// (util/tavoSymbol.h): it lives in memory only, is never persisted,
// journalled into a replay or printed.
//
// State of the command object: the two slots of the host team swap (-1
// until chosen; "hostTeamSwapInit" clears both) and the dynamic promo list
// ("setDPromo", "addDPromo") that the promo stepping reads.
//
// The command is registered by a static initialiser under "varn" and is not
// bound to the level. Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"

class CConsoleArgs;

constexpr int kLatestKnownVersion = 16891;   // "latest": newer versions are an update
constexpr int kArmySlotCount      = 8;
constexpr int kPresetCount        = 8;
constexpr int kDiamondOfferSlots  = 6;

class CVarnCommand : public CCommand {
public:
    int                      hostSwapFirst  = -1;
    int                      hostSwapSecond = -1;
    std::vector<std::string> dynamicPromos;

    void Execute(CConsoleArgs& args) override;

    // Front-end operations (their work belongs to the front-end:
    // game/frontend/varnOperations.h and storeScreens.h).
    void StatsScrollUpdate(const char* list, int position);
    void GamePlayUpdate();
    void CheckTutorial();
    void GenHistoryColors();
    void InitBundlesPriceSymbols();
    void InitBoostPriceSymbols();
    void InitBoostInfo();
    void BuyBoost(int index);
    void SavePreset(int index);
    void LoadPreset(int index);
    void SaveArmyPresetUnits(int index);
    void LoadArmyPresetUnits(int index);           // refreshes the previews
    void UpdateAllStats();
    // False: no such bundle, or a bundle owned for good asked for in buy
    // mode (it may still be inspected).
    bool ShowBundleDialog(const char* bundleName, bool buy);
    bool ShowBundleDialogAt(int index, bool buy);              // false: no such bundle
    void AddLaunchHistory(const char* mode, const char* map, const char* players);
    void PromoteLaunchHistory(const char* mode, const char* map, const char* players);
    void StepPromo(int step);                      // +1 next, -1 previous, 0 back to the first
    void BuyLoadoutSlot(int slot);
    void BuyNextLoadoutSlot();
    void BuyFactionTag();

    // Back to the start state (tests).
    void Reset();

    // A menu drop: the dragged item's drag source onto the target's drag
    // target. The menus call it directly with both texts as they are
    // (they may hold other players' names), never through a console line.
    void DragDrop(const char* dragged, const char* target);

private:
    void HostTeamSwap(int slot);
    void AiFortifySetup(int team);
};

// The registered instance.
CVarnCommand& varnCommand();
