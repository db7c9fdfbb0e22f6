// The capture-the-flag core's services and the wave counter a unit credits.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/match/matchState.h"
#include "game/units/ctfCore.h"
#include "game/units/fortress.h"
#include "game/units/unit.h"
#include "game/units/unitLists.h"

namespace {

// The fixture owns the units and fortresses, while the core list holds plain pointers to units.
// TearDown therefore destroys the objects and then empties the lists, so no pointer is left for
// the next test.
class CtfCore : public testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        units.clear();
        forts.clear();
        reset();
    }
    static void reset() {
        unitListsClear();
        matchStateReset();
        symTableReset();
        floatSymResetForTest();
    }
    // The returned pointer stays valid while more units are added, because the vector moves only
    // the owning pointers and not the units themselves.
    CUnit* unit(int side, const Vec3& at = {0.0f, 0.0f, 0.0f}) {
        units.push_back(std::make_unique<CUnit>(nullptr, matIdentity(), nullptr));
        CUnit* u = units.back().get();
        u->alliedTeamID = side;
        u->SetPosition(at);
        return u;
    }
    // Puts the unit on the core list by hand. The list order is the order of these calls, which
    // decides which core of a side is found first.
    CUnit* core(int side) {
        CUnit* u = unit(side);
        ctfCoreList().push_back(u);
        return u;
    }

    std::vector<std::unique_ptr<CUnit>>     units;
    std::vector<std::unique_ptr<CFortress>> forts;
};

TEST_F(CtfCore, TheFirstCoreOfEachSideIsItsCore) {
    EXPECT_EQ(ctfCoreOfSide(0), nullptr);
    CUnit* firstOf1 = core(1);
    CUnit* firstOf0 = core(0);
    core(1);
    core(0);
    EXPECT_EQ(ctfCoreOfSide(0), firstOf0);
    EXPECT_EQ(ctfCoreOfSide(1), firstOf1);
    EXPECT_EQ(ctfCoreOfSide(2), nullptr);
    // The list was side 1, 0, 1, 0. With the first core of side 0 gone it must be 1, 1, 0, so the
    // remaining one is at index 2. This also needs the erase to keep the order: moving the last
    // entry into the gap would put it at index 1.
    eraseUnitFrom(ctfCoreList(), firstOf0);
    EXPECT_EQ(ctfCoreOfSide(0), ctfCoreList()[2]);
}

TEST_F(CtfCore, ACoreSentHomeStandsBesideItsFortress) {
    // Side 0's fortress at (10, 20, 1), turned a quarter to the left: its
    // forward axis is -x, its up axis z.
    forts.push_back(std::make_unique<CFortress>(1));
    // Side 1's fortress is built first and stands elsewhere, so taking the first fortress instead
    // of the one of the unit's side would give a wrong position.
    forts.back()->SetPosition({-50.0f, 0.0f, 0.0f});
    forts.push_back(std::make_unique<CFortress>(0));
    Matrix4 m = matRotationZ(90.0f);
    m.m[12] = 10.0f;
    m.m[13] = 20.0f;
    m.m[14] = 1.0f;
    forts.back()->SetTransform(m);
    // Elements 4 to 6 of the matrix are the forward axis, 8 to 10 the up axis and 12 to 14 the
    // position.
    const Vec3 forward{m.m[4], m.m[5], m.m[6]};
    const Vec3 up{m.m[8], m.m[9], m.m[10]};
    // Checks the direction of the turn before the cases rely on it.
    ASSERT_NEAR(forward.x, -1.0f, 1e-6f);

    struct Case { const char* name; int side; bool moved; };
    const Case cases[] = {
        {"beside its side's fortress", 0, true},
        {"a side without a fortress stays put", 2, false},
    };
    for (const Case& c : cases) {
        CUnit* home = unit(c.side, {3.0f, 3.0f, 3.0f});
        // The flag is cleared and the symbol set to "1" first, so the checks below can pass only
        // if the call changes both. That holds for side 2 too, which has no fortress to go to.
        home->unitFlags &= ~kUnitFlagCoreAtHome;
        const std::string symbol = "CTFCoreOut" + std::to_string(c.side);
        symSet(symbol.c_str(), "1");
        home->ReturnCoreHome();
        EXPECT_NE(home->unitFlags & kUnitFlagCoreAtHome, 0u) << c.name;
        EXPECT_STREQ(symGetPtr(symbol.c_str()), "0") << c.name;
        // The core is placed 5.8 forward and 3.5 up from the fortress: (10, 20, 1) becomes about
        // (4.2, 20, 4.5). The axes come from the same matrix, which allows an exact comparison.
        const Vec3 expected = c.moved ? Vec3{10.0f, 20.0f, 1.0f} + forward * 5.8f + up * 3.5f : Vec3{3.0f, 3.0f, 3.0f};
        EXPECT_EQ(home->Position().x, expected.x) << c.name;
        EXPECT_EQ(home->Position().y, expected.y) << c.name;
        EXPECT_EQ(home->Position().z, expected.z) << c.name;
    }
}

