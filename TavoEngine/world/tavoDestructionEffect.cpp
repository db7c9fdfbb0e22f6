/*
 * Turns a line of effect text into thrown pieces. Spawn splits the text, reads seven leading
 * numbers, lets applyTag fill one DebrisPieceParams from the remaining tokens, and calls
 * spawnDebrisPiece once for each piece. A request made during a physics step is copied into a
 * pending list, which the physics layer has run afterwards through runPendingDestructionEffects.
 * Random draws that decide what simulated objects do come from the lockstep generator and must
 * keep their number and order on every client. The console commands at the end build requests, or
 * whole world objects, by hand.
 */
#include "TavoEngine/world/tavoDestructionEffect.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/gfx/tavoDestructionDetail.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"
#include "TavoEngine/gfx/tavoShotCamera.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/world/tavoDebris.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/core/tavoLinkSet.h"
#include "TavoEngine/core/tavoLockstepRandom.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysQueries.h"
#include "TavoEngine/world/tavoPhysics.h"
#include "TavoEngine/world/tavoPhysicsGroups.h"
#include "TavoEngine/world/tavoPhysicsMaterials.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

// The leading numbers are count, size, linear damping, lifespan base and random part, then
// velocity base and random part. Tags and particle names start at token 7.
constexpr int      kMinEffectTokens   = 7;
constexpr int      kMaxEffectPieces   = 1024;     // pieces of one effect, at most
constexpr uint32_t kThrownPieceFlag   = 0x800u;   // marks an object thrown by an effect
constexpr float    kAngularDamping    = 0.5f;
constexpr float    kRandomElevation   = 1.64159f;
constexpr float    kMissingBoneX      = 0.4f;     // a bone the instance lacks: this far off
constexpr float    kMissingBoneZ      = 0.55f;
constexpr float    kShotDistance      = 3.0f;     // "/rshot": times the bounding radius
constexpr float    kShotDistanceValue = 0.15f;

// ---------------------------------------------------------------- the pending list

// A request waiting for the end of the physics step. When it names a model
// instance it follows the instance's deletion and forgets it.
class CPendingDestructionEffect : public CLinkSet {
public:
    CDestructionEffect request;

    void Hold(const CDestructionEffect& r) {
        request = r;
        // Only a request with an instance subscribes; the others have no pointer that could go
        // stale while they wait.
        if (request.modelInstance != nullptr)
            request.modelInstance->destroyNotifier.Subscribe(this, &CPendingDestructionEffect::OnInstanceGone);
    }
    void Release() {
        // The subscription must end before the entry goes to the pool, or the deletion of an old
        // instance would clear the pointer of whatever request the entry holds by then.
        UnlinkAll();
        request.Init();        // strings freed, pointers forgotten
    }

private:
    static void OnInstanceGone(CLinkSet* subscriber, void* /*instance*/) {
        // The request itself stays valid: it still runs, but its "/bne:" tags then leave the
        // transform as it is.
        static_cast<CPendingDestructionEffect*>(subscriber)->request.modelInstance = nullptr;
    }
};

struct PendingEffects {
    // Entries are held by pointer because a notifier keeps the address of the entry. The lists may
    // grow and entries may move between them while each object stays where it is.
    std::vector<std::unique_ptr<CPendingDestructionEffect>> pending;   // arrival order
    std::vector<std::unique_ptr<CPendingDestructionEffect>> pool;      // released entries
};

PendingEffects& pendingEffects() {
    static PendingEffects s;
    return s;
}

void queueRequest(const CDestructionEffect& request) {
    PendingEffects& s = pendingEffects();
    std::unique_ptr<CPendingDestructionEffect> entry;
    if (!s.pool.empty()) {
        entry = std::move(s.pool.back());
        s.pool.pop_back();
    } else {
        entry = std::make_unique<CPendingDestructionEffect>();
    }
    // The caller's request may be gone before the step ends, so the entry takes a full copy,
    // strings included.
    entry->Hold(request);
    s.pending.push_back(std::move(entry));
    // The runner may have been forgotten by a physics shutdown since start.
    installDestructionEffectRunner();
}

void releaseEntries(std::vector<std::unique_ptr<CPendingDestructionEffect>>& entries) {
    // The entries passed in may be the pending list itself, but never the pool, which grows while
    // they are walked.
    PendingEffects& s = pendingEffects();
    for (std::unique_ptr<CPendingDestructionEffect>& entry : entries) {
        entry->Release();
        s.pool.push_back(std::move(entry));
    }
    entries.clear();
}

