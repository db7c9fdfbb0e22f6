#pragma once
// The world's object lists and the per-tick walks over them.
//
// One set of lists for the program; each is a flat array of placed objects
// (not owning) whose slot index the object keeps in its handle for that
// list (`CPhysObj::listHandles`, 0xffff = not a member), so joining and
// leaving cost constant time:
//
//   list                       capacity, growth   handle
//   all objects                4096, 1024         all-objects
//   physics sync               1024, 1024         physics-sync
//   update                     1024, 1024         update
//   early update               1024, 1024         early-update
//   all objects, secondary     128, 128           all-objects
//   physics sync, secondary    256, 256           physics-sync
//   update, secondary          256, 256           update
//   attachments                256, 256           attachment
//
// Joining a list the object is already in is refused. Leaving moves the
// last entry into the freed slot and rewrites its handle, except on the
// early-update list, which closes the gap by moving every later entry down
// and so keeps its order. Leaving a list the object is not in changes
// nothing. A list holds at most 0xfffe objects (the handle must fit).
//
// The walks. Once per tick (`worldUpdateObjects`, which first adds the step
// to the session's simulation time, tavoSession.h): the attachment list
// (`UpdateAttachments` with the object's position and the step), then the
// early-update, update and secondary update lists (`Update`). On a paused
// frame only the attachment list is walked, with `UpdateSounds`
// (`worldUpdateObjectSounds`). Every walk reads the count once before it
// starts and skips dead objects: they stay members until they are deleted,
// which never happens during a walk.
//
// The physics layer walks the two physics-sync lists after each step; the
// sync checksum reads the counts of the all-objects, physics-sync, update
// and early-update lists.
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "TavoEngine/world/tavoPhysObj.h"

class CObjectList {
public:
                    CObjectList(EListHandle handle, bool keepsOrder, int capacity, int growth);
                    CObjectList(const CObjectList&) = delete;
    CObjectList&    operator=(const CObjectList&) = delete;

    bool            Add(CPhysObj* object);       // false: already a member (or the list is full)
    void            Remove(CPhysObj* object);    // by the object's handle; not a member: nothing
    bool            Contains(const CPhysObj* object) const;

    int             Count() const                { return static_cast<int>(items_.size()); }
    CPhysObj*       At(int index) const          { return items_[static_cast<size_t>(index)]; }
    int             Capacity() const             { return static_cast<int>(items_.capacity()); }
    EListHandle     Handle() const               { return handle_; }
    bool            KeepsOrder() const           { return keepsOrder_; }

    static constexpr int kMaxCount = 0xfffe;

private:
    std::vector<CPhysObj*> items_;
    EListHandle     handle_;
    bool            keepsOrder_;
    int             growth_;
};

enum EObjectList : int {
    kListAllObjects        = 0,
    kListPhysicsSync       = 1,
    kListUpdate            = 2,
    kListEarlyUpdate       = 3,
    kListAllObjects2       = 4,   // secondary world
    kListPhysicsSync2      = 5,
    kListUpdate2           = 6,
    kListAttachments       = 7,
    kObjectListCount       = 8,
};

CObjectList&    objectList(EObjectList which);

// The named-object list (objects with a name, in naming order).
const std::vector<CPhysObj*>& namedObjects();
void            namedObjectAdd(CPhysObj* object);
void            namedObjectRemove(CPhysObj* object);

// The per-tick walks.
void            worldUpdateObjects(float dt);      // a game tick
void            worldUpdateObjectSounds();         // a paused frame
