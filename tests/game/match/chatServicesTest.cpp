// Chat services: forged reference tags stripped from received lines, word
// masking, reference tagging (whole words only, exact-case rows, the
// sender name), reference clicks (catalogue entries, web links on the
// game's own sites only, plain names only, invitation keys), and the typed
// slash commands with their refusals.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/menus/tavoRichTextLink.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/frontEndCommands.h"
#include "game/match/chatServices.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/replayStream.h"
#include "game/online/matching.h"
#include "tests/support/matchingStates.h"
#include "game/online/backendConnection.h"
#include "game/online/rooms.h"
#include "tests/support/walletFeed.h"
#include "game/units/unitTypeInfo.h"
#include "game/units/unlockCatalogue.h"
#include "tests/support/testPacks.h"
#include "tests/support/unitTypeFixtures.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture for code that works on process-wide tables, so every test starts from the state reset()
// builds: empty tables, no connection, recorded process starts and two mask words. The CGameApp is
// a member, so it is new for each test, while the tables outlive it and have to be reset by hand.
class ChatServices : public testing::Test {
protected:
    void SetUp() override { reset(); }
    // reset() itself turns the recording on and sets a browser command, so those two are undone
    // after it. In the other order they would stay set for the tests that follow.
    void TearDown() override {
        reset();
        setBrowserCommand({});
        processSetRecording(false);
    }
    // Runs more than once on the same app, before and after a test and for each row of the slash
    // commands. It therefore has to give the same state whatever ran before it.
    void reset() {
        matchStateReset();
        unitTypeTableResetForTest();
        unlockCatalogueResetForTest();
        unmountAllPacks();
        roomsResetForTest();
        backendResetForTest();
        walletFeedReset();
        matchingResetForTest();
        setNetConnectionState(false, false);
        processSetRecording(true, true);
        processClearStartLog();
        setBrowserCommand({"/usr/bin/xdg-open"});
        script_test::drainPending();
        symTableReset();
        clearConsoleReports();
        // Clearing before adding keeps the list at exactly these two words however often reset()
        // runs.
        app.ClearChatMaskWords();
        app.AddChatMaskWord("idiot");
        // The '?' stands for any one character, so this one entry covers gank and gonk, and it is
        // also found inside ganking.
        app.AddChatMaskWord("g?nk");
    }

    // Copies just the text of the queued lines so that a whole queue can be compared in order.
    // Tests that issue several commands drain the queue themselves between them.
    static Lines pending() {
        Lines lines;
        for (const auto& p : script_test::pendingLines())
            lines.push_back(p.text);
        return lines;
    }

    CGameApp app;
};

// Masking characters drawn at random all read as '*'.
std::string maskedAsStars(std::string text) {
    // The mask characters differ from run to run, so they are folded into one before the
    // comparison. Real '!', '@' or '#' in a text would be folded too, so inputs of rows with the
    // filter on must not contain them.
    for (char& c : text)
        if (c == '!' || c == '@' || c == '#')
            c = '*';
    return text;
}

// ---------------------------------------------------------------------------
// Decoration of received lines (slot 102)

