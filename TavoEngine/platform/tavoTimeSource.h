#pragma once
// Time sources: where the engine's clocks read time.
//
// A time source is a monotonic counter with a fixed frequency (ticks per
// second). The engine's clocks (core/tavoClock.h) read one through this
// interface, so the simulation clock can be driven by hand:
//
//   CMonotonicTimeSource  the platform's monotonic clock in nanoseconds
//                         (frequency 1e9); never goes back, never follows
//                         changes of the time of day
//   CManualTimeSource     a counter that moves only when told to; tests and
//                         tools use it to step time exactly
//
// A source also waits: `Sleep` gives up the processor for about the given
// number of its ticks (the monotonic source sleeps in the system and may
// wake a little late; the manual one moves its counter on at once and
// counts what it was asked to sleep).
//
// The interface and the manual source are the clocks' own
// (core/tavoClockSource.h); the platform installs its monotonic source as
// the clocks' default when the program starts (tavoPlatformRegistrations.cpp).
// `systemTimeSource` is the process's one monotonic source. Sources are
// read from the main thread; the monotonic one is safe from any thread.

#include <cstdint>

#include "TavoEngine/core/tavoClockSource.h"   // CTimeSource, CManualTimeSource

class CMonotonicTimeSource : public CTimeSource {
public:
    int64_t Ticks() const override;
    int64_t Frequency() const override;
    void    Sleep(int64_t ticks) override;
};

CTimeSource& systemTimeSource();
