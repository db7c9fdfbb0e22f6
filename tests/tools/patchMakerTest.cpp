// The patch maker: a description becomes the tar members the applier reads
// (names, entry data as hash, size and stored bytes), and descriptions it
// cannot honour are refused with the line that failed.

#include "tools/patchMaker/patchMaker.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoPack.h"
#include "game/online/patchApply.h"
#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

// One archive member as read back, its data without the tar padding.
struct CMember {
    std::string          name;
    std::vector<uint8_t> data;
};

// A reading position in an archive held in memory. The bytes are borrowed, so the vector must
// outlive the source.
struct CSource {
    const std::vector<uint8_t>* bytes;
    size_t                      pos;
};

// The read callback handed to readTarHeader, with the source passed through the untyped user
// pointer. It returns 0 when the full count was copied and -1 when fewer bytes are left; in that
// case nothing is copied and the position stays where it was.
int readMemory(void* buffer, uint32_t count, void* user) {
    auto* s = static_cast<CSource*>(user);
    if (count > s->bytes->size() - s->pos)
        return -1;
    std::memcpy(buffer, s->bytes->data() + s->pos, count);
    s->pos += count;
    return 0;
}

// The archive's members through the engine's tar header reader; the
// archive must end with its end block.
std::vector<CMember> members(const std::vector<uint8_t>& archive) {
    std::vector<CMember> out;
    CSource source{&archive, 0};
    char name[kTarNameSize];
    uint64_t size = 0;
    int rc;
    // Each round reads one header and then steps over the data by hand, since the callback only
    // moves past what the header reader asks for.
    while ((rc = readTarHeader(readMemory, name, &size, &source)) == 0) {
        // Tar fills data up to whole 512-byte blocks, so 500 bytes of data are followed by 12 of
        // padding. Both must still lie inside the archive.
        EXPECT_LE(size + tarPadding(size), archive.size() - source.pos);
        out.push_back({name, std::vector<uint8_t>(archive.begin() + source.pos, archive.begin() + source.pos + size)});
        // Skipping the padding as well puts the next read at the start of a header.
        source.pos += size + tarPadding(size);
    }
    // The loop must end at the first end block. With that one consumed, exactly one block of 512
    // bytes remains, so an archive with stray bytes behind it or with one end block missing fails
    // the next check.
    EXPECT_EQ(rc, -1);
    EXPECT_EQ(archive.size() - source.pos, 512u) << "a second end block follows the first";
    return out;
}

// Reads four bytes with the lowest first: 01 02 00 00 gives 513. Each byte is widened to uint32_t
// before the shift, since a top byte of 0x80 or more would not fit a signed int. There is no
// bounds check, so the caller must know that at + 3 lies inside the data.
uint32_t le32(const std::vector<uint8_t>& d, size_t at) {
    return uint32_t{d[at]} | uint32_t{d[at + 1]} << 8 | uint32_t{d[at + 2]} << 16 | uint32_t{d[at + 3]} << 24;
}

