// The patch applier over patches made with the patch maker: what each kind
// of member does to packs and loose files, the names and archives it
// refuses before touching anything, and the all-or-nothing swap (a failure
// at any point leaves every file byte-identical, with nothing left behind).
#include "game/online/patchApply.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <zlib.h>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/files/tavoPackTool.h"
#include "TavoEngine/platform/tavoChildProcess.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "tests/support/testPacks.h"
#include "tools/patchMaker/patchMaker.h"

namespace fs = std::filesystem;

namespace {

using test_packs::bytesOf;
using Entries = std::vector<std::pair<std::string, std::string>>;   // entry name, content, in pack order
using Snapshot = std::map<std::string, std::vector<uint8_t>>;       // relative path -> bytes

// Every file below the folder (folders as "<path>/"), so a changed byte, a
// file left behind or a folder made shows.
Snapshot snapshot(const fs::path& root) {
    Snapshot out;
    // The iterator does not descend into linked folders by default, so files written through a
    // link do not show in a snapshot; a test that uses a link has to look at its target itself.
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(item.path(), root).string();
        // The trailing slash keeps a folder apart from a file of the same name, and gives an empty
        // folder an entry of its own. The map sorts by path, so two snapshots compare equal
        // whatever order the disk lists its files in.
        if (item.is_directory())
            out[relative + "/"] = {};
        else
            out[relative] = test_packs::readFile(item.path());
    }
    return out;
}

// A pack's members in file order, inflated and checked (sizes, hashes) by
// the pack tool's reader; the mount takes it too.
Entries packEntries(const fs::path& path) {
    // Failures are reported with EXPECT because ASSERT needs a function that returns void. A pack
    // that cannot be read therefore gives a short or empty list, and the caller's comparison fails
    // as well.
    Entries out;
    std::vector<CPackMemberContent> members;
    std::string error;
    const std::vector<uint8_t> bytes = test_packs::readFile(path);
    EXPECT_TRUE(readPackMembers(bytes, members, error)) << path << ": " << error;
    for (const CPackMemberContent& m : members)
        out.push_back({m.path, std::string(m.bytes.begin(), m.bytes.end())});
    EXPECT_TRUE(mountPack(path.c_str())) << lastFileError();
    // This drops all mounted packs, not just the one mounted above, so a test that still needs a
    // mount must not call this helper first.
    unmountAllPacks();
    return out;
}

// Each entry's stored bytes, as they lie in the pack file.
std::map<std::string, std::vector<uint8_t>> storedBytes(const std::vector<uint8_t>& pack) {
    // Walks the pack by hand: the header, the zlib-packed name table, then fixed-size entry
    // records that point at the data. Nothing is inflated except the names, so the result shows
    // whether an entry's stored form changed. A file shorter than a header, such as an emptied
    // pack, or a name table that does not inflate gives an empty map.
    std::map<std::string, std::vector<uint8_t>> out;
    CPackHeader h;
    if (pack.size() < kPackHeaderSize)
        return out;
    decodePackHeader(pack.data(), h);
    std::vector<char> names(h.nameTableSize);
    // zlib reads this as the room in the output buffer and overwrites it with the length it
    // produced, so it must hold the unpacked size before the call.
    uLongf length = h.nameTableSize;
    if (uncompress(reinterpret_cast<Bytef*>(names.data()), &length, pack.data() + kPackHeaderSize,
                   h.nameTablePackedSize) != Z_OK)
        return out;
    for (uint32_t i = 0; i < h.entryCount; ++i) {
        CPackEntryRecord e;
        // Records follow the packed name table directly. Record 0 starts at header size plus
        // packed table size, and record 2 lies two record sizes further on.
        decodePackEntry(pack.data() + kPackHeaderSize + h.nameTablePackedSize + kPackEntrySize * i, e);
        // The name is read as a C string from its offset in the inflated table, up to the
        // terminating zero. The data offset counts from the start of the file, so an entry that
        // has moved within a rewritten pack still compares equal by its bytes.
        out[names.data() + e.nameOffset] =
            std::vector<uint8_t>(pack.begin() + e.dataOffset, pack.begin() + e.dataOffset + e.storedSize);
    }
    return out;
}

std::vector<CPackSource> sources(const Entries& entries) {
    std::vector<CPackSource> out;
    for (const auto& e : entries)
        out.push_back({e.first, bytesOf(e.second)});
    return out;
}

// Text that deflates well, so entries are stored compressed.
std::string longText(const std::string& word, int times) {
    // The number wraps after seven lines: longText("alpha", 40) gives "alpha 0" to "alpha 6" over
    // and over, 40 lines of 8 bytes or 320 bytes in all. The repetition is what deflate shortens.
    std::string out;
    for (int i = 0; i < times; ++i)
        out += word + " " + std::to_string(i % 7) + "\n";
    return out;
}

using MakeFn = std::function<void(CPatchMaker&)>;

// A failed ASSERT leaves this helper, not the lambda that called it, so later steps of a patch
// recipe still run. The test stops at the ASSERT_NO_FATAL_FAILURE around MakePatch. The error is
// taken by reference, so text filled in by the call in the first argument is seen here.
void must(bool ok, const std::string& error) { ASSERT_TRUE(ok) << error; }

// The restarted run of the in-use test is this program again, given the
// pack and the entry to read; its scratch folder is the parent's, kept.
const char* kChildPack = "QUORVEL_PATCH_CHILD_PACK";
// Read in the child alone. The pack variable decides the role: both SetUp and the restart test
// look at it, so the two variables have to be set together.
const char* kChildEntry = "QUORVEL_PATCH_CHILD_ENTRY";

