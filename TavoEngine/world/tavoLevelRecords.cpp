/*
 * Turns the camera, start, rally point, location and object sections of a level file into lists
 * and settings held in one shared state, which the look-ups return by reference. A reader first
 * checks the keyword of the current line and returns false when the line is not its own; block
 * readers then pull lines until the closing brace or the end of the file. Object blocks are
 * collected in a scratch structure, and the application creates the object when the closing line
 * arrives. Camera options pass through one parser, for level lines and later updates alike, and
 * the derived view vectors are recomputed after it.
 */
#include "TavoEngine/world/tavoLevelRecords.h"

#include <cstdlib>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/recorddb/tavoFieldTypes.h"
#include "TavoEngine/recorddb/tavoRecord.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoObjectCommands.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoSession.h"

namespace {

constexpr uint32_t kImportLockFlags = kObjImportLocked | kObjImportLocked2;   // 0x30000
constexpr uint32_t kSelectableFlag  = 0x80000000u;

// The lists grow by appending, so a reference to an element may dangle once another entry of the
// same kind is read.
struct LevelRecordsState {
    std::vector<CLevelStart>   starts;
    std::vector<CRallyPoint>   rallyPoints;
    std::vector<CGameLocation> locations;
    std::vector<CLevelCamera>  cameras;

    float                      yaw = 0.0f;
    // One matrix per player slot, although the level line writes the same turn into all of them
    // and the yaw is stored once.
    Matrix4                    rotation[kLevelPlayerSlots];
    Matrix4                    inverseRotation[kLevelPlayerSlots];
    CLevelViewSettings         view;
    CCameraBlend               blend;
    // Borrowed root of the object records: it is set from outside, is not freed here and outlives
    // the test reset.
    CRecord*                   worldObjectRecords = nullptr;

    LevelRecordsState() {
        resetRotation();
    }

