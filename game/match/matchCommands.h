#pragma once
// The console commands that change the match.
//
// Some console lines run on one client only: a state controller's "_Me"
// triggers fire for this client's local (or watched) player, HUD and menu
// scripts follow what this client shows. Such a line must never change the
// match, or the clients leave the lockstep. A command changes the match
// when what it does reaches the simulated state or the set of simulated
// objects (players' commands, crafts, units, spawned objects, the map, the
// tick rate). This is the one list of them; data checks (the craft's state
// controller) and code that must refuse them ask here.
//
// A line is judged by its command word (a leading '|' ignored, letters
// compared without regard to case). Two words run other lines and are
// judged by what they may run: "if" runs the command that follows its
// condition, so an "if" line counts when any of its later words is on the
// list; "exec" and "exec_lvl" run a whole file, which a line cannot show,
// so they count always.
//
// Main thread only; no state.

// The match-changing command words, and their count.
extern const char* const kMatchChangingCommands[];
extern const int         kMatchChangingCommandCount;

// The word is on the list.
bool isMatchChangingCommand(const char* word);
// The console line may change the match (see above); an empty line does not.
bool lineMayChangeMatch(const char* line);
