/*
 * Advances the menus' timers and counters once a frame and publishes the results as symbols and
 * console lines. `lobbyFrameUpdate` drives the steps, which share nothing but `g_state` and the
 * symbols. The connection watch runs before `gameLobby`, so the idle rule works with a player
 * count stored earlier. `menuEntered` picks which menu-bound steps run, and the setters leave
 * values in `g_state` for the next update to count down.
 */
#include "game/frontend/lobbyFrame.h"

#include <cstdio>
#include <strings.h>

#include "TavoEngine/app/tavoEventQueue.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoTick.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/varnMenus.h"
#include "game/match/matchState.h"
#include "game/online/netClient.h"
#include "game/online/serverLocations.h"
#include "game/online/wallet.h"

namespace {

constexpr size_t kNameSize      = 32;   // symbol names built here
// Just enough for any int: 4 letters, up to 11 characters for "-2147483648" and the terminator
// make 16.
constexpr size_t kPingNameSize  = 16;   // "Ping<n>"
constexpr size_t kValueSize     = 32;   // values read here
constexpr size_t kShortValueSize = 16;  // "NumPlayers" and the pings

constexpr float kTickerPulseSeconds = 1.3f;
constexpr float kTickerPulseTick    = kEngineTickLength;
constexpr int   kBoostFrameLimit    = 60;
constexpr float kPromoChangeSeconds = 7.0f;
constexpr float kSlowIndicatorHold  = 2.0f;
constexpr float kBadConnectionDecay = 1.5f;
constexpr float kIdleWarnings[]     = {108.0f, 112.0f, 116.0f};
constexpr int   kAllSlotsMask       = (1 << kLobbySlots) - 1;
constexpr int   kLobbyPingWarning1  = 200;
constexpr int   kLobbyPingWarning2  = 300;
// Beyond the range of a 32-bit int, which is why the shown seconds are converted to `int64_t`.
constexpr float kDowntimeLongest    = 3.2e9f;   // seconds

// Both are case-folded hashes, because they are compared with the `nameHashNoCase` result that
// `menuEntered` stores.
constexpr uint32_t kSessionMasterMenu = nameHashNoCaseConst("MF_NetGameSessionMaster");
constexpr uint32_t kLobbyMatchMenu    = nameHashNoCaseConst("LobbyMatch");

LobbyState g_state;

// A symbol the lobby reads or writes every frame, with its name hashed once.
struct SymName {
    // The text is kept beside the hash because `symSetOf` needs the name to make a symbol that
    // does not exist yet.
    const char* name;
    uint32_t    hash;
    constexpr SymName(const char* text) : name(text), hash(nameHashConst(text)) {}
};

// symSet of the symbol: its value replaced, or the symbol made.
void symSetOf(const SymName& symbol, const char* text) {
    if (!symSetHash(symbol.hash, text))
        symSet(symbol.name, text);
}

// One wallet currency. The timer is a pointer to a member, so the table stays constant while the
// running value lives in `g_state` and is reset with it.
struct SWalletTicker {
    SymName     displayed;
    SymName     balance;
    SymName     pulseFlag;
    const char* depositLine;
    float LobbyState::*pulseTimer;
};

const SWalletTicker kTickers[] = {
    {"P_LockedDiamondsDisp", "P_LockedDiamonds", "P_LockedDiamondsDispPulse", "loadmenu DepositLockedDiamonds",
     &LobbyState::lockedDiamondsPulse},
    {"P_DiamondsDisp", "P_Diamonds", "P_DiamondsDispPulse", "loadmenu DepositDiamonds", &LobbyState::diamondsPulse},
    {"P_KudosDisp", "P_Kudos", "P_KudosDispPulse", "loadmenu DepositKudos", &LobbyState::kudosPulse},
};

// A loaded match that is already over does not count as running, so the lobby steps resume on its
// result screen.
bool matchRunning() { return inGame && inRealMatch && !matchOver; }

// The integer of a symbol read into a buffer of `size`, when the value is
// an integer text; false (and `value` untouched) when missing or not one.
bool symIntText(const char* name, size_t size, int& value) {
    char text[kValueSize];
    if (size > sizeof(text)) size = sizeof(text);
    if (!symGetBuf(name, text, size) || !isIntText(text))
        return false;
    value = textToInt(text);   // saturating
    return true;
}

// On failure `ping` keeps the caller's value, so callers set it to 0 beforehand.
bool pingOfSlot(int slot, int& ping) {
    char name[kPingNameSize];
    std::snprintf(name, sizeof(name), "Ping%d", slot);
    return symIntText(name, kShortValueSize, ping);
}

// With 0 displayed and a balance of 250, the display takes 30 steps of 5 up to 150, where the
// distance is 100, then 100 steps of 1. The frame after that finds both equal and clears the flag
// and the timer, so the next rise loads the deposit menu at once.
void tickWallet(const SWalletTicker& ticker) {
    const int displayed = symGetIntHash(ticker.displayed.hash);
    const int balance = symGetIntHash(ticker.balance.hash);
    float& pulse = g_state.*ticker.pulseTimer;
    if (displayed == balance) {
        symSetOf(ticker.pulseFlag, "0");
        pulse = 0.0f;
        return;
    }
    // Widened before subtracting, since two ints of opposite sign can differ by more than an int
    // holds.
    const int64_t distance = static_cast<int64_t>(balance) - displayed;
    const int step = walletTickerStep(distance < 0 ? -distance : distance);
    const int next = distance > 0 ? displayed + step : displayed - step;
    symSetOf(ticker.pulseFlag, "1");
    symSetInt(ticker.displayed.name, next);
    // A falling balance lets a running timer expire but never starts it, so spending loads no
    // deposit menu.
    if (pulse > 0.0f) {
        pulse -= kTickerPulseTick;   // one tick a frame, whatever the frame's length
    } else if (balance > displayed) {
        pulse = kTickerPulseSeconds;
        consoleQueue(ticker.depositLine);
    }
}

// A missing "MenuHomeNews" leaves the remembered state alone. A false one clears it, so a cursor
// inside the zone sends the enable line again once the news returns.
void promoRotation(float dt) {
    const char* news = symGetPtr("MenuHomeNews");
    if (news == nullptr)
        return;
    if (!textToBool(news)) {
        g_state.inPromoZone = false;
        g_state.promoTimer = 0.0f;
        return;
    }
    if (netIsConnected())
        return;
    int width = 0, height = 0;
    getScreenSize(width, height);
    // Both sizes are divided by below.
    if (width <= 0 || height <= 0)
        return;
    const PromoZone& set = varnMenusCommand().promoZone;
    const PromoZone zone = set.set ? set : PromoZone{kPromoZoneLeft, kPromoZoneRight, kPromoZoneBottom, kPromoZoneTop, true};
    const float fx = menuMouse().cursorX / static_cast<float>(width);
    // The cursor's y is flipped because the zone is measured from the bottom: on a 1920 x 1080
    // screen the cursor (960, 216) gives (0.5, 0.8), which lies inside the default zone.
    const float fy = (static_cast<float>(height) - menuMouse().cursorY) / static_cast<float>(height);
    const bool inside = zone.left < fx && fx < zone.right && zone.bottom < fy && fy < zone.top;
    // The group commands go out only when the cursor crosses the border, not on every frame.
    if (inside != g_state.inPromoZone) {
        g_state.inPromoZone = inside;
        consoleExecute(inside ? "gameUI enableGroup PromoTabRight PromoTabLeft"
                              : "gameUI disableGroup PromoTabRight PromoTabLeft");
    }
    // Inside the zone the timer pauses rather than restarts: after 5 s outside and a visit inside,
    // 2 more seconds outside bring the next promo.
    if (!inside) {
        g_state.promoTimer += dt;
        if (g_state.promoTimer >= kPromoChangeSeconds) {
            consoleExecute("varn nextPromo");
            g_state.promoTimer = 0.0f;
        }
    }
}

bool localPlayerReady() {
    char name[kNameSize];
    std::snprintf(name, sizeof(name), "P_Rdy%d", netLocalPlayerIndex());
    return symExists(name) && symIsTrue(name);
}

void idleRule(float dt, bool ready) {
    const MenuMouseState& mouse = menuMouse();
    const bool keyEvent = (getEventKindsSeen() & (1u << kGameLoopKey)) != 0;
    const bool cursorMoved = mouse.cursorX != g_state.idleCursorX || mouse.cursorY != g_state.idleCursorY;
    // Stored before the early return, so the next call always compares with the position of the
    // call before it.
    g_state.idleCursorX = mouse.cursorX;
    g_state.idleCursorY = mouse.cursorY;
    if (g_state.rememberedPlayers <= 1 || ready || cursorMoved || keyEvent) {
        g_state.idleTime = 0.0f;
        return;
    }
    // Comparing the time before and after the step makes each mark sound once per idle stretch,
    // whatever the frame length: going from 107.9 to 108.1 passes 108 once.
    const float before = g_state.idleTime;
    g_state.idleTime += dt;
    for (float mark : kIdleWarnings)
        if (before < mark && g_state.idleTime >= mark)
            consoleQueue("playsound $MenuLobbyAFKWarning");
    if (g_state.idleTime > kLobbyIdleLimit) {
        // Starting over keeps the leave line from being queued again on every following frame.
        g_state.idleTime = 0.0f;
        consoleQueue("menuCmd net_clientLeaveDueToAFK");
    }
}

void connectionWatch(float dt) {
    if (!netIsConnected() || netIsSpectating()) {
        g_state.badConnectionTime = 0.0f;
        g_state.idleTime = 0.0f;
        g_state.slowIndicator = 0.0f;
        return;
    }
    // Starts at 0, so a ping that is missing or unreadable counts as good. Exactly 280 ms is good
    // as well.
    int ping = 0;
    pingOfSlot(netLocalPlayerIndex(), ping);
    const bool bad = ping > kLobbyPingLimitMs;
    // During a running match the bad-connection and idle times stand still; they are neither
    // counted nor cleared.
    if (!matchRunning()) {
        if (symGetInt("PrivateRoom") == 0) {
            if (bad) {
                g_state.badConnectionTime += dt;
                if (g_state.badConnectionTime > kLobbyBadConnectionLimit) {
                    g_state.badConnectionTime = 0.0f;
                    consoleQueue("menuCmd net_clientLeaveDueToBadConnection");
                }
            } else {
                // Example: 6 s of bad ping are worked off by 4 s of good ping.
                g_state.badConnectionTime -= kBadConnectionDecay * dt;
                if (g_state.badConnectionTime < 0.0f) g_state.badConnectionTime = 0.0f;
            }
        }
        const bool ready = localPlayerReady();
        symSet("P_RdyL", ready ? "1" : "0");
        idleRule(dt, ready);
    }
    if (bad) {
        // Refilled on every bad frame, so the indicator outlasts the last bad ping by 2 s and does
        // not flicker when the ping wavers around the limit.
        g_state.slowIndicator = kSlowIndicatorHold;
    } else {
        g_state.slowIndicator -= dt;
        if (g_state.slowIndicator < 0.0f) g_state.slowIndicator = 0.0f;
    }
}

void downtimeStep(float dt) {
    // Written as a negated comparison so that a NaN also stops here.
    if (!(g_state.downtimeRemaining > 0.0f))
        return;
    g_state.downtimeRemaining -= dt;
    if (g_state.downtimeRemaining <= 0.0f)
        g_state.downtimeRemaining = kDowntimeFloor;   // the notice stays until the next one
    // A notice from a server may be any number: whole seconds past a
    // century read as a century.
    const float shown = g_state.downtimeRemaining < kDowntimeLongest ? g_state.downtimeRemaining : kDowntimeLongest;
    char text[kValueSize];
    // The cap above keeps this conversion defined even for an infinite time. Fractions are cut
    // off, so the floor of 0.01 s shows as zero seconds.
    formatDuration(static_cast<int64_t>(shown), text, sizeof(text));
    symSet("DowntimeTimer", text);
}

void preGameReadiness(float dt) {
    if (g_state.currentMenu != kLobbyMatchMenu) {
        g_state.preGameCountdown = 0.0f;
        return;
    }
    const int matching = symGetInt("MatchingState");
    if (matching == 0 || matching == -1) {
        bool allSet = true;
        // The loop ends at the first ally whose mode is neither 1 nor 4.
        for (int ally = 1; ally <= 4 && allSet; ++ally) {
            char name[kNameSize];
            std::snprintf(name, sizeof(name), "Ally%dMode", ally);
            const int mode = symGetInt(name);
            allSet = mode == 1 || mode == 4;
        }
        if (allSet) {
            consoleQueue("menuCmd MatchingPlayerSetupReady");
            symSet("MatchingState", "-1");
        }
    }
    // A countdown of 0 is off and stays off until `setLobbyPreGameCountdown` starts it.
    if (g_state.preGameCountdown > 0.0f) {
        g_state.preGameCountdown -= dt;
        if (g_state.preGameCountdown < 0.0f) g_state.preGameCountdown = 0.0f;
        // Rounded to the nearest second, so 89.6 shows 90. The symbol is written before the
        // restart, so the menus get to see the 0.
        symSetInt("_PreGameTimer", static_cast<int>(g_state.preGameCountdown + 0.5f));
        if (g_state.preGameCountdown <= 0.0f) g_state.preGameCountdown = kLobbyPreGameRestart;
    }
}

// A missing symbol equals no word.
bool symEqualsNoCase(const char* name, const char* word, size_t size) {
    char text[kValueSize];
    if (size > sizeof(text)) size = sizeof(text);
    return symGetBuf(name, text, size) && strcasecmp(text, word) == 0;
}

void gameLobby() {
    const int max = symGetInt("max_players");
    const int n = netLocalPlayerCount();
    // "Full" means the lobby is full after a join or was full before a leave: with room for 4,
    // both 3 to 4 and 4 to 3 play the full variant.
    if (n > g_state.rememberedPlayers)
        consoleQueue(n < max ? "playsound $MenuPlayerJoined" : "playsound $MenuPlayerJoinedFull");
    else if (n < g_state.rememberedPlayers)
        consoleQueue(g_state.rememberedPlayers < max ? "playsound $MenuPlayerLeft" : "playsound $MenuPlayerLeftFull");
    g_state.rememberedPlayers = n;
    symSet("_LobbyWaitingPlayers", n > 1 ? "0" : "1");

    // A set bit marks an AI slot. Two players clear bits 0 and 1 of 63, which leaves 60; an
    // existing "ai_mask" replaces the whole result.
    int mask = kAllSlotsMask;
    for (int i = 0; i < n && i < kLobbySlots; ++i)
        mask &= ~(1 << i);
    if (symExists("ai_mask"))
        mask = symGetInt("ai_mask");

    const bool coop = symEqualsNoCase("NetMode", "coop", kValueSize);
    const bool pve = symEqualsNoCase("NetMode", "pve", kValueSize);
    const bool twoVsThree = symEqualsNoCase("NumPlayers", "2v3C", kShortValueSize);
    // In co-op the even slots are players and the odd ones AI, paired by i / 2. Two players show
    // slots 0 and 2 with AI in 1 and 3; "2v3C" adds AI slot 5, while slot 4 stays hidden.
    // Otherwise, outside pve, slots from `max` on show neither.
    for (int i = 0; i < kLobbySlots; ++i) {
        bool showAI = false, showSlot = false;
        if (coop) {
            if (i % 2 == 1)
                showAI = i / 2 < n || twoVsThree;
            else
                showSlot = i / 2 < n;
        } else if (pve) {
            showSlot = i < n;
        } else if (i < max) {
            const bool ai = (mask & (1 << i)) != 0;
            showAI = ai;
            showSlot = !ai;
        }
        char name[kNameSize];
        std::snprintf(name, sizeof(name), "HideAISlot%d", i);
        symSet(name, showAI ? "0" : "1");
        std::snprintf(name, sizeof(name), "HideSlot%d", i);
        symSet(name, showSlot ? "0" : "1");
    }

    int warning = 0;
    if (netIsConnected() && n > 0) {
        // `any` lets the first readable ping replace the initial 0 and keeps the warning off when
        // no slot has one. The worst ping decides: 120 and 250 give warning 1.
        bool any = false;
        int highest = 0;
        for (int i = 0; i < n; ++i) {
            int ping = 0;
            if (pingOfSlot(i, ping) && (!any || ping > highest)) {
                highest = ping;
                any = true;
            }
        }
        if (any && highest >= kLobbyPingWarning2)
            warning = 2;
        else if (any && highest >= kLobbyPingWarning1)
            warning = 1;
    }
    symSet("LobbyStateW1", warning == 1 ? "1" : "0");
    symSet("LobbyStateW2", warning == 2 ? "1" : "0");
}

// The backend's error codes and the dialog each one opens.
void onBackendError(int code, const char* dialogLine) {
    symSetInt("_LastSrvCode_", code);
    consoleQueue("menuCmd net_lostHostConnectionNoDialog");
    // The pause equals the delay of the dialog line below, so input is ignored until about when
    // the dialog opens; change the two together.
    consoleQueue("gameui ignoreInputTime 0.5");
    consoleQueue(dialogLine, 0.5f);
}

// The handlers receive only the code, so each dialog needs a function of its own.
void onServerGameNotFound(int code)       { onBackendError(code, "menuCmd showBackendDialogGameNotFound"); }
void onServerSessionUnavailable(int code) { onBackendError(code, "menuCmd showBackendDialogGameSessionServerIsNotAvailable"); }
void onServerWrongPin(int code)           { onBackendError(code, "menuCmd showBackendDialogGameSessionServerWrongPin"); }

}  // namespace