    void resetRotation() {
        yaw = 0.0f;
        for (int i = 0; i < kLevelPlayerSlots; ++i) {
            rotation[i]        = matIdentity();
            inverseRotation[i] = matIdentity();
        }
    }

};

// Built on the first call, so code running during static initialisation can already use it.
LevelRecordsState& records() {
    static LevelRecordsState s;
    return s;
}

// Appends to a capped list; false (and a report) when it is full.
template <class T>
bool appendCapped(std::vector<T>& list, T&& value, size_t cap, const char* what) {
    // T is deduced from the list and from the value, so callers must pass an rvalue; an lvalue
    // would not compile. That is why even plain ids are handed over with std::move. A refused
    // value is dropped while the caller carries on.
    if (list.size() >= cap) {
        consoleDebugLogf("level: too many %s (at most %zu), entry dropped", what, cap);
        return false;
    }
    list.push_back(std::move(value));
    return true;
}

// Reads three consecutive tokens without checking that they exist; callers test the token count
// first.
Vec3 argVec3(const CConsoleArgs& args, int first) {
    return {args.ArgFloat(first), args.ArgFloat(first + 1), args.ArgFloat(first + 2)};
}

// The level camera's turn about the vertical axis. A whole number of quarter
// turns is exact: the stick of a turned level then maps onto the field's axes
// without rounding, so a craft steered along an axis flies along it.
Matrix4 levelCameraTurn(float degrees) {
    const float quarters = degrees / 90.0f;
    // Written as a negated range test so that NaN, which fails both comparisons, also takes the
    // general path. The bound keeps the cast to long below well defined.
    if (!(quarters >= -1.0e6f && quarters <= 1.0e6f))
        return matRotationZ(degrees);
    const long whole = static_cast<long>(quarters);
    // The cast drops any fraction, so a mismatch means no whole quarter turn: 45 degrees gives
    // 0.5, which becomes 0 and differs, while 180 gives exactly 2.
    if (static_cast<float>(whole) != quarters)
        return matRotationZ(degrees);
    static const float kCos[4] = {1.0f, 0.0f, -1.0f, 0.0f};
    static const float kSin[4] = {0.0f, 1.0f, 0.0f, -1.0f};
    // The remainder keeps the sign of its left operand, so 4 is added before the second one. For
    // -90 degrees, whole is -1, the remainder is -1 and turn becomes 3, giving cosine 0 and sine
    // -1.
    const int turn = static_cast<int>(((whole % 4) + 4) % 4);
    const float c = kCos[turn];
    const float s = kSin[turn];
    return {{c, s, 0, 0,
             -s, c, 0, 0,
             0, 0, 1, 0,
             0, 0, 0, 1}};
}

// The transpose of a rotation is its inverse (exactly, without new roundings).
Matrix4 transposed(const Matrix4& m) {
    // Copies just the 3 x 3 part over an identity, so a translation in the source would not be
    // carried over.
    Matrix4 t = matIdentity();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t.m[4 * r + c] = m.m[4 * c + r];
    return t;
}

// A symbol's integer value, or the integer of a default text when missing.
int symbolIntOr(const char* name, int missing) {
    if (!symExists(name)) return missing;
    return symGetInt(name);
}

// The closing line of a block: its last token begins with '}'.
bool closesBlock(const CConsoleArgs& args) {
    return args.EndsWithCloseBrace();
}

bool opensBlock(const CConsoleArgs& args, const char* keyword) {
    return args.ArgIs(0, keyword) && args.EndsWithOpenBrace();
}

// Camera options from token `first` on (the "cameras" lines and the camera
// command's update).
void readCameraOptions(const CConsoleArgs& args, int first, CLevelCamera& camera) {
    // Options apply from left to right. One with too few values after it is reported as unknown,
    // and its leftover values are then looked at as words of their own.
    int i = first;
    while (i < args.tokenCount) {
        const int left = args.tokenCount - i - 1;   // tokens after this one
        if (args.ArgIs(i, "/pos") && left >= 3) {
            camera.position = argVec3(args, i + 1);
            i += 4;
        } else if (args.ArgIs(i, "/at") && left >= 3) {
            camera.lookAt = argVec3(args, i + 1);
            i += 4;
        } else if (args.ArgIs(i, "/offset") && left >= 3) {
            // Moves both points as they stand at this moment, so order matters: "/pos 1 0 0
            // /offset 5 0 0" ends at x = 6, the reverse order at x = 1. In an update the offset
            // adds to the stored camera.
            const Vec3 offset = argVec3(args, i + 1);
            camera.position += offset;
            camera.lookAt   += offset;
            i += 4;
        } else if (args.ArgIs(i, "/fov") && left >= 1) {
            camera.fov = args.ArgFloat(i + 1);
            i += 2;
        } else if (args.ArgIs(i, "/shadowOrtho") && left >= 1) {
            camera.shadowOrtho = args.ArgFloat(i + 1);
            i += 2;
        } else if (args.ArgIs(i, "/name") && left >= 1) {
            camera.name = args.GetArgString(i + 1);
            i += 2;
        } else {
            args.UnknownArg(i);
            ++i;
        }
    }
}

// Must run after any change to position or look-at, because the direction is stored and not
// computed on use. When both points coincide the direction stays the zero vector, which avoids a
// division by zero.
void finishCamera(CLevelCamera& camera) {
    Vec3 direction = camera.lookAt - camera.position;
    const float length = vec3Length(direction);
    if (length != 0.0f) direction = {direction.x / length, direction.y / length, direction.z / length};
    camera.direction = direction;
    camera.up        = {0.0f, 0.0f, 1.0f};
}

// ---------------------------------------------------------------------------
// One "WO" block

struct WorldObjectBlock {
    // Handed to the application when the block closes. The rows and position below are folded into
    // its transform just before that, and the remaining members are applied to the finished
    // object.
    CWorldObjectRequest     request;
    // Identity rows, so a block without rotation lines places its object unturned.
    Vec3                    rows[3]   = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    Vec3                    position  = {0.0f, 0.0f, 0.0f};
    uint16_t                id        = 0;
    std::string             label;
    int                     editLayer = 0;
    // Ids as written in the file; they are not translated when the object itself receives a new
    // id.
    std::vector<uint16_t>   childIds;
    std::vector<SignalLink> signals;
    bool                    importLock = false;
    bool                    selectable = false;
};

// A signal number as written: the name hash in decimal (negative values are
// the same 32 bits written signed).
uint32_t argHash(const CConsoleArgs& args, int i) {
    // Parsed in 64 bits and cut to the low 32, so "-1" and "4294967295" give the same hash. Text
    // that does not start with a number gives 0.
    const char* text = args.Arg(i);
    if (text == nullptr) return 0;
    return static_cast<uint32_t>(std::strtoll(text, nullptr, 10));
}

// After the hash come word and value pairs. An unknown word is reported and skipped together with
// its value, a last word without a value is ignored, and a repeated word overwrites the earlier
// one. Target ids keep their low 16 bits.
void readSignalLine(const CConsoleArgs& args, WorldObjectBlock& block) {
    SignalLink link;
    link.signalHash = argHash(args, 1);
    for (int i = 2; i + 1 < args.tokenCount; i += 2) {
        if (args.ArgIs(i, "to"))
            link.targetId = static_cast<uint16_t>(args.ArgInt(i + 1));
        else if (args.ArgIs(i, "cmd"))
            link.line = args.GetArgString(i + 1);
        else
            args.UnknownArg(i, "unknown arg on signal config");
    }
    appendCapped(block.signals, std::move(link), kMaxObjectListEntries, "signal links");
}

// Each name may be followed by a rate and then a start. "anim walk 0.5 run 2 0.25" gives walk rate
// 0.5 and start 0, run rate 2 and start 0.25. A third number in a row would be taken as the next
// name.
void readAnimLine(const CConsoleArgs& args, WorldObjectBlock& block) {
    CWorldObjectRequest& r = block.request;
    int i = 1;
    while (i < args.tokenCount) {
        std::string name = args.GetArgString(i++);
        float rate  = 1.0f;
        float start = 0.0f;
        if (i < args.tokenCount && args.ArgIsNumber(i)) rate = args.ArgFloat(i++);
        if (i < args.tokenCount && args.ArgIsNumber(i)) start = args.ArgFloat(i++);
        // Tested after the numbers are consumed, so a dropped entry does not shift the parsing of
        // the next one. The three lists are filled together and must keep equal lengths, since an
        // index joins them.
        if (r.animNames.size() >= kMaxObjectListEntries) {
            consoleDebugLogf("level: too many animations (at most %zu), entry dropped",
                             static_cast<size_t>(kMaxObjectListEntries));
            continue;
        }
        r.animNames.push_back(std::move(name));
        r.animRates.push_back(rate);
        r.animStarts.push_back(start);
    }
}

// One member line of a "WO" block, in the fixed order of its forms.
void readWorldObjectLine(const CConsoleArgs& args, WorldObjectBlock& block) {
    CWorldObjectRequest& r = block.request;
    const int count = args.tokenCount;

    // The whole line is kept for the application. ". team 3" additionally sets the request's team,
    // so the team reaches the creation call both as a number and as text.
    if (args.ArgIs(0, ".")) {
        appendCapped(r.configLines, std::string(args.GetLine()), kMaxObjectListEntries, "configuration lines");
        if (count == 3 && args.ArgIs(1, "team")) r.team = args.ArgInt(2);
        return;
    }
    // These forms need exactly three values; "pos 1 2" matches nothing here and ends up reported
    // as unknown.
    if (count == 4) {
        if (args.ArgIs(0, "pos"))      { block.position = argVec3(args, 1); return; }
        if (args.ArgIs(0, "rot_x"))    { block.rows[0] = argVec3(args, 1); return; }
        if (args.ArgIs(0, "rot_y"))    { block.rows[1] = argVec3(args, 1); return; }
        if (args.ArgIs(0, "rot_z"))    { block.rows[2] = argVec3(args, 1); return; }
        // Replaces all three rows, so between this and the single-row lines the one written later
        // wins.
        if (args.ArgIs(0, "rotEuler")) {
            const Matrix4 m = matRotationEulerDegrees(argVec3(args, 1));
            for (int row = 0; row < 3; ++row)
                block.rows[row] = {m.m[4 * row], m.m[4 * row + 1], m.m[4 * row + 2]};
            return;
        }
        if (args.ArgIs(0, "scl"))      { r.scale = argVec3(args, 1); return; }
    }
    if (count >= 2 && args.ArgIs(0, "anim")) {
        readAnimLine(args, block);
        return;
    }
    if (count == 2) {
        if (args.ArgIs(0, "id"))        { block.id = static_cast<uint16_t>(args.ArgInt(1)); return; }
        if (args.ArgIs(0, "label"))     { block.label = args.GetArgString(1); return; }
        if (args.ArgIs(0, "editlayer")) { block.editLayer = args.ArgInt(1); return; }
    }
    if (count >= 2 && args.ArgIs(0, "children")) {
        for (int i = 1; i < count; ++i) {
            uint16_t id = static_cast<uint16_t>(args.ArgInt(i));
            appendCapped(block.childIds, std::move(id), kMaxObjectListEntries, "child ids");
        }
        return;
    }
    if (count >= 2 && args.ArgIs(0, "signal")) {
        readSignalLine(args, block);
        return;
    }
    if (args.ArgIs(0, "importLock")) { block.importLock = true; return; }
    if (args.ArgIs(0, "selok"))      { block.selectable = true; return; }
    args.UnknownArg(0);
}

// The closing line: the object is created and placed.
void placeWorldObject(WorldObjectBlock& block, std::vector<CPhysObj*>& signalObjects,
                      std::vector<CPhysObj*>& childObjects, const CLevelPlacement* placement) {
    CWorldObjectRequest& r = block.request;
    // The placement offset shifts the position alone; rotation and scale stay as the file gives
    // them.
    Vec3 position = block.position;
    if (placement != nullptr && placement->offset != nullptr) position += *placement->offset;
    // The matrix stores the object's axes as its first three rows and the position in elements 12
    // to 14.
    r.transform = matIdentity();
    for (int row = 0; row < 3; ++row) {
        r.transform.m[4 * row]     = block.rows[row].x;
        r.transform.m[4 * row + 1] = block.rows[row].y;
        r.transform.m[4 * row + 2] = block.rows[row].z;
        r.transform.m[4 * row + 3] = 0.0f;
    }
    r.transform.m[12] = position.x;
    r.transform.m[13] = position.y;
    r.transform.m[14] = position.z;
    r.transform.m[15] = 1.0f;

    CGameAppBase* app = getGameApp();
    // Without an application, or when creation fails, the block has no effect: neither the object
    // lists nor the id map are touched.
    if (app == nullptr) return;
    CPhysObj* object = app->CreateWorldObject(r.recordName.c_str(), r.transform, r.scale, r.configLines, r.team,
                                              r.animNames, r.animRates, r.animStarts);
    if (object == nullptr) return;

    if (block.importLock) object->flags |= kImportLockFlags;
    if (!block.label.empty()) object->SetName(block.label.c_str());
    object->ResetTransform(&r.transform);

    // With an id map the object asks for a new id, and the map records file id to new id; should
    // two blocks share a file id, the later one wins. Without a map the written id is used
    // directly.
    if (placement != nullptr && placement->idMap != nullptr) {
        const uint16_t fresh = object->RenewObjectId(block.id);
        if (block.id != kObjectIdNone && fresh != kObjectIdNone) (*placement->idMap)[block.id] = fresh;
    } else {
        object->SetObjectId(block.id);
    }

    // Links and child ids go in with the file's numbers even if ids were renewed. The objects are
    // collected in the two lists so that the caller can find those that refer to others.
    for (const SignalLink& link : block.signals) physObjAddSignalLink(*object, link);
    if (!block.signals.empty()) signalObjects.push_back(object);
    if (!block.childIds.empty()) {
        object->AppendChildIds(block.childIds);
        childObjects.push_back(object);
    }

    // Terrain meshes keep the layer they were created with.
    if ((object->flags & kObjTerrainMesh) == 0) object->editLayer = block.editLayer;
    // "selok" has an effect just for a placement with a non-zero instance number; a read without
    // placement counts as instance 0.
    const int instance = placement != nullptr ? placement->instance : 0;
    if (instance != 0 && block.selectable) object->flags |= kSelectableFlag;

    if (placement != nullptr && placement->created != nullptr) placement->created->push_back(object);
}

// A one-token "$key" or "#key" line through the placement's substitution
// table. False when the line is to be skipped; `line` then points at the
// line to read (the file's own or the substituted one).
bool substituteLine(const CConsoleArgs& args, const CLevelPlacement* placement, CConsoleArgs& substituted,
                    const CConsoleArgs*& line) {
    // The key is looked up with its leading sign. If it has no entry, a "$key" line is read as it
    // stands and a "#key" line is skipped.
    line = &args;
    if (args.tokenCount != 1) return true;
    const char* token = args.Arg(0);
    const bool dollar = token[0] == '$';
    const bool hash   = token[0] == '#';
    if (!dollar && !hash) return true;
    const std::map<std::string, std::string>* table = placement != nullptr ? placement->substitutions : nullptr;
    // The default iterator merely satisfies the type; the null test on the next line comes first,
    // so it is never compared.
    const auto found = table != nullptr ? table->find(token) : std::map<std::string, std::string>::const_iterator();
    if (table == nullptr || found == table->end()) return dollar;
    // Gives the replacement the origin of the line it replaces, so it carries the same source file
    // and line.
    substituted.SetSource(args.sourceFile, args.sourceLine);
    substituted.TokenizeString(found->second);
    line = &substituted;
    return true;
}

void readWorldObjectBlock(CScriptFile& file, std::vector<CPhysObj*>& signalObjects,
                          std::vector<CPhysObj*>& childObjects, const CLevelPlacement* placement) {
    WorldObjectBlock block;
    // Copied before the loop because the next line read replaces the file's tokens. Names over the
    // limit are cut, not refused.
    block.request.recordName = file.args.GetArgString(1);
    if (block.request.recordName.size() > kMaxRecordNameLength)
        block.request.recordName.resize(kMaxRecordNameLength);

    CConsoleArgs substituted;
    while (file.NextLine()) {
        // Tested on the file's own line, before substitution, so a replacement text ending in a
        // brace cannot close the block. Replacements are also not substituted a second time.
        if (closesBlock(file.args)) {
            placeWorldObject(block, signalObjects, childObjects, placement);
            return;
        }
        const CConsoleArgs* line = nullptr;
        if (!substituteLine(file.args, placement, substituted, line)) continue;
        readWorldObjectLine(*line, block);
    }
    // The file ended inside the block: the block ends there, unplaced.
}

}  // namespace

