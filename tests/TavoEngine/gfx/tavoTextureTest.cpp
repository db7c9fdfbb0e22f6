// Textures: the cache, the loader's folders, the ".txt" redirections and
// their chains, the fallback, the name rule, and DDS memory turned into
// render textures on the null back end. Each test mounts a small data tree
// of DDS files written with the project's own DDS writer.

#include "TavoEngine/gfx/tavoTexture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/gfx/tavoDds.h"
#include "TavoEngine/platform/tavoShaderContainer.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "tests/support/testPacks.h"

namespace {

using namespace renderer;

// A width x height RGBA8 image of one colour.
std::vector<uint8_t> ddsFile(uint32_t width, uint32_t height, uint8_t shade = 0x80,
                             TextureFormat format = TextureFormat::rgba8, bool mips = false) {
    CDdsSource source;
    source.width = width;
    source.height = height;
    // One face of four bytes per pixel, each byte set to the shade. The cast makes the product a
    // size_t, so it is not computed in 32 bits.
    source.faces.emplace_back(static_cast<size_t>(width) * height * 4, shade);
    std::vector<uint8_t> out;
    std::string error;
    // An ASSERT needs a function that returns void, so a helper that returns the bytes can only
    // use EXPECT.
    EXPECT_TRUE(writeDds(source, format, mips, out, error)) << error;
    return out;
}

std::vector<uint8_t> text(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

int g_fatalCode = 0;
// Notes the code and returns, so a test can go on after the render layer has refused something and
// then check the code.
void recordFatal(int code, const char*) { g_fatalCode = code; }

// Each test gets a fresh null render layer, an empty texture cache and no mounted files, and then
// mounts its own tree. The cache and the file layer are shared by the whole program, so a leftover
// record would answer a request that should have read a file.
class Textures : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        // The cache is emptied before the old render layer is shut down, so that no record is left
        // holding a handle from it.
        clearTextureCache();
        if (isInitialized()) shutdown();
        ASSERT_TRUE(init(BackEnd::null, recordFatal, nullptr));
        g_fatalCode = 0;
        clearConsoleReports();
    }
    void TearDown() override {
        clearTextureCache();
        shutdown();
        unmountAllPacks();
    }

    // Mounts the files (path, bytes) as the data tree.
    static void mount(const std::vector<CPackSource>& files) {
        ASSERT_NO_FATAL_FAILURE(test_packs::mountSources(files));
    }
};

// ------------------------------------------------------------ names and files

