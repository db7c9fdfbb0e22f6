// Skeletal animation playback, animation sets and their events, and the
// lockstep properties of the per-tick model update.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/modelFixtures.h"

namespace {

// Checks how animations playing on a model instance's channels become node transforms and
// commands. SetUp mounts small model, track and event-set texts, which getModel and getAnimation
// then load by name. PlayAnimByName puts an animation on a channel; updateModelInstances moves the
// channel's time on, poses the skeleton and fires the events passed, which end up in the
// instance's queuedCommands or in the console's pending queue. That update takes no instance and
// works on the registered ones, so the fixture's own instance is updated alongside those a test
// builds. The closing tests compare whole runs bit by bit and check the order of the console
// lines.
const char* const kRig =
    "node Root\n"
    "node Arm Root 1 0 0\n"
    "node Hand Arm 0 1 0\n"
    "box Root 1 1 1\n";

// Arm: from (1, 0, 0) with the identity's axes at 0 to (3, 0, 0) turned a
// quarter about Z at 1.
const char* const kSwing =
    "track Arm\n"
    "key 0  1 0 0\n"
    "key 1  3 0 0  0 1 0  -1 0 0\n";

// Builds the text of an event set with evenly spaced events, the first at 0. counted(33, 0.01f)
// gives e0 at 0 up to e32 at 0.32, queueing the words w0 to w32, which is one more than a queue
// may hold.
std::string counted(int events, float step) {
    std::string set;
    for (int k = 0; k < events; ++k)
        set += "e" + std::to_string(k) + " " + std::to_string(k * step) + " queueCmdSim w" + std::to_string(k) + "\n";
    return set;
}

// Gives each test a fresh instance of the three-node rig with binding slot 2 and no owner. Tests
// that need an owner, another slot or a second instance build their own.
class SkeletalAnim : public script_test::ScriptTest {
protected:
    std::unique_ptr<CModelInstance> instance;

    void SetUp() override {
        // The base fixture comes first, then the caches are emptied, so that the names mounted
        // below are loaded from these texts and not answered from an earlier test's entries.
        ScriptTest::SetUp();
        modelCacheResetForTest();
        animationCacheResetForTest();
        setCurrentBinding(0);
        // Some names have tracks without events, some have both, and derived, self, ring1 and
        // ring2 have a set file but no track file, so their tracks have to come through srcAnim.
        script_test::mountScripts({
            {"data/meshes/rig.amf", model_test::amf(kRig)},
            {"data/animation/swing.aaf", model_test::aaf(kSwing)},
            {"data/animation/ax.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\n")},
            {"data/animation/ay.aaf", model_test::aaf("track Arm\nkey 0 0 0 0  0 1 0  -1 0 0\n")},
            {"data/animation/twoSec.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 2 2 0 0\n")},
            {"data/animation/twoSec.txt", "hit T0.5 queueCmdSim hit\nland 2 queueCmdSim land\n"
                                          "go 0 queueCmdSim go\nlate 1.5 queueCmdSim late\n"},
            {"data/animation/flat.aaf", model_test::aaf("track Arm\nkey 0 0 0 0\nkey 0 5 0 0\nkey 1 6 0 0\n")},
            {"data/animation/req.aaf", model_test::aaf("track Hand\nkey 0 0 0 0\nkey 1 0 0 0\n")},
            {"data/animation/req.txt", "weightReq 0.3\nstart 0 queueCmdSim req\n"},
            {"data/animation/plain.aaf", model_test::aaf("track Hand\nkey 0 0 0 0\nkey 1 0 0 0\n")},
            {"data/animation/many.aaf", model_test::aaf("track Hand\nkey 0 0 0 0\nkey 1 0 0 0\n")},
            {"data/animation/many.txt", counted(33, 0.01f)},
            {"data/animation/mixed.aaf", model_test::aaf("track Hand\nkey 0 0 0 0\nkey 1 0 0 0\n")},
            {"data/animation/mixed.txt", "a 0 queueCmdSim simWord\nb 0 queueCmdVis visWord\n"
                                         "c 0 consoleCmdSim \"echo sim\"\nd 0 consoleCmdVis \"echo vis\"\n"},
            {"data/animation/chatter.aaf", model_test::aaf("track Hand\nkey 0 0 0 0\nkey 1 0 1 0\n")},
            {"data/animation/chatter.txt", "a 0.25 consoleCmdSim \"echo a\"\nb 0.5 queueCmdSim step\n"
                                           "c 0.75 consoleCmdVis \"echo c\"\n"},
            {"data/animation/bones.aaf", model_test::aaf("track Arm\nkey 0 2 0 0\ntrack Hand\nkey 0 0 2 0\n")},
            {"data/animation/bones.txt", "perBoneWeighting 0.5 {\n  Hand 1\n  Hand 0.2\n}\n"},
            {"data/animation/derived.txt", "srcAnim swing.aaf\nstep 0.5 queueCmdSim step\n"},
            {"data/animation/self.txt", "srcAnim self.aaf\n"},
            {"data/animation/ring1.txt", "srcAnim ring2.aaf\n"},
            {"data/animation/ring2.txt", "srcAnim ring1.aaf\n"},
        });
        // Created after the mount because getModel needs the rig's text to be there. The assertion
        // stops a test early if the rig did not load, since the helpers below dereference nodes
        // without a check.
        instance = std::make_unique<CModelInstance>(getModel("rig.amf"), 2, nullptr);
        ASSERT_NE(instance->model, nullptr);
    }
    void TearDown() override {
        // The instance goes before the model cache is reset because it still points at the cached
        // model.
        instance.reset();
        modelCacheResetForTest();
        animationCacheResetForTest();
        ScriptTest::TearDown();
    }

    // The name must exist in the skeleton: the lookup's result is dereferenced unchecked. The
    // reference points into the current node list, so take it again after the skeleton has been
    // replaced.
    ModelNode& Node(const char* name) { return *instance->skeleton.FindNodeByHash(nameHash(name)); }
    AnimChannel& Ch(int c) { return instance->channels[c]; }
    // Copies the words in the order they were queued and leaves the queue as it is. Words from
    // several updates therefore add up until ClearQueuedCommands is called.
    std::vector<std::string> Queued() const {
        std::vector<std::string> out;
        for (const CASQueueCmd* c : instance->queuedCommands) out.push_back(c->text);
        return out;
    }
};