// Gives a test an install folder to patch, a patch file made by a recipe, and one call that
// applies it. The usual order is to fill the folder with Pack and File, call MakePatch, take a
// snapshot, then Apply and compare. Members are public because the case tables reach them through
// a PatchApply reference.
class PatchApply : public ::testing::Test {
public:
    void SetUp() override {
        // In the child the paths and the buffer stay empty, so the child's branch of the test must
        // return before it uses any of them.
        if (std::getenv(kChildPack))
            return;
        root_ = test_packs::scratchFolder();
        install_ = root_ / "install";
        fs::create_directories(install_);
        patch_ = root_ / "update.patch";
        buffer_.resize(4096);
    }
    void TearDown() override {
        // The rename hook outlives the fixture. TearDown also runs after a fatal failure, so a
        // test that stops early cannot leave the failing rename in place for the next one.
        patchSetRenameFunction(nullptr);
        unmountAllPacks();
    }

    void Pack(const std::string& name, const Entries& entries) {
        test_packs::writePack(install_ / name, sources(entries));
    }
    void File(const std::string& name, const std::string& text) {
        test_packs::writeTextFile(install_ / name, text);
    }
    // Starts from a new maker, so members do not carry over between calls, while the patch file
    // keeps the same path. It uses ASSERT and so returns void; callers wrap it in
    // ASSERT_NO_FATAL_FAILURE, or they would go on to apply a patch that was not made.
    void MakePatch(const MakeFn& make) {
        CPatchMaker maker;
        make(maker);
        std::string error;
        ASSERT_TRUE(maker.WriteTo(patch_.string(), error)) << error;
    }
    // The two results are read together. False means the patch was refused and the reason is in
    // patchLastError(). True with none means it was applied, true with toLoad that it was applied
    // to a mounted pack, and true with toRetry that the swap failed and the files are as they
    // were.
    bool Apply(PatchRestart* restart) {
        return patchApply(patch_.c_str(), buffer_.data(), buffer_.size(), restart, install_.c_str());
    }

public:
    fs::path             root_;
    fs::path             install_;
    // Lies beside the install folder, not in it, so snapshots of the installation do not include
    // the patch.
    fs::path             patch_;
    std::vector<uint8_t> buffer_;
};

// --- What the members do ------------------------------------------------------

