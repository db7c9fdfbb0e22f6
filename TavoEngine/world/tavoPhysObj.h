#pragma once
// Placed objects: the base of everything placed in the world.
//
// `CPhysObj` is the base of the player's craft, units, structures,
// projectiles, scenery, debris and plain level objects; it is never made by
// itself (`CWorldObject`, `CPhysObjSimple` and the craft derive from it). It
// adds to the engine object (tavoBaseObject.h) a team, a world matrix (the
// simulated placement) and a render matrix (what drawing uses, normally a
// copy), membership in the world's object lists (tavoObjectLists.h),
// attached particle emitters, four positional sound slots, three trigger
// cooldowns, signal links, an optional state controller, an optional unique
// name and the running animation scripts.
//
// Lifetime. A placed object joins the all-objects list of its world at
// construction (the secondary world's when it is built for it) and the other
// lists when its class asks; it is killed and queued by `Destroy` or
// `destroyPlacedObject`, skipped by every list walk from then on, and leaves
// every list in its destructor, three or more ticks later. The lists never
// own it. `destroyNotifier` fires when it is finally deleted, with the object
// (as `CPhysObj*`) as the argument: game code that keeps a pointer to it
// subscribes there.
//
// Transforms. The world matrix follows the row-vector convention (rows 0-2
// the x, y and z axes, row 3 the position). `SetTransform` tells physics only
// what changed: a new position moves the bodies, a new rotation gives them
// the whole new transform, an unchanged matrix makes no physics call.
// `SetWorldMatrix` stores a matrix without telling physics.
//
// The virtual operations below are the fixed table of the engine object
// hierarchy, declared in slot order (slots 0-12 in CBaseObject, 13 in
// CDrawableObject, 14-61 here; 62 belongs to the derived classes). Every
// class deriving from these keeps this order; the reserved slots have no
// caller.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/world/tavoBaseObject.h"

class CAnimScript;
class CConsoleArgs;
class CMaterial;
class CModelInstance;
class CParticleEmitter;
class CPhysBody;
class CRecord;
class CStateController;
struct PhysBodyExtra;
struct PhysContactRecord;

constexpr uint16_t kNoListHandle = 0xffff;   // not a member of that list

// The lists an object keeps a handle for (the primary and the secondary
// world's lists of one kind share the handle).
enum EListHandle : int {
    kHandleAllObjects  = 0,
    kHandlePhysicsSync = 1,
    kHandleUpdate      = 2,
    kHandleEarlyUpdate = 3,
    kHandleAttachments = 4,
    kListHandleCount   = 5,
};

constexpr int kPhysObjSoundSlots = 4;
constexpr int kPhysObjCooldowns  = 3;

// A signal of this object bound to a console line run on another object.
struct SignalLink {
    uint32_t    signalHash = 0;
    CPhysObj*   target     = nullptr;    // null until resolved
    uint16_t    targetId   = 0;          // 0 once resolved or when none
    std::string line;
};

// The hit information handed on with damage (`TakeDamage`): the direction
// the hit travels (a shot's flight), or, with `isPoint`, a point in the
// world (a blast gives the point one unit from the target toward the
// blast); the zero vector when none. A target that judges where a hit came
// from takes the direction from itself to a point.
struct CDamageInfo {
    Vec3 vector  = {0.0f, 0.0f, 0.0f};
    bool isPoint = false;
};

struct PhysObjCooldown {
    uint32_t    untilStep = 0;
    uint16_t    key       = 0;           // 0: empty
};

struct PhysObjSoundSlot {
    uint8_t     voice       = 0;         // 0: empty
    float       savedVolume = 0.0f;      // while the sounds are paused
};

class CPhysObj : public CDrawableObject {
public:
    // Fields, in order (after the engine object's).
    CDestroyNotifier  destroyNotifier;
    bool              acceptAnimScripts = true;
    int32_t           team              = -1;
    uint16_t          listHandles[kListHandleCount];
    CPhysBody*        bodies[2]         = {nullptr, nullptr};   // chain heads: primary, secondary world
    std::vector<CParticleEmitter*> emitters;                    // attached, not owned
    Matrix4           worldMatrix;
    Matrix4           renderMatrix;
    std::vector<CAnimScript*> animScripts;                      // owned
    Vec3              scriptOffset      = {0.0f, 0.0f, 0.0f};
    Vec3              scriptRotation    = {0.0f, 0.0f, 0.0f};   // degrees
    Vec3              savedBaseScale    = {0.0f, 0.0f, 0.0f};   // zero until a script scales
    std::vector<SignalLink> signalLinks;
    PhysObjCooldown   cooldowns[kPhysObjCooldowns];
    PhysObjSoundSlot  soundSlots[kPhysObjSoundSlots];
    bool              soundsPaused      = false;
    const CRecord*    definition        = nullptr;
    CStateController* stateController   = nullptr;              // owned
    std::string       name;                                     // empty until set once
    uint8_t           flashFrames       = 0;
    uint8_t           flashValue        = 0;

