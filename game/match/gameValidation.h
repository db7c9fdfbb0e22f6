#pragma once
// Menu conditions and the small utilities of the match.
//
// Menu files load an object only when all of its "+gameValidation"
// conditions hold. The game object answers them (its slot 70): first the
// engine's own conditions ("isNetGame", "notNetGame", "isFreeCam"), then
// the condition table below. The table maps each name (case-folded hash) to
// its number; a name that is not in it holds, so a misspelt condition never
// hides a menu object.
//
//   nacl android steam kestoria plimo   never hold; their "!" forms always do
//   survival, tutorial (and "!")         the game mode is (is not) 1 / 2
//   ctf (and "!ctf")                     "NetMode" is ctf (is not)
//   netgame, spectator, replay (and "!") a game-server connection exists, this
//                                        client spectates, a replay plays
//   ok_pN                                slot N exists                (N = 0..5)
//   watch_pN                             ... and is the watched player
//   watch_friend_pN                      ... and is on the watched player's side
//   watch_friend_pN_ex                   as watch_friend, not the watched player
//   watch_enemy_pN                       exists, not Survival, not on the watched
//                                        player's side
//   local_pN, !local_pN                  exists and is the local player; negated
//   friend_pN, enemy_pN                  as watch_friend / watch_enemy, seen from
//                                        the local player
//   creepdue_pN (N = 0..3)               the slot's fortress stands, its creeps
//                                        are below the creep limit and its next
//                                        wave is due
//   canBuild0 .. canBuild7               army slot k of the local player can be
//                                        built now (`canBuildArmySlot`)
//   cmodepilot item varn color army flair pet
//                                        "_cmode" is empty or is exactly that word
//   showJoinTabs                         the join-tabs toggle is on
//
// Sides: in Survival every existing slot is on everybody's side; with the
// two-sides session flag (0x08) slots of the same parity share a side;
// otherwise each slot is a side of its own.
//
// Price texts (`formatCurrency`) follow the wallet's currency, the symbol
// "P_Currency" (any case): "USD", "GBP", "EUR" and "BRL" prices are cents,
// written "12.34" or, without cents, "12"; only "USD" adds " USD". "RUB"
// writes whole roubles ("12" for 1234, the kopecks dropped). "Q7C" and "ZP"
// prices are whole amounts with their code after a blank ("50 Q7C"). Any
// other code counts as "USD". A negative price is written with its sign in
// front of the whole amount. The text is cut to the buffer.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CUnit;
class CVarnTitan;

constexpr int kGameValidationConditions = 96;

// The "+gameValidation" table (after the engine's own conditions).
bool  checkGameValidation(const char* condition);
int   gameValidationIndex(const char* condition);     // -1 for a name not in the table

// Whether slot `a` and slot `b` are on the same side (both must exist).
bool  slotsOnSameSide(int a, int b);

// Army slot k of the local player can be built now.
bool  canBuildArmySlot(int armySlot);

// The wallet's price text of `price` in the current currency.
void  formatCurrency(char* buffer, size_t size, int price);

// The transform plane under a position: the first zone, in the order they
// were added, that holds (x, y) strictly inside; else the default height.
float transformPlaneHeightAt(const Vec3& position);

// Raises value to min when below, else lowers it to max when above.
void  clampInt(int& value, int min, int max);

// Accessors of the match.
int   survivalWave();                              // the symbol "CSWave" as a number
const char* currentMapName();                      // the map the loader loaded last
bool  inputFlagSet(uint32_t mask);                 // mask meets either mouse-button word
bool  creditsCover(float cost, float value);       // cost 0, or value at least cost
// The object of an id as a craft (kind 5) or a unit (kind 4); both outputs
// cleared first. 0 when the id is free or names a craft or unit, non-zero
// for any other kind.
int   lookupCraftOrUnit(uint16_t id, CVarnTitan*& craft, CUnit*& unit);
