/*
 * Reads the physics material table and turns shape texts into Bullet collision shapes. The two
 * halves meet in physParseShape, which resolves Material and Group options to indexes at the
 * moment it parses them, so both tables must be loaded before any shape text is read. Materials
 * live in a growing store, with a name map on top that stands for the current load. Shape parsing
 * consumes options first, then passes the keyword's position to a builder for primitives or for
 * meshes.
 */
#include "TavoEngine/world/tavoPhysicsMaterials.h"

#include <strings.h>

#include <deque>
#include <map>
#include <string>

#include <btBulletDynamicsCommon.h>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoCollisionMesh.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"

namespace {

constexpr const char* kMaterialsContext = "phys_materials";

struct MaterialTables {
    // A deque keeps its elements in place when one is appended at the end, so the pointers held in
    // byName survive later additions; a vector could move the records.
    std::deque<PhysMaterial>              store;   // every record ever made; never shrinks
    std::map<std::string, PhysMaterial*>  byName;  // the current table
};

MaterialTables& materials() {
    static MaterialTables t;
    return t;
}

void addMaterial(const std::string& name, int32_t archetype) {
    MaterialTables& t = materials();
    if (t.byName.count(name) != 0)
        return;
    PhysMaterial record;
    // The map size before insertion is the next free index. Duplicates have already returned, so
    // they use up no number and the third distinct name gets 2.
    record.index = static_cast<int32_t>(t.byName.size());
    record.archetype = archetype;
    t.store.push_back(record);
    t.byName[name] = &t.store.back();
}

}  // namespace

int32_t physArchetypeByName(const char* name) {
    static const char* const kNames[] = {"concrete", "grass", "dirt", "offlimits"};
    if (name == nullptr)
        return kArchetypeNone;
    for (int32_t i = 0; i < 4; ++i)
        if (strcasecmp(name, kNames[i]) == 0)
            return i;
    return kArchetypeNone;
}

void physLoadMaterials() {
    materials().byName.clear();

    CScriptFile file;
    if (!file.Open(kMaterialsFile, 0))
        return;
    bool inMaterial = false;
    std::string name;
    int32_t archetype = 0;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (!inMaterial) {
            if (args.ArgIs(0, "Material") && args.HasArgs(2)) {
                inMaterial = true;
                name = args.Arg(1);
                // Cleared for each material, or one without an Archtype line would inherit the
                // value of the one before it.
                archetype = 0;
            }
            continue;
        }
        // The brace is tested before the keywords, so a property written on the same line as the
        // closing brace is not read.
        if (args.EndsWithCloseBrace()) {
            addMaterial(name, archetype);
            inMaterial = false;
        } else if ((args.ArgIs(0, "Restitution") || args.ArgIs(0, "StaticFriction") ||
                    args.ArgIs(0, "DynamicFriction")) && args.HasArgs(2)) {
            // Every body uses the same friction and restitution.
        } else if (args.ArgIs(0, "Archtype") && args.HasArgs(2)) {
            archetype = physArchetypeByName(args.Arg(1));
        } else {
            args.UnknownArg(0, kMaterialsContext);
        }
    }
}

int physMaterialByName(const char* text) {
    if (text == nullptr)
        return 0;
    // This comparison is case-sensitive: "Default" goes on to the table lookup.
    if (std::string(text) == "default")
        return 0;
    if (isIntText(text))
        return textToInt(text);
    auto it = materials().byName.find(text);
    // The fallback 0 is also the index of the first material in the file, so callers cannot tell
    // an unknown name from that one.
    return it == materials().byName.end() ? 0 : it->second->index;
}

const PhysMaterial* physMaterialRecord(int index) {
    // The map is ordered by name, not index, so this walks every entry. Since numeric texts give
    // indexes without a range test, callers must expect null.
    for (const auto& entry : materials().byName)
        if (entry.second->index == index)
            return entry.second;
    return nullptr;
}

int physMaterialCount() {
    return static_cast<int>(materials().byName.size());
}

void physClearMaterials() {
    materials().byName.clear();
}

// ---------------------------------------------------------------------------
// Shape texts

