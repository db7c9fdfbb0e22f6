#include "TavoEngine/platform/tavoKeyValueStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kKey = "Software\\OstrelGames";

std::string makeTempFolder() {
    std::string pattern = ::testing::TempDir() + "kvstoreXXXXXX";
    char* made = mkdtemp(&pattern[0]);
    EXPECT_NE(made, nullptr);
    return pattern;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

class KeyValueStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = makeTempFolder();
        path = folder + "/settings.kv";
    }
    std::string folder;
    std::string path;
};

// Every type survives a write by one store and a read by a fresh one (as the
// next run of the program would read it), including texts that need escaping.
TEST_F(KeyValueStoreTest, TypedValuesSurviveAFreshRead) {
    const std::string winpos("\x10\x00\x00\x00\x20\x00\x00\x00\x30\x04\x00\x00\x40\x03\x00\x00", 16);
    std::string oddText = "two words\tand\nlines \\x41 \xc3\xa9 \x7f";
    oddText += '\0';
    oddText += 'z';
    {
        CKeyValueStore store(path);
        EXPECT_TRUE(store.WriteString(kKey, "Exe", "/opt/quorvel/quorvel"));
        EXPECT_TRUE(store.WriteString(kKey, "empty", ""));
        EXPECT_TRUE(store.Write(kKey, "odd text", SKvValue{EKvType::String, oddText}));
        EXPECT_TRUE(store.WriteDword(kKey, "zero", 0));
        EXPECT_TRUE(store.WriteDword(kKey, "max", 0xFFFFFFFFu));
        EXPECT_TRUE(store.WriteBinary(kKey, "winpos", winpos.data(), winpos.size()));
        EXPECT_TRUE(store.WriteBinary(kKey, "nothing", "", 0));
        EXPECT_TRUE(store.WriteString("Software\\Other", "Exe", "elsewhere"));
        EXPECT_EQ(store.LastError(), "");
    }
    CKeyValueStore again(path);
    std::string s;
    uint32_t d = 1;
    EXPECT_TRUE(again.ReadString(kKey, "Exe", s));
    EXPECT_EQ(s, "/opt/quorvel/quorvel");
    EXPECT_TRUE(again.ReadString(kKey, "empty", s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(again.ReadString(kKey, "odd text", s));
    EXPECT_EQ(s, oddText);
    EXPECT_TRUE(again.ReadDword(kKey, "zero", d));
    EXPECT_EQ(d, 0u);
    EXPECT_TRUE(again.ReadDword(kKey, "max", d));
    EXPECT_EQ(d, 0xFFFFFFFFu);
    EXPECT_TRUE(again.ReadBinary(kKey, "winpos", s));
    EXPECT_EQ(s, winpos);
    EXPECT_TRUE(again.ReadBinary(kKey, "nothing", s));
    EXPECT_EQ(s, "");
    EXPECT_TRUE(again.ReadString("Software\\Other", "Exe", s));
    EXPECT_EQ(s, "elsewhere");
    EXPECT_EQ(again.LastError(), "");
}

// Names and key paths ignore case like the registry; a read of the wrong
// type or of a missing value finds nothing; a write may change the type.
TEST_F(KeyValueStoreTest, NamesIgnoreCaseAndTypesAreChecked) {
    CKeyValueStore store(path);
    ASSERT_TRUE(store.WriteString(kKey, "SoundVol", "80"));
    ASSERT_TRUE(store.WriteString("software\\ostrelgames", "SOUNDVOL", "65"));
    std::string s;
    uint32_t d = 0;
    EXPECT_TRUE(store.ReadString(kKey, "soundvol", s));
    EXPECT_EQ(s, "65");
    EXPECT_EQ(store.ValueNames(kKey), std::vector<std::string>{"SoundVol"});   // first spelling kept
    EXPECT_FALSE(store.ReadDword(kKey, "SoundVol", d));
    EXPECT_FALSE(store.ReadString(kKey, "missing", s));
    EXPECT_FALSE(store.ReadString("Software\\Else", "SoundVol", s));

    ASSERT_TRUE(store.WriteDword(kKey, "SoundVol", 7));
    EXPECT_FALSE(store.ReadString(kKey, "SoundVol", s));
    EXPECT_TRUE(store.ReadDword(kKey, "SoundVol", d));
    EXPECT_EQ(d, 7u);

    EXPECT_TRUE(store.Delete(kKey, "soundVOL"));
    EXPECT_FALSE(store.Delete(kKey, "SoundVol"));
    CKeyValueStore again(path);
    EXPECT_TRUE(again.ValueNames(kKey).empty());
}

// The file is private to its owner and the temporary used for the atomic
// replace does not stay behind.
TEST_F(KeyValueStoreTest, FileIsOwnerOnlyAndNoTemporaryRemains) {
    CKeyValueStore store(path);
    ASSERT_TRUE(store.WriteString(kKey, "a", "1"));
    ASSERT_TRUE(store.WriteString(kKey, "b", "2"));
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(exists(path + ".tmp" + std::to_string(static_cast<long>(getpid()))));
    EXPECT_EQ(readFile(path), "OstrelGames settings 1\nsz Software\\x5cOstrelGames a 1\nsz Software\\x5cOstrelGames b 2\n");
}

// A damaged file is refused whole: reported, kept aside, and the store
// starts empty; the next write gives a good file again.
TEST_F(KeyValueStoreTest, DamagedFilesAreRefusedWholeAndKeptAside) {
    const std::string good = "OstrelGames settings 1\nsz Software\\x5cOstrelGames SoundVol 80\n";
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"wrong header", "OstrelGames settings 2\nsz k n v\n"},
        {"last line cut", good + "sz Software\\x5cOstrelGames MusicVol 7"},
        {"unknown kind", good + "qword k n 5\n"},
        {"bad escape", good + "sz k n \\q1\n"},
        {"short escape", good + "sz k n ab\\x4\n"},
        {"odd hex", good + "bin k n abc\n"},
        {"dword too big", good + "dword k n 4294967296\n"},
        {"dword not a number", good + "dword k n 12a\n"},
        {"missing field", good + "sz k n\n"},
        {"extra field", good + "sz k n v w\n"},
        {"binary junk", std::string("\x00\x01\x02\xff\n", 5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((path + ".corrupt").c_str());
        writeFile(path, c.bytes);
        CKeyValueStore store(path);
        std::string s;
        EXPECT_FALSE(store.ReadString(kKey, "SoundVol", s));
        EXPECT_NE(store.LastError().find("damaged"), std::string::npos);
        EXPECT_EQ(readFile(path + ".corrupt"), c.bytes);
        EXPECT_TRUE(store.WriteString(kKey, "MusicVol", "9"));
        CKeyValueStore again(path);
        EXPECT_TRUE(again.ReadString(kKey, "MusicVol", s));
        EXPECT_EQ(again.LastError(), "");
    }
}

// A file that cannot be read, or a folder that cannot be made, is reported;
// values written meanwhile still hold for this run.
TEST_F(KeyValueStoreTest, UnreadableFileAndUnwritableFolderAreReported) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);   // a folder where the file should be
    CKeyValueStore store(path);
    std::string s;
    EXPECT_FALSE(store.ReadString(kKey, "x", s));
    EXPECT_NE(store.LastError(), "");

    writeFile(folder + "/plainfile", "not a folder");
    CKeyValueStore blocked(folder + "/plainfile/sub/settings.kv");
    EXPECT_FALSE(blocked.WriteString(kKey, "x", "1"));
    EXPECT_NE(blocked.LastError(), "");
    EXPECT_TRUE(blocked.ReadString(kKey, "x", s));
    EXPECT_EQ(s, "1");
}

