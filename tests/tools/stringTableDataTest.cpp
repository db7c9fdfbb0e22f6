// The game's string tables as the build packs them: every UTF-8 file of
// data/Local is in the base pack in the UTF-16 form the game reads (and
// converts back to its source), and the switch to German reads the
// packed table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"

namespace fs = std::filesystem;

namespace {

class StringTableData : public testing::Test {
protected:
    void SetUp() override {
        unmountAllPacks();
        setFileEnableTavoFS(true);
        localizationResetForTest();
        const std::string base = std::string(QUORVEL_BINARY_DIR) + "/varnBase.tpk";
        ASSERT_TRUE(mountPack(base.c_str())) << lastFileError();
    }
    void TearDown() override {
        consoleCancelAll();
        consoleRunPending(0.0f);
        localizationResetForTest();
        unmountAllPacks();
    }
};

TEST_F(StringTableData, EverySourceFileIsPackedInTheGamesForm) {
    const fs::path root = fs::path(QUORVEL_SOURCE_DIR) / "data" / "Local";
    int            files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string member = "data/Local/" + fs::relative(entry.path(), root).generic_string();
        SCOPED_TRACE(member);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CMemReader reader;
        ASSERT_TRUE(fileOpen(member.c_str(), reader, kFileNoCache));
        std::string back;
        ASSERT_TRUE(decodeStringTableFile(reader.Data(), reader.Size(), back));
        EXPECT_EQ(back, source);
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST_F(StringTableData, TheSwitchReadsThePackedTable) {
    setLanguage(1);
    std::u16string text;
    ASSERT_TRUE(getLocalizedString(nameHash("_chat_"), text));
    EXPECT_EQ(text, u"Noch keine Nachrichten.");
    setLanguage(0);
    ASSERT_TRUE(getLocalizedString(nameHash("_chat_"), text));
    EXPECT_EQ(text, u"No messages yet.");
}

// Every language the player can pick shows a text for every key of the
// table: its own translation, else the English text ("lang set" first
// marks every text as missing, so a key the language's column lacks would
// show the marker, and an empty column would show nothing).
TEST_F(StringTableData, EveryLanguageHasATextForEveryKey) {
    setLanguage(0);
    const std::map<uint32_t, std::u16string> english = localizationTable().texts;
    ASSERT_FALSE(english.empty());
    const std::u16string marker(kNeedTransText, kNeedTransText + std::char_traits<char>::length(kNeedTransText));
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(languageName(language));
        consoleExecute((std::string("lang set ") + languageName(language)).c_str());
        ASSERT_EQ(currentLanguage(), language);
        for (const auto& entry : english) {
            const std::u16string& key = localizationTable().names[entry.first];
            std::u16string text;
            ASSERT_TRUE(getLocalizedString(entry.first, text));
            EXPECT_FALSE(text.empty()) << std::string(key.begin(), key.end());
            EXPECT_NE(text, marker) << std::string(key.begin(), key.end());
        }
    }
}

}  // namespace
