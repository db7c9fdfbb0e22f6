#pragma once
// Models and animations for tests, made with the project's own writers from
// text descriptions (the formats of tavoModelFile.h). A fixture folder may
// hold descriptions: a member "X.amfdesc" becomes the generated model
// "X.amf", "X.aafdesc" the generated animation "X.aaf".

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoModelFile.h"
#include "TavoEngine/gfx/tavoParticleSpawn.h"
#include "tests/support/testPacks.h"
#include "tests/support/particleFixtures.h"

namespace model_test {

// The shipped animations `names` (from data/modelSrc/animation/) as members
// to generate: each description, and its animation set when it has one.
template <typename Names>
inline void addShippedAnimations(test_packs::Members& members, const Names& names) {
    for (const char* name : names) {
        const std::string source = std::string("data/modelSrc/animation/") + name;
        members.push_back({std::string("data/animation/") + name + ".aafdesc",
                           test_packs::sourceText(source + ".aafdesc")});
        const std::string set = test_packs::sourceText(source + ".txt");
        if (!set.empty())
            members.push_back({std::string("data/animation/") + name + ".txt", set});
    }
}

// Lets go of every loaded model, animation and material and of the
// particle spawns a test made, so the next test loads afresh.
inline void resetModelCaches() {
    useTestParticleRecords();
    modelCacheResetForTest();
    animationCacheResetForTest();
    clearMaterialCache();
}

// A model file of one object and one mesh whose chunks the caller writes
// (the closing "END" is added). `skeletonNodes` 0 gives no skeleton, 1 a
// root "Root", 2 also a child "Bone" under it at (0, 0, 2).
inline std::vector<uint8_t> oneMeshModel(const std::function<void(CByteWriter&)>& chunks,
                                         int skeletonNodes = 0) {
    CByteWriter w;
    w.Str("hdr");
    w.I32(1);
    w.Str("obj");
    if (skeletonNodes > 0) {
        w.Str("SKELETON_C");
        w.I32(1);
        w.Str("Root");
        w.Mat(matIdentity());
        w.I32(skeletonNodes > 1 ? 1 : 0);
        if (skeletonNodes > 1) {
            w.Str("Bone");
            w.Str("Root");
            w.Mat(matTranslation({0.0f, 0.0f, 2.0f}));
        }
        w.Str("");
        w.Str("");
    } else {
        w.Str("none");
    }
    w.I32(1);
    chunks(w);
    w.Str("END");
    return w.bytes;
}

inline std::string amf(const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(amfWriteFromText(description, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

inline std::string aaf(const std::string& description) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(aafWriteFromText(description, bytes, error)) << error;
    return std::string(bytes.begin(), bytes.end());
}

inline bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Descriptions replaced by what they describe.
inline void generate(test_packs::Members& members) {
    for (auto& member : members) {
        if (endsWith(member.first, ".amfdesc")) {
            member.first.resize(member.first.size() - 4);
            member.second = amf(member.second);
        } else if (endsWith(member.first, ".aafdesc")) {
            member.first.resize(member.first.size() - 4);
            member.second = aaf(member.second);
        }
    }
}

}  // namespace model_test