// ---------------------------------------------------------------------------
// Lists and look-ups

const std::vector<CLevelStart>&   levelStarts()   { return records().starts; }
const std::vector<CRallyPoint>&   rallyPoints()   { return records().rallyPoints; }
const std::vector<CGameLocation>& gameLocations() { return records().locations; }
const std::vector<CLevelCamera>&  levelCameras()  { return records().cameras; }

// Compares names exactly, case included. Of cameras sharing a name the first one read is found; -1
// means none.
int findLevelCamera(const char* name) {
    if (name == nullptr) return -1;
    const std::vector<CLevelCamera>& cameras = records().cameras;
    for (size_t i = 0; i < cameras.size(); ++i)
        if (cameras[i].name == name) return static_cast<int>(i);
    return -1;
}

// The index must be a valid one, as returned by a successful findLevelCamera.
CLevelCamera& levelCameraAt(int index) {
    return records().cameras[static_cast<size_t>(index)];
}

// Options missing from the line keep their stored values. Returns false, changing nothing, when no
// camera has the name.
bool updateLevelCamera(const char* name, const CConsoleArgs& line, int firstToken) {
    const int index = findLevelCamera(name);
    if (index < 0) return false;
    CLevelCamera& camera = levelCameraAt(index);
    readCameraOptions(line, firstToken, camera);
    finishCamera(camera);
    return true;
}

