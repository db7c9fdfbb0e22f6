/*
 * Reads the level sections for editor layers, particles, force boxes, patrol nodes, details and
 * area masks, and gives the rest of the engine access to the results. Registrar objects hand the
 * readers and clear functions to the level dispatcher, which calls them by order and by step.
 * Apart from the editor layers and the force box records, what is read sits in one `LevelObjects`
 * instance, so repeated sections and imports add to the same lists. Details need one more pass:
 * after a block the visibility cells are rebuilt from the instance spheres, and `drawLevelDetails`
 * relies on them.
 */
#include "TavoEngine/world/tavoLevelObjects.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoMathLib.h"
#include "TavoEngine/gfx/tavoGfxServices.h"
#include "TavoEngine/gfx/tavoGraphics.h"
#include "TavoEngine/gfx/tavoMapDetails.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoEditorLayers.h"
#include "TavoEngine/world/tavoLevel.h"
#include "TavoEngine/world/tavoLevelRecords.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

// `particleLines` and `particleGroups` grow together, one entry each per accepted line.
// `areaMaskLines` can be longer than `areaMasks`, since a line is recorded before its shape is
// parsed. `patrolSets` is indexed by set, then by node.
struct LevelObjects {
    std::vector<std::string>              particleLines;
    std::vector<CEmitterList>             particleGroups;
    std::vector<std::string>              forceBoxLines;
    std::vector<std::vector<CPatrolNode>> patrolSets;
    std::vector<CLevelDetail>             details;
    std::vector<CAreaMask>                areaMasks;
    std::vector<std::string>              areaMaskLines;
};

LevelObjects& objects() {
    static LevelObjects state;
    return state;
}

// Reads the next member line of a block; false at the closing line or at
// the end of the file (either ends the block).
bool nextMemberLine(CScriptFile& file) {
    // The readers hold `args` as a reference to `file.args`, so after this call their `args` shows
    // the new line. The read comes first because the brace test needs that new line.
    return file.NextLine() && !file.args.EndsWithCloseBrace();
}

void skipBlock(CScriptFile& file) {
    while (nextMemberLine(file)) {}
}

// Appends to a capped list, or reports the line and drops it.
template <class T>
bool appendCapped(std::vector<T>& list, T&& item, size_t cap, const CConsoleArgs& args, const char* what) {
    // `T` is deduced from both the list and the item, so only an rvalue item compiles. When the
    // list is full the item is left unmoved and the caller decides whether to go on.
    if (list.size() >= cap) {
        parserError(args, "too many %s, line dropped", what);
        return false;
    }
    list.push_back(std::move(item));
    return true;
}

// ---------------------------------------------------------------------------
// Records of details

const CBaseType* recordField(const CRecord* record, const char* key) {
    return record != nullptr ? record->FindPropertyByName(key) : nullptr;
}

Vec3 recordScale(const CRecord* record) {
    const auto* field = dynamic_cast<const CVector3Type*>(recordField(record, "RenderScale"));
    return field != nullptr ? field->value : Vec3{1.0f, 1.0f, 1.0f};
}

int recordInt(const CRecord* record, const char* key) {
    const CBaseType* field = recordField(record, key);
    if (field == nullptr) return 0;
    if (const auto* i = dynamic_cast<const CIntType*>(field)) return i->value;
    if (const auto* e = dynamic_cast<const CEnumType*>(field)) return e->value;
    return std::atoi(field->ToString().c_str());
}

CLevelDetail* findDetailGroup(const char* recordName, int team) {
    // The record name, ignoring case, and the team together identify a group, so one record used
    // by two teams makes two groups. The returned pointer lasts until a group is added or the list
    // is cleared.
    for (CLevelDetail& group : objects().details)
        if (group.team == team && strcasecmp(group.recordName.c_str(), recordName) == 0) return &group;
    return nullptr;
}

