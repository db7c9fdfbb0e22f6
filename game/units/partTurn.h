#pragma once
// The turned local matrix of a charger part's root node (fortress and
// outposts), kept with what it was made from. A part that holds its aim,
// or has come to rest, keeps the same angles from tick to tick: its matrix
// is then not made again (two sines, two cosines and the products). The
// inputs are compared as bits, so the matrix is always the one the same
// computation would give.
//
// Main thread only.

#include <cstdint>
#include <cstring>

#include "TavoEngine/core/tavoMath.h"

class CPartTurn {
public:
    // The matrix `make()` gives for these inputs, made only when one of
    // them differs from the last call's.
    template <class Make>
    const Matrix4& Get(const Matrix4& rest, float pitch, float yaw, Make make) {
        if (!known_ || !sameBits(pitch, pitch_) || !sameBits(yaw, yaw_) ||
            std::memcmp(&rest, &rest_, sizeof rest) != 0) {
            rest_  = rest;
            pitch_ = pitch;
            yaw_   = yaw;
            local_ = make();
            known_ = true;
        }
        return local_;
    }

private:
    static bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    bool    known_ = false;
    float   pitch_ = 0.0f;
    float   yaw_   = 0.0f;
    Matrix4 rest_{};
    Matrix4 local_{};
};
