// The remote allow-lists checked as a whole against the program: every rule
// names a registered command that a remote line may run at all, and every
// sub-command it lists is one that command handles; every script or menu a
// list lets a peer run or load exists, and nothing it runs is local-only,
// "exit" or a purchase.

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TavoEngine/app/tavoStartupModules.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoConsoleOrigin.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "tests/support/testPacks.h"

namespace {

// Walks the allow-lists of these origins rule by rule, once for the command words and once for the
// scripts and menus they open. The second walk rests on refusal and scriptRefusal, which call each
// other: a line that starts a script leads to that script's lines, and the first reason found
// comes back as text. A set of script names handed through both ends loops between scripts. The
// fixture has to mount and load the script files before a script can be looked up by name.
const ConsoleOrigin kRemoteOrigins[] = {ConsoleOrigin::backend, ConsoleOrigin::gameServer, ConsoleOrigin::news,
                                        ConsoleOrigin::replay};

// The file that implements each command with listed sub-commands: a listed
// sub-command must be one of its words.
const struct {
    const char* command;
    const char* source;
} kHandlers[] = {
    {"backend", "game/online/backendCommand.cpp"},  {"net", "game/online/netCommand.cpp"},
    {"varn", "game/match/varnCommand.cpp"},          {"gamemsg", "TavoEngine/menus/tavoChatCommands.cpp"},
    {"gmnr", "TavoEngine/menus/tavoChatCommands.cpp"}, {"sym", "TavoEngine/util/tavoSymCommand.cpp"},
    {"gameui", "TavoEngine/menus/tavoGameUiCommand.cpp"}, {"timer", "TavoEngine/app/tavoAsyncWait.cpp"},
    {"friends", "game/online/friends.cpp"},          {"party", "game/online/party.cpp"},
    {"quests", "game/frontend/quests.cpp"},          {"matching", "game/online/matching.cpp"},
    {"wallet", "game/online/walletCommand.cpp"},     {"varnMenus", "game/frontend/varnMenusCommand.cpp"},
    {"news", "TavoEngine/menus/tavoNews.cpp"},
};

// Wallet sub-commands that spend money, start or confirm a purchase, or use
// an item: the player's own, never a peer's.
const char* const kPurchases[] = {"buyDiamonds",  "purchaseBundle", "purchaseBoost", "purchaseFactionTag",
                                  "factionCreate", "diamondPurchaseSuccess", "useItem", "openCrate",
                                  "redeemQuest",  "takeReferralFactionTag"};

// A null matches nothing, not even another null, so a missing word can be passed without a check.
bool same(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char may hold for bytes above 127.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isPurchase(const char* word) {
    return std::any_of(std::begin(kPurchases), std::end(kPurchases), [&](const char* p) { return same(p, word); });
}

// Splits at newlines and cuts a row at its first //, so commented-out text is not checked. Empty
// rows are kept: "a // x\n\nb" gives "a ", "" and "b".
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The test is <= so that an empty text, or the position just past a final newline, still gives
    // a row; the last row sets start to size + 1, which ends the loop.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(start, end - start);
        const size_t comment = row.find("//");
        if (comment != std::string::npos) row.resize(comment);
        out.push_back(row);
        start = end + 1;
    }
    return out;
}

// These rules list menu names, not sub-command words, so the two walks treat them apart.
bool isMenuRule(const char* command) { return same(command, "loadmenu") || same(command, "clearmenu"); }

// What a line run under a remote origin must not be; empty when it is fine.
// A script it runs is checked in turn.
std::string refusal(const std::string& line, std::set<std::string>& seenScripts);

// Returns the first refusal among the script's lines with the script's name in front, so a nested
// find reads as a path, such as A: B: "exit" ends the program.
std::string scriptRefusal(const char* name, std::set<std::string>& seen) {
    // The name goes in before the lines are read, so a script that starts itself, directly or
    // through another, meets its own name and stops. Empty here means already visited, not a
    // verdict of its own.
    if (!seen.insert(lower(name)).second) return "";
    const CMenuCmdScript* script = findMenuCmdScript(name);
    if (script == nullptr) return std::string("no script ") + name;
    for (const std::vector<std::string>* lines : {&script->cmdLines, &script->rcmdLines})
        for (const std::string& line : *lines) {
            const std::string why = refusal(line, seen);
            if (!why.empty()) return std::string(name) + ": " + why;
        }
    return "";
}

std::string refusal(const std::string& line, std::set<std::string>& seenScripts) {
    CConsoleArgs args(line);
    if (args.tokenCount == 0) return "";
    const char* word = args.Arg(0);
    // The leading bar is not part of the command word; without this step "|EXIT now" would be
    // looked up as "|EXIT" and pass.
    if (word[0] == '|') ++word;
    // An unregistered word gives null and is let through, because rows of a menu file are passed
    // in whole whether or not they are commands.
    const CConsoleEntry* entry = consoleFindWord(word);
    if (same(word, "exit")) return "\"" + line + "\" ends the program";
    if (entry != nullptr && entry->gate == ConsoleGate::localOnly) return "\"" + line + "\" is local-only";
    // The token count is tested first, so a bare "wallet" does not read a second token.
    if (same(word, "wallet") && args.tokenCount > 1 && isPurchase(args.Arg(1)))
        return "\"" + line + "\" is a purchase";
    if (same(word, "menucmd") && args.tokenCount > 1) return scriptRefusal(args.Arg(1), seenScripts);
    return "";
}

