#pragma once
// Level objects: particles, force boxes, patrol nodes, details, area masks
// and editor layers.
//
// Besides records and placed world objects a level file carries a handful
// of level-wide objects that are not world objects of their own. Their
// section readers plug into the level dispatcher (tavoLevel.h) at their
// fixed orders and keep the dispatcher's contract: false without reading
// when the line is not theirs, otherwise the line (and the rest of its
// block) is consumed. Token counts include the keyword; a block ends at the
// first line whose last token begins with '}' (or at the end of the file).
//
//   "editorLayers {"           (order 1)  member lines "layer" n followed by
//                              pairs "name" text, "visible" bool, "pickable"
//                              bool while a pair fits; a layer outside
//                              0..15 skips its line, other words and lines
//                              are ignored. The layers (tavoEditorLayers.h)
//                              survive the level clear.
//   "PARTICLES" x y z effects  (order 9, at least 5 tokens) token 4 is a
//                              list of emitter record names (quoted when
//                              several); the emitters are spawned without
//                              owner and moved to the position. The line is
//                              kept re-written as "PARTICLES %f %f %f "
//                              plus the effects, and the emitter list as one
//                              group (also when empty: nothing is spawned
//                              while the session draws nothing or skips
//                              frames).
//   "FORCEBOX", "FORCEBOX2"    (order 13) x-min x-max y-min y-max strength
//                              ["NR"]: the box (1 or 2, the physics layer's
//                              record) is disabled, then with at least 6
//                              tokens filled and enabled; it follows the
//                              level camera's rotation unless token 6 is
//                              "NR". The raw line is kept in any case.
//   "PATROLNODE" set index {   (order 15, at least 4 tokens) the set list
//                              and the set grow with default nodes
//                              ((0, 0, 0), id -1) until the node exists;
//                              members "pos" x y z and "id" n set it.
//   "details {"                (order 16) "d" record team m11 .. m43
//                              [/nsc] lines (at least 15 tokens, fewer are
//                              skipped), see Details below.
//   "AREAMASK" layer shape value points  (order 17) see Area masks below.
//
// Patrol nodes. `nearestPatrolNode` walks every set in order and every node
// in order and keeps a node only when it is strictly nearer (3-D distance)
// than the best so far, so of equally near nodes the one in the lower set,
// then the lower index, wins. Units walk the sets by index.
//
// Details: many copies of one decoration drawn from a single template
// object. Instances are grouped by team and record name (ignoring case). A
// new group's template is made through the application's create-by-class
// operation (class from the record's "SpecialType", the record, its
// "RenderScale", the configuration line ". team <team>") and carries flag
// 0x4000 so the level clear's object sweep keeps it; the group's quality is
// the record's "DetailQuality" and its sphere the template's local bounding
// sphere. A group whose template cannot be made keeps its instances and
// draws nothing. An instance's transform is the twelve numbers as rows (the
// three rotation rows, then the position); its bounding sphere is the
// group's centre placed by the transform, with the radius times the longest
// rotation row. When the block closes, the level's map details (a 16 x 16
// grid of cells, gfx/tavoMapDetails.h) are rebuilt from every instance
// sphere. The per-frame pass (`drawLevelDetails`) marks the cells the view
// can see and draws each instance in a marked cell whose sphere the view's
// frustum accepts, of each group whose quality is at least the graphics
// quality (gfx/tavoGraphics.h `getGraphicsQuality`), with the template's
// `Render` and the instance's transform, without shadow ("nsc") when the
// instance says "/nsc".
//
// Area masks: a 2-D region and a value. A line through P and Q keeps the
// inside on the side of a reference point R (points on the line are
// outside). Shapes (token 2, with the token count each needs):
//   "Plane2D" 10: A B R        inside AB
//   "InnerPlanePair2D" 14: A B C D R   inside AB and CD
//   "Quad2D" 14: A B C D R     inside AB, BC, CD and DA
//   "All" 4                    everywhere
// The value is token 3 read as a boolean. Only masks of layer "RFL" are
// kept; the raw text of every line with at least 4 tokens is kept too.
//
// Limits. Patrol set and node indices must lie in 0..kMaxPatrolSets-1 and
// 0..kMaxPatrolNodes-1; every list is capped (kMaxLevelObjectLines lines,
// kMaxDetailGroups groups, kMaxDetailInstances instances a group). A line
// beyond a limit is reported and dropped (a patrol block with a refused
// index is still read to its end). Unrecognised words are reported to the
// console debug log and skipped.
//
// The level clear (tavoLevel.h) calls `clearLevelParticles` (every group
// finishes, both lists emptied), `clearPatrolNodes`, `clearLevelDetails`
// (templates destroyed, visibility set released) and `clearAreaMasks`;
// the force boxes are switched off by the physics layer, then their lines
// are dropped (`clearForceBoxLines`).
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoParticleEmitter.h"

