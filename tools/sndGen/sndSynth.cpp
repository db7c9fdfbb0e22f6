/*
 * Renders a parsed description into 16-bit frames. Each occurrence of a layer is synthesised as a
 * mono signal, filtered, saturated and shaped, then panned and added into one mix of doubles. The
 * mix is blended for looping or faded at its end, and after that scaled and rounded, so the peak
 * is measured on what is kept. A layer's repeats share one random generator and so draw different
 * noise, while the whole render stays repeatable.
 */
#include "tools/sndGen/sndSynth.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds to the nearest frame: 0.005 s at 22050 is 110.25, giving 110.
int secondsToFrames(double seconds, int rate) {
    return static_cast<int>(std::floor(seconds * rate + 0.5));
}

// Band-limited step correction for the square and saw edges.
double polyBlep(double t, double dt) {
    // t is the phase in 0..1 and dt its step per frame. The result is non-zero just within one
    // step of the wrap: it climbs to 1 before it and starts from -1 after it.
    if (dt <= 0.0) return 0.0;
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

double oscillator(SndWave wave, double phase, double dt) {
    switch (wave) {
    case SndWave::Sine:
        return std::sin(2.0 * kPi * phase);
    case SndWave::Square: {
        // The wave jumps up at phase 0, where 1 plus the correction of -1 gives the midpoint 0.
        double v = phase < 0.5 ? 1.0 : -1.0;
        v += polyBlep(phase, dt);
        // The downward jump lies at phase 0.5; moving it by half a cycle puts it at the wrap,
        // where polyBlep can treat it.
        double shifted = phase + 0.5;
        if (shifted >= 1.0) shifted -= 1.0;
        v -= polyBlep(shifted, dt);
        return v;
    }
    case SndWave::Saw:
        return 2.0 * phase - 1.0 - polyBlep(phase, dt);
    case SndWave::Triangle:
        // A triangle has corners but no jumps, so it needs no edge correction.
        return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
    }
    return 0.0;
}

// State-variable filter (trapezoidal form): stable at any cut-off.
struct SvFilter {
    // Memory carried from sample to sample; one filter must serve one continuous signal.
    double ic1 = 0.0, ic2 = 0.0;

    // mode 0 low-pass, 1 band-pass, 2 high-pass
    double Run(double x, double cutoff, double q, int rate, int mode) {
        // The tangent below runs away towards half the rate, so the cut-off is capped: at 22050
        // the limit is 9922.5 Hz.
        const double fc = std::min(cutoff, rate * 0.45);
        const double g = std::tan(kPi * fc / rate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k));
        const double a2 = g * a1;
        const double a3 = g * a2;
        const double v3 = x - ic2;
        const double v1 = a1 * ic1 + a2 * v3;
        const double v2 = ic2 + a2 * ic1 + a3 * v3;
        ic1 = 2.0 * v1 - ic1;
        ic2 = 2.0 * v2 - ic2;
        // v2 is the low-pass and v1 the band-pass output; what both leave of the input is the
        // high-pass. At its centre the band-pass gains q, so 0.7 there lets 0.7 of the input
        // through.
        if (mode == 0) return v2;
        if (mode == 1) return v1;
        return x - k * v1 - v2;
    }
};

// A target of 0 or less means no sweep. Halfway from 440 to 880 the linear form gives 660 and the
// exponential one about 622, an equal musical step on either side.
double sweep(double from, double to, double t01, bool linear) {
    if (to <= 0.0 || to == from) return from;
    if (linear) return from + (to - from) * t01;
    return from * std::pow(to / from, t01);
}

// Times are in seconds from the start of the sound or note, which lasts span. With no attack,
// decay 0.2, sustain 0 and curve 2, the level at 0.1 is 0.5 squared, 0.25.
double envelope(const SndLayer& layer, double t, double span) {
    double level = 1.0;
    if (layer.attack > 0.0 && t < layer.attack) {
        level = t / layer.attack;
    } else if (layer.decay > 0.0) {
        const double td = t - layer.attack;
        level = td < layer.decay
                    ? layer.sustain + (1.0 - layer.sustain) * std::pow(1.0 - td / layer.decay, layer.curve)
                    : layer.sustain;
    }
    // The release is counted back from the end and multiplies the level reached so far, so it may
    // overlap the attack or decay.
    if (layer.release > 0.0 && t > span - layer.release)
        level *= std::max(0.0, (span - t) / layer.release);
    return level;
}