// A new group with its template object, or null when the list is full.
CLevelDetail* addDetailGroup(const CConsoleArgs& args, const char* recordName, int team) {
    std::vector<CLevelDetail>& details = objects().details;
    if (details.size() >= static_cast<size_t>(kMaxDetailGroups)) {
        parserError(args, "too many detail groups, line dropped");
        return nullptr;
    }
    CLevelDetail group;
    group.recordName = recordName;
    group.team       = team;

    const CRecord* record = findWorldObjectRecord(recordName);
    const int quality = recordInt(record, "DetailQuality");
    // Clamped before the cast, since 300 would otherwise wrap to 44. A record without the field
    // gives 0.
    group.quality = static_cast<uint8_t>(quality < 0 ? 0 : (quality > 255 ? 255 : quality));

    CGameAppBase* app = getGameApp();
    // Without a record or an app no template is made, yet the group is still added, so later lines
    // find it and do not try again.
    if (record != nullptr && app != nullptr) {
        const std::string className = recordText(record, "SpecialType");
        const std::vector<std::string> configLines = {". team " + std::to_string(team)};
        group.object = app->CreateObjectByClassName(className.c_str(), record, recordScale(record), configLines);
    }
    if (group.object != nullptr) {
        group.object->GetLocalBoundingSphere(&group.sphere);
        // The main-list pass of `clearLevel` skips objects with this flag. Without it the template
        // could be destroyed there while the group still points at it; `clearLevelDetails`
        // destroys it instead.
        group.object->flags |= kObjKeepOnClear;
    }
    details.push_back(std::move(group));
    return &details.back();
}

// The twelve numbers from token 3 on as rows: three rotation rows, then the
// position.
Matrix4 detailTransform(const CConsoleArgs& args) {
    // The identity supplies the fourth column, which the line does not carry. Row 3, column 2
    // reads token 3 + 9 + 2 = 14 into `m.m[14]`, which is why a detail line needs 15 tokens and
    // its options start at token 15.
    Matrix4 m = matIdentity();
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) m.m[row * 4 + col] = args.ArgFloat(3 + row * 3 + col);
    return m;
}

void rebuildDetailVisibility() {
    // `Build` has to give one cell per sphere, in the order passed in, so both loops must walk
    // groups and instances in the same order. Cells are recomputed for all instances, including
    // those of earlier blocks.
    std::vector<Vec4> spheres;
    for (const CLevelDetail& group : objects().details)
        for (const CLevelDetailInstance& instance : group.instances) spheres.push_back(instance.sphere);
    std::vector<uint8_t> cells;
    mapDetails().Build(spheres, kMapDetailMaxSide, kMapDetailMaxSide, cells);
    size_t i = 0;
    for (CLevelDetail& group : objects().details)
        for (CLevelDetailInstance& instance : group.instances) instance.cell = cells[i++];
}

void readDetailLine(const CConsoleArgs& args) {
    const char* recordName = args.Arg(1);
    const int   team       = args.ArgInt(2);
    CLevelDetail* group = findDetailGroup(recordName, team);
    if (group == nullptr) group = addDetailGroup(args, recordName, team);
    if (group == nullptr) return;

    CLevelDetailInstance instance;
    instance.transform = detailTransform(args);
    for (int i = 15; i < args.tokenCount; ++i) {
        if (args.ArgIs(i, "/nsc"))
            instance.shadow = 0;
        else
            args.UnknownArg(i, "unknown setting on detail");
    }

    // The sphere: the group's local centre placed by the transform (its rows
    // already carry the scale), the radius scaled by the longest row.
    const Matrix4& m = instance.transform;
    const Vec3 row1 = {m.m[0], m.m[1], m.m[2]};
    const Vec3 row2 = {m.m[4], m.m[5], m.m[6]};
    const Vec3 row3 = {m.m[8], m.m[9], m.m[10]};
    float s = vec3Length(row1);
    const float l2 = vec3Length(row2);
    const float l3 = vec3Length(row3);
    // The longest row keeps the sphere large enough under uneven scale: row lengths 1, 2 and 0.5
    // with a local radius of 3 give a radius of 6.
    if (l2 > s) s = l2;
    if (l3 > s) s = l3;
    const Vec4& local = group->sphere;
    const Vec3 centre = vec3TransformPoint({local.x, local.y, local.z}, m);
    instance.sphere = {centre.x, centre.y, centre.z, local.w * s};

    appendCapped(group->instances, std::move(instance), kMaxDetailInstances, args, "detail instances");
}

