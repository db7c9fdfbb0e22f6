/*
 * Turns body descriptions into Bullet rigid bodies for placed objects, then moves, pushes,
 * regroups and removes them. A description collects shape texts; physCreateBodies parses them once
 * per world and links the resulting bodies into one chain per world on the object. The other
 * functions work through those chains, on every body or on just the first of each. Creation and
 * destruction are queued as deferred commands while the library step runs; forces, compound
 * changes and reinsertion are queued on the wider-named step-in-progress test. Force boxes are
 * separate shared records that feed physApplyForce.
 */
#include "TavoEngine/world/tavoPhysBody.h"

#include <memory>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysObjPhysics.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"

namespace {

// Bullet multiplies a force by the step time, so a force scaled by 60 over a step of 1/60 s acts
// as an impulse of the unscaled size, apart from kPhysForceScale.
constexpr float kTickRate = 60.0f;

ForceBox              g_forceBoxes[2];
// While this is null, a box that follows the camera is tested in plain world axes.
PhysCameraFrameSource g_cameraSource = nullptr;

// Visits both worlds' chains and accepts a null object, so callers need no check. The next link is
// read after f returns, so f must not delete the body.
template <class F>
void forAllBodies(CPhysObj* object, F f) {
    if (object == nullptr)
        return;
    for (CPhysBody* head : object->bodies)
        for (CPhysBody* b = head; b != nullptr; b = b->next)
            f(b);
}

// Touches one body per world; the bodies further down a chain are left alone.
template <class F>
void forFirstBodies(CPhysObj* object, F f) {
    if (object == nullptr)
        return;
    for (CPhysBody* head : object->bodies)
        if (head != nullptr)
            f(head);
}

// The first body of the primary chain, else of the secondary chain.
CPhysBody* leadBody(const CPhysObj* object) {
    if (object == nullptr)
        return nullptr;
    return object->bodies[kPhysWorldPrimary] != nullptr ? object->bodies[kPhysWorldPrimary]
                                                         : object->bodies[kPhysWorldSecondary];
}

// The object's single body in a world when it is on a compound shape.
btCompoundShape* singleCompound(const CPhysObj* object, int world) {
    // The object and the world index must be valid here. A chain of two or more bodies has no
    // single compound to edit and gives null as well.
    const CPhysBody* body = object->bodies[world];
    if (body == nullptr || body->next != nullptr)
        return nullptr;
    btCollisionShape* shape = const_cast<btCollisionShape*>(body->getCollisionShape());
    if (shape == nullptr || !shape->isCompound())
        return nullptr;
    return static_cast<btCompoundShape*>(shape);
}

// The three transforms must change together: Bullet writes motion states from the interpolation
// transform, and physGetBodyTransform reads the motion state, so one left behind would report the
// old place.
void placeBody(CPhysBody* body, const btTransform& t) {
    body->setWorldTransform(t);
    body->setInterpolationWorldTransform(t);
    body->MotionState()->transform = t;
}

// Elements 12 to 14 hold the translation. The comparison is exact, so even a tiny offset counts as
// placed.
bool hasTranslation(const Matrix4& m) {
    return m.m[12] != 0.0f || m.m[13] != 0.0f || m.m[14] != 0.0f;
}

// Copies the upper-left 3x3 part and drops the fourth column: row 1, column 2 moves from element 6
// to element 5.
Matrix3 rotationOf(const Matrix4& m) {
    Matrix3 r;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.m[3 * row + col] = m.m[4 * row + col];
    return r;
}

// The full 4x4 inverse by cofactors (a singular matrix gives zeros).
Matrix4 inverseByCofactors(const Matrix4& matrix) {
    // Fills inv with the cofactors already transposed, so that one division by the determinant
    // finishes the inverse.
    const float* m = matrix.m;
    float inv[16];
    inv[0]  =  m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15]
             + m[9] * m[7] * m[14] + m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    inv[4]  = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15]
             - m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    inv[8]  =  m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15]
             + m[8] * m[7] * m[13] + m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14]
             - m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    inv[1]  = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15]
             - m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    inv[5]  =  m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15]
             + m[8] * m[3] * m[14] + m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    inv[9]  = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15]
             - m[8] * m[3] * m[13] - m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    inv[13] =  m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14]
             + m[8] * m[2] * m[13] + m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    inv[2]  =  m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15]
             + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    inv[6]  = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15]
             - m[4] * m[3] * m[14] - m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    inv[10] =  m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15]
             + m[4] * m[3] * m[13] + m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14]
             - m[4] * m[2] * m[13] - m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    inv[3]  = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11]
             - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    inv[7]  =  m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11]
             + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11]
             - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    inv[15] =  m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10]
             + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expands along the first row, reusing the cofactors found above. For a matrix that only
    // scales x by 2, inv[0] is 1 and det is 2, so out[0] becomes 0.5.
    const float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
    Matrix4 out;
    const float scale = det != 0.0f ? 1.0f / det : 0.0f;
    for (int i = 0; i < 16; ++i)
        out.m[i] = inv[i] * scale;
    return out;
}

