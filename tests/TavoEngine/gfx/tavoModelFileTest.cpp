// The ".amf" and ".aaf" readers against damaged files, the writers against
// their readers, and the models the build writes into the game's packs.
#include "TavoEngine/gfx/tavoModelFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "tests/support/modelFixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Three nodes in a chain, numbered 0 to 2 in the order written, with one rigid box and one box
// that lists all three as bones. The tests for damage cut and alter the bytes made from this text.
const char* const kRig =
    "node Root\n"
    "node Arm Root 1 0 0\n"
    "node Hand Arm 0 1 0\n"
    "box Root 1 1 1 material mat_Rig\n"
    "box Hand 0.2 0.2 0.2 bones Root Arm Hand\n";

// A key is a time and a position, optionally followed by two axes of three numbers. Hand comes
// last with two keys, which is what the test of a cut file relies on when it expects "key count
// 2".
const char* const kWave =
    "track Arm\nkey 0 1 0 0\nkey 0.5 2 0 0 0 1 0 -1 0 0\nkey 1 1 0 0\n"
    "track Hand\nkey 0 0 1 0\nkey 1 0 2 0\n";

// Uses EXPECT because ASSERT cannot leave a function that returns a value. When the text is
// refused the test is marked as failed but goes on with whatever bytes were written.
Bytes amf(const std::string& text) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(amfWriteFromText(text, out, error)) << error;
    return out;
}

Bytes aaf(const std::string& text) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(aafWriteFromText(text, out, error)) << error;
    return out;
}

// The model is thrown away; callers want the verdict and the message.
bool readsModel(const Bytes& b, std::string& error) {
    CModel m;
    return amfRead(b.data(), b.size(), m, error);
}

bool readsAnimation(const Bytes& b, std::string& error) {
    CAnimation a;
    return aafRead(b.data(), b.size(), a, error);
}

// A model of one object and one mesh whose chunks the case writes; with a
// skeleton of one node.
Bytes oneMesh(const std::function<void(CByteWriter&)>& chunks, bool skeleton = false) {
    return model_test::oneMeshModel(chunks, skeleton ? 1 : 0);
}

// Writes one face group. The triangle count is passed apart from the indices, so a case can
// announce more triangles than it supplies, or a negative number. Sound data has three indices for
// each triangle.
void faces(CByteWriter& w, std::initializer_list<uint16_t> indices, int triangles) {
    w.Str("FACEGROUPS");
    w.I32(1);
    w.Str("FACES");
    w.I32(triangles);
    for (uint16_t i : indices) w.U16(i);
}

// Flag 0x1 gives vertices of a position alone, three floats each. All are 0, since the cases using
// this look at counts and index ranges and not at shape.
void vertices(CByteWriter& w, int count) {
    w.Str("P_VERTS");
    w.I32(count);
    w.I32(0);
    w.I32(0x1);
    for (int i = 0; i < count * 3; ++i) w.F32(0.0f);
}

