#pragma once
// Level records, cameras and placed world objects.
//
// The section readers of the level file (tavoLevel.h) that set the level's
// view and fog, record its start points, rally points, game locations and
// cameras, and place its world objects; the lists they fill and what the
// rest of the program reads of them. Token counts include the keyword.
//
// View and fog (`readLevelCameraSettings`; a keyword whose count is not met
// is not claimed):
//   "LEVELCAMERA_ZROT" a   (2)  the view's rotation about Z in degrees; its
//                               matrix and inverse are copied to all 8 slots
//   "CAMERAEXTMIN" x y     (3)  current minimum x, y; target minimum (x, y,
//                               current minimum z)
//   "CAMERAEXTMAX" x y     (3)  current maximum x, y; target maximum := current
//   "CANVASCOLOR" r g b a  (5)  the canvas colour as written
//   "FOGCOLOR" r g b a     (5)  the fog colour, each value / 255
//   "FOGARGS" a b          (3)  the fog arguments
// The camera extents are the session record's (tavoSession.h); the level
// clear resets them and the view rotation. Canvas colour, fog colour and fog
// arguments belong to the graphics side and are not reset by the level
// clear.
//
// Level starts, rally points and game locations are kept in file order (an
// import's records at the import's place) and emptied by the level clear.
// "LEVELSTART" team x y z [importLock] [/if sym|!sym name]: "/if sym n"
// disables the start when the symbol's integer (default "0") is 0, "/if !sym
// n" when it (default "1") is not 0; a "/if" without two tokens after it is
// skipped. "gl" lines of a "gamelocations" block: team x y z radius [name]
// [importLock]; token 6 is always the name (also when it reads "importLock").
//
// Cameras ("cameras" block, one camera per member line; options /pos x y z,
// /at x y z, /fov f, /shadowOrtho f, /name n, /offset dx dy dz) are kept in
// file order and never emptied by the level clear: a name lookup finds the
// first camera of that name, from whichever level it came.
//
// Placed world objects ("objects" block of "WO <record> ... {" blocks): each
// block gathers a creation request (record name, transform from the rotation
// rows and position, scale, configuration ". " lines, team, animations, id,
// label, editor layer, children, signal links, import lock, selectable) that
// is handed to the application's `CreateWorldObject` at the block's closing
// line. A level's id is kept to 16 bits; ids above 4095 leave the object
// without one. Objects that declared signal links or children are appended to
// the caller's lists, which it resolves after the whole file (tavoLevel.h).
// A prefab placement (`CLevelPlacement`) adds its offset to every position,
// gives every object a fresh id (recording file id -> fresh id), stamps its
// instance number, substitutes "$key"/"#key" lines and collects the objects.
//
// Lists are capped (`kMaxLevelRecords` each, `kMaxLevelCameras` cameras,
// `kMaxObjectListEntries` per object list of a "WO" block); entries beyond a
// cap are reported and dropped.
//
// Main thread only.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"

class CConsoleArgs;
class CPhysObj;
class CRecord;
class CScriptFile;

constexpr int kLevelPlayerSlots      = 8;
constexpr int kMaxLevelRecords       = 4096;    // level starts, rally points, game locations, imports
constexpr int kMaxLevelCameras       = 1024;
constexpr int kMaxObjectListEntries  = 256;     // config lines, animations, children, signals of one object
constexpr size_t kMaxRecordNameLength = 127;

// ---------------------------------------------------------------------------
// Records

struct CLevelStart {
    int32_t  team       = 0;
    Vec3     position   = {0.0f, 0.0f, 0.0f};
    uint8_t  importLock = 0;
    uint8_t  disabled   = 0;
};

struct CRallyPoint {
    int32_t  team       = 0;
    Vec3     position   = {0.0f, 0.0f, 0.0f};
    float    radius     = 0.0f;
    uint8_t  importLock = 0;
};

struct CGameLocation {
    std::string name;
    uint32_t    nameHash   = 0;
    int32_t     team       = 0;
    Vec3        position   = {0.0f, 0.0f, 0.0f};
    float       radius     = 0.0f;
    uint8_t     importLock = 0;
};