// One collision shape of a body description, as parsed.
struct BodyPart {
    btCollisionShape* shape;
    // Used just when the shapes are joined into a compound, as the child's transform; buildBody
    // does not read it.
    Matrix4           localPlacement;
    // Shifts the start position of a body that is built from this part alone.
    Vec3              staticOffset;
    int               group;
    int               material;
    float             damageMultiplier;
    bool              trigger;
};

// Makes one rigid body for one part, links it to the object and adds it to the world. The order
// matters: the filter fields are set before the body joins the world, and the gravity override
// comes after.
void buildBody(const CPhysBodyDesc& desc, CPhysObj* object, CPhysWorld& world, const BodyPart& part,
               bool dynamic, bool kinematic) {
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    // Static and kinematic bodies keep a zero inertia, which Bullet takes as not rotatable by
    // forces.
    if (dynamic && !kinematic)
        part.shape->calculateLocalInertia(desc.mass, inertia);

    btTransform start = physTransformFromMatrix(desc.transform);
    if (!vec3IsZero(part.staticOffset))
        start.getOrigin() += physVec(part.staticOffset);

    // Bullet does not own motion states; physDeleteBodyChain frees this one with the body.
    CPhysMotionState* motion = new CPhysMotionState(start);
    // A kinematic body gets mass 0 whatever the description says, so forces and collisions cannot
    // move it.
    btRigidBody::btRigidBodyConstructionInfo info(kinematic ? 0.0f : desc.mass, motion, part.shape,
                                                  inertia);
    info.m_linearDamping                        = desc.linearDamping;
    info.m_angularDamping                       = desc.angularDamping;
    info.m_friction                             = 0.5f;
    info.m_restitution                          = 0.0f;
    info.m_linearSleepingThreshold              = 0.8f;
    info.m_angularSleepingThreshold             = 1.0f;
    info.m_additionalDamping                    = false;
    info.m_additionalDampingFactor              = 0.005f;
    info.m_additionalLinearDampingThresholdSqr  = 0.01f;
    info.m_additionalAngularDampingThresholdSqr = 0.01f;
    info.m_additionalAngularDampingFactor       = 0.01f;

    CPhysBody* body = new CPhysBody(info);
    body->owner       = object;
    body->setUserPointer(object);
    body->ignored     = nullptr;
    // AcceptsBody decides collisions from this group and mask, so both must hold real values
    // before the world can pair the body.
    body->group       = part.group;
    body->collideMask = physGroupCollideMask(part.group);
    body->worldIndex  = world.index;
    body->extra.damageMultiplier = part.damageMultiplier;
    body->extra.trigger          = part.trigger ? 1 : 0;

    // neverSleep wins over the static case. Bullet's setActivationState refuses to leave either of
    // these two states, so a later plain activate does not undo the choice.
    if (desc.neverSleep)
        body->setActivationState(DISABLE_DEACTIVATION);
    else if (!dynamic)
        body->setActivationState(DISABLE_SIMULATION);

    body->setLinearVelocity(physVec(desc.initialVelocity));

    // The call replaces the whole flag set, including the static flag Bullet sets for mass 0. A
    // part that is both trigger and kinematic ends up with the trigger flag alone.
    if (part.trigger)
        body->setCollisionFlags(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    else if (kinematic)
        body->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT);

    // New bodies go to the head, so parts A, B, C give the chain C, B, A, and the functions that
    // act on the first body act on the last part built.
    body->next = object->bodies[world.index];
    object->bodies[world.index] = body;

    world.MarkTouched();
    // Group 0 and mask 0 match nothing in Bullet's filter, so the body is simulated but gets no
    // collision pairs.
    if (desc.noCollision)
        world.dynamics->addRigidBody(body, 0, 0);
    else
        world.dynamics->addRigidBody(body);

    // Must follow addRigidBody, which gives the body the world's gravity. The flag keeps a later
    // removal and re-adding, as in physReinsertBodies, from bringing that gravity back.
    if (desc.noGravity) {
        body->setGravity(btVector3(0.0f, 0.0f, 0.0f));
        body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    }
    if (dynamic)
        body->activate();
}

