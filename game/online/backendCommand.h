#pragma once
// The "backend" console command: the account side as menus and scripts
// drive it, and the handler of the backend's own answer lines.
//
// Sub-commands (names in any case; token counts include "backend" and the
// sub-command; a row with too few tokens does nothing, except "login",
// which then goes on down the table and ends as unrecognised):
//
//   login <email sym> [<password sym>]   the e-mail and password from the
//                              two symbols ("****" without the second); the
//                              password symbol is emptied at once and is
//                              secret for the rest of the run
//   googleLogin, plimoLogin    the browser log-in (browserLogin.h)
//   googleLoginComplete <ticket>   the waiting notice, then the ticket's log-in
//   googleLoginError <text>    a failed browser log-in
//   loginContinue              the waiting notice, then the log-in again
//                              with the session (after a user name was chosen)
//   signout                    sign-out
//   setremember <bool>         remember the log-in (exactly 3 tokens)
//   redeem <code>              a promotion code (exactly 3 tokens)
//   referredby <user>          the referring player (exactly 3 tokens)
//   setforget <bool>           remember it not (exactly 3 tokens)
//   save [loadout] [settings]  saves what changed: only once "_Connected_",
//                              and the loadout only once "_GotLoadout_", the
//                              settings only once "_GotSettings_" are "1"
//                              (a missing symbol counts as not yet, so the
//                              account's data is never overwritten before it
//                              arrived); no word saves both
//   loadNewLoadouts <json>     the account's loadouts (below)
//   loadSettings <json>        the account's settings (below)
//   addsettingsyms <names...>  symbols whose values are the saved settings
//                              (no duplicates; secret names are refused)
//   signup, forgot             the page in "BackendSignupUrl" /
//                              "BackendForgotUrl", https only
//   creategame <mode> <max> <map> <location> [options]   a game room
//   joingame, spectategame <name> <id> [pin]   joins a room unless a
//                              game-server connection exists
//   result <code>              the handler of a backend error code
//   viewterms                  the terms page ("Net_WebPages" + "/terms")
//   stat <text>                a statistics line
//   statOnceClear, statOnce <text>   a statistics line once per text
//   declineDropOffer           declines the drop offer
// Anything else is reported with the usage key "ccmd.backend".
//
// The JSON readers. Both take the rest of the line from token 2 as one
// JSON object; a text that is not one (or that does not tokenise) changes
// nothing and marks nothing as loaded, so a broken answer can never lead a
// later save to overwrite the account's data. Every stored value is a
// peer's value: its JSON escapes are resolved, then control characters and
// double quotes go and it stays one token (`symSetPeerValue`).
//
//   loadNewLoadouts  "Active" -> "ActiveLoadout"; each object of
//                    "PerQVLoadouts" to the game object's per-craft loadout
//                    reader; objects 0-7 of "Loadouts" are the presets:
//                    "Pilot" "ALP<n>", "Varn" "ALQV<n>", "Item" "ALI<n>",
//                    "Color" "ALCWL<n>" and, without a trailing digit,
//                    "ALC<n>" (keys with case); "Units" up to 8 into
//                    "AL<i>U<n>", "Flair" up to 3 into "AL<i>F<n>" (keys in
//                    any case). At most 512 tokens a level. Then the loaded
//                    loadouts count as saved, "_GotLoadout_" is "1" and
//                    "loadout customizeinit" runs half a second later.
//   loadSettings     "input" to the key bindings; every other key names a
//                    symbol that gets the value, unless it names a
//                    protected one (the password, the stored log-in, the
//                    pages the program opens), which is skipped. Every
//                    name set joins the settings list, so a save never
//                    drops a setting the backend keeps. At most 1,024
//                    tokens. Then the settings as loaded count as saved (a
//                    save with nothing changed sends nothing),
//                    "_GotSettings_" is "1" and "varn settingsInit" runs
//                    (the social lists read theirs again).
//
// Remote lines reach only "result", "loadNewLoadouts" and "loadSettings"
// (the backend's allow-list, TavoEngine/util/tavoConsoleOrigin.cpp).
//
// Main thread only.

#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/util/tavoConsole.h"

constexpr int         kLoadoutJsonTokens  = 512;
constexpr int         kSettingsJsonTokens = 1024;
constexpr int         kLoadoutPresets     = 8;
constexpr float       kCustomizeInitDelay = 0.5f;
constexpr const char* kPinMask            = "*******";
constexpr const char* kTermsPagePath      = "/terms";

class CBackendCommand : public CCommand {
public:
    void Execute(CConsoleArgs& args) override;

    const std::vector<std::string>& SettingsList() const { return settings_; }
    void AddSetting(const char* name);
    void ClearSentOnce();
    void ResetForTest();   // no settings, nothing sent once

private:
    std::vector<std::string> settings_;
    std::set<std::string>    sentOnce_;
    friend struct CBackendCommandRows;
};

CBackendCommand& backendCommand();

// The two readers (also the fuzz targets' entry). False: the text is not a
// JSON object and nothing was changed.
bool backendLoadNewLoadouts(const char* text, size_t length);
bool backendLoadSettings(const char* text, size_t length);

// The join of "joingame" and "spectategame", for callers that hold the
// room's name as another player's text (the room browser): nothing while a
// game-server connection exists; else the joined game is noted and the
// form posted with the name and id URL-encoded, the PIN, and for a player
// the level and Elo.
void backendJoinGame(const char* name, const char* id, int pin, bool spectator);

// Sign-out: every symbol of the settings list is emptied (the list stays),
// so nothing of the account that left is shown to, or saved for, the next.
void backendForgetSettings();

// The PIN display: "PrivateRoomPin" stays when "GameShowRoomPIN" is a
// non-zero number, else it shows the mask.
void backendRefreshPinDisplay();