// ---------------------------------------------------------------------------
// Area masks

bool buildAreaMask(const CConsoleArgs& args, CAreaMask& mask) {
    // Point i takes tokens 4 + 2i and 5 + 2i. Three points end at token 9 and five at token 13,
    // hence the checks for 10 and 14 tokens below. The last point of a shape is its reference:
    // each line is turned to face it.
    auto point = [&args](int i, float& x, float& y) {
        x = args.ArgFloat(4 + 2 * i);
        y = args.ArgFloat(5 + 2 * i);
    };
    mask.value = args.ArgBool(3);
    float ax, ay, bx, by, cx, cy, dx, dy, rx, ry;
    if (args.ArgIs(2, "All")) {
        // No lines are set for this shape, and `CAreaMask::Contains` accepts any point when there
        // are no lines to fail.
        mask.shape = kAreaMaskAll;
        return true;
    }
    if (args.ArgIs(2, "Plane2D")) {
        if (!args.HasArgs(10)) return false;
        point(0, ax, ay);
        point(1, bx, by);
        point(2, rx, ry);
        mask.shape     = kAreaMaskPlane;
        mask.lines[0]  = areaLineThrough(ax, ay, bx, by, rx, ry);
        mask.lineCount = 1;
        return true;
    }
    const bool pair = args.ArgIs(2, "InnerPlanePair2D");
    if (pair || args.ArgIs(2, "Quad2D")) {
        if (!args.HasArgs(14)) return false;
        point(0, ax, ay);
        point(1, bx, by);
        point(2, cx, cy);
        point(3, dx, dy);
        point(4, rx, ry);
        // The pair keeps what lies on the reference side of both A-B and C-D, a strip when they
        // are parallel. The quad closes the outline A-B-C-D-A, so its corners must be given in
        // order around it.
        if (pair) {
            mask.shape     = kAreaMaskPlanePair;
            mask.lines[0]  = areaLineThrough(ax, ay, bx, by, rx, ry);
            mask.lines[1]  = areaLineThrough(cx, cy, dx, dy, rx, ry);
            mask.lineCount = 2;
        } else {
            mask.shape     = kAreaMaskQuad;
            mask.lines[0]  = areaLineThrough(ax, ay, bx, by, rx, ry);
            mask.lines[1]  = areaLineThrough(bx, by, cx, cy, rx, ry);
            mask.lines[2]  = areaLineThrough(cx, cy, dx, dy, rx, ry);
            mask.lines[3]  = areaLineThrough(dx, dy, ax, ay, rx, ry);
            mask.lineCount = 4;
        }
        return true;
    }
    args.UnknownArg(2);
    return false;
}

// ---------------------------------------------------------------------------
// Registration with the level dispatcher and the level clear

CLevelSectionRegistrar g_editorLayersReader(kLevelSectionEditorLayers, readEditorLayers);
CLevelSectionRegistrar g_particlesReader(kLevelSectionParticles, readParticles);
CLevelSectionRegistrar g_forceBoxReader(kLevelSectionForceBox, readForceBox);
CLevelSectionRegistrar g_patrolNodeReader(kLevelSectionPatrolNode, readPatrolNode);
CLevelSectionRegistrar g_detailsReader(kLevelSectionDetails, readDetails);
CLevelSectionRegistrar g_areaMaskReader(kLevelSectionAreaMask, readAreaMask);

CLevelClearRegistrar g_clearForceBoxLines(kLevelClearForceBoxLines, clearForceBoxLines);
CLevelClearRegistrar g_clearParticles(kLevelClearParticles, clearLevelParticles);
CLevelClearRegistrar g_clearPatrolNodes(kLevelClearPatrolNodes, clearPatrolNodes);
CLevelClearRegistrar g_clearDetails(kLevelClearDetails, clearLevelDetails);
CLevelClearRegistrar g_clearAreaMasks(kLevelClearAreaMasks, clearAreaMasks);

}  // namespace

