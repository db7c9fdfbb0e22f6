// The special abilities in a match: on the game's arena, slot 0 flies the
// ability trial craft with one special kind and plays a short script
// against the computer player at slot 1. It asks for the special before it
// has a level (refused), spends a point on the driving slot, keeps the
// special asked for, fires with it for a while, then lets it go. Every kind
// plays its script twice; the two runs agree at every tick, in the sync
// checksum and in the craft's ability state.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoPads.h"
#include "game/online/netClient.h"
#include "game/match/simBench.h"
#include "game/player/craftAbilities.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/playerInput.h"
#include "game/player/playerNet.h"
#include "game/player/varnTitan.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

namespace fs = std::filesystem;

// The script, in ticks from the map load (tick 1 is the first).
constexpr int kTransformTick = 30;    // a walking trial lands first
constexpr int kAskFrom       = 60;    // "Secondary Attack" held from here ...
constexpr int kAskTo         = 380;   // ... to here
constexpr int kSpendTick     = 100;   // one point on the driving slot
constexpr int kFireFrom      = 160;   // the fire button down from here ...
constexpr int kFireTo        = 320;   // ... to here
constexpr int kTicks         = 440;

struct STrial {
    const char* kind;
    bool        walking;   // the special of the walking form, else of the flying form
};
const STrial kTrials[] = {
    {"Sword", true},      {"Missiles", false}, {"AirToAir", false}, {"EMP", true},
    {"Bomb", false},      {"Capture", false},  {"Cloak", false},    {"Shield", true},
    {"ChargeShot", true}, {"HealArea", false}, {"HealBeam", true},   {"Blink", false},
    {"GunSpray", false},
};

struct SRun {
    std::vector<uint32_t> checksums;
    std::vector<uint32_t> states;          // the craft's ability state after each tick
    int                   onTicks = 0;     // ticks that ended with the special on
    int                   onBeforeSpend = 0;
    int                   firedWithSpecial = 0;   // ticks that ended with fire held, the special on and no wait
    bool                  formAtFire = false;   // in the trial's form when fire went down
    int                   level = 0;       // of the driving slot, at the end
};

void fold(uint32_t& h, const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        h = (h ^ bytes[i]) * 16777619u;
}

uint32_t abilityState(const CPlayer& player, const CVarnTitan* craft) {
    uint32_t h = 2166136261u;
    const AbilityState& a = player.abilities;
    fold(h, &a.pointsAvailable, sizeof(a.pointsAvailable));
    fold(h, &a.pointsSpent, sizeof(a.pointsSpent));
    fold(h, a.level, sizeof(a.level));
    fold(h, &player.hullPoints, sizeof(player.hullPoints));
    if (craft == nullptr)
        return h;
    const uint8_t bytes[] = {craft->specialActive, craft->flying, craft->transforming, craft->sprayHeld};
    fold(h, bytes, sizeof(bytes));
    const float floats[] = {craft->specialEnterTimer, craft->specialLeaveTimer, craft->abilityCooldown,
                            craft->healSeconds, craft->salvageAccum};
    fold(h, floats, sizeof(floats));
    const int32_t ints[] = {craft->lastAirToAirFrame, craft->activatedStartFrame, craft->aimTargetId,
                            craft->swordAttachments[0], craft->swordAttachments[1]};
    fold(h, ints, sizeof(ints));
    if (craft->control != nullptr) {
        fold(h, &craft->control->energy, sizeof(craft->control->energy));
        fold(h, &craft->control->fireHeld, sizeof(craft->control->fireHeld));
        fold(h, &craft->control->blinkEndFrame, sizeof(craft->control->blinkEndFrame));
    }
    const Vec3 at = craft->Position();
    fold(h, &at, sizeof(at));
    return h;
}

class AbilityMatch : public match_test::ShippedMapTest {
protected:
    void SetUp() override {
        ShippedMapTest::SetUp();
        setInputUsingMouseKeyboard(false);   // a pad: fire and the special at once
    }
    void TearDown() override {
        setInputUsingMouseKeyboard(true);
        inputActionsResetForTest();
        initPlayerInputActions();
        netMessagesResetForTest();
        fs::remove_all(replayFolder());
        ShippedMapTest::TearDown();
    }