// ---------------------------------------------------------------- the parser

// A tag with a value in the rest of its token ("/mdl:rock"): true and the
// value when the token begins with the tag, compared without case.
bool tagValue(const char* token, const char* tag, const char*& value) {
    const size_t n = std::strlen(tag);
    if (strncasecmp(token, tag, n) != 0) return false;
    value = token + n;
    return true;
}

bool tagIs(const char* token, const char* tag) {
    return strcasecmp(token, tag) == 0;
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // An empty search text would be found at every position and the loop below would not end.
    if (from.empty()) return text;
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Rows 0-2 scaled by the three factors.
Matrix4 scaledAxes(const Matrix4& m, const Vec3& s) {
    // Only the three axis rows change. Row 3, the position, is kept, so scaling does not move the
    // object.
    Matrix4 out = m;
    const float factor[3] = {s.x, s.y, s.z};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col) out.m[4 * row + col] *= factor[row];
    return out;
}

// "/bne:": the effect at a bone of the request's model instance.
void placeAtBone(DebrisPieceParams& params, const CDestructionEffect& request, const char* bone,
                 const Vec3& offset) {
    // Without an instance the tag does nothing and the piece starts at the request's own
    // transform.
    if (request.modelInstance == nullptr) return;
    // This starts from the request's transform and not from params, so a second "/bne:" replaces
    // the first instead of adding to it.
    const Matrix4 scaled = scaledAxes(request.transform, request.scale);
    const ModelNode* node = findModelNode(request.modelInstance, bone);
    if (node == nullptr) {
        // The shift is along the world's x and z axes, and the bone offset is not used in this
        // case.
        params.transform = scaled;
        params.transform.m[12] += kMissingBoneX;
        params.transform.m[14] += kMissingBoneZ;
        return;
    }
    Matrix4 boneMatrix = node->world;
    const float along[3] = {offset.x, offset.y, offset.z};
    for (int axis = 0; axis < 3; ++axis) {
        // Each offset runs along one of the bone's own axes. Only row 3 is changed, so the axes
        // stay the same for the next round and the order of the three does not matter.
        if (along[axis] == 0.0f) continue;
        const Vec3 moved = matRow(boneMatrix, 3) + matRow(boneMatrix, axis) * along[axis];
        matSetRow(boneMatrix, 3, moved);
    }
    // The result carries the request's scale in its axis rows. A "/nrm" tag placed later in the
    // text takes it out again.
    matMultiply(params.transform, boneMatrix, scaled);
}

// "/cfg": '#' becomes the digit of the team, '%' the reference number.
std::string configLine(const char* text, const CDestructionEffect& request) {
    std::string out;
    // Sixteen characters hold the longest 32-bit number, a sign and ten digits, with its end mark.
    char number[16];
    std::snprintf(number, sizeof number, "%d", request.referenceNumber);
    for (const char* p = text; *p != '\0'; ++p) {
        // For team 2 and reference number 15, "owner # id %" becomes "owner 2 id 15". One
        // character is written for the team, so this holds for teams 0 to 9.
        if (*p == '#')
            out += static_cast<char>('0' + request.team);
        else if (*p == '%')
            out += number;
        else
            out += *p;
    }
    return out;
}

std::string teamColorName(int team) {
    std::string name;
    // Without a game application the name stays empty, and "/mtl:" then uses the material name as
    // written.
    if (CGameAppBase* app = getGameApp()) app->GetTeamColorName(name, team, false);
    return name;
}

// What the tags of one text set besides the piece parameters.
struct EffectTags {
    bool teamColors = true;
    int  litePercent = 0;
    // Read at the moment "/bne:" is applied, so "/boX:", "/boY:" and "/boZ:" count only when they
    // stand before it.
    Vec3 boneOffset = {0.0f, 0.0f, 0.0f};
};