    // Builds the object into its world's all-objects list.
    explicit              CPhysObj(bool secondary);
                          ~CPhysObj() override;

    // Slots 3-12 overridden here.
    int                   GetKind() const override                   { return -1; }
    const char*           GetTypeName() const override               { return "PhysObj"; }
    CPhysObj*             AsPhysObj() override                       { return this; }
    void                  RegisterProperties(CPropertyTable& table, CKeywordTable& keywords) override;
    // Slot 13.
    bool                  DrawQueued(const Matrix4* /*transform*/) override   { return true; }

    // Slots 14-61.
    virtual void          Reserved14()                                           {}              // 14
    virtual uint32_t      GetImpactSoundTag()                                    { return 0; }   // 15
    virtual int           GetTeam()                                              { return team; }   // 16
    virtual int           GetAlliedTeam()                                        { return -1; }  // 17
    virtual float         GetSampleHeightOffset()                                { return 0.0f; }   // 18
    virtual bool          IsType(const char* typeName);                                          // 19
    virtual void          Reserved20(void* /*argument*/)                         {}              // 20
    virtual void          AttachEmitters(std::vector<CParticleEmitter*>* /*added*/) {}           // 21
    virtual bool          IsModelObject()                                        { return false; }  // 22
    virtual bool          IsPlayerCraft()                                        { return false; }  // 23
    virtual bool          IsProjectile()                                         { return false; }  // 24
    virtual bool          IsInactive()                                           { return false; }  // 25
    virtual bool          Render(const Matrix4* /*transform*/)                   { return true; }   // 26
    virtual bool          OnContactBegin(CPhysObj* /*other*/, const PhysBodyExtra* /*otherBody*/,
                                         const PhysContactRecord* /*contact*/)  { return false; }  // 27
    virtual bool          OnContact(CPhysObj* /*other*/, const PhysBodyExtra* /*otherBody*/,
                                    const PhysContactRecord* /*contact*/, uint32_t /*flags*/)
                                                                                 { return false; }  // 28
    virtual void          DetachEmitter(CParticleEmitter* emitter);                              // 29
    virtual void          GetWorldBoundingSphere(Vec4* /*out*/, const Matrix4* /*transform*/) {}  // 30
    virtual void          GetLocalBoundingSphere(Vec4* out);                                     // 31
    virtual float         GetBoundingRadius()                                    { return 3.0f; }   // 32
    virtual float         ReservedFloat33(float value, void* /*argument*/)       { return value; }  // 33
    virtual float         GetAimHeight()                                         { return 1.0f; }   // 34
    virtual bool          TestAnimCondition(const char* /*condition*/)           { return false; }  // 35 no class answers true
    virtual void          GetRenderScale(Vec3* out, void* ignored = nullptr);                     // 36
    virtual void          GetRelativeScale(Vec3* out)                            { GetRenderScale(out); }   // 37
    virtual void          SetRenderScale(const Vec3* /*scale*/)                  {}              // 38
    virtual void          UpdateAttachments(const Vec3* position, float dt);                      // 39
    virtual void          UpdateSounds(const Vec3* position);                                    // 40
    virtual void          Reserved41()                                           {}              // 41
    virtual void          ApplyTeamColors(void* /*ignored*/)                     {}              // 42
    virtual void          OnModelChanged()                                       {}              // 43
    virtual void          SyncRenderTransform()                                  { renderMatrix = worldMatrix; }   // 44
    virtual void          Update(float dt);                                                      // 45
    virtual void          Reserved46(void* /*argument*/)                         {}              // 46
    virtual bool          Reserved47()                                           { return true; }   // 47
    virtual bool          Reserved48()                                           { return true; }   // 48
    virtual bool          Reserved49()                                           { return true; }   // 49
    virtual bool          Reserved50()                                           { return true; }   // 50
    virtual bool          TakeDamage(float /*amount*/, const Vec3* /*at*/, const CDamageInfo* /*info*/,
                                     int /*kind*/, CPhysObj* /*source*/, CPhysObj* /*secondSource*/)
                                                                                 { return false; }  // 51
    virtual CPhysObj*     Reserved52()                                           { return this; }   // 52
    virtual bool          ApplyConfigCommand(CConsoleArgs* args);                                // 53
    virtual void          ResetTransform(const Matrix4* transform);                               // 54
    virtual bool          SetSubModel(int /*index*/, const char* /*model*/, const char* /*material*/)
                                                                                 { return false; }  // 55
    virtual bool          SetModel(const char* /*model*/, bool /*rebuild*/)      { return false; }  // 56
    virtual void          SetEmittersActive(bool active);                                        // 57
    virtual CModelInstance* GetModelInstance()                                   { return nullptr; }   // 58
    virtual CMaterial*    GetMaterial()                                          { return nullptr; }   // 59
    virtual bool          Reserved60(void*, void*, void*)                        { return false; }  // 60
    virtual void          Reserved61(void*, void*, void*)                        {}              // 61

