#pragma once
// Shared fixtures of the world tests: a placed object that logs its updates
// and its deletion, a recording table of physics body calls, and a fixture
// that puts the global object state (id table, pending deletions, step
// counter, body calls) back to a clean start around each test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoObjectLists.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysObjPhysics.h"

namespace world_test {

// Everything the test objects and the recording body calls write.
struct Log {
    std::vector<std::string> events;
    int                      setPosition   = 0;
    int                      setRotation   = 0;
    int                      destroyBodies = 0;
    bool                     stepping      = false;
    Vec3                     velocity      = {0.0f, 0.0f, 0.0f};
};

inline Log& log() {
    static Log instance;
    return instance;
}

inline void note(const std::string& event) { log().events.push_back(event); }

// A placed object that logs its per-tick calls and its deletion.
class CTestObj : public CPhysObj {
public:
    std::string tag;
    explicit    CTestObj(const char* t = "obj", bool secondary = false) : CPhysObj(secondary), tag(t) {}
                ~CTestObj() override { note("delete " + tag); }
    void        Update(float dt) override {
        note("update " + tag);
        CPhysObj::Update(dt);
    }
    void        UpdateAttachments(const Vec3* position, float dt) override {
        note("attach " + tag);
        CPhysObj::UpdateAttachments(position, dt);
    }
    void        UpdateSounds(const Vec3* position) override {
        note("sounds " + tag);
        CPhysObj::UpdateSounds(position);
    }
};

inline PhysObjBodyCalls recordingBodyCalls() {
    return {
        [](CPhysObj*, const Vec3&) { ++log().setPosition; },
        [](CPhysObj*, const Matrix4&) { ++log().setRotation; },
        [](CPhysObj*) { return log().velocity; },
        [](CPhysObj* o) {
            ++log().destroyBodies;
            if (auto* t = dynamic_cast<CTestObj*>(o)) note("bodies " + t->tag);
        },
        []() { return log().stepping; },
    };
}

// Drains the pending deletions (objects destroyed by destructors included)
// and gives every id back.
inline void resetWorld() {
    for (int i = 0; i < 8 && pendingDeleteCount() > 0; ++i) deleteAllPending();
    clearObjectIds();
}

class WorldTest : public testing::Test {
protected:
    void SetUp() override {
        resetWorld();                       // left-overs of other tests, with their own calls
        physObjBodyCalls = recordingBodyCalls();
        log()       = Log();
        stepCounter = 0;
        frameCounter = 0;
    }
    void TearDown() override {
        resetWorld();
        physObjBodyCalls = physObjBodyCallsDefault();
        stepCounter = 0;
        frameCounter = 0;
    }
};

}  // namespace world_test