// The old target becomes the new start, so it has to be saved before the look-up. An unknown name
// leaves -1 as the target index.
void CCameraBlend::BlendTo(const char* cameraName, float blendRate) {
    from  = to;
    to    = findLevelCamera(cameraName);
    phase = 0.0f;
    rate  = blendRate;
}

CCameraBlend& gameCameraBlend() { return records().blend; }

float levelCameraYaw(int /*slot*/) { return records().yaw; }

// The cast to unsigned before the remainder keeps the index inside the array for negative slots
// too.
const Matrix4& levelCameraRotation(int slot) {
    return records().rotation[static_cast<unsigned>(slot) % kLevelPlayerSlots];
}

const Matrix4& levelCameraInverseRotation(int slot) {
    return records().inverseRotation[static_cast<unsigned>(slot) % kLevelPlayerSlots];
}

CLevelViewSettings& levelViewSettings() { return records().view; }
void                resetLevelCameraRotation() { records().resetRotation(); }

void setWorldObjectRecords(CRecord* root) { records().worldObjectRecords = root; }

const CRecord* findWorldObjectRecord(const char* name) {
    CRecord* root = records().worldObjectRecords;
    if (root == nullptr || name == nullptr || name[0] == '\0') return nullptr;
    return root->QuickLookupByName(name);
}

