// Every localisation key the shipped data and the program name has a text
// in the game's string table, in every language: a key the table lacks is
// drawn as the key itself ("NETHOSTCONNECTFAILEDTITLE" under an
// all-capitals title).
//
// Where keys are named:
//   - a menu item's text ("RenderCB_Text"), unless the item is a text field
//     (its text names the symbol that holds what is typed);
//   - the value a script or the code gives a symbol that a menu item shows
//     (its "RenderCB_ConsoleSymbol", "$symbol" in its text or in a child
//     line's arguments, or a symbol a menu file hands to its items as an
//     argument);
//   - the notices of "gamemsg addF_U", "addTR_U" and
//     "addTR_U_InputSelected";
//   - the catalogues' "dispSymbol" and "descSymbol" lines, and every key the
//     loaded catalogues hold (the code makes some from the item's name).
// A key is a single word of letters, digits and '_' with a lower-case
// letter followed by a capital, or an '_' ("MenuResume", "_chat_"); other
// texts ("Quit", "Leave Match") are shown as written.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/menus/tavoLocalization.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuRecords.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoMapMenuState.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/menuRecordFixtures.h"
#include "tests/support/testPacks.h"

namespace {

namespace fs = std::filesystem;

struct SSource {
    std::string path;   // from the repository root
    std::string text;
};

// The files of the source tree below a folder with one of the endings.
std::vector<SSource> sourcesBelow(const char* folder, const std::vector<std::string>& endings) {
    std::vector<SSource> out;
    const fs::path root = fs::path(QUORVEL_SOURCE_DIR);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        for (const std::string& ending : endings)
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0) {
                const std::string relative = fs::relative(entry.path(), root).generic_string();
                out.push_back({relative, test_packs::sourceText(relative)});
                break;
            }
    }
    return out;
}

bool isKey(const std::string& word) {
    static const std::regex identifier("[A-Za-z_][A-Za-z0-9_]*");
    static const std::regex camel("[a-z][A-Z]");
    return std::regex_match(word, identifier) &&
           (word.find('_') != std::string::npos || std::regex_search(word, camel));
}

struct SNamedKey {
    std::string key;
    std::string where;
};

// The keys the shipped data and the code name, and the keys they give the
// symbols that menu items show.
struct SScan {
    std::vector<SNamedKey>                           named;
    std::vector<std::pair<std::string, std::string>> symbolKeys;   // symbol, key
};

