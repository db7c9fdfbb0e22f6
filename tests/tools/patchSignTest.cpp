// The patch signing tool and the overlay tool: keys made here sign files
// that verify with their public key only, and the overlay tool puts an
// archive behind a program's bytes.

#include "tools/patchSign/patchSign.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/testPacks.h"

namespace fs = std::filesystem;

namespace {

using test_packs::readTextFile;
using test_packs::writeTextFile;

// Runs the tool's entry point inside the test, with argv[0] as the program name. The pointers
// borrow from args, which outlives the call. Messages go to a temporary file that vanishes when
// closed, so callers see just the exit code: 0 for success, 1 for a failed operation, 2 for wrong
// usage.
int run(const std::vector<std::string>& args) {
    std::vector<const char*> argv = {"patchsign"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    FILE* sink = std::tmpfile();
    const int code = runPatchSign(static_cast<int>(argv.size()), argv.data(), sink, sink);
    std::fclose(sink);
    return code;
}

TEST(PatchSign, SignaturesVerifyOnlyWithTheirKeyAndTheirBytes) {
    const fs::path root = test_packs::scratchFolder();
    const std::string mine = (root / "mine.pem").string();
    const std::string minePublic = (root / "mine.pub").string();
    const std::string other = (root / "other.pem").string();
    const std::string otherPublic = (root / "other.pub").string();
    // keygen takes the private key file first and the public one second; sign and verify take the
    // key first and then the file.
    ASSERT_EQ(run({"keygen", mine, minePublic}), 0);
    ASSERT_EQ(run({"keygen", other, otherPublic}), 0);
    struct stat info {};
    ASSERT_EQ(stat(mine.c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the private key is its owner's only";

    const fs::path file = root / "Quorvel.version";
    // Each case signs the same bytes, may then change the file, and verifies the result.
    struct Case {
        const char*  name;
        const char*  signWith;     // private key file
        std::string  contentAfter; // the file's bytes when verified
        const char*  verifyWith;   // public key file
        int          code;
    };
    const Case cases[] = {
        {"the signed bytes with the matching key", "mine.pem", "16891 a b\n", "mine.pub", 0},
        {"another key's public half", "mine.pem", "16891 a b\n", "other.pub", 1},
        {"a byte changed after signing", "mine.pem", "16892 a b\n", "mine.pub", 1},
        {"a private key given as the public one", "mine.pem", "16891 a b\n", "mine.pem", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case before may have left other bytes here, so the original content is written back
        // before signing.
        writeTextFile(file, "16891 a b\n");
        ASSERT_EQ(run({"sign", (root / c.signWith).string(), file.string()}), 0);
        // The signature is a file of its own beside the signed one. From the second case on it
        // already exists, so signing must also be able to replace an old signature.
        EXPECT_EQ(fs::file_size(file.string() + ".sig"), 64u);
        // Written after signing: the signature still belongs to the first bytes, so 16892 in place
        // of 16891 has to fail.
        writeTextFile(file, c.contentAfter);
        EXPECT_EQ(run({"verify", (root / c.verifyWith).string(), file.string()}), c.code);
    }
    // The loop leaves a signature behind, which would hide the missing-file case.
    fs::remove(file.string() + ".sig");
    EXPECT_EQ(run({"verify", minePublic, file.string()}), 1) << "no signature file";
    EXPECT_EQ(run({"sign", minePublic, file.string()}), 1) << "a public key cannot sign";
    EXPECT_EQ(run({"nonsense", "a", "b"}), 2);
    EXPECT_EQ(run({}), 2);
}

// Every file goes through "<name>.temp", made afresh: a link there (to a
// file of someone else) is not written through, nor a file left there
// replaced; the run ends with a message naming it and both stay as they were.
TEST(PatchSign, ATemporaryAlreadyThereIsNeitherWrittenThroughNorReplaced) {
    const fs::path root = test_packs::scratchFolder();
    const std::string key = (root / "key.pem").string();
    ASSERT_EQ(run({"keygen", key, (root / "key.pub").string()}), 0);
    const fs::path file = root / "Quorvel.version";
    writeTextFile(file, "16891 a b\n");
    const fs::path victim = root / "victim.txt";
    // The temporary belongs to the signature file, so its name is the signed file's name plus .sig
    // and then .temp.
    const fs::path temp = file.string() + ".sig.temp";
    struct Case {
        const char* name;
        bool        link;
    };
    const Case cases[] = {{"a link to another file", true}, {"a file left behind", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeTextFile(victim, "not yours\n");
        // Removes the link itself and not the file it points to. In the first round nothing is
        // there, which is no error.
        fs::remove(temp);
        if (c.link) fs::create_symlink(victim, temp);
        else writeTextFile(temp, "left\n");
        std::string error;
        // Called directly and not through run, because the error text is needed and run discards
        // it.
        EXPECT_FALSE(patchSignFile(key, file.string(), error));
        EXPECT_NE(error.find(temp.string()), std::string::npos) << error;
        EXPECT_EQ(readTextFile(victim), "not yours\n");
        // symlink_status looks at the link itself, while status would follow it to the victim and
        // report a regular file. The kind of entry must be the same as before the call.
        EXPECT_EQ(fs::is_symlink(fs::symlink_status(temp)), c.link);
        if (!c.link) {
            EXPECT_EQ(readTextFile(temp), "left\n");
        }
        // Failing on the temporary must not leave a signature under the final name either.
        EXPECT_FALSE(fs::exists(file.string() + ".sig"));
    }
    // With the obstacle gone the same call succeeds, so the refusals above came from the temporary
    // and not from the key or the file.
    fs::remove(temp);
    std::string error;
    EXPECT_TRUE(patchSignFile(key, file.string(), error)) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(temp))) << "the temporary is renamed away";
}

TEST(AppendOverlay, TheArchiveFollowsTheProgramsBytes) {
    const fs::path root = test_packs::scratchFolder();
    // The literal is split because a hex escape takes in every hex digit after it; unsplit, the E
    // of ELF would become part of the escape.
    writeTextFile(root / "program", "\x7f" "ELF program bytes");
    writeTextFile(root / "archive.tar", "archive bytes");
    std::string error;
    ASSERT_TRUE(appendOverlay((root / "program").string(), (root / "archive.tar").string(),
                              (root / "out").string(), error)) << error;
    // Plain concatenation: the archive starts right after the program's last byte, with no padding
    // or marker between them.
    EXPECT_EQ(readTextFile(root / "out"), "\x7f" "ELF program bytesarchive bytes");
    // The result is meant to be run, so its owner needs the execute bit.
    EXPECT_NE(fs::status(root / "out").permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(appendOverlay((root / "missing").string(), (root / "archive.tar").string(),
                               (root / "out2").string(), error));
    // A missing program must not leave an output file behind.
    EXPECT_FALSE(fs::exists(root / "out2"));
}

}  // namespace
