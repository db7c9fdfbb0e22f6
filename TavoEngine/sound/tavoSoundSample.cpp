#include "TavoEngine/sound/tavoSoundSample.h"

std::mutex& mixerLock()
{
    static std::mutex lock;
    return lock;
}

void sampleAddRefLocked(CSoundSample* sample)
{
    if (sample) ++sample->refCount;
}

void sampleReleaseLocked(CSoundSample* sample)
{
    if (sample && --sample->refCount <= 0) delete sample;
}

void releaseSample(CSoundSample* sample)
{
    std::lock_guard<std::mutex> hold(mixerLock());
    sampleReleaseLocked(sample);
}