// ---------------------------------------------------------------------------
// Editor layers

bool readEditorLayers(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "editorLayers") || !args.HasArgs(2) || !args.EndsWithOpenBrace()) return false;
    while (nextMemberLine(file)) {
        if (!args.ArgIs(0, "layer") || !args.HasArgs(2)) continue;
        const int index = args.ArgInt(1);
        if (index < 0 || index >= kEditorLayerCount) continue;
        // Options come as key and value pairs from token 2 on. A key at the end without a value is
        // left out, and an unknown key is skipped together with its value.
        for (int i = 2; i + 1 < args.tokenCount; i += 2) {
            if (args.ArgIs(i, "name"))
                setEditorLayerName(index, args.Arg(i + 1));
            else if (args.ArgIs(i, "visible"))
                setEditorLayerVisible(index, args.ArgBool(i + 1));
            else if (args.ArgIs(i, "pickable"))
                setEditorLayerPickable(index, args.ArgBool(i + 1));
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Particles

bool readParticles(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "PARTICLES") || !args.HasArgs(5)) return false;
    LevelObjects& s = objects();
    // Tested before anything is spawned, so a dropped line leaves no emitters behind.
    if (s.particleGroups.size() >= static_cast<size_t>(kMaxLevelObjectLines)) {
        parserError(args, "too many particle lines, line dropped");
        return true;
    }
    const Vec3 position = {args.ArgFloat(1), args.ArgFloat(2), args.ArgFloat(3)};
    const char* effects = args.Arg(4);

    CEmitterList emitters;
    spawnParticleEmitters(emitters, effects, nullptr, 0, nullptr);
    setParticleEmittersPos(emitters, position);

    // Wide enough for any three floats: 10 characters for the keyword and its space, at most 48
    // for each number with its space, and the terminator make 155. Coordinates are recorded with
    // six decimals, so 1.5 becomes 1.500000.
    char coordinates[160];
    std::snprintf(coordinates, sizeof coordinates, "PARTICLES %f %f %f ", static_cast<double>(position.x),
                  static_cast<double>(position.y), static_cast<double>(position.z));
    s.particleLines.push_back(std::string(coordinates) + effects);
    s.particleGroups.push_back(std::move(emitters));
    return true;
}

const std::vector<std::string>& levelParticleLines() {
    return objects().particleLines;
}

const std::vector<CEmitterList>& levelParticleGroups() {
    return objects().particleGroups;
}

void clearLevelParticles() {
    LevelObjects& s = objects();
    for (CEmitterList& group : s.particleGroups) stopParticleEmitters(group);
    s.particleGroups.clear();
    s.particleLines.clear();
}

// ---------------------------------------------------------------------------
// Force boxes

bool readForceBox(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    int index;
    if (args.ArgIs(0, "FORCEBOX"))
        index = 0;
    else if (args.ArgIs(0, "FORCEBOX2"))
        index = 1;
    else
        return false;

    ForceBox& box = forceBoxRecord(index);
    // Switched off first, so a line with too few tokens disables the box and keeps its earlier
    // numbers. "FORCEBOX -10 10 -5 5 2 NR" enables box 0 with strength 2 and sets `followsCamera`
    // to 0; without the "NR" it would be 1.
    box.enabled = 0;
    if (args.HasArgs(6)) {
        box.minX     = args.ArgFloat(1);
        box.maxX     = args.ArgFloat(2);
        box.minY     = args.ArgFloat(3);
        box.maxY     = args.ArgFloat(4);
        box.strength = args.ArgFloat(5);
        box.enabled  = 1;
    }
    box.followsCamera = args.tokenCount > 6 && args.ArgIs(6, "NR") ? 0 : 1;
    appendCapped(objects().forceBoxLines, std::string(args.GetLine()), kMaxLevelObjectLines, args,
                 "force box lines");
    return true;
}

bool levelForceBoxRotates() {
    return forceBoxRecord(0).followsCamera != 0;
}

const std::vector<std::string>& forceBoxLines() {
    return objects().forceBoxLines;
}