// One tone (or chord note) into buf[0..count), with its own envelope when
// `noteEnvelope` is set.
void addTone(const SndLayer& layer, const std::vector<double>& freqs, double freqTo, int rate,
             std::vector<double>& buf, int from, int count, bool noteEnvelope) {
    const double span = static_cast<double>(count) / rate;
    // Separate pitches add roughly in power, so the root keeps a chord about as loud as one note:
    // three notes get 0.577 each. The list must not be empty.
    const double chordScale = 1.0 / std::sqrt(static_cast<double>(freqs.size()));
    const double detuneRatio = std::pow(2.0, layer.detune / 1200.0);
    for (double f0 : freqs) {
        // Phases are accumulated step by step, so a sweep or vibrato bends the pitch without a
        // jump in the wave.
        double phase = 0.0, phase2 = 0.0;
        for (int i = 0; i < count; ++i) {
            const double t = static_cast<double>(i) / rate;
            // The sweep reaches its target on the last frame; a single frame would divide by zero.
            double f = sweep(f0, freqTo, count > 1 ? static_cast<double>(i) / (count - 1) : 0.0, layer.sweepLinear);
            if (layer.vibrato > 0.0 && layer.depth > 0.0)
                f *= std::pow(2.0, layer.depth / 12.0 * std::sin(2.0 * kPi * layer.vibrato * t));
            const double dt = f / rate;
            double v = oscillator(layer.wave, phase, dt);
            if (layer.detune != 0.0) {
                const double dt2 = dt * detuneRatio;
                v = 0.5 * (v + oscillator(layer.wave, phase2, dt2));
                phase2 += dt2;
                phase2 -= std::floor(phase2);
            }
            phase += dt;
            phase -= std::floor(phase);
            if (noteEnvelope) v *= envelope(layer, t, span);
            buf[from + i] += v * chordScale;
        }
    }
}

void addNoise(const SndLayer& layer, CSndRandom& random, int rate, std::vector<double>& buf, int count) {
    if (!layer.crackle) {
        for (int i = 0; i < count; ++i)
            buf[i] += random.Signed();
        return;
    }
    // The chance of a click in one frame: 40 a second at 22050 is about 0.0018.
    const double chance = layer.density / rate;
    // A click falls to 1/e of its level in 2 ms, about 44 frames at 22050.
    const double fall = std::exp(-1.0 / (0.002 * rate));
    double click = 0.0;
    for (int i = 0; i < count; ++i) {
        // A new click replaces what is left of the last one instead of adding to it.
        if (random.Unit() < chance) click = random.Signed();
        buf[i] += click;
        click *= fall;
    }
}

// One occurrence of a layer, `count` frames, returned as a mono signal.
std::vector<double> renderOccurrence(const SndLayer& layer, CSndRandom& random, int rate, int count) {
    std::vector<double> buf(static_cast<size_t>(count), 0.0);
    if (layer.kind == SndLayerKind::Tone) {
        addTone(layer, {layer.freq}, layer.freqTo, rate, buf, 0, count, false);
    } else if (layer.kind == SndLayerKind::Noise) {
        addNoise(layer, random, rate, buf, count);
    } else {
        // At 120 bpm a beat is 0.5 s, so with beat 0.5 a plain note lasts 0.25 s.
        const double beatSeconds = 60.0 / layer.bpm;
        double at = 0.0;
        for (const SndNote& note : layer.notes) {
            const double seconds = note.beats * layer.beat * beatSeconds;
            // Both ends are rounded from the running time, so notes meet without gaps and rounding
            // errors do not pile up. A note cut by the end gets the shorter span, and its release
            // moves with it.
            const int from = secondsToFrames(at, rate);
            const int to = std::min(count, secondsToFrames(at + seconds, rate));
            if (from >= count) break;
            if (!note.freqs.empty() && to > from)
                addTone(layer, note.freqs, 0.0, rate, buf, from, to - from, true);
            at += seconds;
        }
    }

    SvFilter high, band, low;
    // Notes got their envelopes in addTone, ahead of the filters and drive. Tones and noise get
    // theirs after the drive, so the saturation does not thin out as they fade.
    const bool tonalEnvelope = layer.kind != SndLayerKind::Notes;
    const double span = static_cast<double>(count) / rate;
    // Scales the saturation so that an input of 1 still comes out as 1; drive 2 needs about 1.037.
    const double driveNorm = layer.drive > 0.0 ? 1.0 / std::tanh(layer.drive) : 1.0;
    for (int i = 0; i < count; ++i) {
        const double t01 = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
        double v = buf[i];
        if (layer.highpass > 0.0) v = high.Run(v, layer.highpass, 0.7, rate, 2);
        if (layer.bandpass > 0.0)
            v = band.Run(v, sweep(layer.bandpass, layer.bandpassTo, t01, false), layer.resonance, rate, 1);
        if (layer.lowpass > 0.0)
            v = low.Run(v, sweep(layer.lowpass, layer.lowpassTo, t01, false), layer.resonance, rate, 0);
        if (layer.drive > 0.0) v = std::tanh(layer.drive * v) * driveNorm;
        if (tonalEnvelope) v *= envelope(layer, static_cast<double>(i) / rate, span);
        buf[i] = v * layer.gain;
    }
    return buf;
}

