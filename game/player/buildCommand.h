#pragma once
// The "build" console command: how menus, key bindings and computer players
// order units.
//
//   build <player> <unit type> [order]   submits command 17 for the player
//   build <player> cancel                submits 18 when its queue holds a build
//   build <player> cancelAll             submits 19 when its queue holds a build
//
// The player is the number in word 1, or the local player when word 1 is
// not a number; it must exist. The unit type is looked up by name; the
// order is one of the unit order names (game/units/unit.h), CaptureOutpost
// when none is given. Command 17 carries type | order << 16 | build slot <<
// 24, the build slot being the army slot that holds the type (0 when none
// does: computer players build from their own army list). The command goes
// through `CPlayer::SubmitCommand`, so a computer player's lands straight in
// its own queue. An unknown player, unit type or order is reported to the
// console debug log and nothing is submitted; nothing is submitted once the
// match is over. The command is bound to the level: lines still pending
// when a level is cleared are dropped.
//
// This is the players module's stand-in for the command until build queues
// run: it checks no price, capacity or queue limit (the execution of
// command 17 will).
//
// Main thread only.

class CConsoleArgs;
class CBaseObject;

void buildCommand(CConsoleArgs& args, CBaseObject* target);
