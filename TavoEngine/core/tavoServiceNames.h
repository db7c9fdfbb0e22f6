#pragma once
// The services that the presentation layers (graphics, sound, input, the
// menus and the HUD's text) and the game's catalogues use of the rest of
// the program, and the names under which code calls them.
//
// The rule is the one of the game's table (game/match/serviceNames.h): an
// operation has one name, the one its owning module gives it, and every
// caller uses that name (no forwarding aliases, no second copies of a
// value). Each line is
//
//   name a caller may look for        what to call           where it lives
//
// Lines marked "=" name the service exactly as the caller knows it. Paths
// are relative to TavoEngine/ unless they begin with game/; the engine
// never includes a game header, so game-side services are reached through
// the game object's slots (core/loop/tavoEngineApp.h) or through
// interfaces the game installs at start-up.
//
// The last section lists the stand-ins that earlier code put in place of
// the presentation layers, each with the name its owning module gives it.
// The module that builds the owner replaces the stand-in (it does not wrap
// it) and renames its callers; until then the stand-in's name is the one
// to call.
//
// ---------------------------------------------------------------------------
// Engine core and scripting
//
//
// ---------------------------------------------------------------------------
// World, levels and physics
//
//
// ---------------------------------------------------------------------------
// The game object, the match and the replay stream
//
//
// ---------------------------------------------------------------------------
// Player, craft and units
//
//
// ---------------------------------------------------------------------------
// Networking, the store and the account; the front end
//
//
// ---------------------------------------------------------------------------
// Stand-ins of the presentation layers
//
//
// ---------------------------------------------------------------------------