// Applies one tag. False when the whole effect is to be abandoned.
bool applyTag(const CConsoleArgs& args, int& i, DebrisPieceParams& params, EffectTags& tags,
              const CDestructionEffect& request) {
    // Tags act in the order of the text and several depend on what came before: "/ntc" must
    // precede the "/mtl:" it is meant for, and "/nrm" must follow "/bne:". The index is a
    // reference because "/col" and "/cfg" take the next token too, which the loop in Spawn must
    // then skip.
    const char* token = args.Arg(i);
    const char* value = nullptr;

    if (tagValue(token, "/dcl:", value))      params.impactDecal = value;
    else if (tagValue(token, "/dch:", value)) params.impactDecalChance = textToInt(value);
    else if (tagValue(token, "/rdc:", value)) params.restDecal = value;
    else if (tagIs(token, "/reqVis")) {
        // The request's visibility is fixed when it is made, not when the pieces appear. The
        // switch it sets is read for cosmetic pieces only, so simulated ones are made on every
        // client whether seen or not.
        if (request.sourceVisible == 0) params.skipWhenUnseen = true;
    }
    else if (tagIs(token, "/nog"))            params.noGravity = true;
    else if (tagIs(token, "/doi"))            params.dieOnImpact = true;
    else if (tagValue(token, "/mat:", value)) params.material = physMaterialByName(value);
    else if (tagValue(token, "/grp:", value)) params.group = physGroupIndexByName(value);
    else if (tagValue(token, "/boX:", value)) tags.boneOffset.x = textToFloat(value);
    else if (tagValue(token, "/boY:", value)) tags.boneOffset.y = textToFloat(value);
    else if (tagValue(token, "/boZ:", value)) tags.boneOffset.z = textToFloat(value);
    else if (tagValue(token, "/bne:", value)) placeAtBone(params, request, value, tags.boneOffset);
    else if (tagValue(token, "/emt:", value)) {
        // Only the first letter counts and it must be a capital, though the tag itself matches in
        // either case. Another letter keeps the method set so far.
        switch (value[0]) {
        case 'X': params.emitMethod = kEmitAxisX; break;
        case 'Y': params.emitMethod = kEmitAxisY; break;
        case 'Z': params.emitMethod = kEmitAxisZ; break;
        case 'W': params.emitMethod = kEmitUp; break;
        case 'H': params.emitMethod = kEmitUpperHalf; break;
        case 'S': params.emitMethod = kEmitSphere; break;
        default: break;
        }
    }
    else if (tagValue(token, "/wgl:", value)) params.directionJitter = textToInt(value);
    else if (tagIs(token, "/col")) {
        // The tag takes the following token even when it starts with a slash. As the last token of
        // the text it has nothing to take and is ignored.
        if (i + 1 < args.tokenCount) params.collisionTexts.push_back(args.GetArgString(++i));
    }
    else if (tagIs(token, "/cfg")) {
        if (i + 1 < args.tokenCount) params.configLines.push_back(configLine(args.Arg(++i), request));
    }
    else if (tagValue(token, "/mdl:", value)) params.modelName = value;
    else if (tagValue(token, "/obj:", value)) params.objectName = value;
    else if (tagValue(token, "/vcb:", value)) {
        // An empty value keeps the default chance instead of turning it into a number.
        if (value[0] != '\0') params.displayChance = textToInt(value);
    }
    else if (tagValue(token, "/mtl:", value)) {
        std::string name = value;
        // A trailing '<' switches the team color off for this one name: "steel<" gives "steel",
        // while "steel" gets the color name of the request's team added.
        if (!name.empty() && name.back() == '<')
            name.pop_back();
        else if (tags.teamColors)
            name += teamColorName(request.team);
        params.materialName = name;
    }
    else if (tagIs(token, "/ntc"))            tags.teamColors = false;
    else if (tagValue(token, "/mas:", value)) params.mass = textToFloat(value);
    else if (tagValue(token, "/trq:", value)) {
        // The case of the 'q' chooses the spin: "/trq:" spin 1, "/trQ:" spin 2.
        const float v = textToFloat(value);
        DebrisSpin& spin = token[3] == 'q' ? params.spin1 : params.spin2;
        spin.base  = v;
        // The drawn part is added to the base, so "/trq:-5" spins between -5 and 5 and "/trq:5"
        // between 5 and 15.
        spin.range = 2.0f * mAbs(v);
    }
    else if (tagValue(token, "/trm:", value)) {
        // One tag sets the minimum of both spins. It touches neither base nor range, so it may
        // stand before or after "/trq:".
        params.spin1.minimum = textToFloat(value);
        params.spin2.minimum = params.spin1.minimum;
    }
    else if (tagValue(token, "/skt:", value)) params.sinkTime = textToFloat(value);
    else if (tagValue(token, "/skd:", value)) params.sinkDistance = textToFloat(value);
    else if (tagValue(token, "/lte:", value)) tags.litePercent = textToInt(value);
    else if (tagIs(token, "/nrm")) {
        // Brings the axes back to length 1, for instance after a scaled bone placement. A later
        // "/bne:" would bring the scale in again.
        for (int r = 0; r < 3; ++r) matSetRow(params.transform, r, vec3Normalized(matRow(params.transform, r)));
    }
    else if (tagIs(token, "/nocol"))          params.noCollision = true;
    else if (tagIs(token, "/simcol"))         params.cosmetic = false;
    else if (tagIs(token, "/canReclaim")) {
        // A reclaimable piece must exist on every client and be solid, so the tag overrides the
        // cosmetic default and an earlier "/nocol". A "/nocol" after it still takes effect. When
        // the request has no value or forces cosmetic pieces, the tag changes nothing.
        if (request.reclaimValue > 0.0f && request.forceCosmetic == 0) {
            params.reclaimValue    = request.reclaimValue;
            params.reclaimDuration = request.reclaimDuration;
            params.cosmetic        = false;
            params.noCollision     = false;
        }
    }
    else if (tagValue(token, "/if_fxSym==", value)) {
        // The symbol is compared with case, unlike the tag. A mismatch gives up the whole text,
        // including the pieces described by the tags before it, because nothing is spawned until
        // the loop has ended.
        if (request.fxSymbol != value) return false;
    }
    else if (tagValue(token, "/if_fxSym!=", value)) {
        if (request.fxSymbol == value) return false;
    }
    else debugPrintf("unknown Destruction Effect tag: %s", token);
    // An unknown tag is reported and skipped, and the rest of the effect still runs.
    return true;
}

