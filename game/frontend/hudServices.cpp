#include "game/frontend/hudServices.h"

#include <cstdio>

#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/matchState.h"

namespace {

struct SHudState {
    CHudLog log;
    bool    sessionMaster = false;
    bool    lobbyMatch    = false;
    bool    slow          = false;
    Vec3    extentMin     = {0.0f, 0.0f, 0.0f};
    Vec3    extentMax     = {0.0f, 0.0f, 0.0f};
};

SHudState& hud() {
    static SHudState s;
    return s;
}

}  // namespace

void minimapDraw(CMenuItem*, float, float, CMenuDrawContext*) {
    ++hud().log.minimapDraws;
}

void minimapProject(const Vec3& point, float size, float& u, float& v) {
    const SHudState& s = hud();
    const Vec3 centre = (s.extentMin + s.extentMax) * 0.5f;
    const float spanX = s.extentMax.x - s.extentMin.x;
    const float spanY = s.extentMax.y - s.extentMin.y;
    const float span = spanX > spanY ? spanX : spanY;
    if (!(span > 0.0f)) {
        u = 0.0f;
        v = 0.0f;
        return;
    }
    // The map turns with the level camera, so "up" on the minimap is the
    // camera's forward direction.
    const Vec3 local = vec3TransformVector(point - centre, levelCameraInverseRotation(0));
    u = local.x / span * size;
    v = -local.y / span * size;
}

bool minimapToWorld(float u, float v, Vec3& out) {
    const SHudState& s = hud();
    const Vec3 centre = (s.extentMin + s.extentMax) * 0.5f;
    const float spanX = s.extentMax.x - s.extentMin.x;
    const float spanY = s.extentMax.y - s.extentMin.y;
    const float span = spanX > spanY ? spanX : spanY;
    if (!(span > 0.0f))
        return false;
    const Vec3 local = {(u - 0.5f) * span, (0.5f - v) * span, 0.0f};
    out = centre + vec3TransformVector(local, levelCameraRotation(0));
    out.z = 0.0f;
    return true;
}

void setMinimapExtents(const Vec3& minimum, const Vec3& maximum) {
    hud().extentMin = minimum;
    hud().extentMax = maximum;
}

void teamColorFor(std::string& out, int index, bool emptyOutside) {
    out.clear();
    if (GameMode == kGameModeSurvival) {
        index = index > 5 ? 1 : 0;              // the players' colour, the horde's above 5
    } else if ((getSessionFlags() & kSessionCoop) != 0) {
        if (index > 5) return;                  // two sides: only the players' slots
        index &= 1;                             // by parity, negative indices too
    }
    if (index < 0 || index > 7) {
        if (emptyOutside) return;
        index = 0;
    }
    if (index == 6 || index == 7) return;
    char name[16];
    std::snprintf(name, sizeof(name), "TC%d", index);
    const char* value = symGetPtr(name);
    if (value != nullptr) out = value;
}

bool inSessionMasterMenu() { return hud().sessionMaster; }
bool inLobbyMatchMenu()    { return hud().lobbyMatch; }

void setHudMenuState(bool sessionMaster, bool lobbyMatch) {
    hud().sessionMaster = sessionMaster;
    hud().lobbyMatch = lobbyMatch;
}

void hudWidgetReset() {
    ++hud().log.widgetResets;
}

bool isConnectionSlow()          { return hud().slow; }
void setConnectionSlow(bool slow) { hud().slow = slow; }

void persistenceInit()        { ++hud().log.persistenceInits; }
void settingsInit()           { ++hud().log.settingsInits; }
void collectionSymbolsReset() { ++hud().log.collectionResets; }
void updateStoreTileSyms()    { ++hud().log.storeTileUpdates; }

const CHudLog& hudLog() {
    return hud().log;
}

void hudServicesResetForTest() {
    hud() = SHudState();
}