// Text goes through the writer and back through the reader, and the result must match the
// description. After that come texts that the writers themselves have to refuse.
TEST(ModelFiles, WritersAndReadersAgree) {
    CModel model;
    std::string error;
    const Bytes bytes = amf(kRig);
    ASSERT_TRUE(amfRead(bytes.data(), bytes.size(), model, error)) << error;
    EXPECT_EQ(model.NodeCount(), 3);
    EXPECT_EQ(model.skeleton->hashes[2], nameHash("Hand"));
    EXPECT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.meshes[1]->boneRefCount, 3);
    EXPECT_EQ(amf(kRig), bytes);                            // the same bytes every time

    CAnimation wave;
    const Bytes animation = aaf(kWave);
    ASSERT_TRUE(aafRead(animation.data(), animation.size(), wave, error)) << error;
    ASSERT_EQ(wave.TrackCount(), 2);
    EXPECT_EQ(wave.duration, 1.0f);
    const CAnimTrack* arm = wave.FindTrack(nameHash("Arm"));
    ASSERT_NE(arm, nullptr);
    ASSERT_EQ(arm->KeyCount(), 3);
    // Keys are stored as nine floats: position, X axis and one more axis. Key 1 therefore starts
    // at poses[9], and offset 4 is the y of its X axis, the 1 in "0.5 2 0 0 0 1 0".
    EXPECT_EQ(arm->times[1], 0.5f);
    EXPECT_EQ(arm->poses[9 + 0], 2.0f);                     // key 1: position x
    EXPECT_EQ(arm->poses[9 + 4], 1.0f);                     // key 1: X axis y
    EXPECT_TRUE(wave.uniqueTracks);
    // Passing a place as the second argument must not change the answer. Hand really is track 1,
    // so both calls return the same track.
    EXPECT_EQ(wave.FindTrack(nameHash("Hand"), 1), wave.FindTrack(nameHash("Hand")));

    CAnimation twice;                                       // a node with two tracks: the first holds
    const Bytes doubled = aaf("track Arm\nkey 0 1 0 0\ntrack Arm\nkey 0 2 0 0\n");
    ASSERT_TRUE(aafRead(doubled.data(), doubled.size(), twice, error)) << error;
    EXPECT_FALSE(twice.uniqueTracks);
    // Track 1 is also called Arm and has x 2, yet the first one, with x 1, is returned. A lookup
    // that trusted the place would let a second track for one node win.
    EXPECT_EQ(twice.FindTrack(nameHash("Arm"), 1)->poses[0], 1.0f);

    struct Bad {
        const char* name;
        bool        animation;
        const char* text;
    };
    // The cases sit close to what is allowed. "bind 1" needs a second bone, since bones count from
    // 0; "bind 0.5" falls between two bones that do exist; the short key has a time but just two
    // of its three position numbers.
    const Bad bad[] = {
        {"unknown statement", false, "sphere 1 2 3\n"},
        {"box without sizes", false, "box Root 1\n"},
        {"a bad number", false, "box - 1 x 1\n"},
        {"an unknown option", false, "box - 1 1 1 shiny\n"},
        {"a colour above 255", false, "box - 1 1 1 color 0 300 0\n"},
        {"a tile size of 0", false, "box - 1 1 1 tile 0\n"},
        {"a negative tile size", false, "box - 1 1 1 tile -2\n"},
        {"a bone that is not a node", false, "node Root\nbox - 1 1 1 bones Root Tail\n"},
        {"bound beyond its bones", false, "node Root\nbox - 1 1 1 bind 1 bones Root\n"},
        {"a fractional bind", false, "node Root\nnode B Root\nbox - 1 1 1 bind 0.5 bones Root B\n"},
        {"key before a track", true, "key 0 0 0 0\n"},
        {"short key", true, "track A\nkey 0 1 2\n"},
    };
    for (const Bad& b : bad) {
        Bytes out;
        const bool ok = b.animation ? aafWriteFromText(b.text, out, error) : amfWriteFromText(b.text, out, error);
        EXPECT_FALSE(ok) << b.name;
    }
    std::string bones = "node N\nbox - 1 1 1 bones";
    // The bone named is a real node and may be repeated, so the count of 33, one over the limit,
    // is the sole reason to refuse.
    for (int i = 0; i < 33; ++i) bones += " N";
    Bytes out;
    EXPECT_FALSE(amfWriteFromText(bones, out, error));
}

