/*
 * Checks numbered file handles by driving the free functions for reading, writing, temp folders,
 * path trimming and folder listing, and the handle stack on its own. Read handles are reused last
 * released first, write slots lowest first, and both run out at a fixed count. The read and write
 * tests take their handles from one shared pool per direction, so they close what they open, or a
 * later test would see other numbers. Fixture tests get a scratch folder with a ten-byte file
 * whose digits equal their offsets.
 */
#include "TavoEngine/files/tavoFileHandles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "filesTestUtil.h"

using namespace files_test;

// Releasing 0 and then 2 leaves 2 on top, so the next three calls give 2, 0 and the still unused
// 3, and the fifth finds nothing. Had the second Release(2) been accepted, 2 could go to two
// holders at once.
TEST(HandleStack, LastReleasedIsHandedOutFirst) {
    CHandleStack s(4);
    EXPECT_EQ(s.Acquire(), 0);
    EXPECT_EQ(s.Acquire(), 1);
    EXPECT_EQ(s.Acquire(), 2);
    EXPECT_TRUE(s.Release(0));
    EXPECT_TRUE(s.Release(2));
    EXPECT_FALSE(s.Release(2));            // not in use: refused, nothing changes
    EXPECT_FALSE(s.Release(3));
    EXPECT_FALSE(s.Release(kNoFileHandle));
    EXPECT_EQ(s.InUseCount(), 1);
    EXPECT_EQ(s.Acquire(), 2);
    EXPECT_EQ(s.Acquire(), 0);
    EXPECT_EQ(s.Acquire(), 3);
    EXPECT_EQ(s.Acquire(), kNoFileHandle);
    EXPECT_TRUE(s.InUse(1));
}

class FileHandles : public testing::Test {
protected:
    void SetUp() override {
        folder = scratchFolder();
        writeFile(folder + "/digits.txt", bytesOf("0123456789"));
    }
    std::string folder;
};

TEST_F(FileHandles, EightReadHandlesAtMost) {
    const std::string file = folder + "/digits.txt";
    EXPECT_EQ(fileOpenRead((folder + "/missing").c_str()), kNoFileHandle);
    EXPECT_EQ(fileOpenReadCount(), 0);   // a failed open gives its handle back

    std::vector<uint16_t> open;
    for (int i = 0; i < kReadHandles; ++i) {
        open.push_back(fileOpenRead(file.c_str()));
        EXPECT_NE(open.back(), kNoFileHandle);
    }
    // The set drops duplicates, so a size of 8 proves both that the handles differ and that the
    // limit is eight.
    EXPECT_EQ(std::set<uint16_t>(open.begin(), open.end()).size(), 8u);
    EXPECT_EQ(fileOpenRead(file.c_str()), kNoFileHandle);
    fileClose(open[3]);
    EXPECT_FALSE(fileIsValid(open[3]));
    fileClose(open[3]);                  // twice is harmless
    // With the other seven still open, the freed handle is the one left to give. Getting it back
    // also keeps the list valid for the closing loop below.
    EXPECT_EQ(fileOpenRead(file.c_str()), open[3]);
    for (uint16_t h : open)
        fileClose(h);
    EXPECT_EQ(fileOpenReadCount(), 0);
}

TEST_F(FileHandles, SeekOriginsAndSize) {
    const uint16_t h = fileOpenRead((folder + "/digits.txt").c_str());
    ASSERT_NE(h, kNoFileHandle);
    char buffer[4] = {};
    struct Case {
        int64_t     offset;
        int         origin;
        const char* expected;
    };
    // Reading two bytes moves the position, and the next relative seek counts from there: 4 + 1 =
    // 5 gives "56", 10 - 3 = 7 gives "78" and ends at 9, 9 - 4 = 5 gives "56" again. Reordering
    // the rows changes the expected texts.
    const Case cases[] = {
        {2, kFileSeekStart, "23"},     // -> position 4
        {1, kFileSeekCurrent, "56"},   // -> position 7
        {-3, kFileSeekEnd, "78"},
        {-4, kFileSeekCurrent, "56"},
    };
    for (const Case& k : cases) {
        ASSERT_EQ(fileSeek(h, k.offset, k.origin), 0);
        ASSERT_EQ(fileRead(h, buffer, 2), 2u);
        EXPECT_EQ(std::string(buffer, 2), k.expected) << k.offset << " from " << k.origin;
    }
    EXPECT_EQ(fileSize(h), 10);
    // The last case ended at 7, so this read takes offsets 7 and 8 and leaves one byte for the
    // four-byte request that follows.
    EXPECT_EQ(fileRead(h, buffer, 2), 2u);   // the size left the position alone
    EXPECT_EQ(std::string(buffer, 2), "78");
    EXPECT_EQ(fileRead(h, buffer, 4), 1u);   // short at the end
    EXPECT_EQ(fileSeek(h, 0, 3), -1);       // no such origin
    EXPECT_EQ(fileSeek(h, -20, kFileSeekStart), -1);
    fileClose(h);

    // A handle that is not open does nothing and reports failure.
    EXPECT_EQ(fileRead(h, buffer, 2), 0u);
    EXPECT_EQ(fileSeek(h, 0, kFileSeekStart), -1);
    EXPECT_EQ(fileSize(h), -1);
    EXPECT_EQ(fileRead(kNoFileHandle, buffer, 2), 0u);
}

