#pragma once
// Contacts: how touching bodies reach the game objects.
//
// During each physics step Bullet refreshes the persistent contact manifold
// of every pair of bodies that may touch, and calls the contact hook
// `physContactProcessed` (installed by `physInit` as the library's
// contact-processed callback) for every contact point that survives the
// refresh. So a resting pair is reported on every step for as long as the
// library keeps the pair awake, once per contact point, not only at the
// first touch. A and B are the manifold's first and second body, in the
// order the library gives them; the rules below are written for that order
// and are not symmetric:
//
//   1. B is A's ignored body, A is B's ignored body, or B's group bit is
//      missing from A's collide-with mask: nothing. (Bodies whose bodies
//      were taken off their object during the step, waiting to be deleted,
//      have no owner and are skipped as well.)
//   2. A `PhysContactRecord` is built.
//   3. A or B is a trigger: the contact callback, with flags 4 when both
//      are triggers, else 0.
//   4. A is in the secondary world, or both are triggers: stop.
//   5. The contact-begin callback.
//
// Solid pairs reach only the contact-begin callback; a trigger touching a
// solid body the contact callback and then the contact-begin callback; two
// triggers only the contact callback; in the secondary world only pairs
// with a trigger are reported, and only to the contact callback.
//
// The callbacks run inside the step, in the library's order (the same on
// every client running the same binary). Whatever they do that would add,
// remove or reshape bodies is deferred by the physics layer until after the
// step (tavoPhysics.h); destroyed objects are only killed and queued.
//
// The game's two callbacks (`physContactBeginToObjects` and
// `physContactToObjects`, which the game object hands to `physInit`) pass
// the contact on to the objects:
//   - nothing unless both objects exist, carry the alive marker and are not
//     dead, and neither has switched that callback off (kObjNoContact for
//     contact-begin, kObjNoPersistContact for the contact callback: each
//     flag switches off only its own callback);
//   - the craft's touch signal: when one object is a player craft, the other
//     fires its signal links of signal 0 with the craft as the other object
//     (both crafts: B fires with A); the contact callback skips this step
//     when both bodies are triggers (flags 4);
//   - contact-begin: A's `OnContactBegin` (B, B's body extra, record), and
//     when A does not handle it, B's (A, A's body extra, record);
//   - contact: A's `OnContact` unless B is passive (kObjPassiveContact),
//     then, when A did not handle it, B's unless A is passive.
//
// Main thread only.

#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

class CPhysObj;
class btManifoldPoint;

// The tail of every rigid body (`CPhysBody`, tavoPhysBody.h) that contact
// records hand out: receivers read the other body's damage multiplier and
// trigger flag through it.
struct PhysBodyExtra {
    float   damageMultiplier = 1.0f;
    uint8_t trigger          = 0;
};

// One reported contact point.
struct PhysContactRecord {
    // Fields, in order.
    CPhysObj*            objectA  = nullptr;    // owner of the manifold's first body
    CPhysObj*            objectB  = nullptr;    // owner of the second body
    const PhysBodyExtra* extraA   = nullptr;    // damage multiplier and trigger flag of A's body
    const PhysBodyExtra* extraB   = nullptr;
    uint32_t             reserved = 0;          // always 0
    Vec3                 position = {0.0f, 0.0f, 0.0f};   // the contact point on B, world space
};

constexpr uint32_t kPhysContactBothTriggers = 0x4u;   // flags of the contact callback

// The contact hook (Bullet's ContactProcessedCallback). Its answer is
// ignored by the library.
bool physContactProcessed(btManifoldPoint& point, void* body0, void* body1);
void physInstallContactHook();                  // physInit
void physRemoveContactHook();                   // physShutdown

// The game's callbacks: contacts to the objects' OnContactBegin / OnContact.
void physContactBeginToObjects(PhysContactRecord* contact);
void physContactToObjects(PhysContactRecord* contact, uint32_t flags);