void buildInWorld(const CPhysBodyDesc& desc, CPhysObj* object, int worldIndex) {
    CPhysWorld& world = physWorld(worldIndex);
    if (!world.Exists())
        return;
    const bool dynamic = desc.mass != 0.0f || desc.simulateWithoutMass != 0;
    // An object that moves by physics in both worlds is simulated in the primary one; its
    // secondary body is a kinematic copy. With mass 5 and both worlds on, the primary body weighs
    // 5 and the secondary one is built with mass 0. Without a primary body the secondary one is
    // simulated itself.
    const bool secondaryCopy = dynamic && worldIndex == kPhysWorldSecondary && desc.inPrimaryWorld != 0;

    std::vector<BodyPart> parts;
    bool anyPlaced = false;
    for (const CPhysBodyShapeEntry& entry : desc.shapes) {
        PhysShapeParams p;
        // The description's group and material are starting values; the part records whatever p
        // holds after parsing.
        p.group    = desc.group;
        p.material = desc.material;
        btCollisionShape* shape = physParseShape(&world, entry.text.c_str(), p, entry.scale);
        // A text that gives no shape is skipped and the others still count. If none gives a shape,
        // no body is made and the object's matrix stays as it was.
        if (shape == nullptr)
            continue;
        shape->setUserPointer(const_cast<PhysMaterial*>(physMaterialRecord(p.material)));
        parts.push_back({shape, p.localPlacement, p.staticOffset, p.group, p.material,
                         p.damageMultiplier, p.trigger});
        anyPlaced = anyPlaced || hasTranslation(p.localPlacement);
    }
    if (parts.empty())
        return;

    // Two unplaced shapes with mass 0 become two static bodies, but with mass 3 they must move as
    // one and become a compound. A single shape with an offset also needs a compound, since a
    // plain body cannot carry a local placement.
    const bool bodyPerPart = !anyPlaced && (!dynamic || parts.size() == 1);
    if (!bodyPerPart) {
        btCompoundShape* compound = new btCompoundShape(true);
        for (const BodyPart& part : parts)
            compound->addChildShape(physTransformFromMatrix(part.localPlacement), part.shape);
        // The compound is created here and not by the shape parser, so it has to be handed to the
        // world separately.
        world.AdoptShape(compound);
        // The joined body takes its group and material from the description and its damage
        // multiplier from the last part that parsed.
        const BodyPart single = {compound, matIdentity(), {0.0f, 0.0f, 0.0f}, desc.group, desc.material,
                                 parts.back().damageMultiplier, false};
        parts.assign(1, single);
    }

    const bool kinematic = desc.kinematic != 0 || secondaryCopy;
    for (const BodyPart& part : parts)
        buildBody(desc, object, world, part, dynamic, kinematic);

    object->worldMatrix = desc.transform;
}

// A force of 1 along x becomes 60 times kPhysForceScale before Bullet sees it. It is added at the
// centre of mass, so it causes no spin.
void applyScaledForce(CPhysObj* object, const Vec3& f) {
    float x = f.x * kTickRate;
    float y = f.y * kTickRate;
    float z = f.z * kTickRate;
    x = x * kPhysForceScale;
    y = y * kPhysForceScale;
    z = z * kPhysForceScale;
    const btVector3 force(x, y, z);
    forFirstBodies(object, [&](CPhysBody* b) { b->applyCentralForce(force); });
}

