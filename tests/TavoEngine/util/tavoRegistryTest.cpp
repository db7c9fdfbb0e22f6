/*
 * Checks the registry reads and writes, the clipboard, the opening of web pages, store pages and
 * folders, and the choice of the debug root. The registry tests write through a store in a fresh
 * temporary folder and read the values back. The launch tests switch the process layer to
 * recording, call an open function and compare the start log with the expected argument list, so
 * the log has to be cleared before each new call whose entry is counted. The browser command,
 * store site and folder overrides are shared by the whole program, which is why the fixtures and
 * tests set them and put them back.
 */
#include "TavoEngine/util/tavoRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoProgramFolders.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace {

// Gives each test a new store folder, so a value written by one test cannot be found by another
// that expects it to be missing.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X in place, so the pattern must be a writable string; after the
        // call it holds the real folder name, which goes to the store. A failed assertion here
        // keeps the test body from running against another folder.
        std::string pattern = ::testing::TempDir() + "registryXXXXXX";
        ASSERT_NE(mkdtemp(&pattern[0]), nullptr);
        kvStoreSetFolder(pattern.c_str());
    }
    void TearDown() override { kvStoreSetFolder(nullptr); }
};

TEST_F(RegistryTest, ReadAnswersLengthMinusOneOrZero) {
    const int32_t winpos[4] = {10, 20, 1034, 788};
    // With length 0 the text is measured by its terminator; the binary value on the next line must
    // give its size, since it contains zero bytes.
    registryWrite(kRegistryKey, "Exe", "abc", 0);
    registryWrite(kRegistryKey, "winpos", winpos, sizeof winpos);
    registryWrite(kRegistryKey, "blank", "", 0);

    char buffer[64];
    // The filler makes sure that the empty string seen after the failed read was written by
    // registryRead and was not there before.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(registryRead(kRegistryKey, "missing", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "");

    // "abc" is kept with its terminator, so 4 bytes are stored and the answer is 4 - 1 = 3.
    EXPECT_EQ(registryRead(kRegistryKey, "Exe", buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "abc");
    // An empty text takes one byte, 1 - 1 = 0, the same answer as for a missing name: the return
    // value alone cannot tell the two apart.
    EXPECT_EQ(registryRead(kRegistryKey, "blank", buffer, sizeof buffer), 0);

    int32_t back[4] = {};
    // The minus one applies to binary data too: four 32-bit numbers are 16 bytes and the answer is
    // 15, though all 16 bytes are copied, as the comparison shows.
    EXPECT_EQ(registryRead(kRegistryKey, "winpos", back, sizeof back), 15);
    EXPECT_EQ(std::memcmp(back, winpos, sizeof winpos), 0);

    // A value larger than the buffer is not there (and nothing is overrun).
    char small[4] = "zzz";
    EXPECT_EQ(registryRead(kRegistryKey, "winpos", small, sizeof small), 0);
    EXPECT_STREQ(small, "");
    // The terminator needs room as well: "abc" is refused at size 3 and fits exactly at size 4. A
    // value is never shortened to fit in these cases.
    EXPECT_EQ(registryRead(kRegistryKey, "Exe", small, 3), 0);
    EXPECT_EQ(registryRead(kRegistryKey, "Exe", small, sizeof small), 3);
}

TEST_F(RegistryTest, DwordAndStringValuesKeepTheirTypes) {
    // A number above 2147483647 shows that the full unsigned range comes back.
    registryWriteDword(kRegistryKey, "count", 0xDEADBEEFu);
    registryWrite(kRegistryKey, "name", "pilot", 0);
    uint32_t d = 0;
    std::string s;
    EXPECT_TRUE(registryReadDword(kRegistryKey, "count", d));
    EXPECT_EQ(d, 0xDEADBEEFu);
    // The stored type decides: text is not converted to a number, nor a number to text, and the
    // mismatched read answers false.
    EXPECT_FALSE(registryReadDword(kRegistryKey, "name", d));
    EXPECT_TRUE(registryReadString(kRegistryKey, "name", s));
    EXPECT_EQ(s, "pilot");
    EXPECT_FALSE(registryReadString(kRegistryKey, "count", s));
}

TEST(ClipboardTest, GivesAtMost256Bytes) {
    std::string text(1000, 'c');
    clipboardSetText(text.c_str(), text.size());
    std::string out;
    ASSERT_TRUE(clipboardGetText(out));
    EXPECT_EQ(out, std::string(256, 'c'));
    // The length argument counts, not the terminator: 5 of the 10 characters arrive.
    clipboardSetText("short text", 5);
    ASSERT_TRUE(clipboardGetText(out));
    EXPECT_EQ(out, "short");
}

// Nothing is really started: the process layer records what would be.
class BrowserTest : public ::testing::Test {
protected:
    // Recording is switched on first, so nothing can start for real. The command is reset before
    // opener_ is read, so that opener_ holds the default program and not one left by another test.
    void SetUp() override {
        processSetRecording(true);
        processClearStartLog();
        consoleCancelAll();
        setBrowserCommand({});
        setStoreSiteAddress(nullptr);
        opener_ = browserCommand().at(0);
    }
    // The folder overrides are cleared here, though just one test sets them, because a failed
    // ASSERT leaves a test body early and would skip a reset placed at its end.
    void TearDown() override {
        processClearStartLog();
        processSetRecording(false);
        consoleCancelAll();
        setBrowserCommand({});
        osSetProgramFolder(nullptr);
        osSetUserDataFolder(nullptr);
    }
    std::string opener_;
};

TEST_F(BrowserTest, OpensOnlyWebAddressesAsOneArgument) {
    struct Case {
        const char* name;
        const char* address;
        bool        opened;
    };
    const Case cases[] = {
        {"https", "https://www.example.com/a?b=1&c=2", true},
        {"http, scheme in capitals", "HTTP://example.com", true},
        {"shell characters stay one argument", "http://x/$(touch pwned);a|b `c` 'd' \"e\"", true},
        {"blanks stay one argument", "https://example.com/a b", true},
        {"file", "file:///etc/passwd", false},
        {"javascript", "javascript:alert(1)", false},
        {"other scheme", "ftp://example.com/", false},
        {"an option for the opener", "--help", false},
        {"a bare path", "/usr/bin/xterm", false},
        {"scheme without a host", "http://", false},
        {"scheme with an empty host", "https:///etc/passwd", false},
        {"line break", "https://example.com/\nrm", false},
        {"empty", "", false},
        {"null", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processClearStartLog();
        EXPECT_EQ(openUrl(c.address), c.opened);
        if (c.opened) {
            // Has to be an ASSERT: with an empty log the index on the next line would be out of
            // range.
            ASSERT_EQ(processStartLog().size(), 1u);
            EXPECT_EQ(processStartLog()[0], (ProcessArgv{opener_, c.address}));
        } else {
            EXPECT_TRUE(processStartLog().empty());
        }
    }
    // The opener is a program path, never a shell.
    EXPECT_EQ(opener_.front(), '/');
    EXPECT_EQ(std::filesystem::path(opener_).filename(), "xdg-open");
}

TEST_F(BrowserTest, TheAddressTakesThePlaceOfTheFirstPlaceholder) {
    const char* url = "https://example.com/";
    struct Case {
        const char* name;
        ProcessArgv command;
        ProcessArgv started;
    };
    const Case cases[] = {
        {"placeholder argument", {"/usr/bin/browser", "--new-tab", "%1"}, {"/usr/bin/browser", "--new-tab", url}},
        {"first placeholder only", {"/usr/bin/browser", "--url=%1#%1"},
         {"/usr/bin/browser", "--url=https://example.com/#%1"}},
        {"no placeholder: appended", {"/usr/bin/browser", "-private"}, {"/usr/bin/browser", "-private", url}},
        {"the program is never rewritten", {"/opt/%1/browser"}, {"/opt/%1/browser", url}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processClearStartLog();
        setBrowserCommand(c.command);
        EXPECT_TRUE(openUrl(url));
        ASSERT_EQ(processStartLog().size(), 1u);
        EXPECT_EQ(processStartLog()[0], c.started);
    }
}

TEST_F(BrowserTest, StoreAndPurchasePagesShowTheDialogFirst) {
    // Copies the text of the queued commands that are still live, using the stored length and not
    // a terminator.
    auto queued = []() {
        std::vector<std::string> lines;
        for (const CPendingCmd* p : consolePendingQueue())
            if (p->IsLive())
                lines.emplace_back(p->text, p->length);
        return lines;
    };
    setStoreSiteAddress("https://store.example.com");
    // The ticket is cut to its length and cannot add query fields of its own.
    const char token[] = "ab.c-d_~&sandbox=0#x++";
    // The array has 23 bytes with its terminator, so 20 characters are passed and the final "++"
    // is left out. In the result & = # become %26 %3D %23, so the text "sandbox=0" stays inside
    // the jwt field and the one real sandbox field comes from the first argument.
    EXPECT_TRUE(openStorePage(true, token, sizeof token - 3));
    EXPECT_EQ(queued(), std::vector<std::string>{kPurchaseDialogLine});
    ASSERT_EQ(processStartLog().size(), 1u);
    EXPECT_EQ(processStartLog()[0],
              (ProcessArgv{opener_, "https://store.example.com/store.html?jwt=ab.c-d_~%26sandbox%3D0%23x&sandbox=1"}));

    consoleCancelAll();
    processClearStartLog();
    // A null token gives an empty jwt field whatever the length says, and false as first argument
    // leaves the sandbox field out.
    EXPECT_TRUE(openStorePage(false, nullptr, 4));
    EXPECT_EQ(processStartLog().at(0).at(1), "https://store.example.com/store.html?jwt=");

    // A store site that is not a web address opens nothing.
    setStoreSiteAddress("file:///tmp");
    processClearStartLog();
    EXPECT_FALSE(openStorePage(false, "t", 1));
    EXPECT_TRUE(processStartLog().empty());

    // Drops what the store calls queued, so the next check sees the purchase page's own line
    // alone.
    consoleCancelAll();
    EXPECT_TRUE(openPurchasePage("https://pay.example.com/"));
    EXPECT_EQ(queued(), std::vector<std::string>{kPurchaseDialogLine});
    consoleCancelAll();
    processClearStartLog();
    EXPECT_FALSE(openPurchasePage("file:///etc/passwd"));
    // The dialog line is queued even though the address was refused and the answer was false; just
    // the browser start is held back.
    EXPECT_EQ(queued(), std::vector<std::string>{kPurchaseDialogLine});
    EXPECT_TRUE(processStartLog().empty());
}

TEST_F(BrowserTest, FoldersOpenOnlyInsideTheProgramsOwnFolders) {
    namespace fs = std::filesystem;
    // Relative paths start in the current folder, as the program's do.
    const fs::path base = fs::current_path() / "scratch" / "openFolder";
    // Leftovers of an earlier run must go, because creating a symbolic link that already exists
    // throws.
    fs::remove_all(base);
    fs::create_directories(base / "prog" / "replays");
    fs::create_directories(base / "data" / "Ostrel" / "QuorvelCanary" / "logs");
    fs::create_directories(base / "outside");
    { std::FILE* f = std::fopen((base / "prog" / "notes.txt").c_str(), "w"); ASSERT_NE(f, nullptr); std::fclose(f); }
    fs::create_directory_symlink(base / "outside", base / "prog" / "linkOut");
    osSetProgramFolder((base / "prog").c_str());
    osSetUserDataFolder((base / "data").c_str());

    const std::string absolute = (base / "prog").string();   // outlives the table
    struct Case {
        const char* name;
        const char* path;
        fs::path    opened;   // empty: refused
    };
    // Being inside an allowed folder is not enough. "prog/replays/.." leads back to the program
    // folder, which the first row opens, yet it is refused, and so is the absolute path of that
    // same folder. The link lies inside but points outside, so where it leads matters too.
    const Case cases[] = {
        {"program folder", "scratch/openFolder/prog", base / "prog"},
        {"below it, backslashes", "scratch\\openFolder\\prog\\replays", base / "prog" / "replays"},
        {"installation folder", "scratch/openFolder/data/Ostrel/QuorvelCanary/logs",
         base / "data" / "Ostrel" / "QuorvelCanary" / "logs"},
        {"outside", "scratch/openFolder/outside", {}},
        {"the current folder", "", {}},
        {"climbing out", "scratch/openFolder/prog/../outside", {}},
        {"climbing within", "scratch/openFolder/prog/replays/..", {}},
        {"a link out", "scratch/openFolder/prog/linkOut", {}},
        {"a file", "scratch/openFolder/prog/notes.txt", {}},
        {"missing", "scratch/openFolder/prog/none", {}},
        {"absolute", absolute.c_str(), {}},
        {"control character", "scratch/openFolder/prog\n", {}},
        {"null", nullptr, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        processClearStartLog();
        EXPECT_EQ(openFolderInExplorer(c.path), !c.opened.empty());
        if (!c.opened.empty()) {
            ASSERT_EQ(processStartLog().size(), 1u);
            ASSERT_EQ(processStartLog()[0].size(), 2u);
            EXPECT_EQ(processStartLog()[0][0], opener_);
            // Compares the folders themselves and not their spelling, so the opener may be given a
            // relative or an absolute path.
            EXPECT_TRUE(fs::equivalent(processStartLog()[0][1], c.opened));
        } else {
            EXPECT_TRUE(processStartLog().empty());
        }
    }
}

// The debug files (replays) lie beside the program's own folder, whatever
// the current folder is; where nothing can be written there, in the
// per-user folder.
TEST(RegistryHelpers, TheDebugRootIsBesideTheProgramOrInTheUserFolder) {
    namespace fs = std::filesystem;
    const fs::path base = fs::current_path() / "scratch" / "debugRoot";
    // Also removes the plain file .debug that this test leaves behind, which would make the first
    // check below fail on a second run.
    fs::remove_all(base);
    fs::create_directories(base / "install" / "bin");
    fs::create_directories(base / "elsewhere");
    osSetProgramFolder((base / "install" / "bin").c_str());
    osSetUserDataFolder((base / "user").c_str());
    const fs::path home = fs::current_path();

    EXPECT_EQ(debugRootPath(), (base / "install").string() + "/");
    fs::current_path(base / "elsewhere");
    EXPECT_EQ(debugRootPath(), (base / "install").string() + "/") << "the current folder has no say";
    // The current folder belongs to the whole process, and other tests build their scratch paths
    // from it.
    fs::current_path(home);

    // A file where the debug folder would be: nothing can be written there.
    std::FILE* f = std::fopen((base / "install" / ".debug").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    // The same call now gives another answer, so the root is worked out again and not remembered
    // from the first call.
    EXPECT_EQ(debugRootPath(), (base / "user" / "Ostrel" / "Quorvel").string() + "/");

    osSetProgramFolder(nullptr);
    osSetUserDataFolder(nullptr);
    // Without overrides the running program counts: for /x/build/tests/run the program folder is
    // /x/build/tests and the root is /x/build.
    const fs::path program = fs::path(processSelfPath()).parent_path();
    EXPECT_TRUE(fs::equivalent(debugRootPath(), program.parent_path()));
}

TEST(RegistryHelpers, SmallOperations) {
    std::string s;
    // Written as a difference because 2147483648 does not fit an int, so the lowest value cannot
    // be given as one negated int literal.
    stringFromInt(s, -2147483647 - 1);
    EXPECT_EQ(s, "-2147483648");
    EXPECT_FALSE(isInMatchmakingGroup());
}

}  // namespace