// ---------------------------------------------------------------- loading

TEST_F(SkeletalAnim, LoadingAndSets) {
    const CAnimation* swing = getAnimation("swing.aaf");
    ASSERT_NE(swing, nullptr);
    EXPECT_EQ(swing->duration, 1.0f);
    EXPECT_EQ(swing->TrackCount(), 1);
    EXPECT_EQ(swing->set, nullptr);                          // no set file
    // The same pointer comes back for another spelling in capitals: names are matched without
    // regard to case and the animation is loaded once.
    EXPECT_EQ(getAnimation("SWING.AAF"), swing);
    EXPECT_EQ(getAnimation("swing"), nullptr);              // no '.'
    EXPECT_EQ(getAnimation("nothing.aaf"), nullptr);

    const CAnimation* derived = getAnimation("derived.aaf");     // tracks of swing, its own events
    ASSERT_NE(derived, nullptr);
    // There is no track file for derived, so the srcAnim line alone supplies the tracks, while the
    // one event of its own set is kept apart from swing, which has no set.
    EXPECT_EQ(derived->source, swing);
    EXPECT_EQ(derived->tracks, swing->tracks);
    ASSERT_NE(derived->set, nullptr);
    EXPECT_EQ(derived->set->events[CAnimSet::kQueueSim].size(), 1u);
    EXPECT_EQ(getAnimation("self.aaf"), nullptr);           // names itself
    EXPECT_EQ(getAnimation("ring1.aaf"), nullptr);          // a cycle

    const CAnimation* two = getAnimation("twoSec.aaf");
    ASSERT_NE(two->set, nullptr);
    const auto& events = two->set->events[CAnimSet::kQueueSim];
    // The file lists hit, land, go, late; sorted they are go at 0, hit at 1, late at 1.5 and land
    // at 2. A time written with T is a share of the duration: 0.5 * 2 s = 1 s.
    ASSERT_EQ(events.size(), 4u);                           // sorted by time
    EXPECT_EQ(events[0].command, "go");
    EXPECT_EQ(events[1].command, "hit");
    EXPECT_EQ(events[1].time, 1.0f);                        // "T0.5" of 2 s
    EXPECT_EQ(events[3].command, "land");

    const CAnimSet& bones = *getAnimation("bones.aaf")->set;
    // The number after perBoneWeighting is the weight of bones that are not listed, so Arm gets
    // 0.5. Hand is listed twice and keeps the first value, 1, not 0.2.
    EXPECT_EQ(bones.defaultBoneWeight, 0.5f);
    ASSERT_EQ(bones.perBoneWeights.size(), 1u);             // the second "Hand" is reported and ignored
    EXPECT_EQ(bones.BoneWeight(nameHash("Hand")), 1.0f);
    EXPECT_EQ(bones.BoneWeight(nameHash("Arm")), 0.5f);

    struct Mode {
        const char* word;
        int         mode;
    };
    // Letter case does not matter, and both an unknown word and a null pointer give 0, the same
    // mode as looping.
    for (const Mode& m : {Mode{"looping", 0}, Mode{"StopAndHold", 1}, Mode{"PLAYONCE", 2}, Mode{"bounce", 0},
                          Mode{nullptr, 0}})
        EXPECT_EQ(parsePlayMode(m.word), m.mode) << (m.word ? m.word : "null");
}

// ---------------------------------------------------------------- posing

TEST_F(SkeletalAnim, OneChannelPosesExactly) {
    instance->PlayAnimByName("swing.aaf", kPlayLooping, 0);
    EXPECT_TRUE(instance->IsRegistered());
    EXPECT_EQ(instance->GetChannelAnimName(0), "swing.aaf");
    EXPECT_EQ(instance->GetChannelAnimName(1), "");
    updateModelInstances(0.25f);
    // At 0.25 each component is a quarter of the way between the keys: x is 1 + 0.25 * 2 = 1.5,
    // the X axis (0.75, 0.25, 0), the Y axis (-0.25, 0.75, 0). Z is their cross product, 0.75 *
    // 0.75 + 0.25 * 0.25 = 0.625. A single channel is not brought back to unit length, and these
    // fractions are exact in binary, so plain equality holds.
    const float expected[16] = {0.75f, 0.25f, 0, 0, -0.25f, 0.75f, 0, 0, 0, 0, 0.625f, 0, 1.5f, 0, 0, 1};
    const ModelNode& arm = Node("Arm");
    for (int i = 0; i < 16; ++i) EXPECT_EQ(arm.local.m[i], expected[i]) << i;
    EXPECT_EQ(Node("Hand").world.m[12], 1.5f - 0.25f);      // the child follows: (0, 1, 0) through Arm
    EXPECT_EQ(Node("Root").local.m[12], 0.0f);              // no track: kept
}