// The bounds are exclusive: 1001 steps by 53 and 1000 by 5. No step exceeds a distance of 1 or
// more, so the display lands on the balance without overshooting; a distance of 0 also gives 1, so
// the caller must rule it out first.
int walletTickerStep(int64_t distance) {
    if (distance > 1000000) return 51417;
    if (distance > 100000) return 5417;
    if (distance > 10000) return 517;
    if (distance > 1000) return 53;
    if (distance > 100) return 5;
    return 1;
}

void lobbyFrameUpdate(float dt) {
    if (!inGame || symIsTrue("_EgRewardCountOk_"))
        for (const SWalletTicker& ticker : kTickers)
            tickWallet(ticker);
    if (!matchRunning()) {
        if (++g_state.boostFrames > kBoostFrameLimit) {
            g_state.boostFrames = 0;
            consoleQueue("varn initBoostInfo");
        }
        latencyRecheckFrame();
        promoRotation(dt);
    }
    connectionWatch(dt);
    downtimeStep(dt);
    preGameReadiness(dt);
    // Spectators get the lobby step whatever menu is current.
    if (g_state.currentMenu == kSessionMasterMenu || netIsSpectating())
        gameLobby();
}

void menuEntered(const char* name) {
    if (name == nullptr)
        return;
    const uint32_t hash = nameHashNoCase(name);
    if (hash == g_state.currentMenu)
        return;
    g_state.currentMenu = hash;
    // Taking the count here keeps `gameLobby` from comparing with an old one and playing a join or
    // leave sound on entry.
    if (hash == kSessionMasterMenu)
        g_state.rememberedPlayers = netLocalPlayerCount();
    else if (hash == kLobbyMatchMenu)
        g_state.preGameCountdown = 0.0f;
}

