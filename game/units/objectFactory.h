#pragma once
// The object factory: placed objects built from game data.
//
// Every placed game object that has a "WorldObject" record is made here,
// whoever asks for it: the level reader ("WO" blocks), the "spawn" console
// command and the destruction effects reach it through the game object's
// slots 42 and 43 (`CGameApp::CreateWorldObject`,
// `CGameApp::CreateObjectByClassName`), build delivery and previews call it
// directly.
//
//   createWorldObject        (record name, spawn transform, scale,
//                            configuration lines, owner slot, animation
//                            names, first values, second values) -> the
//                            placed object, or null:
//     1. the record by the exact name hash of its name; none: null;
//     2. the shared keys (below); object scale = "RenderScale" x the
//        caller's scale, axis by axis; the group from "PhysCollisionGroup";
//     3. the class by "SpecialType" (exact name hash) from the class
//        registry; a type nobody registered is a plain world object.
//        Capture-the-flag mode sends "Pad" to the record named with "Core"
//        appended and "VarnFort" to the one with "CTF" appended: the
//        redirect is taken once (the second record is built as it is, even
//        if it names "Pad" or "VarnFort" again) and the name is never cut,
//        so a long name cannot turn into another record's name.
//        "Unit": without a configuration line holding ". core", a unit of
//        owner slot 0..5 is dropped (null) while a network game reads its
//        map; with such a line it exists only in capture-the-flag mode. The
//        unit gets the spawn transform as its local matrix; unless its
//        category is Environmental its group is "%dTUNC" (infantry and
//        creeps) or "%dTU" by its side;
//     4. the body: "Collision" shapes (every value of the key) at the
//        object scale, group, "PhysMaterial", "AngularDamp", "LinearDamp",
//        the spawn transform. A unit's body is dynamic with "Mass", no
//        gravity, never sleeping (a mine whose "Mass" is 0 stays static;
//        a mine is not in the secondary world); every other class is
//        static, whatever its "Mass";
//     5. the bodies are created;
//     6. with all three animation lists given (none of them empty), each
//        script starts with its two numbers (passed through as given); a
//        name past the end of a value list has no numbers and is not
//        started;
//     7. a unit finishes its set-up (`CUnit::PostInit`).
//   createObjectByClassName  (class name, record, scale, configuration
//                            lines): scenery for "Scenery" (any case) when
//                            a scenery class is registered, else a plain
//                            world object; no body.
//
// Shared keys and their defaults (the data's template gives every record
// them; the same values hold for a record without one): "RenderScale" 1 1 1,
// "Mass" 10, "LinearDamp" 0, "AngularDamp" 0.6, "PhysCollisionGroup"
// "World", "PhysMaterial" "default".
//
// The class registry. Each class of placed object registers the builder of
// its "SpecialType" (`registerWorldObjectClass`, a later registration of a
// type replaces the earlier one). The builder makes the object from the
// spawn request and applies the configuration lines; the factory does the
// placement, the body and the rest. Registered from the start: the
// fortress for "VarnFort" and "VarnFortCTF", the outpost for "Outpost",
// the unit for "Unit", the pads for "Pad", "PadCore" and "PadOutpost"
// (kinds 0, 1 and 2) and the props for "Scenery" and "SceneryActive".
// The fortress and the outpost take their owners from their ". team"
// lines (game/units/fortress.h, outpost.h); both, once built here, go
// with the level.
//
// Main thread only.

#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CPhysObj;
class CRecord;

// What a class builder is given.
struct CWorldObjectSpawn {
    const CRecord*                  record      = nullptr;
    const char*                     recordName  = "";
    Matrix4                         transform;               // the spawn transform
    Vec3                            scale       = {1.0f, 1.0f, 1.0f};   // the object scale
    const std::vector<std::string>* configLines = nullptr;   // never null when building
    int                             ownerSlot   = -1;
};

using WorldObjectBuilder = CPhysObj* (*)(const CWorldObjectSpawn& spawn);

// Registers the builder of a "SpecialType" (exact text); null removes it.
void      registerWorldObjectClass(const char* specialType, WorldObjectBuilder builder);
// The builder of a "SpecialType"; null when none is registered.
WorldObjectBuilder worldObjectClass(const char* specialType);

CPhysObj* createWorldObject(const char* recordName, const Matrix4& transform, const Vec3& scale,
                            const std::vector<std::string>& configLines, int ownerSlot,
                            const std::vector<std::string>& animNames = {},
                            const std::vector<float>& animFirst = {},
                            const std::vector<float>& animSecond = {});
CPhysObj* createObjectByClassName(const char* className, const CRecord* record, const Vec3& scale,
                                  const std::vector<std::string>& configLines);