TEST_F(SkeletalAnim, AChannelIsFinishedAtTheEndItPlaysTowards) {
    instance->PlayAnimByName("swing.aaf", kPlayOnce, 0);
    // The cases write mode, direction and time straight into the channel and never advance it, so
    // IsChannelFinished is judged on the state alone.
    AnimChannel& channel = instance->channels[0];
    ASSERT_GT(channel.duration, 0.0f);
    struct Case {
        const char* label;
        int32_t     mode;
        uint8_t     reverse;
        float       time;     // as a share of the duration
        bool        finished;
    };
    const Case cases[] = {
        {"once, under way", kPlayOnce, 0, 0.5f, false},
        {"once, at the end", kPlayOnce, 0, 1.0f, true},
        {"once backwards, at the end", kPlayOnce, 1, 1.0f, false},
        {"once backwards, at 0", kPlayOnce, 1, 0.0f, true},
        {"looping never finishes", kPlayLooping, 0, 1.0f, false},
        {"holding never finishes", kPlayStopAndHold, 0, 1.0f, false},
    };
    // Finished means play-once and standing at the end the channel moves towards: the duration
    // when forward, 0 when reversed. The same time of 1.0 is thus finished forwards and unfinished
    // backwards.
    for (const Case& c : cases) {
        channel.playMode = c.mode;
        channel.reverse  = c.reverse;
        channel.time     = c.time * channel.duration;
        EXPECT_EQ(instance->IsChannelFinished(0), c.finished) << c.label;
    }
    // Channel 1 was never started and 10 lies outside 0..9; both count as finished, so a caller
    // waiting for the end does not wait for good.
    EXPECT_TRUE(instance->IsChannelFinished(1)) << "an idle channel";
    EXPECT_TRUE(instance->IsChannelFinished(10)) << "no such channel";
    channel.Reset();
    EXPECT_EQ(channel.animation, nullptr);
}

TEST_F(SkeletalAnim, TwoHalfChannelsAreRenormalised) {
    // The two animations differ in Arm's axes: ax has X along (1, 0, 0), ay along (0, 1, 0). With
    // weight 1 each, the plain average is (0.5, 0.5, 0), of length 0.7071, and dividing by that
    // length gives 0.7071 in both components.
    instance->PlayAnimByName("ax.aaf", kPlayLooping, 0);
    instance->PlayAnimByName("ay.aaf", kPlayLooping, 1);
    updateModelInstances(0.1f);
    const ModelNode& arm = Node("Arm");
    EXPECT_FLOAT_EQ(arm.local.m[0], 0.70710677f);           // (0.5, 0.5, 0) scaled to the rest length 1
    EXPECT_FLOAT_EQ(arm.local.m[1], 0.70710677f);
    EXPECT_EQ(arm.local.m[15], 1.0f);
    // The flag marks a node during blending and must be gone once the update is over.
    EXPECT_EQ(arm.flags & kNodeBlended, 0u);
}

// A pass computes a node again only when its local transform or its
// parent's world changed. After every step, whatever wrote the locals,
// each world transform must be the one the whole pass gives: the child of
// a node the animation moved, a node posed after the animation step and
// then left while its parent moves on, a pose with its own bits, a local
// written between two updates, a pose that holds.
TEST_F(SkeletalAnim, WorldTransformsFollowEveryWriterOfTheLocals) {
    instance->PlayAnimByName("swing.aaf", kPlayLooping, 0);
    // Filled in by the second step and used by later ones, so the steps depend on their order. The
    // pointer stays good because no step replaces the skeleton.
    ModelNode* hand = nullptr;
    const struct {
        const char*           what;
        std::function<void()> step;
    } steps[] = {
        {"swing moves Arm", [&] { updateModelInstances(0.25f); }},
        {"Hand posed after the step",
         [&] {
             hand = instance->GetControlledNode("Hand");
             instance->SetNodeTransform(hand, matTranslation({0.0f, 2.0f, 0.0f}));
         }},
        {"Arm moves on under the posed Hand", [&] { updateModelInstances(0.25f); }},
        {"Hand posed with its own bits", [&] { instance->SetNodeTransform(hand, hand->local); }},
        {"the time held: Arm sampled with the bits it has",
         [&] {
             // A lock at the current time stops the channel there, so the sample repeats the bits
             // Arm already has and nothing below it needs computing again.
             Ch(0).timeLock = Ch(0).time;
             updateModelInstances(0.25f);
         }},
        {"Root written between two updates",
         [&] {
             // Root has no track, so the update leaves this local alone, yet the change must reach
             // Arm and Hand through the parent's world transform.
             Node("Root").local = matRotationZ(30.0f);
             updateModelInstances(0.25f);
         }},
        {"Hand written with the channel stopped",
         [&] {
             instance->StopChannel(0);
             hand->local = matTranslation({0.0f, 0.5f, 0.0f});
             // Called directly, without an animation step, so the write to Hand has to be noticed
             // by the world pass itself.
             instance->skeleton.UpdateWorld();
         }},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.step();
        const CSkeleton whole = instance->skeleton;   // the copy runs the whole pass
        // Bits are compared, not values: a partial pass that gave nearly the same numbers, or -0
        // in place of 0, would fail here.
        for (size_t i = 0; i < whole.nodes.size(); ++i)
            EXPECT_EQ(std::memcmp(instance->skeleton.nodes[i].world.m, whole.nodes[i].world.m, sizeof(Matrix4)), 0)
                << "node " << i;
    }
}