TEST_F(PatchApply, MembersChangePacksAndFiles) {
    // Listed in name order, which the expected lists below rely on. The first entry is long enough
    // to deflate and the others are a few bytes. The lambdas take it by reference, which holds
    // because they run within this test.
    const Entries abc = {{"data/a.txt", longText("alpha", 40)}, {"data/b.txt", "bee"}, {"data/c.txt", "sea"}};
    struct Case {
        const char*                        name;
        // Fills the emptied install folder, before the snapshot that a failing case is compared
        // with.
        std::function<void(PatchApply&)>   before;
        MakeFn                             make;
        bool                               ok;
        const char*                        message;     // in the last error; "" for none
        std::map<std::string, Entries>     packs;       // expected, in file order
        std::map<std::string, const char*> files;       // expected text; null: absent
    };
    const Case cases[] = {
        {"a patch that only removes an entry rewrites the pack without it",
         [&](PatchApply& t) { t.Pack("varn.tpk", abc); },
         [](CPatchMaker& m) { std::string e; must(m.RemoveEntry("varn.tpk", "data/b.txt", e), e); }, true, "",
         {{"varn.tpk", {abc[0], abc[2]}}}, {}},
        {"removing an absent entry fails and changes nothing",
         [&](PatchApply& t) { t.Pack("varn.tpk", abc); },
         [](CPatchMaker& m) {
             // The version file is written ahead of the failing removal, so its absence afterwards
             // shows that earlier members of a failed patch do not land either.
             std::string e;
             must(m.WriteFile(".version", bytesOf("7"), e), e);
             must(m.RemoveEntry("varn.tpk", "data/zzz.txt", e), e);
         },
         false, "Failed to remove pack file \"varn.tpk:data/zzz.txt\"", {{"varn.tpk", abc}}, {{".version", nullptr}}},
        {"adding to a pack that does not exist creates it with that entry", [](PatchApply&) {},
         [](CPatchMaker& m) { std::string e; must(m.AddEntryContent("new.tpk", "data/n.txt", bytesOf("new"), e), e); },
         true, "", {{"new.tpk", {{"data/n.txt", "new"}}}}, {}},
        {"a replaced entry keeps its place in name order and added ones sort in",
         [&](PatchApply& t) { t.Pack("varn.tpk", abc); },
         [](CPatchMaker& m) {
             // Added out of order on purpose: zz, b, 0, aa must come out as 0, a, aa, b, c, zz.
             // The digit sorts before letters, and a.txt comes before aa.txt because "." is a
             // lower byte than "a".
             std::string e;
             must(m.AddEntryContent("varn.tpk", "data/zz.txt", bytesOf("last"), e), e);
             must(m.AddEntryContent("varn.tpk", "data/b.txt", bytesOf(longText("bumble", 30)), e), e);
             must(m.AddEntryContent("varn.tpk", "data/0.txt", bytesOf("first"), e), e);
             must(m.AddEntryContent("varn.tpk", "data/aa.txt", bytesOf("between"), e), e);
         },
         true, "",
         {{"varn.tpk",
           {{"data/0.txt", "first"}, abc[0], {"data/aa.txt", "between"}, {"data/b.txt", longText("bumble", 30)},
            abc[2], {"data/zz.txt", "last"}}}},
         {}},
        {"removing a pack's last entry leaves a zero-length file",
         [](PatchApply& t) { t.Pack("one.tpk", {{"data/only.txt", "only"}}); },
         [](CPatchMaker& m) { std::string e; must(m.RemoveEntry("one.tpk", "data/only.txt", e), e); }, true, "",
         {}, {{"one.tpk", ""}}},
        {"a zero-length pack takes new entries",
         [](PatchApply& t) { t.File("one.tpk", ""); },
         [](CPatchMaker& m) { std::string e; must(m.AddEntryContent("one.tpk", "data/x.txt", bytesOf("x"), e), e); },
         true, "", {{"one.tpk", {{"data/x.txt", "x"}}}}, {}},
        {"a pack whose directory cannot be read fails and changes nothing",
         [](PatchApply& t) { t.File("varn.tpk", "not a pack at all, just text"); },
         [](CPatchMaker& m) {
             // Unlike the zero-length file in the case above, a file with contents that are not a
             // pack is an error, not an empty pack. The version file again shows that nothing
             // landed.
             std::string e;
             must(m.WriteFile(".version", bytesOf("7"), e), e);
             must(m.AddEntryContent("varn.tpk", "data/x.txt", bytesOf("x"), e), e);
         },
         false, "Failed to open or create pack file \"varn.tpk\"", {}, {{".version", nullptr}}},
        {"a patch over more packs than there are read handles",
         [](PatchApply& t) {
             // Makes p0 to p11, twelve packs. The expected list looks at the first and the last,
             // so an applier that stopped part way through would miss p11.
             for (int i = 0; i < 12; ++i)
                 t.Pack("p" + std::to_string(i) + ".tpk", {{"data/a.txt", "a"}, {"data/b.txt", "b"}});
         },
         [](CPatchMaker& m) {
             std::string e;
             for (int i = 0; i < 12; ++i)
                 must(m.AddEntryContent("p" + std::to_string(i) + ".tpk", "data/b.txt", bytesOf("B"), e), e);
         },
         true, "", {{"p0.tpk", {{"data/a.txt", "a"}, {"data/b.txt", "B"}}}, {"p11.tpk", {{"data/a.txt", "a"}, {"data/b.txt", "B"}}}},
         {}},
        {"an empty archive changes nothing", [&](PatchApply& t) { t.Pack("varn.tpk", abc); },
         [](CPatchMaker&) {}, true, "", {{"varn.tpk", abc}}, {}},
        {"loose files are written, replaced and deleted, folders made",
         [](PatchApply& t) {
             t.File(".version", "16890\n");
             t.File("old.txt", "old");
         },
         [](CPatchMaker& m) {
             // Deleting never.txt succeeds although it does not exist, while removing an absent
             // pack entry fails the patch. The web/pages folder is not there beforehand, so
             // writing into it needs both levels made.
             std::string e;
             must(m.WriteFile(".version", bytesOf("16891\n"), e), e);
             must(m.WriteFile("manifest.txt", bytesOf("ABC *varn.tpk\n"), e), e);
             must(m.WriteFile("web/pages/end.html", bytesOf("<p>"), e), e);
             must(m.DeleteFile("old.txt", e), e);
             must(m.DeleteFile("never.txt", e), e);
         },
         true, "", {},
         {{".version", "16891\n"}, {"manifest.txt", "ABC *varn.tpk\n"}, {"web/pages/end.html", "<p>"},
          {"old.txt", nullptr}, {"never.txt", nullptr}}},
        {"the program member is left for the patcher",
         [&](PatchApply& t) { t.Pack("varn.tpk", abc); },
         [](CPatchMaker& m) {
             std::string e;
             // The literal is split after \x7f because a hex escape takes in all hex digits that
             // follow, and the E of ELF is one.
             must(m.SetProgram(bytesOf("\x7f" "ELF new program"), e), e);
             must(m.AddEntryContent("varn.tpk", "data/c.txt", bytesOf("ocean"), e), e);
         },
         true, "", {{"varn.tpk", {abc[0], abc[1], {"data/c.txt", "ocean"}}}}, {{"quorvel", nullptr}}},
        {"an entry taken from a source pack arrives as it was stored",
         [&](PatchApply& t) {
             t.Pack("varn.tpk", abc);
             // The source pack sits outside the install folder and is needed while the patch is
             // made, since the maker reads the entry from it. The new entry is expected between b
             // and c, by name order.
             test_packs::writePack(t.root_ / "source.tpk", {{"data/big.txt", bytesOf(longText("source", 60))}});
         },
         [this](CPatchMaker& m) {
             std::string e;
             must(m.AddEntryFromPack("varn.tpk", "data/big.txt", (root_ / "source.tpk").string(), "", e), e);
         },
         true, "", {{"varn.tpk", {abc[0], abc[1], {"data/big.txt", longText("source", 60)}, abc[2]}}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so packs and files of the case before cannot
        // satisfy or spoil its expectations.
        fs::remove_all(install_);
        fs::create_directories(install_);
        ASSERT_NO_FATAL_FAILURE(c.before(*this));
        ASSERT_NO_FATAL_FAILURE(MakePatch(c.make));
        const Snapshot before = snapshot(install_);

        // Starts at a value the call must change. If the applier left the result unset, the check
        // for none below would fail.
        PatchRestart restart = PatchRestart::toRetry;
        EXPECT_EQ(Apply(&restart), c.ok) << patchLastError();
        EXPECT_EQ(restart, PatchRestart::none);
        // An empty message means the error text is not looked at, not that it has to be empty.
        if (c.message[0]) {
            EXPECT_NE(patchLastError().find(c.message), std::string::npos) << patchLastError();
        }
        if (!c.ok) {
            EXPECT_EQ(snapshot(install_), before);
        }
        for (const auto& pack : c.packs)
            EXPECT_EQ(packEntries(install_ / pack.first), pack.second) << pack.first;
        for (const auto& file : c.files) {
            // Null and "" differ here: null asks that the file be absent, while "" asks for a file
            // of zero length, as for a pack that lost its last entry.
            if (file.second) {
                EXPECT_EQ(test_packs::readTextFile(install_ / file.first), file.second) << file.first;
            } else {
                EXPECT_FALSE(fs::exists(install_ / file.first)) << file.first;
            }
        }
        // Both suffixes belong to files the applier keeps during the swap: .old for a target moved
        // aside and .temp.patch for a staged one. Neither may remain, whether the case succeeds or
        // fails.
        for (const auto& item : snapshot(install_)) {
            EXPECT_EQ(item.first.find(".old"), std::string::npos) << item.first;
            EXPECT_EQ(item.first.find(".temp.patch"), std::string::npos) << item.first;
        }
        // The applier leaves the patch file in place on success as well as on failure, so removing
        // it is up to the caller.
        EXPECT_TRUE(fs::exists(patch_));
    }
}

// Entries the patch does not name keep their stored bytes exactly, and the
// rewritten pack reads back through the mount.
TEST_F(PatchApply, UntouchedEntriesKeepTheirStoredBytes) {
    // The changed entry lies between two that must not change, and it shrinks from 50 lines to 7
    // bytes. The entries around it are compared as stored, so their place in the file may differ
    // but their bytes may not.
    const Entries entries = {{"data/a.txt", longText("alpha", 50)}, {"data/b.txt", longText("beta", 50)},
                             {"data/c.bin", "\x01\x02\x03"}};
    Pack("varn.tpk", entries);
    const auto storedBefore = storedBytes(test_packs::readFile(install_ / "varn.tpk"));
    ASSERT_NO_FATAL_FAILURE(MakePatch([](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent("varn.tpk", "data/b.txt", bytesOf("patched"), e), e);
    }));
    PatchRestart restart;
    ASSERT_TRUE(Apply(&restart)) << patchLastError();
    const auto storedAfter = storedBytes(test_packs::readFile(install_ / "varn.tpk"));
    // at() throws when the name is missing, so a pack that storedBytes could not read fails the
    // test instead of comparing two empty values.
    EXPECT_EQ(storedAfter.at("data/a.txt"), storedBefore.at("data/a.txt"));
    EXPECT_EQ(storedAfter.at("data/c.bin"), storedBefore.at("data/c.bin"));

    ASSERT_TRUE(mountPack((install_ / "varn.tpk").c_str())) << lastFileError();
    for (const auto& expected : Entries{entries[0], {"data/b.txt", "patched"}, entries[2]}) {
        CMemReader reader;
        ASSERT_TRUE(fileOpen(expected.first.c_str(), reader, kFileNoCache)) << expected.first;
        EXPECT_EQ(test_packs::textOf(reader.Data(), reader.Size()), expected.second);
    }
}

// Two names with one exact name hash (found once by search; each test
// checks the pair still shares it).
const std::pair<std::string, std::string> kPacksSharingAHash = {"p2080805.tpk", "p8060600.tpk"};
const std::pair<std::string, std::string> kEntriesSharingAHash = {"data/2080805.txt", "data/8060600.txt"};

// Packs are kept by the name hash of their path, but two paths that share
// it are still two packs.
TEST_F(PatchApply, PacksWhosePathsShareAHashStayApart) {
    const auto& paths = kPacksSharingAHash;
    // If the hash function changes, the pair may no longer collide and the rest would pass without
    // testing anything, so the test stops here first.
    ASSERT_EQ(nameHash(paths.first.c_str()), nameHash(paths.second.c_str()));
    ASSERT_NO_FATAL_FAILURE(MakePatch([&](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent(paths.first, "data/first.txt", bytesOf("1"), e), e);
        must(m.AddEntryContent(paths.second, "data/second.txt", bytesOf("2"), e), e);
    }));
    PatchRestart restart;
    ASSERT_TRUE(Apply(&restart)) << patchLastError();
    // The whole list is compared, so an entry that strayed into the other pack would show. The
    // outer parentheses are needed because the preprocessor splits macro arguments at commas
    // inside braces.
    EXPECT_EQ(packEntries(install_ / paths.first), (Entries{{"data/first.txt", "1"}}));
    EXPECT_EQ(packEntries(install_ / paths.second), (Entries{{"data/second.txt", "2"}}));
}

