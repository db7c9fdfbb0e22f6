#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMathGolden.h"

// Every maths result must stay bit-identical across builds: the stored table
// is recomputed here and compared line by line. A deliberate change of a
// maths routine is followed by regenerating the table with the mathsGolden
// program and reviewing the diff.
TEST(MathsGolden, StoredTableMatchesBitForBit) {
    const std::string path = std::string(QUORVEL_FIXTURE_DIR) + "/maths/golden.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in.is_open()) << "missing " << path;
    std::vector<std::string> stored;
    for (std::string line; std::getline(in, line);)
        stored.push_back(line);

    const std::vector<std::string> computed = mathsGoldenLines();
    ASSERT_GT(computed.size(), 1000u);
    int reported = 0;
    const size_t common = std::min(stored.size(), computed.size());
    for (size_t i = 0; i < common && reported < 20; ++i) {
        if (stored[i] != computed[i]) {
            ADD_FAILURE() << "golden.txt line " << i + 1 << "\n  stored:   " << stored[i]
                          << "\n  computed: " << computed[i];
            ++reported;
        }
    }
    EXPECT_EQ(stored.size(), computed.size()) << "the table gained or lost lines";
}