TEST_F(SkeletalAnim, EqualKeyTimesSampleTheEarlierKey) {
    instance->PlayAnimByName("flat.aaf", kPlayLooping, 0);
    Ch(0).time = 0.0f;
    // A step of 0 poses without moving the time. The span between the two keys is 0 as well, so
    // the fraction cannot come from a plain division; the first key's x of 0 is expected and not
    // the second's 5.
    updateModelInstances(0.0f);                             // between two keys at 0: f = 0
    EXPECT_EQ(Node("Arm").local.m[12], 0.0f);
}

TEST_F(SkeletalAnim, AnExclusiveChannelAloneposes) {
    instance->PlayAnimByName("ax.aaf", kPlayLooping, 0);
    instance->PlayAnimByName("ay.aaf", kPlayLooping, 3);
    // Without this flag the two channels would blend as in the test of two half channels and give
    // 0.7071 in both components. The exclusive channel wins even though its number is the higher
    // one.
    Ch(3).exclusive = 1;
    updateModelInstances(0.1f);
    EXPECT_EQ(Node("Arm").local.m[0], 0.0f);                // ay's X axis, untouched by ax
    EXPECT_EQ(Node("Arm").local.m[1], 1.0f);
}

// The owner is declared before the instance and so outlives it, which matters because the instance
// keeps a pointer to it.
TEST_F(SkeletalAnim, CodeControlledNodesAndOwnersThatAreNotAnimated) {
    CBaseObject owner;
    CModelInstance held(getModel("rig.amf"), 0, &owner);
    held.PlayAnimByName("swing.aaf", kPlayLooping, 0);
    owner.flags |= kOwnerNoAnimation;
    updateModelInstances(0.25f);
    EXPECT_TRUE(held.IsRegistered());
    EXPECT_EQ(held.skeleton.FindNodeByHash(nameHash("Arm"))->local.m[12], 1.0f);   // not posed
    owner.flags &= ~kOwnerNoAnimation;
    // The expected 1.5 is swing at 0.25 s. Had the time run on during the update with the flag
    // set, this would be 0.5 s and x would be 2, so the flag holds the channel's time as well as
    // the pose.
    updateModelInstances(0.25f);
    EXPECT_EQ(held.skeleton.FindNodeByHash(nameHash("Arm"))->local.m[12], 1.5f);   // the pose follows

    // Asking for the node this way hands it over to code: the next update would otherwise put
    // swing's x of 2 over the 7 set here.
    ModelNode* arm = held.GetControlledNode("Arm");
    held.SetNodeTransform(arm, matTranslation({7.0f, 0.0f, 0.0f}));
    updateModelInstances(0.25f);
    EXPECT_EQ(arm->local.m[12], 7.0f);
}

// Each node is a weighted average with its own bone weights. For Arm that is (0.5 * 2 + 1 * 0) /
// 1.5 = 0.667. For Hand, ax has no track but still counts in the total, adding nothing to the sum:
// 1 * 2 / 2 = 1.
TEST_F(SkeletalAnim, PerBoneWeights) {
    instance->PlayAnimByName("bones.aaf", kPlayLooping, 0);
    instance->PlayAnimByName("ax.aaf", kPlayLooping, 1);
    updateModelInstances(0.1f);
    // Arm: bones 0.5 of (2, 0, 0) against ax's (0, 0, 0) with totals 0.5 + 1.
    EXPECT_FLOAT_EQ(Node("Arm").local.m[12], 2.0f * 0.5f / 1.5f);
    // Hand: only bones has a track; weight 1 of a total of 1 + 1.
    EXPECT_FLOAT_EQ(Node("Hand").local.m[13], 1.0f);
}

