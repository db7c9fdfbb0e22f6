/*
 * Turns a posted match report into reward lines and keeps the resulting account state in memory.
 * Install routes the listed paths to Answer, which takes the lock once, picks the branch by path
 * and hands a report on to CompleteGame. A quest becomes completed through a report or
 * "/completePromoQuest", and "/redeemQuest" succeeds only after that. The getters copy under the
 * same lock, so a caller's snapshot stays as it was while later requests come in.
 */
#include "tools/mockBackend/mockMatchEnd.h"

#include "TavoEngine/net/tavoJson.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockSocial.h"

// The null entry ends the loop in Install. A path added here also needs a branch in Answer, or it
// gets the 404 there.
const char* const kMockMatchEndPaths[] = {"/completeGame", "/queryJson", "/completePromoQuest", "/redeemQuest",
                                          nullptr};

namespace {

std::string stringOf(const CJsonRef& value) {
    if (value.IsNone() || value.Value()->type != kJsonString) return std::string();
    return std::string(value.AsString());
}

// An element that is no string becomes an empty entry, so the result keeps the array's count and
// order.
std::vector<std::string> stringsOf(const CJsonRef& array) {
    std::vector<std::string> out;
    if (!array.IsArray()) return out;
    for (int i = 0; i < array.Count(); ++i) out.push_back(stringOf(array.Element(i)));
    return out;
}

// The first letter is enough to tell a bare true from false, null or a number; a quoted "true" has
// another type and counts as false.
bool isTrue(const CJsonRef& value) {
    return !value.IsNone() && value.Value()->type == kJsonPrimitive && value.Value()->length > 0 &&
           value.Value()->text[0] == 't';
}

}  // namespace

// The handlers hold this object's address, so it has to exist for as long as the backend may call
// them.
void CMockMatchEnd::Install(CMockBackend& backend) {
    for (const char* const* path = kMockMatchEndPaths; *path != nullptr; ++path)
        backend.SetHandler(*path, [this](const SMockRequest& request) { return Answer(request); });
}

std::vector<SMockMatchReport> CMockMatchEnd::Reports() const {
    std::lock_guard<std::mutex> hold(lock_);
    return reports_;
}

std::set<std::string> CMockMatchEnd::Completed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return completed_;
}

std::set<std::string> CMockMatchEnd::Redeemed() const {
    std::lock_guard<std::mutex> hold(lock_);
    return redeemed_;
}

int64_t CMockMatchEnd::Experience() const {
    std::lock_guard<std::mutex> hold(lock_);
    return experience_;
}

// Answer already holds the lock, which is not recursive, so it must not be taken again here.
SMockAnswer CMockMatchEnd::CompleteGame(const std::string& body) {
    CJsonRef document;
    if (!jsonParseDocument(body.data(), body.size(), document) || !document.IsObject())
        return mockText("the report is no JSON object\n", 400);
    SMockMatchReport report;
    report.body        = body;
    report.gameSeconds = document.Member("GameSeconds").AsInt();
    report.won         = isTrue(document.Member("WasWin"));
    report.mode        = stringOf(document.Member("Mode"));
    report.map         = stringOf(document.Member("Map"));
    report.quests      = stringsOf(document.Member("Quests"));
    report.quitters    = stringsOf(document.Member("Quitters"));

    // With the default options, a win with two quests gives base kudos 120 + 50 * 2 = 220, bonus
    // kudos 80 and 240 + 60 = 300 experience; a loss gives no bonus and 240 experience.
    const int32_t bonusKudos = report.won ? options_.winKudos : 0;
    const int32_t bonusXp    = report.won ? options_.winXp : 0;
    const int32_t baseKudos  = options_.baseKudos + options_.questKudos * static_cast<int32_t>(report.quests.size());
    experience_ += options_.baseXp + bonusXp;

    std::string text = "wallet gameCompleted {\"basekudos\":" + std::to_string(baseKudos) +
                       ",\"pilotkudos\":0,\"boostkudos\":0,\"bonuskudos\":" + std::to_string(bonusKudos) +
                       ",\"vipkudos\":0,\"basexp\":" + std::to_string(options_.baseXp) +
                       ",\"pilotxp\":0,\"boostxp\":0,\"bonusxp\":" + std::to_string(bonusXp) + ",\"vipxp\":0}\n";
    text += "wallet experience " + std::to_string(experience_) + "\n";
    std::string completedLine;
    for (const std::string& quest : report.quests) {
        // A line break in a name would split the answer line in two.
        if (quest.empty() || quest.find_first_of("\r\n") != std::string::npos) continue;
        // The insert fails for a name completed earlier or listed twice, so each quest is
        // announced once.
        if (!completed_.insert(quest).second) continue;
        completedLine += " " + mockToken(quest);
    }
    if (!completedLine.empty()) text += "wallet questCompleted" + completedLine + "\n";
    reports_.push_back(std::move(report));
    return mockText(text);
}

SMockAnswer CMockMatchEnd::Answer(const SMockRequest& request) {
    const std::string& path = request.path;
    const std::string& body = request.request.body;
    std::lock_guard<std::mutex> hold(lock_);
    if (path == "/completeGame") return CompleteGame(body);
    if (path == "/queryJson") return mockText(mockFormValue(body, "get") == "questsData" ? options_.questsData : "{}");
    const std::string quest = mockFormValue(body, "quest");
    if (path == "/completePromoQuest") {
        if (quest.empty()) return mockText("");
        completed_.insert(quest);
        return mockText("wallet questCompleted " + mockToken(quest) + "\n");
    }
    if (path == "/redeemQuest") {
        // An uncompleted quest stops the test before the insert, so it can still be redeemed once
        // completed.
        if (completed_.count(quest) == 0 || !redeemed_.insert(quest).second) return mockText("wallet questRedeemFail\n");
        return mockText("wallet questRedeemed " + mockToken(quest) + "\nwallet questRedeemSuccess\n");
    }
    return mockText("not found\n", 404);
}
