// The bytes a player and its control block feed into the sync checksum,
// written out piece by piece in the stream's order.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TavoEngine/core/tavoHash.h"
#include "game/player/craftControl.h"
#include "game/player/player.h"
#include "game/player/playerMatch.h"
#include "tests/game/match/matchTestUtil.h"

namespace {

// Makes the slot's player exist and spawns its craft at the origin.
CVarnTitan* spawnCraftFor(int slot, bool second) {
    // Grows the list until the slot itself is in it, so playerAt below finds a player: slot 2
    // needs a list of three.
    ensurePlayerCount(slot);
    playerAt(slot)->SetExists(true);
    return spawnPlayerCraft({0.0f, 0.0f, 0.0f}, slot, second);
}

// The expected stream: each piece is one call of a hash feeder (a piece of
// odd length changes how the next one is fed, so pieces stay apart).
class CStream {
public:
    // One piece of four bytes, lowest byte first. Built with shifts, so the result does not depend
    // on the byte order of the machine: 7 becomes 07 00 00 00.
    CStream& Word(uint32_t value) {
        return Bytes({static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                      static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
    }
    // Feeds the bit pattern, not the rounded number: 1.5f is 0x3FC00000 and goes in as 00 00 C0
    // 3F. The copy through memcpy reads those bits without breaking the aliasing rules.
    CStream& Float(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        return Word(bits);
    }
    CStream& Byte(uint8_t value) { return Bytes({value}); }
    // A vector is one feeder call of twelve bytes, so it has to be gathered into one piece here;
    // three Float calls would give the same bytes with different piece boundaries.
    CStream& Vec(float x, float y, float z) {
        std::vector<uint8_t> bytes;
        for (const float f : {x, y, z}) {
            uint32_t bits = 0;
            std::memcpy(&bits, &f, sizeof(bits));
            for (int b = 0; b < 4; ++b)
                bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
        }
        return Bytes(bytes);
    }
    // The other feeders end here. Returning the stream lets the calls be chained in the order of
    // the checksum.
    CStream& Bytes(const std::vector<uint8_t>& bytes) {
        pieces_.push_back(bytes);
        return *this;
    }
    // The parity comes in by value: the local copy is carried from piece to piece, but the
    // caller's flag stays as it was. A caller that goes on hashing after this must know whether
    // the stream had an odd length.
    uint32_t Hash(uint32_t state, bool parity) const {
        for (const std::vector<uint8_t>& piece : pieces_)
            nameHashAppend(piece.data(), piece.size(), state, parity);
        return state;
    }
    // Lets a test check the written-out list itself, so a field forgotten there shows up as a
    // wrong length and not just as a wrong hash.
    size_t Size() const {
        size_t n = 0;
        for (const auto& piece : pieces_)
            n += piece.size();
        return n;
    }

private:
    // One entry per feeder call. Hash replays them without changing them, so one stream can be
    // hashed from several start states and both parities.
    std::vector<std::vector<uint8_t>> pieces_;
};

// A control block with a distinct value in every field.
void fillControl(CCraftControl& c) {
    // The values here and those in expectControl are a pair: a number changed or a field added on
    // one side has to be followed on the other, at its place in the stream.
    c.fho = 1.5f;
    c.smoothedFho = 2.5f;
    c.tiltRoll = 90.0f;            // not fed
    c.bank = 91.0f;
    c.tiltPitch = 92.0f;
    c.pitch = 93.0f;
    c.walkBlend = 0.25f;
    c.cameraBlend = 0.75f;
    c.transformTimer = 3.0f;
    c.transformStart = 94.0f;      // not fed
    c.transformProgress = 0.5f;    // not fed
    c.fuelDemand = 0.125f;
    c.transformLock = 7;
    c.actionCooldown = 0.1f;
    c.autoMoveVector = {1.0f, -2.0f, 3.0f};
    c.viewDirection = {0.0f, 0.5f, -0.5f};
    c.energy = 42.0f;
    c.rechargeTicks = 2;
    c.lastRechargeFrame = 1234;
    c.energyChangeFrame = 95;      // not fed
    c.lastInputFrame = 4321;
    c.specialTiming = -9;
    c.fireCooldown = 0.3f;
    c.fireHoldTime = 0.6f;
    // The top bit is set so that the two ways of widening differ: 0x0000FFFE when unsigned,
    // 0xFFFFFFFE if the sign were extended.
    c.gunSide = 0xFFFE;
    c.eventValue = -3;
    c.preRespawnDelay = 1.25f;
    c.respawnCountdown = 4.5f;
    c.autoRepairTimer = 6.0f;
    c.moveStickX = -1.0f;
    c.moveStickY = 0.5f;
    c.aimStickX = 0.25f;
    c.aimStickY = -0.75f;
    c.lockOnDirection[0] = 0.6f;
    c.lockOnDirection[1] = 0.8f;
    c.blinkEndFrame = 600;
    c.blinkCooldown = 0xC3;
    c.moveActive = 1;
    c.aimActive = 2;
    c.autoInjected = 3;
    c.fireHeld = 4;
    c.fireHeldPrev = 5;
    c.recycling = 6;
    c.selfDestructArmed = 7;
    c.lockOnAim = 8;
    c.lockHold = 9;
    c.specialHeld = 10;
    c.specialHeldNext = 0xAB;
    c.energyLow = 11;              // not fed: the last four bytes
    c.fireLatched = 12;
    c.isSecondCraft = 13;
    c.hasSecondCraft = 14;
}

// The order is that of the checksum, not that of the assignments in fillControl. The 0.0f after
// 2.5f matches nothing set there, so a fresh block has to give zero at that place.
void expectControl(CStream& s) {
    s.Float(1.5f).Float(2.5f).Float(0.0f).Float(0.25f).Float(0.75f).Float(3.0f).Float(0.125f).Word(7).Float(0.1f);
    s.Vec(1.0f, -2.0f, 3.0f).Vec(0.0f, 0.5f, -0.5f);
    s.Float(42.0f).Word(2).Word(1234).Word(4321).Word(static_cast<uint32_t>(-9)).Float(0.3f).Float(0.6f);
    s.Word(0x0000FFFEu).Word(0xFFFFFFFDu);   // 16-bit values widened: unsigned, signed
    s.Float(1.25f).Float(4.5f).Float(6.0f).Float(-1.0f).Float(0.5f).Float(0.25f).Float(-0.75f).Float(0.6f).Float(0.8f);
    s.Byte(1).Byte(2);
    // Both go in as whole words although the second value would fit a byte: 0xC3 is fed as C3 00
    // 00 00. The 0xAB at the end is treated the same way.
    s.Word(600).Word(0xC3);
    // Here the stream leaves the order of the numbers: specialHeld (10) is fed before lockOnAim
    // (8) and lockHold (9). Sorting these calls would break the match.
    s.Byte(3).Byte(4).Byte(5).Byte(6).Byte(7).Byte(10).Byte(8).Byte(9);
    s.Word(0xAB);
}

TEST(CraftControlSync, TheBlockFeedsItsFieldsInTheChecksumOrder) {
    CCraftControl control;
    fillControl(control);
    CStream expected;
    expectControl(expected);
    // 36 + 24 + 72 + 2 + 8 + 8 + 4 = 154 bytes: nine words, two vectors, eighteen words, two
    // bytes, two words, eight bytes, one word. The total is even, which is why the parity comes
    // back unchanged below.
    EXPECT_EQ(expected.Size(), 9u * 4 + 24 + 18u * 4 + 2 + 8 + 8 + 4);

    // The block can begin at either parity inside a longer stream, so both are tried. The start
    // state is not the usual one, which shows that the routine continues the state it is given.
    for (const bool parity : {true, false}) {
        uint32_t state = 0x89ABCDEFu;
        bool p = parity;
        control.AddToSyncHash(state, p);
        EXPECT_EQ(state, expected.Hash(0x89ABCDEFu, parity));
        EXPECT_EQ(p, parity) << "an even number of bytes";
    }

    // The fields left out change nothing; a fed one does.
    uint32_t before = kNameHashStart;
    bool p = true;
    control.AddToSyncHash(before, p);
    control.bank = -1.0f;
    control.transformProgress = 0.0f;
    control.energyChangeFrame = 0;
    control.hasSecondCraft = 0;
    uint32_t after = kNameHashStart;
    // AddToSyncHash takes the flag by reference, so it is set again before each run; the runs can
    // be compared only if they start from the same state and parity.
    p = true;
    control.AddToSyncHash(after, p);
    EXPECT_EQ(after, before);
    // The counter-check: without one fed field that does alter the result, the equality above
    // would also hold for a routine that feeds nothing.
    control.lockHold = 0;
    after = kNameHashStart;
    p = true;
    control.AddToSyncHash(after, p);
    EXPECT_NE(after, before);
}

// Processors make different NaNs (an invalid operation gives 0xFFC00000 on
// x86-64, 0x7FC00000 on aarch64) and pass payloads on differently: a NaN in
// a field, single or in a vector, feeds the one quiet NaN, so such clients
// do not see a desync.
TEST(CraftControlSync, EveryNaNOfAFieldFeedsTheOneQuietNaN) {
    // Both signs, quiet and signalling, with small and large payloads. The quiet ones have bit 22
    // set; 0x7FBFFFFF has it clear and the other payload bits full.
    const uint32_t nans[] = {0x7FC00000u, 0xFFC00000u, 0x7FC00001u, 0xFFFFFFFFu,
                             0x7F800001u, 0xFF800001u, 0x7FBFFFFFu};
    auto nanOf = [](uint32_t bits) {
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    // The lambda's own copy of the parity is the one that moves, so repeated calls start alike.
    auto checksum = [](const CCraftControl& c, bool parity) {
        uint32_t state = kNameHashStart;
        c.AddToSyncHash(state, parity);
        return state;
    };
    for (const bool parity : {true, false}) {
        CCraftControl canonical;
        fillControl(canonical);
        // Three places at once: the first word of the stream, a single float in the middle, and
        // one component inside a vector piece.
        canonical.fho = canonical.energy = canonical.autoMoveVector.y = nanOf(kCanonicalNaNBits);
        const uint32_t expected = checksum(canonical, parity);
        for (const uint32_t bits : nans) {
            SCOPED_TRACE(testing::Message() << std::hex << bits << " parity " << parity);
            CCraftControl control;
            fillControl(control);
            control.fho = control.energy = control.autoMoveVector.y = nanOf(bits);
            EXPECT_EQ(checksum(control, parity), expected);
        }
    }
}

class PlayerSync : public match_test::MatchTest {};

void fillPlayer(CPlayer& player) {
    // A player that does not exist feeds nothing at all, so this has to be set before a checksum
    // is taken.
    player.SetExists(true);
    player.dead = true;
    fillControl(player.control[0]);
    player.control[1].fho = 99.0f;            // the second block is not fed
    player.abilities.pointsAvailable = 3;
    player.abilities.pointsSpent = 50;        // not fed
    for (int i = 0; i < AbilityState::kAbilities; ++i) {
        // Level and maximum get different numbers because they are fed in turn, ability by
        // ability: 1, 10, 2, 11 and so on.
        player.abilities.level[i] = i + 1;
        player.abilities.maxLevel[i] = 10 + i;
    }
    player.hullPoints = 512.5f;
    player.credits = -20;
    player.recycleTimer = 0.75f;
    player.selfDestructTimer = 1.75f;
    player.patrolDrawing = 1;
}

// The player's own part, which comes after the craft's when there is one. With 2 + 154 + 4 bytes,
// eight per ability and 17 at the end, its length is odd whatever kAbilities is.
void expectPlayerTail(CStream& s, bool computer) {
    s.Byte(1).Byte(computer ? 1 : 0);
    expectControl(s);
    s.Word(3);
    for (int i = 0; i < AbilityState::kAbilities; ++i)
        s.Word(static_cast<uint32_t>(i + 1)).Word(static_cast<uint32_t>(10 + i));
    s.Float(512.5f).Word(static_cast<uint32_t>(-20)).Float(0.75f).Float(1.75f).Byte(1);
}

TEST_F(PlayerSync, APlayerWithoutACraftFeedsNoCraftBytes) {
    CPlayer* player = createPlayer();
    fillPlayer(*player);
    ASSERT_EQ(player->craft, nullptr);
    CStream expected;
    expectPlayerTail(expected, false);
    uint32_t state = kNameHashStart;
    bool parity = true;
    player->AddToSyncHash(state, parity);
    EXPECT_EQ(state, expected.Hash(kNameHashStart, true));
    EXPECT_FALSE(parity) << "an odd number of bytes";
}

TEST_F(PlayerSync, APlayerFeedsItsCraftThenItsOwnFields) {
    spawnCraftFor(0, false);
    CPlayer* player = playerAt(0);
    fillPlayer(*player);
    // Turns the slot into a computer player, so the second byte of the tail becomes 1.
    player->SetupAI({}, nullptr, nullptr, false);
    CVarnTitan* craft = player->craft;
    ASSERT_NE(craft, nullptr);
    for (int i = 0; i < 16; ++i)
        craft->worldMatrix.m[i] = static_cast<float>(i) * 0.5f - 2.0f;

    // The matrix, the craft's own part (its own routine), then the player.
    uint32_t expectedState = kNameHashStart;
    bool expectedParity = true;
    CStream matrix;
    for (int i = 0; i < 16; ++i)
        matrix.Float(static_cast<float>(i) * 0.5f - 2.0f);
    // Hash leaves expectedParity at true, which is right here: sixteen floats are 64 bytes, an
    // even number. The craft's routine then moves the flag itself, and the tail starts from what
    // it leaves.
    expectedState = matrix.Hash(expectedState, expectedParity);
    craft->AddToSyncHash(expectedState, expectedParity);
    CStream tail;
    expectPlayerTail(tail, true);
    expectedState = tail.Hash(expectedState, expectedParity);

    uint32_t state = kNameHashStart;
    bool parity = true;
    player->AddToSyncHash(state, parity);
    EXPECT_EQ(state, expectedState);
}

TEST_F(PlayerSync, TheGuardiansOrbitFollowsThePlayersFields) {
    CPlayer* player = createPlayer();
    fillPlayer(*player);
    CUnit first(0, 0);
    CUnit second(0, 0);
    first.guardianPos = {1.0f, 2.0f, 3.0f};
    first.guardianState = 1;
    second.guardianPos = {-4.0f, 0.5f, 8.0f};
    player->guardians.emplace_back(&first);
    player->guardians.emplace_back(static_cast<CUnit*>(nullptr));   // freed: nothing fed
    player->guardians.emplace_back(&second);

    CStream expected;
    expectPlayerTail(expected, false);
    // The tail is odd, so the first vector is fed at the flipped parity. Each guardian adds 13
    // bytes and flips it again, which makes the second one start at the other parity.
    expected.Vec(1.0f, 2.0f, 3.0f).Byte(1).Vec(-4.0f, 0.5f, 8.0f).Byte(0);
    uint32_t state = kNameHashStart;
    bool parity = true;
    player->AddToSyncHash(state, parity);
    EXPECT_EQ(state, expected.Hash(kNameHashStart, true));
    // The units are locals and end with this function, before TearDown deals with the player, so
    // the list must let go of them first.
    player->guardians.clear();
}

}  // namespace
