#include "game/frontend/quests.h"

namespace {

std::vector<QuestRecord> g_quests;
std::vector<QuestRecord> g_serverQuests;

}  // namespace

bool questsReadText(const char*, size_t, std::vector<QuestRecord>& out, std::string& error) {
    out.clear();
    error = "not read yet";
    return false;
}

bool questParseCondition(const char*, size_t, QuestCondition&) { return false; }
void questsInit() { g_quests.clear(); }
void questsInitFromText(const char*, size_t) { g_quests.clear(); }
void onQuestsData(const char*, int, void*) { g_serverQuests.clear(); }
void questsPublish(const char*) {}

void questsEvaluateMatch(const int32_t*, int, std::string& out, std::vector<std::string>* names) {
    out = "[]";
    if (names != nullptr) names->clear();
}

const QuestRecord* findQuest(const char*) { return nullptr; }
void questsForCollection(std::vector<QuestRecord>&) {}
const std::vector<QuestRecord>& questsList() { return g_quests; }
const std::vector<QuestRecord>& serverQuestsList() { return g_serverQuests; }

void questsResetForTest() {
    g_quests.clear();
    g_serverQuests.clear();
}
