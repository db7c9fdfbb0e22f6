/*
 * Turns Bullet's contact-point callback into calls on the two touching objects. The hook finds
 * both bodies and their owners, drops ignored or masked pairs, and fills one record that it passes
 * to the registered callbacks. Two delivery functions take such a record, skip it unless both
 * objects accept calls, fire the craft touch signal and then offer the contact to A before B.
 */
#include "TavoEngine/world/tavoPhysContacts.h"

#include <btBulletDynamicsCommon.h>

#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoObjectCommands.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"

namespace {

// The signal a craft's touch fires on the object it touches.
constexpr uint32_t kTouchSignal = 0;

const CPhysBody* asBody(const void* object) {
    // The void pointer must first become btCollisionObject, the type Bullet passed in; the dynamic
    // cast then yields null for a collision object that is not a CPhysBody.
    return dynamic_cast<const CPhysBody*>(static_cast<const btCollisionObject*>(object));
}

bool takesCalls(const CPhysObj* object, uint32_t offFlags) {
    return object != nullptr && object->IsAlive() && !object->IsDead() && (object->flags & offFlags) == 0;
}

// When one of the pair is a player craft, the other fires its touch signal
// with the craft as the other object (two crafts: B fires with A). The
// link's own target runs the line when it has one.
void craftTouchSignal(CPhysObj* a, CPhysObj* b) {
    if (a->IsPlayerCraft())
        physObjFireSignal(*b, kTouchSignal, a, true);
    else if (b->IsPlayerCraft())
        physObjFireSignal(*a, kTouchSignal, b, true);
}

}  // namespace

bool physContactProcessed(btManifoldPoint& point, void* body0, void* body1) {
    const CPhysBody* a = asBody(body0);
    const CPhysBody* b = asBody(body1);
    if (a == nullptr || b == nullptr || a->owner == nullptr || b->owner == nullptr)
        return false;
    if (a->ignored == b || b->ignored == a || (a->collideMask & physGroupBit(b->group)) == 0)
        return false;

    // The record lives on the stack, so its pointer is valid only during the callbacks.
    PhysContactRecord record;
    record.objectA  = a->owner;
    record.objectB  = b->owner;
    record.extraA   = &a->extra;
    record.extraB   = &b->extra;
    record.position = physVec3(point.getPositionWorldOnB());

    const bool bothTriggers = a->extra.trigger != 0 && b->extra.trigger != 0;
    if (a->extra.trigger != 0 || b->extra.trigger != 0)
        if (PhysContactCallback onContact = physContactCallback())
            onContact(&record, bothTriggers ? kPhysContactBothTriggers : 0u);

    // In the primary world, trigger against solid reaches both callbacks, two solids only the
    // begin callback, and two triggers only the contact callback, with the flag set.
    if (a->worldIndex == kPhysWorldSecondary || bothTriggers)
        return false;
    if (PhysContactBeginCallback onBegin = physContactBeginCallback())
        onBegin(&record);
    return false;
}

void physInstallContactHook() {
    gContactProcessedCallback = &physContactProcessed;
}

void physRemoveContactHook() {
    // Clears the global only while it still holds this hook, so another callback installed since
    // stays.
    if (gContactProcessedCallback == &physContactProcessed)
        gContactProcessedCallback = nullptr;
}

void physContactBeginToObjects(PhysContactRecord* contact) {
    if (contact == nullptr)
        return;
    CPhysObj* a = contact->objectA;
    CPhysObj* b = contact->objectB;
    if (!takesCalls(a, kObjNoContact) || !takesCalls(b, kObjNoContact))
        return;
    craftTouchSignal(a, b);
    // A true answer from A ends the delivery; B is asked only after false.
    if (!a->OnContactBegin(b, contact->extraB, contact))
        b->OnContactBegin(a, contact->extraA, contact);
}

void physContactToObjects(PhysContactRecord* contact, uint32_t flags) {
    if (contact == nullptr)
        return;
    CPhysObj* a = contact->objectA;
    CPhysObj* b = contact->objectB;
    if (!takesCalls(a, kObjNoPersistContact) || !takesCalls(b, kObjNoPersistContact))
        return;
    if ((flags & kPhysContactBothTriggers) == 0)
        craftTouchSignal(a, b);
    bool handled = false;
    // A passive object keeps the other side from being called: with B passive, A is skipped and B
    // may still handle it; with both passive, neither is called.
    if ((b->flags & kObjPassiveContact) == 0)
        handled = a->OnContact(b, contact->extraB, contact, flags);
    if (!handled && (a->flags & kObjPassiveContact) == 0)
        b->OnContact(a, contact->extraA, contact, flags);
}
