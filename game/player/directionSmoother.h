#pragma once
// Turning a unit direction toward a target direction a little every tick.
//
// The smoother works on a record of two unit vectors that its owner keeps:
// the current direction and the target it turns toward. The walking craft's
// body facing is one (`CVarnTitan::bodyDirection` following
// `CVarnTitan::bodyFacing`); the flight update steps it every tick while the
// craft walks.
//
// A step, with g = target . current and T the nominal tick (1/60 s):
//   g < -0.9   the target lies almost behind: the current direction turns
//              toward its own right side (current x up) by 8T, so that a
//              reversal always goes one way round
//   g < 0      current += (target - current) x 6T
//   otherwise  current += (target - current) x 4T
// then the current direction is normalised. Nothing changes while the
// game's time scale is 0. The step is part of the simulation: single
// precision, written out in a fixed order.
//
// Main thread only.

#include "TavoEngine/core/tavoMath.h"

struct CDirectionSmoother {
    Vec3&       current;
    const Vec3& target;

    // The current direction after one step.
    Vec3        Step();
};
