#pragma once
// Quest progress of the account.
//
// Each quest is open (0), completed (1) or redeemed (2: its reward was
// taken). A quest the backend has not mentioned is open.
//
// This is the quest service's stand-in until the online services are built:
// `setQuestState` is what the backend's quest answers will update; names
// compare without regard to case. `questsReset` forgets every quest.
//
// Main thread only.

enum EQuestState : int {
    kQuestOpen      = 0,
    kQuestCompleted = 1,
    kQuestRedeemed  = 2,
};

int  questState(const char* questName);   // kQuestOpen for null or an unknown quest
void setQuestState(const char* questName, int state);
void questsReset();
