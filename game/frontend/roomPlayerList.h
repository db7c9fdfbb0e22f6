#pragma once
// The game room's player list: each player's customisation texts as
// symbols, and the two team colours chosen from what the players of each
// side asked for.
//
//   hudPublishPlayerList   the room update ("varn roomUpdate"), whenever the
//                          room's player data changes. For slots 0-5:
//     "P_Ext<i>" (colour part, '.', flair 1, '.', flair 2, '.', flair 3; the
//       colour part may end in one digit, the level of the claim, 1 when
//       absent): only a text holding a '.' is read. "P_SelColorWithLev<i>"
//       = the colour part; its level is added to the side's claim of the
//       colour (the side is the slot's parity, always 0 in a "pve" room; an
//       empty colour part claims nothing); "Flair1Custom<i>" and
//       "Flair2Custom<i>" = the texts before the second and third '.',
//       "Flair3Custom<i>" = the rest, each only when its '.' is there. A
//       player other than the local one whose "P_Name<i>" differs from the
//       own "P_Name" (its first 31 characters) goes to the recently-met
//       list, which is stored. "P_Ext<i>" is then emptied.
//     "P_Pets<i>" (pet 1, '.', pet 2, '.', pet 3): holding a '.', "Pet1Custom<i>"
//       = the text before it and, when the rest holds a '.' too,
//       "Pet2Custom<i>" and "Pet3Custom<i>" = the texts around it; then
//       emptied.
//     "P_Looks<i>" = what the lobby shows under the player's name: the
//       colour of "P_SelColorWithLev<i>" without its level, then the three
//       flairs and the three pets, comma-separated, leaving out empty ones
//       and "NoFlair" and "NoPet".
//     Then side 0 takes its strongest claim (else "Blue"); in a "pve" room
//       side 1 takes the same colour, otherwise its own strongest (else
//       "Red"); when both chose one colour the weaker claim yields (equal
//       claims: side 1) and picks its next claim, or "Blue" unless the other
//       side has it, else "Red". "HexATC0", "HexATC1" = the sides' colours
//       as hex ("Red" 0x8f2e20, "Green" 0x4a6e3b, "Yellow" 0x966823, any
//       other 0x27405c); "TC<i>" = the colour of the slot's side; the
//       first time, the current "TeamColor" is saved
//       (`savePendingTeamColor`, for `applyPendingTeamColor`, both in
//       lobbyFrame.h), then "TeamColor" = the local side's colour.
//   pickTopColorClaim      (claims, name in/out) the claim with the highest
//                          summed level (ties: the first in text order)
//                          taken out of the map into name; false, name
//                          untouched, when the map is empty
//
// The texts come from other players through the room: every one stored as
// a symbol goes through the remote-value rule (one call site,
// `setRoomTextSymbol` in the .cpp).
//
// Main thread only.

#include <map>
#include <string>

void hudPublishPlayerList();
bool pickTopColorClaim(std::map<std::string, int>& claims, std::string& name);
void roomPlayerListResetForTest();     // forgets the saved team colour
