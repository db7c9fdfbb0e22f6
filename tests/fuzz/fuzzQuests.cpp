// The quest definitions: a "Quests.txt" text read, listed, published and
// evaluated against a match's counters, and the same text as the
// backend's "questsData" answer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/quests.h"
#include "game/online/accountServices.h"
#include "game/online/wallet.h"
#include "game/player/playerRecord.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

void resetQuests() {
    fuzz::resetConsole();
    storeStateResetForTest();
    questsResetForTest();
}

bool conditionsSound(const std::vector<QuestRecord>& quests) {
    for (const QuestRecord& quest : quests)
        for (const QuestCondition& c : quest.conditions)
            if (c.stat < 0 || c.stat >= kStatCount || c.op < kQuestAtLeast || c.op > kQuestBelow) return false;
    return true;
}

}  // namespace

// The input is the text, read from a block of exactly its size; its
// length picks the account level and whether the player has a referrer.
bool fuzzQuestsFile(const uint8_t* data, size_t size) {
    resetQuests();
    jsonInitTables();
    std::unique_ptr<char[]> text(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(text.get(), data, size);
    const char* body = size == 0 ? nullptr : text.get();

    std::vector<QuestRecord> read;
    std::string              error;
    const bool taken = questsReadText(body, size, read, error);
    bool kept = taken ? error.empty() : read.empty() && !error.empty();
    kept = kept && conditionsSound(read);

    setLocalPlayerLevel(static_cast<int>(size % 12));
    if (size % 3 == 0) storeState().referredBy = "ann";
    questsInitFromText(body, size);
    kept = kept && questsList().size() == read.size() && conditionsSound(questsList());
    symSetFloat("QuestPos", 1.0f);
    questsPublish("Social");
    consoleRunPending(0.0f);

    std::vector<int32_t> counters(kStatCount);
    for (size_t i = 0; i < counters.size() && i < size; ++i) counters[i] = static_cast<int8_t>(data[i]);
    std::string              completed;
    std::vector<std::string> names;
    questsEvaluateMatch(counters.data(), static_cast<int>(counters.size()), completed, &names);
    kept = kept && completed.size() >= 2 && completed.front() == '[' && completed.back() == ']';
    for (const std::string& name : names) {
        const QuestRecord* quest = findQuest(name.c_str());
        kept = kept && (name.empty() || (quest != nullptr && quest->completed));
    }

    onQuestsData(body, static_cast<int>(size), nullptr);
    kept = kept && serverQuestsList().size() == read.size();
    consoleRunPending(0.0f);
    consoleRunPending(0.0f);
    setLocalPlayerLevel(-1);
    resetQuests();
    return kept;
}
