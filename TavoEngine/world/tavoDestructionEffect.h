#pragma once
// Destruction effects: the pieces a breaking object throws.
//
// When a unit, structure, prop or projectile breaks it throws debris chunks
// (short-lived physics objects, tavoDebris.h) with particle effects, or
// whole world objects. Each burst is described by one effect text carried
// by the objects' records ("DestructionEffects") and by console lines, and
// is asked for with a request (`CDestructionEffect`): where the effect is
// placed, the text, and what the source knows (team, model instance, scale,
// whether it was seen, reclaim value).
//
// The effect text, tokenised as a console line with '[' ... ']' groups (a
// bracketed part is one token); at least 7 tokens, else nothing happens:
//
//   count size damping lifeBase lifeSpan speedBase speedSpan  names and tags...
//
// "count" pieces (at most 1024: a larger count is reported and cut, the
// same on every client); "size" is the edge of the default cube and the
// scale of a spawned object; each piece lives lifeBase + [0, 1] x lifeSpan
// seconds and flies off at speedBase + [0, 1] x speedSpan. Tokens from the eighth on are
// particle emitter names (no leading '/'; "@fxSym@" in a name becomes the
// request's fx symbol) and tags, in any order, acting in order. Tags
// compare without regard to case; a tag ending in ':' (and the two
// "/if_fxSym" tests) takes its value from the rest of its own token:
//
//   /dcl:name  impact decal      /dch:n   impact decal chance (percent)
//   /rdc:name  rest decal        /reqVis  cosmetic pieces only when the
//   /nog       no gravity                 source was seen recently
//   /doi       die on impact     /mat:m   physics material  /grp:g  group
//   /boX: /boY: /boZ: v          bone offsets for a later /bne:
//   /bne:bone  place the effect at that bone of the request's model instance
//   /emt:c     emit method by the first character: X 1, Y 2, Z 3, W 4, H 5, S 6
//   /wgl:n     direction jitter  /col [text]  a collision shape text (next
//   /cfg [line]  a configuration line for /obj: objects (next token; '#'
//              becomes the digit '0' + team, '%' the reference number)
//   /mdl:name  model   /obj:name  spawn this world object instead of a chunk
//   /vcb:n     display chance    /mtl:name  material (team colour appended
//   /ntc       no team colour for a later /mtl:   unless it ends in '<')
//   /mas:m     mass    /trq:v  spin 1 base v, range 2|v| (/trQ: spin 2)
//   /trm:v     minimum spin      /skt:t sink time   /skd:d  sink distance
//   /lte:n     percent of "lite" pieces (no particles, no rest decal)
//   /nrm       take the scale out of the effect transform
//   /nocol     pieces collide with nothing   /simcol  pieces are simulated
//   /canReclaim  with a reclaim value on a request that does not force
//              cosmetic pieces: reclaimable, simulated, colliding pieces
//   /if_fxSym==text  /if_fxSym!=text  abandon the effect unless (when) the
//              fx symbol equals the text
// Any other tag is reported ("unknown Destruction Effect tag: %s") and
// skipped.
//
// Simulated and cosmetic pieces. Pieces are cosmetic unless the text says
// "/simcol" or "/canReclaim": a cosmetic piece has its bodies in the
// secondary physics world and lives in the secondary lists, and each client
// may drop it (for its destruction detail setting, tavoDestructionDetail.h,
// or because the source was not seen). A simulated piece lives in the
// primary world and every client makes it. To keep the clients in step, the
// numbers a piece draws from the lockstep generator (lite test, heading and
// elevation, jitter, speed) are drawn before the piece may be dropped, and
// a cosmetic piece draws everything else (display chance, lifetime, spins)
// from the cosmetic generator: the lockstep draws of an effect are the same
// whether its cosmetic pieces are dropped or not.
//
// Deferral. Effects are often asked for from contact callbacks, inside the
// physics step, where bodies can be neither added nor removed. A request
// made while a step is in progress is copied into the pending list (an
// entry that names a model instance forgets it when the instance goes away
// first) and spawned, in arrival order, right after the step's transforms
// are copied back (the runner installed with `physSetPendingEffectsRunner`,
// tavoPhysics.h). The level clear drops pending requests.
//
// Console commands:
//   spawnDestructionEffect object dx dy dz text   (level-bound) the effect at
//                 the line's target object, else at the object the game
//                 object finds by name, moved by (dx, dy, dz) in the
//                 object's axes; the text is one token (quote it)
//   debrisOnSelf_a31pfnn text...                   the effect at the line's
//                 target object, with its model instance and render scale
// (The effect commands are known by their name hashes: 0xaa356c00 is
// "spawnDestructionEffect"'s own; for 0x7581c55e the name is ours, chosen
// to have that hash.)
//   spawn name [/pos x y z] [/circle r] [/data line]... [/team n]
//         [/zrot degrees] [/rshot]                 (level-bound) a world
//                 object made by the game object; "/circle" moves it by r
//                 in a lockstep-random direction onto the ground under it
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

