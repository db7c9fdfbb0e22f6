// The game's generated fonts: every description in data/fontSrc has its
// font file and page in the build tree and in the base pack; every font of
// the font table loads from the pack through `getFont` and measures its own
// name (fonts without letters: a string of their own glyphs); the language
// fonts resolve for the languages that name them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoFont.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoTexture.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "tests/support/testPacks.h"
#include "tools/fontGen/fontGen.h"

namespace fs = std::filesystem;

namespace {

fs::path descriptionRoot() { return fs::path(QUORVEL_SOURCE_DIR) / "data" / "fontSrc"; }

// "Roboto" for the description Roboto.fnt.fdesc.
std::vector<std::string> describedFonts() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(descriptionRoot())) {
        const std::string leaf = entry.path().filename().string();
        const std::string tail = ".fnt.fdesc";
        if (leaf.size() > tail.size() && leaf.compare(leaf.size() - tail.size(), tail.size(), tail) == 0)
            names.push_back(leaf.substr(0, leaf.size() - tail.size()));
    }
    return names;
}

class FontData : public testing::Test {
protected:
    void SetUp() override {
        destroyFonts();
        unmountAllPacks();
        clearMaterialCache();
        localizationTable().language = 0;
        setFileEnableTavoFS(true);
        const std::string base = std::string(QUORVEL_BINARY_DIR) + "/varnBase.tpk";
        ASSERT_TRUE(mountPack(base.c_str())) << lastFileError();
    }
    void TearDown() override {
        destroyFonts();
        unmountAllPacks();
        localizationTable().language = 0;
    }

    static std::vector<uint8_t> Packed(const std::string& member) {
        CMemReader reader;
        if (!fileOpen(member.c_str(), reader, kFileNoCache)) return {};
        return std::vector<uint8_t>(reader.Data(), reader.Data() + reader.Size());
    }
};

}  // namespace

TEST_F(FontData, EveryDescribedFontIsGeneratedAndPacked) {
    const std::vector<std::string> names = describedFonts();
    EXPECT_EQ(names.size(), 16u);
    const fs::path generated = fs::path(QUORVEL_BINARY_DIR) / "generated" / "data" / "obj" / "fonts";
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const std::string& leaf : {name + ".fnt", name + "_0.dds"}) {
            const std::vector<uint8_t> built = test_packs::readFile(generated / leaf);
            ASSERT_FALSE(built.empty()) << leaf << " not generated";
            EXPECT_EQ(Packed("data/obj/fonts/" + leaf), built) << leaf << " not in the base pack as built";
        }
    }
    EXPECT_FALSE(fileExistsInPacks("data/fontSrc/Roboto.fnt.fdesc"));
}

TEST_F(FontData, EveryTableFontLoadsAndMeasuresItsName) {
    for (int id = 0; id < kFontFallback; ++id) {
        const std::string file = fontFileName(id);
        SCOPED_TRACE(file);
        const std::string name = file.substr(0, file.size() - 4);
        ASSERT_TRUE(fs::exists(descriptionRoot() / (file + ".fdesc"))) << "no description for a table font";
        CFont* font = getFont(id);
        ASSERT_NE(font, nullptr) << lastFontError();
        EXPECT_EQ(font->name, file);
        ASSERT_NE(font->page, nullptr);
        EXPECT_GT(font->page->width, 0);
        ASSERT_NE(font->material2D, nullptr);
        EXPECT_GT(font->lineHeight, 0.0f);

        // The name when the font has a glyph for each of its characters,
        // else the font's own glyphs in code order.
        std::string text = name;
        for (char c : name)
            if (font->LookupGlyph(static_cast<unsigned char>(c)) == nullptr) {
                text.clear();
                for (uint32_t code = 33; code < 127; ++code)
                    if (font->FindGlyph(code) != nullptr) text += static_cast<char>(code);
                break;
            }
        ASSERT_FALSE(text.empty());
        float width = 0, height = 0;
        font->MeasureText(text.c_str(), 1.0f, width, height);
        EXPECT_GT(width, 0.0f) << text;
        EXPECT_EQ(height, font->lineHeight);
        // Half the scale, half the width: the glyphs' own metrics, not the
        // blank's, make the width.
        float half = 0;
        font->MeasureText(text.c_str(), 0.5f, half, height);
        EXPECT_FLOAT_EQ(half, width / 2);
        EXPECT_GT(width, font->spaceAdvance * static_cast<float>(text.size()) * 0.5f) << text;
    }
}

TEST_F(FontData, LanguageFontsResolveToTheirFiles) {
    struct Case {
        const char* language;
        int         id;
        const char* file;
        float       scale;
    };
    const Case cases[] = {
        {"schinese", 9, "SimSun_Bold.fnt", 1.0f},     {"japanese", 3, "SimSun_Bold_J.fnt", 1.0f},
        {"korean", 16, "Dotum_Bold_K.fnt", 2.0f},     {"tchinese", 11, "SimSun_Bold_T.fnt", 1.0f},
        {"Czech", 16, "Roboto_Bold.fnt", 2.0f},       {"English", 16, "gunner.fnt", 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        localizationTable().language = languageIndexByName(c.language);
        float scale = 1.0f;
        CFont* font = getFont(c.id, &scale);
        ASSERT_NE(font, nullptr) << lastFontError();
        EXPECT_EQ(font->name, c.file);
        EXPECT_EQ(scale, c.scale);
        float width = 0, height = 0;
        font->MeasureText("Latin text", scale, width, height);
        EXPECT_GT(width, 0.0f);
    }
}
