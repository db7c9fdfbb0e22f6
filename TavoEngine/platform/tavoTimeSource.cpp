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

CTimeSource& systemTimeSource() {
    static CMonotonicTimeSource source;
    return source;
}
