// The lobby frame over what a game server sets: its lines ("sym set",
// "varn p", "varn downTime", ...) run with the game server's origin, then
// lobby frames read the pings, the mode, the player count and the AI mask.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/lobbyFrame.h"
#include "game/online/netClient.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

bool isFlag(const char* name) {
    const char* value = symGetPtr(name);
    return value == nullptr || std::strcmp(value, "0") == 0 || std::strcmp(value, "1") == 0;
}

}  // namespace

// The first byte chooses the player count (low three bits) and spectating
// (bit 3); the rest is the game server's text. The flags the lobby sets
// are "0" or "1", and the countdown and the downtime stay finite.
bool fuzzLobbyFrame(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    lobbyFrameResetForTest();
    netClient().ResetForTest();
    const uint8_t mode = size > 0 ? data[0] : 0;
    setNetConnectionState(true, (mode & 8) != 0);
    setNetLocalPlayerIndex(0);
    if ((mode & 8) != 0)
        netSetLocalPlayerCount(mode & 7);
    else
        netClient().localPlayerCount = mode & 7;
    menuEntered("MF_NetGameSessionMaster");
    const std::string text = size > 1 ? std::string(reinterpret_cast<const char*>(data + 1), size - 1) : std::string();
    consoleExecText(text.c_str(), true, ConsoleOrigin::gameServer);
    bool kept = true;
    for (int frame = 0; frame < 4; ++frame) {
        lobbyFrameUpdate(frame == 3 ? 20.0f : 1.0f / 60.0f);
        for (int i = 0; i < kLobbySlots; ++i) {
            char name[32];
            std::snprintf(name, sizeof(name), "HideSlot%d", i);
            kept = kept && isFlag(name);
            std::snprintf(name, sizeof(name), "HideAISlot%d", i);
            kept = kept && isFlag(name);
        }
        kept = kept && isFlag("LobbyStateW1") && isFlag("LobbyStateW2") && isFlag("_LobbyWaitingPlayers") &&
               isFlag("P_RdyL") && isFlag("DowntimeHidden");
        const LobbyState& state = lobbyFrameState();
        kept = kept && state.badConnectionTime >= 0.0f && state.badConnectionTime <= 15.0f &&
               state.idleTime >= 0.0f && state.idleTime <= 120.0f;
    }
    consoleCancelAll();
    consoleRunPending(0.0f);
    netClient().ResetForTest();
    lobbyFrameResetForTest();
    return kept;
}