SScan scanSources() {
    SScan out;
    std::vector<SSource> data = sourcesBelow("data/menus", {".txt"});
    for (SSource& s : sourcesBelow("data/gameScripts", {".txt"})) data.push_back(std::move(s));
    std::vector<SSource> code = sourcesBelow("game", {".cpp"});
    for (SSource& s : sourcesBelow("TavoEngine", {".cpp"})) code.push_back(std::move(s));

    // The symbols menu items show.
    std::set<std::string> shown;
    const std::regex shownSymbol("RenderCB_ConsoleSymbol[23]? (\\w+)");
    const std::regex textOrArguments("RenderCB_Text (\"[^\"]*\"|\\S+)|set Child \"[^\"]*\"");
    const std::regex reference("\\$(\\w+)");
    const std::regex argument("/arg \\$?(\\w+)");
    for (const SSource& s : data) {
        for (std::sregex_iterator m(s.text.begin(), s.text.end(), shownSymbol), end; m != end; ++m)
            shown.insert((*m)[1]);
        for (std::sregex_iterator m(s.text.begin(), s.text.end(), textOrArguments), end; m != end; ++m) {
            const std::string part = (*m)[0];
            for (std::sregex_iterator r(part.begin(), part.end(), reference); r != end; ++r) shown.insert((*r)[1]);
        }
        for (std::sregex_iterator m(s.text.begin(), s.text.end(), argument), end; m != end; ++m)
            shown.insert((*m)[1]);
    }

    auto note = [&](const std::string& word, const std::string& where, const std::string& symbol = "") {
        if (!isKey(word)) return;
        out.named.push_back({word, where});
        if (!symbol.empty()) out.symbolKeys.push_back({symbol, word});
    };
    // Menu item texts, block by block ("add MenuObject" starts a record; a
    // menu file's "MO" blocks hold no texts of their own).
    const std::regex itemText("RenderCB_Text (?:\"([^\"]*)\"|(\\S+))");
    for (const SSource& s : data) {
        size_t from = 0;
        while (from < s.text.size()) {
            size_t next = s.text.find("add MenuObject", from + 1);
            if (next == std::string::npos) next = s.text.size();
            const std::string block = s.text.substr(from, next - from);
            from = next;
            if (block.find("TextEditableMaxLen") != std::string::npos) continue;   // a text field
            for (std::sregex_iterator m(block.begin(), block.end(), itemText), end; m != end; ++m)
                note((*m)[1].matched ? (*m)[1].str() : (*m)[2].str(), s.path);
        }
    }
    // Values given to shown symbols, notices, catalogue lines; line by
    // line, and a line only when it holds the words a pattern needs.
    const std::regex symbolLine("sym (?:set|init) (\\w+) (?:\"([^\"]*)\"|([^\\s\"\\\\]+))");
    const std::regex codeSymbol("symSet(?:Str)?\\(\"(\\w+)\", \"(\\w+)\"\\)");
    const std::regex notice("gamemsg (?:addF_U|addTR_U|addTR_U_InputSelected) (\\w+)(?: (\\w+))?");
    const std::regex catalogueLine("(?:dispSymbol|descSymbol) (\\w+)");
    for (const std::vector<SSource>* files : {&data, &code}) {
        for (const SSource& s : *files) {
            size_t from = 0;
            while (from < s.text.size()) {
                size_t eol = s.text.find('\n', from);
                if (eol == std::string::npos) eol = s.text.size();
                const std::string line = s.text.substr(from, eol - from);
                from = eol + 1;
                std::smatch m;
                if (line.find("sym ") != std::string::npos) {
                    for (std::sregex_iterator i(line.begin(), line.end(), symbolLine), end; i != end; ++i)
                        if (shown.count((*i)[1]) != 0)
                            note((*i)[2].matched ? (*i)[2].str() : (*i)[3].str(), s.path, (*i)[1]);
                }
                if (line.find("symSet") != std::string::npos) {
                    for (std::sregex_iterator i(line.begin(), line.end(), codeSymbol), end; i != end; ++i)
                        if (shown.count((*i)[1]) != 0) note((*i)[2], s.path, (*i)[1]);
                }
                if (line.find("gamemsg add") != std::string::npos && std::regex_search(line, m, notice)) {
                    note(m[1], s.path);
                    if (m[2].matched) note(m[2], s.path);
                }
                if (files == &data && line.find("Symbol ") != std::string::npos &&
                    std::regex_search(line, m, catalogueLine))
                    note(m[1], s.path);
            }
        }
    }
    return out;
}

class LocalisedKeysData : public testing::Test {
protected:
    void SetUp() override {
        clearMenuList();
        mapMenuStateReset();
        menuRecordsResetForTest();
        unmountAllPacks();
        localizationResetForTest();
        unlockCatalogueResetForTest();
        unitTypeTableResetForTest();
    }
    void TearDown() override {
        consoleCancelAll();
        SetUp();
    }

    // The shipped string table and catalogues, loaded as the game loads
    // them (the table first: the catalogues give their parts texts of
    // their own only where the table has none).
    static void LoadShipped() {
        std::vector<uint8_t> table;
        std::string          error;
        ASSERT_TRUE(encodeStringTableFile(test_packs::sourceText(kStringTableFile), table, error)) << error;
        std::vector<CPackSource> members = {{kStringTableFile, table}};
        for (const char* file : {kUnitTypeInfoFile, kUnlockCatalogueFile})
            members.push_back({file, test_packs::bytesOf(test_packs::sourceText(file))});
        ASSERT_NO_FATAL_FAILURE(test_packs::mountSources(members));
        setLanguage(0);
        loadUnitTypeTable();
        loadUnlockCatalogue();
        ASSERT_TRUE(unitTypeTableLoaded());
        ASSERT_TRUE(unlockCatalogueLoaded());
    }
};

