#include <gtest/gtest.h>

#include <cstring>

#include "game/units/partTurn.h"

namespace {

Matrix4 restWith(float shift) {
    Matrix4 m = matIdentity();
    m.m[12] = shift;
    return m;
}

// A matrix that tells the inputs it was made from apart.
Matrix4 made(const Matrix4& rest, float pitch, float yaw) {
    Matrix4 m = rest;
    m.m[0] = pitch;
    m.m[1] = yaw;
    return m;
}

}  // namespace

// The kept matrix is given again only while every input has the same bits;
// any change (a turn, a new rest pose from a replaced part model, a zero of
// the other sign) makes it again.
TEST(PartTurn, TheMatrixIsMadeAgainWhenAnInputChanges) {
    struct Step {
        const char* name;
        float       shift;
        float       pitch;
        float       yaw;
        bool        remade;
    } steps[] = {
        {"the first call makes it", 1.0f, 0.5f, 0.25f, true},
        {"the same inputs keep it", 1.0f, 0.5f, 0.25f, false},
        {"a pitch change", 1.0f, 0.75f, 0.25f, true},
        {"a yaw change", 1.0f, 0.75f, -0.25f, true},
        {"another rest pose", 2.0f, 0.75f, -0.25f, true},
        {"held again", 2.0f, 0.75f, -0.25f, false},
        {"zero pitch", 2.0f, 0.0f, -0.25f, true},
        {"negative zero pitch", 2.0f, -0.0f, -0.25f, true},
    };
    CPartTurn turn;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        const Matrix4 rest = restWith(s.shift);
        int calls = 0;
        const Matrix4& got = turn.Get(rest, s.pitch, s.yaw, [&] {
            ++calls;
            return made(rest, s.pitch, s.yaw);
        });
        EXPECT_EQ(calls, s.remade ? 1 : 0);
        const Matrix4 want = made(rest, s.pitch, s.yaw);
        EXPECT_EQ(std::memcmp(&got, &want, sizeof want), 0);
    }
}
