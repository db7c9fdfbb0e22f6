#pragma once
// The "player" console command: menus, key bindings, tutorial and
// challenge scripts and the game's own lines act on one player slot
// through it.
//
//   player <player> <sub-command> [arguments]
//
// The player word is "local" (this client's local player) or a slot
// number; a slot outside the players list does nothing, and so does a
// slot whose player does not exist, except "activate", which is how a
// script brings that player in. Sub-commands are compared ignoring case, in the
// order below; the first whose word matches and that has enough words
// runs. Words count from 0 ("player" is word 0). A line that matches no
// sub-command is reported as a bad argument of word 2 (debug log) and
// changes nothing.
//
//   reset                 respawns the primary craft with the reset, then
//                         the second craft when there is one
//   toggleai [on|off]     "off" hands a computer seat back to a human,
//                         "on" makes a human seat a computer seat with the
//                         common settings; without a word it toggles; any
//                         other word 3 is a bad argument of word 3
//   goai                  with a game-server connection, not spectating,
//                         the local player only: command 26 (the slot goes
//                         to a computer player on every client)
//   activate <bool>       the exists flag ("t" true, "f" false, else a
//                         number other than 0)
//   changeTo <craft>      loads the craft definition "Varns/<craft>"
//   wonSpecialGameMode    the match's survival-won flag
//   do transform          command 31
//   do setorder <order>   exactly five words: when the input craft carries
//                         something, command 20 with the named order; an
//                         unknown order is a bad argument of word 4
//   do dropUnit           a drop at the craft's drop point
//   do lvlAbility <n>     exactly five words: command 21 for ability n
//   do <other>            a bad argument of word 3 (so is a set-order or
//                         a level-ability with a word too many)
//   enableFn <action>...  each tutorial action keyword adds its bit to the
//                         player's tutorial action mask, "all" sets every
//                         bit; another word is reported ("unknown
//                         enableFn") and the others still count
//   disableFn <action>... the same, removing bits; "all" clears the mask
//   iDistTo x y z <sym>   <sym> := the distance from the primary craft to
//                         the point, truncated to an integer
//   iDistToXY x y <sym>   the same in the ground plane
//   iCarryCount <sym>     1 when the primary craft carries anything, else 0
//   tryOpenCockpit <m>    with the "build" action allowed, not spectating,
//                         no replay playing and the match not over: runs
//                         "menucmd <m>" at once
//   tryBuild <m>          with the "build" action allowed: "menucmd <m>
//                         <player>" at once
//   countOccupiedSockets <sym>  the pads of the player's side that hold a
//                         latched unit
//   countBuiltUnits <sym> the units of the player's unit list
//   incIfUnitNear <object> <distance> <sym>  adds 1 to <sym> when any unit
//                         of slots 0-5 lies within the distance (3-D) of
//                         the named world object
//   payFastRespawn        not spectating, no replay, the local player only:
//                         command 53
//
// The distance and carry queries need a primary craft: without one the
// distance symbols are left as they were and the carry count is 0.
//
// Commands go through `CPlayer::SubmitCommand`, so they pass the tutorial
// filter and the replay and spectator rules and stay in lockstep.
// "toggleai", "activate", "changeTo", "reset" and "wonSpecialGameMode"
// change the match directly: they belong in lines that every client runs
// (level and tutorial scripts) and in tests. No remote peer sends the
// command: it runs only from local lines.
//
// Main thread only.

class CBaseObject;
class CConsoleArgs;

void playerConsoleCommand(CConsoleArgs& args, CBaseObject* target);