// A piece is lite (no particles, no rest decal) for a share of n percent;
// a draw is made only for 1 <= n < 100.
bool pieceIsLite(int percent) {
    if (percent >= 100) return true;
    // With 30 percent, a remainder below 30 makes the piece lite. The draw comes from the lockstep
    // generator, so the percentage has to be the same on every client.
    return percent >= 1 && lockstepRandom() % 100 < percent;
}

}  // namespace

// ---------------------------------------------------------------------------
// The request

void CDestructionEffect::Init() {
    transform       = matIdentity();
    baseVelocity    = {0.0f, 0.0f, 0.0f};
    effectText.clear();
    fxSymbol.clear();
    modelInstance   = nullptr;
    scale           = {1.0f, 1.0f, 1.0f};
    team            = 0;
    referenceNumber = 0;
    reclaimValue    = 0.0f;
    // With a duration of 1 a request that sets only a reclaim value still has time to divide by.
    reclaimDuration = 1.0f;
    // Seen by default, so "/reqVis" leaves pieces out only for a caller that has checked its
    // source and found it unseen.
    sourceVisible   = 1;
    forceCosmetic   = 0;
}

void CDestructionEffect::FreeStrings() {
    // Swapping with a temporary gives the memory back, where clear alone may keep it reserved.
    std::string().swap(effectText);
    std::string().swap(fxSymbol);
}