TEST_F(LocalisedKeysData, EveryKeyTheDataAndTheCodeNameHasAText) {
    ASSERT_NO_FATAL_FAILURE(LoadShipped());
    std::vector<SNamedKey> named = scanSources().named;
    // The catalogues as loaded.
    for (int i = 0; i < unitTypeCount(); ++i) {
        const CUnitTypeInfo* type = unitTypeByIndex(i);
        for (const std::string* key : {&type->dispSymbol, &type->descSymbol})
            if (!key->empty()) named.push_back({*key, "unit type " + type->name});
    }
    for (int i = 0; i < unlockCatalogueCount(); ++i) {
        const CUnlockInfo* item = unlockByIndex(i);
        for (const std::string* key : {&item->dispSymbol, &item->descSymbol})
            if (!key->empty()) named.push_back({*key, "unlock " + item->name});
    }

    // The messages of the lost connection are among them (the check
    // itself reads the data it should).
    std::set<std::string> keys;
    for (const SNamedKey& n : named) keys.insert(n.key);
    for (const char* key : {"NetHostConnectFailedTitle", "NetHostConnectFailedText", "MenuCancel", "_chat_",
                            "DispUnitInfantry", "UnlockDialogTitle", "OrderNotOrderable"})
        EXPECT_EQ(keys.count(key), 1u) << key << " is not found named";

    // In every language the player can pick ("lang set" marks every text
    // missing before it reads the language's).
    const std::u16string marker(kNeedTransText, kNeedTransText + std::char_traits<char>::length(kNeedTransText));
    for (int language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE(languageName(language));
        consoleExecute((std::string("lang set ") + languageName(language)).c_str());
        for (const SNamedKey& n : named) {
            std::u16string text;
            EXPECT_TRUE(getLocalizedString(nameHash(n.key.c_str()), text) && !text.empty() && text != marker)
                << n.key << " (named by " << n.where << ") has no text";
        }
    }
    consoleCancelAll();
}

// A key is shown in the player's language only by the draw functions that
// read localised text ("_DrawUText..."); the plain text draw functions show
// a text as it is written. No item of a shipped menu draws a key with one
// of those: every menu file loads in turn (its own lines setting its
// symbols as it starts), and each item's text, or the value of the symbol
// it shows, is looked at, with every symbol a menu shows holding a key the
// data or the code gives it.
TEST_F(LocalisedKeysData, NoMenuDrawsAKeyAsItIsWritten) {
    std::vector<uint8_t> table;
    std::string          error;
    ASSERT_TRUE(encodeStringTableFile(test_packs::sourceText(kStringTableFile), table, error)) << error;
    test_packs::Members members = menu_records::base();
    std::vector<std::string> menus;
    for (const char* folder : {"data/gameScripts/MenuObjects", "data/menus"})
        for (const SSource& s : sourcesBelow(folder, {".txt"})) {
            members.push_back({s.path, s.text});
            if (std::string(folder) == "data/menus") menus.push_back(fs::path(s.path).filename().string());
        }
    for (const char* file : {kMenuCmdBaseFile, kMenuCmdGameFile}) members.push_back({file, test_packs::sourceText(file)});
    ASSERT_NO_FATAL_FAILURE(menu_records::load(members));
    ASSERT_NO_FATAL_FAILURE(test_packs::mountSources({{kStringTableFile, table}}, "strings"));
    setLanguage(0);
    reloadMenuCmdScripts();

    const std::set<std::string> plainText = {"_DrawText", "_DrawTextNoCommaSep", "_DrawTextShadowed",
                                             "_DrawTextShadowedNCS", "_DrawTextShadowedNMI"};
    // The symbols the menus show hold the keys the scripts and the code
    // give them (of each symbol's keys one stands for all: they are shown
    // alike).
    const SScan scan = scanSources();
    int items = 0;
    for (const std::string& menu : menus) {
        SCOPED_TRACE(menu);
        for (const auto& given : scan.symbolKeys) symSet(given.first.c_str(), given.second.c_str());
        consoleExecute(("loadmenu " + menu).c_str());
        consoleRunPending(0.0f);
        std::vector<const CMenuItem*> open(menuList().begin(), menuList().end());
        while (!open.empty()) {
            const CMenuItem* item = open.back();
            open.pop_back();
            open.insert(open.end(), item->children.begin(), item->children.end());
            if (plainText.count(item->RenderCB) == 0 || item->TextEditableMaxLen > 0) continue;
            ++items;
            std::string text = item->RenderCB_Text;
            if (!item->RenderCB_ConsoleSymbol.empty()) symGet(item->RenderCB_ConsoleSymbol.c_str(), text);
            symExpand(text, false);   // "$symbol" and "@symbol@", as the draw expands them
            EXPECT_FALSE(hasLocalizedName(text.c_str()))
                << item->Name << " draws \"" << text << "\" as it is written";
        }
        clearMenuList();
        consoleCancelAll();
    }
    EXPECT_GT(items, 0);
    clearMenuCmdScripts();
}

}  // namespace