// What drawing needs from a description: every vertex's normal, colour and
// texture coordinates, a top face with a material of its own, and the bone
// a vertex follows in its indices.
TEST(ModelFiles, TheWriterLaysOutWhatDrawingReads) {
    // Each case is checked twice: on the raw bytes of the vertex chunk, whose layout drawing
    // depends on, and on the model the reader makes from them.
    struct Case {
        const char* name;
        const char* text;
        size_t      mesh;
        uint32_t    flags;           // attribute flags of P_VERTS
        size_t      groups;
        uint8_t     colour[4];
        uint8_t     bone;            // first index of every vertex (with bones)
        float       uvMax[2];        // the largest texture coordinates of the top face
    };
    // Flags 0x0F cover what every box carries; a box with bones adds 0x800 for the indices. The
    // box bound to its second bone expects index 1, a place in its own bone list.
    const Case cases[] = {
        {"plain white box", "box - 1 1 1\n", 0, 0x0F, 1, {255, 255, 255, 255}, 0, {1.0f, 1.0f}},
        {"coloured, top face apart", "box - 1 1 1 color 10 20 30 top mat_Roof material mat_Wall\n", 0, 0x0F, 2,
         {10, 20, 30, 255}, 0, {1.0f, 1.0f}},
        {"translucent colour", "box - 1 1 1 color 1 2 3 128\n", 0, 0x0F, 1, {1, 2, 3, 128}, 0, {1.0f, 1.0f}},
        {"bound to its second bone", "node Root\nnode Arm Root 0 0 1\nbox - 1 1 1 bind 1 bones Root Arm\n", 0,
         0x80F, 1, {255, 255, 255, 255}, 1, {1.0f, 1.0f}},
        // 96 x 64 units repeating every 16: 6 and 4 repeats across the top.
        {"tiled every 16 units", "box - 48 32 1 tile 16\n", 0, 0x0F, 1, {255, 255, 255, 255}, 0, {6.0f, 4.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = amf(c.text);
        // The P_VERTS chunk: tag, count, unused, flags, then the vertices.
        const char tag[] = "P_VERTS";
        // The size of the tag includes its closing zero, so the search matches the whole string as
        // it is stored, and p lands on the first byte after it.
        auto at = std::search(bytes.begin(), bytes.end(), tag, tag + sizeof tag);
        ASSERT_NE(at, bytes.end());
        const size_t p = static_cast<size_t>(at - bytes.begin()) + sizeof tag;
        uint32_t count = 0, flags = 0;
        // Strings of any length come before the numbers, so these may sit at odd addresses;
        // copying avoids reading them through a misaligned pointer.
        std::memcpy(&count, &bytes[p], 4);
        std::memcpy(&flags, &bytes[p + 8], 4);
        // 6 faces x 4 corners. Neighbouring faces do not share corners, because each face needs
        // its own normal.
        EXPECT_EQ(count, 24u);
        EXPECT_EQ(flags, c.flags);
        const uint32_t stride = amfVertexStride(flags);
        for (uint32_t v = 0; v < count; ++v) {
            // The 12 bytes skipped are the count, the unused number and the flags. Within a vertex
            // the position takes bytes 0 to 11, the normal 12 to 23 and the colour 24 to 27; bone
            // indices follow at 28 if present.
            const size_t vertex = p + 12 + v * stride;
            float normal[3];
            std::memcpy(normal, &bytes[vertex + 12], sizeof normal);
            EXPECT_FLOAT_EQ(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2], 1.0f) << v;
            for (int k = 0; k < 4; ++k) EXPECT_EQ(bytes[vertex + 24 + k], c.colour[k]) << v;
            if ((flags & 0x800) != 0) {
                EXPECT_EQ(bytes[vertex + 28], c.bone) << v;
            }
            float uv[2];
            // Texture coordinates are the last 8 bytes of a vertex. Counting from the end works
            // both with and without bone indices in between.
            std::memcpy(uv, &bytes[vertex + stride - 8], sizeof uv);
            // The top face is written first, so its corners are vertices 0 to 3, and each
            // coordinate is either 0 or the full number of repeats.
            if (v < 4) {   // the top face
                EXPECT_TRUE(uv[0] == 0.0f || uv[0] == c.uvMax[0]) << v << ": " << uv[0];
                EXPECT_TRUE(uv[1] == 0.0f || uv[1] == c.uvMax[1]) << v << ": " << uv[1];
            }
        }
        CModel model;
        std::string error;
        ASSERT_TRUE(amfRead(bytes.data(), bytes.size(), model, error)) << error;
        ASSERT_EQ(model.meshes[c.mesh]->subsets.size(), c.groups);
        if (c.groups == 2) {
            EXPECT_EQ(model.meshes[c.mesh]->subsets[0].indexCount, 30u);
            EXPECT_EQ(model.meshes[c.mesh]->subsets[1].indexCount, 6u);
        }
    }
}

// Every damaged file has to be refused with a message that names the cause. Checking the text
// matters: a file refused for some other reason would leave the intended check untested.
TEST(ModelFiles, DamagedModelsAreRefused) {
    struct Case {
        const char* name;
        Bytes       bytes;
        const char* message;   // a part of the refusal
    };
    const Bytes good = amf(kRig);
    // Where the cut falls decides which check trips, so this case expects no particular words; an
    // empty string is found in any message.
    Bytes truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
    Bytes noTerminator = {'h', 'd', 'r'};
    CByteWriter manyObjects;
    manyObjects.Str("hdr");
    // The file ends right after this count, so the reader has to hold it against the bytes that
    // remain before relying on it.
    manyObjects.I32(0x7FFFFFFF);
    CByteWriter longName;
    longName.Str(std::string(256, 'a'));
    const std::vector<Case> cases = {
        {"empty", {}, "string without terminator"},
        {"half a file", truncated, ""},
        {"header without terminator", noTerminator, "terminator"},
        {"object count beyond the data", manyObjects.bytes, "object count"},
        {"a 256-byte string", longName.bytes, "longer than 255"},
        {"a 128-byte material name", oneMesh([](CByteWriter& w) {
             // 128 characters pass the general limit of 255 for strings, so this reaches the
             // tighter limit of 127 for material names.
             w.Str("FACEGROUPS");
             w.I32(1);
             w.Str("MATERIAL");
             w.Str(std::string(128, 'm'));
             w.Str("FACES");
             w.I32(0);
         }),
         "longer than 127"},
        {"33 bone references", oneMesh([](CByteWriter& w) {
             // All 33 references are to node 0, which exists, so the count alone is at fault.
             w.Str("BONEREFS");
             w.U8(33);
             for (int i = 0; i < 33; ++i) w.U8(0);
         }, true),
         "more than 32"},
        {"a bone reference at the node count", oneMesh([](CByteWriter& w) {
             // The skeleton has one node, numbered 0, so reference 1 is the first value out of
             // range.
             w.Str("BONEREFS");
             w.U8(1);
             w.U8(1);
         }, true),
         "bone reference 1"},
        {"bone references without a skeleton", oneMesh([](CByteWriter& w) {
             // With no skeleton there are no nodes, and even reference 0 points at nothing.
             w.Str("BONEREFS");
             w.U8(1);
             w.U8(0);
         }),
         "bone reference 0"},
        {"FACES_T indices beyond 3t", oneMesh([](CByteWriter& w) {
             // The numbers after FACES_T are the triangle count, one that is 0 here, and the index
             // count. One triangle allows 3 indices and 4 are given, all of them present and in
             // range.
             vertices(w, 3);
             w.Str("FACEGROUPS");
             w.I32(1);
             w.Str("FACES_T");
             w.I32(1);
             w.I32(0);
             w.I32(4);
             for (int i = 0; i < 4; ++i) w.U16(0);
         }),
         "FACES_T"},
        {"a vertex index at the vertex count", oneMesh([](CByteWriter& w) {
             // Three vertices are numbered 0 to 2, so 3 is the first index past the end.
             vertices(w, 3);
             faces(w, {0, 1, 3}, 1);
         }),
         "vertex index 3"},
        {"faces before their vertices, out of range", oneMesh([](CByteWriter& w) {
             // When these faces are read the vertex count is not known yet, so a range check made
             // on the spot would have nothing to compare with. The refusal depends on a check once
             // both chunks are in.
             faces(w, {0, 1, 9}, 1);
             vertices(w, 3);
         }),
         "vertex index 9"},
        {"vertex count beyond the data", oneMesh([](CByteWriter& w) {
             w.Str("P_VERTS");
             w.I32(1000000);
             w.I32(0);
             w.I32(0xFFF);
         }),
         "vertex count"},
        {"triangle count beyond the data", oneMesh([](CByteWriter& w) { faces(w, {}, 0x10000000); }),
         "triangle count"},
        {"negative triangle count", oneMesh([](CByteWriter& w) { faces(w, {}, -1); }), "negative"},
        {"huge FACES_T", oneMesh([](CByteWriter& w) {
             // Three times 0x7FFFFFFF does not fit in 32 bits, so this count has to be turned down
             // before it is multiplied in that width.
             w.Str("FACEGROUPS");
             w.I32(1);
             w.Str("FACES_T");
             w.I32(0x7FFFFFFF);
         }),
         "too many triangles"},
        {"skin weight count beyond the data", oneMesh([](CByteWriter& w) {
             // The 80 bytes that follow mean some data is there, though far less than the count
             // announces.
             w.Str("SKINWEIGHTGROUPS");
             w.I32(1);
             w.Str("Root");
             w.I32(0x40000000);
             for (int i = 0; i < 80; ++i) w.U8(0);
         }, true),
         "skin weight count"},
        {"shadow records beyond the data", oneMesh([](CByteWriter& w) {
             w.Str("SHADOW_GEOMETRY_SKINNED");
             w.I32(1000);
         }),
         "shadow record"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readsModel(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
    // Within the limits: 32 references below the node count, "FACES_T" of exactly 3t.
    std::string error;
    EXPECT_TRUE(readsModel(oneMesh([](CByteWriter& w) {
        w.Str("BONEREFS");
        w.U8(32);
        for (int i = 0; i < 32; ++i) w.U8(0);
        // One vertex is enough, since all three indices are 0. This and the 32 references sit
        // exactly on their limits, so a check that is too strict by one fails here.
        vertices(w, 1);
        w.Str("FACEGROUPS");
        w.I32(1);
        w.Str("FACES_T");
        w.I32(1);
        w.I32(0);
        w.I32(3);
        for (int i = 0; i < 3; ++i) w.U16(0);
    }, true), error)) << error;
}

TEST(ModelFiles, DamagedAnimationsAreRefused) {
    // Written out by hand to show the layout: after the header come the track count, then a name
    // and a key count, then keys of one time and nine floats, 40 bytes each.
    CByteWriter backwards;
    backwards.Str("hdr");
    backwards.I32(0);
    backwards.Str("");
    backwards.I32(1);
    backwards.Str("Arm");
    backwards.I32(2);
    // Both keys are complete, so the falling times, 1.0 and then 0.5, are the sole fault.
    for (float t : {1.0f, 0.5f}) {
        backwards.F32(t);
        for (int i = 0; i < 9; ++i) backwards.F32(0.0f);
    }
    CByteWriter manyKeys;
    manyKeys.Str("hdr");
    manyKeys.I32(0);
    manyKeys.Str("");
    manyKeys.I32(1);
    manyKeys.Str("Arm");
    manyKeys.I32(0x7FFFFFFF);
    CByteWriter manyTracks;
    manyTracks.Str("hdr");
    manyTracks.I32(0);
    manyTracks.Str("");
    manyTracks.I32(-5);
    // For the last case 3 bytes are cut off the end, which leaves 77 of the 80 that Hand's two
    // keys need. The message shows that the count is held against the data before the keys are
    // read.
    const Bytes good = aaf(kWave);
    struct Case {
        const char* name;
        Bytes       bytes;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"empty", {}, "terminator"},
        {"key times going backwards", backwards.bytes, "backwards"},
        {"key count beyond the data", manyKeys.bytes, "key count"},
        {"negative track count", manyTracks.bytes, "negative"},
        {"cut in a key", Bytes(good.begin(), good.end() - 3), "key count 2 exceeds the data"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(readsAnimation(c.bytes, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
    }
}

// Random damage to generated files: every result is either a clean
// refusal or a model and animation that can be instanced and played.
TEST(ModelFiles, RandomMutationsNeverCrash) {
    const Bytes model = amf(kRig);
    const Bytes animation = aaf(kWave);
    // The seed is fixed and the generator's sequence is set by the standard, so a failing round
    // comes back on the next run.
    std::mt19937 random(12345);
    int refusedModels = 0, refusedAnimations = 0;
    for (int round = 0; round < 3000; ++round) {
        for (bool isModel : {true, false}) {
            Bytes b = isModel ? model : animation;
            const int edits = 1 + static_cast<int>(random() % 4);
            for (int e = 0; e < edits; ++e) {
                const size_t at = random() % b.size();
                // Four kinds of damage: a byte replaced, one bit flipped, the file cut at that
                // place, or a byte pushed in that shifts all the rest.
                switch (random() % 4) {
                case 0: b[at] = static_cast<uint8_t>(random()); break;
                case 1: b[at] ^= static_cast<uint8_t>(1u << (random() % 8)); break;
                case 2: b.resize(at); break;
                default: b.insert(b.begin() + static_cast<long>(at), static_cast<uint8_t>(random())); break;
                }
                // A cut at position 0 leaves nothing, and the next edit would divide by a size of
                // 0. This break leaves the loop over edits, and the empty file is still read.
                if (b.empty()) break;
            }
            std::string error;
            if (isModel) {
                CModel m;
                if (!amfRead(b.data(), b.size(), m, error)) {
                    ++refusedModels;
                    EXPECT_FALSE(error.empty());
                    continue;
                }
                if (!m.HasSkeleton()) continue;
                CModelInstance instance(&m, 0, nullptr);
                // Goes through the bone references of a model the reader accepted. The loop after
                // it checks them against the node count directly, because a read just past the end
                // need not crash.
                instance.UpdateSkinning();
                for (const auto& mesh : m.meshes)
                    for (int i = 0; i < mesh->boneRefCount; ++i) ASSERT_LT(mesh->boneRefs[i], m.NodeCount());
            } else {
                // Declared ahead of the instance that plays it, so the instance is destroyed first
                // and never holds a pointer to an animation that is gone.
                CAnimation a;
                if (!aafRead(b.data(), b.size(), a, error)) {
                    ++refusedAnimations;
                    continue;
                }
                CModel m;
                // The model here is the undamaged one, so a failure points at the animation.
                ASSERT_TRUE(amfRead(model.data(), model.size(), m, error));
                CModelInstance instance(&m, 0, nullptr);
                instance.PlayAnim(&a, kPlayLooping, 0);
                instance.PlayAnim(&a, kPlayOnce, 1);
                // Four steps of 0.3 make 1.2 seconds, past the 1.0 of the original wave, so an
                // animation that kept its length both wraps around and runs out.
                for (int tick = 0; tick < 4; ++tick) instance.Update(0.3f);
            }
        }
    }
    // Guards the test itself: if the edits hardly ever led to a refusal, the rounds would say
    // little about damaged files.
    EXPECT_GT(refusedModels, 100);
    EXPECT_GT(refusedAnimations, 100);
}

// The build writes the game's models from data/modelSrc into varn.tpk.
TEST(ModelFiles, TheGamesModelsAreInItsPack) {
    const std::string pack = std::string(QUORVEL_BINARY_DIR) + "/varn.tpk";
    ASSERT_TRUE(std::filesystem::exists(pack)) << pack << " is missing: build pack_varn";
    // Packs left by other tests go first, and the caches are emptied after mounting, so the models
    // below are read from this pack and not taken from memory.
    unmountAllPacks();
    ASSERT_TRUE(mountPack(pack.c_str())) << lastFileError();
    modelCacheResetForTest();
    animationCacheResetForTest();
    CModel* walker = getModel("units/walker.amf");
    ASSERT_NE(walker, nullptr);
    EXPECT_EQ(walker->NodeCount(), 8);
    ASSERT_NE(getModel("props/crate.amf"), nullptr);
    CAnimation* walk = getAnimation("units/walk.aaf");
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->set, nullptr);
    EXPECT_EQ(walk->set->events[CAnimSet::kQueueSim].size(), 2u);
    CAnimation* idle = getAnimation("units/idle.aaf");      // the walk's tracks through "srcAnim"
    ASSERT_NE(idle, nullptr);
    // Compares pointers: idle shares the very walk animation fetched above, through the cache, and
    // not a second copy of it.
    EXPECT_EQ(idle->source, walk);
    CModelInstance instance(walker, 0, nullptr);
    instance.PlayAnim(walk, kPlayLooping, 0);
    // 60 ticks of 1/30 make 2 seconds. No instance is passed in; the call reaches the one
    // constructed above. The two events come out twice in that time, in the order left, right.
    for (int tick = 0; tick < 60; ++tick) updateModelInstances(1.0f / 30.0f);
    std::vector<std::string> words;
    // The words are copied into strings here, so the comparison does not depend on the queued
    // commands, which are cleared afterwards.
    for (const CASQueueCmd* c : instance.queuedCommands) words.push_back(c->text);
    EXPECT_EQ(words, (std::vector<std::string>{"footL", "footR", "footL", "footR"}));
    instance.ClearQueuedCommands();
    modelCacheResetForTest();
    animationCacheResetForTest();
    unmountAllPacks();
}

}  // namespace