// A request made during a physics step is queued and the call returns at once. The spawned list
// then stays untouched, so a caller that needs the pieces must call outside a step.
void CDestructionEffect::Spawn(const CDestructionEffect& request, std::vector<CPhysObj*>* spawned) {
    if (request.effectText.empty()) return;
    if (physStepInProgress()) {
        queueRequest(request);
        return;
    }

    CConsoleArgs args;
    args.bracketGroups = true;
    args.TokenizeString(request.effectText);
    // A text without all seven numbers makes nothing, so the reads below always find their tokens.
    if (args.tokenCount < kMinEffectTokens) return;

    DebrisPieceParams params;
    params.transform      = request.transform;
    params.baseVelocity   = request.baseVelocity;
    // Only the upper end is limited; with a count of 0 or less the loop at the end makes no piece.
    int count = args.ArgInt(0);
    if (count > kMaxEffectPieces) {
        // A mistyped count would otherwise stall the tick and fill the lists.
        debugPrintf("destruction effect of %d pieces: only %d made", count, kMaxEffectPieces);
        count = kMaxEffectPieces;
    }
    params.size           = args.ArgFloat(1);
    params.linearDamping  = args.ArgFloat(2);
    params.lifespanBase   = args.ArgFloat(3);
    params.lifespanRandom = args.ArgFloat(4);
    params.velocityBase   = args.ArgFloat(5);
    params.velocityRandom = args.ArgFloat(6);

    EffectTags tags;
    for (int i = kMinEffectTokens; i < args.tokenCount; ++i) {
        const char* token = args.Arg(i);
        if (token[0] != '/') {
            // A token without a slash names a particle effect for the pieces. With the symbol
            // "Red", "Smoke@fxSym@" becomes "SmokeRed".
            params.particles.push_back(replaceAll(token, "@fxSym@", request.fxSymbol));
            continue;
        }
        if (!applyTag(args, i, params, tags, request)) return;
    }
    // Set after all tags, so a request that forces cosmetic pieces wins over "/simcol" wherever
    // that stands in the text.
    if (request.forceCosmetic != 0) params.cosmetic = true;

    // The loop empties these two fields in params for a lite piece, so the parsed values are kept
    // aside to restore them for the next full one.
    const std::string              restDecal = params.restDecal;
    const std::vector<std::string> particles = params.particles;
    for (int n = 0; n < count; ++n) {
        if (pieceIsLite(tags.litePercent)) {
            params.restDecal.clear();
            params.particles.clear();
        } else {
            params.restDecal = restDecal;
            params.particles = particles;
        }
        CPhysObj* piece = spawnDebrisPiece(params);
        // Pieces this client leaves out come back as null and are not listed, so the list can be
        // shorter than the count and differ between clients.
        if (piece != nullptr && spawned != nullptr) spawned->push_back(piece);
    }
}

// ---------------------------------------------------------------------------
// Pieces

DebrisPieceParams::DebrisPieceParams()
    : transform(matIdentity()),
      group(physGroupIndexByName("Debris")),
      material(physMaterialByName("Chunks")) {}

float debrisSpinValue(const DebrisSpin& spin, bool cosmetic) {
    float s = spin.base;
    if (spin.range > 0.0f) s += randomRange(0.0f, spin.range, cosmetic);
    // The minimum keeps the sign: with a minimum of 2, a spin of -0.5 becomes -2 and a spin of 0
    // becomes 2.
    if (spin.minimum > 0.0f && mAbs(s) < spin.minimum) s = s < 0.0f ? -spin.minimum : spin.minimum;
    return s;
}

