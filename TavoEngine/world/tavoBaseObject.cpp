#include "TavoEngine/world/tavoBaseObject.h"

#include <algorithm>
#include <cstring>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysObjPhysics.h"

namespace {

// ---------------------------------------------------------------- id table

struct ObjectIdTable {
    uint16_t     cursor = 1;
    bool         used[kObjectIdTableSize]    = {};
    CBaseObject* objects[kObjectIdTableSize] = {};
    int          inUse  = 0;
};

ObjectIdTable g_ids;

uint16_t nextId(uint16_t id) {
    return id >= kObjectIdMax ? 1 : static_cast<uint16_t>(id + 1);
}

// The first free id from `from` on (wrapping from 4095 to 1), or 0 when
// every id is in use.
uint16_t findFreeId(uint16_t from) {
    uint16_t id = (from == kObjectIdNone || from > kObjectIdMax) ? 1 : from;
    for (int tries = 0; tries < kObjectIdMax; ++tries) {
        if (!g_ids.used[id]) return id;
        id = nextId(id);
    }
    return kObjectIdNone;
}

void claimId(uint16_t id, CBaseObject* object) {
    g_ids.used[id]    = true;
    g_ids.objects[id] = object;
    ++g_ids.inUse;
}

// ---------------------------------------------------------------- deletion

struct PendingDeletes {
    std::vector<CPhysObj*> current;
    std::vector<CPhysObj*> incoming;
    bool                   passRunning = false;
};

PendingDeletes g_pending;

void runDeletePass(bool ageTest) {
    g_pending.passRunning = true;
    // Objects destroyed during the pass go to the incoming list, so the
    // current list is never edited while it is walked.
    const size_t count = g_pending.current.size();
    for (size_t i = 0; i < count; ++i) {
        CPhysObj* object = g_pending.current[i];
        physObjBodyCalls.destroyBodiesNow(object);
        if (!ageTest || static_cast<uint32_t>(stepCounter - object->deathStep) > 2u)
            delete object;
        else
            g_pending.incoming.push_back(object);
    }
    g_pending.passRunning = false;
    g_pending.current.clear();
    g_pending.current.swap(g_pending.incoming);
}

}  // namespace

// ---------------------------------------------------------------- CBaseObject

CBaseObject::~CBaseObject() {
    ReleaseLinks(false);
    // The CLinkSet part unlinks this object from every list it is on.
}

void CBaseObject::GetDisplayName(char* buffer, int size) const {
    if (buffer == nullptr || size <= 0) return;
    const char* typeName = GetTypeName();
    if (typeName == nullptr) typeName = "";
    const size_t length = std::min(std::strlen(typeName), static_cast<size_t>(size - 1));
    std::memcpy(buffer, typeName, length);
    buffer[length] = '\0';
}

void CBaseObject::RegisterProperties(CPropertyTable&, CKeywordTable&) {}

bool CBaseObject::Destroy() {
    // A copy: destroying a child never edits this array, but a derived
    // class's Kill might.
    const std::vector<CBaseObject*> kids = children;
    for (CBaseObject* child : kids) {
        if (child == nullptr) continue;
        if (CPhysObj* placed = child->AsPhysObj()) destroyPlacedObject(placed);
    }
    return true;
}

uint16_t CBaseObject::EnsureObjectId() {
    if (objectId != kObjectIdNone) return objectId;
    const uint16_t id = findFreeId(g_ids.cursor);
    if (id == kObjectIdNone) return kObjectIdNone;     // every id is in use
    claimId(id, this);
    objectId = id;
    // The cursor moves on to the next free id; when there is none it rests
    // after the id just taken (the next search ends at once).
    const uint16_t next = findFreeId(nextId(id));
    g_ids.cursor = next != kObjectIdNone ? next : nextId(id);
    return objectId;
}

void CBaseObject::Kill() {
    flags    |= kObjDead;
    deathStep = stepCounter;
}

void CBaseObject::ReleaseObjectId() {
    if (objectId == kObjectIdNone) return;
    // Only the object the entry was claimed for gives it back: an object
    // that holds a duplicate level id never frees the other object's entry.
    if (objectId <= kObjectIdMax && g_ids.used[objectId] && g_ids.objects[objectId] == this) {
        g_ids.used[objectId]    = false;
        g_ids.objects[objectId] = nullptr;
        --g_ids.inUse;
    }
    objectId = kObjectIdNone;
}

void CBaseObject::SetObjectId(uint16_t id) {
    if (id == kObjectIdNone) return;
    ReleaseObjectId();
    if (id > kObjectIdMax) return;                      // not an id: the object stays without one
    objectId = id;
    if (id >= g_ids.cursor) g_ids.cursor = nextId(id);
    if (!g_ids.used[id]) claimId(id, this);
}