TEST_F(Textures, NamesFindTheirFilesAndRedirections) {
    // Each file lies only where its name should lead.
    const std::vector<CPackSource> tree = {
        {"data/obj/effects/MissingTexture.dds", ddsFile(4, 4, 1)},
        {"data/textures/plain.dds", ddsFile(4, 4, 2)},
        {"data/textures/bar.dds", ddsFile(4, 4, 3)},
        {"data/textures/redirected.txt", text("bar\n")},
        {"data/textures/both.dds", ddsFile(4, 4, 4)},
        {"data/textures/both.txt", text("bar\n")},
        {"data/textures/twoTokens.dds", ddsFile(4, 4, 5)},
        {"data/textures/twoTokens.txt", text("bar extra\n")},
        {"data/textures/commented.txt", text("// which one\n\n   \nbar\n")},
        {"data/textures/onlyTwoTokens.txt", text("bar extra\n")},
        {"data/textures/dotted.tga", ddsFile(4, 4, 6)},
        {"data/textures/dotted.txt", text("bar\n")},
        {"data/obj/units/hull.dds", ddsFile(4, 4, 7)},
        {"data/obj/units/tank.txt", text("units/hull\n")},
    };
    const struct {
        const char* name;
        const char* request;
        const char* loaded;     // the texture's file name, null for none
        // Counts the name's own record as well as the target's. "both" has a file of its own and
        // redirects to bar, which makes 2; "redirected" has no file of its own, which makes 1.
        int         cached;     // records after the request
    } cases[] = {
        {"a name with a separator is under data/obj", "effects/MissingTexture", "effects/MissingTexture.dds", 1},
        {"a backslash is a separator too", "units\\hull", "units\\hull.dds", 1},
        {"a plain name is under data/textures", "plain", "plain.dds", 1},
        {"a redirection gives its target, the name itself uncached", "redirected", "bar.dds", 1},
        {"a redirection wins over the name's own file, both cached", "both", "bar.dds", 2},
        {"a first line of two tokens is no redirection", "twoTokens", "twoTokens.dds", 1},
        {"blank and comment lines come before the redirection", "commented", "bar.dds", 1},
        {"nothing loads and the two tokens redirect nowhere", "onlyTwoTokens", nullptr, 0},
        {"a name with a '.' is loaded as it is; its stem names the redirection", "dotted.tga", "bar.dds", 2},
        {"a redirection to a name with a separator", "units/tank", "units/hull.dds", 1},
        {"a missing name", "absent", nullptr, 0},
    };
    ASSERT_NO_FATAL_FAILURE(mount(tree));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, bar.dds would already be cached by an earlier case and the counts would
        // add up.
        clearTextureCache();
        // The true turns the fallback off, so a request that finds nothing shows up as null and
        // not as some other texture.
        const CTexture* t = getTexture(c.request, true, 0);
        if (c.loaded == nullptr) {
            EXPECT_EQ(t, nullptr);
        } else {
            ASSERT_NE(t, nullptr);
            // The record is named after the file that was loaded, with its extension, and not
            // after the name requested. This shows where a redirection led.
            EXPECT_EQ(t->name, c.loaded);
            EXPECT_TRUE(isValid(t->handle));
        }
        EXPECT_EQ(textureCacheCount(), c.cached);
    }
}

TEST_F(Textures, ALaterRequestInAnyCaseComesFromTheCacheWithoutReading) {
    ASSERT_NO_FATAL_FAILURE(mount({{"data/textures/foo.dds", ddsFile(8, 8)}}));
    CTexture* first = getTexture("foo", true, 0);
    ASSERT_NE(first, nullptr);
    // The first request had to search the packs. With the counter back at zero, any search made by
    // the next two requests shows.
    resetFileLayerStats();
    // Case and flags differ from the first request, but the very same record comes back; new flags
    // do not make a second texture.
    EXPECT_EQ(getTexture("Foo", true, kTextureClampU), first);
    EXPECT_EQ(getTexture("FOO", false, 0), first);
    EXPECT_EQ(fileLayerStats().packSearches, 0);
    EXPECT_EQ(textureCacheCount(), 1);
    // The cached record stays the answer after the files are gone.
    unmountAllPacks();
    EXPECT_EQ(getTexture("foo", true, 0), first);
}

