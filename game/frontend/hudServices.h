#pragma once
// The in-match HUD and the account-side state that the game object calls.
//
//   hudOverlaysDraw        after the scene pass: the desync banner ("Network
//                          DESYNC detected") and the replay banner
//   minimapDraw            the minimap drawn into a menu element
//   minimapProject         a world point on a size-by-size minimap: the
//                          point relative to the map extents (MAPEXTMIN,
//                          MAPEXTMAX of the level), rotated with the level
//                          camera, scaled to the size, centred on it
//   minimapToWorld         its inverse for minimap coordinates 0..1 (the
//                          spectator camera's "specPos")
//   teamColorFor           the colour name of a player slot: the value of
//                          "TC<n>" of its side. In Survival the players
//                          take "TC0" and the horde (above 5) "TC1"; in a
//                          two-sides session (flag 0x08) slots above 5 have
//                          none and the others go by parity; otherwise an
//                          index outside 0..7 has none when `emptyOutside`,
//                          else takes "TC0"; slots 6 and 7 have none
//   spectatorKeysUpdate    the spectator's keys, each drawn frame
//   inSessionMasterMenu, inLobbyMatchMenu
//                          which menu is current
//   hudSelectForPlayer    the HUD follows another player
//   hudShowBuildTabs       (slot, previous slot) the build-tab menus
//                          cleared, then for every queued build of the
//                          slot's player, in queue order, its tab symbols
//                          ("_BT_Name<t>", "_BT_Time<t>", "_BT_Prog<t>",
//                          "_BT_Wait<t>" "1", "TeamColor", "VarnIndex",
//                          "_BTYPos" 215 (Survival 260) + 90 per earlier
//                          tab, "_BTXPos" -8, "_BTSlideOut" "0") and its
//                          menu "hudBuildTab<t>.txt" loaded; then the held
//                          unit's status ("checkvarn <slot> carryunit",
//                          "_PTagInd", the "FHeldUnitStatus" child shown
//                          while the craft carries). Nothing past the
//                          clearing for a slot without a player. Built
//                          with the build queue (game/player/playerBuild.cpp)
//   hudSwitchMenu          the HUD menu that fits the mode cleared and
//                          loaded again ("Toggle Game UI")
//   hudWidgetReset         the HUD widgets back to their start (a match ends)
//   isConnectionSlow       the connection to the game server is slow
//   persistenceInit, settingsInit, collectionSymbolsReset
//                          the account-derived state the game data load sets
//                          up again every time (experience table, default
//                          loadout symbols, settings toggles; the collection
//                          screens' symbols)
//   updateStoreTileSyms    the store tiles' symbols
//
// The reference screen is the size HUD positions are authored for; HUD
// offsets scale with the ratio of the screen to it.
//
// Apart from the build tabs, this is the front-end's stand-in until the
// HUD is built: nothing is drawn, the menu and connection states are flags the setters change (what
// the menus and the network will update), the map extents are those the
// level set (`setMinimapExtents`), and every call is counted in `hudLog`.
//
// Main thread only.

#include <string>

#include "TavoEngine/core/tavoMath.h"

class CMenuItem;
struct CMenuDrawContext;

constexpr int kReferenceScreenWidth  = 1280;
constexpr int kReferenceScreenHeight = 720;

void hudOverlaysDraw();
void minimapDraw(CMenuItem* item, float x, float y, CMenuDrawContext* context);
void minimapProject(const Vec3& point, float size, float& u, float& v);
void setMinimapExtents(const Vec3& minimum, const Vec3& maximum);
// The world point (z = 0) under minimap coordinates (u, v), each 0..1 from
// the top left corner; the inverse of `minimapProject`. False (out
// unchanged) while the map has no extents.
bool minimapToWorld(float u, float v, Vec3& out);
void teamColorFor(std::string& out, int index, bool emptyOutside);
void spectatorKeysUpdate();

bool inSessionMasterMenu();
bool inLobbyMatchMenu();
void setHudMenuState(bool sessionMaster, bool lobbyMatch);

void hudSelectForPlayer(int slot);
void hudShowBuildTabs(int slot, int previousSlot);
void hudSwitchMenu();
void hudWidgetReset();

bool isConnectionSlow();
void setConnectionSlow(bool slow);

void persistenceInit();
void settingsInit();
void collectionSymbolsReset();
void updateStoreTileSyms();

struct CHudLog {
    int overlayDraws        = 0;
    int minimapDraws        = 0;
    int spectatorKeyUpdates = 0;
    int hudSelects          = 0;
    int lastSelectedSlot    = -1;
    int persistenceInits    = 0;
    int settingsInits       = 0;
    int collectionResets    = 0;
    int storeTileUpdates    = 0;
    int widgetResets        = 0;
    int menuSwitches        = 0;
};
const CHudLog& hudLog();
void hudServicesResetForTest();
