// Stepping 1,000 boxes through the physics layer, against bare Bullet with
// the same settings.
//
// The scene: a static ground slab and 1,000 unit boxes (mass 1) in ten
// layers of 10 x 10, each layer shifted a little so the stacks topple. One
// run is 300 ticks from the moment the boxes are dropped: falling, piling
// up, most of them coming to rest.
//   BM_PhysicsLayerTicks   physStep + physSyncTransforms of the program's
//                          layer: its body type with the group test, the
//                          damping-first motion prediction and the copy of
//                          1,000 transforms back to their objects per tick
//   BM_BareBulletTicks     a btDiscreteDynamicsWorld with the same
//                          configuration, pools, broadphase, solver, gravity,
//                          friction, restitution and sleeping thresholds;
//                          stepSimulation only
//   BM_PhysicsLayerRatio   both runs back to back; the counter "ratio" is
//                          the layer's time over bare Bullet's
// Scene building and teardown are outside the timing.

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/world/tavoPhysBody.h"
#include "TavoEngine/world/tavoPhysObj.h"
#include "TavoEngine/world/tavoPhysics.h"

#include "bench/benchCheck.h"

namespace {

constexpr int   kBoxes    = 1000;
constexpr int   kTicks    = 300;
constexpr float kStep     = 1.0f / 60.0f;

Vec3 boxPosition(int i) {
    const int layer = i / 100;
    const int row = (i / 10) % 10;
    const int col = i % 10;
    const float shift = 0.15f * static_cast<float>(layer % 3);
    return {static_cast<float>(col) * 1.2f - 5.4f + shift, static_cast<float>(row) * 1.2f - 5.4f + shift,
            0.6f + static_cast<float>(layer) * 1.1f};
}

// --- The program's layer -----------------------------------------------------

class CBenchObj : public CPhysObj {
public:
    CBenchObj() : CPhysObj(false) {}
};

struct LayerScene {
    std::vector<std::unique_ptr<CBenchObj>> objects;

    LayerScene() {
        setVisLatency(false);                        // the primary world only, as bare Bullet
        physShutdown();
        physInit(nullptr, nullptr);
        Add("Box 60 60 1", 0.0f, {0.0f, 0.0f, -1.0f});
        for (int i = 0; i < kBoxes; ++i)
            Add("Box 0.5", 1.0f, boxPosition(i));
    }
    ~LayerScene() {
        physShutdown();
        objects.clear();
    }
    void Add(const char* text, float mass, const Vec3& at) {
        CPhysBodyDesc desc;
        desc.transform = matTranslation(at);
        desc.mass = mass;
        desc.AddShape(text, {1.0f, 1.0f, 1.0f});
        objects.push_back(std::make_unique<CBenchObj>());
        physCreateBodies(desc, objects.back().get());
        objects.back()->RegisterPhysicsSync();
    }
    void Run() {
        for (int t = 0; t < kTicks; ++t) {
            physStep(kStep);
            physSyncTransforms();
        }
    }
};

// --- Bare Bullet -------------------------------------------------------------

struct BareScene {
    btDefaultCollisionConfiguration*     configuration;
    btCollisionDispatcher*               dispatcher;
    btDbvtBroadphase*                    broadphase;
    btSequentialImpulseConstraintSolver* solver;
    btDiscreteDynamicsWorld*             world;
    std::vector<btCollisionShape*>       shapes;

    BareScene() {
        btDefaultCollisionConstructionInfo info;
        info.m_defaultMaxPersistentManifoldPoolSize = 4096;
        info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
        configuration = new btDefaultCollisionConfiguration(info);
        dispatcher = new btCollisionDispatcher(configuration);
        broadphase = new btDbvtBroadphase();
        solver = new btSequentialImpulseConstraintSolver();
        world = new btDiscreteDynamicsWorld(dispatcher, broadphase, solver, configuration);
        world->setGravity(btVector3(0.0f, 0.0f, -10.0f));
        world->setLatencyMotionStateInterpolation(false);
        Add(new btBoxShape(btVector3(60.0f, 60.0f, 1.0f)), 0.0f, {0.0f, 0.0f, -1.0f});
        for (int i = 0; i < kBoxes; ++i)
            Add(new btBoxShape(btVector3(0.5f, 0.5f, 0.5f)), 1.0f, boxPosition(i));
    }
    ~BareScene() {
        for (int i = world->getNumCollisionObjects() - 1; i >= 0; --i) {
            btCollisionObject* object = world->getCollisionObjectArray()[i];
            if (btRigidBody* body = btRigidBody::upcast(object))
                delete body->getMotionState();
            world->removeCollisionObject(object);
            delete object;
        }
        for (btCollisionShape* s : shapes)
            delete s;
        delete world;
        delete solver;
        delete broadphase;
        delete dispatcher;
        delete configuration;
    }
    void Add(btCollisionShape* shape, float mass, const Vec3& at) {
        shapes.push_back(shape);
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        if (mass != 0.0f)
            shape->calculateLocalInertia(mass, inertia);
        btTransform t;
        t.setIdentity();
        t.setOrigin(btVector3(at.x, at.y, at.z));
        btRigidBody::btRigidBodyConstructionInfo info(mass, new btDefaultMotionState(t), shape, inertia);
        info.m_friction = 0.5f;
        info.m_restitution = 0.0f;
        info.m_linearSleepingThreshold = 0.8f;
        info.m_angularSleepingThreshold = 1.0f;
        btRigidBody* body = new btRigidBody(info);
        if (mass == 0.0f)
            body->setActivationState(DISABLE_SIMULATION);
        world->addRigidBody(body);
    }
    void Run() {
        for (int t = 0; t < kTicks; ++t)
            world->stepSimulation(kStep, 1, kStep);
    }
};

template <class Scene>
double timedRun() {
    Scene scene;
    const auto start = std::chrono::steady_clock::now();
    scene.Run();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(end - start).count();
}

template <class Scene>
void runTicks(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto scene = std::make_unique<Scene>();
        state.ResumeTiming();
        scene->Run();
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
    state.counters["ticks/s"] = benchmark::Counter(static_cast<double>(kTicks) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}

void BM_PhysicsLayerTicks(benchmark::State& state) { runTicks<LayerScene>(state); }
void BM_BareBulletTicks(benchmark::State& state)   { runTicks<BareScene>(state); }

void BM_PhysicsLayerRatio(benchmark::State& state) {
    double layer = 0.0;
    double bare = 0.0;
    for (auto _ : state) {
        layer += timedRun<LayerScene>();
        bare += timedRun<BareScene>();
    }
    state.counters["layer_ms"] = 1000.0 * layer / static_cast<double>(state.iterations());
    state.counters["bare_ms"] = 1000.0 * bare / static_cast<double>(state.iterations());
    state.counters["ratio"] = bare > 0.0 ? layer / bare : 0.0;
}

BENCHMARK(BM_PhysicsLayerTicks)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
BENCHMARK(BM_BareBulletTicks)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));
BENCHMARK(BM_PhysicsLayerRatio)->Unit(benchmark::kMillisecond)->Iterations(benchIterations(5));

}  // namespace
