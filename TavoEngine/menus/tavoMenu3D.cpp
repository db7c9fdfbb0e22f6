/*
 * Keeps trees of camera-attached models, animates them and draws them. The registry owns the
 * top-level elements and an element owns its children, so erasing one entry destroys a whole
 * subtree. The update pass turns script outputs into the current offset, rotation and scale; the
 * draw pass builds matrices from those values without changing them, so a frame shows new
 * animation only when the update ran first. Scripts read the animated offset back through the
 * element's resolver, which links one update to the next.
 */
#include "TavoEngine/menus/tavoMenu3D.h"

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoKeywordTable.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoView.h"
#include "TavoEngine/menus/tavoMenuServices.h"

namespace {

// Holds top-level elements only, keyed by name; a child is reachable only through its parent's
// list.
Menu3DRegistry g_elements;
Menu3DDrawSink g_drawSink;

constexpr uint32_t kOffsetHash = nameHashNoCaseConst("offset");
constexpr uint32_t kRotHash    = nameHashNoCaseConst("rot");
constexpr uint32_t kScaleHash  = nameHashNoCaseConst("scale");

// Built with the module's statics, before the first console line.
const CKeywordTable g_offsetKeywords({{".cOffsetX", 0}, {".cOffsetY", 1}, {".cOffsetZ", 2}}, -1);

const CKeywordTable& variableTable() { return g_offsetKeywords; }

// Tests the children, not the element itself, and goes through one child's subtree before the next
// sibling.
CMenu3DElement* findIn(CMenu3DElement& element, const char* name) {
    for (auto& child : element.children) {
        if (child->name == name) return child.get();
        if (CMenu3DElement* found = findIn(*child, name)) return found;
    }
    return nullptr;
}

// Compares addresses, not names, so an equal name elsewhere in the tree cannot give the wrong
// parent.
CMenu3DElement* parentIn(CMenu3DElement& element, const CMenu3DElement* child) {
    for (auto& c : element.children) {
        if (c.get() == child) return &element;
        if (CMenu3DElement* found = parentIn(*c, child)) return found;
    }
    return nullptr;
}

Vec3 mulComponents(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }

}  // namespace

CMenu3DElement::~CMenu3DElement() {
    delete instance;
    instance = nullptr;
    // The scripts were started with this element as their resolver, so they must not outlive it.
    for (CAnimScript*& script : scripts) destroyAnimScript(script);
    scripts.clear();
}

