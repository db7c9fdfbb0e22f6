// The game's generated textures: every description in data/textureSrc has
// its file in the build tree and in the base pack, each reads back through
// the engine's DDS reader, the names the materials ask for are there where
// the texture look-up searches them, and the textures that tests and
// players read by eye look as they should (the checker's marked corner at
// the top-left, the missing-texture checker loud, the round panel's
// corners see-through).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/platform/tavoDxt.h"
#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

fs::path generatedData() { return fs::path(QUORVEL_BINARY_DIR) / "generated"; }
fs::path descriptionRoot() { return fs::path(QUORVEL_SOURCE_DIR) / "data" / "textureSrc"; }

// "data/textures/white.dds" for the description textures/white.dds.tdesc.
std::vector<std::string> describedMembers() {
    std::vector<std::string> members;
    for (const auto& entry : fs::recursive_directory_iterator(descriptionRoot())) {
        if (!entry.is_regular_file() || entry.path().extension() != ".tdesc") continue;
        const std::string rel = fs::relative(entry.path(), descriptionRoot()).generic_string();
        members.push_back("data/" + rel.substr(0, rel.size() - std::string(".tdesc").size()));
    }
    return members;
}

// Where the texture look-up searches a name: with a folder under
// "data/obj/", else under "data/textures/"; ".dds" added when the name has
// no extension.
std::string memberOfTextureName(const std::string& name) {
    const bool folder = name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
    return std::string(folder ? "data/obj/" : "data/textures/") + name +
           (name.find('.') == std::string::npos ? ".dds" : "");
}

// The top level of a DDS file as RGBA8.
bool topLevel(const std::vector<uint8_t>& file, renderer::CTextureDesc& desc, std::vector<uint8_t>& rgba) {
    std::string error;
    if (!readDds(file.data(), file.size(), desc, error)) {
        ADD_FAILURE() << error;
        return false;
    }
    const renderer::CTextureSurface& s = desc.surfaces.at(0);
    if (desc.format == renderer::TextureFormat::rgba8 || desc.format == renderer::TextureFormat::bgra8)
        rgba.assign(s.data, s.data + s.size);
    else
        renderer::decodeDxtSurface(desc.format, s.data, desc.width, desc.height, rgba);
    return true;
}

class TextureData : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        const std::string base = std::string(QUORVEL_BINARY_DIR) + "/varnBase.tpk";
        ASSERT_TRUE(mountPack(base.c_str())) << lastFileError();
    }
    void TearDown() override { unmountAllPacks(); }

    static std::vector<uint8_t> Packed(const std::string& member) {
        CMemReader reader;
        if (!fileOpen(member.c_str(), reader, kFileNoCache)) return {};
        return std::vector<uint8_t>(reader.Data(), reader.Data() + reader.Size());
    }
};

}  // namespace

TEST_F(TextureData, EveryDescribedTextureIsGeneratedPackedAndReadsBack) {
    const std::vector<std::string> members = describedMembers();
    ASSERT_FALSE(members.empty());
    for (const std::string& member : members) {
        SCOPED_TRACE(member);
        const std::vector<uint8_t> built = test_packs::readFile(generatedData() / member);
        ASSERT_FALSE(built.empty()) << "not generated";
        EXPECT_EQ(Packed(member), built) << "not in the base pack as built";
        renderer::CTextureDesc desc;
        std::string error;
        ASSERT_TRUE(readDds(built.data(), built.size(), desc, error)) << error;
        EXPECT_TRUE(renderer::validateTextureDesc(desc, error)) << error;
    }
    // The descriptions themselves stay out of the pack.
    EXPECT_FALSE(fileExistsInPacks("data/textureSrc/textures/white.dds.tdesc"));
}

// The names the game's materials and the texture cache use.
TEST_F(TextureData, NamedTexturesAreWhereTheLookUpSearches) {
    for (const char* name : {"white", "checker", "panelRound", "panelSquare", "gradientV", "effects/MissingTexture",
                             "debug/nospec", "debug/nospec.dds", "effects/hud_map_icons"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> file = Packed(memberOfTextureName(name));
        ASSERT_FALSE(file.empty()) << memberOfTextureName(name);
        renderer::CTextureDesc desc;
        std::string error;
        EXPECT_TRUE(readDds(file.data(), file.size(), desc, error)) << error;
    }
}

TEST_F(TextureData, TexturesReadByEyeLookAsTheyShould) {
    struct Probe {
        float   u, v;          // 0..1 from the top-left
        uint8_t r, g, b, a;
    };
    struct Case {
        const char*        member;
        std::vector<Probe> probes;
    };
    const Case cases[] = {
        // Red top-left cell, blue bottom-right, grey elsewhere: a flipped
        // or turned image puts the red somewhere else.
        {"data/textures/checker.dds",
         {{0.05f, 0.05f, 255, 0, 0, 255}, {0.95f, 0.05f, 0x40, 0x40, 0x40, 255},
          {0.05f, 0.95f, 0x40, 0x40, 0x40, 255}, {0.95f, 0.95f, 0, 0, 255, 255},
          {0.30f, 0.05f, 0x40, 0x40, 0x40, 255}, {0.30f, 0.30f, 0xd0, 0xd0, 0xd0, 255}}},
        {"data/obj/effects/MissingTexture.dds", {{0.01f, 0.01f, 255, 0, 255, 255}, {0.15f, 0.01f, 0, 0, 0, 255}}},
        {"data/textures/white.dds", {{0.5f, 0.5f, 255, 255, 255, 255}}},
        {"data/obj/debug/nospec.dds", {{0.5f, 0.5f, 0, 0, 0, 255}}},
        {"data/textures/panelRound.dds",
         {{0.0f, 0.0f, 0, 0, 0, 0}, {0.99f, 0.99f, 0, 0, 0, 0}, {0.5f, 0.5f, 0x20, 0x2a, 0x40, 0xe0}}},
        {"data/textures/panelSquare.dds", {{0.0f, 0.0f, 0xc8, 0xd2, 0xe6, 255}, {0.5f, 0.5f, 0x20, 0x2a, 0x40, 0xe0}}},
        {"data/textures/gradientV.dds", {{0.5f, 0.0f, 255, 255, 255, 255}, {0.5f, 0.99f, 255, 255, 255, 0}}},
        // The minimap's atlas (64 x 128): the red craft dot (33, 20, 10 x 10),
        // the black fortress (0, 72, 18 x 18), see-through between icons.
        {"data/obj/effects/hud_map_icons.dds",
         {{38.5f / 64, 25.5f / 128, 0xd2, 0x3c, 0x2e, 255}, {9.5f / 64, 81.5f / 128, 0x1c, 0x1c, 0x1c, 255},
          {60.5f / 64, 60.5f / 128, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const std::vector<uint8_t> file = Packed(c.member);
        renderer::CTextureDesc desc;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(topLevel(file, desc, rgba));
        for (const Probe& p : c.probes) {
            const uint32_t x = std::min(desc.width - 1, static_cast<uint32_t>(p.u * desc.width));
            const uint32_t y = std::min(desc.height - 1, static_cast<uint32_t>(p.v * desc.height));
            const uint8_t* px = &rgba[(static_cast<size_t>(y) * desc.width + x) * 4];
            const uint8_t want[4] = {p.r, p.g, p.b, p.a};
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(px[k], want[k], 8) << "pixel " << x << "," << y << " channel " << k;
        }
    }
}