CPhysObj* spawnDebrisPiece(const DebrisPieceParams& p) {
    // 1-3. Direction, second spin axis and velocity, all from the lockstep
    // generator before the piece may be dropped.
    Vec3 d = {0.0f, 0.0f, 1.0f};
    // These start values serve kEmitUp, which has no case below: straight up, with the second spin
    // about the x axis.
    Vec3 a = {1.0f, 0.0f, 0.0f};
    switch (p.emitMethod) {
    case kEmitRandom:
    case kEmitUpperHalf:
    case kEmitSphere: {
        const float h = lockstepRandomRange(0.0f, kTwoPi);
        float e;
        if (p.emitMethod == kEmitUpperHalf)
            e = lockstepRandomRange(0.0f, kPi);
        else if (p.emitMethod == kEmitSphere)
            e = lockstepRandomRange(kPi, kTwoPi);
        else
            e = lockstepRandomRange(kRandomElevation, kPi);
        // The level part has length 1 and the height lies between -1 and 1, so before jitter no
        // piece leaves steeper than 45 degrees. For kEmitUpperHalf the sine is not negative and
        // the piece never starts downward.
        d = {mCos(h), mSin(h), mSin(e)};
        // The cross product with the up axis gives (sin h, -cos h, 0), a level axis of length 1 at
        // right angles to the flight, whatever the elevation.
        a = vec3Cross(d, {0.0f, 0.0f, 1.0f});
        break;
    }
    case kEmitAxisX: d = matRow(p.transform, 0); a = matRow(p.transform, 1); break;
    case kEmitAxisY: d = matRow(p.transform, 1); a = matRow(p.transform, 0); break;
    case kEmitAxisZ: d = matRow(p.transform, 2); a = matRow(p.transform, 0); break;
    default: break;
    }
    vec3Normalize(d);
    // The jitter turns d only. The second spin axis a was fixed before it and stays as it is.
    if (p.directionJitter > 0) vec3JitterSynced(d, p.directionJitter);
    const Vec3 v = p.baseVelocity + d * lockstepRandomRange(p.velocityBase, p.velocityRandom);

    // 4. A world object instead of a chunk.
    CPhysObj* object = nullptr;
    if (!p.objectName.empty()) {
        if (CGameAppBase* app = getGameApp()) {
            static const std::vector<std::string> noAnimations;
            static const std::vector<float>       noValues;
            object = app->CreateWorldObject(p.objectName.c_str(), p.transform, {p.size, p.size, p.size},
                                            p.configLines, -1, noAnimations, noValues, noValues);
        }
        // A world object gets its velocity here; a chunk gets it through its body description.
        // When no object could be made, the code below throws an ordinary chunk instead.
        if (object != nullptr) physSetLinearVelocity(object, v);
    }

    if (object == nullptr) {
        // 5. A cosmetic piece this client may leave out.
        if (p.cosmetic) {
            // Leaving here is allowed only for cosmetic pieces. A simulated piece missing on one
            // client would make the simulations differ.
            if (p.skipWhenUnseen) return nullptr;
            // Uses the local generator because the detail setting can differ between clients, and
            // a draw from the lockstep one would shift it. If chance and detail add up to 60,
            // draws of 0 to 59 keep the piece.
            if (localRandom() % 100 >= p.displayChance + gfxDestructionDetail()) return nullptr;
        }

        // 6. The bodies: the collision texts, or a cube of edge `size`.
        CPhysBodyDesc desc;
        desc.transform = p.transform;
        if (p.collisionTexts.empty()) {
            char box[128];
            // The box is given by half its edge, so a size of 0.4 is written as 0.2.
            std::snprintf(box, sizeof box, "Group %d Material %d Box %f", p.group, p.material,
                          static_cast<double>(p.size * 0.5f));
            desc.AddShape(box, {1.0f, 1.0f, 1.0f});
        } else {
            // The collision texts replace the box entirely and are added at scale 1, so the
            // piece's size does not affect them.
            for (const std::string& text : p.collisionTexts) desc.AddShape(text.c_str(), {1.0f, 1.0f, 1.0f});
        }
        desc.mass             = p.mass;
        desc.linearDamping    = p.linearDamping;
        desc.angularDamping   = kAngularDamping;
        desc.initialVelocity  = v;
        desc.group            = p.group;
        desc.material         = p.material;
        desc.noGravity        = p.noGravity ? 1 : 0;
        desc.noCollision      = p.noCollision ? 1 : 0;
        // A piece lives in exactly one of the two worlds, and CPhysObjSimple gets the same choice
        // below, so the object and its bodies must agree.
        desc.inPrimaryWorld   = p.cosmetic ? 0 : 1;
        desc.inSecondaryWorld = p.cosmetic ? 1 : 0;

        // 7-8. The piece.
        const float lifetime = randomRange(p.lifespanBase, p.lifespanRandom, p.cosmetic);
        // The constructor lists the piece as reclaimable by this value, so it has to be passed
        // here and cannot be filled in afterwards like the fields below.
        CPhysObjSimple* piece = new CPhysObjSimple(p.size, lifetime, p.cosmetic, p.reclaimValue);
        // The time left starts at the full duration. StepReclaim counts it down and divides by the
        // other, which stays fixed.
        piece->reclaimTimeLeft = p.reclaimDuration;
        piece->reclaimDuration = p.reclaimDuration;
        // Where the bodies start, until the first transform sync moves it.
        piece->SetWorldMatrix(p.transform);
        piece->renderMatrix = p.transform;
        physCreateBodies(desc, piece);
        piece->terrainDecalChance  = p.impactDecalChance;
        piece->terrainDecalType    = p.impactDecal.empty() ? 0u : nameHashNoCase(p.impactDecal.c_str());
        // No name gives 0, which Update takes as no rest decal.
        piece->restDecalType       = p.restDecal.empty() ? 0u : nameHashNoCase(p.restDecal.c_str());
        piece->sinkTime            = p.sinkTime;
        piece->sinkDistance        = p.sinkDistance;
        piece->dieOnTerrainContact = p.dieOnImpact;
        if (!p.modelName.empty()) piece->SetModel(getModelByString(p.modelName));
        // Without a material name the piece still moves and collides, but Render draws nothing.
        if (!p.materialName.empty()) piece->material = getMaterial(p.materialName.c_str());
        object = piece;
    }

    // 9-11. Physics sync and the two spins.
    object->RegisterPhysicsSync();
    // The first spin turns about the line of flight and grows with the speed, so a piece thrown
    // with no velocity gets none from it. The second turns about the axis a.
    physApplyTorque(object, v * debrisSpinValue(p.spin1, p.cosmetic));
    physApplyTorque(object, a * debrisSpinValue(p.spin2, p.cosmetic));

    // 12. Particle effects riding on the piece.
    const Vec3 origin = matRow(p.transform, 3);
    for (const std::string& name : p.particles) {
        // A name that yields no emitter is passed over, and the piece flies without that effect.
        if (CParticleEmitter* emitter = createDebrisEmitter(name)) {
            emitter->nodeOffset = origin;
            object->AttachEmitter(emitter);
        }
    }

    // 13.
    object->flags |= kThrownPieceFlag;
    return object;
}

