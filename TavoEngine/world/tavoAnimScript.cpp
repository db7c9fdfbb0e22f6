/*
 * Runs animation scripts on a placed object and turns their "offset", "rot" and "scale" outputs
 * into changes of its transform and render scale. Starting a script adds to the object's
 * animScripts list, which owns the scripts; each update advances them, deletes the finished ones
 * and sums what they put out. scriptOffset and scriptRotation remember what was last applied, so
 * an update moves or turns the object by the difference only, and new scripts can read both as
 * variables.
 */
#include "TavoEngine/world/tavoAnimScript.h"

#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/world/tavoWorldObject.h"

namespace {

constexpr float kOffsetEpsilon   = 1e-7f;   // a smaller offset component counts as none
constexpr float kRotationStep    = 1.0f;    // degrees a rotation must change by to be applied
constexpr float kAngleEpsilon    = 1e-7f;   // smaller angles are not turned by

// The numbers are the case labels in physObjAnimVariable, so the two must change together.
const CKeywordTable& variableTable() {
    static const CKeywordTable table({{".cRotX", 0}, {".cRotY", 1}, {".cRotZ", 2},
                                      {".cOffsetX", 3}, {".cOffsetY", 4}, {".cOffsetZ", 5}},
                                     -1);
    return table;
}

const uint32_t kOffsetHash = nameHashNoCaseConst("offset");
const uint32_t kRotHash    = nameHashNoCaseConst("rot");
const uint32_t kScaleHash  = nameHashNoCaseConst("scale");

// Answers the six variables for the object a script is loaded for.
class CObjectVarResolver : public CAnimVarResolver {
public:
    explicit CObjectVarResolver(const CPhysObj& object) : object_(object) {}
    bool Resolve(const char* name, float& out) override { return physObjAnimVariable(object_, name, out); }

private:
    const CPhysObj& object_;
};

bool differsBy(const Vec3& v, float amount) {
    return mAbs(v.x) > amount || mAbs(v.y) > amount || mAbs(v.z) > amount;
}

// Turns the matrix (its position set aside) by the angles, X then Z then Y,
// and makes its axes orthonormal again.
void rotateInPlace(Matrix4& m, const Vec3& degrees) {
    // The position is put back at the end, so the object turns on the spot.
    const Vec3 position = matRow(m, 3);
    matSetRow(m, 3, {0.0f, 0.0f, 0.0f});
    if (mAbs(degrees.x) > kAngleEpsilon) matMultiplyInPlace(m, matRotationX(degrees.x));
    if (mAbs(degrees.z) > kAngleEpsilon) matMultiplyInPlace(m, matRotationZ(degrees.z));
    if (mAbs(degrees.y) > kAngleEpsilon) matMultiplyInPlace(m, matRotationY(degrees.y));
    // Z keeps its direction, Y is rebuilt square to Z and X, then X square to both. All three end
    // with length 1, so rounding from repeated turns can't build up.
    const Vec3 z = vec3Normalized(matRow(m, 2));
    Vec3       x = vec3Normalized(matRow(m, 0));
    const Vec3 y = vec3Normalized(vec3Cross(z, x));
    x = vec3Normalized(vec3Cross(y, z));
    matSetRow(m, 0, x);
    matSetRow(m, 1, y);
    matSetRow(m, 2, z);
    matSetRow(m, 3, position);
}

}  // namespace

// The offset variables give scriptOffset, which is already turned into world axes, not the raw sum
// of the scripts. An unknown name returns false and leaves out untouched.
bool physObjAnimVariable(const CPhysObj& object, const char* name, float& out) {
    if (name == nullptr) return false;
    switch (variableTable().FindName(name).value) {
    case 0: out = object.scriptRotation.x; return true;
    case 1: out = object.scriptRotation.y; return true;
    case 2: out = object.scriptRotation.z; return true;
    case 3: out = object.scriptOffset.x; return true;
    case 4: out = object.scriptOffset.y; return true;
    case 5: out = object.scriptOffset.z; return true;
    default: return false;
    }
}