void clearForceBoxLines() {
    objects().forceBoxLines.clear();
}

// ---------------------------------------------------------------------------
// Patrol nodes

bool readPatrolNode(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "PATROLNODE") || !args.HasArgs(4) || !args.EndsWithOpenBrace()) return false;
    const int set   = args.ArgInt(1);
    const int index = args.ArgInt(2);
    if (set < 0 || set >= kMaxPatrolSets || index < 0 || index >= kMaxPatrolNodes) {
        parserError(args, "patrol node %d %d outside 0..%d, 0..%d; block skipped", set, index, kMaxPatrolSets - 1,
                    kMaxPatrolNodes - 1);
        // The members have to be consumed here, or the dispatcher would offer them to the section
        // readers as lines of their own.
        skipBlock(file);
        return true;
    }
    std::vector<std::vector<CPatrolNode>>& sets = objects().patrolSets;
    // The lists grow to fit: node 4 of set 2 in an empty table makes three sets, the last with
    // five nodes. Skipped numbers become default-built nodes, which `patrolNodeCount` counts like
    // the others.
    if (sets.size() <= static_cast<size_t>(set)) sets.resize(static_cast<size_t>(set) + 1);
    std::vector<CPatrolNode>& nodes = sets[static_cast<size_t>(set)];
    if (nodes.size() <= static_cast<size_t>(index)) nodes.resize(static_cast<size_t>(index) + 1);
    const size_t at = static_cast<size_t>(index);

    while (nextMemberLine(file)) {
        // The node is looked up again: nothing else grows the lists while the
        // block is read, but the reference must not outlive a resize.
        CPatrolNode& node = objects().patrolSets[static_cast<size_t>(set)][at];
        if (args.ArgIs(0, "pos") && args.HasArgs(4))
            node.position = {args.ArgFloat(1), args.ArgFloat(2), args.ArgFloat(3)};
        else if (args.ArgIs(0, "id") && args.HasArgs(2))
            node.id = args.ArgInt(1);
    }
    return true;
}

int patrolSetCount() {
    return static_cast<int>(objects().patrolSets.size());
}

int patrolNodeCount(int set) {
    if (set < 0 || set >= patrolSetCount()) return 0;
    return static_cast<int>(objects().patrolSets[static_cast<size_t>(set)].size());
}

const CPatrolNode& patrolNode(int set, int index) {
    static const CPatrolNode kNone;
    // A bad set makes `patrolNodeCount` return 0, so this one test covers both arguments. The
    // fallback is static, so a reference to it stays valid.
    if (index < 0 || index >= patrolNodeCount(set)) return kNone;
    return objects().patrolSets[static_cast<size_t>(set)][static_cast<size_t>(index)];
}

bool nearestPatrolNode(const Vec3& position, int& set, int& index) {
    bool  found = false;
    float best  = 0.0f;
    const std::vector<std::vector<CPatrolNode>>& sets = objects().patrolSets;
    for (size_t s = 0; s < sets.size(); ++s) {
        for (size_t n = 0; n < sets[s].size(); ++n) {
            const float distance = vec3Length(sets[s][n].position - position);
            // The strict comparison keeps the first of equally near nodes. With no nodes at all,
            // `set` and `index` are left untouched.
            if (!found || distance < best) {
                found = true;
                best  = distance;
                set   = static_cast<int>(s);
                index = static_cast<int>(n);
            }
        }
    }
    return found;
}

void clearPatrolNodes() {
    objects().patrolSets.clear();
}

// ---------------------------------------------------------------------------
// Details

bool readDetails(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "details") || !args.EndsWithOpenBrace()) return false;
    while (nextMemberLine(file)) {
        if (!args.ArgIs(0, "d")) {
            args.UnknownArg(0, "expecting detail");
            continue;
        }
        if (args.HasArgs(15)) readDetailLine(args);
    }
    rebuildDetailVisibility();
    return true;
}

const std::vector<CLevelDetail>& levelDetails() {
    return objects().details;
}