// Clears every link to the body from the bodies of its world.
void dropIgnoreLinksTo(const CPhysBody* target, CPhysWorld& world) {
    btCollisionObjectArray& objects = world.dynamics->getCollisionObjectArray();
    // Walks the whole world, which is why physDeleteBodyChain calls it just for bodies marked
    // ignoredByOthers.
    for (int i = 0; i < objects.size(); ++i)
        if (CPhysBody* body = dynamic_cast<CPhysBody*>(objects[i]))
            if (body->ignored == target)
                body->ignored = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// Description and body types

void CPhysBodyDesc::Init() {
    transform           = matIdentity();
    shapes.clear();
    mass                = 0.0f;
    angularDamping      = 0.0f;
    linearDamping       = 0.0f;
    initialVelocity     = {0.0f, 0.0f, 0.0f};
    group               = 0;
    material            = 0;
    simulateWithoutMass = 0;
    noGravity           = 0;
    noCollision         = 0;
    neverSleep          = 0;
    kinematic           = 0;
    // Both worlds are on and the mass is 0 by default, which describes a static body in each.
    // Setting a mass alone makes the secondary body a kinematic copy.
    inPrimaryWorld      = 1;
    inSecondaryWorld    = 1;
}

// A null text is stored as an empty one, so the entry still exists and goes through the parser.
void CPhysBodyDesc::AddShape(const char* text, const Vec3& scale) {
    shapes.push_back({text != nullptr ? text : "", scale});
}

CPhysBody::CPhysBody(const btRigidBodyConstructionInfo& info) : btRigidBody(info) {
    // Bullet calls checkCollideWithOverride only on objects with this set; without it the groups
    // and the ignored body would have no effect.
    m_checkCollideWith = 1;
}

// One-sided: it reads this body's mask and ignored link and the other's group, not the other's
// mask. After physIgnoreCollisionsWith(a, b), a's first body refuses b's, while b's own answer is
// unchanged.
bool CPhysBody::AcceptsBody(const CPhysBody* other) const {
    return other != ignored && (collideMask & physGroupBit(other->group)) != 0;
}

bool CPhysBody::checkCollideWithOverride(const btCollisionObject* other) const {
    // Every body in the program's worlds is a CPhysBody.
    return AcceptsBody(static_cast<const CPhysBody*>(other));
}

// ---------------------------------------------------------------------------
// Building

bool physAddShapesFromRecord(CPhysBodyDesc& desc, const CRecord* record, const char* shapeField,
                             const char* materialField, int group, const Vec3& scale) {
    if (record == nullptr || shapeField == nullptr)
        return false;
    int material = 0;
    std::vector<std::string> materialValues;
    // When the field holds several values the last one names the material; with no field or no
    // value it stays 0.
    if (materialField != nullptr && record->GetPropertyStrings(nameHash(materialField), materialValues))
        material = physMaterialByName(materialValues.back().c_str());

    std::vector<std::string> texts;
    // Leaving here keeps the description untouched, because group and material are written only
    // after the shapes are found.
    if (!record->GetPropertyStrings(nameHash(shapeField), texts))
        return false;
    desc.group    = group;
    desc.material = material;
    // Shapes are appended, so a second call on the same description adds to the first, while its
    // group and material replace the earlier ones for all shapes.
    for (const std::string& text : texts)
        desc.AddShape(text.c_str(), scale);
    return true;
}

bool physCreateBodies(const CPhysBodyDesc& desc, CPhysObj* object) {
    if (object == nullptr)
        return false;
    // Bodies cannot join a world while Bullet walks it. The command holds its own copy of the
    // description, so the caller may drop or change the original. True then means queued, not
    // built.
    if (physLibraryStepRunning()) {
        PhysDeferredCommand c;
        c.kind   = kPhysCommandCreateBodies;
        c.target = object;
        c.desc   = std::make_shared<const CPhysBodyDesc>(desc);
        physQueueCommand(c);
        return true;
    }
    if (desc.inPrimaryWorld)
        buildInWorld(desc, object, kPhysWorldPrimary);
    if (desc.inSecondaryWorld)
        buildInWorld(desc, object, kPhysWorldSecondary);
    // Looks at the object and not at this call's work: bodies from an earlier creation also give
    // true.
    return object->bodies[kPhysWorldPrimary] != nullptr || object->bodies[kPhysWorldSecondary] != nullptr;
}

// ---------------------------------------------------------------------------
// Velocities, forces and damping

void physSetLinearVelocity(CPhysObj* object, const Vec3& v) {
    // Setting a velocity does not wake a sleeping body in Bullet; physActivate does that.
    forAllBodies(object, [&](CPhysBody* b) { b->setLinearVelocity(physVec(v)); });
}

void physSetAngularVelocity(CPhysObj* object, const Vec3& v) {
    forAllBodies(object, [&](CPhysBody* b) { b->setAngularVelocity(physVec(v)); });
}

Vec3 physGetLinearVelocity(CPhysObj* object) {
    // Reads the primary world's first body if there is one, because a secondary copy may be
    // kinematic.
    const CPhysBody* body = leadBody(object);
    return body != nullptr ? physVec3(body->getLinearVelocity()) : Vec3{0.0f, 0.0f, 0.0f};
}

void physClearVelocities(CPhysObj* object) {
    const btVector3 zero(0.0f, 0.0f, 0.0f);
    forAllBodies(object, [&](CPhysBody* b) {
        b->setLinearVelocity(zero);
        b->setAngularVelocity(zero);
        // Forces gathered since the last step would otherwise set the body moving again in the
        // next one.
        b->clearForces();
    });
}

void physSetLinearDamping(CPhysObj* object, float damping) {
    // Bullet sets both dampings in one call, so the angular one is passed back unchanged.
    forAllBodies(object, [&](CPhysBody* b) { b->setDamping(damping, b->getAngularDamping()); });
}

void physApplyForce(CPhysObj* object, const Vec3& force) {
    if (object == nullptr)
        return;
    // During a step the force is queued unscaled; the scaling belongs to applyScaledForce.
    if (physStepInProgress()) {
        PhysDeferredCommand c;
        c.kind   = kPhysCommandApplyForce;
        c.target = object;
        c.force  = force;
        physQueueCommand(c);
        return;
    }
    applyScaledForce(object, force);
}

void physApplyTorque(CPhysObj* object, const Vec3& torque) {
    // Unlike a force, a torque goes in unscaled and at once, with no check for a running step.
    forFirstBodies(object, [&](CPhysBody* b) { b->applyTorque(physVec(torque)); });
}

// ---------------------------------------------------------------------------
// Groups and collisions

uint32_t physSetCollisionGroup(CPhysObj* object, int group) {
    // The mask is looked up once and returned even when the object is null or has no bodies.
    const uint32_t mask = physGroupCollideMask(group);
    forAllBodies(object, [&](CPhysBody* b) {
        b->group = group;
        b->collideMask = mask;
    });
    return mask;
}

uint32_t physSetCollisionGroupFirst(CPhysObj* object, int group) {
    const uint32_t mask = physGroupCollideMask(group);
    // Bodies behind the first of each chain keep their old group and mask.
    forFirstBodies(object, [&](CPhysBody* b) {
        b->group = group;
        b->collideMask = mask;
    });
    return mask;
}

void physIgnoreCollisionsWith(CPhysObj* object, CPhysObj* other) {
    if (object == nullptr || other == nullptr)
        return;
    for (int w = 0; w < kPhysWorldCount; ++w) {
        CPhysBody* mine = object->bodies[w];
        CPhysBody* theirs = other->bodies[w];
        if (mine == nullptr || theirs == nullptr)
            continue;
        // There is one ignored slot per body, so ignoring a second object replaces the first. Just
        // the first bodies of the two chains are linked, world by world.
        mine->ignored = theirs;
        // Tells physDeleteBodyChain that some body may point at this one, so the links are cleared
        // before it is freed.
        theirs->ignoredByOthers = 1;
    }
}

// ---------------------------------------------------------------------------
// State and placement

bool physIsDynamic(CPhysObj* object) {
    const CPhysBody* body = leadBody(object);
    // Tests the static flag alone, so a kinematic body counts as dynamic here.
    return body != nullptr && !body->isStaticObject();
}

void physActivate(CPhysObj* object) {
    // Without force, Bullet leaves static and kinematic bodies as they are.
    forAllBodies(object, [](CPhysBody* b) { b->activate(false); });
}

bool physBodyAwake(CPhysObj* object) {
    const CPhysBody* body = leadBody(object);
    // A body set to never sleep counts as awake; one with simulation disabled does not.
    return body != nullptr && body->isActive();
}

bool physGetBodyTransform(CPhysObj* object, Matrix4& m) {
    const CPhysBody* body = leadBody(object);
    if (body == nullptr)
        return false;
    // Reads the motion state, which Bullet fills with the interpolated placement, not the raw body
    // transform. Without a body, m is left untouched.
    physTransformToMatrix(body->MotionState()->transform, m);
    return true;
}

void physSetPosition(CPhysObj* object, const Vec3& position) {
    const btVector3 origin = physVec(position);
    forAllBodies(object, [&](CPhysBody* b) {
        btTransform t = b->getWorldTransform();
        t.setOrigin(origin);
        b->setWorldTransform(t);
        // The interpolation transform may have a different rotation from the world transform, so
        // each is read and given the new origin separately.
        t = b->getInterpolationWorldTransform();
        t.setOrigin(origin);
        b->setInterpolationWorldTransform(t);
        b->MotionState()->transform.setOrigin(origin);
    });
}

// Turns the object's bodies in place, then carries its placed children round with it. The object's
// own worldMatrix is read as the old placement and not written here.
void physSetRotation(CPhysObj* object, const Matrix4& rotation) {
    if (object == nullptr)
        return;
    bool hasPlacedChildren = false;
    for (CBaseObject* child : object->children)
        if (child != nullptr && child->AsPhysObj() != nullptr)
            hasPlacedChildren = true;
    const Matrix4 parent = object->worldMatrix;

    const btMatrix3x3 basis = physTransformFromMatrix(rotation).getBasis();
    for (CPhysBody* head : object->bodies) {
        if (head == nullptr)
            continue;
        // The whole chain takes the head's origin together with the new rotation.
        btTransform t = head->getWorldTransform();
        t.setBasis(basis);
        for (CPhysBody* b = head; b != nullptr; b = b->next)
            placeBody(b, t);
    }
    // Without placed children the matrix inverse is not needed.
    if (!hasPlacedChildren)
        return;

    const Matrix4 parentInverse = inverseByCofactors(parent);
    const Matrix3 inverse3 = rotationOf(parentInverse);
    const Matrix3 rotation3 = rotationOf(rotation);
    const Vec3 parentPos = matTranslationOf(parent);
    // A child's placement may change its own children, never this list.
    const std::vector<CBaseObject*> children = object->children;
    for (CBaseObject* base : children) {
        CPhysObj* child = base != nullptr ? base->AsPhysObj() : nullptr;
        if (child == nullptr)
            continue;
        // A child with bodies has a full matrix to turn. One without starts from no rotation, with
        // just its position filled in.
        Matrix4 c = matIdentity();
        if (child->bodies[0] != nullptr || child->bodies[1] != nullptr) {
            c = child->worldMatrix;
        } else {
            const Vec3 p = child->Position();
            c.m[12] = p.x;
            c.m[13] = p.y;
            c.m[14] = p.z;
        }
        // Undoes the parent's old rotation on the child's offset, then applies the new one. With
        // an unrotated parent at (10, 0, 0) and a child at (12, 0, 0), the offset is (2, 0, 0); a
        // half turn about z makes it (-2, 0, 0) and puts the child at (8, 0, 0).
        const Vec3 offset = vec3MulMat3(matTranslationOf(c) - parentPos, inverse3);
        const Vec3 newPos = parentPos + vec3MulMat3(offset, rotation3);

        Matrix4 turned;
        matMultiply(turned, c, parentInverse);
        matMultiplyInPlace(turned, rotation);
        // The product's translation is relative to the parent, so the world position found above
        // replaces it.
        turned.m[12] = newPos.x;
        turned.m[13] = newPos.y;
        turned.m[14] = newPos.z;
        child->SetTransform(turned);
        child->SetPosition(newPos);
    }
}

// ---------------------------------------------------------------------------
// Compound parts and removal

bool physAddCompoundPart(CPhysObj* object, const char* text, int group, int material, const Vec3& scale) {
    if (object == nullptr)
        return false;
    if (physStepInProgress()) {
        // Queued with the other compound changes, in order; the answer can
        // only say whether there is a compound body to add to.
        bool hasCompound = false;
        for (int w = 0; w < kPhysWorldCount; ++w)
            hasCompound = hasCompound || (physWorld(w).Exists() && singleCompound(object, w) != nullptr);
        if (!hasCompound)
            return false;
        PhysDeferredCommand c;
        c.kind     = kPhysCommandAddCompoundPart;
        c.target   = object;
        c.text     = text != nullptr ? text : "";
        c.group    = group;
        c.material = material;
        // The scale travels in the command's force field.
        c.force    = scale;
        physQueueCommand(c);
        return true;
    }
    bool added = false;
    for (int w = 0; w < kPhysWorldCount; ++w) {
        CPhysWorld& world = physWorld(w);
        if (!world.Exists())
            continue;
        btCompoundShape* compound = singleCompound(object, w);
        if (compound == nullptr)
            continue;
        PhysShapeParams p;
        p.group    = group;
        p.material = material;
        // Each world parses the text again and gets a shape of its own. The result is true if at
        // least one world accepted the part.
        btCollisionShape* shape = physParseShape(&world, text, p, scale);
        if (shape == nullptr)
            continue;
        // The compound grows in place; the body's mass and inertia stay as they were built.
        compound->addChildShape(physTransformFromMatrix(p.localPlacement), shape);
        added = true;
    }
    return added;
}

void physTrimCompound(CPhysObj* object) {
    if (object == nullptr)
        return;
    if (physStepInProgress()) {
        PhysDeferredCommand c;
        c.kind   = kPhysCommandTrimCompound;
        c.target = object;
        physQueueCommand(c);
        return;
    }
    for (int w = 0; w < kPhysWorldCount; ++w) {
        CPhysWorld& world = physWorld(w);
        if (!world.Exists())
            continue;
        btCompoundShape* compound = singleCompound(object, w);
        if (compound == nullptr)
            continue;
        const int n = compound->getNumChildShapes();
        // Leaves one child. Bullet fills a removed slot with the last child, so A, B, C, D becomes
        // D, B, C, then C, B, then B: the survivor is the second child, not the last. A compound
        // with one child is unchanged.
        for (int i = 1; i < n; ++i) {
            btCollisionShape* child = compound->getChildShape(0);
            compound->removeChildShapeByIndex(0);
            // Removing a child only detaches it from the compound; the shape itself is freed
            // through the world that holds it.
            world.DeleteOwnedShape(child);
        }
    }
}

void physReinsertBodies(CPhysObj* object) {
    if (object == nullptr)
        return;
    if (physStepInProgress()) {
        PhysDeferredCommand c;
        c.kind   = kPhysCommandReinsertBodies;
        c.target = object;
        physQueueCommand(c);
        return;
    }
    for (int w = 0; w < kPhysWorldCount; ++w) {
        CPhysWorld& world = physWorld(w);
        if (!world.Exists())
            continue;
        for (CPhysBody* b = object->bodies[w]; b != nullptr; b = b->next) {
            // Taking the body out drops its broadphase proxy and cached pairs, and adding it back
            // builds them anew under its current settings. The chain links are not touched, so the
            // walk can go on.
            world.dynamics->removeRigidBody(b);
            world.dynamics->addRigidBody(b);
        }
    }
}

void physDestroyBodiesNow(CPhysObj* object) {
    if (object == nullptr)
        return;
    // Queued commands hold a plain pointer to the object, so they go first, before the object can
    // disappear.
    physForgetCommands(object);
    if (physLibraryStepRunning()) {
        // Bullet is walking its pairs: the bodies leave the object now and
        // the world after the step.
        PhysDeferredCommand c;
        // The command carries the detached chains and no target, so it does not depend on the
        // object still existing when it runs.
        c.kind = kPhysCommandDestroyBodies;
        for (int w = 0; w < kPhysWorldCount; ++w) {
            c.detached[w] = object->bodies[w];
            object->bodies[w] = nullptr;
            for (CPhysBody* b = c.detached[w]; b != nullptr; b = b->next) {
                // The bodies stay in the world until the step ends; with both pointers cleared,
                // nothing can reach the object through them.
                b->owner = nullptr;
                b->setUserPointer(nullptr);
            }
        }
        if (c.detached[0] != nullptr || c.detached[1] != nullptr)
            physQueueCommand(c);
        return;
    }
    for (int w = 0; w < kPhysWorldCount; ++w) {
        if (!physWorld(w).Exists())
            continue;
        CPhysBody* body = object->bodies[w];
        // The object lets go of the chain before it is freed, so it does not point at deleted
        // bodies.
        object->bodies[w] = nullptr;
        physDeleteBodyChain(body, w);
    }
}

void physDeleteBodyChain(CPhysBody* head, int worldIndex) {
    if (head == nullptr || !physWorldExists(worldIndex))
        return;
    CPhysWorld& world = physWorld(worldIndex);
    for (CPhysBody* body = head; body != nullptr;) {
        // Read before the body is deleted, as the link dies with it.
        CPhysBody* next = body->next;
        if (body->ignoredByOthers)
            dropIgnoreLinksTo(body, world);
        delete body->getMotionState();
        body->setMotionState(nullptr);
        // The body must leave the world before it is deleted, or Bullet would keep a dangling
        // pointer. Its collision shape is not freed here.
        world.dynamics->removeRigidBody(body);
        delete body;
        body = next;
    }
}

// ---------------------------------------------------------------------------
// Force boxes

bool physApplyForceBoxes(CPhysObj* object) {
    if (object == nullptr)
        return false;
    bool applied = false;
    // Both boxes are tested against the same position, and their pushes add up.
    for (const ForceBox& box : g_forceBoxes) {
        if (!box.enabled)
            continue;
        PhysCameraFrame camera;
        camera.rotation = matIdentity();
        camera.inverse  = matIdentity();
        if (box.followsCamera && g_cameraSource != nullptr)
            camera = g_cameraSource();
        // With a yaw of exactly 0 the camera's matrices are not used, and the position is compared
        // in world axes.
        const bool turned = box.followsCamera && camera.yaw != 0.0f;

        Vec3 p = object->Position();
        if (turned)
            p = vec3TransformPoint(p, camera.rotation);

        bool push = false;
        float fx = 0.0f;
        float fy = 0.0f;
        // The push grows with the distance outside and points back in: with minX -10, strength 2
        // and p.x -13, fx is 3 * 2 = 6. A position exactly on an edge gets none, and z is not
        // limited.
        if (p.x < box.minX) {
            fx = (box.minX - p.x) * box.strength;
            push = true;
        } else if (p.x > box.maxX) {
            fx = (box.maxX - p.x) * box.strength;
            push = true;
        }
        if (p.y < box.minY) {
            fy = (box.minY - p.y) * box.strength;
            push = true;
        } else if (p.y > box.maxY) {
            fy = (box.maxY - p.y) * box.strength;
            push = true;
        }
        if (!push)
            continue;
        Vec3 force = {fx, fy, 0.0f};
        // The push was found in the camera's frame and must be turned back to world axes.
        if (turned)
            force = vec3TransformVector(force, camera.inverse);
        physApplyForce(object, force);
        // Tells that the object was outside a box; it is set even if the object has no body to
        // push.
        applied = true;
    }
    return applied;
}

void physClearForceBoxes() {
    // Just the enable marks are cleared; bounds and strength stay in the records.
    g_forceBoxes[0].enabled = 0;
    g_forceBoxes[1].enabled = 0;
}

ForceBox& forceBoxRecord(int index) {
    // The lowest bit picks the record, so any index stays in range: 2 gives record 0, and 3 or -1
    // gives record 1.
    return g_forceBoxes[index & 1];
}

void physSetCameraFrameSource(PhysCameraFrameSource source) {
    g_cameraSource = source;
}

// ---------------------------------------------------------------------------
// Chains

int physBodyCount(const CPhysObj* object, int world) {
    if (object == nullptr || world < 0 || world >= kPhysWorldCount)
        return 0;
    int n = 0;
    for (const CPhysBody* b = object->bodies[world]; b != nullptr; b = b->next)
        ++n;
    return n;
}

CPhysBody* physFirstBody(const CPhysObj* object, int world) {
    if (object == nullptr || world < 0 || world >= kPhysWorldCount)
        return nullptr;
    // The head is the body added last in that world, and null when the chain is empty.
    return object->bodies[world];
}
