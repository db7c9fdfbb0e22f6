/*
 * Moves quests, by the hash of their name, between the wallet's two lists.
 */
#include "game/online/quests.h"

#include <algorithm>
#include <cstdint>

#include "TavoEngine/core/tavoHash.h"

void setQuestState(const char* questName, int state) {
    if (questName == nullptr) return;
    const uint32_t hash = nameHashNoCase(questName);
    StoreState& s = storeState();
    // Taking the hash out of both lists first prevents duplicates and leaves the quest open for
    // any other state.
    for (std::vector<uint32_t>* list : {&s.completedQuests, &s.redeemedQuests})
        list->erase(std::remove(list->begin(), list->end(), hash), list->end());
    if (state == kQuestCompleted) s.completedQuests.push_back(hash);
    if (state == kQuestRedeemed) s.redeemedQuests.push_back(hash);
}

void questsReset() {
    walletClearQuests();
}
