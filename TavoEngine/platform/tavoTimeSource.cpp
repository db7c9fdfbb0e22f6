/*
 * Implements the clocks' time source on CLOCK_MONOTONIC with one tick per nanosecond, so ticks
 * need no scaling in either direction.
 */
#include "TavoEngine/platform/tavoTimeSource.h"

#include <time.h>

int64_t CMonotonicTimeSource::Ticks() const {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t CMonotonicTimeSource::Frequency() const {
    return 1000000000LL;
}

void CMonotonicTimeSource::Sleep(int64_t ticks) {
    if (ticks <= 0) return;
    timespec ts;
    // 1500000000 ticks become 1 second and 500000000 nanoseconds; the system refuses a nanosecond
    // part of a full second or more.
    ts.tv_sec  = static_cast<time_t>(ticks / 1000000000LL);
    ts.tv_nsec = static_cast<long>(ticks % 1000000000LL);
    // A signal ends the sleep early; the caller reads the clock again anyway.
    clock_nanosleep(CLOCK_MONOTONIC, 0, &ts, nullptr);
}

CTimeSource& systemTimeSource() {
    static CMonotonicTimeSource source;
    return source;
}