// Entries whose paths share a hash: the mount would refuse the whole pack
// (and the game could not start), so the patch is refused instead.
TEST_F(PatchApply, APackTheMountWouldRefuseIsNeverWritten) {
    const auto& names = kEntriesSharingAHash;
    ASSERT_EQ(nameHash(names.first.c_str()), nameHash(names.second.c_str()));
    // One name of the pair is already in the pack and the patch brings the other, so the clash
    // appears only in the combined directory and not in the patch itself.
    Pack("varn.tpk", {{names.first, "there"}});
    File(".version", "1\n");
    ASSERT_NO_FATAL_FAILURE(MakePatch([&](CPatchMaker& m) {
        std::string e;
        must(m.WriteFile(".version", bytesOf("2\n"), e), e);
        must(m.AddEntryContent("varn.tpk", names.second, bytesOf("clash"), e), e);
    }));
    const Snapshot before = snapshot(install_);
    PatchRestart restart;
    EXPECT_FALSE(Apply(&restart));
    EXPECT_NE(patchLastError().find("Failed to write header for pack file \"varn.tpk\""), std::string::npos)
        << patchLastError();
    EXPECT_EQ(snapshot(install_), before);
}

// --- Refused before anything is written ------------------------------------

TEST_F(PatchApply, BadMembersRefuseTheWholePatch) {
    struct Case {
        const char* name;
        // A function, not ready-made bytes, so the archive is built inside the loop, where
        // SCOPED_TRACE names the case if building fails.
        std::function<std::vector<uint8_t>()> archive;   // the patch file's bytes
        const char* message;
    };
    // A good member first, then the bad one: nothing of the first may land.
    auto withGood = [](const std::string& bad, const std::vector<uint8_t>& data) {
        // Name and data are captured by copy because the returned lambda runs in the loop, long
        // after this call's arguments are gone.
        return [bad, data] {
            CPatchMaker m;
            std::string e;
            EXPECT_TRUE(m.WriteFile("good.txt", bytesOf("good"), e)) << e;
            EXPECT_TRUE(m.AddEntryContent("varn.tpk", "data/a.txt", bytesOf("changed"), e)) << e;
            m.AddRawMember(bad, data);
            std::vector<uint8_t> out;
            EXPECT_TRUE(m.Build(out, e)) << e;
            return out;
        };
    };
    // Edits a finished tar archive of two small files. Headers and data are padded to 512 bytes:
    // the first header is at 0, its data at 512, the second header at 1024. Within a header the
    // size is at 124, the type at 156 and the name prefix at 345, so 1024 + 156 is the second
    // member's type.
    auto edited = [](std::function<void(std::vector<uint8_t>&)> edit) {
        return [edit] {
            CPatchMaker m;
            std::string e;
            EXPECT_TRUE(m.WriteFile("good.txt", bytesOf("good"), e)) << e;
            EXPECT_TRUE(m.WriteFile("second.txt", bytesOf("second"), e)) << e;
            std::vector<uint8_t> out;
            EXPECT_TRUE(m.Build(out, e)) << e;
            edit(out);
            return out;
        };
    };
    const std::vector<uint8_t> some = bytesOf("bytes");
    // Entry data begins with eight bytes, a hash and a size, so "12345" is too short to hold them.
    // The next case states a size of 2 and carries three bytes; its length of 11 is given because
    // the text contains zeros. Eleven octal sevens claim 8589934591 bytes, far past the end.
    // Cutting to 512 + 2 leaves half of "good", and dropping the last 1024 bytes removes the two
    // closing blocks.
    const Case cases[] = {
        {"an absolute name", withGood("/tmp/owned.txt", some), "it is absolute"},
        {"a drive letter", withGood("c:/owned.txt", some), "it is absolute"},
        {"a climb out", withGood("data/../../owned.txt", some), "\"..\""},
        {"a backslash", withGood("data\\owned.txt", some), "backslash"},
        {"a control character", withGood("own\ted.txt", some), "control character"},
        {"a second colon", withGood("varn.tpk:data:b.txt", some), "more than the one colon"},
        {"no pack before the colon", withGood(":data/b.txt", some), "no pack"},
        {"an empty path part", withGood("data//b.txt", some), "empty path part"},
        {"a \".\" path part", withGood("./b.txt", some), "\".\" path part"},
        {"another platform's program", withGood("Quorvel.EXE", some), "another platform"},
        {"a program as a pack entry", withGood("varn.tpk:setup.exe", some), "another platform"},
        {"entry data shorter than its hash and size", withGood("varn.tpk:data/b.txt", bytesOf("12345")),
         "Failed to patch pack file \"varn.tpk:data/b.txt\""},
        {"a stored size above the entry's size",
         withGood("varn.tpk:data/b.txt", bytesOf(std::string("\1\2\3\4\2\0\0\0abc", 11))),
         "Failed to patch pack file"},
        {"a member that runs past the end of the patch",
         edited([](std::vector<uint8_t>& b) { b.resize(512 + 2); }), "past the end of the patch"},
        {"a size that runs past the end",
         edited([](std::vector<uint8_t>& b) { std::memcpy(&b[124], "77777777777", 11); }),
         "past the end of the patch"},
        {"no end block", edited([](std::vector<uint8_t>& b) { b.resize(b.size() - 1024); }), "end block"},
        {"a folder member", edited([](std::vector<uint8_t>& b) { b[1024 + 156] = '5'; }), "not a plain file"},
        {"a name split into the prefix", edited([](std::vector<uint8_t>& b) { b[1024 + 345] = 'x'; }),
         "prefix"},
        {"a size that is not octal", edited([](std::vector<uint8_t>& b) { b[1024 + 124] = '9'; }), "damaged"},
        {"a file named as an edited pack",
         [] {
             // Both members are fine alone; together they ask for one file to be edited and also
             // replaced whole, so the result would depend on their order.
             CPatchMaker m;
             std::string e;
             EXPECT_TRUE(m.AddEntryContent("varn.tpk", "data/a.txt", bytesOf("x"), e)) << e;
             EXPECT_TRUE(m.WriteFile("varn.tpk", bytesOf("x"), e)) << e;
             std::vector<uint8_t> out;
             EXPECT_TRUE(m.Build(out, e)) << e;
             return out;
         },
         "names a pack the patch also edits"},
        {"a file named like a backup", withGood("good.txt.old", some), "ends like the files the applier keeps"},
        {"a pack named like a staged file", withGood("varn.tpk.temp.patch:data/x.txt", some),
         "ends like the files the applier keeps"},
        {"a path through a link that leads out", withGood("outlink/owned.txt", some),
         "leads out of the installation folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removing the install folder removes the link in it but not the folder it leads to, so
        // that one has to be cleared separately.
        fs::remove_all(root_ / "outside");
        fs::remove_all(install_);
        fs::create_directories(root_ / "outside");
        // Both targets of the good members exist with other contents, so a patch applied in part
        // would change the snapshot.
        Pack("varn.tpk", {{"data/a.txt", "a"}, {"data/b.txt", "b"}});
        File("good.txt", "before");
        fs::create_directory_symlink(root_ / "outside", install_ / "outlink");
        test_packs::writeFile(patch_, c.archive());
        const Snapshot before = snapshot(install_);

        PatchRestart restart = PatchRestart::toLoad;
        EXPECT_FALSE(Apply(&restart));
        EXPECT_EQ(restart, PatchRestart::none);
        EXPECT_NE(patchLastError().find(c.message), std::string::npos) << patchLastError();
        EXPECT_EQ(snapshot(install_), before);
        // The snapshot does not follow the link, so a file written through it is looked for here.
        EXPECT_TRUE(fs::is_empty(root_ / "outside"));
    }
}

TEST_F(PatchApply, MissingPatchFileFails) {
    PatchRestart restart;
    EXPECT_FALSE(Apply(&restart));
    EXPECT_NE(patchLastError().find("Failed to open patch file"), std::string::npos);
}

// --- All or nothing --------------------------------------------------------

// A patch over two packs and loose files: the first pack staged, then the
// second pack's own data turns out cut short.
TEST_F(PatchApply, AFailureInTheSecondPackChangesNothing) {
    Pack("a.tpk", {{"data/a1.txt", "a1"}, {"data/a2.txt", "a2"}});
    Pack("b.tpk", {{"data/b1.txt", longText("b one", 40)}, {"data/b2.txt", longText("b two", 40)}});
    File(".version", "1\n");
    const std::vector<uint8_t> whole = test_packs::readFile(install_ / "b.tpk");
    // Cutting 20 bytes off the end leaves the header and directory readable and damages just the
    // data stored last, that of b2. The pack therefore opens, and the failure comes while that
    // unchanged entry is being copied over.
    test_packs::writeFile(install_ / "b.tpk", std::vector<uint8_t>(whole.begin(), whole.end() - 20));
    ASSERT_NO_FATAL_FAILURE(MakePatch([](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent("a.tpk", "data/a1.txt", bytesOf("A1"), e), e);
        must(m.AddEntryContent("b.tpk", "data/b1.txt", bytesOf("B1"), e), e);
        must(m.WriteFile(".version", bytesOf("2\n"), e), e);
        // Needs two new folders. Snapshots list folders too, so one made early and left behind
        // after the failure would show.
        must(m.WriteFile("new/folder/file.txt", bytesOf("new"), e), e);
    }));
    const Snapshot before = snapshot(install_);

    PatchRestart restart;
    EXPECT_FALSE(Apply(&restart));
    EXPECT_NE(patchLastError().find("Failed to copy pack file data \"b.tpk:data/b2.txt\""), std::string::npos)
        << patchLastError();
    EXPECT_EQ(snapshot(install_), before);

    // Once the pack is whole again the same patch applies.
    test_packs::writeFile(install_ / "b.tpk", whole);
    ASSERT_TRUE(Apply(&restart)) << patchLastError();
    EXPECT_EQ(restart, PatchRestart::none);
    EXPECT_EQ(packEntries(install_ / "a.tpk"), (Entries{{"data/a1.txt", "A1"}, {"data/a2.txt", "a2"}}));
    EXPECT_EQ(packEntries(install_ / "b.tpk"),
              (Entries{{"data/b1.txt", "B1"}, {"data/b2.txt", longText("b two", 40)}}));
    EXPECT_EQ(test_packs::readTextFile(install_ / "new/folder/file.txt"), "new");
}