// A missing record, a missing key and a field that is not a string all give an empty text, since
// dynamic_cast of null is null. Callers cannot tell these cases from a field that is really empty.
std::string recordText(const CRecord* record, const char* key) {
    const CBaseType* field = record != nullptr ? record->FindPropertyByName(key) : nullptr;
    const auto* text = dynamic_cast<const CStringType*>(field);
    return text != nullptr ? text->value : std::string();
}

// Cameras, camera turn, view settings and the running blend are left as they are.
void clearLevelRecords() {
    LevelRecordsState& s = records();
    s.starts.clear();
    s.rallyPoints.clear();
    s.locations.clear();
}

void levelRecordsResetForTest() {
    // Saved first, because assigning a fresh state would wipe the root, which no reader here sets
    // again.
    CRecord* const root = records().worldObjectRecords;
    records() = LevelRecordsState();
    records().worldObjectRecords = root;
}

// ---------------------------------------------------------------------------
// Section readers

bool readLevelCameraSettings(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    LevelRecordsState& s = records();
    // A keyword with too few tokens falls through to the final false, as if the line belonged to
    // another reader.
    if (args.ArgIs(0, "LEVELCAMERA_ZROT") && args.HasArgs(2)) {
        s.yaw = args.ArgFloat(1);
        const Matrix4 rotation = levelCameraTurn(s.yaw);
        const Matrix4 inverse  = transposed(rotation);
        for (int i = 0; i < kLevelPlayerSlots; ++i) {
            s.rotation[i]        = rotation;
            s.inverseRotation[i] = inverse;
        }
        return true;
    }
    if (args.ArgIs(0, "CAMERAEXTMIN") && args.HasArgs(3)) {
        CSessionRecord& session = sessionRecord();
        // Current and target extents are set together, so they agree right after the line is read.
        session.currentMin.x = args.ArgFloat(1);
        session.currentMin.y = args.ArgFloat(2);
        session.targetMin    = session.currentMin;
        return true;
    }
    if (args.ArgIs(0, "CAMERAEXTMAX") && args.HasArgs(3)) {
        CSessionRecord& session = sessionRecord();
        session.currentMax.x = args.ArgFloat(1);
        session.currentMax.y = args.ArgFloat(2);
        session.targetMax    = session.currentMax;
        return true;
    }
    if (args.ArgIs(0, "CANVASCOLOR") && args.HasArgs(5)) {
        s.view.canvasColor = {args.ArgFloat(1), args.ArgFloat(2), args.ArgFloat(3), args.ArgFloat(4)};
        return true;
    }
    // Fog components are written on a 0 to 255 scale and stored from 0 to 1, so 51 becomes 0.2;
    // the canvas colour above is stored as written.
    if (args.ArgIs(0, "FOGCOLOR") && args.HasArgs(5)) {
        s.view.fogColor = {args.ArgFloat(1) / 255.0f, args.ArgFloat(2) / 255.0f, args.ArgFloat(3) / 255.0f,
                           args.ArgFloat(4) / 255.0f};
        return true;
    }
    if (args.ArgIs(0, "FOGARGS") && args.HasArgs(3)) {
        s.view.fogArgs[0] = args.ArgFloat(1);
        s.view.fogArgs[1] = args.ArgFloat(2);
        return true;
    }
    return false;
}