// ---------------------------------------------------------------------------
// The pending list

void runPendingDestructionEffects() {
    PendingEffects& s = pendingEffects();
    // Spawning outside a step never queues; the list is taken first anyway,
    // so nothing can change it while it is walked.
    std::vector<std::unique_ptr<CPendingDestructionEffect>> entries;
    entries.swap(s.pending);
    // The entries stay subscribed while the list is walked, so an instance deleted by one spawn is
    // already forgotten by the requests after it.
    for (std::unique_ptr<CPendingDestructionEffect>& entry : entries)
        CDestructionEffect::Spawn(entry->request);
    releaseEntries(entries);
}

void clearPendingDestructionEffects() {
    // The waiting effects are dropped without being spawned. Their entries go to the pool, which
    // also ends their subscriptions to model instances.
    releaseEntries(pendingEffects().pending);
}

int pendingDestructionEffectCount() {
    return static_cast<int>(pendingEffects().pending.size());
}

void installDestructionEffectRunner() {
    physSetPendingEffectsRunner(&runPendingDestructionEffects);
}

// ---------------------------------------------------------------------------
// Console commands

namespace {

CPhysObj* placedTarget(CBaseObject* target) {
    return target != nullptr ? target->AsPhysObj() : nullptr;
}

// spawnDestructionEffect object dx dy dz text
void spawnDestructionEffectCommand(CConsoleArgs& args, CBaseObject* target) {
    // Six tokens counting the command itself: the object, three offsets and the text.
    if (!args.HasArgs(6)) return;
    CPhysObj* object = placedTarget(target);
    // The object the console line is aimed at comes first; the name in token 1 is looked up only
    // when there is none.
    if (object == nullptr) {
        CGameAppBase* app = getGameApp();
        if (app != nullptr) object = app->FindNamedGameObject(args.Arg(1));
    }
    if (object == nullptr) return;

    CDestructionEffect request;
    // The offset is given along the object's own axes, so it turns with the object before it is
    // added to the position.
    const Vec3 offset = vec3TransformVector({args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)},
                                            object->worldMatrix);
    request.transform = object->worldMatrix;
    request.transform.m[12] += offset.x;
    request.transform.m[13] += offset.y;
    request.transform.m[14] += offset.z;
    // The effect text is a single token here. No model instance is set, so "/bne:" has no effect
    // with this command.
    request.effectText      = args.GetArgString(5);
    request.team            = object->GetTeam();
    request.referenceNumber = -1;
    request.sourceVisible   = object->WasVisibleRecently() ? 1 : 0;
    CDestructionEffect::Spawn(request);
}

// The effect of the debris commands at an object: the text from the
// line's token `first` on, with the object's model instance and scale.
void debrisAt(CPhysObj* object, CConsoleArgs& args, int first) {
    CDestructionEffect request;
    request.transform     = object->worldMatrix;
    std::string text      = args.GetRestFrom(first);
    // Leading blanks are cut. A line of blanks alone gives an empty text, for which Spawn does
    // nothing.
    const size_t start    = text.find_first_not_of(" \t");
    request.effectText    = start == std::string::npos ? std::string() : text.substr(start);
    // The instance lets "/bne:" find bones, and the scale read next is applied to the bone's
    // placement.
    request.modelInstance = object->GetModelInstance();
    object->GetRenderScale(&request.scale);
    request.team            = -1;
    request.referenceNumber = -1;
    request.sourceVisible   = object->WasVisibleRecently() ? 1 : 0;
    CDestructionEffect::Spawn(request);
}

// debrisOnSelf text...
void debrisOnSelfCommand(CConsoleArgs& args, CBaseObject* target) {
    CPhysObj* object = placedTarget(target);
    if (object == nullptr || !args.HasArgs(2)) return;
    debrisAt(object, args, 1);
}