TEST(PatchMaker, DescriptionBecomesMembers) {
    const fs::path root = test_packs::scratchFolder();
    // One letter repeated 3000 times compresses well, and the later check that the stored stream
    // is shorter than the content relies on that.
    const std::string big(3000, 'z');
    test_packs::writeTextFile(root / "src" / "big.txt", big);
    test_packs::writeTextFile(root / "src" / "version", "16891\n");
    test_packs::writeTextFile(root / "src" / "quorvel", "program bytes");
    test_packs::writePack(root / "src" / "source.tpk", {{"data/s.txt", test_packs::bytesOf(std::string(500, 's'))}});
    // The comment and the blank line yield nothing; the other six lines become six members in the
    // same order. The source paths are relative to the root given to the reader.
    const std::string description =
        "# the next data version\n"
        "add varn.tpk:data/big.txt file src/big.txt\n"
        "add varn.tpk:data/copy.txt pack src/source.tpk data/s.txt\n"
        "\n"
        "remove varnBase.tpk:data/old.txt\n"
        "write .version src/version\n"
        "delete stale.txt\n"
        "program src/quorvel\n";
    CPatchMaker maker;
    std::string error;
    ASSERT_TRUE(readPatchDescription(description, root.string(), maker, error)) << error;
    std::vector<uint8_t> archive;
    ASSERT_TRUE(maker.Build(archive, error)) << error;

    const std::vector<CMember> m = members(archive);
    // Fatal on a mismatch, because the lines below index the members directly.
    ASSERT_EQ(m.size(), 6u);
    // Changes inside a pack are named pack:entry, loose files by their plain name, and the program
    // by its file name without the folder: src/quorvel becomes quorvel.
    const char* names[] = {"varn.tpk:data/big.txt", "varn.tpk:data/copy.txt", "varnBase.tpk:data/old.txt",
                           ".version", "stale.txt", "quorvel"};
    for (size_t i = 0; i < m.size(); ++i)
        EXPECT_EQ(m[i].name, names[i]);

    // A packed file: its content hash and size, then a stream shorter than it.
    ASSERT_GE(m[0].data.size(), 8u);
    // Hash and size describe the unpacked content, not the stored stream, which starts at byte 8.
    EXPECT_EQ(le32(m[0].data, 0), nameHashBytes(big.data(), big.size()));
    EXPECT_EQ(le32(m[0].data, 4), big.size());
    EXPECT_LT(m[0].data.size() - 8, big.size());
    // The buffer has exactly the size the member states, and the stream has to fill it.
    std::vector<uint8_t> inflated(big.size());
    EXPECT_TRUE(inflateExact(m[0].data.data() + 8, m[0].data.size() - 8, inflated.data(), inflated.size()));
    EXPECT_EQ(std::string(inflated.begin(), inflated.end()), big);
    // Taken from a pack: 500 bytes, its hash.
    EXPECT_EQ(le32(m[1].data, 4), 500u);
    EXPECT_EQ(le32(m[1].data, 0), nameHashBytes(std::string(500, 's').data(), 500));

    // Removing a pack entry and deleting a loose file are both written as a member without data.
    // This is why the next test expects an empty source file to be refused: writing it would read
    // as a deletion.
    EXPECT_TRUE(m[2].data.empty());
    // Loose files and the program are stored as they are, with no hash and size in front.
    EXPECT_EQ(std::string(m[3].data.begin(), m[3].data.end()), "16891\n");
    EXPECT_TRUE(m[4].data.empty());
    EXPECT_EQ(std::string(m[5].data.begin(), m[5].data.end()), "program bytes");
}

TEST(PatchMaker, RefusesWhatTheApplierWould) {
    const fs::path root = test_packs::scratchFolder();
    test_packs::writeTextFile(root / "f.txt", "f");
    test_packs::writeTextFile(root / "empty.txt", "");
    test_packs::writePack(root / "p.tpk", {{"data/a.txt", test_packs::bytesOf("a")}});
    struct Case {
        const char* name;
        const char* line;
        const char* error;
    };
    // 101 letters, one more than the limit of 100. The string is a named local because the table
    // below keeps only a pointer to its characters.
    const std::string longName = "delete " + std::string(101, 'n');
    const Case cases[] = {
        {"a climb out", "write ../f.txt f.txt", "\"..\""},
        {"an absolute name", "delete /etc/passwd", "absolute"},
        {"a second colon", "remove a.tpk:b:c", "colon"},
        {"a program of another platform", "write setup.exe f.txt", "another platform"},
        {"the program as a file", "write quorvel f.txt", "give it as the program"},
        {"an empty file (which would delete)", "write e.txt empty.txt", "empty"},
        {"a file with a colon", "delete a.tpk:x", "pack entry"},
        {"a missing source file", "add a.tpk:x file missing.txt", "cannot read"},
        {"an entry the source pack lacks", "add a.tpk:x pack p.tpk data/b.txt", "no entry"},
        {"an unknown change", "rename a b", "not a change"},
        {"a remove without a pack", "remove data/a.txt", "not a change"},
        {"a name past the tar field", longName.c_str(), "longer than 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CPatchMaker maker;
        std::string error;
        EXPECT_FALSE(readPatchDescription(std::string("delete fine.txt\n") + c.line + "\n", root.string(), maker,
                                          error));
        EXPECT_NE(error.find("line 2"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(PatchMaker, TheProgramWritesThePatchFile) {
    const fs::path root = test_packs::scratchFolder();
    test_packs::writeTextFile(root / "v", "2\n");
    // The source is named without a folder and lies beside the description. The program is given
    // no root, only the output and description paths.
    test_packs::writeTextFile(root / "patch.txt", "write .version v\n");
    const std::string out = (root / "out.patch").string();
    const std::string description = (root / "patch.txt").string();
    const char* argv[] = {"makepatch", out.c_str(), description.c_str()};
    EXPECT_EQ(runPatchMaker(3, argv, stdout, stderr), 0);
    const std::vector<CMember> m = members(test_packs::readFile(out));
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(m[0].name, ".version");
    // The same arguments with the count cut to 2 leave the description out, and that must give
    // exit code 2.
    EXPECT_EQ(runPatchMaker(2, argv, stdout, stderr), 2);
}

}  // namespace
