// The pads of the shipped map: after the first ticks every pad is linked,
// the landing pads in front of each fortress belong to its owner and the
// outposts' pads to their outposts; each has its state controller.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/match/simBench.h"
#include "game/units/fortress.h"
#include "game/units/outpost.h"
#include "game/units/pad.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

class PadMap : public match_test::ShippedMapTest {};

TEST_F(PadMap, TheShippedMapsPadsLinkToTheirFortressesAndOutposts) {
    ASSERT_NO_FATAL_FAILURE(prepareShippedMap());
    SSimBenchConfig config;
    config.ticks = 5;
    std::vector<uint32_t> checksums;
    std::string error;
    ASSERT_TRUE(simBenchRun(app, config, checksums, error)) << error;

    ASSERT_EQ(padCount(), 10);
    int landing = 0, outpostPads = 0;
    for (int i = 0; i < padCount(); ++i) {
        const CPad* pad = padAt(i);
        SCOPED_TRACE(pad->name);
        EXPECT_NE(pad->stateController, nullptr) << "the record's controller loads";
        if (pad->mPadKind == kPadKindPad) {
            ++landing;
            CFortress* fortress = pad->mLinkedFortress.Get();
            ASSERT_NE(fortress, nullptr);
            EXPECT_EQ(pad->iTeamID, fortress->GetTeam());
            // The fortress at negative x is team 0's.
            EXPECT_EQ(pad->iTeamID, pad->Position().x < 0.0f ? 0 : 1);
            EXPECT_EQ(pad->alliedTeamID, pad->iTeamID);
        } else {
            ++outpostPads;
            EXPECT_EQ(pad->mPadKind, kPadKindOutpost);
            EXPECT_NE(pad->mLinkedOutpost.Get(), nullptr);
            EXPECT_EQ(pad->mLinkedFortress.Get(), nullptr);
        }
    }
    EXPECT_EQ(landing, 6);
    EXPECT_EQ(outpostPads, 4);
}

}  // namespace