bool readLevelStart(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    // Consumed even when there is no application to notify.
    if (args.ArgIs(0, "LEVELSTARTSDONE")) {
        // The application's level-starts-done notification.
        if (CGameAppBase* app = getGameApp()) app->LevelReaderHook();
        return true;
    }
    if (!args.ArgIs(0, "LEVELSTART") || !args.HasArgs(5)) return false;
    CLevelStart start;
    start.team     = args.ArgInt(1);
    start.position = argVec3(args, 2);
    int i = 5;
    while (i < args.tokenCount) {
        if (args.ArgIs(i, "importLock")) {
            start.importLock = 1;
            ++i;
        } else if (args.ArgIs(i, "/if") && i + 2 < args.tokenCount) {
            // An undefined symbol disables the start under both forms, because the default is 0
            // for "sym" and 1 for "!sym". "/if !sym X" therefore passes only when X exists and is
            // 0.
            const char* name = args.Arg(i + 2);
            if (args.ArgIs(i + 1, "sym")) {
                if (symbolIntOr(name, 0) == 0) start.disabled = 1;
            } else if (args.ArgIs(i + 1, "!sym")) {
                if (symbolIntOr(name, 1) != 0) start.disabled = 1;
            }
            i += 3;
        } else {
            ++i;
        }
    }
    // A disabled start is still stored with its mark. The line counts as consumed even if the full
    // list drops the entry.
    appendCapped(records().starts, std::move(start), kMaxLevelRecords, "level starts");
    return true;
}

