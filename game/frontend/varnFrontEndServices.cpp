#include "game/frontend/varnFrontEndServices.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <string>

#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/varnCommand.h"

namespace {

struct SVarnServices {
    CVarnServicesLog                 log;
    bool                             fortressVariant  = false;
    std::map<std::string, bool>      menuItems;         // name -> enabled
    int                              spectatorPlayers = 0;
};

SVarnServices& services() {
    static SVarnServices s;
    return s;
}

std::string text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

void record(const char* name, std::initializer_list<std::string> args = {}) {
    services().log.calls.push_back(SVarnServiceCall{name, std::vector<std::string>(args)});
}

std::string num(int v) { return std::to_string(v); }

}  // namespace

// Units.
void setFortressEffectVariant(bool on) { services().fortressVariant = on; }
bool fortressEffectVariant()           { return services().fortressVariant; }

// Menus.
void declareMenuItem(const char* name) {
    if (name != nullptr && name[0] != '\0') services().menuItems.emplace(name, true);
}

bool findMenuItem(const char* name) {
    return name != nullptr && services().menuItems.count(name) != 0;
}

bool setMenuItemEnabled(const char* name, bool enabled) {
    if (!findMenuItem(name)) return false;
    services().menuItems[name] = enabled;
    record("setMenuItemEnabled", {text(name), enabled ? "1" : "0"});
    return true;
}

bool menuItemEnabled(const char* name) {
    return findMenuItem(name) && services().menuItems[name];
}

void menuRefreshFilterName(const char* filter) { record("menuRefreshFilterName", {text(filter)}); }
void menuTrackerEnter(const char* menuName)    { record("menuTrackerEnter", {text(menuName)}); }
void menuTrackerLeave(const char* menuName)    { record("menuTrackerLeave", {text(menuName)}); }

// Network and online services.
void setSpectatorLocalPlayerCount(int count) { services().spectatorPlayers = count; record("setSpectatorLocalPlayerCount", {num(count)}); }
int  spectatorLocalPlayerCount()             { return services().spectatorPlayers; }

void hostRequestKick(const char* playerName) {
    record("hostRequestKick", {text(playerName)});
    netServices().SendChat(("/kick " + text(playerName)).c_str());
}

void hostRequestTeamSwap(const char* firstName, const char* secondName) {
    record("hostRequestTeamSwap", {text(firstName), text(secondName)});
    netServices().SendChat(("/teamswap " + text(firstName) + " " + text(secondName)).c_str());
}

// Account-derived state and HUD.

void setDowntime(int seconds, const char* reason) {
    record("setDowntime", {num(seconds), reason != nullptr ? std::string(reason) : std::string("0")});
}

const CVarnServicesLog& varnServicesLog() { return services().log; }

std::vector<SVarnServiceCall> varnServiceCalls(const char* name) {
    std::vector<SVarnServiceCall> out;
    for (const SVarnServiceCall& call : services().log.calls)
        if (call.name == name) out.push_back(call);
    return out;
}

void varnServicesResetForTest() { services() = SVarnServices{}; }

// The game command's front-end operations.
void CVarnCommand::StatsScrollUpdate(const char* list, int position) { record("StatsScrollUpdate", {text(list), num(position)}); }
void CVarnCommand::GamePlayUpdate()          { record("GamePlayUpdate"); }
void CVarnCommand::CheckTutorial()           { record("CheckTutorial"); }
void CVarnCommand::GenHistoryColors()        { record("GenHistoryColors"); }
void CVarnCommand::SavePreset(int index)     { record("SavePreset", {num(index)}); }
void CVarnCommand::LoadPreset(int index)     { record("LoadPreset", {num(index)}); }
void CVarnCommand::SaveArmyPresetUnits(int index) { record("SaveArmyPresetUnits", {num(index)}); }
void CVarnCommand::LoadArmyPresetUnits(int index) { record("LoadArmyPresetUnits", {num(index)}); }
void CVarnCommand::UpdateAllStats()          { record("UpdateAllStats"); }

void CVarnCommand::AddLaunchHistory(const char* mode, const char* map, const char* players) {
    record("AddLaunchHistory", {text(mode), text(map), text(players)});
}

void CVarnCommand::PromoteLaunchHistory(const char* mode, const char* map, const char* players) {
    record("PromoteLaunchHistory", {text(mode), text(map), text(players)});
}