bool CPhysObj::PlayAnimScript(const char* scriptName, float speed, float startTime) {
    // An object that takes no scripts reports success, so callers don't see a failure.
    if (!acceptAnimScripts) return true;
    CObjectVarResolver resolver(*this);
    return startAnimScript(scriptName, speed, startTime, animScripts, &resolver, AnimScriptHolder::placedObject);
}

void physObjUpdateAnimScripts(CPhysObj& object, float dt) {
    std::vector<CAnimScript*>& scripts = object.animScripts;
    if (scripts.empty()) return;

    Matrix4 work = object.worldMatrix;
    Vec3 offsetSum = {0.0f, 0.0f, 0.0f};
    Vec3 rotationSum = {0.0f, 0.0f, 0.0f};
    bool transformTouched = false;
    bool rotationTouched  = false;

    for (size_t i = 0; i < scripts.size();) {
        CAnimOutputs outputs;
        if (scripts[i]->Update(dt, &object, &outputs)) {
            ++i;
        } else {
            // The outputs live outside the script, so a finished script's last values still count
            // below. i stays put because the next script slides into this slot.
            delete scripts[i];
            scripts.erase(scripts.begin() + static_cast<std::ptrdiff_t>(i));
        }
        if (const Vec3* offset = outputs.FindVector(kOffsetHash)) {
            offsetSum += *offset;
            transformTouched = true;
        }
        if (const Vec3* rotation = outputs.FindVector(kRotHash)) {
            rotationSum += *rotation;
            transformTouched = rotationTouched = true;
        }
        if (const Vec3* scale = outputs.FindVector(kScaleHash)) {
            // The scale from before the first script is kept once; zero means not saved yet.
            // Scales are not summed: the last script in the list wins.
            if (vec3IsZero(object.savedBaseScale)) object.GetRenderScale(&object.savedBaseScale);
            object.SetRenderScale(scale);
        }
    }
    if (!transformTouched) return;

    bool moved = false;
    if (differsBy(offsetSum, kOffsetEpsilon)) {
        // The offset is given along the object's own axes. Only the change from the last applied
        // offset is added: with 3 stored and 5 now, the object moves by 2.
        const Vec3 rotated = matRow(work, 0) * offsetSum.x + matRow(work, 1) * offsetSum.y + matRow(work, 2) * offsetSum.z;
        matSetRow(work, 3, matRow(work, 3) + (rotated - object.scriptOffset));
        object.scriptOffset = rotated;
        moved = true;
    }
    if (rotationTouched) {
        const Vec3 delta = rotationSum - object.scriptRotation;
        // Smaller changes are held back but not lost, as scriptRotation stays at the last applied
        // angle: from 10 degrees, 10.6 does nothing, then 11.2 turns by 1.2.
        if (differsBy(delta, kRotationStep)) {
            object.scriptRotation = rotationSum;
            rotateInPlace(work, delta);
            // work already holds the new offset too, so one call applies both.
            object.SetTransform(work);
            return;
        }
    }
    if (moved) object.SetTransform(work);
}

// Deletes the scripts with exactly this name, or all for "*", and returns how many. The object
// stays where they left it.
int physObjStopAnimScripts(CPhysObj& object, const char* name) {
    if (name == nullptr) return 0;
    const bool all = std::strcmp(name, "*") == 0;
    std::vector<CAnimScript*>& scripts = object.animScripts;
    int removed = 0;
    for (size_t i = 0; i < scripts.size();) {
        if (all || scripts[i]->name == name) {
            delete scripts[i];
            scripts.erase(scripts.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        } else {
            ++i;
        }
    }
    return removed;
}

void physObjDestroyAnimScripts(CPhysObj& object) {
    std::vector<CAnimScript*> all;
    // The list is emptied before the first delete, so nothing can reach a deleted script through
    // the object.
    all.swap(object.animScripts);
    for (CAnimScript* script : all) delete script;
}

void CPhysObj::UpdateAnimScripts(float dt)      { physObjUpdateAnimScripts(*this, dt); }
void CPhysObj::DestroyAnimScripts()             { physObjDestroyAnimScripts(*this); }
int  CPhysObj::StopAnimScripts(const char* name) { return physObjStopAnimScripts(*this, name); }