int gRenames = 0;
// Counts from 1. At 0 no rename is made to fail, since the counter is raised before it is
// compared.
int gFailAt = 0;
// Being a plain function, it has no captures and keeps its count in the globals above. Exactly one
// call is refused, the one numbered gFailAt; the others really rename.
bool failingRename(const std::string& from, const std::string& to) {
    if (++gRenames == gFailAt)
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

// Whichever rename of the swap fails (moving a target aside or moving a
// staged file in, after others were replaced), every file is as it was and
// the answer is a retry; the same patch then applies.
TEST_F(PatchApply, ARenameFailingPartWayPutsEverythingBack) {
    // Rebuilds the folder for each round, because a round ends with the patch applied.
    auto setUp = [this] {
        fs::remove_all(install_);
        fs::create_directories(install_);
        Pack("a.tpk", {{"data/a1.txt", "a1"}, {"data/a2.txt", "a2"}});
        Pack("b.tpk", {{"data/b1.txt", "b1"}});
        File(".version", "1\n");
        File("gone.txt", "gone");
    };
    // Made once and applied twice in each round. It covers the kinds of change a swap handles: a
    // pack rewritten, a pack emptied, a pack created, a file replaced and a file deleted.
    ASSERT_NO_FATAL_FAILURE(MakePatch([](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent("a.tpk", "data/a1.txt", bytesOf("A1"), e), e);
        must(m.RemoveEntry("b.tpk", "data/b1.txt", e), e);
        must(m.AddEntryContent("c.tpk", "data/c1.txt", bytesOf("C1"), e), e);
        must(m.WriteFile(".version", bytesOf("2\n"), e), e);
        must(m.DeleteFile("gone.txt", e), e);
    }));
    // Four targets exist (moved aside), four are staged (moved in).
    const int renames = 8;
    // Moved aside are a.tpk, b.tpk, .version and gone.txt; moved in are a.tpk, b.tpk, c.tpk and
    // .version. The new pack has nothing to move aside and the deleted file nothing to move in,
    // which gives 4 + 4 = 8.
    for (int failAt = 1; failAt <= renames; ++failAt) {
        SCOPED_TRACE("rename " + std::to_string(failAt) + " fails");
        setUp();
        const Snapshot before = snapshot(install_);
        gRenames = 0;
        gFailAt = failAt;
        patchSetRenameFunction(failingRename);
        PatchRestart restart = PatchRestart::none;
        // A failed swap is not reported as an error: the call returns true and the request to
        // retry is in the restart value.
        EXPECT_TRUE(Apply(&restart)) << patchLastError();
        EXPECT_EQ(restart, PatchRestart::toRetry);
        EXPECT_EQ(snapshot(install_), before);
        EXPECT_TRUE(fs::exists(patch_));

        // The real rename has to be back before the second call, which must go through on the same
        // patch and folder.
        patchSetRenameFunction(nullptr);
        ASSERT_TRUE(Apply(&restart)) << patchLastError();
        EXPECT_EQ(restart, PatchRestart::none);
        EXPECT_EQ(packEntries(install_ / "a.tpk"), (Entries{{"data/a1.txt", "A1"}, {"data/a2.txt", "a2"}}));
        EXPECT_EQ(fs::file_size(install_ / "b.tpk"), 0u);
        EXPECT_EQ(packEntries(install_ / "c.tpk"), (Entries{{"data/c1.txt", "C1"}}));
        EXPECT_EQ(test_packs::readTextFile(install_ / ".version"), "2\n");
        EXPECT_FALSE(fs::exists(install_ / "gone.txt"));
        EXPECT_EQ(snapshot(install_).size(), 4u);   // the four targets, nothing beside them
    }
    // An exact match also means that putting the files back is not counted by the hook; those
    // moves would push the count past eight.
    EXPECT_EQ(gRenames, renames);   // the last failing case used every rename
}