// The current menu therefore stays current until another one is entered, and the menu queries keep
// answering for it.
void menuLeft(const char* name) {
    if (name != nullptr)
        (void)nameHashNoCase(name);   // the menu that was left changes nothing
}

bool inSessionMasterMenu()  { return g_state.currentMenu == kSessionMasterMenu; }
bool inLobbyMatchMenu()     { return g_state.currentMenu == kLobbyMatchMenu; }
bool lobbyCommandsAllowed() { return inSessionMasterMenu() || matchOver; }

// Zero or less hides the notice and stops the countdown, while "DowntimeTimer" keeps its last
// text.
void setDowntime(float seconds, int reason) {
    symSet("DowntimeHidden", seconds > 0.0f ? "0" : "1");
    g_state.downtimeRemaining = seconds;
    char text[kValueSize];
    std::snprintf(text, sizeof(text), "DowntimeReason%d", reason);
    symSet("_DowntimeReason_", text);
}

bool isConnectionSlow() { return g_state.slowIndicator > 0.0f; }

// The frame update does not call this, so the flags keep their values until the next call, even if
// the inventory changes.
void updateStoreTileSyms() {
    // The booster pack follows a starter pack, until it is owned itself.
    symSetBool("StoreTile_BoosterPack",
               (isBundleUnlockedByName("StarterPack") || isBundleUnlockedByName("SteamStarterPack")) &&
                   !isBundleOwnedForGood("BoosterPack"));
    static const char* const kTileItems[] = {"Stealth_Steam", "FighterA_Steam", "Osprey_Steam", "Chopper_Steam",
                                             "Osprey_DeepSea", "Saucer_Nexus", "SCRed"};
    for (const char* item : kTileItems) {
        char name[kNameSize];
        std::snprintf(name, sizeof(name), "StoreTile_%s", item);
        // The tile flags are true while the item is still locked; the "Has" flags below have the
        // opposite sense.
        symSetBool(name, !isItemUnlockedByName(item));
    }
    symSetBool("StoreTile_SilverVIP", !isVip());
    symSetBool("HasFactionCharter", isItemUnlockedByName("FactionCharter"));
    symSetBool("HasPetCanaryBird", isItemUnlockedByName("PetCanaryBird"));
    symSetBool("HasQuorvelPrime", isBundleUnlockedByName("PrimeBundle") || isBundleUnlockedByName("PrimeBundleA"));
}