struct CLevelCamera {
    Vec3        position    = {0.0f, 0.0f, 0.0f};
    Vec3        lookAt      = {0.0f, 0.0f, 0.0f};
    Vec3        direction   = {0.0f, 0.0f, 0.0f};   // unit, or zero when position == lookAt
    Vec3        up          = {0.0f, 0.0f, 1.0f};
    float       fov         = 60.0f;                // degrees
    float       shadowOrtho = 0.0f;
    std::string name;
};

// The game camera's blend between two level cameras.
struct CCameraBlend {
    int   from  = -1;
    int   to    = -1;
    float phase = 0.0f;     // radians, 0..pi
    float rate  = 1.0f;

    void  BlendTo(const char* cameraName, float blendRate);
    void  Reset()                { from = -1; to = -1; phase = 0.0f; rate = 1.0f; }
};
CCameraBlend& gameCameraBlend();

const std::vector<CLevelStart>&   levelStarts();
const std::vector<CRallyPoint>&   rallyPoints();
const std::vector<CGameLocation>& gameLocations();
const std::vector<CLevelCamera>&  levelCameras();

int           findLevelCamera(const char* name);          // first exact match, else -1
CLevelCamera& levelCameraAt(int index);                   // no bounds check
bool          updateLevelCamera(const char* name, const CConsoleArgs& line, int firstToken);

// ---------------------------------------------------------------------------
// View and fog

float          levelCameraYaw(int slot);
const Matrix4& levelCameraRotation(int slot);
const Matrix4& levelCameraInverseRotation(int slot);

struct CLevelViewSettings {
    Vec4  canvasColor = {0.0f, 0.0f, 0.0f, 0.0f};
    Vec4  fogColor    = {0.7890625f, 0.828125f, 0.9375f, 1.0f};
    float fogArgs[2]  = {10.0f, 7.0f};
};
CLevelViewSettings& levelViewSettings();       // the graphics side reads and may set them

void            resetLevelCameraRotation();    // angle 0, identity in every slot

// ---------------------------------------------------------------------------
// Placed world objects

// What a prefab placement adds to reading an "objects" block. Every member
// may be null / 0; a level file reads with no placement at all.
struct CLevelPlacement {
    const Vec3*                                    offset        = nullptr;
    std::map<uint16_t, uint16_t>*                  idMap         = nullptr;   // file id -> fresh id
    int                                            instance      = 0;
    const std::map<std::string, std::string>*      substitutions = nullptr;
    std::vector<CPhysObj*>*                        created       = nullptr;
};

// The creation request of one "WO" block (what `CreateWorldObject` is given).
struct CWorldObjectRequest {
    std::string               recordName;             // at most 127 characters
    Matrix4                   transform = matIdentity();   // rotation rows, position row
    Vec3                      scale = {1.0f, 1.0f, 1.0f};
    std::vector<std::string>  configLines;
    int                       team  = -1;
    std::vector<std::string>  animNames;
    std::vector<float>        animRates;
    std::vector<float>        animStarts;
};

// The "WorldObject" records that objects are created from: a record root
// whose quick lookup indexes them by "Name" (the game data load sets it).
// The lookup is by the record name's exact name hash; null without a root or
// record.
void           setWorldObjectRecords(CRecord* root);
const CRecord* findWorldObjectRecord(const char* name);
// A string field of such a record ("" without the record or the field).
std::string    recordText(const CRecord* record, const char* key);

// ---------------------------------------------------------------------------
// Section readers (dispatcher contract, tavoLevel.h)

bool readLevelCameraSettings(CScriptFile& file);
bool readLevelStart(CScriptFile& file);
bool readRallyPoint(CScriptFile& file);
bool readGameLocations(CScriptFile& file);
bool readCameras(CScriptFile& file);
// The "objects" block. The two lists receive the objects that declared
// signal links and children; placement may be null.
bool readObjectsBlock(CScriptFile& file, std::vector<CPhysObj*>& signalObjects,
                      std::vector<CPhysObj*>& childObjects, const CLevelPlacement* placement);

// Empties level starts, rally points and game locations (the level clear).
void clearLevelRecords();
// Everything back to program start, cameras included (tests).
void levelRecordsResetForTest();