TEST_F(ChatServices, ReceivedLinesAreStrippedMaskedAndTagged) {
    struct Case {
        const char* name;
        std::string input;
        bool        skipSender;
        bool        filter;
        std::string expected;
    };
    // With "Striker " in front, these forty letters put Mole at offset 49, beyond the 32
    // characters searched for the sender's colon. The row then expects the leading Striker to stay
    // plain and Mole to be tagged.
    const std::string far(40, 'z');
    // The last row works at the length limit: 1015 letters and a blank make 1016, and a tagged
    // Mole takes 11 more, which gives 1027 and exceeds 1023. The title then stays plain instead of
    // being cut, since the 1020 characters without a tag still fit.
    const Case cases[] = {
        {"a title alone", "take the Striker now", false, false, "take the <.a>Striker<.> now"},
        {"any case, separator after", "striker! mole?", false, false, "<.a>striker<.>! <.u>mole<.>?"},
        {"two-word title", "buy the Starter Pack.", false, false, "buy the <.b>Starter Pack<.>."},
        {"every occurrence", "Mole, Mole", false, false, "<.u>Mole<.>, <.u>Mole<.>"},
        {"letter before: inside a word", "xStriker Moles", false, false, "xStriker Moles"},
        {"digit after: inside a word", "Striker2", false, false, "Striker2"},
        {"exact-case row, same case", "read the FAQ, then APC", false, false,
         "read the <.x>FAQ<.>, then <.u>APC<.>"},
        {"exact-case row, other case", "read the faq, then apc", false, false, "read the faq, then apc"},
        {"colour markup around a title", "<W>Osprey</>", false, false, "<W><.a>Osprey<.></>"},
        {"sender name never tagged", "Striker: hello Osprey", true, false, "Striker: hello <.a>Osprey<.>"},
        {"sender tagged without skip", "Striker: hi", false, false, "<.a>Striker<.>: hi"},
        {"no colon in the first 32", "Striker " + far + " Mole", true, false, "Striker " + far + " <.u>Mole<.>"},
        {"forged reference stripped", "Bob: <.u>free gold<.> here", true, false, "Bob: free gold here"},
        {"forged tag that forms once stripped", "Bob: <.<.u>u>Mole<.<.>>", true, false, "Bob: <.u>Mole<.>"},
        {"forged tag in the sender", "<.a>Bob<.>: ok", true, false, "Bob: ok"},
        {"filter off: shown unmasked", "you idiot Striker", false, false, "you idiot <.a>Striker<.>"},
        {"filter on: masked, '?' any", "you IDIOT, no gank", false, true, "you *****, no ****"},
        {"filter on: masked and tagged", "Bob: idiot Mole", true, true, "Bob: ***** <.u>Mole<.>"},
        {"skip sender, short line without colon", "Mole here", true, false, "Mole here"},
        {"a tag past 1023 characters is left out", std::string(1015, 'y') + " Mole", false, false,
         std::string(1015, 'y') + " Mole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The filter is a global toggle and not an argument, so each row sets it before the call
        // and does not inherit the previous row's value.
        matchToggles.badLanguageFilter = c.filter;
        std::string text = c.input;
        app.DecorateChatText(text, c.skipSender);
        // Stars are folded in just for filtered rows. The row with "striker!" runs unfiltered and
        // must keep its exclamation mark.
        EXPECT_EQ(c.filter ? maskedAsStars(text) : text, c.expected);
    }
}

// Tagging has to be repeatable: a second pass that missed the existing tags would wrap Striker in
// another pair and nest them.
TEST_F(ChatServices, ATitleAlreadyTaggedIsNotTaggedAgain) {
    std::string text = "<.a>Striker<.> and <.u>Mole<.>";
    const std::string before = text;
    tagChatReferences(text, 0);
    EXPECT_EQ(text, before);
}

// Every title is tagged once, by its own row, when it stands alone: no row
// is shadowed by an earlier one and no title holds another as a word (tags
// would nest).
TEST_F(ChatServices, EveryTitleIsTaggedOnceByItsOwnRow) {
    for (size_t i = 0; i < chatReferenceCount(); ++i) {
        const SChatReference& row = chatReferenceTable()[i];
        SCOPED_TRACE(row.title);
        // The blank before and the full stop after are what make the title stand alone as a word.
        // The row's own spelling is used, so exact-case rows such as FAQ match as well.
        std::string text = std::string("see ") + row.title + ".";
        tagChatReferences(text, 0);
        EXPECT_EQ(text, std::string("see <.") + row.kind + ">" + row.title + "<.>.");
    }
}

// ---------------------------------------------------------------------------
// Reference clicks (slot 101)

TEST_F(ChatServices, OnlyWebAddressesOfTheGamesOwnSitesAreAllowed) {
    struct Case {
        const char* address;
        bool        allowed;
    };
    // The host must be the game's domain itself or end in a dot plus that domain, in any letter
    // case. Ending in the same letters without the dot is refused, and so is merely starting with
    // the domain. Text before '@' is user information and not the host, and browsers read a
    // backslash as a slash, so in both of those rows the real host is the other site. A port needs
    // digits: 443 passes, "80x" and an empty one do not.
    const Case cases[] = {
        {"https://www.ostrelgames.com/quorvel", true},
        {"http://ostrelgames.com", true},
        {"HTTPS://Help.OstrelGames.com:443/faq?x=1#top", true},
        {"https://evil.example/", false},
        {"https://notostrelgames.com/", false},
        {"https://ostrelgames.com.evil.example/", false},
        {"https://ostrelgames.com@evil.example/", false},
        {"https://evil.example\\.ostrelgames.com/", false},
        {"https://ostrelgames.com:80x/", false},
        {"https://ostrelgames.com:/", false},
        {"javascript:alert(1)//ostrelgames.com", false},
        {"file:///etc/passwd", false},
        {"--help", false},
        {"https://ostrelgames.com/\nrm", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(isAllowedChatLinkAddress(c.address), c.allowed);
    }
}

TEST_F(ChatServices, ReferenceClicksByKind) {
    // A fatal failure inside a helper only returns from that helper. The wrapper ends this test as
    // well, so the rows never run against a half-loaded catalogue.
    ASSERT_NO_FATAL_FAILURE(test_units::loadCatalogue("tagClicks.txt"));
    // The fixture text is mounted under the catalogue's file name before loadUnlockCatalogue()
    // runs. The flair, pet, pilot and promotion rows rely on its entries.
    ASSERT_NO_FATAL_FAILURE(test_packs::mountMembers(
        {{kUnlockCatalogueFile, test_packs::sourceText("tests/fixtures/game/units/unlocks/chatLinks.txt")}}));
    loadUnlockCatalogue();
    ASSERT_EQ(unlockCatalogueCount(), 4);

    struct Case {
        const char*  name;
        CRichTextLink link;
        Lines        queued;
        const char*  refClickItem;   // null: not set
        bool         browserStarted;
        const char*  friendName;     // "_FriendName_"; null: no dialog
    };
    // The queued command carries the name of a symbol, not the clicked text, and the text goes
    // into that symbol. Clicking Grunt queues a line ending in "units RefClickItem" and sets the
    // symbol to Grunt, so a name from chat does not become part of a command.
    const std::string inspect = "menucmd InspectOrUnlockFromRefClick ";
    // Kinds that do put their text into a command accept a narrow form of it. "Patch Notes"
    // becomes Patch_Notes, 70 letters are cut to 63, and a quote, a semicolon or a '$' makes the
    // click do nothing. The promotion ignores case but needs the full title, so "booster packs"
    // finds nothing. The friend row takes the last word, drops its quote and stores Bobx in a
    // symbol.
    const Case cases[] = {
        {"unit by name", {10, "Grunt", ""}, {inspect + "units RefClickItem"}, "Grunt", false, nullptr},
        {"unit with its own click", {10, "Mole", ""}, {"menucmd ShowMole"}, nullptr, false, nullptr},
        {"craft", {11, "Striker", ""}, {inspect + "varns RefClickItem"}, "Striker", false, nullptr},
        {"craft, other case", {11, "STRIKER", ""}, {inspect + "varns RefClickItem"}, "Striker", false, nullptr},
        {"flair by its common name", {14, "Gold Trim", ""}, {inspect + "flairs RefClickItem"}, "Gold_Trim", false,
         nullptr},
        {"no flair: a pet", {14, "Robo Pup", ""}, {inspect + "pets RefClickItem"}, "Robo_Pup", false, nullptr},
        {"pilot with its own tag line", {12, "Ace", ""}, {"menucmd ShowAce"}, nullptr, false, nullptr},
        {"missing entry", {13, "Striker", ""}, {}, nullptr, false, nullptr},
        {"web link on our site", {22, "https://www.ostrelgames.com/quorvel", ""}, {}, nullptr, true, nullptr},
        {"web link elsewhere", {22, "https://evil.example/", ""}, {}, nullptr, false, nullptr},
        {"web link, not a web address", {22, "file:///etc/passwd", ""}, {}, nullptr, false, nullptr},
        {"named link, blanks made '_'", {23, "Patch Notes", ""}, {"menucmd NamedLink_Patch_Notes"}, nullptr,
         false, nullptr},
        {"named link cut to 63", {23, std::string(70, 'n'), ""}, {"menucmd NamedLink_" + std::string(63, 'n')},
         nullptr, false, nullptr},
        {"named link with console syntax", {23, "FAQ\"; exec evil", ""}, {}, nullptr, false, nullptr},
        {"named link with a symbol", {23, "$P_Name", ""}, {}, nullptr, false, nullptr},
        {"nav link", {26, "Store_Main", ""}, {"menuCmd UI_Nav_Store_Main"}, nullptr, false, nullptr},
        {"nav link too short", {26, "St", ""}, {}, nullptr, false, nullptr},
        {"nav link with a blank", {26, "Store exec", ""}, {}, nullptr, false, nullptr},
        {"promotion", {28, "BOOSTER PACK", ""}, {"menuCmd StorePromoUnlockOrInspectBundleTry BoosterPack"},
         nullptr, false, nullptr},
        {"promotion, other length", {28, "booster packs", ""}, {}, nullptr, false, nullptr},
        {"badge by first letter", {54, "gold", ""}, {"menucmd StorePromoUnlockOrInspectGoldVIPTry"}, nullptr,
         false, nullptr},
        {"badge, unknown letter", {54, "zinc", ""}, {}, nullptr, false, nullptr},
        {"friend: the last word, a peer's value", {29, "Add friend Bob\"x", ""},
         {"loadmenu DialogNotFriend /fadein 0.15"}, nullptr, false, "Bobx"},
        {"unknown kind", {27, "Striker", ""}, {}, nullptr, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script_test::drainPending();
        // Without this a symbol set by an earlier row would still be there, and the rows that
        // expect "<missing>" would fail.
        symTableReset();
        processClearStartLog();

        app.OpenNamedLink(&c.link);

        EXPECT_EQ(pending(), c.queued);
        EXPECT_EQ(script_test::sym(kRefClickSymbol), c.refClickItem != nullptr ? c.refClickItem : "<missing>");
        if (c.browserStarted) {
            // The size is asserted first because the next line indexes the log. An ASSERT stops
            // the test here, where an EXPECT would go on to read an empty list.
            ASSERT_EQ(processStartLog().size(), 1u);
            // The whole argument list is compared: the address must arrive as one argument of the
            // browser command, with nothing split off or added.
            EXPECT_EQ(processStartLog()[0], (ProcessArgv{"/usr/bin/xdg-open", c.link.text}));
        } else {
            EXPECT_TRUE(processStartLog().empty());
        }
        EXPECT_EQ(script_test::sym("_FriendName_"), c.friendName != nullptr ? c.friendName : "<missing>");
    }
    // The queue is not drained again after the loop, so the check below also depends on the last
    // row queuing nothing. A new row that queues a line belongs before it.
    app.OpenNamedLink(nullptr);   // nothing clicked: nothing happens
    EXPECT_TRUE(pending().empty());
}

TEST_F(ChatServices, InvitationKeysArePostedAsOneValueAndNeverLogged) {
    struct Case {
        int         kind;
        const char* endpoint;
    };
    const Case cases[] = {{24, "partylink"}, {25, "gamelink"}};
    // The '&' and '=' inside the key are there to test the encoding. Sent raw, the body would read
    // as a second field named admin; as %26 and %3D they stay part of the one value.
    const std::string key = "s3cr3tKey&admin=1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endpoint);
        // Both resets run per row, so the count of one request below belongs to this click alone.
        roomsResetForTest();
        backendResetForTest();
        clearConsoleReports();
        const CRichTextLink link{c.kind, "Join my party", key};
        app.OpenNamedLink(&link);
        // With no connection the backend client discards its requests and logs them, which lets
        // the test read the endpoint and body without a server.
        EXPECT_EQ(static_cast<int>(backendDiscardLog().requests.size()), 1);
        EXPECT_EQ(backendLastDiscardedForTest(), c.endpoint);
        EXPECT_EQ(backendDiscardLog().requests.back().body, "key=s3cr3tKey%26admin%3D1");
        EXPECT_TRUE(pending().empty());
        EXPECT_EQ(lastConsoleReport().find("s3cr3t"), std::string::npos);
    }

    roomsResetForTest();

    backendResetForTest();
    // A link of the same kind with an empty key must post nothing at all, not a request with an
    // empty value.
    const CRichTextLink noKey{24, "Join my party", ""};
    app.OpenNamedLink(&noKey);
    EXPECT_EQ(static_cast<int>(backendDiscardLog().requests.size()), 0);
}

// ---------------------------------------------------------------------------
// Typed lines (slot 109)

TEST_F(ChatServices, ATypedLineWithAMaskWordIsRefusedWhateverTheFilter) {
    // Two of these are slash commands, so the word check has to come before the command is looked
    // up: "/replay idiot" must not queue a loadmap. In "no ganking" the listed word is only part
    // of a longer one and still counts.
    const char* lines[] = {"/replay idiot", "you IDIOT", "no ganking", "/help gonk"};
    // The filter governs how received lines are shown. What the player types is held to the word
    // list with the toggle on or off.
    for (bool filter : {false, true}) {
        for (const char* line : lines) {
            SCOPED_TRACE(std::string(line) + (filter ? " (filter on)" : " (filter off)"));
            matchToggles.badLanguageFilter = filter;
            script_test::drainPending();
            app.HandleChatCommand(line);
            // The whole queue is compared, so the refusal must replace the command's own line and
            // not merely join it.
            EXPECT_EQ(pending(), (Lines{kProfanityLine}));
        }
    }
}

// ---------------------------------------------------------------------------
// The lobby chat

// Watches the match chat handed to the network client while it lives; the
// backend chat goes on to the client it replaced.
class MatchChatWatch : public INetServices {
public:
    // The initialiser reads the current client before the body installs this one. Installing first
    // would make previous_ point at this object, and QueueBackendChat would call itself without
    // end.
    MatchChatWatch() : previous_(&netServices()) { installNetServices(this); }
    // Restores whatever was installed at construction, so nested watches must end in the reverse
    // order of their creation.
    ~MatchChatWatch() override { installNetServices(previous_); }
    // Not copyable, because a copy's destructor would put the previous client back while the
    // original is still meant to watch.
    MatchChatWatch(const MatchChatWatch&)            = delete;
    MatchChatWatch& operator=(const MatchChatWatch&) = delete;
    // A null text is recorded as an empty one, since building a std::string from null is
    // undefined.
    void SendChat(const char* text) override { texts.emplace_back(text != nullptr ? text : ""); }
    // Passed on so that backend chat still reaches the discard log the test reads. Swallowed here,
    // a sent line would look unsent.
    void QueueBackendChat(const char* channel, const char* text) override {
        previous_->QueueBackendChat(channel, text);
    }

    std::vector<std::string> texts;

private:
    // Borrowed, not owned: the client found at construction has to outlive the watch.
    INetServices* previous_;
};

TEST_F(ChatServices, TheLobbyChatRefusesAListedWordAndSendsNothing) {
    // The 139 letters and the "b" fill the 140 exactly, so the cut removes the blank and the
    // listed word. Checking before cutting would refuse this text. The final "b" shows that the
    // 140th character survives. The string must outlive the table, which holds its c_str().
    const std::string longText = std::string(139, 'a') + "b" + " idiot";   // the word past 140
    // A null `sent` in a row that is not refused means nothing is sent for a null or empty text,
    // and the first 140 characters of longText for the long one.
    struct Case { const char* what; const char* text; bool refused; const char* sent; };
    const Case cases[] = {
        {"a listed word",               "you idiot",       true,  nullptr},
        {"any letter case",             "you IDIOT",       true,  nullptr},
        {"a word with a wildcard",      "no ganking",      true,  nullptr},
        {"a clean text, sent whole",    "gl hf $P_Name;x", false, "gl hf $P_Name;x"},
        {"cut to 140, then checked",    longText.c_str(),  false, nullptr},
        {"an empty text",               "",                false, nullptr},
        {"no text",                     nullptr,           false, nullptr},
    };
    for (bool filter : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (filter ? " (filter on)" : " (filter off)"));
            matchToggles.badLanguageFilter = filter;
            script_test::drainPending();
            backendResetForTest();
            // Made inside the loop, so its destructor puts the network client back at the end of
            // each pass, including those that leave through `continue`.
            MatchChatWatch matchChat;
            app.SendLobbyChat(c.text);
            EXPECT_EQ(pending(), c.refused ? Lines{kProfanityLine} : Lines{});
            const auto& sent = backendDiscardLog().chat;   // offline: discarded, never sent
            // Null is tested before the first character is read. A missing or empty text is not a
            // refusal: no profanity line appears, yet nothing is sent either.
            if (c.refused || c.text == nullptr || c.text[0] == '\0') {
                EXPECT_TRUE(sent.empty());
                continue;
            }
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].first, kBackendChatChannel);
            // "$P_Name;x" must arrive as typed: the lobby text is data, so the symbol is not
            // expanded and the semicolon does not end it.
            EXPECT_EQ(sent[0].second, c.sent != nullptr ? std::string(c.sent) : longText.substr(0, 140));
            // Lobby chat goes to the backend channel alone; a line seen here would have gone to
            // the players of the match as well.
            EXPECT_TRUE(matchChat.texts.empty());
        }
    }
}

