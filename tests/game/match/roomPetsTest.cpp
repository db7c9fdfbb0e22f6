// Other players' pets come from the room: the room update ("varn
// roomUpdate") turns each slot's "P_Pets<i>" text into its pet symbols, the
// player set-up of that slot builds the pets they name, and its craft draws
// them. No network is involved: the room's texts are set as symbols.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoClock.h"
#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/gfx/tavoMaterial.h"
#include "TavoEngine/gfx/tavoModel.h"
#include "TavoEngine/gfx/tavoShaders.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoRenderer.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "game/frontend/roomPlayerList.h"
#include "game/match/gameApp.h"
#include "game/match/matchState.h"
#include "game/match/varnCommand.h"
#include "game/player/follower.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "game/player/varnTitan.h"
#include "game/units/unlockCatalogue.h"
#include "tests/TavoEngine/util/scriptTestUtil.h"
#include "tests/support/drawnBeams.h"
#include "tests/support/drawnModels.h"
#include "tests/support/modelFixtures.h"

namespace {

constexpr float kTick = 1.0f / 60.0f;

// Two pets with models of their own, so that the frame log tells them apart.
const char* const kUnlocks = R"(
unlockType Drone {
	category Pet
	flairCfg "pet pets/drone.amf mat_Drone<"
}
unlockType Owl {
	category Pet
	flairCfg "pet pets/owl.amf mat_Drone< /followDist 3"
}
unlockType Stripes {
	category Flair
	flairCfg "contrails TrailA"
}
)";

class RoomPets : public script_test::ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        setGameApp(&theGameApp());
        reset();
        test_packs::Members members = drawn_models::meshMaterialMembers({});
        const test_packs::Members own = {
            {kUnlockCatalogueFile, kUnlocks},
            {"data/obj/pets/drone.amf", model_test::amf("node Root\nbox Root 1 1 1\n")},
            {"data/obj/pets/owl.amf", model_test::amf("node Root\nbox Root 1 1 2\n")},
            {"data/materials/mat_Drone.mtl", "new $fn\ncore meshTest.mtc\n"},
        };
        members.insert(members.end(), own.begin(), own.end());
        script_test::mountScripts(members);
        loadUnlockCatalogue();
        frames.Start();
        reloadShaders();
    }
    void TearDown() override {
        for (int slot = 0; slot < playerCount(); ++slot)
            playerAt(slot)->followers.clear();
        playersDestroyCrafts();
        deleteAllPending();
        reset();
        frames.Stop();
        ScriptTest::TearDown();
    }
    static void reset() {
        destroyAllPlayers();
        matchStateReset();
        varnCommand().Reset();
        roomPlayerListResetForTest();
        unlockCatalogueResetForTest();
        setNetLocalPlayerIndex(0);
        model_test::resetModelCaches();
        animationCacheResetForTest();
        clearMaterialCache();
        stepCounter = 0;
    }
    // The player owns the craft; the players' clean-up frees it.
    static CVarnTitan* giveCraft(CPlayer& player, const Vec3& at) {
        auto* craft = new CVarnTitan(&player);
        player.SetPrimaryCraft(craft);
        craft->SetWorldMatrix(matTranslation(at));
        return craft;
    }
    // The models drawn by the craft's render, in draw order.
    static std::vector<uint64_t> drawnModels(CVarnTitan& craft) {
        renderer::frame();
        craft.Render(&craft.worldMatrix);
        std::vector<uint64_t> out;
        for (const drawn_models::CDrawnPart& part : drawn_models::sceneParts(drawn_models::closeFrame()))
            out.push_back(part.vertexBuffer);
        return out;
    }

    drawn_beams::CRecordedFrames frames;
};

// The local player is slot 0; the room names the other slots' pets. Each
// slot's craft draws exactly the pets its own room text named.
TEST_F(RoomPets, AnotherSlotsPetsComeFromItsRoomText) {
    const struct {
        int                      slot;
        const char*              text;     // "P_Pets<slot>", or null for none
        std::vector<const char*> models;   // the pets that slot's craft draws
    } cases[] = {
        {0, nullptr, {}},
        {1, "Drone.NoPet.Owl", {"pets/drone.amf", "pets/owl.amf"}},
        {2, "Owl.Drone", {"pets/owl.amf"}},   // the second pet needs the second '.'
        {3, "Owl", {}},                       // a text without '.' names nothing
        {4, "Stripes.NoPet.Drone", {"pets/drone.amf"}},   // a flair is no pet
    };
    for (const auto& c : cases)
        if (c.text != nullptr)
            symSet(("P_Pets" + std::to_string(c.slot)).c_str(), c.text);
    consoleExecute("varn roomUpdate");
    for (const auto& c : cases)
        EXPECT_EQ(script_test::sym(("P_Pets" + std::to_string(c.slot)).c_str()), c.text != nullptr ? "" : "<missing>")
            << "the room text is read once";

    // The match starts: every seat is set up from its slot's symbols.
    for (const auto& c : cases)
        ASSERT_EQ(createPlayer()->index, c.slot);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        CPlayer& player = *playerAt(c.slot);
        ASSERT_EQ(player.followers.size(), c.models.size());
        const Vec3 at = {10.0f * static_cast<float>(c.slot), 5.0f, 0.0f};
        CVarnTitan* craft = giveCraft(player, at);
        for (int i = 0; i < 120; ++i) {
            ++stepCounter;
            player.UpdateFollowers(kTick);
        }
        std::vector<uint64_t> wanted;
        for (const char* model : c.models)
            wanted.push_back(drawn_models::vertexHashOf(getModel(model)));
        EXPECT_EQ(drawnModels(*craft), wanted);
        // Set up before the craft came, each pet starts at the origin and
        // then heads for its own slot's craft.
        for (const std::unique_ptr<CFollower>& pet : player.followers) {
            EXPECT_EQ(pet->ownerSlot, c.slot);
            EXPECT_EQ(pet->owner, &player);
            EXPECT_LT(vec3Length(pet->position - at), 0.75f * vec3Length(at));
        }
    }
    EXPECT_TRUE(playerAt(4)->cosmetics.contrails.empty()) << "a pet slot applies pets only";
}

}  // namespace
