#pragma once
// The game's craft definitions and state controllers, mounted from the
// source tree, and a check that some states of each craft's controller run
// nothing that could change the match (a state that fires on one client
// only, or for a craft only this client has, must leave the match alone).
// Use inside a script_test::ScriptTest.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "TavoEngine/world/tavoStateControllerDef.h"
#include "game/match/matchCommands.h"
#include "game/player/varnDef.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/testPacks.h"

namespace craft_test {

// Mounts "data/gameScripts/Varns" and "data/stateControllers"; answers the
// craft definition files' names.
inline std::vector<std::string> mountCraftScripts() {
    namespace fs = std::filesystem;
    test_packs::Members members;
    std::vector<std::string> crafts;
    const fs::path root(QUORVEL_SOURCE_DIR);
    for (const char* folder : {"data/gameScripts/Varns", "data/stateControllers"}) {
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root / folder)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".txt")
                continue;
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            members.push_back({relative, test_packs::sourceText(relative)});
            if (entry.path().parent_path() == root / "data/gameScripts/Varns")
                crafts.push_back(entry.path().filename().string());
        }
    }
    script_test::mountScripts(members);
    return crafts;
}

// Every line of the states of `craft`'s controller that `pick` takes by
// name must leave the match alone; answers how many states were picked
// (-1 when the craft or its controller does not load).
inline int checkPickedStatesChangeNothing(const std::string& craft,
                                          const std::function<bool(const std::string&)>& pick) {
    CVarnDef def;
    EXPECT_TRUE(def.Load(("Varns/" + craft).c_str())) << craft;
    const auto controller = getStateControllerDef(def.VarnStateController.c_str());
    EXPECT_NE(controller, nullptr) << craft;
    if (controller == nullptr)
        return -1;
    int picked = 0;
    for (const auto& entry : controller->states) {
        const GameStateBlock& state = *entry.second;
        if (!pick(state.name))
            continue;
        ++picked;
        for (const auto* list : {&state.inSequence, &state.outSequence, &state.doList}) {
            for (const CStateCommand& command : *list)
                EXPECT_FALSE(lineMayChangeMatch(command.text.c_str()))
                    << craft << ": " << state.name << ": " << command.text;
        }
    }
    return picked;
}

}  // namespace craft_test