// Which track poses which node is kept from tick to tick; it must follow a
// skeleton rebuilt with the same number of nodes in another order, another
// animation on the channel, and the same animation given other tracks.
TEST_F(SkeletalAnim, TheTrackOfEachNodeFollowsTheSkeletonAndTheAnimation) {
    // Plays swing in step with the fixture's instance on an untouched skeleton, so its Arm shows
    // what the rebuilt skeleton's Arm must be.
    CModelInstance reference(getModel("rig.amf"), 0, nullptr);
    reference.PlayAnimByName("swing.aaf", kPlayLooping, 0);
    instance->PlayAnimByName("swing.aaf", kPlayLooping, 0);
    updateModelInstances(0.25f);

    // The same three nodes, Arm and Hand exchanged.
    CSkeleton reordered;
    // The node count stays at three, so the count alone cannot reveal the change. A track list
    // kept by position would now send Arm's track to Hand, at index 1.
    reordered.AddRoot("Root", matIdentity());
    reordered.AddChild("Hand", "Root", matTranslation({0.0f, 1.0f, 0.0f}));
    reordered.AddChild("Arm", "Root", matTranslation({1.0f, 0.0f, 0.0f}));
    // Replaces the nodes while channel 0 goes on playing, so the time carries over and the next
    // update samples 0.5 s, as the reference does.
    instance->skeleton = reordered;
    updateModelInstances(0.25f);
    const ModelNode& referenceArm = *reference.skeleton.FindNodeByHash(nameHash("Arm"));
    EXPECT_EQ(std::memcmp(Node("Arm").local.m, referenceArm.local.m, sizeof(Matrix4)), 0) << "Arm posed by swing";
    EXPECT_EQ(Node("Hand").local.m[13], 1.0f) << "Hand kept";
    EXPECT_EQ(Node("Hand").local.m[12], 0.0f) << "Hand kept";

    // Another animation on the channel: Hand's track, none for Arm.
    instance->PlayAnimByName("plain.aaf", kPlayLooping, 0);
    updateModelInstances(0.25f);
    EXPECT_EQ(Node("Hand").local.m[13], 0.0f) << "Hand posed by plain";

    // The same animation with other tracks (swing's: Arm's only).
    CAnimation* plain = getAnimation("plain.aaf");
    ASSERT_NE(plain, nullptr);
    // This edits the cached animation itself, so whatever plays plain sees the new tracks;
    // TearDown's cache reset keeps the change out of other tests. Both track members are taken
    // from swing so that they agree.
    plain->tracks       = getAnimation("swing.aaf")->tracks;
    plain->uniqueTracks = getAnimation("swing.aaf")->uniqueTracks;
    // Puts x at 0 first, so that a value above 1 can only come from swing's track, which gives 2
    // at 0.5 s.
    Node("Arm").local   = matIdentity();
    updateModelInstances(0.25f);
    EXPECT_GT(Node("Arm").local.m[12], 1.0f) << "Arm posed by swing's track";
    EXPECT_EQ(Node("Hand").local.m[13], 0.0f) << "Hand kept";
}

// ---------------------------------------------------------------- channels

TEST_F(SkeletalAnim, PlayOnceBlendsOutAt2Point2PerSecond) {
    instance->PlayAnimByName("swing.aaf", kPlayOnce, 0);
    // The fourth value is the blend-out time. Reaching the end with 0.5 s set starts a fade at
    // -2.2 per second, which is 1.1 times 1 / 0.5, so the weight is at 0 a little before the half
    // second is over.
    CValueRamp::Set(Ch(0), {1.0f, 1.0f, 0.0f, 0.5f});
    EXPECT_EQ(Ch(0).blendOutTime, 0.5f);
    // The step overshoots the end by 0.25 s. The time is pinned to 1, and the surplus is not spent
    // on the fade: the weight is still 1 afterwards.
    Ch(0).Advance(1.25f);                                   // the end: the fade starts
    EXPECT_EQ(Ch(0).time, 1.0f);
    EXPECT_TRUE(Ch(0).FadingOut());
    EXPECT_FLOAT_EQ(Ch(0).weight.rate, -2.2f);
    EXPECT_EQ(Ch(0).Weight(), 1.0f);
    CValueRamp::Set(Ch(0), {1.0f, 0.0f, 1.0f, 0.0f});       // a fading channel keeps its ramp
    EXPECT_FLOAT_EQ(Ch(0).weight.rate, -2.2f);
    // 1 - 2.2 * 0.25 = 0.45. The same step again would give -0.1, which is cut to 0 and frees the
    // channel.
    Ch(0).Advance(0.25f);
    EXPECT_FLOAT_EQ(Ch(0).Weight(), 0.45f);
    EXPECT_EQ(Ch(0).time, 1.0f);
    EXPECT_NE(Ch(0).animation, nullptr);
    Ch(0).Advance(0.25f);                                   // the weight reaches 0: idle
    EXPECT_EQ(Ch(0).Weight(), 0.0f);
    EXPECT_EQ(Ch(0).animation, nullptr);
    EXPECT_FALSE(Ch(0).FadingOut());

    instance->PlayAnimByName("swing.aaf", kPlayOnce, 1);    // no blend-out: idle at once
    Ch(1).Advance(1.5f);
    EXPECT_EQ(Ch(1).animation, nullptr);
}

// Forward, 1.9 + 0.3 = 2.2 wraps to 0.2 and the key cursor goes back to 0, since it would
// otherwise point past the new time. Backward, 0.1 - 0.3 = -0.2 wraps to 1.8.
TEST_F(SkeletalAnim, LoopingForwardAndBackward) {
    instance->PlayAnimByName("twoSec.aaf", kPlayLooping, 0);
    Ch(0).time      = 1.9f;
    Ch(0).keyCursor = 1;
    Ch(0).Advance(0.3f);
    EXPECT_NEAR(Ch(0).time, 0.2f, 1e-6f);
    EXPECT_EQ(Ch(0).keyCursor, 0);
    Ch(0).reverse = 1;
    Ch(0).time    = 0.1f;
    Ch(0).Advance(0.3f);
    EXPECT_NEAR(Ch(0).time, 1.8f, 1e-6f);
    // A duration far below the step (from a damaged file) wraps at once.
    for (uint8_t reverse : {0, 1}) {
        Ch(0).reverse  = reverse;
        // Taking the duration off in a loop would not end here: in float, 0.5 - 1e-30 is still
        // 0.5. The wrap has to land within 0..duration in one go, in both directions.
        Ch(0).duration = 1e-30f;
        Ch(0).time     = 0.0f;
        Ch(0).Advance(0.5f);
        EXPECT_GE(Ch(0).time, 0.0f);
        EXPECT_LE(Ch(0).time, 1e-30f);
    }

    instance->PlayAnimByName("twoSec.aaf", kPlayStopAndHold, 1);
    Ch(1).Advance(3.0f);
    // Stop-and-hold pins the time at the duration and, unlike play-once, keeps the animation on
    // the channel.
    EXPECT_EQ(Ch(1).time, 2.0f);
    EXPECT_NE(Ch(1).animation, nullptr);
}