class CPhysObj;
class CScriptFile;

constexpr int   kMaxPatrolSets       = 256;
constexpr int   kMaxPatrolNodes      = 1024;     // in one set
constexpr int   kMaxLevelObjectLines = 4096;     // particle, force-box and area-mask lines, area masks
constexpr int   kMaxDetailGroups     = 1024;
constexpr int   kMaxDetailInstances  = 65536;    // in one group
constexpr float kNoDetailSphere      = -1.0f;    // radius of a group without template sphere

// ---------------------------------------------------------------------------
// Section readers

bool readEditorLayers(CScriptFile& file);
bool readParticles(CScriptFile& file);
bool readForceBox(CScriptFile& file);
bool readPatrolNode(CScriptFile& file);
bool readDetails(CScriptFile& file);
bool readAreaMask(CScriptFile& file);

// ---------------------------------------------------------------------------
// Particles

const std::vector<std::string>&  levelParticleLines();
const std::vector<CEmitterList>& levelParticleGroups();
void clearLevelParticles();

// ---------------------------------------------------------------------------
// Force boxes (the records are the physics layer's `forceBoxRecord`)

const std::vector<std::string>& forceBoxLines();
void clearForceBoxLines();
// The first force box turns with the level camera: false at start, set by
// every "FORCEBOX" line and cleared by one whose seventh token is "NR". The
// level clear switches the boxes off but leaves this flag, so it carries
// into the next map until a "FORCEBOX" line is read there.
bool levelForceBoxRotates();

// ---------------------------------------------------------------------------
// Patrol nodes

struct CPatrolNode {
    Vec3    position = {0.0f, 0.0f, 0.0f};
    int32_t id       = -1;
};

int                patrolSetCount();
int                patrolNodeCount(int set);               // 0 for a set that does not exist
const CPatrolNode& patrolNode(int set, int index);         // a default node outside the lists
bool               nearestPatrolNode(const Vec3& position, int& set, int& index);   // false: no nodes
void               clearPatrolNodes();

// ---------------------------------------------------------------------------
// Details

struct CLevelDetailInstance {
    Matrix4 transform;
    Vec4    sphere = {0.0f, 0.0f, 0.0f, 0.0f};   // world centre, radius
    uint8_t shadow = 1;
    int     cell   = 0;                          // in the level's map details
};

struct CLevelDetail {
    std::string                       recordName;
    int32_t                           team     = 0;
    CPhysObj*                         object   = nullptr;   // the template; null: draws nothing
    Vec4                              sphere   = {0.0f, 0.0f, 0.0f, kNoDetailSphere};   // local
    std::vector<CLevelDetailInstance> instances;
    uint8_t                           quality  = 0;
};

const std::vector<CLevelDetail>& levelDetails();
void drawLevelDetails();
void clearLevelDetails();

// ---------------------------------------------------------------------------
// Area masks

struct CAreaLine {
    float nx = 0.0f;
    float ny = 0.0f;
    float d  = 0.0f;
};

enum EAreaMaskShape : int {
    kAreaMaskAll        = 0,
    kAreaMaskPlane      = 1,
    kAreaMaskPlanePair  = 2,
    kAreaMaskQuad       = 3,
};

struct CAreaMask {
    int       shape     = kAreaMaskAll;
    bool      value     = false;
    CAreaLine lines[4];
    int       lineCount = 0;

    bool      Contains(float x, float y) const;   // inside every line
};

// The line through p and q with r on its inside.
CAreaLine areaLineThrough(float px, float py, float qx, float qy, float rx, float ry);

const std::vector<CAreaMask>&   areaMasks();
const std::vector<std::string>& areaMaskLines();
void clearAreaMasks();

// Everything back to program start (the editor layers included).
void levelObjectsResetForTest();
