#pragma once
// Models and animations for tests, made with the project's own writers from
// text descriptions (the formats of tavoModelFile.h). A fixture folder may
// hold descriptions: a member "X.amfdesc" becomes the generated model
// "X.amf", "X.aafdesc" the generated animation "X.aaf".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/gfx/tavoModelFile.h"
#include "tests/support/testPacks.h"

namespace model_test {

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