TEST_F(SkeletalAnim, ATimeLockHoldsTheTimeAndTheEventsBeyondIt) {
    instance->PlayAnimByName("twoSec.aaf", kPlayLooping, 0);
    // Thirty steps of 0.1 would run to 3 s and wrap; the lock stops the time at 1.0 instead. Since
    // a window leaves out its own end, an event exactly at the lock does not fire.
    Ch(0).timeLock = 1.0f;
    for (int i = 0; i < 30; ++i) updateModelInstances(0.1f);
    EXPECT_EQ(Ch(0).time, 1.0f);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"go"}));   // "hit" at 1.0 and beyond never fire
}

TEST_F(SkeletalAnim, DependenciesUnknownNamesAndChannelNumbers) {
    instance->PlayAnimByName("swing.aaf", kPlayLooping, 2);
    instance->PlayAnimByName("swing.aaf", kPlayLooping, 3);
    // A channel with dependsOn lives as long as the channel it names. Stopping 2 does not touch 3
    // at once; the next update finds 2 idle and stops it.
    Ch(3).dependsOn = 2;
    updateModelInstances(0.1f);
    EXPECT_NE(Ch(3).animation, nullptr);
    instance->StopChannel(2);
    updateModelInstances(0.1f);
    EXPECT_EQ(Ch(3).animation, nullptr);                    // the first update after 2 went idle

    instance->PlayAnimByName("swing.aaf", kPlayLooping, 4);
    instance->PlayAnimByName("nothing.aaf", kPlayLooping, 4);
    EXPECT_EQ(instance->GetChannelAnim(4), nullptr);        // an unknown name stops the channel
    instance->PlayAnimByName("", kPlayLooping, 5);
    EXPECT_EQ(instance->GetChannelAnim(5), nullptr);

    for (int channel : {-1, 10, 1000}) {                    // outside 0..9: nothing
        instance->PlayAnimByName("swing.aaf", kPlayLooping, channel);
        instance->StopChannel(channel);
        EXPECT_EQ(instance->GetChannelAnim(channel), nullptr);
        EXPECT_FALSE(instance->PlayAttachmentAnim(1, "swing.aaf", 0, channel, 1.0f));
    }

    // Playing the same animation again keeps its speed; another resets it.
    instance->PlayAnimByName("swing.aaf", kPlayLooping, 6);
    Ch(6).speed = 2.0f;
    // The new play mode is taken over although the animation is the same, while the speed set by
    // hand stays.
    instance->PlayAnimByName("swing.aaf", kPlayOnce, 6);
    EXPECT_EQ(Ch(6).speed, 2.0f);
    EXPECT_EQ(Ch(6).playMode, kPlayOnce);
    instance->PlayAnimByName("ax.aaf", kPlayLooping, 6);
    EXPECT_EQ(Ch(6).speed, 1.0f);
}

// ---------------------------------------------------------------- events

TEST_F(SkeletalAnim, EventWindows) {
    // An event fires when its time lies in [start, end) of the step. The steps here are [0, 0.5)
    // with go, [0.5, 1) with nothing, and [1, 2) with hit and late; land at 2 is left out.
    instance->PlayAnimByName("twoSec.aaf", kPlayOnce, 0);
    updateModelInstances(0.5f);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"go"}));   // time 0 fires in the first window
    instance->ClearQueuedCommands();
    updateModelInstances(0.5f);
    EXPECT_EQ(Queued(), (std::vector<std::string>{}));       // "hit" at 1.0 is the end of this window
    updateModelInstances(1.0f);
    EXPECT_EQ(Queued(), (std::vector<std::string>{"hit", "late"}));
    instance->ClearQueuedCommands();
    EXPECT_NE(instance->GetChannelAnim(0), nullptr);        // at the end, not past it
    updateModelInstances(0.1f);
    EXPECT_EQ(instance->GetChannelAnim(0), nullptr);        // played once
    EXPECT_TRUE(instance->queuedCommands.empty());
    // Cleared commands go back to their pool, so none may be counted as live here.
    EXPECT_EQ(modelPoolLive("CASQueueCmd"), 0u);
}

TEST_F(SkeletalAnim, TheEndOfAPlayOnceAnimationNeverFires) {
    instance->PlayAnimByName("twoSec.aaf", kPlayOnce, 0);
    // With a fade of up to a second the channel stays at time 2 for several updates. Its last
    // event sits exactly there and must not slip into one of those windows.
    CValueRamp::Set(Ch(0), {1.0f, 1.0f, 0.0f, 1.0f});       // keeps playing while it fades
    for (int i = 0; i < 40; ++i) updateModelInstances(0.1f);
    for (const std::string& word : Queued()) EXPECT_NE(word, "land");
}