// Codes 132 and 133 open the same dialog and differ only in the "_LastSrvCode_" they leave.
void registerBackendErrorHandlers() {
    netRegisterErrorHandler(130, onServerGameNotFound);
    netRegisterErrorHandler(131, onServerSessionUnavailable);
    netRegisterErrorHandler(132, onServerWrongPin);
    netRegisterErrorHandler(133, onServerWrongPin);
}

void savePendingTeamColor(const char* color) {
    // Null is mapped to "" because a `std::string` must not be assigned a null pointer.
    g_state.savedTeamColor = color != nullptr ? color : "";
}

// Refers to the live state: applying, saving or resetting changes the text, so copy it to keep it.
const std::string& pendingTeamColor() { return g_state.savedTeamColor; }

void applyPendingTeamColor() {
    if (g_state.savedTeamColor.empty())
        return;
    symSet("TeamColor", g_state.savedTeamColor.c_str());
    menuRefreshFilterName("Customize", 0);
    g_state.savedTeamColor.clear();
}

void notifySpectatorDisconnect() {
    consoleQueue("menuCmd OnSpectatorGameDisconnect");
}

// Call it after `LobbyMatch` has been entered: entering sets the countdown to 0, and in any other
// menu the next update does.
void setLobbyPreGameCountdown(float seconds) {
    g_state.preGameCountdown = seconds;
}

LobbyState& lobbyFrameState() { return g_state; }

// Resets the state only; symbols already published keep their values.
void lobbyFrameResetForTest() { g_state = LobbyState(); }
