#pragma once
// The lobby frame: the little state outside a running match that no menu
// script can keep, updated once a frame and published as symbols for the
// home, lobby and store menus, which answer the console lines it queues.
//
// `LobbyState` (one instance, zero at start, main thread only) holds which
// menu was entered last (its case-folded name hash), the game server's
// player count the lobby last saw, the downtime notice still to run, the
// slow-connection indicator, the time spent with a bad ping and the idle
// time in a lobby, the pre-game countdown of the match-making lobby, the
// promo tabs' state, the boost frame counter, the wallet tickers' pulse
// timers and the team colour a network match put aside.
//
//   lobbyFrameUpdate   (dt) every frame, after the tutorial step, in order:
//     1. wallet tickers (locked diamonds, diamonds, kudos), unless a map is
//        loaded and "_EgRewardCountOk_" is not true: the display symbol
//        moves toward the balance by 51417, 5417, 517, 53, 5 or 1 as the
//        distance is above 1,000,000, 100,000, 10,000, 1,000, 100 or not;
//        the pulse flag is "1" while they differ; on a rise the deposit
//        menu is loaded each time the 1.3 s pulse timer (less 1/60 a
//        frame) has run out
//     2. outside a running match: "varn initBoostInfo" every 61st frame,
//        the server latency re-check counter (serverLocations.h), and the
//        promo tabs, shown while the cursor lies strictly inside the promo
//        zone ("MenuHomeNews" true, no game server), with "varn nextPromo"
//        every 7 s outside it
//     3. the connection watch (connected, not spectating): the local ping
//        from "Ping<local index>" (not an integer text: 0). Outside a
//        running match in a public room ("PrivateRoom" 0) a ping above
//        280 ms adds up; past 15 s the player leaves the game
//        ("menuCmd net_clientLeaveDueToBadConnection") and the count
//        starts again; a good ping takes it down 1.5 times as fast.
//        "P_RdyL" mirrors the local ready flag. The idle time runs unless
//        the player is alone, ready, moved the cursor since the last frame
//        or pressed a key this frame (the menu mouse state keeps the last
//        movement it was told, which stays after the cursor stops, so the
//        rule compares positions): a warning sound at 108, 112 and 116 s,
//        the leave line
//        ("menuCmd net_clientLeaveDueToAFK") past 120 s. In or out of a
//        match a bad ping holds the slow indicator at 2 s, which then runs
//        down. Without a connection, or spectating, all three are 0
//     4. the downtime notice runs down to 0.01 s and stays there until the
//        next one; "DowntimeTimer" shows the whole seconds left
//     5. in `LobbyMatch`: the ready step once every ally is set
//        ("MatchingState" to -1, "menuCmd MatchingPlayerSetupReady"), and
//        the pre-game countdown ("_PreGameTimer", restarting at 90 s);
//        in any other menu the countdown is 0
//     6. in `MF_NetGameSessionMaster`, or spectating: the join and leave
//        sounds, "_LobbyWaitingPlayers", the six slots' "HideSlot<i>" and
//        "HideAISlot<i>" (co-op, pve, "2v3C" and the AI mask) and the ping
//        warnings "LobbyStateW1" (200-299 ms) and "LobbyStateW2" (300+)
//   (the 3-D preview's update and draw run with the drawn frame: preview.h)
//
//   menuEntered        (name) "varn inMenu", and the map loader's
//                      "_inGame_"; the same menu again changes nothing.
//                      The session master's menu takes the game server's
//                      player count, `LobbyMatch` sets the countdown to 0
//   menuLeft           (name) "varn outMenu"; changes nothing
//   inSessionMasterMenu, inLobbyMatchMenu   which menu is current
//   lobbyCommandsAllowed   in the session master's menu, or once the match
//                      is over: Enter belongs to the menu, and the chat
//                      line does not open (the engine asks through its
//                      lobby state, lobbyState.cpp)
//   setDowntime        (seconds, reason) "varn downTime": "DowntimeHidden",
//                      the remaining time, "_DowntimeReason_" :=
//                      "DowntimeReason<reason>"
//   isConnectionSlow   the slow indicator is above 0
//   updateStoreTileSyms    the store tiles' and the owned extras' flags
//                      from the inventory
//   registerBackendErrorHandlers   the handlers of the backend error codes
//                      130 (game not found), 131 (session server not
//                      available), 132 and 133 (wrong pin): "_LastSrvCode_",
//                      the lost-connection menu command and a short input
//                      pause now, the code's dialog half a second later
//   savePendingTeamColor, applyPendingTeamColor   the player's own team
//                      colour put aside while a network match gives another
//                      (the player list) and put back when the game-server
//                      connection drops ("TeamColor", the "Customize" items
//                      rebuilt)
//   notifySpectatorDisconnect   "menuCmd OnSpectatorGameDisconnect"
//   setLobbyPreGameCountdown    the match-making lobby's timer
//
// Names built here fit 32 bytes (the ping names 16); values read into 32.
//
// Main thread only.

#include <cstdint>
#include <string>

struct LobbyState {
    uint32_t    currentMenu        = 0;      // case-folded name hash of the menu last entered
    int32_t     rememberedPlayers  = 0;      // the game server's player count last seen
    float       downtimeRemaining  = 0.0f;   // seconds; 0: no notice
    float       slowIndicator      = 0.0f;   // seconds
    float       badConnectionTime  = 0.0f;   // seconds above the ping limit
    float       idleTime           = 0.0f;   // seconds without input in a lobby
    float       idleCursorX        = 0.0f;   // the cursor the idle rule saw last
    float       idleCursorY        = 0.0f;
    float       preGameCountdown   = 0.0f;   // seconds
    bool        inPromoZone        = false;
    float       promoTimer         = 0.0f;   // seconds since the last automatic promo change
    int32_t     boostFrames        = 0;
    float       kudosPulse         = 0.0f;   // seconds
    float       diamondsPulse      = 0.0f;
    float       lockedDiamondsPulse = 0.0f;
    std::string savedTeamColor;              // empty: none
};

// The promo zone until "varnMenus setPromoZone" gives another, in fractions
// of the screen (x from the left, y from the bottom).
constexpr float kPromoZoneLeft   = 0.244792f;
constexpr float kPromoZoneRight  = 0.916f;
constexpr float kPromoZoneBottom = 0.146296f;
constexpr float kPromoZoneTop    = 0.875f;

constexpr int   kLobbyPingLimitMs        = 280;
constexpr float kLobbyBadConnectionLimit = 15.0f;   // seconds
constexpr float kLobbyIdleLimit          = 120.0f;  // seconds
constexpr float kLobbyPreGameRestart     = 90.0f;   // seconds
constexpr float kDowntimeFloor           = 0.01f;   // seconds
constexpr int   kLobbySlots              = 6;

void  lobbyFrameUpdate(float dt);

void  menuEntered(const char* name);
void  menuLeft(const char* name);
bool  inSessionMasterMenu();
bool  inLobbyMatchMenu();
bool  lobbyCommandsAllowed();

void  setDowntime(float seconds, int reason);
bool  isConnectionSlow();
void  updateStoreTileSyms();
void  registerBackendErrorHandlers();

void  savePendingTeamColor(const char* color);   // null or "": none saved
const std::string& pendingTeamColor();           // "" when none is saved
void  applyPendingTeamColor();
void  notifySpectatorDisconnect();

void  setLobbyPreGameCountdown(float seconds);

// The wallet tickers' step for a distance (absolute).
int   walletTickerStep(int64_t distance);

LobbyState& lobbyFrameState();
void  lobbyFrameResetForTest();
