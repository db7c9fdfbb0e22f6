// The game room's player list (roomPlayerList.h).

#include "game/frontend/roomPlayerList.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "game/online/netClient.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/lobbyFrame.h"
#include "game/frontend/social.h"
#include "game/match/matchState.h"

namespace {

constexpr int    kRoomSlots     = 6;
constexpr size_t kOwnNameLength = 31;

std::string indexed(const char* format, int i) {
    char name[48];
    std::snprintf(name, sizeof name, format, i);
    return name;
}

// Room texts come from other players: every one that becomes a symbol is
// stored as a peer's value (cleaned, and one token wherever a local line
// expands it later), never as it came.
void setRoomTextSymbol(const std::string& name, const std::string& value) {
    symSetPeerValue(name.c_str(), value.data(), value.size());
}

std::string symText(const std::string& name) {
    const char* value = symGetPtr(name.c_str());
    return value != nullptr ? value : "";
}

const char* hexColor(const std::string& name) {
    if (name == "Red") return "0x8f2e20";
    if (name == "Green") return "0x4a6e3b";
    if (name == "Yellow") return "0x966823";
    return "0x27405c";
}

// One slot's customisation text: the colour claim and the flairs.
void readExt(int slot, std::map<std::string, int> claims[2]) {
    const std::string key = indexed("P_Ext%d", slot);
    const char* ext = symGetPtr(key.c_str());
    if (ext == nullptr)
        return;
    const std::string text = ext;
    const size_t dot = text.find('.');
    if (dot != std::string::npos) {
        std::string colour = text.substr(0, dot);
        setRoomTextSymbol(indexed("P_SelColorWithLev%d", slot), colour);
        int level = 1;
        if (!colour.empty() && std::isdigit(static_cast<unsigned char>(colour.back()))) {
            level = colour.back() - '0';
            colour.pop_back();
        }
        // An empty colour part (a text beginning with '.') claims nothing.
        if (!colour.empty()) {
            const int side = pveMode ? 0 : (slot & 1);
            claims[side][colour] += level;
        }
        const std::string rest = text.substr(dot + 1);
        const size_t second = rest.find('.');
        if (second != std::string::npos) {
            setRoomTextSymbol(indexed("Flair1Custom%d", slot), rest.substr(0, second));
            const std::string tail = rest.substr(second + 1);
            const size_t third = tail.find('.');
            if (third != std::string::npos) {
                setRoomTextSymbol(indexed("Flair2Custom%d", slot), tail.substr(0, third));
                setRoomTextSymbol(indexed("Flair3Custom%d", slot), tail.substr(third + 1));
            }
        }
        if (slot != netLocalPlayerIndex()) {
            const char* name = symGetPtr(indexed("P_Name%d", slot).c_str());
            std::string own = symText("P_Name");
            if (own.size() > kOwnNameLength)
                own.resize(kOwnNameLength);
            if (name != nullptr && own != name)
                socialAddRecentlyMet(name, true);
        }
    }
    symSet(key.c_str(), "");
}

void readPets(int slot) {
    const std::string key = indexed("P_Pets%d", slot);
    const char* pets = symGetPtr(key.c_str());
    if (pets == nullptr)
        return;
    const std::string text = pets;
    const size_t dot = text.find('.');
    if (dot != std::string::npos) {
        setRoomTextSymbol(indexed("Pet1Custom%d", slot), text.substr(0, dot));
        const std::string rest = text.substr(dot + 1);
        const size_t second = rest.find('.');
        if (second != std::string::npos) {
            setRoomTextSymbol(indexed("Pet2Custom%d", slot), rest.substr(0, second));
            setRoomTextSymbol(indexed("Pet3Custom%d", slot), rest.substr(second + 1));
        }
    }
    symSet(key.c_str(), "");
}

// What the lobby shows under a player's name: the colour asked for
// (without its level), then the flairs and pets worn, comma-separated; the
// empty slots of a set-up ("NoFlair", "NoPet") are left out.
void publishLooks(int slot) {
    std::string colour = symText(indexed("P_SelColorWithLev%d", slot));
    if (!colour.empty() && std::isdigit(static_cast<unsigned char>(colour.back()))) colour.pop_back();
    std::string looks = colour;
    auto add = [&looks](const std::string& part) {
        if (part.empty() || part == "NoFlair" || part == "NoPet") return;
        looks += (looks.empty() ? "" : ", ") + part;
    };
    for (const char* format : {"Flair1Custom%d", "Flair2Custom%d", "Flair3Custom%d", "Pet1Custom%d",
                               "Pet2Custom%d", "Pet3Custom%d"})
        add(symText(indexed(format, slot)));
    setRoomTextSymbol(indexed("P_Looks%d", slot), looks);
}

}  // namespace

bool pickTopColorClaim(std::map<std::string, int>& claims, std::string& name) {
    if (claims.empty())
        return false;
    auto best = claims.begin();
    for (auto it = claims.begin(); it != claims.end(); ++it)
        if (it->second > best->second)
            best = it;
    name = best->first;
    claims.erase(best);
    return true;
}

void hudPublishPlayerList() {
    std::map<std::string, int> claims[2];
    for (int slot = 0; slot < kRoomSlots; ++slot) {
        readExt(slot, claims);
        readPets(slot);
        publishLooks(slot);
    }

    std::string colour[2] = {"Blue", "Red"};
    int level[2] = {0, 0};   // the summed level of each side's choice, 0 without a claim
    auto pick = [&](int side) {
        const std::map<std::string, int> before = claims[side];
        std::string name = colour[side];
        if (!pickTopColorClaim(claims[side], name))
            return false;
        colour[side] = name;
        level[side] = before.at(name);
        return true;
    };
    pick(0);
    if (pveMode) {
        colour[1] = colour[0];
    } else {
        pick(1);
        if (colour[0] == colour[1]) {
            // The weaker claim yields; equal claims keep side 0's choice.
            const int yielding = level[0] < level[1] ? 0 : 1;
            const int other = 1 - yielding;
            if (!pick(yielding))
                colour[yielding] = colour[other] != "Blue" ? "Blue" : "Red";
        }
    }

    symSet("HexATC0", hexColor(colour[0]));
    symSet("HexATC1", hexColor(colour[1]));
    for (int slot = 0; slot < kRoomSlots; ++slot)
        setRoomTextSymbol(indexed("TC%d", slot), colour[slot & 1]);
    // The player's own colour from before the first room update is kept
    // for `applyPendingTeamColor` (lobbyFrame.h) once, until it is applied.
    if (pendingTeamColor().empty())
        savePendingTeamColor(symText("TeamColor").c_str());
    setRoomTextSymbol("TeamColor", colour[netLocalPlayerIndex() & 1]);
}

void roomPlayerListResetForTest() {
    savePendingTeamColor(nullptr);
}