// The set asks for a weight of 0.3, measured as the channel's share of the total: 1 / 1 alone, 1 /
// 2 beside an equal channel, 0.3 / (0.3 + 0.7) in the last case. That share equals the requirement
// and does not fire, so it has to be exceeded.
TEST_F(SkeletalAnim, WeightRequirement) {
    struct Case {
        const char* name;
        float       reqWeight;
        const char* other;        // a second channel, or null
        float       otherWeight;
        bool        fires;
    };
    const Case cases[] = {
        {"alone", 1.0f, nullptr, 0.0f, true},
        {"two of weight 1: 0.5 each", 1.0f, "req.aaf", 1.0f, true},
        {"0.3 next to 0.7", 0.3f, "plain.aaf", 0.7f, false},
    };
    for (const Case& c : cases) {
        CModelInstance one(getModel("rig.amf"), 0, nullptr);
        one.PlayAnimByName("req.aaf", kPlayLooping, 0);
        one.channels[0].weight.value = c.reqWeight;
        if (c.other != nullptr) {
            one.PlayAnimByName(c.other, kPlayLooping, 1);
            one.channels[1].weight.value = c.otherWeight;
        }
        updateModelInstances(0.1f);
        EXPECT_EQ(!one.queuedCommands.empty(), c.fires) << c.name;
        one.ClearQueuedCommands();
    }
}

TEST_F(SkeletalAnim, MoreThan32QueuedCommandsDropThemAll) {
    instance->PlayAnimByName("many.aaf", kPlayLooping, 0);
    updateModelInstances(0.315f);                           // 32 events
    EXPECT_EQ(instance->queuedCommands.size(), 32u);
    instance->ClearQueuedCommands();
    // Going to plain and back makes many start from 0 again, so that the next window covers all 33
    // events, up to 0.32.
    instance->PlayAnimByName("plain.aaf", kPlayLooping, 0);
    instance->PlayAnimByName("many.aaf", kPlayLooping, 0);
    updateModelInstances(0.325f);                           // the 33rd drops all 33
    EXPECT_TRUE(instance->queuedCommands.empty());

    // The queue takes commands again after the drop; the overflow empties it but does not close
    // it.
    instance->QueueCommand(std::string(80, 'x').c_str());   // cut to 59 characters
    EXPECT_EQ(std::strlen(instance->queuedCommands[0]->text), 59u);
    instance->ClearQueuedCommands();
}

TEST_F(SkeletalAnim, SimEventsOffKeepVisEvents) {
    CBaseObject owner;
    CModelInstance one(getModel("rig.amf"), 3, &owner);
    // All four events of mixed lie at time 0 and so fall in one window. The flag holds back both
    // kinds of sim event, the queued word and the console line, which leaves one of each for vis.
    one.simEvents = false;
    one.PlayAnimByName("mixed.aaf", kPlayLooping, 0);
    updateModelInstances(0.1f);
    ASSERT_EQ(one.queuedCommands.size(), 1u);
    EXPECT_STREQ(one.queuedCommands[0]->text, "visWord");
    const std::vector<script_test::Pending> lines = script_test::pendingLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "echo vis");
    EXPECT_EQ(consolePendingQueue()[0]->target, &owner);
    EXPECT_EQ(script_test::sym("C_BINDING"), "3");          // the binding slot is the instance's
    one.ClearQueuedCommands();
}

// ---------------------------------------------------------------- lockstep

// Owners with object ids, instances playing blended channels with events.
struct Crowd {
    // Declared before the instances so that it is destroyed after them: the instances hold plain
    // pointers to these owners.
    std::vector<std::unique_ptr<CBaseObject>>    owners;
    std::vector<std::unique_ptr<CModelInstance>> instances;

    explicit Crowd(int count) {
        for (int i = 0; i < count; ++i) {
            owners.push_back(std::make_unique<CBaseObject>());
            // Ids are spread so that their order differs from the order of registration: i = 26
            // gives 1062, i = 27 gives 102. 997 is prime and count is below it in the runs here,
            // so no id occurs twice.
            owners.back()->objectId = static_cast<uint16_t>(100 + (i * 37) % 997);
            instances.push_back(std::make_unique<CModelInstance>(getModel("rig.amf"), i % 4, owners.back().get()));
            CModelInstance& m = *instances.back();
            m.PlayAnimByName("swing.aaf", kPlayLooping, 0);
            m.PlayAnimByName("ay.aaf", kPlayLooping, 1);
            m.PlayAnimByName("chatter.aaf", kPlayLooping, 2);
            m.PlayAnimByName("twoSec.aaf", kPlayLooping, 3);
            // Speeds and weights vary with i so that the instances drift apart and a mix-up
            // between two of them shows. For i = 10 the swing speed is 0.6, ay's weight 0.28 and
            // chatter's speed 1.1.
            m.channels[0].speed = 0.5f + 0.01f * static_cast<float>(i);
            m.channels[1].weight.value = 0.25f + 0.01f * static_cast<float>(i % 7);
            m.channels[3].weight.value = 0.5f;
            m.channels[2].speed = 1.0f + 0.1f * static_cast<float>(i % 3);
        }
    }

    // Local pose, queued words and console lines of one tick.
    std::string Tick(std::vector<std::string>& lines) {
        std::string state;
        for (const auto& m : instances) {
            // The raw bytes of each matrix go into the string, so that runs are compared to the
            // last bit and not to a rounded text.
            for (const ModelNode& n : m->skeleton.nodes)
                state.append(reinterpret_cast<const char*>(n.local.m), sizeof(n.local.m));
            for (const CASQueueCmd* c : m->queuedCommands) state += c->text;
            // Emptied every tick, so that the state holds this tick's words alone and the queue
            // stays far from its limit of 32.
            m->ClearQueuedCommands();
        }
        // Lines for simulated owners, named by the owner's object id; the
        // client-local instances' lines have no target.
        for (const CPendingCmd* c : consolePendingQueue())
            if (c->IsLive() && c->target != nullptr)
                lines.push_back(std::string(c->text, c->length) + "@" + std::to_string(c->target->objectId));
        // Done after the lines have been collected, or they would be counted again next tick. It
        // also removes the lines without a target, which were passed over above.
        script_test::drainPending();
        return state;
    }
};