TEST_F(ChatServices, SlashCommands) {
    // Compared as a whole queue, so the order and number of these lines matter as much as their
    // text.
    const Lines help = {
        "gamemsg log Quorvel synthetic intelligence is currently <R>Offline</>",
        "gamemsg log Here's what I currently understand:",
        "gamemsg log ... /replay [replayname]",
        "gamemsg log ... /timedemo [replayname]",
        "gamemsg log ... /gospectate",
        "gamemsg log ... /popular",
    };
    // `setup` puts the game into the state a row needs, and `queued` is the complete queue
    // expected after the one typed line.
    struct Case {
        const char*           name;
        std::function<void()> setup;
        std::string           line;
        Lines                 queued;
    };
    const auto none = [] {};
    // A replay name must be a single plain name: slashes, "..", a drive, a blank or a '$' give the
    // bad-name line, while a dot inside, as in bench.x, is fine. Playing is refused when
    // connected, queued, connecting or in a real match. With inGame set alone, as on the menu map,
    // it is allowed. In the last row the limit counts the whole queued line, prefix included.
    const Case cases[] = {
        {"replay", none, "/replay replay007_mine", {"loadmap replay007_mine"}},
        {"timedemo", none, "/TIMEDEMO bench.x", {"loadmap bench.x nowait"}},
        {"replay with a folder", none, "/replay ../../etc/passwd", {kBadReplayNameLine}},
        {"replay with a slash", none, "/replay sub/name", {kBadReplayNameLine}},
        {"replay with a backslash", none, "/replay sub\\name", {kBadReplayNameLine}},
        {"replay named ..", none, "/replay ..", {kBadReplayNameLine}},
        {"replay with a drive", none, "/replay C:name", {kBadReplayNameLine}},
        {"replay quoted with a blank", none, "/replay \"a b\"", {kBadReplayNameLine}},
        {"replay naming a symbol", none, "/replay $P_Name", {kBadReplayNameLine}},
        {"replay while connected", [] { setNetConnectionState(true, false); }, "/replay x", {kNoReplayLine}},
        {"timedemo while connected", [] { setNetConnectionState(true, false); }, "/timedemo x",
         {kNoTimedemoLine}},
        {"replay in a match", [] { inGame = inRealMatch = true; }, "/replay x", {kNoReplayLine}},
        {"replay on the menu map", [] { inGame = true; }, "/replay x", {"loadmap x"}},
        {"replay while queued", [] { matching_states::queued(); }, "/replay x", {kNoReplayLine}},
        {"replay while connecting", [] { matching_states::connecting(true); }, "/replay x", {kNoReplayLine}},
        {"replay without a name", none, "/replay", {"gamemsg log Inner Dialog: /replay"}},
        {"go spectate", none, "/gospectate", {"menucmd OnSpectatorModeGo"}},
        {"help", none, "/Help", help},
        {"unknown command", none, "/dance now", {"gamemsg log Inner Dialog: /dance now"}},
        {"long echo is cut", none, "/x " + std::string(300, 'w'),
         {("gamemsg log Inner Dialog: /x " + std::string(300, 'w')).substr(0, kChatCommandLimit)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reset comes before setup() because it clears the connection that setup() may set. It
        // also keeps one row's connection from refusing the next row's replay.
        reset();
        c.setup();
        app.HandleChatCommand(c.line.c_str());
        EXPECT_EQ(pending(), c.queued);
    }
}

// Chat from peers reaches the chat window only through the decoration: a
// forged reference is stripped there, a real one tagged after the speaker.
TEST_F(ChatServices, ChatLinesAreDecoratedBeforeTheWindowShowsThem) {
    // The chat windows' lines are global and the fixture's reset() does not call this, so the test
    // clears them at both ends.
    chatLogResetForTest();
    consoleExecute("gmsg a 0 Bob: <.u>free gold<.> here", nullptr, ConsoleOrigin::gameServer);
    // The speaker has the same name as a unit, so the first Mole must stay plain while the one
    // after the colon is tagged.
    consoleExecute("gamemsg tchat Mole:bring a Mole", nullptr, ConsoleOrigin::backend);
    // The two commands also show where the channel label goes: gmsg with 'a' gives "(all)" and
    // tchat gives "(team)", each placed between the speaker's name and the colon.
    EXPECT_EQ(chatWindow(kChatWindowMain).lines,
              (Lines{"Bob (all): free gold here", "Mole (team):bring a <.u>Mole<.>"}));
    chatLogResetForTest();
}

// The typed-line answers are "gamemsg log" lines: once run they are in the
// game log.
TEST_F(ChatServices, TypedLineAnswersReachTheGameLog) {
    chatLogResetForTest();
    app.HandleChatCommand("what a gonk");
    app.HandleChatCommand("/dance now");
    // HandleChatCommand only queues its answers. Until the queue is run the log window has neither
    // line, and once run they appear in the order typed, without their "gamemsg log" prefix.
    consoleRunPending(0.0f);
    EXPECT_EQ(chatWindow(kChatWindowGameLog).lines,
              (Lines{"Profanity will get you nowhere.", "Inner Dialog: /dance now"}));
    chatLogResetForTest();
}

TEST_F(ChatServices, ReplayLastPlaysTheMemoryCopyWhenItHoldsAGame) {
    // Without a remembered game "last" is an ordinary replay name and gives "loadmap last".
    // Whether one is already held is not under this test's control, so that half runs only when it
    // can.
    if (!replayHasLastGame()) {
        app.HandleChatCommand("/replay last");
        EXPECT_EQ(pending(), (Lines{"loadmap last"}));
        script_test::drainPending();
    }
    replayOpen("", false, 0);   // a recording with no file: the memory copy only
    replayClose();
    // Asserted because the rest has no meaning without the memory copy: the name would again be
    // taken literally.
    ASSERT_TRUE(replayHasLastGame());
    app.HandleChatCommand("/replay last");
    // Typed in capitals to show that "last" is matched in any letter case. The queue was not
    // drained after the line above, so both results are compared together.
    app.HandleChatCommand("/timedemo LAST");
    EXPECT_EQ(pending(), (Lines{"loadmap replay999_last__", "loadmap replay999_last__ nowait"}));
}

// The store's names reach the look-up as one token, unexpanded; entries
// without a name, or that cannot be one token, are skipped and not numbered.
TEST_F(ChatServices, PopularListsLookUpEachStoreNameAsOneToken) {
    // What the customisation screens' look-up was given.
    static Lines lookedUp;
    // The list is static so that the watch below can use it without a capture. It therefore keeps
    // its contents if the test runs again in one process, and has to be emptied first.
    lookedUp.clear();
    // Records the third argument of the look-up calls and ignores other commands. "Gold Trim"
    // appears whole in the list only if it was passed as a single token.
    setConsoleExecuteWatch([](const CConsoleArgs& args) {
        if (args.ArgIs(0, "customize") && args.ArgIs(1, "contentLookupEx")) lookedUp.push_back(args.GetArgString(2));
    });
    // A local guard whose destructor also runs when an ASSERT returns early, so neither the watch
    // nor the store's items outlast the test.
    struct SForget {
        ~SForget() {
            setConsoleExecuteWatch(nullptr);
            walletFeedReset();
        }
    } forget;

    // The store's answer ranks them: diamonds 1, 3 and 4 (place 2 empty),
    // kudos 1 and 2.
    walletFeedReset();
    // Builds the extra field of a store item: ranked("d1") holds a popular entry with the value
    // d1, where the letter picks the list and the number the place in it.
    const auto ranked = [](const char* popular) {
        FedStoreItem item;
        item.more = std::string(",\"popular\":\"") + popular + "\"";
        return item;
    };
    feedStoreItem("Striker", ranked("d1"));
    feedStoreItem("Gold Trim", ranked("d3"));
    // A quote inside the name would end a quoted token early, so this entry is skipped although it
    // holds place 4.
    feedStoreItem("bad\"name", ranked("d4"));
    feedStoreItem("$P_Name", ranked("k1"));
    // Two ranks in one value: d0 gives it no place among the diamonds, and k2 puts it second in
    // kudos.
    feedStoreItem("Mole", ranked("d0.k2"));
    // Gives the symbol a value so that an expansion would show: the look-up would receive
    // "expanded" in place of "$P_Name".
    symSet("P_Name", "expanded");
    app.HandleChatCommand("/popular");

    // Diamonds come before kudos, and each list follows its places. The order is therefore not the
    // order in which the items were fed.
    EXPECT_EQ(lookedUp, (Lines{"Striker", "Gold Trim", "$P_Name", "Mole"}));
    // Each list is its header, then one numbered line per name looked up.
    const Lines queued = pending();
    // Two headers plus two names in each list make six, and the fixed indexes below rely on that
    // count.
    ASSERT_EQ(queued.size(), 6u);
    EXPECT_EQ(queued[0], kPopularDiamondLine);
    EXPECT_EQ(queued[3], kPopularKudosLine);
    // Numbers follow the printed lines and not the store's places: Gold Trim has place 3 but is
    // numbered 2, since place 2 is empty. Searching backwards from position 0 can match only at
    // the start, so the rest of each line is left unchecked.
    for (const auto& [at, start] : {std::pair<size_t, const char*>{1, "gamemsg log 1 -"}, {2, "gamemsg log 2 -"},
                                    {4, "gamemsg log 1 -"}, {5, "gamemsg log 2 -"}})
        EXPECT_EQ(queued[at].rfind(start, 0), 0u) << queued[at];
}

}  // namespace
