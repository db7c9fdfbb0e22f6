// The pack tool: a folder packed, listed, verified and extracted again comes
// back byte for byte, and damaged or hostile packs are refused.

#include "TavoEngine/files/tavoPackTool.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "tests/TavoEngine/files/filesTestUtil.h"

using namespace files_test;
namespace fs = std::filesystem;

namespace {

// The exit code of one tool run, with everything it wrote to its output and error streams.
struct ToolRun {
    int         code;
    std::string out, err;
};

// Reads a stream back from its start and closes it, so each stream can be drained only once. The
// rewind is needed because writing left the position at the end, where a read would return
// nothing. A file from tmpfile is removed by the close.
std::string drain(FILE* f) {
    std::string text;
    std::rewind(f);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

// Runs the tool inside the test process, with temporary files standing in for the two streams. The
// arguments come by value so that the program name can be put in front as argv[0]. The pointers in
// argv point into these strings, so args must not change once they are collected.
ToolRun runTool(std::vector<std::string> args) {
    args.insert(args.begin(), "tpkpack");
    std::vector<const char*> argv;
    for (const std::string& a : args)
        argv.push_back(a.c_str());
    FILE* out = std::tmpfile();
    FILE* err = std::tmpfile();
    const int code = runPackTool(static_cast<int>(argv.size()), argv.data(), out, err);
    return {code, drain(out), drain(err)};
}

// Every regular file below root, by path relative to root.
std::map<std::string, std::vector<uint8_t>> filesBelow(const std::string& root) {
    // The map sorts by path, so two trees compare equal whatever order the directory iterator
    // gives.
    std::map<std::string, std::vector<uint8_t>> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        if (e.is_regular_file())
            out[fs::relative(e.path(), root).generic_string()] = readFile(e.path().string());
    }
    return out;
}

}  // namespace

class PackTool : public testing::Test {
protected:
    // Writes nine files, of which five should reach a pack made from "data" with CMakeLists.txt
    // excluded. The other four are that file, the two under dot names and the one outside data.
    void SetUp() override {
        folder = scratchFolder();
        tree = folder + "/src";
        // A small data tree: text, noise, an empty file, deep folders, and
        // files the tool must skip.
        writeFile(tree + "/data/gameScripts/boot.txt", bytesOf("sym set a 1\n"));
        writeFile(tree + "/data/gameScripts/console/long.txt", compressibleBytes(20000, 3));
        writeFile(tree + "/data/sounds/noise.raw", noiseBytes(5000, 4));
        writeFile(tree + "/data/empty.txt", {});
        writeFile(tree + "/data/deep/er/and/deeper/x.bin", noiseBytes(3, 5));
        writeFile(tree + "/data/CMakeLists.txt", bytesOf("skip me"));
        writeFile(tree + "/data/.swap", bytesOf("skip me"));
        writeFile(tree + "/data/.git/config", bytesOf("skip me"));
        writeFile(tree + "/other/outside.txt", bytesOf("not under data"));
    }
    // The round trip mounts its pack, and a mounted pack would otherwise stay visible to later
    // tests in the same process.
    void TearDown() override { unmountAllPacks(); }

    std::string folder, tree;
};

