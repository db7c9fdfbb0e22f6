#pragma once
// The "varnMenus" console command: the 3-D preview (preview.h), the props
// of the menu scene and a few small menu operations.
//
//   varnMenus previewInit model material [options]   (at least 4 tokens)
//                                  hide count 0, then `previewInit`
//   varnMenus previewClear         hide count 0, then `previewClear`
//   varnMenus previewHide          hide count + 1
//   varnMenus previewShow          hide count - 1 while it is at least 1
//   varnMenus initReferredBy [name]   with a name: "_ReferralOk_" 0 and
//                                  "P_ReferredBy" the name (a remote value:
//                                  the backend sends this line); without:
//                                  "_ReferralOk_" 1 below account level 6,
//                                  else 0 and "P_ReferredBy" "Lvl>5". Then
//                                  "quests scrollUpdate Referral" is queued.
//   varnMenus abilityFocus step    from "AbilitySel", up to six tries of
//                                  n += step wrapped into 0..4 (a step of 0
//                                  becomes 1 after the first try); the
//                                  first ability the local player can still
//                                  level becomes "AbilitySel" and
//                                  "gameui focusname AbilityLvlUp<n>" is
//                                  queued
//   varnMenus editFactionTag       "FactionTagDisp" := "[tag]" of at most
//                                  six characters of "FactionTag" after
//                                  its leading blanks, "" when none remain
//   varnMenus setPromoZone l r b t (exactly 6 tokens) the lobby's promo zone
//   varnMenus updateTeamColor      the props' shields in their own team
//                                  colours, player 0's craft in its colour
//   varnMenus setUnitProp slot unit   (exactly 4 tokens) the prop of the
//                                  slot (modulo 256) replaced by a new
//                                  object of the unit's record at its place
//                                  (". team 0", ". unitProp <slot>"); the
//                                  old one goes only when the new one is
//                                  made; the slot's rotation back to 0
//   varnMenus rotUnitProp slot dx dy  (at least 5) the slot's rotation
//                                  += dx x 0.35 degrees, the node
//                                  "bone_slot<slot>" of the world object
//                                  "unitprops" turned about Z by it
//   varnMenus setQuorvelProp craft (exactly 3) player 0 loads the craft
//                                  definition; the craft rotation to 0
//   varnMenus rotQuorvelProp dx dy (at least 4) the craft rotation
//                                  += dx x 0.25 degrees on "bone_quorvel"
//
// Sub-commands compare case-insensitively; a line of fewer tokens than its
// sub-command needs does nothing, an unknown sub-command is reported as an
// unrecognised argument. The prop sub-commands act only in the menu scene
// (a map loaded, no match) without a game-server connection. A slot is
// taken modulo 256 and its rotation modulo 8, so no slot number reaches
// outside the eight rotations or the 256 unit-prop slots.
//
// The preview and the props are presentation of the menu scene: nothing
// here runs inside the game tick or reaches its checksum.
//
// Main thread only.

#include "TavoEngine/util/tavoConsole.h"

class CUnit;

constexpr int   kPropSlots          = 8;
constexpr float kUnitPropTurnRate   = 0.35f;   // degrees per pixel of drag
constexpr float kCraftPropTurnRate  = 0.25f;

struct PromoZone {
    float left   = 0.0f;
    float right  = 0.0f;
    float bottom = 0.0f;
    float top    = 0.0f;
    bool  set    = false;
};

class CVarnMenusCommand : public CCommand {
public:
    float     propRotation[kPropSlots] = {};   // degrees, one per army slot
    float     craftRotation            = 0.0f; // degrees
    PromoZone promoZone;

    void Execute(CConsoleArgs& args) override;

    void InitReferredBy(const char* name);     // null or "" for none
    void AbilityFocus(int step);
    void EditFactionTag();
    void UpdateTeamColor();
    void SetUnitProp(int slot, const char* unitName);
    void RotUnitProp(int slot, float dx);
    void SetQuorvelProp(const char* craftName);
    void RotQuorvelProp(float dx);
};

CVarnMenusCommand& varnMenusCommand();

// The menu scene's props may be changed: a map is loaded whose match is
// not running, and there is no game-server connection.
bool   scenePropsAllowed();
// The prop of an army slot: the first listed unit shown as that slot's
// prop; null when there is none.
CUnit* scenePropOfSlot(int slot);
