// The mock backend's end-of-match side, asked directly (the handlers' work
// without the wire): the report read and answered with rewards and the
// account's experience, quests completed by the report or a promotion,
// and redemption once per completed quest.
#include "tools/mockBackend/mockMatchEnd.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Fills in a request as if it had already been parsed, so no socket is needed. The path goes into
// both the mock's own field and the HTTP target, and the method is POST for every request, queries
// included.
SMockRequest request(const std::string& path, const std::string& body) {
    SMockRequest r;
    r.path = path;
    r.request.method = "POST";
    r.request.target = path;
    r.request.body = body;
    return r;
}

TEST(MockMatchEnd, AReportIsAnsweredWithRewardsAndExperience) {
    struct Case {
        const char* name;
        std::string body;
        int         status;
        std::string answer;
    };
    // The experience line is the starting 1000 plus basexp and bonusxp: 1000 + 240 + 60 = 1300 for
    // the win, 1000 + 240 = 1240 for the loss. Bodies are compared whole, so the order of the
    // lines and of the JSON keys matters too.
    const Case cases[] = {
        {"a won match with a quest",
         "{\"GameSeconds\":300,\"WasWin\":true,\"Mode\":\"Free-For-All\",\"Map\":\"Arena\",\"Quests\":[\"DoWin\"],"
         "\"Quitters\":[\"Al\"]}",
         200,
         "wallet gameCompleted {\"basekudos\":170,\"pilotkudos\":0,\"boostkudos\":0,\"bonuskudos\":80,\"vipkudos\":0,"
         "\"basexp\":240,\"pilotxp\":0,\"boostxp\":0,\"bonusxp\":60,\"vipxp\":0}\n"
         "wallet experience 1300\nwallet questCompleted DoWin\n"},
        {"a lost match", "{\"GameSeconds\":30,\"WasWin\":false,\"Quests\":[]}", 200,
         "wallet gameCompleted {\"basekudos\":120,\"pilotkudos\":0,\"boostkudos\":0,\"bonuskudos\":0,\"vipkudos\":0,"
         "\"basexp\":240,\"pilotxp\":0,\"boostxp\":0,\"bonusxp\":0,\"vipxp\":0}\n"
         "wallet experience 1240\n"},
        {"no JSON object", "[1,2]", 400, "the report is no JSON object\n"},
        {"cut short", "{\"GameSeconds\":3", 400, "the report is no JSON object\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SMockMatchEndOptions options;
        options.experience = 1000;
        // Reports pile up inside the mock, so each case gets its own and the count below is 0 or 1
        // for that case alone.
        CMockMatchEnd mock(options);
        const SMockAnswer answer = mock.Answer(request("/completeGame", c.body));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.answer);
        // A refused report must leave no trace: both 400 cases expect an empty list.
        EXPECT_EQ(mock.Reports().size(), c.status == 200 ? 1u : 0u);
    }
    // A second mock with default options reads the first case's body again, this time to look at
    // the parsed fields and not at the answer.
    CMockMatchEnd mock;
    mock.Answer(request("/completeGame", cases[0].body));
    const SMockMatchReport report = mock.Reports().at(0);
    EXPECT_EQ(report.gameSeconds, 300);
    EXPECT_TRUE(report.won);
    EXPECT_EQ(report.map, "Arena");
    EXPECT_EQ(report.quitters, std::vector<std::string>{"Al"});
    EXPECT_EQ(mock.Completed(), std::set<std::string>{"DoWin"});
    // A quest completed again is not announced again.
    EXPECT_EQ(mock.Answer(request("/completeGame", cases[0].body)).body.find("questCompleted"), std::string::npos);
}

TEST(MockMatchEnd, QuestsAreCompletedAndRedeemedOnce) {
    SMockMatchEndOptions options;
    options.questsData = "{\"DoWin\":{\"KudosReward\":900}}";
    CMockMatchEnd mock(options);
    // The configured text comes back byte for byte; a query for another name gets an empty JSON
    // object, not an error.
    EXPECT_EQ(mock.Answer(request("/queryJson", "get=questsData")).body, options.questsData);
    EXPECT_EQ(mock.Answer(request("/queryJson", "get=other")).body, "{}");
    struct Step {
        const char* path;
        const char* form;
        const char* answer;
    };
    // The steps share one mock and depend on their order: redeeming fails before the quest is
    // completed, works once after it, and fails again. The form value Promo%20One is decoded to a
    // name with a space, which the answer puts in quotes, while DoWin above stands without them.
    const Step steps[] = {
        {"/redeemQuest", "quest=Promo%20One", "wallet questRedeemFail\n"},
        {"/completePromoQuest", "quest=Promo%20One", "wallet questCompleted \"Promo One\"\n"},
        {"/redeemQuest", "quest=Promo%20One", "wallet questRedeemed \"Promo One\"\nwallet questRedeemSuccess\n"},
        {"/redeemQuest", "quest=Promo%20One", "wallet questRedeemFail\n"},
    };
    for (const Step& s : steps) EXPECT_EQ(mock.Answer(request(s.path, s.form)).body, s.answer) << s.path;
    // The set holds the decoded name without the quotes of the answer line.
    EXPECT_EQ(mock.Redeemed(), std::set<std::string>{"Promo One"});
}

}  // namespace