// A target that cannot be replaced at all (a folder where the patch writes
// a file): a retry with nothing changed, and the patch kept.
TEST_F(PatchApply, ATargetThatCannotBeReplacedAsksForARetry) {
    Pack("varn.tpk", {{"data/a.txt", "a"}});
    // The folder is not empty, so a file cannot simply take its place. The pack in the same patch
    // could be replaced, yet it too must be unchanged afterwards.
    fs::create_directories(install_ / "readme.txt" / "inside");
    ASSERT_NO_FATAL_FAILURE(MakePatch([](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent("varn.tpk", "data/a.txt", bytesOf("A"), e), e);
        must(m.WriteFile("readme.txt", bytesOf("text"), e), e);
    }));
    const Snapshot before = snapshot(install_);
    PatchRestart restart = PatchRestart::none;
    EXPECT_TRUE(Apply(&restart)) << patchLastError();
    EXPECT_EQ(restart, PatchRestart::toRetry);
    EXPECT_EQ(snapshot(install_), before);
    EXPECT_TRUE(fs::exists(patch_));
}

// A leftover of a swap the program did not live to finish: a target moved
// aside and never replaced comes back before the patch is read.
TEST_F(PatchApply, AnUnfinishedSwapIsPutRight) {
    // The pack exists under its .old name alone. Were it not brought back first, the patch would
    // create a new varn.tpk holding just b.txt, and the check for a.txt would fail.
    Pack("varn.tpk.old", {{"data/a.txt", "a"}, {"data/b.txt", "b"}});
    File("notes.txt", "new");
    // Here the new file is already in place, so the .old copy is merely a remainder that has to
    // go. That leaves two files at the end, the pack and the notes.
    File("notes.txt.old", "stale");
    ASSERT_NO_FATAL_FAILURE(MakePatch([](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent("varn.tpk", "data/b.txt", bytesOf("B"), e), e);
        must(m.WriteFile("notes.txt", bytesOf("newer"), e), e);
    }));
    PatchRestart restart;
    ASSERT_TRUE(Apply(&restart)) << patchLastError();
    EXPECT_EQ(packEntries(install_ / "varn.tpk"), (Entries{{"data/a.txt", "a"}, {"data/b.txt", "B"}}));
    EXPECT_EQ(test_packs::readTextFile(install_ / "notes.txt"), "newer");
    EXPECT_EQ(snapshot(install_).size(), 2u) << "no .old left";
}