constexpr const char* kDebrisOnSelfName = "debrisOnSelf_a31pfnn";

class CModelInstance;
class CPhysObj;

// The request.
class CDestructionEffect {
public:
    // Fields, in order.
    Matrix4          transform;
    Vec3             baseVelocity;                // added to every piece's velocity
    std::string      effectText;
    std::string      fxSymbol;                    // "@fxSym@" in names, the /if_fxSym tests
    CModelInstance*  modelInstance;               // bones for /bne:; not owned
    Vec3             scale;                       // scales the transform's axes for /bne:
    int32_t          team;
    int32_t          referenceNumber;             // '%' in /cfg lines
    float            reclaimValue;
    float            reclaimDuration;
    uint8_t          sourceVisible;               // the source was drawn recently (/reqVis)
    uint8_t          forceCosmetic;

                     CDestructionEffect()        { Init(); }
    void             Init();                      // identity, zero, empty, none, (1,1,1), 0, 0, 0, 1, on, off
    void             FreeStrings();               // releases the two texts

    // Parses the text and spawns its pieces, or queues the request while a
    // physics step is in progress. The pieces made now are appended to
    // `spawned` when given.
    static void      Spawn(const CDestructionEffect& request, std::vector<CPhysObj*>* spawned = nullptr);
};

// One spin of a piece: base + [0, 1] x range (when range > 0), pushed out to
// +-minimum when its size is below a minimum above 0 (0 goes to +minimum).
struct DebrisSpin {
    float base    = 0.0f;
    float range   = 0.0f;
    float minimum = 0.0f;
};
// Draws from the cosmetic generator for a cosmetic piece, else from the
// lockstep generator (and not at all without a range).
float debrisSpinValue(const DebrisSpin& spin, bool cosmetic);

// Emit methods.
enum EDebrisEmit : int32_t {
    kEmitRandom    = 0,   // heading all round, elevation from 1.64159 over pi
    kEmitAxisX     = 1,   // along the effect's X axis, spin 2 about Y
    kEmitAxisY     = 2,
    kEmitAxisZ     = 3,
    kEmitUp        = 4,   // straight up, spin 2 about X
    kEmitUpperHalf = 5,   // elevation 0 .. pi
    kEmitSphere    = 6,   // elevation pi .. 3 pi
};

// What the parser hands to the piece spawner, once per piece.
struct DebrisPieceParams {
    Matrix4                  transform;
    Vec3                     baseVelocity      = {0.0f, 0.0f, 0.0f};
    int32_t                  emitMethod        = kEmitRandom;
    float                    size              = 1.0f;
    float                    linearDamping     = 2.0f;
    float                    lifespanBase      = 2.0f;
    float                    lifespanRandom    = 0.0f;
    float                    velocityBase      = 5.0f;
    float                    velocityRandom    = 0.0f;
    std::vector<std::string> particles;
    int32_t                  impactDecalChance = 0;
    std::string              impactDecal;
    int32_t                  directionJitter   = 0;
    std::vector<std::string> collisionTexts;
    int32_t                  group             = 0;    // the group "Debris"
    int32_t                  material          = 0;    // the physics material "Chunks"
    std::string              modelName;
    std::string              materialName;
    float                    mass              = 5.0f;
    DebrisSpin               spin1             = {-10.0f, 20.0f, 0.0f};
    DebrisSpin               spin2             = {0.0f, 0.0f, 0.0f};
    std::string              restDecal;
    float                    sinkTime          = 1.5f;
    float                    sinkDistance      = 0.9f;
    bool                     dieOnImpact       = false;
    bool                     noGravity         = false;
    std::string              objectName;
    std::vector<std::string> configLines;
    int32_t                  displayChance     = 0;
    float                    reclaimValue      = 0.0f;
    float                    reclaimDuration   = 0.0f;
    bool                     noCollision       = false;
    bool                     cosmetic          = true;
    bool                     skipWhenUnseen    = false;

                             DebrisPieceParams(); // the defaults above, group and material by name
};

// Spawns one piece: the created world object or the debris chunk, or null
// when none was made (a dropped cosmetic piece).
CPhysObj* spawnDebrisPiece(const DebrisPieceParams& params);

// The pending list: spawned in order and emptied after each step (the
// physics layer's runner), dropped by the level clear.
void      runPendingDestructionEffects();
void      clearPendingDestructionEffects();
int       pendingDestructionEffectCount();
// Installs `runPendingDestructionEffects` as the physics layer's runner
// (done at start and again whenever a request is queued).
void      installDestructionEffectRunner();