// Loads the real script files from the source tree, so the lists are checked against the scripts
// as they stand there.
class RemoteAllowLists : public testing::Test {
protected:
    void SetUp() override {
        startupModulesBuild();   // the sound commands come in with the start-up list
        unmountAllPacks();
        ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
            {{kMenuCmdBaseFile, test_packs::sourceText(kMenuCmdBaseFile)},
             {kMenuCmdGameFile, test_packs::sourceText(kMenuCmdGameFile)}}));
        reloadMenuCmdScripts();
        // A fatal failure here keeps the test body from running, where each listed script would
        // otherwise be reported as missing.
        ASSERT_GT(menuCmdScriptCount(), 0);
    }
    void TearDown() override {
        clearMenuCmdScripts();
        unmountAllPacks();
    }
};

TEST_F(RemoteAllowLists, EveryRuleNamesARegisteredCommandAPeerMayRun) {
    for (const ConsoleOrigin origin : kRemoteOrigins) {
        const ConsoleAllowList& list = consoleAllowList(origin);
        for (int i = 0; i < list.count; ++i) {
            const ConsoleAllowRule& rule = list.rules[i];
            SCOPED_TRACE(std::string(consoleOriginName(origin)) + ": " + rule.command);
            const CConsoleEntry* entry = consoleFindWord(rule.command);
            // Fatal, because the next line reads through the pointer.
            ASSERT_NE(entry, nullptr) << "not a registered command";
            EXPECT_NE(entry->gate, ConsoleGate::localOnly);
            EXPECT_FALSE(same(rule.command, "exit"));
            // A rule without a list has nothing more to check here, and names of scripts and menus
            // are left to the next test.
            if (rule.subCommands == nullptr || same(rule.command, "menucmd") || isMenuRule(rule.command))
                continue;
            const char* source = nullptr;
            for (const auto& h : kHandlers)
                if (same(h.command, rule.command)) source = h.source;
            // Must stop the test, since a null source cannot be made into a file name below.
            ASSERT_NE(source, nullptr) << "a command with sub-commands on a list needs its row here";
            const std::string text = lower(test_packs::sourceText(source));
            for (const char* const* sub = rule.subCommands; *sub != nullptr; ++sub) {
                // Searches the handler's source for the word in quotes, both in lower case. The
                // quotes matter: "set" is not found inside "setnset", so a longer word cannot
                // vouch for a shorter one.
                EXPECT_NE(text.find("\"" + lower(*sub) + "\""), std::string::npos)
                    << *sub << " is not a sub-command of " << rule.command;
                EXPECT_FALSE(same(rule.command, "wallet") && isPurchase(*sub)) << *sub << " is a purchase";
            }
        }
    }
}

TEST_F(RemoteAllowLists, EveryListedScriptAndMenuExistsAndRunsNothingAPeerMustNot) {
    int scripts = 0;
    int menus   = 0;
    for (const ConsoleOrigin origin : kRemoteOrigins) {
        const ConsoleAllowList& list = consoleAllowList(origin);
        for (int i = 0; i < list.count; ++i) {
            const ConsoleAllowRule& rule = list.rules[i];
            if (rule.subCommands == nullptr) continue;
            for (const char* const* name = rule.subCommands; *name != nullptr; ++name) {
                SCOPED_TRACE(std::string(consoleOriginName(origin)) + ": " + rule.command + " " + *name);
                if (same(rule.command, "menucmd")) {
                    // A new set for each listed name, so a script reached from an earlier entry is
                    // walked again and reported under this one too.
                    std::set<std::string> seen;
                    EXPECT_EQ(scriptRefusal(*name, seen), "");
                    ++scripts;
                } else if (isMenuRule(rule.command)) {
                    const std::string path = std::string("data/menus/") + *name + ".txt";
                    ASSERT_TRUE(std::filesystem::exists(std::string(QUORVEL_SOURCE_DIR) + "/" + path)) << path;
                    // Every line of the menu and every quoted line in it.
                    std::set<std::string> seen;
                    for (const std::string& row : linesOf(test_packs::sourceText(path))) {
                        // The row itself and each quoted piece are tried as lines. For a row such
                        // as button "Play" "menucmd Foo" the candidates are the whole row, Play
                        // and menucmd Foo, and the last one leads into the script.
                        std::vector<std::string> candidates{row};
                        for (size_t open = row.find('"'); open != std::string::npos;) {
                            const size_t close = row.find('"', open + 1);
                            // A quote that is never closed ends the search; the whole row is still
                            // checked.
                            if (close == std::string::npos) break;
                            candidates.push_back(row.substr(open + 1, close - open - 1));
                            open = row.find('"', close + 1);
                        }
                        for (const std::string& line : candidates) EXPECT_EQ(refusal(line, seen), "") << row;
                    }
                    ++menus;
                }
            }
        }
    }
    // Without these counts the test would pass on lists that name no script or menu at all.
    EXPECT_GT(scripts, 0);
    EXPECT_GT(menus, 0);
}

// The check itself: what it must catch.
TEST_F(RemoteAllowLists, TheLineCheckCatchesWhatAPeerMustNotRun) {
    // The pairs show where the line is drawn: wallet as such passes and a purchase does not, and
    // an empty line is accepted while an unknown script is refused.
    const struct {
        const char* line;
        bool        refused;
    } cases[] = {
        {"exit", true},
        {"|EXIT now", true},
        {"wallet buyDiamonds 5", true},
        {"wallet currency 1 2", false},
        {"sym set a 1", false},
        {"menucmd NoSuchScriptAnywhere", true},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::set<std::string> seen;
        EXPECT_EQ(!refusal(c.line, seen).empty(), c.refused);
    }
}

}  // namespace