// Runs 1000 ticks of the same crowd and returns one state string per tick, with the console lines
// appended to lines. draw and extras add work that must not show in either result.
std::vector<std::string> runCrowd(bool draw, bool extras, std::vector<std::string>& lines) {
    // Client-local instances registered before the crowd: removing them
    // swaps crowd instances into their places.
    std::vector<std::unique_ptr<CModelInstance>> local;
    for (int i = 0; extras && i < 8; ++i) {
        local.push_back(std::make_unique<CModelInstance>(getModel("rig.amf"), 0, nullptr));
        local.back()->PlayAnimByName("chatter.aaf", kPlayLooping, 0);
    }
    Crowd crowd(50);
    std::vector<std::string> states;
    for (int tick = 0; tick < 1000; ++tick) {
        // Client-local instances come and go: the early ones leave first
        // (swapping crowd instances forward), later ones join and leave.
        if (extras && tick < 100 && tick % 10 == 5 && !local.empty()) local.erase(local.begin());
        // From tick 100 on, one joins every 7th tick and one leaves every 11th: 128 come and 81
        // go, so the registry keeps changing and 47 are left at the end.
        if (extras && tick >= 100 && tick % 7 == 0) {
            local.push_back(std::make_unique<CModelInstance>(getModel("rig.amf"), 0, nullptr));
            local.back()->PlayAnimByName("chatter.aaf", kPlayLooping, 0);
        }
        if (extras && tick >= 100 && tick % 11 == 0 && !local.empty()) local.erase(local.begin());
        updateModelInstances(1.0f / 30.0f);
        // Drawing comes between the update and the reading of the state, so that a pose or word
        // altered by Draw would appear in this same tick.
        if (draw)
            for (const auto& m : crowd.instances) m->model->Draw(nullptr, matIdentity(), m.get(), 0);
        for (const auto& m : local) m->ClearQueuedCommands();
        std::vector<std::string> tickLines;
        states.push_back(crowd.Tick(tickLines));
        for (std::string& l : tickLines) lines.push_back(std::move(l));
    }
    return states;
}

TEST_F(SkeletalAnim, OneThousandTicksOfFiftyInstancesAreTheSameEveryRun) {
    // Takes the fixture's instance out of the registry so that the first run holds the crowd
    // alone.
    instance.reset();
    // The count asked for below keeps the comparison from passing on empty lists. Chatter gives
    // two console lines a loop, so 50 instances over about 33 loops make some 3300.
    std::vector<std::string> linesA, linesB, linesC;
    const std::vector<std::string> a = runCrowd(false, false, linesA);
    const std::vector<std::string> b = runCrowd(true, false, linesB);
    const std::vector<std::string> c = runCrowd(false, true, linesC);
    ASSERT_EQ(a.size(), 1000u);
    EXPECT_TRUE(a == b) << "drawing changed the poses or queued words";
    EXPECT_TRUE(a == c) << "client-local instances changed the poses or queued words";
    // Console lines of the simulated owners: the same, in the same order,
    // whatever else the registry holds.
    EXPECT_GT(linesA.size(), 1000u);
    EXPECT_TRUE(linesA == linesB);
    EXPECT_TRUE(linesA == linesC);
}

// Three orders are set against the expected one: the higher id is registered first, channel 5 is
// started before channel 1, and yet the lines must come by owner id, then by channel number, then
// by event time.
TEST_F(SkeletalAnim, ConsoleEventsFollowTheOwnersObjectIds) {
    CBaseObject low, high;
    low.objectId  = 5;
    high.objectId = 9;
    script_test::mountScripts({{"data/animation/say.aaf", model_test::aaf("track Hand\nkey 0 0 0 0\nkey 1 0 0 0\n")},
                               {"data/animation/say.txt", "a 0 consoleCmdSim \"echo first\"\n"
                                                          "b 0.01 consoleCmdSim \"echo second\"\n"}});
    CModelInstance ofHigh(getModel("rig.amf"), 1, &high);   // registered first
    CModelInstance ofLow(getModel("rig.amf"), 2, &low);
    ofHigh.PlayAnimByName("say.aaf", kPlayLooping, 0);
    ofLow.PlayAnimByName("say.aaf", kPlayLooping, 5);
    ofLow.PlayAnimByName("say.aaf", kPlayLooping, 1);
    // The window [0, 0.1) covers both events, at 0 and 0.01, so each of the three channels gives
    // two lines in this single update.
    updateModelInstances(0.1f);
    std::vector<std::pair<std::string, CBaseObject*>> got;
    // The text is taken with its length rather than up to a terminator, and entries that are no
    // longer live are passed over.
    for (const CPendingCmd* c : consolePendingQueue())
        if (c->IsLive()) got.push_back({std::string(c->text, c->length), c->target});
    const std::vector<std::pair<std::string, CBaseObject*>> expected = {
        {"echo first", &low}, {"echo second", &low},        // channel 1
        {"echo first", &low}, {"echo second", &low},        // channel 5
        {"echo first", &high}, {"echo second", &high},
    };
    EXPECT_EQ(got, expected);
}

}  // namespace
