#include "game/online/quests.h"

#include <cstdint>
#include <map>

#include "TavoEngine/core/tavoHash.h"

namespace {

std::map<uint32_t, int>& quests() {
    static std::map<uint32_t, int> states;
    return states;
}

}  // namespace

int questState(const char* questName) {
    if (questName == nullptr) return kQuestOpen;
    const auto iter = quests().find(nameHashNoCase(questName));
    return iter == quests().end() ? kQuestOpen : iter->second;
}

void setQuestState(const char* questName, int state) {
    if (questName == nullptr) return;
    quests()[nameHashNoCase(questName)] = state;
}

void questsReset() {
    quests().clear();
}
