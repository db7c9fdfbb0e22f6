/*
 * Builds placed world objects from their records: it picks a builder by the record's
 * "SpecialType", lets it construct the object, then adds placement, team, physics bodies and
 * animation scripts. The builders sit in a registry that other code can extend or override at run
 * time, with a plain world object as the fallback. Units take a path of their own through most
 * steps and finish with PostInit once their bodies have been requested. A second, shorter entry
 * point makes scenery or plain objects by class name and stops after construction.
 */
#include "game/units/objectFactory.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoSession.h"
#include "TavoEngine/world/tavoWorldObject.h"
#include "game/match/matchState.h"
#include "game/player/player.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/pad.h"
#include "game/units/scenery.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"
#include "game/units/unitTypeInfo.h"

namespace {

constexpr int kOwnerSlotsDroppedOnNetMaps = 6;   // owner slots 0..5

// The shared keys with the defaults of the data's template.
struct SSharedKeys {
    // Starting values that readSharedKeys overwrites only for keys it finds, so a record without a
    // key keeps what is written here.
    Vec3        renderScale  = {1.0f, 1.0f, 1.0f};
    std::string specialType;
    float       mass         = 10.0f;
    float       linearDamp   = 0.0f;
    float       angularDamp  = 0.6f;
    std::string group        = "World";
};

// A float field is read directly; a field of another type goes through its text, so a text "2.5"
// also works. The fallback covers a null record, a missing key and an empty text, but not text
// without a number, which strtof reads as 0.
float recordFloatOr(const CRecord* record, const char* key, float fallback) {
    const CBaseType* field = record != nullptr ? record->FindPropertyByName(key) : nullptr;
    if (const auto* value = dynamic_cast<const CFloatType*>(field))
        return value->value;
    if (field == nullptr)
        return fallback;
    const std::string text = field->ToString();
    return text.empty() ? fallback : std::strtof(text.c_str(), nullptr);
}

// The record must not be null; it is dereferenced at once. A "RenderScale" that isn't a vector
// field is ignored and leaves 1 1 1.
SSharedKeys readSharedKeys(const CRecord* record) {
    SSharedKeys keys;
    if (const auto* scale = dynamic_cast<const CVector3Type*>(record->FindPropertyByName("RenderScale")))
        keys.renderScale = scale->value;
    keys.specialType = recordText(record, "SpecialType");
    keys.mass        = recordFloatOr(record, "Mass", keys.mass);
    keys.linearDamp  = recordFloatOr(record, "LinearDamp", keys.linearDamp);
    keys.angularDamp = recordFloatOr(record, "AngularDamp", keys.angularDamp);
    // Tested first so that "World" survives when the key is missing. A key that is present
    // replaces it, whatever its text.
    if (record->FindPropertyByName("PhysCollisionGroup") != nullptr)
        keys.group = recordText(record, "PhysCollisionGroup");
    return keys;
}

// Matches anywhere in a line and is case-sensitive, so ". core 1" counts as well.
bool hasCoreLine(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        if (line.find(". core") != std::string::npos)
            return true;
    return false;
}

// A fortress from its record; its ". team" line names the owner.
CPhysObj* buildFortress(const CWorldObjectSpawn& spawn) {
    auto* fortress = new CFortress(spawn.record, spawn.scale, spawn.configLines);
    fortress->levelPlaced = true;
    return fortress;
}

// An outpost takes its owner from its configuration lines (". team N").
CPhysObj* buildOutpost(const CWorldObjectSpawn& spawn) {
    auto* outpost = new COutpost(spawn.record, spawn.scale, spawn.configLines);
    outpost->levelPlaced = true;
    return outpost;
}

// The only builder here that hands the spawn transform to the constructor. It also settles the
// owner, which has to happen before create asks the unit for its collision group.
CPhysObj* buildUnit(const CWorldObjectSpawn& spawn) {
    auto* unit = new CUnit(spawn.record, spawn.transform, spawn.configLines, spawn.scale);
    // The caller's owner slot: its player's side, else the slot's side
    // while the slot is below the player count, else no side.
    const int slot = spawn.ownerSlot;
    // The range test protects the player lookups. A unit whose TeamID already equals the slot
    // after construction is left alone.
    if (slot >= 0 && slot < kMaxPlayerSlots && slot != unit->TeamID) {
        // With four players, an empty slot 3 gets side 3 & 1 = 1, while an empty slot 5 gets
        // kUnitNoSide.
        const int side = playerExists(slot) ? playerAt(slot)->team : slot < playerCount() ? (slot & 1) : kUnitNoSide;
        unit->SetOwner(slot, side);
    }
    return unit;
}

// Pads of the three kinds, and props.
CPhysObj* buildPad(const CWorldObjectSpawn& spawn)        { return new CPad(spawn.record, spawn.scale, spawn.configLines, kPadKindPad); }
// The pad builders differ only in the kind they pass on.
CPhysObj* buildCorePad(const CWorldObjectSpawn& spawn)    { return new CPad(spawn.record, spawn.scale, spawn.configLines, kPadKindCore); }
CPhysObj* buildOutpostPad(const CWorldObjectSpawn& spawn) { return new CPad(spawn.record, spawn.scale, spawn.configLines, kPadKindOutpost); }
CPhysObj* buildScenery(const CWorldObjectSpawn& spawn)    { return new CScenery(spawn.record, spawn.scale, spawn.configLines); }
CPhysObj* buildActiveScenery(const CWorldObjectSpawn& spawn) {
    return new CSceneryActive(spawn.record, spawn.scale, spawn.configLines);
}

std::map<uint32_t, WorldObjectBuilder>& classes() {
    // A local static is filled on the first call, so the registry is ready even if another file
    // registers a class during its own static initialisation. Callers get a reference and change
    // the live map.
    static std::map<uint32_t, WorldObjectBuilder> registry = {
        {nameHash("VarnFort"), buildFortress},
        {nameHash("VarnFortCTF"), buildFortress},
        {nameHash("Outpost"), buildOutpost},
        {nameHash("Unit"), buildUnit},
        {nameHash("Pad"), buildPad},
        {nameHash("PadCore"), buildCorePad},
        {nameHash("PadOutpost"), buildOutpostPad},
        {nameHash("Scenery"), buildScenery},
        {nameHash("SceneryActive"), buildActiveScenery},
    };
    return registry;
}

// The fallback for types without a registry entry. It isn't in the map itself, so it can't be
// replaced or unregistered.
CPhysObj* buildPlainObject(const CWorldObjectSpawn& spawn) {
    return new CWorldObject(spawn.record, spawn.scale, spawn.configLines, true, false);
}

// The steps depend on their order: redirect and unit filters come before the builder, so a refused
// spawn has allocated nothing; owner and group are settled before the shapes that need the group;
// bodies come before scripts and PostInit.
CPhysObj* create(const char* recordName, const Matrix4& transform, const Vec3& scale,
                 const std::vector<std::string>& configLines, int ownerSlot,
                 const std::vector<std::string>& animNames, const std::vector<float>& animFirst,
                 const std::vector<float>& animSecond, bool redirectAllowed) {
    const CRecord* record = findWorldObjectRecord(recordName);
    if (record == nullptr)
        return nullptr;
    const SSharedKeys keys = readSharedKeys(record);
    const uint32_t special = nameHash(keys.specialType.c_str());

    // Capture the flag builds the record of the longer name instead, once.
    if (redirectAllowed && ctfMode && (special == nameHash("Pad") || special == nameHash("VarnFort"))) {
        const std::string other = std::string(recordName) + (special == nameHash("Pad") ? "Core" : "CTF");
        return create(other.c_str(), transform, scale, configLines, ownerSlot, animNames, animFirst, animSecond,
                      false);
    }

    const bool isUnit = special == nameHash("Unit");
    // Only slots 0 to 5 are dropped while a net map loads; a unit with owner slot -1 or 6 is still
    // built.
    if (isUnit) {
        if (!hasCoreLine(configLines)) {
            if (loadingMap && isNetGame() && ownerSlot >= 0 && ownerSlot < kOwnerSlotsDroppedOnNetMaps)
                return nullptr;
        } else if (!ctfMode) {
            return nullptr;
        }
    }

    // Lives only for the builder call and borrows the caller's name and configuration lines, so a
    // builder must copy what it wants to keep.
    CWorldObjectSpawn spawn;
    spawn.record      = record;
    spawn.recordName  = recordName;
    spawn.transform   = transform;
    // A "RenderScale" of 2 and a caller's scale of 1.5 give 3 on that axis. The builder and the
    // collision shapes both use this product, which keeps model and body the same size.
    spawn.scale       = {keys.renderScale.x * scale.x, keys.renderScale.y * scale.y, keys.renderScale.z * scale.z};
    spawn.configLines = &configLines;
    spawn.ownerSlot   = ownerSlot;
    const auto found = classes().find(special);
    const WorldObjectBuilder builder = found != classes().end() ? found->second : buildPlainObject;
    CPhysObj* object = builder(spawn);
    if (object == nullptr)
        return nullptr;

    int group = physGroupIndexByName(keys.group.c_str());
    // Goes by the real type of the object: if another builder was registered for "Unit" and
    // returns something else, the object is placed and given a body like any non-unit.
    CUnit* unit = isUnit ? dynamic_cast<CUnit*>(object) : nullptr;
    if (unit != nullptr) {
        unit->SetLocalMatrix(transform);
        // Environmental units keep the group from their record; the others replace it with their
        // own, which must happen before the shapes are added below.
        if (unit->Category() != kUnitCategoryEnvironmental)
            group = unit->CollisionGroup();
    } else {
        object->ResetTransform(&transform);
    }
    // An outpost's team is its own (neutral until captured).
    if (object->team < 0 && ownerSlot >= 0 && object->GetKind() != kOutpostKind)
        object->team = ownerSlot;

    CPhysBodyDesc desc;
    physAddShapesFromRecord(desc, record, "Collision", "PhysMaterial", group, spawn.scale);
    desc.group          = group;
    desc.angularDamping = keys.angularDamp;
    desc.linearDamping  = keys.linearDamp;
    desc.transform      = transform;
    // The mass is handed over for units only; for other classes the record's "Mass" has no effect
    // on the body.
    if (unit != nullptr) {
        // Both conditions must hold. A mine without a "Mass" key gets the default of 10 and stays
        // dynamic, and a unit of mass 0 that isn't a mine is still simulated. This test uses the
        // unit flag, whereas the secondary world setting below goes by category.
        const bool staticMine = (unit->unitFlags & kUnitFlagMine) != 0 && keys.mass == 0.0f;
        desc.simulateWithoutMass = staticMine ? 0 : 1;
        desc.mass       = keys.mass;
        desc.noGravity  = 1;
        desc.neverSleep = 1;
        if (unit->Category() == kUnitCategoryMine)
            desc.inSecondaryWorld = 0;
    }
    physCreateBodies(desc, object);

    // The scripts start only when the caller gave all three lists: a name
    // runs with its own two numbers, never with made-up ones.
    const bool animationsGiven = !animNames.empty() && !animFirst.empty() && !animSecond.empty();
    if (auto* worldObject = dynamic_cast<CWorldObject*>(object); worldObject != nullptr && animationsGiven) {
        // The shortest list decides: three names, two first values and three second values start
        // two scripts.
        const size_t count = std::min({animNames.size(), animFirst.size(), animSecond.size()});
        for (size_t i = 0; i < count; ++i)
            worldObject->PlayAnimScript(animNames[i].c_str(), animFirst[i], animSecond[i]);
    }
    // Comes last, when transform, team and body creation are done.
    if (unit != nullptr)
        unit->PostInit();
    return object;
}

}  // namespace

