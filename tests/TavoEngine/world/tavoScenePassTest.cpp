// The scene pass: every live, shown placed object of both worlds draws once
// with its render matrix; dead, hidden, editor-only and detail objects and
// the detail templates do not.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoScenePass.h"

namespace {

// Test double that counts its Render calls and keeps one matrix element from the latest, so the
// test can tell how often an object was drawn and with which matrix.
class CCountingObject : public CPhysObj {
public:
    explicit CCountingObject(bool secondary) : CPhysObj(secondary) {}
    bool Render(const Matrix4* transform) override {
        ++draws;
        // A null transform is kept as -1, which cannot pass for the 7.0 that the test expects.
        drawnAt = transform != nullptr ? transform->m[12] : -1.0f;
        return true;
    }
    int   draws   = 0;
    float drawnAt = 0.0f;
};

TEST(ScenePass, DrawsTheShownObjectsOfBothWorlds) {
    struct Case {
        const char* name;
        bool        secondary;
        uint32_t    flags;
        bool        drawn;
    };
    const Case cases[] = {
        {"primary world", false, 0, true},
        {"secondary world", true, 0, true},
        {"dead", false, kObjDead, false},
        {"hidden", false, kObjHidden, false},
        {"level detail", false, kObjDetail, false},
        {"detail template (kept on clear)", false, kObjKeepOnClear, false},
        {"editor only", false, kObjEditorOnly, false},
    };
    std::vector<std::unique_ptr<CCountingObject>> objects;
    for (const Case& c : cases) {
        objects.push_back(std::make_unique<CCountingObject>(c.secondary));
        objects.back()->flags |= c.flags;
        // Element 12 differs between the two matrices, so drawnAt reads 7 when the render matrix
        // was passed and would read 3 for the world matrix.
        objects.back()->renderMatrix.m[12] = 7.0f;
        objects.back()->worldMatrix.m[12] = 3.0f;
    }
    // Resets the pass count first, so that the 1 expected below stands for this worldDrawObjects
    // call alone.
    scenePassResetForTest();
    worldDrawObjects();
    EXPECT_EQ(scenePassCount(), 1);
    for (size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(objects[i]->draws, cases[i].drawn ? 1 : 0);
        if (cases[i].drawn) {
            EXPECT_FLOAT_EQ(objects[i]->drawnAt, 7.0f) << "with the render matrix";
        }
        // Takes the dead mark off again before the vector destroys the objects; the other flags
        // stay as set.
        objects[i]->flags &= ~kObjDead;
    }
}

}  // namespace