// --- Packs the running program has mounted -----------------------------------

// The child side (see the fixture's set-up): started by the test below with
// the pack and entry in its environment, it mounts the pack as a fresh start
// does and prints the entry.
TEST_F(PatchApply, ARunTimePatchOfTheMountedBasePackRestartsIntoTheNewContents) {
    // The same test body runs in two processes. The child takes this branch and returns; the
    // parent finds no variable and goes on below.
    if (const char* pack = std::getenv(kChildPack)) {
        ASSERT_TRUE(mountPack(pack)) << lastFileError();
        CMemReader reader;
        ASSERT_TRUE(fileOpen(std::getenv(kChildEntry), reader, kFileNoCache));
        // The brackets mark where the contents begin and end, so the parent's search matches the
        // whole text. The leading newline keeps it clear of the test runner's own output.
        std::printf("\nentry=[%s]\n", test_packs::textOf(reader.Data(), reader.Size()).c_str());
        return;
    }
    Pack("varnBase.tpk", {{"data/gamescripts/config.txt", "old settings"}, {"data/other.txt", "other"}});
    const fs::path base = install_ / "varnBase.tpk";
    // Mounting before the patch is what turns the expected answer from none into toLoad.
    ASSERT_TRUE(mountPack(base.c_str())) << lastFileError();
    ASSERT_NO_FATAL_FAILURE(MakePatch([](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent("varnBase.tpk", "data/gamescripts/config.txt", bytesOf("new settings"), e), e);
    }));

    PatchRestart restart = PatchRestart::none;
    ASSERT_TRUE(Apply(&restart)) << patchLastError();
    EXPECT_EQ(restart, PatchRestart::toLoad);
    EXPECT_EQ(snapshot(install_).size(), 1u) << "nothing beside the pack";

    // The restart: a new process mounts the pack from the start.
    CChildProcess child;
    SChildOptions options;
    // The filter must spell this test's full name. If the test is renamed and the filter is not,
    // the child runs no test and prints no entry.
    options.argv = {processSelfPath(),
                    "--gtest_filter=PatchApply.ARunTimePatchOfTheMountedBasePackRestartsIntoTheNewContents"};
    options.environment = {std::string(kChildPack) + "=" + base.string(),
                           std::string(kChildEntry) + "=data/gamescripts/config.txt"};
    std::string why;
    ASSERT_TRUE(child.Start(options, &why)) << why;
    ASSERT_TRUE(child.Wait(60000));
    EXPECT_EQ(child.ExitCode(), 0) << child.Output();
    // The exit code alone would not show that the entry was read, so the printed text is checked
    // too. It has to be the new settings, which the child can get from the rewritten pack alone.
    EXPECT_NE(child.Output().find("entry=[new settings]"), std::string::npos) << child.Output();
}

