#include "TavoEngine/input/tavoInputActions.h"

#include <cstring>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

struct ActionState {
    std::vector<CInputAction> actions;
    uint64_t                  bits[kBindingSlots] = {};
};

ActionState& state() {
    static ActionState s;
    return s;
}

uint32_t actionFlag(const char* token) {
    if (std::strcmp(token, "notUnique") == 0) return kActionNotUnique;
    if (std::strcmp(token, "groupSpec") == 0) return kActionGroupSpec;
    return 0;
}

}  // namespace

bool loadInputActions(const char* path) {
    std::vector<CInputAction>& actions = state().actions;
    actions.clear();
    CScriptFile file;
    if (path == nullptr || !file.Open(path, 0)) return false;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (!line.ArgIs(0, "add") || !line.HasArgs(3)) continue;
        if (static_cast<int>(actions.size()) >= kMaxInputActions) continue;
        CInputAction action;
        action.name      = line.Arg(1);
        action.nameHash  = nameHashNoCase(line.Arg(1));
        action.labelHash = nameHash(line.Arg(2));
        for (int i = 3; i < line.tokenCount; ++i) {
            const uint32_t flag = actionFlag(line.Arg(i));
            if (flag == 0) line.UnknownArg(i, "binding unknown flag");
            action.flags |= flag;
        }
        actions.push_back(action);
    }
    return true;
}

int inputActionCount() {
    return static_cast<int>(state().actions.size());
}

const CInputAction* inputAction(int index) {
    if (index < 0 || index >= inputActionCount()) return nullptr;
    return &state().actions[static_cast<size_t>(index)];
}

int actionIndexByHash(uint32_t nameHash) {
    const std::vector<CInputAction>& actions = state().actions;
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i].nameHash == nameHash) return static_cast<int>(i);
    return kNoInputAction;
}

int actionIndexByName(const char* name) {
    if (name == nullptr) return kNoInputAction;
    const std::vector<CInputAction>& actions = state().actions;
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i].name == name) return static_cast<int>(i);
    return kNoInputAction;
}

uint64_t getPlayerBindingBits(int slot) {
    return slot >= 0 && slot < kBindingSlots ? state().bits[slot] : 0;
}

void setPlayerBindingBitsForTest(int slot, uint64_t bits) {
    if (slot >= 0 && slot < kBindingSlots) state().bits[slot] = bits;
}

void inputActionsResetForTest() {
    state() = ActionState();
}
