#pragma once
// Quest progress of the account.
//
// Each quest is open (0), completed (1) or redeemed (2: its reward was
// taken); `questState` (wallet.h) answers from the wallet's quest lists. A
// quest the backend has not mentioned is open.
//
// This is the quest service's stand-in until the online services are built:
// `setQuestState` puts a quest in the wallet's lists the way the backend's
// quest answers will; names compare without regard to case. `questsReset`
// empties the quest lists.
//
// Main thread only.

#include "game/online/wallet.h"

void setQuestState(const char* questName, int state);
void questsReset();