    void run(const STrial& trial, SRun& out) {
        SSimBenchConfig config;
        config.mapName = "Arena.lvl";
        config.ticks = 1;
        std::string error;
        ASSERT_TRUE(simBenchRun(app, config, out.checksums, error)) << error;
        ASSERT_TRUE(playerExists(0) && playerExists(1));
        CPlayer& player = *playerAt(0);
        ASSERT_FALSE(player.computerPlayer);
        ASSERT_NE(player.craft.Get(), nullptr);

        // The trial craft with the kind in its form, set up again.
        player.LoadVarnDef("AbilityTrial", false);
        ASSERT_EQ(player.def.BaseName, "AbilityTrial");
        player.def.AirSpecialMode = trial.walking ? "" : trial.kind;
        player.def.GndSpecialMode = trial.walking ? trial.kind : "";
        player.craft->Rebuild();
        const int slot = trial.walking ? player.def.AbilityGndSpecialSlot : player.def.AbilityAirSpecialSlot;
        ASSERT_EQ(trial.walking ? player.craft->groundSpecialKind : player.craft->airSpecialKind,
                  abilityKindByName(trial.kind));

        size_t queuedAt = 0;
        auto queue = [&](uint32_t type, uint32_t arg) {
            CPlayerCommand command;
            command.type = type;
            command.arg = arg;
            command.execTick = stepCounter;
            player.commandQueue.Append(command);
        };
        const std::vector<uint32_t> more = runFrames(kTicks - 1, [&](size_t ran) {
            // `ran` ticks have run since the load's own: the state after
            // tick ran + 1, then tick ran + 2 runs.
            CVarnTitan* craft = player.craft.Get();
            const int tick = static_cast<int>(ran) + 2;
            if (out.states.size() < ran + 1) {
                out.states.push_back(abilityState(player, craft));
                if (craft != nullptr && craft->specialActive != 0) {
                    ++out.onTicks;
                    if (tick <= kSpendTick)
                        ++out.onBeforeSpend;
                    if (craft->control->fireHeld != 0 && craft->specialEnterTimer <= 0.0f &&
                        craft->specialLeaveTimer <= 0.0f)
                        ++out.firedWithSpecial;
                }
            }
            if (queuedAt != ran) {
                if (trial.walking && tick == kTransformTick) {
                    queue(kCmdTransform, 0);
                    queuedAt = ran;
                } else if (tick == kSpendTick) {
                    queue(kCmdSpendAbilityPoint, static_cast<uint32_t>(slot));
                    queuedAt = ran;
                }
            }
            if (tick >= kAskFrom && tick < kAskTo)
                player.input.Inject(kActSecondaryAttack);
            // The fire button: the seat's intake keeps it down while this is 1.
            player.aiFireMode = tick >= kFireFrom && tick < kFireTo ? 1 : 0;
            if (tick == kFireFrom && craft != nullptr)
                out.formAtFire = (craft->flying == 0) == trial.walking;
        });
        out.states.push_back(abilityState(player, player.craft.Get()));
        out.checksums.insert(out.checksums.end(), more.begin(), more.end());
        out.level = player.abilities.level[slot];
    }

    // The kind's switch accepts an on for a craft of slot 0 in the trial's
    // form (a scratch craft, after the runs).
    static bool switchBuilt(const STrial& trial) {
        CPlayer& player = *playerAt(0);
        CVarnTitan probe(&player);
        probe.control = &player.control[1];
        probe.flying = trial.walking ? 0 : 1;
        probe.transforming = 0;
        probe.SetAbilityActive(true);
        return probe.specialActive != 0;
    }
};

TEST_F(AbilityMatch, EveryKindPlaysItsScriptAlikeTwice) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    // The named actions as the boot resolves them from the key bindings.
    ASSERT_TRUE(loadInputActions(kBindingsFile));
    initPlayerInputActions();
    // The seat's commands reach its queue as the program's start-up has it.
    registerPlayerNetHandlers();
    for (const STrial& trial : kTrials) {
        SCOPED_TRACE(trial.kind);
        SRun first;
        ASSERT_NO_FATAL_FAILURE(run(trial, first));
        ASSERT_EQ(first.checksums.size(), static_cast<size_t>(kTicks));
        ASSERT_EQ(first.states.size(), static_cast<size_t>(kTicks));
        EXPECT_EQ(first.level, 1) << "the point went to the driving slot";
        EXPECT_EQ(first.onBeforeSpend, 0) << "at level 0 the special stays off";
        EXPECT_TRUE(first.formAtFire);
        if (std::strcmp(trial.kind, "Capture") == 0) {
            EXPECT_EQ(first.onTicks, 0) << "Capture never switches on";
        }

        SRun second;
        ASSERT_NO_FATAL_FAILURE(run(trial, second));
        ASSERT_EQ(second.checksums.size(), first.checksums.size());
        EXPECT_EQ(simBenchFirstDifference(first.checksums, second.checksums), 0) << "the sync checksums part";
        EXPECT_EQ(simBenchFirstDifference(first.states, second.states), 0) << "the ability states part";

        // Once the kind's switch is built, the script switches it on.
        const int levelled = playerAt(0)->abilities.level[trial.walking ? 1 : 0];
        ASSERT_EQ(levelled, 1);
        if (switchBuilt(trial)) {
            EXPECT_GT(first.onTicks, 0) << "the special was switched on";
            EXPECT_GT(first.firedWithSpecial, 0) << "and fired with";
        }
    }
}

}  // namespace