double notesSeconds(const SndLayer& layer) {
    double beats = 0.0;
    for (const SndNote& note : layer.notes)
        beats += note.beats * layer.beat;
    return beats * 60.0 / layer.bpm;
}

}  // namespace

uint64_t CSndRandom::Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

double CSndRandom::Unit() {
    // The top 53 bits fill a double's precision exactly, and dividing by 2 to the 53rd keeps the
    // result below 1.
    return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0);
}

double CSndRandom::Signed() {
    return Unit() * 2.0 - 1.0;
}

SndFrames renderSnd(const SndDescription& d) {
    const int frames = std::max(1, secondsToFrames(d.length, d.rate));
    // The fade stays shorter than the sound, so a looping sound of one frame gets none. At 48000
    // the default 0.05 s is 2400 extra frames.
    const int fade = d.loop ? std::min(frames - 1, std::max(1, secondsToFrames(d.loopFade, d.rate))) : 0;
    const int total = frames + fade;
    const int channels = d.channels;
    std::vector<double> mix(static_cast<size_t>(total) * channels, 0.0);

    for (size_t index = 0; index < d.layers.size(); ++index) {
        const SndLayer& layer = d.layers[index];
        // Made outside the repeat loop, so later repeats go on in the sequence. The index sets
        // each layer's seed, so reordering layers changes their noise.
        CSndRandom random(static_cast<uint64_t>(d.seed) * 0x100000001B3ull + index + 1);
        // The centre leaves both sides at full level and panning lowers the far side: pan 0.5
        // gives left 0.5 and right 1.
        const double left = channels == 2 ? std::min(1.0, 1.0 - layer.pan) : 1.0;
        const double right = channels == 2 ? std::min(1.0, 1.0 + layer.pan) : 1.0;
        for (int k = 0; k < layer.repeat; ++k) {
            const int begin = secondsToFrames(layer.start + k * layer.every, d.rate);
            if (begin >= total) break;
            double seconds = layer.length;
            // Without a length, notes last as long as their beats; other layers run to the end of
            // the mix, extra loop frames included, so the blend has sound to use.
            if (seconds < 0.0)
                seconds = layer.kind == SndLayerKind::Notes ? notesSeconds(layer)
                                                            : static_cast<double>(total - begin) / d.rate;
            const int count = std::min(total - begin, secondsToFrames(seconds, d.rate));
            if (count <= 0) continue;
            const std::vector<double> signal = renderOccurrence(layer, random, d.rate, count);
            for (int i = 0; i < count; ++i) {
                const size_t at = static_cast<size_t>(begin + i) * channels;
                if (channels == 1) {
                    mix[at] += signal[i];
                } else {
                    mix[at] += signal[i] * left;
                    mix[at + 1] += signal[i] * right;
                }
            }
        }
    }

    // The tail fades over the head, so the last frame runs into the first.
    if (fade > 0) {
        // Frame 0 is wholly the tail's first frame, the one that naturally follows the last frame
        // kept. With a fade of 4 the head's share goes 0, 0.25, 0.5, 0.75.
        for (int i = 0; i < fade; ++i) {
            const double w = static_cast<double>(i) / fade;
            for (int c = 0; c < channels; ++c) {
                const size_t head = static_cast<size_t>(i) * channels + c;
                const size_t tail = static_cast<size_t>(frames + i) * channels + c;
                mix[head] = mix[head] * w + mix[tail] * (1.0 - w);
            }
        }
    }
    mix.resize(static_cast<size_t>(frames) * channels);
    // A sound that plays once ends in silence: the last 5 ms fade out, so a
    // layer cut by the length does not click.
    if (!d.loop) {
        // Counted back from the end: the last frame is multiplied by 0 and earlier ones by more.
        const int tail = std::min(frames, std::max(1, secondsToFrames(0.005, d.rate)));
        for (int i = 0; i < tail; ++i) {
            const double w = static_cast<double>(i) / tail;
            for (int c = 0; c < channels; ++c)
                mix[static_cast<size_t>(frames - 1 - i) * channels + c] *= w;
        }
    }

    double scale = 32767.0;
    if (d.peak > 0.0) {
        double loudest = 0.0;
        for (double v : mix)
            loudest = std::max(loudest, std::fabs(v));
        // With peak 0.9 and a loudest value of 2 the scale is about 14745. A silent mix keeps the
        // default, which avoids dividing by zero.
        if (loudest > 0.0) scale = d.peak * 32767.0 / loudest;
    }
    SndFrames out;
    out.rate = d.rate;
    out.channels = channels;
    out.frames = frames;
    out.values.resize(mix.size());
    for (size_t i = 0; i < mix.size(); ++i) {
        const double v = std::floor(mix[i] * scale + 0.5);
        // The clamp must come before the cast, as converting a double outside the 16-bit range is
        // undefined. With peak 0 this is where loud mixes are clipped.
        out.values[i] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, v)));
    }
    return out;
}
