#pragma once
// The simulation's tick.
//
// The game runs 60 ticks a second, and one tick lasts 1/60 s: the rate
// divided into one in double precision, kept as a float. Every module that
// steps by the tick (the clocks, the physics step, the session, menu and
// screen-message countdowns, the units' and crafts' timers) uses these two
// constants; none keeps its own copy, so all of them step by the same
// float.

constexpr double kEngineTickRate   = 60.0;
constexpr float  kEngineTickLength = static_cast<float>(1.0 / kEngineTickRate);