TEST_F(PatchApply, UnmountedPacksNeedNoRestart) {
    Pack("varn.tpk", {{"data/a.txt", "a"}});
    Pack("other.tpk", {{"data/o.txt", "o"}});
    // A pack is mounted, but not the one being patched. The need to restart depends on the pack
    // that changes, not on whether something is mounted.
    ASSERT_TRUE(mountPack((install_ / "other.tpk").c_str())) << lastFileError();
    ASSERT_NO_FATAL_FAILURE(MakePatch([](CPatchMaker& m) {
        std::string e;
        must(m.AddEntryContent("varn.tpk", "data/a.txt", bytesOf("A"), e), e);
    }));
    PatchRestart restart = PatchRestart::toRetry;
    ASSERT_TRUE(Apply(&restart)) << patchLastError();
    EXPECT_EQ(restart, PatchRestart::none);
}

// --- The pieces --------------------------------------------------------------

TEST(PatchPieces, NameOrderIsByteWise) {
    struct Case {
        const char* a;
        const char* b;
        bool        less;
    };
    // "a/z" comes before "a_" because the slash is byte 47 and the underscore 95. The accented
    // letter begins with byte 195, above the 122 of "z"; compared as signed characters it would be
    // negative and sort first.
    const Case cases[] = {
        {"a", "b", true}, {"b", "a", false}, {"a", "a", false}, {"a", "ab", true},
        {"Z", "a", true},   // capitals sort before lower case
        {"a/z", "a_", true}, {"\xc3\xa9", "z", false},   // bytes above 127 sort last
    };
    for (const Case& c : cases)
        EXPECT_EQ(packNameLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

TEST(PatchPieces, MemberNamesTheApplierTakes) {
    // A null answer means the name is accepted; otherwise the answer is the text of the problem.
    // Spaces, leading dots and several dots are allowed.
    for (const char* name : {"varn.tpk:data/a.txt", ".version", "manifest.txt", "sub/dir/file.txt", "quorvel",
                             "packs/x.tpk:data/a b.txt", "a.b.c"})
        EXPECT_EQ(patchMemberProblem(name), nullptr) << name;
    // One character more than the 100 bytes a tar header has for a name.
    EXPECT_NE(patchMemberProblem(std::string(101, 'a').c_str()), nullptr);
    // The part after the colon is held to path rules of its own: it may not be absolute, nor empty
    // as in the next line.
    EXPECT_NE(patchMemberProblem("varn.tpk:/abs"), nullptr);
    EXPECT_NE(patchMemberProblem("varn.tpk:"), nullptr);
    EXPECT_NE(patchMemberProblem("dir/"), nullptr);
}

}  // namespace
