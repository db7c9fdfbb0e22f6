/*
 * Keeps flat arrays of non-owning object pointers and runs the tick and paused-frame walks over
 * them. An object stores its slot index per handle, so Add, Contains and Remove go straight to the
 * entry, and any code that moves an entry must rewrite the moved object's handle. The lists and
 * the named objects live in one shared instance; the named list has no handles and is searched
 * instead. The walks fix their upper bound first and then index the live array, so objects
 * appended meanwhile wait for the next walk as long as nothing leaves.
 */
#include "TavoEngine/world/tavoObjectLists.h"

#include <algorithm>

#include "TavoEngine/world/tavoSession.h"

CObjectList::CObjectList(EListHandle handle, bool keepsOrder, int capacity, int growth)
    : handle_(handle), keepsOrder_(keepsOrder), growth_(growth > 0 ? growth : 1) {
    items_.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0));
}

// A handle already set refuses the object even when it was set by another list of the same kind: a
// member of the primary update list must leave it before it can join the secondary one.
bool CObjectList::Add(CPhysObj* object) {
    if (object == nullptr || object->listHandles[handle_] != kNoListHandle) return false;
    if (Count() >= kMaxCount) return false;
    // Grows by the list's own step instead of the vector's: a full update list goes from 1024 to
    // 2048. The constructor keeps the step at 1 or more, so this makes room.
    if (items_.size() == items_.capacity())
        items_.reserve(items_.capacity() + static_cast<size_t>(growth_));
    object->listHandles[handle_] = static_cast<uint16_t>(items_.size());
    items_.push_back(object);
    return true;
}

bool CObjectList::Contains(const CPhysObj* object) const {
    if (object == nullptr) return false;
    // The slot may have been given out by the other list with this handle, so it can lie past the
    // end here or hold a different object.
    const uint16_t slot = object->listHandles[handle_];
    return slot != kNoListHandle && slot < items_.size() && items_[slot] == object;
}

void CObjectList::Remove(CPhysObj* object) {
    // The handle is shared by the primary and secondary list of a kind: the
    // slot must hold this object, else it is a member of the other list.
    if (!Contains(object)) return;
    const size_t slot = object->listHandles[handle_];
    object->listHandles[handle_] = kNoListHandle;
    if (keepsOrder_) {
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(slot));
        // Removing slot 1 of four moves slots 2 and 3 to 1 and 2, and their handles must follow.
        for (size_t i = slot; i < items_.size(); ++i)
            items_[i]->listHandles[handle_] = static_cast<uint16_t>(i);
        return;
    }
    const size_t last = items_.size() - 1;
    if (slot != last) {
        items_[slot] = items_[last];
        items_[slot]->listHandles[handle_] = static_cast<uint16_t>(slot);
    }
    items_.pop_back();
}

namespace {

struct ObjectLists {
    CObjectList lists[kObjectListCount] = {
        {kHandleAllObjects,  false, 4096, 1024},   // all objects
        {kHandlePhysicsSync, false, 1024, 1024},   // physics sync
        {kHandleUpdate,      false, 1024, 1024},   // update
        {kHandleEarlyUpdate, true,  1024, 1024},   // early update: keeps its order
        {kHandleAllObjects,  false, 128,  128},    // all objects, secondary world
        {kHandlePhysicsSync, false, 256,  256},    // physics sync, secondary world
        {kHandleUpdate,      false, 256,  256},    // update, secondary world
        {kHandleAttachments, false, 256,  256},    // attachments
    };
    std::vector<CPhysObj*> named;
};

ObjectLists& lists() {
    // Built on the first call, whichever function makes it.
    static ObjectLists instance;
    return instance;
}

void updateList(CObjectList& list, float dt) {
    const int count = list.Count();
    // The second bound stops the walk if an update has shortened the list.
    for (int i = 0; i < count && i < list.Count(); ++i) {
        CPhysObj* object = list.At(i);
        if (!object->IsDead()) object->Update(dt);
    }
}

}  // namespace

CObjectList& objectList(EObjectList which) {
    return lists().lists[which];
}

const std::vector<CPhysObj*>& namedObjects() {
    return lists().named;
}

void namedObjectAdd(CPhysObj* object) {
    if (object == nullptr) return;
    auto& named = lists().named;
    // Naming an object again keeps its first place.
    if (std::find(named.begin(), named.end(), object) == named.end()) named.push_back(object);
}

void namedObjectRemove(CPhysObj* object) {
    auto& named = lists().named;
    auto  it    = std::find(named.begin(), named.end(), object);
    if (it != named.end()) named.erase(it);
}

void worldUpdateObjects(float dt) {
    sessionAddSimTime(dt);
    CObjectList& attachments = objectList(kListAttachments);
    const int count = attachments.Count();
    for (int i = 0; i < count && i < attachments.Count(); ++i) {
        CPhysObj* object = attachments.At(i);
        if (object->IsDead()) continue;
        // A local copy, so the pointer passed on stays valid and unchanged while the object
        // updates.
        const Vec3 position = object->Position();
        object->UpdateAttachments(&position, dt);
    }
    updateList(objectList(kListEarlyUpdate), dt);
    updateList(objectList(kListUpdate), dt);
    updateList(objectList(kListUpdate2), dt);
}

void worldUpdateObjectSounds() {
    CObjectList& attachments = objectList(kListAttachments);
    const int count = attachments.Count();
    for (int i = 0; i < count && i < attachments.Count(); ++i) {
        CPhysObj* object = attachments.At(i);
        if (object->IsDead()) continue;
        const Vec3 position = object->Position();
        object->UpdateSounds(&position);
    }
}
