#pragma once
// The time sources the engine's clocks read (core/tavoClock.h): the
// interface, and the manual source that tests and tools step by hand. The
// platform's monotonic source (platform/tavoTimeSource.h) is installed as
// the clocks' default when the program starts (`setClockSystemSource`);
// until then the clocks read a manual source that stands still.
//
// A time source is a monotonic counter with a fixed frequency (ticks per
// second). A source also waits: `Sleep` gives up the processor for about
// the given number of its ticks (the manual one moves its counter on at
// once and counts what it was asked to sleep).
//
// Main thread only.

#include <cstdint>

class CTimeSource {
public:
    virtual ~CTimeSource() = default;
    virtual int64_t Ticks() const = 0;       // current counter value
    virtual int64_t Frequency() const = 0;   // counter ticks per second, > 0
    virtual void    Sleep(int64_t ticks) = 0;  // nothing when ticks <= 0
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

void setClockSystemSource(CTimeSource* source);   // the default source of the clocks; null is ignored