// Writing the value a name already holds leaves the file alone (every
// start-up writes the program's path); a changed value or type rewrites it,
// and after a save that failed the same value is saved again.
TEST_F(KeyValueStoreTest, WritingTheSameValueAgainRewritesNothing) {
    CKeyValueStore store(path);
    ASSERT_TRUE(store.WriteString(kKey, "Exe", "/bin/q"));
    // A mark the store's own rewrite would not keep.
    const std::string marked = readFile(path) + "sz k n marked\n";
    writeFile(path, marked);
    EXPECT_TRUE(store.WriteString(kKey, "exe", "/bin/q"));
    EXPECT_EQ(readFile(path), marked);
    EXPECT_TRUE(store.WriteBinary(kKey, "Exe", "/bin/q", 6));   // same bytes, another type
    EXPECT_NE(readFile(path), marked);
    SKvValue v;
    ASSERT_TRUE(CKeyValueStore(path).Read(kKey, "Exe", v));
    EXPECT_EQ(v.type, EKvType::Binary);

    writeFile(folder + "/plainfile", "not a folder");
    const std::string blockedPath = folder + "/plainfile/sub/settings.kv";
    CKeyValueStore blocked(blockedPath);
    EXPECT_FALSE(blocked.WriteString(kKey, "x", "1"));
    EXPECT_FALSE(blocked.WriteString(kKey, "x", "1"));   // tried again, failed again
    ASSERT_EQ(std::remove((folder + "/plainfile").c_str()), 0);
    EXPECT_TRUE(blocked.WriteString(kKey, "x", "1"));
    std::string s;
    EXPECT_TRUE(CKeyValueStore(blockedPath).ReadString(kKey, "x", s));
    EXPECT_EQ(s, "1");
}

// The process's store follows its folder, and creates it on the first write.
TEST_F(KeyValueStoreTest, ProcessStoreFollowsItsFolder) {
    std::string nested = folder + "/deeper/OstrelGames";
    kvStoreSetFolder(nested.c_str());
    EXPECT_EQ(kvStore().FilePath(), nested + "/settings.kv");
    ASSERT_TRUE(kvStore().WriteString(kKey, "Exe", "/bin/q"));
    EXPECT_TRUE(exists(nested + "/settings.kv"));

    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') {
        EXPECT_EQ(kvStoreDefaultFolder(), std::string(xdg) + "/OstrelGames");
    }
    kvStoreSetFolder(nullptr);
    EXPECT_EQ(kvStore().FilePath(), kvStoreDefaultFolder() + "/settings.kv");
}

}  // namespace