uint16_t CBaseObject::RenewObjectId(uint16_t id) {
    if (id == kObjectIdNone) return kObjectIdNone;
    ReleaseObjectId();
    return EnsureObjectId();
}

void CBaseObject::AddChild(CBaseObject* child) {
    if (child == nullptr || child == parent || child == this) return;
    EnsureObjectId();
    if (std::find(children.begin(), children.end(), child) != children.end()) return;
    children.push_back(child);
    child->linkNotifier.Subscribe(this, &CBaseObject::OnLinkReleased);
    child->EnsureObjectId();
}

void CBaseObject::AppendChildIds(const std::vector<uint16_t>& ids) {
    childIds.insert(childIds.end(), ids.begin(), ids.end());
}

void CBaseObject::ResolveChildIds() {
    std::vector<uint16_t> ids;
    ids.swap(childIds);
    for (uint16_t id : ids) {
        CBaseObject* object = objectById(id);
        if (object == nullptr || object == this) continue;
        if (object->parent != this) {
            object->EnsureObjectId();
            if (object->parent != nullptr) {
                object->parent->linkNotifier.Unsubscribe(object);
                object->parent = nullptr;
            }
            object->parent = this;
            linkNotifier.Subscribe(object, &CBaseObject::OnLinkReleased);
            EnsureObjectId();
        }
        AddChild(object);
    }
}

bool CBaseObject::RemapChildIds(const std::map<uint16_t, uint16_t>& newIds) {
    bool allMapped = true;
    std::vector<uint16_t> remapped;
    remapped.reserve(childIds.size());
    for (uint16_t id : childIds) {
        if (id == kObjectIdNone) continue;
        auto it = newIds.find(id);
        if (it == newIds.end()) {
            allMapped = false;
            continue;
        }
        remapped.push_back(it->second);
    }
    childIds.swap(remapped);
    return allMapped;
}

void CBaseObject::DropLink(CBaseObject* released) {
    if (released == nullptr) return;
    if (released == parent) {
        parent = nullptr;
        return;
    }
    auto it = std::find(children.begin(), children.end(), released);
    if (it != children.end()) children.erase(it);
}

void CBaseObject::OnLinkReleased(CLinkSet* subscriber, void* released) {
    static_cast<CBaseObject*>(subscriber)->DropLink(static_cast<CBaseObject*>(released));
}

void CBaseObject::ReleaseLinks(bool keepMarker) {
    if (!keepMarker) aliveMarker = 0;
    releaseNotifier.Fire(this);
    releaseNotifier.Clear();
    ownerNotifier.Fire(this);
    ownerNotifier.Clear();
    linkNotifier.Fire(this);
    linkNotifier.Clear();
    ReleaseObjectId();
}

bool CBaseObject::WasVisibleRecently() const {
    return static_cast<uint64_t>(lastVisibleFrame) + 2u >= frameCounter;
}

void CBaseObject::SetRenderGroup(int group) {
    flags = (flags & ~kObjRenderGroupMask) |
            ((static_cast<uint32_t>(group) << kObjRenderGroupShift) & kObjRenderGroupMask);
}

bool CBaseObject::LoadProperties(const char* path, int fileFlags) {
    CPropertyTable table;
    CKeywordTable  keywords;
    keywords.Reserve(256);
    keywords.SetDefaultValue(-1);
    RegisterProperties(table, keywords);
    const bool loaded = loadPropertyFile(path, table, fileFlags, keywords);
    destroyPropertyTable(table);
    return loaded;
}

// ---------------------------------------------------------------- id table

CBaseObject* objectById(uint16_t id) {
    if (id == kObjectIdNone || id > kObjectIdMax || !g_ids.used[id]) return nullptr;
    return g_ids.objects[id];
}

void clearObjectIds() {
    g_ids = ObjectIdTable();
}

uint16_t objectIdCursor() {
    return g_ids.cursor;
}

int objectIdsInUse() {
    return g_ids.inUse;
}

// ---------------------------------------------------------------- deletion

void destroyPlacedObject(CPhysObj* object) {
    if (object == nullptr || object->IsDead()) return;
    object->Kill();
    // A class whose Kill does not mark the object dead would be queued again
    // by every later destroy: the dead flag is what keeps it queued once.
    object->flags |= kObjDead;
    if (g_pending.passRunning)
        g_pending.incoming.push_back(object);
    else
        g_pending.current.push_back(object);
}

void worldDeleteDeferred() {
    if (physObjBodyCalls.stepInProgress()) return;
    runDeletePass(true);
}

void deleteAllPending() {
    runDeletePass(false);
}

int pendingDeleteCount() {
    return static_cast<int>(g_pending.current.size());
}

bool isPendingDeletePassRunning() {
    return g_pending.passRunning;
}