namespace {

// A sphere has a single radius and cannot stretch per axis. With scale (1, 2, 0.5) the factor is
// 2, so "Sphere 0.5" gets radius 1.
float maxComponent(const Vec3& v) {
    float m = v.x;
    if (v.y > m) m = v.y;
    if (v.z > m) m = v.z;
    return m;
}

btCollisionShape* buildShape(const CConsoleArgs& args, int at, const Vec3& s) {
    // For "Group 3 Box 1 2 3" there are 6 tokens and the keyword is at 2, which leaves 3 numbers.
    const int numbers = args.tokenCount - at - 1;     // tokens after the keyword
    auto num = [&](int k) { return args.ArgFloat(at + 1 + k); };

    if (args.ArgIs(at, "Box")) {
        float a = 0.0f, b = 0.0f, c = 0.0f;
        if (numbers == 1) {
            // One number still goes through the per-axis scale below: "Box 1" with scale (1, 2, 3)
            // has half extents 1, 2 and 3.
            a = b = c = num(0);
        } else if (numbers >= 3) {
            a = num(0);
            b = num(1);
            c = num(2);
        } else {
            return nullptr;
        }
        return new btBoxShape(btVector3(a * s.x, b * s.y, c * s.z));
    }
    if (args.ArgIs(at, "Sphere")) {
        if (numbers < 1)
            return nullptr;
        return new btSphereShape(num(0) * maxComponent(s));
    }
    if (args.ArgIs(at, "Capsule") || args.ArgIs(at, "CapsuleZ") || args.ArgIs(at, "CapsuleX")) {
        if (numbers < 2)
            return nullptr;
        // With scale (2, 3, 1), "Capsule 0.5 1" has radius 1 and height 3, so its full length
        // including both caps is 5.
        const float radius = num(0) * s.x;
        const float height = num(1) * s.y;
        if (args.ArgIs(at, "CapsuleZ"))
            return new btCapsuleShapeZ(radius, height);
        if (args.ArgIs(at, "CapsuleX"))
            return new btCapsuleShapeX(radius, height);
        return new btCapsuleShape(radius, height);
    }
    return nullptr;
}

btCollisionShape* buildMeshShape(const CConsoleArgs& args, int at, const Vec3& s) {
    // Negative when the keyword is the last token and no file name follows. "Mesh rock 2" at
    // position 0 gives 1, a uniform scale; counts other than 1 or 3 leave the factor at 1.
    const int numbers = args.tokenCount - at - 2;     // tokens after the file name
    if (numbers < 0)
        return nullptr;
    Vec3 k = {1.0f, 1.0f, 1.0f};
    if (numbers == 1) {
        const float v = args.ArgFloat(at + 2);
        k = {v, v, v};
    } else if (numbers == 3) {
        k = {args.ArgFloat(at + 2), args.ArgFloat(at + 3), args.ArgFloat(at + 4)};
    }
    const Vec3 scale = {k.x * s.x, k.y * s.y, k.z * s.z};
    return getCollisionMeshShape(args.Arg(at + 1), scale);
}

}  // namespace

// Walks the options with i and lets at follow to the first token after the last option consumed;
// the first word that is no option ends the loop and is taken as the keyword. Each option is
// written to p as soon as it is read, so a later null return leaves the earlier changes in place.
btCollisionShape* physParseShape(CPhysWorld* world, const char* text, PhysShapeParams& p,
                                 const Vec3& scale) {
    CConsoleArgs args(text);
    int i = 0;
    int at = 0;                                        // the shape keyword's position
    // True when the option at i has its n values (nothing is read past the end).
    auto has = [&](int n) { return i + n < args.tokenCount; };

    while (i < args.tokenCount) {
        if (args.ArgIs(i, "Trigger")) {
            p.trigger = true;
            at = ++i;
        } else if (args.ArgIs(i, "NoNavMesh") || args.ArgIs(i, "NavMeshIgnore")) {
            at = ++i;
        } else if (args.ArgIs(i, "at") || args.ArgIs(i, "staticOffset")) {
            if (!has(3))
                return nullptr;
            const Vec3 v = {args.ArgFloat(i + 1), args.ArgFloat(i + 2), args.ArgFloat(i + 3)};
            if (args.ArgIs(i, "at")) {
                // Replaces just the translation elements of the matrix; whatever rotation the
                // caller put in it is kept.
                p.localPlacement.m[12] = v.x;
                p.localPlacement.m[13] = v.y;
                p.localPlacement.m[14] = v.z;
            } else {
                p.staticOffset = v;
            }
            at = i += 4;
        } else if (args.ArgIs(i, "Group") || args.ArgIs(i, "Material") || args.ArgIs(i, "dmult")) {
            if (!has(1))
                return nullptr;
            if (args.ArgIs(i, "Group"))
                p.group = physGroupIndexByName(args.Arg(i + 1));
            else if (args.ArgIs(i, "Material"))
                p.material = physMaterialByName(args.Arg(i + 1));
            else
                p.damageMultiplier = args.ArgFloat(i + 1);
            at = i += 2;
        } else if (args.ArgIs(i, "NavMeshOnly") || args.ArgIs(i, "Editor")) {
            return nullptr;
        } else if (args.ArgIs(i, "!Editor")) {
            at = ++i;
        } else {
            break;
        }
    }
    // Reached with an empty text or one made of options alone, where there is no keyword token to
    // look at.
    if (at >= args.tokenCount)
        return nullptr;

    // Returns before the adoption step below, because the mesh cache owns these shapes and the
    // world must not free them as well.
    if (args.ArgIs(at, "Model") || args.ArgIs(at, "Mesh"))
        return buildMeshShape(args, at, scale);
    btCollisionShape* shape = buildShape(args, at, scale);
    if (shape != nullptr && world != nullptr)
        world->AdoptShape(shape);
    return shape;
}
