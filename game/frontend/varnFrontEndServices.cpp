#include "game/frontend/varnFrontEndServices.h"

#include <string>

#include "TavoEngine/net/tavoNetServices.h"

namespace {

bool g_fortressVariant = false;

std::string text(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

}  // namespace

void setFortressEffectVariant(bool on) { g_fortressVariant = on; }
bool fortressEffectVariant()           { return g_fortressVariant; }

void hostRequestKick(const char* playerName) {
    netServices().SendChat(("/kick " + text(playerName)).c_str());
}

void hostRequestTeamSwap(const char* firstName, const char* secondName) {
    netServices().SendChat(("/teamswap " + text(firstName) + " " + text(secondName)).c_str());
}