bool readRallyPoint(CScriptFile& file) {
    const CConsoleArgs& args = file.args;
    if (!args.ArgIs(0, "RALLYPOINT") || !args.HasArgs(6)) return false;
    CRallyPoint point;
    point.team     = args.ArgInt(1);
    point.position = argVec3(args, 2);
    point.radius   = args.ArgFloat(5);
    for (int i = 6; i < args.tokenCount; ++i)
        if (args.ArgIs(i, "importLock")) point.importLock = 1;
    appendCapped(records().rallyPoints, std::move(point), kMaxLevelRecords, "rally points");
    return true;
}

bool readGameLocations(CScriptFile& file) {
    if (!opensBlock(file.args, "gamelocations")) return false;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (closesBlock(args)) break;
        if (!args.ArgIs(0, "gl")) {
            args.UnknownArg(0, "expecting gamelocations");
            continue;
        }
        // Team, position and radius are required; a shorter line adds nothing and the block
        // continues.
        if (!args.HasArgs(6)) continue;
        CGameLocation location;
        location.team     = args.ArgInt(1);
        location.position = argVec3(args, 2);
        location.radius   = args.ArgFloat(5);
        // Token 6 is always the name, and the lock search below starts at the same token. A line
        // ending in "importLock" right after the radius thus gets that word as its name and is
        // locked as well.
        if (args.tokenCount > 6) {
            location.name     = args.GetArgString(6);
            location.nameHash = nameHashNoCase(location.name.c_str());
        }
        for (int i = 6; i < args.tokenCount; ++i)
            if (args.ArgIs(i, "importLock")) location.importLock = 1;
        appendCapped(records().locations, std::move(location), kMaxLevelRecords, "game locations");
    }
    return true;
}

bool readCameras(CScriptFile& file) {
    if (!opensBlock(file.args, "cameras")) return false;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (closesBlock(args)) break;
        // Every member line makes one new camera. It has no keyword of its own, so options start
        // at token 0.
        CLevelCamera camera;
        readCameraOptions(args, 0, camera);
        finishCamera(camera);
        appendCapped(records().cameras, std::move(camera), kMaxLevelCameras, "cameras");
    }
    return true;
}

bool readObjectsBlock(CScriptFile& file, std::vector<CPhysObj*>& signalObjects,
                      std::vector<CPhysObj*>& childObjects, const CLevelPlacement* placement) {
    if (!opensBlock(file.args, "objects")) return false;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (closesBlock(args)) break;
        // The nested reader consumes its own closing line, so the brace test above then sees the
        // line after it. Objects are added to the caller's lists, which are not emptied here.
        if (args.ArgIs(0, "WO") && args.HasArgs(3) && args.EndsWithOpenBrace()) {
            readWorldObjectBlock(file, signalObjects, childObjects, placement);
            continue;
        }
        args.UnknownArg(0, "expecting WO");
    }
    return true;
}