// spawn name [options]
void spawnCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2)) return;
    Vec3                     position = {0.0f, 0.0f, 0.0f};
    std::vector<std::string> dataLines;
    int                      team     = -1;
    float                    zrot     = 0.0f;
    bool                     shot     = false;
    for (int i = 2; i < args.tokenCount; ++i) {
        // An option whose values are missing at the end of the line matches no branch and is
        // ignored, and so is an unknown word.
        if (args.ArgIs(i, "/pos") && i + 3 < args.tokenCount) {
            // Replaces the position, so "/pos" must stand before a "/circle" that is meant to
            // spread around it.
            position = {args.ArgFloat(i + 1), args.ArgFloat(i + 2), args.ArgFloat(i + 3)};
            i += 3;
        } else if (args.ArgIs(i, "/circle") && i + 1 < args.tokenCount) {
            const float r     = args.ArgFloat(++i);
            // The angle comes from the lockstep generator, so clients that run the command in step
            // pick the same point on the circle.
            const float angle = lockstepRandomRange(0.0f, kTwoPi);
            position.x += mCos(angle) * r;
            position.y += mSin(angle) * r;
            float ground = 0.0f;
            // Where nothing supports the point, the height stays as given.
            if (probeSupportSeg(position, &ground)) position.z = ground;
        } else if (args.ArgIs(i, "/data") && i + 1 < args.tokenCount) {
            dataLines.push_back(args.GetArgString(++i));
        } else if (args.ArgIs(i, "/team") && i + 1 < args.tokenCount) {
            team = args.ArgInt(++i);
        } else if (args.ArgIs(i, "/zrot") && i + 1 < args.tokenCount) {
            zrot = args.ArgFloat(++i);
        } else if (args.ArgIs(i, "/rshot")) {
            shot = true;
        }
    }

    Matrix4 transform = matRotationZ(zrot);
    transform.m[12] = position.x;
    transform.m[13] = position.y;
    transform.m[14] = position.z;

    CPhysObj* object = nullptr;
    if (CGameAppBase* app = getGameApp()) {
        static const std::vector<std::string> noAnimations;
        static const std::vector<float>       noValues;
        object = app->CreateWorldObject(args.Arg(1), transform, {1.0f, 1.0f, 1.0f}, dataLines, team, noAnimations,
                                        noValues, noValues);
    }
    if (object == nullptr) {
        debugPrintf("Failed to find object: %s", args.Arg(1));
        return;
    }
    if (shot) {
        const float radius = object->GetBoundingRadius();
        CShotCamera& camera = shotCamera();
        // The camera keeps its direction and changes only how far away it is. For a radius of 2
        // the offset becomes 6 long and the distance 0.3.
        camera.offset   = vec3Normalized(camera.offset) * (kShotDistance * radius);
        camera.pan[0]   = 0.0f;
        camera.pan[1]   = 0.0f;
        camera.distance = kShotDistanceValue * radius;
    }
}

CFunctionCommand  g_spawnDestructionEffect(spawnDestructionEffectCommand, true);
CConsoleRegistrar g_spawnDestructionEffectReg(
    g_spawnDestructionEffect, "spawnDestructionEffect",
    "spawnDestructionEffect <object> <dx> <dy> <dz> <effect text>: a destruction effect at an object");
// The two effect commands are known by their hashes: "spawnDestructionEffect"
// has its own, the name of the other is ours, chosen for its hash.
CFunctionCommand  g_debrisOnSelf(debrisOnSelfCommand, false);
CConsoleRegistrar g_debrisOnSelfReg(g_debrisOnSelf, kDebrisOnSelfName,
                                    "debrisOnSelf_a31pfnn <effect text>: a destruction effect at the line's object");
CFunctionCommand  g_spawnRegCommand(spawnCommand, true);
CConsoleRegistrar g_spawnReg(g_spawnRegCommand, "spawn",
                             "spawn <object> [/pos x y z] [/circle r] [/data line] [/team n] [/zrot deg] [/rshot]: "
                             "create a world object");

// The level clear drops the requests still waiting; the physics layer runs
// the rest after every step.
CLevelClearRegistrar g_clearPendingEffects(kLevelClearDestructionEffects, clearPendingDestructionEffects);

// Building the static object installs the runner at program start, before a level is loaded.
struct CRunnerInstaller {
    CRunnerInstaller() { installDestructionEffectRunner(); }
} g_runnerInstaller;

}  // namespace
