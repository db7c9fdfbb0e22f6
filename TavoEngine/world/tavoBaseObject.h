#pragma once
// The engine object base, the object id table and deferred deletion.
//
// Every engine object that other objects may point at (placed objects,
// particle emitters, the global light, the settings object) is a
// `CBaseObject`: a `CLinkSet` (it can subscribe to other objects' lists)
// that offers three notification lists of its own:
//
//   releaseNotifier   objects that depend on this one: pending console lines
//                     that target it, particle emitters it owns
//   ownerNotifier     objects that hold this one (a placed object holding an
//                     emitter in its emitter list)
//   linkNotifier      parent and children subscribe to each other here
//
// Releasing an object's links (`ReleaseLinks`) fires these three lists, in
// that order, with the object (as `CBaseObject*`) as the argument, clears
// them and gives the object id back, so nobody keeps a pointer to it. The
// destructor does this (and clears the alive marker); clearing a map does it
// ahead of queueing.
//
// Object ids. One table for the program maps ids 1..4095 to objects; id 0
// means "none". Ids are taken when first needed (`EnsureObjectId`: parent
// and child links, level and prefab ids, some game constructors), never at
// construction, and are given back when the links are released. The table
// hands ids out from a cursor that moves on past used ids and wraps from
// 4095 to 1. When every id is in use no id is handed out: `EnsureObjectId`
// answers 0 and the object stays without one. A table entry belongs to the
// object it was claimed for: an object that was given an id that another
// object already holds (a duplicate level id) keeps the number but never
// clears the other object's entry.
//
// Parent and children are plain pointers (not owning) kept in step by the
// link lists: a child's release takes it out of its parent's children, a
// parent's release leaves its children without a parent. While a level or
// prefab is read, children are known by id only (`AppendChildIds`) until
// every object exists (`ResolveChildIds`).
//
// Deferred deletion. A placed object is never freed where it is destroyed:
// `destroyPlacedObject` kills it (flag 0x80, the death step) and queues it
// once. The pass `worldDeleteDeferred` runs once per tick before the physics
// step (and does nothing while a step is in progress); every pass removes
// the queued objects' rigid bodies, and an object is deleted by the first
// pass at which at least three ticks have passed since its death (killed at
// step s, deleted by the pass at s + 3). Objects destroyed while a pass runs
// (children destroyed by a destructor) wait for the next pass, so a pass
// never edits the list it walks. The pending lists own their objects. Every
// per-tick walk of objects skips dead ones.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <type_traits>
#include <vector>

#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/util/tavoProperty.h"
#include "TavoEngine/core/tavoLinkSet.h"

class CPhysObj;
class CParticleEmitter;
struct Matrix4;

constexpr uint16_t kObjectIdNone = 0;
constexpr uint16_t kObjectIdMax  = 4095;    // ids are 1..4095
constexpr int      kObjectIdTableSize = 4096;

// Object flag bits.
enum : uint32_t {
    kObjRenderModeMask      = 0x0000000fu,   // the "mtmm" configuration line
    kObjRenderGroupMask     = 0x00000070u,   // render group, 1 at construction
    kObjRenderGroupShift    = 4,
    kObjDead                = 0x00000080u,   // killed, waiting for deletion
    kObjTerrainMesh         = 0x00000100u,   // set with kObjTerrain for terrain meshes
    kObjDetail              = 0x00002000u,   // detail object
    kObjKeepOnClear         = 0x00004000u,   // kept when the map is cleared
    kObjImportLocked        = 0x00010000u,   // import-locked level object
    kObjImportLocked2       = 0x00020000u,
    kObjAlwaysVisible       = 0x00040000u,
    kObjHidden              = 0x00080000u,
    kObjEditorOnly          = 0x00100000u,   // visible in the editor only (with kObjHidden)
    kObjRenderMark          = 0x00800000u,   // one-frame mark, cleared by drawing
    kObjTunedSphere         = 0x02000000u,   // cull with the tuned bounding sphere
    kObjSecondaryWorld      = 0x04000000u,   // belongs to the secondary physics world
    kObjNoPersistContact    = 0x08000000u,   // no persistent-contact calls
    kObjNoContact           = 0x10000000u,   // no contact calls at all
    kObjPassiveContact      = 0x20000000u,   // passive in persistent contacts
    kObjTerrain             = 0x40000000u,
};

// Configuration flag bits.
enum : uint32_t {
    kObjCfgNoShadowCast     = 0x1u,          // drawn with draw flag 0x8000 ("nsc")
    kObjCfgPowerShield      = 0x2u,          // the power-shield drawing pass
};

class CBaseObject : public CLinkSet {
public:
    static constexpr uint32_t kAliveMarker = 0xde3f1337u;