TEST_F(CtfCore, SideSymbolsAreNamedForTheSide) {
    CUnit* u = unit(1);
    u->SetSideSymbol("CTFCoreOut", true);
    EXPECT_STREQ(symGetPtr("CTFCoreOut1"), "1");
    u->SetSideSymbol("CTFCoreOut", false);
    EXPECT_STREQ(symGetPtr("CTFCoreOut1"), "0");
    // Names are cut at 31 characters; a long one loses the side with them.
    u->SetSideSymbol("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh", true);
    // The 26 capitals and "abcde" make 31 characters. The given name has 34, so the side digit
    // would have been the 35th.
    EXPECT_STREQ(symGetPtr("ABCDEFGHIJKLMNOPQRSTUVWXYZabcde"), "1");
}

TEST_F(CtfCore, ADyingUnitCreditsItsCounterOnce) {
    struct Case {
        const char* name;
        int         mode;
        const char* total;       // "S_Total", null when missing
        bool        counter;     // the counter symbol exists
        const char* count;       // its value afterwards
        float       progress;    // "waveProgress" afterwards (starts at -1)
    };
    // The total is the number after the slash. The counter goes from 4 to 5, and the progress is
    // the share of the wave still left: (20 - 5) / 20 = 0.75. With a total of 0 or no number there
    // is nothing to divide by, so the progress keeps its -1, but the counter still rises.
    const Case cases[] = {
        {"a wave of 20", kGameModeSurvival, "/20", true, "5", 0.75f},
        {"an empty wave", kGameModeSurvival, "/0", true, "5", -1.0f},
        {"a total without a number", kGameModeSurvival, "/", true, "5", -1.0f},
        {"no total", kGameModeSurvival, nullptr, true, "5", -1.0f},
        {"not Survival", kGameModeFreeForAll, "/20", true, "5", -1.0f},
        {"no counter symbol", kGameModeSurvival, "/20", false, nullptr, -1.0f},
    };
    for (const Case& c : cases) {
        // Some cases depend on a symbol being absent, so those set by the previous case must go
        // first.
        reset();
        GameMode = c.mode;
        if (c.total != nullptr)
            symSet("S_Total", c.total);
        if (c.counter)
            symSet("S_DCount", "4");
        floatSymSet("waveProgress", -1.0f);
        CUnit* u = unit(0);
        // The unit keeps the hash of the symbol's name, not its text. Crediting sets it to 0,
        // which makes the second call do nothing; counting twice would give 6 and 0.7. It is
        // cleared even when the symbol does not exist, and the symbol is not created.
        u->counterSymbol = nameHash("S_DCount");
        u->CreditCounterSymbol();
        u->CreditCounterSymbol();   // credited once only
        EXPECT_EQ(u->counterSymbol, 0u) << c.name;
        if (c.count != nullptr)
            EXPECT_STREQ(symGetPtr("S_DCount"), c.count) << c.name;
        else
            EXPECT_FALSE(symExists("S_DCount")) << c.name;
        float progress = 0.0f;
        EXPECT_TRUE(floatSymGet("waveProgress", progress));
        EXPECT_EQ(progress, c.progress) << c.name;
    }
}

}  // namespace
