#pragma once
// The store screens: the bundle list, the booster list, the boost and VIP
// panel, the rotating promotions and the unlock and inspect dialogs.
//
// The screens are menu scripts; the code behind them runs as sub-commands
// of "varn" (game/match/varnCommand.h) and answers only with symbols, menu
// refreshes and queued "loadmenu" lines. Everything is recomputed on each
// call from the wallet and catalogue state (game/online/wallet.h); nothing
// is kept here. The promo rotation keeps its place only in "CurrentPromo".
//
// Bundle list (`BundleUI`): up to ten bundles that are active, not owned
// and allowed by their prerequisite ("NA" or empty: always; "!X": while
// bundle X is not owned; "X": while bundle X is owned), as "BundleName%d"
// with "BundleHidden%d" "0"; the rest of the ten rows hidden;
// "BundlesEmpty" and "UBundlesYOffset" ((10 - rows) x 45, 405 for none).
//
// Booster list (`BoostUI`): rows 0 to 9 from the boost offers:
// "BoostName%d", "BoostIcon%d", "BoostCost%d", "BoostDuration%d" (" 3 Days",
// " 1 Win") and "BoosterHidden%d".
//
// The dialogs. A boost row, a bundle (by name, or by its row of the bundle
// list) and a priced store item (a loadout slot "LL3".."LL8", the faction
// tag) each fill the one set of unlock-dialog symbols and queue
// "loadmenu UnlockDialog.txt" (a bundle's inspect view "InspectDialog.txt").
// The dialog's buttons buy through the "_UnlockMode" and "_CustomExecSlot"
// symbols set here; a boost's dialog also gets its booster row's name and
// duration texts ("_UnlockBoostName", "_UnlockBoostDuration", empty for the
// others). A row outside its list, a bundle that is not in the
// store and an item without a price or already owned change nothing.
// Names from the store answer reach the symbols by direct call; no line
// here carries one.
//
// Sales are in hundredths of a percent: cash loses sale / 10000 of itself;
// an item's diamond price the same, rounded down to a multiple of 5 and
// never below 5 (the wallet's `applySaleDiscount`). Kudos never change.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

void BundleUI();
void BoostUI();

// The boost panel's lines of one boost ("Kudos", "XP"): "Boost<name>Duration"
// and "Boost<name>Shown" for `winsLeft` wins and an expiry (seconds since
// 1970) seen at `now`. An expired boost without wins keeps its old
// duration text and is not shown.
void boostDurationText(const char* name, int32_t winsLeft, int64_t expiry, int64_t now);

// The first-win boost, both boosts, the pending diamonds and the VIP
// status, at the time `now`.
void initBoostInfo(int64_t now);

// Whether a promo may be shown now: not when it is in `disabled` (any
// case), otherwise by what the player owns.
bool isPromoShown(const char* promo, const std::vector<std::string>& disabled);
// Moves "CurrentPromo" by `step` (+1, -1; 0 back to the first) among the
// shown names of "Promos" and publishes the others in "DisabledPromos".
void stepPromo(int step, const std::vector<std::string>& disabled);

// The second skin of the new-skins promotion, next to "Warthog_Pirate".
constexpr const char* kNewSkinItems[2] = {"Warthog_Pirate", "Warthog_Neon"};

// The unlock dialog of a priced store item: its key, the custom object
// the buttons buy it as ("misc", "rebuy") and the title key. False (and
// nothing changed) when it has no price or is owned.
bool showGenericUnlock(const char* itemKey, const char* customObject, const char* titleKey);
