// The C library's maths names as the dynamic linker resolves them for a
// shared library loaded into the program (the physics library): they must be
// the program's own definitions, computing exactly the engine routines of the
// maths golden table, not the C library's.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMathLib.h"

namespace {

// Golden lines by function name: inputs and results as float bits (a NaN
// result as the canonical NaN, so results are compared by their canonical
// bits).
struct GoldenLine {
    std::vector<uint32_t> in;
    std::vector<uint32_t> out;
};

std::map<std::string, std::vector<GoldenLine>> readGolden() {
    std::map<std::string, std::vector<GoldenLine>> table;
    std::ifstream file(std::string(QUORVEL_FIXTURE_DIR) + "/maths/golden.txt");
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string name, word;
        words >> name;
        GoldenLine g;
        bool results = false;
        while (words >> word) {
            if (word == ":")
                results = true;
            else
                (results ? g.out : g.in).push_back(static_cast<uint32_t>(std::strtoul(word.c_str(), nullptr, 16)));
        }
        table[name].push_back(g);
    }
    return table;
}

using Unary   = float (*)(float);
using Binary  = float (*)(float, float);
using SinCos  = void (*)(float, float*, float*);

// The name as any shared library of the process sees it.
void* resolved(const char* name) {
    return dlsym(RTLD_DEFAULT, name);
}

// The C library's own definition of the name.
void* libraryOwn(const char* name) {
    static void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_LOCAL);
    return libm != nullptr ? dlsym(libm, name) : nullptr;
}

}  // namespace

TEST(MathLibCNames, ResolveToTheProgramNotTheCLibrary) {
    for (const char* name : {"sinf", "cosf", "sincosf", "acosf", "asinf", "atan2f", "powf"}) {
        SCOPED_TRACE(name);
        void* own = resolved(name);
        ASSERT_NE(own, nullptr);
        ASSERT_NE(libraryOwn(name), nullptr);
        EXPECT_NE(own, libraryOwn(name));
        Dl_info info{}, program{};
        ASSERT_NE(dladdr(own, &info), 0);
        ASSERT_NE(dladdr(reinterpret_cast<void*>(&mSin), &program), 0);
        EXPECT_EQ(info.dli_fbase, program.dli_fbase) << "defined in " << info.dli_fname;
    }
}

TEST(MathLibCNames, ComputeTheGoldenTableBitForBit) {
    const auto golden = readGolden();
    struct UnaryCase {
        const char* cName;
        const char* goldenName;
    };
    for (const UnaryCase& c : {UnaryCase{"sinf", "sin"}, UnaryCase{"cosf", "cos"}, UnaryCase{"acosf", "acos"},
                               UnaryCase{"asinf", "asin"}}) {
        SCOPED_TRACE(c.cName);
        const auto fn = reinterpret_cast<Unary>(resolved(c.cName));
        ASSERT_NE(fn, nullptr);
        ASSERT_GT(golden.count(c.goldenName), 0u);
        for (const GoldenLine& g : golden.at(c.goldenName))
            ASSERT_EQ(canonicalFloatBits(fn(floatFromBits(g.in[0]))), g.out[0]) << std::hex << g.in[0];
    }
    for (const UnaryCase& c : {UnaryCase{"atan2f", "atan2"}, UnaryCase{"powf", "pow"}}) {
        SCOPED_TRACE(c.cName);
        const auto fn = reinterpret_cast<Binary>(resolved(c.cName));
        ASSERT_NE(fn, nullptr);
        ASSERT_GT(golden.count(c.goldenName), 0u);
        for (const GoldenLine& g : golden.at(c.goldenName))
            ASSERT_EQ(canonicalFloatBits(fn(floatFromBits(g.in[0]), floatFromBits(g.in[1]))), g.out[0])
                << std::hex << g.in[0] << " " << g.in[1];
    }

    // The merged form gives exactly the separate sine and cosine.
    const auto sincos = reinterpret_cast<SinCos>(resolved("sincosf"));
    ASSERT_NE(sincos, nullptr);
    const auto& sines   = golden.at("sin");
    const auto& cosines = golden.at("cos");
    ASSERT_EQ(sines.size(), cosines.size());
    for (size_t i = 0; i < sines.size(); ++i) {
        float s = 0.0f, c = 0.0f;
        sincos(floatFromBits(sines[i].in[0]), &s, &c);
        ASSERT_EQ(canonicalFloatBits(s), sines[i].out[0]) << std::hex << sines[i].in[0];
        ASSERT_EQ(floatBits(c), floatBits(mCos(floatFromBits(sines[i].in[0])))) << std::hex << sines[i].in[0];
    }
    for (const GoldenLine& g : cosines) {
        float s = 0.0f, c = 0.0f;
        sincos(floatFromBits(g.in[0]), &s, &c);
        ASSERT_EQ(canonicalFloatBits(c), g.out[0]) << std::hex << g.in[0];
    }
}