TEST_F(PackTool, FolderRoundTripsByteForByte) {
    const std::string pack = folder + "/out.tpk";
    // The order is pack, root folder, then the names to pack below that root. Members keep the
    // path relative to the root, so they start with "data/".
    ToolRun r = runTool({"create", pack, tree, "data", "--exclude", "CMakeLists.txt"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(fs::exists(pack + ".tmp"));

    r = runTool({"verify", pack});
    EXPECT_EQ(r.code, 0) << r.err;

    r = runTool({"list", pack});
    ASSERT_EQ(r.code, 0) << r.err;
    // The leading space and the closing newline pin the whole path at the end of a listing line,
    // so a longer path that merely contains it does not match.
    EXPECT_NE(r.out.find(" data/gamescripts/boot.txt\n"), std::string::npos) << r.out;
    // The searches use lower case because that is how members are listed. The source spelling
    // "CMakeLists" would be absent even if the file had been packed.
    EXPECT_EQ(r.out.find("cmakelists"), std::string::npos);
    EXPECT_EQ(r.out.find("swap"), std::string::npos);
    EXPECT_EQ(r.out.find("outside"), std::string::npos);

    r = runTool({"extract", pack, folder + "/back"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Member paths are normalised to lower case; compare under that rule.
    std::map<std::string, std::vector<uint8_t>> expected;
    for (auto& [path, bytes] : filesBelow(tree)) {
        // Repeats the tool's skipping rules on the source tree: the path must begin with "data/",
        // and "/." catches both data/.swap and data/.git/config.
        if (path.rfind("data/", 0) != 0 || path.find("/.") != std::string::npos ||
            path == "data/CMakeLists.txt")
            continue;
        std::string lower = path;
        // tolower is undefined for negative values, which a plain char can hold, hence the cast.
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        expected[lower] = bytes;
    }
    // The count guards the comparison below: with a filter that dropped everything, two empty maps
    // would compare equal.
    EXPECT_EQ(expected.size(), 5u);
    EXPECT_EQ(filesBelow(folder + "/back"), expected);

    // The same bytes come out of the file layer, by the source spelling.
    ASSERT_TRUE(mountPack(pack.c_str()));
    CMemReader reader;
    // Opened by the mixed-case source name although the member is stored in lower case, so the
    // look-up has to normalise the name as well.
    ASSERT_TRUE(fileOpen("data/gameScripts/console/long.txt", reader, 0));
    EXPECT_EQ(std::vector<uint8_t>(reader.Data(), reader.Data() + reader.Size()), compressibleBytes(20000, 3));
}

TEST_F(PackTool, PacksAreTheSameWhateverTheListingOrder) {
    // The same two folders are named in opposite orders, and the packs must match in every byte,
    // directory included.
    ASSERT_EQ(runTool({"create", folder + "/a.tpk", tree, "data/sounds", "data/gameScripts"}).code, 0);
    ASSERT_EQ(runTool({"create", folder + "/b.tpk", tree, "data/gameScripts", "data/sounds"}).code, 0);
    EXPECT_EQ(readFile(folder + "/a.tpk"), readFile(folder + "/b.tpk"));
    // A single file may be named too.
    ASSERT_EQ(runTool({"create", folder + "/one.tpk", tree, "data/empty.txt"}).code, 0);
    const ToolRun r = runTool({"list", folder + "/one.tpk"});
    EXPECT_NE(r.out.find(" data/empty.txt\n"), std::string::npos) << r.out;
}

TEST_F(PackTool, Failures) {
    const std::string good = folder + "/good.tpk";
    ASSERT_EQ(runTool({"create", good, tree, "data"}).code, 0);
    std::vector<uint8_t> damaged = readFile(good);
    // Flipping all eight bits guarantees that the byte changes, whatever it was.
    damaged[damaged.size() - 10] ^= 0xFF;    // inside the last deflated or stored member
    writeFile(folder + "/damaged.tpk", damaged);

    struct Case {
        const char*              name;
        std::vector<std::string> args;
        int                      code;
        const char*              message;
    };
    // Code 2 goes with a command line that cannot be understood, code 1 with a well-formed command
    // that fails. The message is only a fragment to be found in the error text.
    const Case cases[] = {
        {"no command", {}, 2, "usage"},
        {"unknown command", {"explode", good}, 2, "usage"},
        {"exclude without a name", {"create", folder + "/x.tpk", tree, "--exclude"}, 2, "usage"},
        {"missing folder", {"create", folder + "/x.tpk", tree, "nothing"}, 1, "cannot"},
        {"nothing to pack", {"create", folder + "/x.tpk", folder + "/src/other", "--exclude", "outside.txt"}, 1,
         "at least one member"},
        {"missing pack", {"list", folder + "/none.tpk"}, 1, "cannot read"},
        {"damaged member", {"verify", folder + "/damaged.tpk"}, 1, "member"},
        {"not a pack", {"verify", tree + "/data/gameScripts/console/long.txt"}, 1, "bad magic"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ToolRun r = runTool(k.args);
        EXPECT_EQ(r.code, k.code);
        EXPECT_NE(r.err.find(k.message), std::string::npos) << r.err;
    }
    // Three of the cases name x.tpk as their output, and none of them may leave it behind.
    EXPECT_FALSE(fs::exists(folder + "/x.tpk"));
}

// A pack from elsewhere naming a member outside the target folder is refused
// before a single file is written.
TEST_F(PackTool, ExtractRefusesUnsafeNamesBeforeWriting) {
    // The names cover a climb out of the target, an absolute path, a control character, and a
    // climb hidden behind a folder: "data/../../up.txt" returns to the target at the first ".."
    // and leaves it at the second.
    for (const char* hostile : {"../escape.txt", "/abs.txt", "data/a\x01.txt", "data/../../up.txt"}) {
        SCOPED_TRACE(hostile);
        const uint8_t body = 'x';
        // The harmless member comes first on purpose. A tool that checked names while extracting
        // would write data/aaa.txt before it reached the bad one, and the output folder would
        // exist.
        const CPackDirEntry entries[2] = {{"data/aaa.txt", 1, 1, nameHashBytes(&body, 1), 0},
                                          {hostile, 1, 1, nameHashBytes(&body, 1), 0}};
        std::vector<uint8_t> pack;
        // The callback appends each piece of the directory to the vector handed over as its user
        // pointer, and returns 0 to report success.
        ASSERT_EQ(0, writePackDirectory(
                         [](const void* b, uint32_t n, void* u) {
                             auto* v = static_cast<std::vector<uint8_t>*>(u);
                             v->insert(v->end(), static_cast<const uint8_t*>(b), static_cast<const uint8_t*>(b) + n);
                             return 0;
                         },
                         entries, 2, sizeof(CPackDirEntry), &pack));
        // One body byte for each of the two entries, following the directory.
        pack.push_back(body);
        pack.push_back(body);
        writeFile(folder + "/hostile.tpk", pack);
        // Clears what an earlier name may have left, so the existence check below speaks for this
        // name alone.
        fs::remove_all(folder + "/out");
        const ToolRun r = runTool({"extract", folder + "/hostile.tpk", folder + "/out"});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find("unsafe member name"), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder + "/out"));
        // This is where "../escape.txt" would land when resolved from the out folder.
        EXPECT_FALSE(fs::exists(folder + "/escape.txt"));
    }
}