TEST_F(FileHandles, SixteenWriteSlotsLowestFirst) {
    std::vector<int> slots;
    for (int i = 0; i < kWriteSlots; ++i) {
        slots.push_back(fileCreate((folder + "/w" + std::to_string(i)).c_str()));
        EXPECT_EQ(slots.back(), i);
    }
    EXPECT_EQ(fileCreate((folder + "/w16").c_str()), kNoWriteSlot);
    EXPECT_TRUE(fileCloseWrite(5));
    EXPECT_TRUE(fileCloseWrite(2));
    // Slots 2 and 5 are both free here, and the lower one is taken.
    EXPECT_EQ(fileCreate((folder + "/again").c_str()), 2);
    for (int s : slots)
        fileCloseWrite(s);
    EXPECT_FALSE(fileCloseWrite(kNoWriteSlot));
    EXPECT_FALSE(fileCloseWrite(-1));
    EXPECT_EQ(fileWrite(3, "x", 1), 0u);     // closed slot
    EXPECT_EQ(fileCreate((folder + "/no/such/folder/f").c_str()), kNoWriteSlot);
}

TEST_F(FileHandles, CreateAndAppend) {
    const std::string file = folder + "/log.txt";
    int s = fileCreate(file.c_str());
    ASSERT_NE(s, kNoWriteSlot);
    EXPECT_EQ(fileWrite(s, "abc", 3), 3u);
    EXPECT_TRUE(fileCloseWrite(s));
    s = fileAppend(file.c_str());
    ASSERT_NE(s, kNoWriteSlot);
    EXPECT_EQ(fileWrite(s, "de", 2), 2u);
    EXPECT_TRUE(fileCloseWrite(s));
    EXPECT_EQ(readFile(file), bytesOf("abcde"));
    s = fileCreate(file.c_str());            // create truncates
    EXPECT_TRUE(fileCloseWrite(s));
    EXPECT_TRUE(readFile(file).empty());
}

namespace {

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    // The old value is copied, since setenv may invalidate the pointer getenv returned. The name
    // is kept as a bare pointer and must outlive the object. A null value unsets the variable, and
    // had_ tells a variable that was unset from one that was empty.
    EnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) { had_ = true; old_ = old; }
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvVar() {
        if (had_) setenv(name_, old_.c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    bool        had_ = false;
    std::string old_;
};

}  // namespace

TEST(TempFolder, TmpdirThenTmpThenTheSystem) {
    struct Case {
        const char* tmpdir;
        const char* tmp;
        const char* expected;
    };
    const Case cases[] = {
        {"/var/a", "/var/b", "/var/a"},
        {nullptr, "/var/b", "/var/b"},
        {"", "/var/b", "/tmp/"},        // empty TMPDIR: the system folder, TMP is not asked
        {nullptr, "", "/tmp/"},
        {nullptr, nullptr, "/tmp/"},
    };
    for (const Case& k : cases) {
        // Both objects end with the loop pass, so each case starts from the real environment.
        EnvVar a("TMPDIR", k.tmpdir), b("TMP", k.tmp);
        char buffer[64];
        const size_t n = getTempFolder(buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, k.expected);
        EXPECT_EQ(n, std::strlen(k.expected));
    }
}

TEST(TempFolder, LongValuesAreCutButTheLengthIsWhole) {
    const std::string value = "/var/" + std::string(300, 'x');
    EnvVar a("TMPDIR", value.c_str());
    char buffer[16];
    std::memset(buffer, '#', sizeof(buffer));
    // The value has 305 characters. A capacity of 10 leaves room for nine and the terminator, and
    // the '#' at index 10 shows that nothing is written past it. A null buffer with capacity 0
    // just asks for the length.
    EXPECT_EQ(getTempFolder(buffer, 10), value.size());
    EXPECT_EQ(std::string(buffer), value.substr(0, 9));
    EXPECT_EQ(buffer[10], '#');
    EXPECT_EQ(getTempFolder(nullptr, 0), value.size());
}

TEST(TrimPathSeparators, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"a\\b\\", "a/b"}, {"a/b///", "a/b"}, {"a//b", "a//b"}, {"/", ""}, {"", ""}, {"x", "x"},
    };
    for (const auto& [in, expected] : cases) {
        // Trimming works in place, so the literal is copied into a writable buffer, which limits
        // inputs to 31 characters.
        char buffer[32];
        std::strcpy(buffer, in);
        trimPathSeparators(buffer);
        EXPECT_STREQ(buffer, expected) << in;
    }
}

TEST_F(FileHandles, ListsAFolderWrittenAnyWay) {
    writeFile(folder + "/list/one.txt", bytesOf("1"));
    writeFile(folder + "/list/sub/two.txt", bytesOf("2"));
    using Seen = std::set<std::pair<std::string, bool>>;
    auto collect = [](const char* path, bool isFolder, void* user) {
        static_cast<Seen*>(user)->insert({path, isFolder});
    };
    // The listing stops at direct children: sub appears as a folder, but two.txt inside it does
    // not. Reported paths use single forward slashes however the folder was spelled.
    const Seen expected = {{folder + "/list/one.txt", false}, {folder + "/list/sub", true}};
    std::string backslashed = folder + "\\list\\\\";
    for (const std::string& spelling : {folder + "/list", folder + "/list/", backslashed}) {
        Seen seen;
        EXPECT_TRUE(listDirectory(spelling.c_str(), collect, &seen)) << spelling;
        EXPECT_EQ(seen, expected) << spelling;
    }
    Seen none;
    EXPECT_FALSE(listDirectory((folder + "/nothing").c_str(), collect, &none));
    EXPECT_TRUE(none.empty());
}