void CMenu3DElement::Update(float dt) {
    for (auto& child : children) child->Update(dt);
    // With no script left the current values stay as they were last set; nothing falls back to the
    // root transform.
    if (scripts.empty()) return;

    Vec3 sumOffset = {0.0f, 0.0f, 0.0f};
    Vec3 sumRot    = {0.0f, 0.0f, 0.0f};
    Vec3 product   = {1.0f, 1.0f, 1.0f};
    bool hadOffset = false, hadRot = false, hadScale = false;
    for (size_t i = 0; i < scripts.size();) {
        CAnimOutputs outputs;
        const bool running = scripts[i]->Update(dt, nullptr, &outputs);
        // Outputs are read before the finished script is removed, so its last step still counts.
        // Hashes other than the three are ignored.
        for (const auto& [hash, value] : outputs.vectors) {
            if (hash == kOffsetHash) {
                sumOffset += value;
                hadOffset = true;
            } else if (hash == kRotHash) {
                sumRot += value;
                hadRot = true;
            } else if (hash == kScaleHash) {
                product = mulComponents(product, value);
                hadScale = true;
            }
        }
        if (!running) {
            destroyAnimScript(scripts[i]);
            // The next script moves into slot i, so i advances only when nothing was erased.
            scripts.erase(scripts.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // With a root offset of x = 10 and two scripts giving 1 and 2, offset.x becomes 13 and
    // animatedOffset.x becomes 3. Both are written after the loop, so scripts that ask for the
    // offset during it get the value of an earlier update.
    if (hadOffset) {
        offset         = rootOffset + sumOffset;
        animatedOffset = sumOffset;
    }
    if (hadRot) rotation = rootRotation + sumRot;
    // Factors multiply onto the root: root 2 with outputs 0.5 and 3 gives 2 x 1.5 = 3.
    if (hadScale) scale = mulComponents(rootScale, product);
}

Matrix4 CMenu3DElement::LocalMatrix(const Matrix4& parent) const {
    // The parent is left out too, so a fixed element does not follow the one that holds it.
    if (fixedTransformSet) return fixedTransform;
    Matrix4 r = matIdentity();
    if (rotation.x != 0.0f || rotation.y != 0.0f || rotation.z != 0.0f)
        matrixRotateEulerXZY(r, rotation.x, rotation.y, rotation.z);
    Matrix4 s = matIdentity();
    s.m[0]  = scale.x;
    s.m[5]  = scale.y;
    s.m[10] = scale.z;
    Matrix4 local;
    if (!rotateInPlace) {
        // p x L = (p x S + o) x R
        matMultiply(local, s, r);
        Matrix4 t = matTranslation(offset);
        Matrix4 turned;
        matMultiply(turned, t, r);
        // S x R has no translation of its own, so only its last row needs setting.
        matSetTranslation(local, matTranslationOf(turned));
    } else {
        // p x L = p x R x S + o
        matSetTranslation(s, offset);
        // Scale comes after rotation here, so uneven scales stretch along the parent's axes, and
        // the offset is neither turned nor scaled by the element itself.
        matMultiply(local, r, s);
    }
    Matrix4 out;
    matMultiply(out, local, parent);
    return out;
}

void CMenu3DElement::Draw(const Matrix4& parent) {
    if (!visible) return;
    const Matrix4 local = LocalMatrix(parent);
    Matrix4 world = local;
    if (!fixedTransformSet) matMultiply(world, local, menu3dCameraFrame());
    if (model != nullptr && !materials.empty()) {
        if (g_drawSink)
            g_drawSink(*this, world);
        else
            model->DrawInstance(materials, world, instance, 0);
    }
    // Children get the local matrix, not the world one: each applies the camera frame itself, and
    // passing world would apply it twice.
    for (auto& child : children) child->Draw(local);
}

bool CMenu3DElement::Resolve(const char* variable, float& out) {
    if (variable == nullptr) return false;
    switch (variableTable().ValueOfName(variable)) {
        case 0: out = animatedOffset.x; return true;
        case 1: out = animatedOffset.y; return true;
        case 2: out = animatedOffset.z; return true;
        default: return false;
    }
}

Menu3DRegistry& menu3dElements() { return g_elements; }

CMenu3DElement* findMenu3DElement(const char* name) {
    // The map lookup builds a std::string from the name, which must not be done with null.
    if (name == nullptr) return nullptr;
    auto it = g_elements.find(name);
    if (it != g_elements.end()) return it->second.get();
    for (auto& [key, element] : g_elements)
        if (CMenu3DElement* found = findIn(*element, name)) return found;
    return nullptr;
}

CMenu3DElement* findMenu3DParent(const CMenu3DElement* child) {
    for (auto& [key, element] : g_elements)
        if (CMenu3DElement* found = parentIn(*element, child)) return found;
    return nullptr;
}

bool removeMenu3DElement(CMenu3DElement* element) {
    if (element == nullptr) return false;
    auto it = g_elements.find(element->name);
    // The pointer is compared as well, because the entry of that name may be a different element
    // from the child meant here.
    if (it != g_elements.end() && it->second.get() == element) {
        g_elements.erase(it);
        return true;
    }
    // A child leaves its parent's list, which owns it: destroyed once.
    if (CMenu3DElement* parent = findMenu3DParent(element)) {
        auto& list = parent->children;
        for (auto c = list.begin(); c != list.end(); ++c) {
            if (c->get() == element) {
                // The erase destroys the element and invalidates the iterator, so the loop must
                // end here.
                list.erase(c);
                return true;
            }
        }
    }
    return false;
}

void removeAllMenu3DElements() { g_elements.clear(); }

Matrix4 menu3dCameraFrame() {
    const CViewInfo& view = getView();
    Matrix4 c = matIdentity();
    // A local point (0, 10, 0) lands 10 units along the aim forward from the eye; local x runs to
    // the right and z up.
    matSetRow(c, 0, view.right[kAimBasis]);
    matSetRow(c, 1, view.forward[kAimBasis]);
    matSetRow(c, 2, view.up[kAimBasis]);
    matSetRow(c, 3, view.eye);
    return c;
}

void setMenu3DDrawSinkForTest(Menu3DDrawSink sink) { g_drawSink = std::move(sink); }

void menu3dUpdate(float dt) {
    for (auto& [key, element] : g_elements) element->Update(dt);
}

void menu3dDraw() {
    const Matrix4 identity = matIdentity();
    for (auto& [key, element] : g_elements) element->Draw(identity);
}

const CKeywordTable& menu3dOffsetKeywords() { return variableTable(); }
