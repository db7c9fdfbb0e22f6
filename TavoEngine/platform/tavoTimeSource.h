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
// `systemTimeSource` is the process's one monotonic source. Sources are
// read from the main thread; the monotonic one is safe from any thread.

#include <cstdint>

class CTimeSource {
public:
    virtual ~CTimeSource() = default;
    virtual int64_t Ticks() const = 0;       // current counter value
    virtual int64_t Frequency() const = 0;   // counter ticks per second, > 0
    virtual void    Sleep(int64_t ticks) = 0;  // nothing when ticks <= 0
};

class CMonotonicTimeSource : public CTimeSource {
public:
    int64_t Ticks() const override;
    int64_t Frequency() const override;
    void    Sleep(int64_t ticks) override;
};

class CManualTimeSource : public CTimeSource {
public:
    explicit CManualTimeSource(int64_t frequency = 1000000, int64_t start = 0)
        : m_frequency(frequency > 0 ? frequency : 1), m_ticks(start) {}

    int64_t Ticks() const override { return m_ticks; }
    int64_t Frequency() const override { return m_frequency; }
    void    Sleep(int64_t ticks) override {
        if (ticks <= 0) return;
        m_ticks += ticks;
        m_slept += ticks;
        ++m_sleeps;
    }

    void    Set(int64_t ticks)             { m_ticks = ticks; }
    void    Advance(int64_t ticks)         { m_ticks += ticks; }
    void    AdvanceSeconds(double seconds) { m_ticks += static_cast<int64_t>(seconds * static_cast<double>(m_frequency)); }

    int64_t Slept() const  { return m_slept; }    // ticks slept in all
    int     Sleeps() const { return m_sleeps; }   // Sleep calls that slept

private:
    int64_t m_frequency;
    int64_t m_ticks;
    int64_t m_slept  = 0;
    int     m_sleeps = 0;
};

CTimeSource& systemTimeSource();
