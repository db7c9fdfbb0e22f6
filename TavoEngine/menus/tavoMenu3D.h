#pragma once
// 3-D menu elements: camera-attached models behind the 2-D menus (the
// animated backdrop of the front end). An element is a named model with
// materials, an animated instance when the model has a skeleton, a root
// transform and the offsets, rotations and scales its animation scripts
// output each frame; elements form trees.
//
//   findMenu3DElement(name)  the top-level element of that name, else the
//                            first of that name among the children (map
//                            order, each element's children depth-first);
//                            null when none
//   menu3dUpdate(dt)         every frame (tavoMenuServices.h): each element
//                            updates its children first, then runs its
//                            scripts; "offset" outputs add up, "rot" add
//                            up, "scale" multiply; only the kinds that
//                            occurred this update change the current values
//   menu3dDraw()             first step of the scene pass: each element
//                            drawn from the identity, skipped with its
//                            subtree when invisible, its model drawn only
//                            with at least one material
//
// Composition (row vectors, p' = p x M), S the scale, R the rotation
// (`matrixRotateEulerXZY` of the current angles), o the current offset:
//   orbit (rotate in place off)  L = S x R with translation row o x R
//   in place                     L = R x (S with translation row o)
// then L = L x parent, and the world matrix W = L x C with C the camera
// frame: rows aim right, aim forward, aim up, and the eye. A fixed
// transform replaces all of it (W = L = the fixed transform).
//
// The console command "menu3d" (tavoMenu3DCommand.cpp): add, addChild,
// remove ("*" for all), setCBinding, setRootOffset, setRotateInPlace,
// setLocalOffset, setRootScale, setRootRot, setFixedTransform, setVisible,
// animate, addAnimScript, removeAnimScript. The element spec after the name
// is read in pairs: "model:" name, "material:" name, "cbinding:" number.
// Scripts started on an element resolve ".cOffsetX", ".cOffsetY" and
// ".cOffsetZ" to its animated offset.
//
// Elements are presentation: their instances sit in the presentation
// registry and their scripts never touch the simulation.
//
// Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMath.h"
#include "TavoEngine/gfx/tavoAnimation.h"

class CModel;
class CModelInstance;
class CMaterial;

class CMenu3DElement : public CAnimVarResolver {
public:
    std::string                                  name;
    CModel*                                      model = nullptr;
    std::vector<CMaterial*>                      materials;
    CModelInstance*                              instance = nullptr;   // owned
    Vec3                                         rootOffset   = {0.0f, 0.0f, 0.0f};
    Vec3                                         rootScale    = {1.0f, 1.0f, 1.0f};
    Vec3                                         rootRotation = {0.0f, 0.0f, 0.0f};   // degrees
    std::vector<CAnimScript*>                    scripts;               // owned
    Vec3                                         offset       = {0.0f, 0.0f, 0.0f};
    Vec3                                         scale        = {1.0f, 1.0f, 1.0f};
    Vec3                                         rotation     = {0.0f, 0.0f, 0.0f};   // degrees
    Vec3                                         animatedOffset = {0.0f, 0.0f, 0.0f};
    Matrix4                                      fixedTransform = matIdentity();
    int                                          controllerBinding = -1;
    std::vector<std::unique_ptr<CMenu3DElement>> children;
    bool                                         rotateInPlace = false;
    bool                                         visible       = true;
    bool                                         fixedTransformSet = false;

    CMenu3DElement() = default;
    ~CMenu3DElement() override;
    CMenu3DElement(const CMenu3DElement&) = delete;
    CMenu3DElement& operator=(const CMenu3DElement&) = delete;

    void Update(float dt);
    // The local matrix L under a parent matrix (fixed transform, or the
    // composition above followed by the parent).
    Matrix4 LocalMatrix(const Matrix4& parent) const;
    void Draw(const Matrix4& parent);
    bool Resolve(const char* name, float& out) override;
};

using Menu3DRegistry = std::map<std::string, std::unique_ptr<CMenu3DElement>>;

Menu3DRegistry& menu3dElements();
CMenu3DElement* findMenu3DElement(const char* name);
// The element holding `child` among its children, or null (top level or unknown).
CMenu3DElement* findMenu3DParent(const CMenu3DElement* child);
// Destroys an element wherever it sits (registry or parent's children);
// false when it is neither.
bool            removeMenu3DElement(CMenu3DElement* element);
void            removeAllMenu3DElements();

// The camera-attached frame C of the current view.
Matrix4         menu3dCameraFrame();

// Test hook: called for every element that would draw, with its world
// matrix; an empty function restores the model draw.
using Menu3DDrawSink = std::function<void(const CMenu3DElement&, const Matrix4&)>;
void            setMenu3DDrawSinkForTest(Menu3DDrawSink sink);

// The offset keywords an element's scripts resolve: ".cOffsetX" 0,
// ".cOffsetY" 1, ".cOffsetZ" 2; any other name -1.
class CKeywordTable;
const CKeywordTable& menu3dOffsetKeywords();