    // Lists (tavoObjectLists.h).
    bool                  IsSecondary() const              { return (flags & kObjSecondaryWorld) != 0; }
    void                  RegisterPhysicsSync();           // the physics-sync list of its world
    void                  JoinUpdateList(bool early);
    void                  JoinAttachments();

    // Transform.
    Vec3                  Position() const                 { return {worldMatrix.m[12], worldMatrix.m[13], worldMatrix.m[14]}; }
    void                  SetTransform(const Matrix4& m);
    void                  SetPosition(const Vec3& p);
    void                  SetRotation(const Matrix4& m);   // rows 0-2 of m; the position stays
    void                  SetOrientation(const Vec3& forward, const Vec3& up);
    void                  SetWorldMatrix(const Matrix4& m) { worldMatrix = m; }
    Vec3                  GetVelocity();

    // Sound slots 0-3; other indexes are ignored.
    void                  SetSoundSlot(int index, uint8_t voice);
    void                  StopSoundSlot(int index, float fadeSeconds);
    bool                  HasSoundSlot(int index) const;
    void                  UpdateSoundSlots();

    // True when the key may fire now (and then it is blocked for duration
    // steps); false while it is blocked or when all three cooldowns are busy.
    bool                  CheckCooldown(uint32_t durationSteps, uint16_t key);

    // Names: set once; found by `findWorldObject`.
    void                  SetName(const char* text);

    // State controller: none until `InitStateController`. Without one every
    // forward answers false, 0 or "".
    bool                  InitStateController(const char* controllerName);
    bool                  Trigger(const char* triggerName, CPhysObj* other);
    bool                  Trigger(const char* triggerName, uint32_t triggerHash, CPhysObj* other);   // hash of the name
    bool                  TriggerForPlayer(const char* triggerName, int player, CPhysObj* other);
    bool                  TriggerLater(const char* triggerName, float delaySeconds);
    bool                  SetState(const char* stateName);
    uint32_t              GetStateDataHash(uint32_t keyHash) const;
    float                 GetStateDataFloat(uint32_t keyHash) const;
    int                   GetStateDataInt(uint32_t keyHash) const;
    const char*           GetStateDataString(uint32_t keyHash) const;
    void                  ReleaseStateController();

    // Attached emitters: the object drops an emitter when it is released.
    void                  AttachEmitter(CParticleEmitter* emitter);
    // Watches an emitter kept in a list of the object's own: its deletion
    // by the particle system detaches it (`DetachEmitter`).
    void                  WatchEmitter(CParticleEmitter* emitter);

    // Animation scripts (defined with the animation scripts, tavoAnimScript).
    // `PlayAnimScript` starts the script with the two parameters; true and
    // nothing started while scripts are not accepted.
    bool                  PlayAnimScript(const char* scriptName, float speed, float startTime);
    void                  UpdateAnimScripts(float dt);
    void                  DestroyAnimScripts();
    int                   StopAnimScripts(const char* name);

    // Signal links (defined with the per-object commands, tavoObjectCommands).
    void                  AddSignalLink(const SignalLink& link);
    void                  ResolveSignalTargets();
    bool                  RemapSignalTargets(const std::map<uint16_t, uint16_t>& newIds);
    void                  DropSignalTarget(const CBaseObject* released);
    void                  FireSignal(uint32_t signalHash, CPhysObj* other, bool preferLinkTarget);

private:
    static void           OnAttachedEmitterReleased(CLinkSet* subscriber, void* emitter);
};

// The first placed object whose name equals the text ignoring case; null
// when none (or for a null or empty text).
CPhysObj* findWorldObject(const char* text);
