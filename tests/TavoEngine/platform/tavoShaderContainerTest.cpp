/*
 * Checks that a shader kind and its source survive the way into container bytes and back, that
 * damaged bytes are refused with a message and an untouched result, and that the renderer makes a
 * shader only from a container of the matching kind. The first two tests work on byte strings
 * alone. The last one starts the renderer's null back end, feeds it containers from the same
 * writer, and shuts it down once the handles have been tried.
 */
#include "TavoEngine/platform/tavoShaderContainer.h"

#include <gtest/gtest.h>

#include <string>

#include "TavoEngine/platform/tavoRenderer.h"

namespace {

const char* const kSource = "#version 330 core\nin vec3 a_position;\nvoid main() { gl_Position = vec4(a_position, 1.0); }\n";

TEST(ShaderContainer, WritesAndReadsBack) {
    for (ShaderKind kind : {ShaderKind::vertex, ShaderKind::fragment}) {
        std::string bytes, error;
        ASSERT_TRUE(writeShaderContainer(kind, kSource, bytes, error)) << error;
        // The header takes nine bytes: "TGLS1", a space, two letters for the kind and a line feed.
        // The source starts right behind it, at offset 9.
        EXPECT_EQ(bytes.substr(0, 9), kind == ShaderKind::vertex ? "TGLS1 vs\n" : "TGLS1 fs\n");
        CShaderContainer back;
        ASSERT_TRUE(readShaderContainer(bytes.data(), bytes.size(), back, error)) << error;
        EXPECT_EQ(back.kind, kind);
        EXPECT_EQ(back.source, kSource);
        // The shader loader puts one zero byte after the file.
        bytes += '\0';
        ASSERT_TRUE(readShaderContainer(bytes.data(), bytes.size(), back, error)) << error;
        EXPECT_EQ(back.source, kSource);
    }
    std::string bytes, error;
    // The length 14 carries the zero into the string: 11 characters of "void main()", the zero,
    // then "{}". Without it the string would end at the zero and there would be nothing to refuse.
    EXPECT_FALSE(writeShaderContainer(ShaderKind::vertex, std::string("void main()\0{}", 14), bytes, error));
    EXPECT_FALSE(writeShaderContainer(ShaderKind::vertex, "", bytes, error));
}

TEST(ShaderContainer, DamagedContainersAreRefusedWhole) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    // Cases that hold a zero byte give their length, because a plain literal would be cut there.
    // "two terminators" is 9 header bytes, 14 of source and 2 zeros, so 25. One zero at the very
    // end is accepted, so the first of the two counts as part of the source.
    const Case cases[] = {
        {"empty", "", "not a shader container"},
        {"header only, cut", "TGLS1 v", "not a shader container"},
        {"other magic", "TGLS2 vs\nvoid main() {}", "not a shader container"},
        {"lower-case magic", "tgls1 vs\nvoid main() {}", "not a shader container"},
        {"unknown kind", "TGLS1 gs\nvoid main() {}", "unknown kind"},
        {"upper-case kind", "TGLS1 VS\nvoid main() {}", "unknown kind"},
        {"no line feed", "TGLS1 vs void main() {}", "line feed"},
        {"carriage return", "TGLS1 fs\r\nvoid main() {}", "line feed"},
        {"no source", "TGLS1 fs\n", "no source"},
        {"only the terminator", std::string("TGLS1 fs\n\0", 10), "no source"},
        {"zero inside", std::string("TGLS1 vs\nvoid\0main() {}", 23), "zero byte"},
        {"two terminators", std::string("TGLS1 vs\nvoid main() {}\0\0", 25), "zero byte"},
    };
    for (const Case& c : cases) {
        CShaderContainer out;
        // A marker that shows whether a refused read has written to the result.
        out.source = "untouched";
        std::string error;
        EXPECT_FALSE(readShaderContainer(c.bytes.data(), c.bytes.size(), out, error)) << c.name;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(out.source, "untouched") << c.name;
    }
    std::string error;
    CShaderContainer out;
    EXPECT_FALSE(readShaderContainer(nullptr, 0, out, error));
}

// The layer takes a container only as the shader kind it names.
TEST(ShaderContainer, TheLayerTakesOnlyTheKindItWasGiven) {
    ASSERT_TRUE(renderer::init(renderer::BackEnd::null, nullptr, nullptr));
    std::string vs, fs, error;
    ASSERT_TRUE(writeShaderContainer(ShaderKind::vertex, kSource, vs, error));
    ASSERT_TRUE(writeShaderContainer(ShaderKind::fragment, "#version 330 core\nvoid main() {}\n", fs, error));
    auto mem = [](const std::string& s) { return renderer::copy(s.data(), static_cast<uint32_t>(s.size())); };
    EXPECT_FALSE(renderer::isValid(renderer::createFragmentShader(mem(vs))));
    EXPECT_FALSE(renderer::isValid(renderer::createVertexShader(mem("TGLS1 vs\n"))));
    const renderer::ShaderHandle v = renderer::createVertexShader(mem(vs));
    const renderer::ShaderHandle f = renderer::createFragmentShader(mem(fs));
    ASSERT_TRUE(renderer::isValid(v) && renderer::isValid(f));
    // Both handles are valid here, so it is the swapped order alone that has to make the program
    // fail.
    EXPECT_FALSE(renderer::isValid(renderer::createProgram(f, v)));
    EXPECT_TRUE(renderer::isValid(renderer::createProgram(v, f)));
    renderer::shutdown();
}

}  // namespace