TEST_F(Textures, SizesComeWithTheTexture) {
    // The dxt5 case is 6 x 10, which is not a whole number of 4 x 4 blocks. The sizes reported
    // must still be 6 x 10, not rounded up to 8 x 12.
    const struct {
        const char*   name;
        TextureFormat format;
        uint32_t      width, height;
        bool          mips;
    } cases[] = {
        {"rgba8", TextureFormat::rgba8, 16, 4, false},
        {"dxt1 with mips", TextureFormat::dxt1, 32, 8, true},
        {"dxt5 of partial blocks", TextureFormat::dxt5, 6, 10, false},
        {"one pixel", TextureFormat::rgba8, 1, 1, false},
    };
    std::vector<CPackSource> tree;
    for (const auto& c : cases)
        tree.push_back({std::string("data/textures/") + c.name + ".dds", ddsFile(c.width, c.height, 9, c.format, c.mips)});
    ASSERT_NO_FATAL_FAILURE(mount(tree));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CTexture* t = getTexture(c.name, true, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->width, static_cast<int32_t>(c.width));
        EXPECT_EQ(t->height, static_cast<int32_t>(c.height));
        EXPECT_FLOAT_EQ(t->invWidth, 1.0f / c.width);
        EXPECT_FLOAT_EQ(t->invHeight, 1.0f / c.height);
        CTextureInfo info;
        // The sizes are checked twice, in the cached record and in the render layer, since the two
        // keep them separately.
        ASSERT_TRUE(textureInfo(t->handle, info));
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

// ------------------------------------------------------------ chains

TEST_F(Textures, RedirectionChainsEnd) {
    struct Case {
        const char*              name;
        std::vector<CPackSource> tree;
        const char*              request;
        const char*              loaded;    // null for none
    };
    std::vector<CPackSource> long8, long9;
    // Builds s0 to s1, s1 to s2 and so on up to s8 to s9. The first list then loses its last
    // redirection and gets a real file at s8, which leaves eight steps; the second keeps all nine.
    for (int i = 0; i < 9; ++i) {
        long8.push_back({"data/textures/s" + std::to_string(i) + ".txt", text("s" + std::to_string(i + 1) + "\n")});
        long9.push_back({"data/textures/s" + std::to_string(i) + ".txt", text("s" + std::to_string(i + 1) + "\n")});
    }
    long8.pop_back();                                           // s0 -> ... -> s8: eight redirections
    long8.push_back({"data/textures/s8.dds", ddsFile(2, 2)});
    long9.push_back({"data/textures/s9.dds", ddsFile(2, 2)});   // nine redirections
    // In the first case foo is loaded from its own file and cached, then followed to bar. bar has
    // no file and leads back to foo, which is now found in the cache and ends the chain. Without
    // foo.dds nothing was cached on the way, so the same cycle gives no texture.
    const Case cases[] = {
        {"a cycle back to a name the chain cached gives that texture",
         {{"data/textures/foo.dds", ddsFile(2, 2)},
          {"data/textures/foo.txt", text("bar\n")},
          {"data/textures/bar.txt", text("foo\n")}},
         "foo", "foo.dds"},
        {"a cycle through cached names in another case",
         {{"data/textures/foo.dds", ddsFile(2, 2)},
          {"data/textures/foo.txt", text("bar\n")},
          {"data/textures/bar.dds", ddsFile(2, 2)},
          {"data/textures/bar.txt", text("FOO\n")}},
         "foo", "foo.dds"},
        {"a cycle through names nothing loaded gives none",
         {{"data/textures/foo.txt", text("bar\n")}, {"data/textures/bar.txt", text("foo\n")}},
         "foo", nullptr},
        {"a name redirecting to itself, not loaded",
         {{"data/textures/foo.txt", text("FOO\n")}}, "foo", nullptr},
        {"a name redirecting to itself once loaded is its own texture",
         {{"data/textures/foo.dds", ddsFile(2, 2)}, {"data/textures/foo.txt", text("foo\n")}}, "foo", "foo.dds"},
        {"a cycle further down the chain",
         {{"data/textures/a.txt", text("b\n")}, {"data/textures/b.txt", text("c\n")},
          {"data/textures/c.txt", text("b\n")}},
         "a", nullptr},
        {"a chain ending at a missing name gives none, not the fallback",
         {{"data/obj/effects/MissingTexture.dds", ddsFile(2, 2)},
          {"data/textures/foo.dds", ddsFile(2, 2)},
          {"data/textures/foo.txt", text("nowhere\n")}},
         "foo", nullptr},
        {"eight redirections are followed", long8, "s0", "s8.dds"},
        {"a ninth is not", long9, "s0", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The trees use the same names for different files, so the previous one has to go before
        // the next is mounted.
        unmountAllPacks();
        ASSERT_NO_FATAL_FAILURE(mount(c.tree));
        // Each chain must end the same way with and without the fallback: a redirection that leads
        // nowhere gives null even when MissingTexture is cached.
        for (bool noFallback : {true, false}) {
            SCOPED_TRACE(noFallback ? "no fallback" : "with the fallback");
            clearTextureCache();
            getTexture("effects/MissingTexture", true, 0);    // the fallback, when the tree has it
            const CTexture* t = getTexture(c.request, noFallback, 0);
            if (c.loaded == nullptr) {
                // The message is only evaluated when the check fails, that is when t is not null,
                // so reading its name here is fine.
                EXPECT_EQ(t, nullptr) << t->name;
            } else {
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->name, c.loaded);
            }
        }
    }
}

// ------------------------------------------------------------ the fallback

TEST_F(Textures, TheFallbackIsTheMissingTextureElseTheFirstCached) {
    ASSERT_NO_FATAL_FAILURE(mount({{"data/obj/effects/MissingTexture.dds", ddsFile(2, 2)},
                                   {"data/textures/a.dds", ddsFile(2, 2)},
                                   {"data/textures/b.dds", ddsFile(2, 2)},
                                   {"data/textures/c.dds", ddsFile(2, 2)}}));
    // The fallback comes out of the cache, so before anything has been loaded there is none to
    // give, even when it is allowed.
    EXPECT_EQ(getTexture("absent", false, 0), nullptr);        // nothing cached yet
    EXPECT_EQ(getTexture("absent", true, 0), nullptr);

    // Many entries, so a walk of the hash map would show some other one.
    getTexture("b", true, 0);
    // b was requested first, so it must stay the fallback however many records follow.
    for (const char* name : {"a", "c"}) getTexture(name, true, 0);
    // The second argument is the name to cache under, so one file fills forty separate records.
    for (int i = 0; i < 40; ++i) loadTexture("a.dds", ("alias" + std::to_string(i)).c_str(), 0);
    ASSERT_NE(getTexture("absent", false, 0), nullptr);
    EXPECT_EQ(getTexture("absent", false, 0)->name, "b.dds");
    EXPECT_EQ(getTexture("absent", true, 0), nullptr);

    const CTexture* missing = getTexture("effects/missingtexture", true, 0);
    ASSERT_NE(missing, nullptr);
    // Once the missing texture is cached it goes before the first cached one, although it was
    // loaded last. It was also found under a name in another case.
    EXPECT_EQ(getTexture("absent", false, 0), missing);
    // a, b and c, the forty aliases and the missing texture: 3 + 40 + 1.
    EXPECT_EQ(textureCacheCount(), 44);                        // the missing name never entered
}

// ------------------------------------------------------------ refusals

TEST_F(Textures, UnsafeNamesAreRefusedWithAMessage) {
    ASSERT_NO_FATAL_FAILURE(mount({{"data/textures/a.dds", ddsFile(2, 2)},
                                   {"data/textures/up.txt", text("../textures/a\n")},
                                   {"data/textures/rooted.txt", text("/data/textures/a\n")}}));
    // a.dds is mounted, so several of these names could reach a real file if they were followed.
    // The last two requests are harmless themselves, and it is the target read from the .txt file
    // that is refused.
    const struct {
        const char* name;
        const char* request;
    } cases[] = {
        {"absolute", "/data/textures/a"},
        {"absolute with a backslash", "\\data\\textures\\a"},
        {"a drive letter", "C:/a"},
        {"parent folder", "../textures/a"},
        {"parent folder inside", "x/../../textures/a"},
        {"a control character", "a\x01"},
        {"a redirection to a parent folder", "up"},
        {"a redirection to an absolute name", "rooted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the earlier reports so that the message checked below must come from this
        // request.
        clearConsoleReports();
        EXPECT_EQ(getTexture(c.request, true, 0), nullptr);
        EXPECT_NE(lastConsoleReport().find("texture name refused"), std::string::npos) << lastConsoleReport();
        // The refused name contained a control character, and it must not be copied into the
        // console message as it is.
        EXPECT_EQ(lastConsoleReport().find('\x01'), std::string::npos);
        EXPECT_EQ(textureCacheCount(), 0);
    }
    clearConsoleReports();
    // Loading a file directly follows the same name rule. The refusal leaves nothing behind under
    // "a", and the next call loads the proper file under that name.
    EXPECT_EQ(loadTexture("../textures/a.dds", "a", 0), nullptr);
    EXPECT_NE(lastConsoleReport().find("texture name refused"), std::string::npos);
    EXPECT_NE(loadTexture("a.dds", "a", 0), nullptr);
}

TEST_F(Textures, ADamagedFileIsRefusedAndNotCached) {
    std::vector<uint8_t> shortFile = ddsFile(8, 8);
    // The header still describes the full 8 x 8 image, so only a comparison with the real size
    // finds the missing byte.
    shortFile.resize(shortFile.size() - 1);
    std::vector<uint8_t> notDds = text("this is no texture at all, not even close to one");
    ASSERT_NO_FATAL_FAILURE(mount({{"data/textures/short.dds", shortFile},
                                   {"data/textures/notdds.dds", notDds},
                                   {"data/textures/good.dds", ddsFile(2, 2)}}));
    for (const char* name : {"short", "notdds"}) {
        SCOPED_TRACE(name);
        clearConsoleReports();
        EXPECT_EQ(getTexture(name, true, 0), nullptr);
        // The report gives the file's full path, so the damaged file can be found.
        EXPECT_NE(lastConsoleReport().find(std::string("data/textures/") + name + ".dds"), std::string::npos)
            << lastConsoleReport();
        EXPECT_EQ(textureCacheCount(), 0);
        // Not cached, so a second request reads the file again.
        resetFileLayerStats();
        EXPECT_EQ(getTexture(name, true, 0), nullptr);
        // A search in the packs shows that the failure was not remembered, so a repaired file
        // would be picked up by a later request.
        EXPECT_GT(fileLayerStats().packSearches, 0);
    }
    EXPECT_EQ(g_fatalCode, 0);                     // refused before the render layer
    // With a fallback the request still shows something once anything is cached.
    const CTexture* good = getTexture("good", true, 0);
    // good is the only cached record, so it stands in for the damaged texture.
    EXPECT_EQ(getTexture("short", false, 0), good);
}

TEST_F(Textures, MemoryHoldingADdsFileMakesATexture) {
    const std::vector<uint8_t> file = ddsFile(16, 8, 0x40, TextureFormat::dxt1, true);
    std::vector<uint8_t> badMips = file;
    // A 16 x 8 image has five levels, 16 x 8 down to 1 x 1. The count is little-endian, so writing
    // its lowest byte is enough to claim nine.
    badMips[kDdsOffMipCount] = 9;                  // more levels than the bytes hold
    const struct {
        const char*                 name;
        const std::vector<uint8_t>* bytes;
        // Lets a case cut the same bytes short without a copy: 64 ends inside the header, and size
        // - 1 ends inside the pixels.
        size_t                      size;          // of bytes, from the start
        bool                        made;
    } cases[] = {
        {"a whole file", &file, file.size(), true},
        {"a short header", &file, 64, false},
        {"one byte missing", &file, file.size() - 1, false},
        {"a mip chain longer than the bytes", &badMips, badMips.size(), false},
        {"nothing", &file, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearConsoleReports();
        // The -1 shows that both sizes are written on failure too: they must come back as 0, not
        // be left alone.
        int width = -1, height = -1;
        const TextureHandle h = createTexture(c.bytes->data(), c.size, 0, &width, &height);
        EXPECT_EQ(isValid(h), c.made);
        EXPECT_EQ(width, c.made ? 16 : 0);
        EXPECT_EQ(height, c.made ? 8 : 0);
        // A refusal gives exactly one message, and success gives none.
        EXPECT_EQ(consoleReportCount(), c.made ? 0 : 1) << lastConsoleReport();
    }
    int width = -1, height = -1;
    // A null pointer is refused even though the size given with it is not zero.
    EXPECT_FALSE(isValid(createTexture(nullptr, 100, 0, &width, &height)));
    EXPECT_EQ(width, 0);
    // The code is still 0, so the bad data was turned away before it reached the render layer,
    // which would have reported a fatal error.
    EXPECT_EQ(g_fatalCode, 0);
}

// ------------------------------------------------------------ flags

std::string containerText(ShaderKind kind) {
    // The shader does nothing; it is there because a draw needs a program, and the test only looks
    // at the textures bound to it.
    std::string bytes, error;
    EXPECT_TRUE(writeShaderContainer(kind, "#version 330 core\nvoid main() {}\n", bytes, error)) << error;
    return bytes;
}

TEST_F(Textures, FlagsReachTheRenderLayerAndLaterRequestsKeepTheFirst) {
    const std::vector<uint8_t> file = ddsFile(4, 4, 0x33);
    ASSERT_NO_FATAL_FAILURE(mount({{"data/textures/clamped.dds", file}, {"data/textures/odd.dds", file}}));
    // Flags that the render layer knows, in contrast to the one used for "odd" further down.
    const uint32_t clamp = kTextureClampU | kTextureClampV | kTextureMinPoint;
    const CTexture* clamped = getTexture("clamped", true, clamp);
    ASSERT_NE(clamped, nullptr);
    // A later request with flags 0 gets the clamped record back, so the first request decides the
    // flags.
    EXPECT_EQ(getTexture("clamped", true, 0), clamped);

    // The same bytes made by hand with and without the flags: the frame
    // log tells textures apart by their contents and flags.
    CTextureDesc desc;
    std::string error;
    ASSERT_TRUE(readDds(file.data(), file.size(), desc, error)) << error;
    const TextureHandle withFlags = renderer::createTexture(desc, clamp);
    const TextureHandle without   = renderer::createTexture(desc, 0);
    const std::string vs = containerText(ShaderKind::vertex), fs = containerText(ShaderKind::fragment);
    const ProgramHandle program =
        createProgram(createVertexShader(copy(vs.data(), static_cast<uint32_t>(vs.size()))),
                      createFragmentShader(copy(fs.data(), static_cast<uint32_t>(fs.size()))));
    const UniformHandle sampler = createUniform("s_texColor", UniformType::sampler);
    ASSERT_TRUE(isValid(program) && isValid(sampler));
    // Recording is switched on before the draws, so that they and their textures are in the log
    // read after frame.
    setRecording(true);
    // Three draws that differ in nothing but the texture, so any difference in the log comes from
    // the texture's contents or flags.
    for (TextureHandle t : {clamped->handle, withFlags, without}) {
        setProgram(program);
        setTexture(0, sampler, t);
        submit(20);
    }
    frame();
    const CFrameLog& log = lastFrameLog();
    ASSERT_EQ(log.views.size(), 1u);
    ASSERT_EQ(log.views[0].draws.size(), 3u);
    // The first two match, so the cached texture was made with the clamp flags. The third has the
    // same pixels without flags and must differ, which shows that the log does tell flags apart.
    EXPECT_EQ(log.views[0].draws[0].stages[0].texture, log.views[0].draws[1].stages[0].texture);
    EXPECT_NE(log.views[0].draws[0].stages[0].texture, log.views[0].draws[2].stages[0].texture);

    // Flags the layer does not know: it refuses the texture (code 5), and
    // the record stays with an invalid handle and the file's sizes.
    const CTexture* odd = getTexture("odd", true, 0x1);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(g_fatalCode, kFatalTexture);
    EXPECT_FALSE(isValid(odd->handle));
    EXPECT_EQ(odd->width, 4);
    // Only clamped and odd are counted; the two textures made straight through the render layer
    // have no cache record.
    EXPECT_EQ(textureCacheCount(), 2);
}

// ------------------------------------------------------------ lifetime

TEST_F(Textures, ClearingEmptiesTheCacheAndReferencesAreJustCleared) {
    ASSERT_NO_FATAL_FAILURE(mount({{"data/textures/a.dds", ddsFile(2, 2)}}));
    CTexture* held = getTexture("a", true, 0);
    ASSERT_NE(held, nullptr);
    // Sets the caller's pointer to null and does nothing to the record, which stays cached until
    // the whole cache is cleared.
    resetTextureRef(held);
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(textureCacheCount(), 1);             // nothing is counted

    clearTextureCache();
    EXPECT_EQ(textureCacheCount(), 0);
    // Reset after clearing, so that the searches counted below belong to the new request.
    resetFileLayerStats();
    EXPECT_NE(getTexture("a", true, 0), nullptr);  // read again
    EXPECT_GT(fileLayerStats().packSearches, 0);
    EXPECT_EQ(textureCacheCount(), 1);
}

}  // namespace