    // Fields, in order.
    CDestroyNotifier releaseNotifier;
    CDestroyNotifier ownerNotifier;
    uint32_t         aliveMarker       = kAliveMarker;   // 0 once destroyed
    CDestroyNotifier linkNotifier;
    uint16_t         objectId          = kObjectIdNone;
    CBaseObject*     parent            = nullptr;        // not owning
    std::vector<CBaseObject*> children;                  // not owning
    std::vector<uint16_t> childIds;                      // children known by id only, until resolved
    int32_t          editLayer         = 0;
    uint32_t         flags             = 1u << kObjRenderGroupShift;
    uint32_t         configFlags       = 0;
    uint32_t         lastVisibleFrame  = 0;              // written by drawing
    uint32_t         deathStep         = 0;

                        CBaseObject() = default;
                        CBaseObject(const CBaseObject&) = delete;
    CBaseObject&        operator=(const CBaseObject&) = delete;

    // Virtual operations in slot order (slots 1 and 2, BeginEdit and
    // EndEdit, come from CLinkSet).
                        ~CBaseObject() override;                             //  0
    virtual int         GetKind() const                        { return -2; }   //  3
    virtual const char* GetTypeName() const                    { return "_TavoEngineBase_"; }   //  4
    virtual void        GetDisplayName(char* buffer, int size) const;        //  5 type name, bounded
    virtual CPhysObj*   AsPhysObj()                            { return nullptr; }   //  6
    virtual void        RegisterProperties(CPropertyTable& table, CKeywordTable& keywords);   //  7 nothing
    virtual void        DoProc(const char* /*text*/)           {}            //  8
    virtual bool        Destroy();                                           //  9 placed children destroyed
    virtual void        OnEmitterDestroyed(CParticleEmitter* /*emitter*/) {} // 10
    virtual uint16_t    EnsureObjectId();                                    // 11 0 when every id is in use
    virtual void        Kill();                                              // 12 dead flag, death step

    bool                IsDead() const                         { return (flags & kObjDead) != 0; }
    bool                IsAlive() const                        { return aliveMarker == kAliveMarker; }

    // Ids.
    void                SetObjectId(uint16_t id);          // a level's id; 0 nothing; above 4095: no id
    uint16_t            RenewObjectId(uint16_t id);        // 0 -> 0; else a fresh id
    void                ReleaseObjectId();

    // Parent and children.
    void                AddChild(CBaseObject* child);
    void                AppendChildIds(const std::vector<uint16_t>& ids);
    void                ResolveChildIds();
    // Replaces every child id by its new id; ids 0 and unmapped ids are
    // dropped. False when a non-zero id had no mapping.
    bool                RemapChildIds(const std::map<uint16_t, uint16_t>& newIds);
    void                DropLink(CBaseObject* released);
    static void         OnLinkReleased(CLinkSet* subscriber, void* released);   // the link callback

    // Release: fires and clears the release, owner and link lists (in that
    // order) with this object as the argument and gives the id back; the
    // alive marker is cleared unless kept.
    void                ReleaseLinks(bool keepMarker);

    bool                WasVisibleRecently() const;        // drawn within the last two frames
    void                SetRenderGroup(int group);         // flag bits 4-6
    void                MarkSecondaryWorld()               { flags |= kObjSecondaryWorld; }

    // Registers this object's properties into a fresh table (keywords of 256
    // entries, default -1) and reads the property file into it; the file
    // reader's result.
    bool                LoadProperties(const char* path, int fileFlags);
};

// The drawable engine object: the deferred draw queue draws it after the
// scene pass.
class CDrawableObject : public CBaseObject {
public:
    virtual bool        DrawQueued(const Matrix4* /*transform*/) { return false; }   // 13
};

// The id table.
CBaseObject* objectById(uint16_t id);       // null for a free id or one outside 1..4095
void         clearObjectIds();              // map clear: cursor 1, every entry free
uint16_t     objectIdCursor();              // the next id the table tries to hand out
int          objectIdsInUse();

// Deferred deletion.
void         destroyPlacedObject(CPhysObj* object);   // kill and queue, once
void         worldDeleteDeferred();                   // the per-tick pass
void         deleteAllPending();                      // map clear: the pass without the age test
int          pendingDeleteCount();                    // objects waiting in the current list
bool         isPendingDeletePassRunning();

// Whether an object's notifier, fired with `released` (the object as
// CBaseObject*, from CBaseObject's destructor), speaks of `held`. By then
// the derived part of the object is gone: the pointer is matched by
// address and never cast to or from the derived type. CBaseObject is the
// primary base of the engine's object classes, so both share the address.
template <class T>
bool isReleasedObject(const T* held, const void* released) {
    static_assert(std::is_base_of<CBaseObject, T>::value, "an engine object");
    return held != nullptr && static_cast<const void*>(held) == released;
}