void registerWorldObjectClass(const char* specialType, WorldObjectBuilder builder) {
    if (specialType == nullptr)
        return;
    // Takes effect for objects created afterwards. Once removed, a type is built as a plain world
    // object; removing an unknown type does nothing.
    if (builder == nullptr)
        classes().erase(nameHash(specialType));
    else
        classes()[nameHash(specialType)] = builder;
}

// Null also stands for a type that createWorldObject would still build through its plain fallback,
// so it doesn't mean the type can't be created.
WorldObjectBuilder worldObjectClass(const char* specialType) {
    if (specialType == nullptr)
        return nullptr;
    const auto found = classes().find(nameHash(specialType));
    return found != classes().end() ? found->second : nullptr;
}

CPhysObj* createWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                            const std::vector<std::string>& configLines, int ownerSlot,
                            const std::vector<std::string>& animNames, const std::vector<float>& animFirst,
                            const std::vector<float>& animSecond) {
    if (recordName == nullptr)
        return nullptr;
    // True allows the capture-the-flag redirect for this first record only.
    return create(recordName, transform, scale, configLines, ownerSlot, animNames, animFirst, animSecond, true);
}

CPhysObj* createObjectByClassName(const char* className, const CRecord* record, const Vec3& scale,
                                  const std::vector<std::string>& configLines) {
    // Owner slot and transform keep their defaults, and the scale is passed on as given, without
    // multiplying in the record's "RenderScale". The record's "SpecialType" isn't consulted
    // either.
    CWorldObjectSpawn spawn;
    spawn.record      = record;
    spawn.recordName  = "";
    spawn.scale       = scale;
    spawn.configLines = &configLines;
    // Compares the whole name, so "scenery" matches but "SceneryActive" becomes a plain object.
    // The lookup then uses the fixed spelling, because registry names are case-sensitive.
    if (className != nullptr && strcasecmp(className, "Scenery") == 0) {
        if (const WorldObjectBuilder scenery = worldObjectClass("Scenery"))
            return scenery(spawn);
    }
    return buildPlainObject(spawn);
}
