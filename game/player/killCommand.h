#pragma once
// The "kill" command: destroys or damages things on demand, for scripts,
// tutorials and tests.
//
//   kill mine | crushed | kamikazee
//       the unit the line is run on goes off as a mine, is crushed or
//       explodes as a kamikaze unit; a line run on anything else does
//       nothing; a line without a target goes on as below
//   kill <action> <slot> [options]
//       fort      the fortress of that player's team takes the damage
//       allforts  the fortresses of players 0 and 1 take it
//       varn      that player's craft takes it
//       units     every unit of that player's list that is not carried and
//                 lies nearer than "rad" to the local craft takes it
//   options, each word in turn:
//       silent          units are removed without damage
//       hp <n>          the damage (100000)
//       hpPercent <f>   units take their current hit points times f
//                       instead (0: use "hp")
//       rad <r>         only units nearer than r to the local player's
//                       shown craft, (0, 0, 0) without one (no limit)
//       anything else, and an option that needs a number but ends the
//       line, is reported as "unknown kill extended arg" and skipped.
// A missing player does nothing. Damage goes through the object's
// `TakeDamage` with the world origin, no hit information, damage type -1 and
// no sources.
//
// "rad" measures from this client's craft, which differs between clients:
// it is for tests and local scripts, never for lines that every client runs.
//
// The command registers itself once (a second registration is fatal).
//
// Main thread only.

constexpr float kKillDefaultDamage = 100000.0f;