void drawLevelDetails() {
    const CFrustum& frustum = getView().frustum;
    uint8_t visible[kMapDetailBitBytes] = {};
    mapDetails().MarkVisible(frustum, visible);
    const int level = getGraphicsQuality();
    for (const CLevelDetail& group : objects().details) {
        CPhysObj* object = group.object;
        // A group is drawn while its quality is at least the current level: quality 1 shows at
        // levels 0 and 1 but not at 2.
        if (object == nullptr || group.quality < level || (object->flags & kObjDead) != 0) continue;
        for (const CLevelDetailInstance& instance : group.instances) {
            if (!mapDetailCellMarked(visible, instance.cell) ||
                !frustum.TestSphere({instance.sphere.x, instance.sphere.y, instance.sphere.z}, instance.sphere.w))
                continue;
            // All instances of a group share one object, so the shadow bit has to be written both
            // ways before each render; otherwise the previous instance's setting would carry over.
            if (instance.shadow)
                object->configFlags &= ~kObjCfgNoShadowCast;
            else
                object->configFlags |= kObjCfgNoShadowCast;
            object->Render(&instance.transform);
        }
    }
}

void clearLevelDetails() {
    LevelObjects& s = objects();
    for (CLevelDetail& group : s.details)
        if (group.object != nullptr) destroyPlacedObject(group.object);
    s.details.clear();
    mapDetails().Release();
}

// ---------------------------------------------------------------------------
// Area masks

CAreaLine areaLineThrough(float px, float py, float qx, float qy, float rx, float ry) {
    float dx = qx - px;
    float dy = qy - py;
    const float length = mSqrt(dx * dx + dy * dy);
    // Two equal points leave the normal and `d` at 0, so the line's value is 0 everywhere and
    // `Contains` accepts no point.
    if (length > 0.0f) {
        dx /= length;
        dy /= length;
    }
    CAreaLine line;
    // This is the unit normal, so the line's value at a point is its signed distance. For P (0,
    // 1), Q (4, 1) and R (0, 3) the normal is (0, -1) with `d` = 1; R gives -2, so the signs flip
    // and R then gives 2.
    line.nx = dy;
    line.ny = -dx;
    line.d  = -(line.nx * px + line.ny * py);
    if (line.nx * rx + line.ny * ry + line.d < 0.0f) {
        line.nx = -line.nx;
        line.ny = -line.ny;
        line.d  = -line.d;
    }
    return line;
}

bool CAreaMask::Contains(float x, float y) const {
    // The point must lie strictly on the inner side of each line; one exactly on a line counts as
    // outside. `value` plays no part here and is left to the caller.
    for (int i = 0; i < lineCount; ++i)
        if (!(lines[i].nx * x + lines[i].ny * y + lines[i].d > 0.0f)) return false;
    return true;
}

bool readAreaMask(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "AREAMASK")) return false;
    if (!args.HasArgs(4)) return true;
    LevelObjects& s = objects();
    // Recorded before parsing, so the list also holds lines of other layers and of unknown shapes.
    // A line that the full list refuses builds no mask.
    if (!appendCapped(s.areaMaskLines, std::string(args.GetLine()), kMaxLevelObjectLines, args, "area mask lines"))
        return true;
    CAreaMask mask;
    if (!buildAreaMask(args, mask)) return true;
    // Masks of other layers are built and dropped.
    if (args.ArgIs(1, "RFL")) appendCapped(s.areaMasks, std::move(mask), kMaxLevelObjectLines, args, "area masks");
    return true;
}

const std::vector<CAreaMask>& areaMasks() {
    return objects().areaMasks;
}

const std::vector<std::string>& areaMaskLines() {
    return objects().areaMaskLines;
}

void clearAreaMasks() {
    objects().areaMasks.clear();
    objects().areaMaskLines.clear();
}

// ---------------------------------------------------------------------------

void levelObjectsResetForTest() {
    // The five clears are the same functions that are registered as level clear hooks above; the
    // editor layers have no hook here and need their own reset.
    clearLevelParticles();
    clearForceBoxLines();
    clearPatrolNodes();
    clearLevelDetails();
    clearAreaMasks();
    editorLayersResetForTest();
}
