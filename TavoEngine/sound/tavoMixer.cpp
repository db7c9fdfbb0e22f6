/*
 * Software mixer: plays sound samples on a fixed set of voices and hands out interleaved stereo
 * 16-bit frames. A start function takes a free voice or replaces one and returns a handle, the
 * voice index plus one, by which the caller can later move, fade, repitch or stop it. Output is
 * pulled: mixerRead drains the current block and, when that runs out, mixerMixBlock sums the
 * voices, runs the music callback and the compressor, and frees finished voices. One shared state
 * sits behind mixerLock(), so changes are heard from the next block mixed. Call mixerInit first:
 * the sample rate and the volumes start at 0.
 */
#include "TavoEngine/sound/tavoMixer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>

#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

// The fastest a pitched voice may step through its sample: 1024 frames per
// output frame. Keeps the pass arithmetic far inside 64 bits.
constexpr int64_t kMaxPitchStep = int64_t(1) << 20;

struct MixerState {
    MixerVoice       voices[kMixerVoiceCount];
    int              sampleRate = 0;
    float            listener[3] = {0.0f, 0.0f, 0.0f};
    float            masterVolume = 0.0f;
    float            categoryVolume[kMixerCategories] = {};
    float            musicVolume = 0.0f;
    MixerMusicFn     music = nullptr;
    // Interleaved left and right sums. They are 32 bits wide so that several loud voices can add
    // up past the 16-bit range; mixerRead clamps only at the end.
    int32_t          mix[kMixerBlockFrames * 2] = {};
    int              mixFramesLeft = 0;      // frames of `mix` not yet handed out
    CMixerCompressor compressor;
    // Not part of the gain that mixerVoiceGains computes; callers get it from
    // mixerGetSfxPremultiplier.
    float            sfxPremultiplier = 1.0f;
    uint64_t         starts = 0;
    // Handle of the latest successful start, 0 before the first. It is not cleared when that voice
    // ends.
    uint8_t          lastStart = 0;
};

// The state is built on first use. Code that touches its fields must hold mixerLock().
MixerState& mixer() {
    static MixerState state;
    return state;
}

// Frames of a sample the mixer may play: its frame count, cut to the
// values it really holds; 0 for a sample that is not one or two channels.
int playableFrames(const CSoundSample* sample) {
    if (sample == nullptr || sample->frameCount <= 0) return 0;
    if (sample->channels != 1 && sample->channels != 2) return 0;
    // Counts whole frames only: with 2 channels, 151 values hold 75 frames, so a frameCount of 100
    // is cut to 75.
    const size_t whole = sample->data.size() / sample->channels;
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(sample->frameCount), whole));
}

// Looks a voice up by handle; null for 0, out-of-range handles and free voices. A handle is only a
// slot number, so once its sound has ended the same number may address a newer sound. Call with
// the lock held.
MixerVoice* voiceOf(uint8_t handle) {
    if (handle == 0 || handle > kMixerVoiceCount) return nullptr;
    MixerVoice& voice = mixer().voices[handle - 1];
    return voice.sample != nullptr ? &voice : nullptr;
}

// Gives the sample reference back before the reset wipes the pointer. The reset also clears flags,
// pitch and fade, and the null sample is what marks the voice as free. Call with the lock held.
void releaseVoice(MixerVoice& voice) {
    sampleReleaseLocked(voice.sample);
    voice = MixerVoice{};
}

// The first free voice; else the non-looping voice with the fewest frames
// left (lower index on a tie); -1 when every voice loops.
int pickVoice() {
    MixerState& m = mixer();
    for (int i = 0; i < kMixerVoiceCount; ++i)
        if (m.voices[i].sample == nullptr) return i;
    int best = -1;
    int64_t bestLeft = 0;
    for (int i = 0; i < kMixerVoiceCount; ++i) {
        const MixerVoice& v = m.voices[i];
        if (v.flags & kVoiceLooping) continue;
        // Counted in sample frames, without regard to pitch. A voice ended by mixerStopLoop has 0
        // left, so it is among the first to be replaced.
        const int64_t left = int64_t(playableFrames(v.sample)) - v.position;
        if (best < 0 || left < bestLeft) {
            best     = i;
            bestLeft = left;
        }
    }
    return best;
}

// Common path of the four start functions. Returns the handle, or 0 when the sample has nothing to
// play or every voice loops.
uint8_t startVoice(CSoundSample* sample, int category, float gain, bool placed, float x, float y, float z,
                   float nearDistance, float farDistance, bool looping) {
    // Tested before a voice is picked, so an unplayable sample cannot push out a playing one.
    if (playableFrames(sample) == 0) return 0;
    std::lock_guard<std::mutex> hold(mixerLock());
    const int index = pickVoice();
    if (index < 0) return 0;
    MixerVoice& voice = mixer().voices[index];
    // Besides dropping the old sample, this resets the fields not set below, so the new sound does
    // not inherit a pitch or fade.
    if (voice.sample != nullptr) releaseVoice(voice);
    sampleAddRefLocked(sample);
    voice.sample   = sample;
    voice.gain     = gain;
    voice.position = 0;
    // A category out of range becomes 0, because mixerMixBlock indexes categoryVolume with it
    // unchecked.
    voice.category = static_cast<uint8_t>(category >= 0 && category < kMixerCategories ? category : 0);
    voice.flags    = kVoiceActive;
    if (placed) {
        voice.x             = x;
        voice.y             = y;
        voice.z             = z;
        voice.nearDistance  = nearDistance;
        // Stored as a width: near 10 and far 30 give 20. A far distance not beyond the near one
        // gives 0 or less, which mixerVoiceGains treats as a hard cut at the near distance.
        voice.distanceRange = farDistance - nearDistance;
        voice.flags |= kVoice3D;
    }
    if (looping) voice.flags |= kVoiceLooping;
    ++mixer().starts;
    mixer().lastStart = static_cast<uint8_t>(index + 1);
    return static_cast<uint8_t>(index + 1);
}

// Frames of the sample per output frame, in 1/1024ths; at least 1.
int64_t pitchStep(float pitch) {
    // 1024 is the sample's own speed, so pitch 1.5 gives 1536.
    const double step = static_cast<double>(pitch) * 1024.0;
    // Written negated so that NaN lands here too. The step must not be 0, since mixVoice divides
    // by it.
    if (!(step >= 1.0)) return 1;
    if (step >= static_cast<double>(kMaxPitchStep)) return kMaxPitchStep;
    return static_cast<int64_t>(step);
}

// Mixes one voice into the block with integer gains (1024 = 1).
void mixVoice(MixerVoice& voice, int32_t gl, int32_t gr, int32_t* mix) {
    // Fills the block in passes. Each pass plays from the voice position to the end of the sample
    // or of the block; a looping voice then rewinds and goes on. With 50 frames wanted and a
    // 100-frame loop at position 70, the first pass gives 30 frames, the second 20, and the
    // position ends at 20.
    const CSoundSample& sample   = *voice.sample;
    const int           frames   = playableFrames(&sample);
    const int           channels = sample.channels;
    // For a mono sample this is 0, so both sides read the same value.
    const int           last     = channels - 1;   // the right value of a frame
    const bool          loops    = (voice.flags & kVoiceLooping) != 0;
    const bool          pitched  = (voice.flags & kVoicePitched) != 0;
    const int64_t       step     = pitched ? pitchStep(voice.pitch) : 1024;
    int32_t*            out      = mix;
    int                 wanted   = kMixerBlockFrames;
    for (;;) {
        const int passStart = voice.position;
        // A negative position means play from the start; a position at or past the end leaves
        // nothing for this pass.
        const int avail     = passStart < 0 ? frames : std::max(0, frames - passStart);
        if (passStart < 0) voice.position = 0;
        const int16_t* s = sample.data.data() + static_cast<size_t>(voice.position) * channels;
        int produced = 0;
        int used     = 0;
        if (!pitched) {
            produced = used = std::min(avail, wanted);
            for (int i = 0; i < produced; ++i) {
                const int32_t l = s[i * channels];
                const int32_t r = s[i * channels + last];
                // Gains lie in 0..1024, so a 16-bit value times a gain stays well inside 32 bits.
                out[2 * i]     += (l * gl) / 1024;
                out[2 * i + 1] += (r * gr) / 1024;
            }
        } else if (avail > 0) {
            // Output frames that use up the rest of the sample; when they do
            // not fit the block, the block is filled and the sample is used
            // as far as the block reaches.
            const int64_t need = (int64_t(avail) * 1024 + step - 1) / step;
            // The need is rounded up: 100 frames left at step 1536 take 102400 / 1536 = 66.7, so
            // 67 output frames. If only 50 are wanted, 50 * 1536 / 1024 = 75 sample frames are
            // used. Either way the last read starts before avail.
            if (need <= wanted) {
                produced = static_cast<int>(need);
                used     = avail;
            } else {
                produced = wanted;
                // Rounds down to whole frames; the position keeps no fraction, and the next pass
                // starts with acc at 0.
                used     = static_cast<int>(int64_t(wanted) * step / 1024);
            }
            int64_t acc = 0;
            for (int i = 0; i < produced; ++i, acc += step) {
                const int64_t i0 = acc / 1024;
                // The second point is the frame where the next output frame starts, not simply the
                // one after i0. At step 1536 the second output frame has acc 1536, so it blends
                // frames 1 and 3 with a fraction of 512, half of each.
                int64_t       i1 = (acc + step) / 1024;
                if (i1 >= avail) i1 = loops ? 0 : avail - 1;
                const int32_t frac = static_cast<int32_t>(acc & 1023);
                const int16_t* a = s + i0 * channels;
                const int16_t* b = s + i1 * channels;
                const int32_t l = static_cast<int16_t>(a[0] + ((b[0] - a[0]) * frac) / 1024);
                const int32_t r = static_cast<int16_t>(a[last] + ((b[last] - a[last]) * frac) / 1024);
                out[2 * i]     += (l * gl) / 1024;
                out[2 * i + 1] += (r * gr) / 1024;
            }
        }
        // For a voice that does not loop, reaching the frame count here is what tells
        // mixerMixBlock to free it.
        voice.position += used;
        out += 2 * produced;
        wanted -= produced;
        if (wanted == 0 || !loops) break;
        // Without this exit, a looping voice with no frames would rewind forever.
        if (produced == 0 && passStart == 0) break;   // nothing to play at all
        voice.position = 0;
    }
}

// Compares the block's peak with two thresholds to choose a target level, moves the current level
// towards it and smooths the block by that level. Level 1024 leaves the block unchanged.
void compressBlock(int32_t* mix) {
    CMixerCompressor& c = mixer().compressor;
    int64_t peak = 0;
    for (int i = 0; i < kMixerBlockFrames * 2; ++i)
        peak = std::max(peak, std::abs(static_cast<int64_t>(mix[i])));
    // The second threshold is tested first, so it wins when the peak is over both. A peak equal to
    // a threshold does not count as over it.
    const int32_t target = peak > c.threshold2 ? c.multiplier2 : peak > c.threshold1 ? c.multiplier1 : 1024;
    // A falling level uses the attack rate, a rising one the release rate. When they are equal the
    // difference below is 0, so the rate has no effect.
    const int64_t rate   = target < c.level ? c.attackRate : target > c.level ? c.releaseRate : 1024;
    const int64_t k      = rate * kMixerBlockFrames / 1024000;
    int64_t level = c.level + int64_t(target - c.level) * k;
    // The factor k can be well above 1 for short times and carry the level past its target, so it
    // is held between multiplier2 and 1024. This makes multiplier2 the floor even when multiplier1
    // is smaller.
    if (level < c.multiplier2) level = c.multiplier2;
    if (level > 1024) {
        c.level = 1024;
        return;
    }
    if (level < 1024) {
        int64_t memory[2] = {c.memoryLeft, c.memoryRight};
        for (int i = 0; i < kMixerBlockFrames * 2; ++i) {
            int64_t& m = memory[i & 1];
            // Not a plain volume cut: each output moves from the previous output of its side
            // towards the input by level / 1024. At level 512, from memory 0, two inputs of 1000
            // give 500 and then 750. The memory carries this over to the next block.
            m      = m + ((mix[i] - m) * level) / 1024;
            mix[i] = static_cast<int32_t>(m);
        }
        c.memoryLeft  = static_cast<int32_t>(memory[0]);
        c.memoryRight = static_cast<int32_t>(memory[1]);
    }
    c.level = static_cast<int32_t>(level);
}

float clampUnit(float v) {
    // The negated test also turns NaN into 0, so the integer conversions that follow are well
    // defined.
    if (!(v > 0.0f)) return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

int32_t compressorRate(int sampleRate, float seconds) {
    // The length of the ramp in output frames: 48000 Hz and 0.1 s give 4800, so the rate is
    // 1024000 / 4800 = 213.
    const double t = static_cast<double>(sampleRate) * static_cast<double>(seconds);
    // A time or sample rate of zero gives rate 0, with which the compressor level does not move.
    if (!(t > 0.0)) return 0;
    const double rate = 1024000.0 / t;
    if (rate >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rate);
}

// Split from mixerSetCompressor so that functions already holding the lock can use it; std::mutex
// must not be locked twice by one thread. The rates are worked out from the sample rate at the
// time of the call. The current level and memory are left alone.
void setCompressorLocked(float threshold1, float threshold2, float multiplier1, float multiplier2,
                         float attackSeconds, float releaseSeconds) {
    MixerState& m = mixer();
    CMixerCompressor& c = m.compressor;
    // Thresholds are on the 16-bit sample scale, multipliers on the 1024 scale: 0.5 becomes 16384
    // and 512.
    c.threshold1  = static_cast<int32_t>(clampUnit(threshold1) * 32768.0f);
    c.threshold2  = static_cast<int32_t>(clampUnit(threshold2) * 32768.0f);
    c.multiplier1 = static_cast<int32_t>(clampUnit(multiplier1) * 1024.0f);
    c.multiplier2 = static_cast<int32_t>(clampUnit(multiplier2) * 1024.0f);
    c.attackRate  = compressorRate(m.sampleRate, attackSeconds);
    c.releaseRate = compressorRate(m.sampleRate, releaseSeconds);
}

}  // namespace

// --- Starts ------------------------------------------------------------------

uint8_t mixerStartVoice(CSoundSample* sample, int category, float gain) {
    return startVoice(sample, category, gain, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, false);
}

uint8_t mixerStartVoice3D(CSoundSample* sample, int category, float gain, float x, float y, float z,
                          float nearDistance, float farDistance) {
    return startVoice(sample, category, gain, true, x, y, z, nearDistance, farDistance, false);
}

// The handle is written on failure too, as 0, which the control functions ignore.
uint8_t mixerStartLoop(CSoundSample* sample, int category, float gain, uint8_t& handle) {
    handle = startVoice(sample, category, gain, false, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, true);
    return handle;
}

uint8_t mixerStartLoop3D(CSoundSample* sample, int category, float gain, float x, float y, float z,
                         float nearDistance, float farDistance, uint8_t& handle) {
    handle = startVoice(sample, category, gain, true, x, y, z, nearDistance, farDistance, true);
    return handle;
}

// --- Controls by handle ------------------------------------------------------

void mixerStopLoop(uint8_t handle) {
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerVoice* voice = voiceOf(handle);
    if (voice == nullptr) return;
    // Both steps are needed. With the flag still set mixVoice would rewind; with it cleared and
    // the position at the end, the next block adds nothing from this voice and, unless it is
    // fading, frees it.
    voice->flags = static_cast<uint8_t>(voice->flags & ~kVoiceLooping);
    voice->position = playableFrames(voice->sample);
}

void mixerFadeOutLoop(uint8_t handle, float seconds) {
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerVoice* voice = voiceOf(handle);
    if (voice == nullptr) return;
    const double frames = static_cast<double>(mixer().sampleRate) * static_cast<double>(seconds);
    // Gain lost per output frame, measured from 1: at 48000 Hz, 2 seconds give 1/96000. A voice at
    // gain 0.5 is therefore silent after half the time. A time of zero or less gives infinity,
    // which ends the voice after the next block.
    voice->fadeRate = frames > 0.0 ? static_cast<float>(1.0 / frames) : std::numeric_limits<float>::infinity();
    voice->flags |= kVoiceFading;
}

// Does not make a voice placed: one started without a position keeps equal gains on both sides.
void mixerSetLoopPosition(uint8_t handle, float x, float y, float z) {
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerVoice* voice = voiceOf(handle);
    if (voice == nullptr) return;
    voice->x = x;
    voice->y = y;
    voice->z = z;
}

void mixerSetLoopGain(uint8_t handle, float gain) {
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerVoice* voice = voiceOf(handle);
    if (voice == nullptr) return;
    voice->gain  = gain;
    // Ends a running fade; otherwise the new gain would go on falling and the voice would be
    // freed.
    voice->flags = static_cast<uint8_t>(voice->flags & ~kVoiceFading);
}

float mixerGetLoopGain(uint8_t handle) {
    std::lock_guard<std::mutex> hold(mixerLock());
    const MixerVoice* voice = voiceOf(handle);
    return voice != nullptr ? voice->gain : 0.0f;
}

void mixerSetLoopPitch(uint8_t handle, float pitch) {
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerVoice* voice = voiceOf(handle);
    if (voice == nullptr) return;
    const float off = pitch - 1.0f;
    // Within about 0.0001 of 1 the voice goes back to the unpitched path, which copies frames
    // without blending. The old pitch value stays but is not read while the flag is clear.
    if (off * off < 1e-8f) {
        voice->flags = static_cast<uint8_t>(voice->flags & ~kVoicePitched);
        return;
    }
    voice->pitch = pitch;
    voice->flags |= kVoicePitched;
}

// --- Settings ----------------------------------------------------------------

void mixerSetListener(float x, float y, float z) {
    std::lock_guard<std::mutex> hold(mixerLock());
    mixer().listener[0] = x;
    mixer().listener[1] = y;
    mixer().listener[2] = z;
}

void mixerSetMasterVolume(float volume) {
    std::lock_guard<std::mutex> hold(mixerLock());
    // Not clamped here. Only the final product is, in mixerMixBlock, so a volume of 2 lifts a
    // voice of gain 0.25 to 0.5.
    mixer().masterVolume = volume;
}

void mixerSetMusicVolume(float volume) {
    std::lock_guard<std::mutex> hold(mixerLock());
    mixer().musicVolume = volume;
}

void mixerSetCategoryVolume(int category, float volume) {
    // Ignored when out of range, unlike a start, which falls back to category 0.
    if (category < 0 || category >= kMixerCategories) return;
    std::lock_guard<std::mutex> hold(mixerLock());
    mixer().categoryVolume[category] = volume;
}

void mixerSetCompressor(float threshold1, float threshold2, float multiplier1, float multiplier2,
                        float attackSeconds, float releaseSeconds) {
    std::lock_guard<std::mutex> hold(mixerLock());
    setCompressorLocked(threshold1, threshold2, multiplier1, multiplier2, attackSeconds, releaseSeconds);
}

// Playing voices, the listener, the music volume and the sfx premultiplier are left as they are.
// The music volume starts at 0, so it needs its own call.
void mixerInit(int sampleRate, MixerMusicFn music) {
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerState& m = mixer();
    m.sampleRate   = sampleRate;
    m.music        = music;
    m.masterVolume = 1.0f;
    std::fill(std::begin(m.categoryVolume), std::end(m.categoryVolume), 1.0f);
    // Drops what is left of the old block, so the next read mixes a new one.
    m.mixFramesLeft = 0;
    // Neutral settings: every choice of target is 1024. This must follow the sample rate
    // assignment, and it replaces compressor settings loaded earlier.
    setCompressorLocked(1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f);
    m.compressor.level       = 1024;
    m.compressor.memoryLeft  = 0;
    m.compressor.memoryRight = 0;
}

// Reads percentages and milliseconds from a text file, one key and value per line. Call it after
// mixerInit, which sets the sample rate used here and resets the compressor.
bool loadMixerSettings(const char* path) {
    CScriptFile file;
    if (path == nullptr || !file.Open(path, kFileNoCache)) return false;
    int  premultiplier    = 0;
    bool hasPremultiplier = false;
    // Defaults for absent keys. A file without compressor lines thus sets the compressor back to
    // neutral, while the premultiplier changes only when its key is present.
    int  threshold1 = 100, threshold2 = 100, multiplier1 = 100, multiplier2 = 100;
    int  attackMs = 0, releaseMs = 0;
    while (file.NextLine()) {
        const CConsoleArgs& a = file.args;
        if (!a.HasArgs(2)) continue;
        const int value = a.ArgInt(1);
        if (a.ArgIs(0, "sfxGainPremultiplier")) {
            premultiplier    = value;
            hasPremultiplier = true;
        } else if (a.ArgIs(0, "compressorThreshold1")) {
            threshold1 = value;
        } else if (a.ArgIs(0, "compressorThreshold2")) {
            threshold2 = value;
        } else if (a.ArgIs(0, "compressorMutliplier1")) {
            // The key has to be spelled as in the test above, with "Mutliplier", or the line is
            // ignored.
            multiplier1 = value;
        } else if (a.ArgIs(0, "compressorMutliplier2")) {
            multiplier2 = value;
        } else if (a.ArgIs(0, "compressorAttack")) {
            attackMs = value;
        } else if (a.ArgIs(0, "compressorRelease")) {
            releaseMs = value;
        }
    }
    file.Close();
    // Locked only now, so reading the file does not hold up mixerRead.
    std::lock_guard<std::mutex> hold(mixerLock());
    if (hasPremultiplier) mixer().sfxPremultiplier = clampUnit(static_cast<float>(premultiplier) / 100.0f);
    setCompressorLocked(static_cast<float>(threshold1) / 100.0f, static_cast<float>(threshold2) / 100.0f,
                        static_cast<float>(multiplier1) / 100.0f, static_cast<float>(multiplier2) / 100.0f,
                        static_cast<float>(attackMs) / 1000.0f, static_cast<float>(releaseMs) / 1000.0f);
    return true;
}

float mixerGetSfxPremultiplier() {
    std::lock_guard<std::mutex> hold(mixerLock());
    return mixer().sfxPremultiplier;
}

// --- Mixing ------------------------------------------------------------------

void mixerVoiceGains(const MixerVoice& voice, float categoryVolume, float masterVolume, float listenerX,
                     float listenerY, float listenerZ, float& left, float& right) {
    // Works only from its arguments and takes no lock. The results are not limited to 0..1;
    // mixerMixBlock does that.
    const float g = static_cast<float>(static_cast<double>(categoryVolume) * static_cast<double>(masterVolume) *
                                       static_cast<double>(voice.gain));
    left = right = g;
    if (!(voice.flags & kVoice3D)) return;
    const float dx = voice.x - listenerX;
    const float dy = voice.y - listenerY;
    const float dz = voice.z - listenerZ;
    const float squared = static_cast<float>(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy +
                                             static_cast<double>(dz) * dz);
    const float d = std::sqrt(squared);
    // At the listener's own position there is no direction to divide by, so both sides keep the
    // plain gain.
    if (!(d > 1e-8f)) return;
    // A voice without a fall-off range is heard fully up to its near
    // distance and not at all beyond it.
    const float a = voice.distanceRange > 0.0f ? 1.0f - (d - voice.nearDistance) / voice.distanceRange
                                               : (d <= voice.nearDistance ? 1.0f : 0.0f);
    // Only the x offset pans, and it shifts the two sides by equal and opposite shares. The
    // fall-off is linear: with near 10 and far 30, a distance of 20 gives 0.5. Nearer than the
    // near distance it exceeds 1, so 5 gives 1.25.
    const float p = (dx / d) * kMixerPanScale;
    left  = (1.0f - p) * a * g;
    right = (1.0f + p) * a * g;
}

// Expects the caller to hold mixerLock(), as mixerRead does. Gains are computed once per block, so
// moves and volume changes take effect in block-sized steps.
void mixerMixBlock() {
    MixerState& m = mixer();
    int   active[kMixerVoiceCount];
    float left[kMixerVoiceCount];
    float right[kMixerVoiceCount];
    int   count = 0;
    for (int i = 0; i < kMixerVoiceCount; ++i) {
        const MixerVoice& v = m.voices[i];
        if (v.sample == nullptr || !(v.flags & kVoiceActive)) continue;
        mixerVoiceGains(v, m.categoryVolume[v.category], m.masterVolume, m.listener[0], m.listener[1],
                        m.listener[2], left[count], right[count]);
        active[count++] = i;
    }

    // Needed because voices add to the block instead of overwriting it.
    std::fill(std::begin(m.mix), std::end(m.mix), 0);
    for (int n = 0; n < count; ++n) {
        const int32_t gl = static_cast<int32_t>(clampUnit(left[n]) * 1024.0f);
        const int32_t gr = static_cast<int32_t>(clampUnit(right[n]) * 1024.0f);
        mixVoice(m.voices[active[n]], gl, gr, m.mix);
    }
    // Called with the lock held, so the callback must not call mixer functions that take it. It
    // comes before the compressor, which therefore acts on music and voices together.
    if (m.music != nullptr) m.music(m.mix, kMixerBlockFrames, m.musicVolume);
    compressBlock(m.mix);

    for (int n = 0; n < count; ++n) {
        MixerVoice& v = m.voices[active[n]];
        if (v.flags & kVoiceFading) {
            // The whole block's fade is taken off after mixing, so the first block of a fade still
            // plays at the old gain. Since this branch comes first, a fading voice whose sample
            // has run out is kept until its gain reaches 0.
            v.gain = static_cast<float>(static_cast<double>(v.gain) -
                                        static_cast<double>(v.fadeRate) * kMixerBlockFrames);
            if (!(v.gain > 0.0f)) releaseVoice(v);
        } else if (!(v.flags & kVoiceLooping) && v.position >= playableFrames(v.sample)) {
            releaseVoice(v);
        }
    }
    m.mixFramesLeft = kMixerBlockFrames;
}

// Returns the frames written, which can be fewer than asked: at most the rest of the current block
// plus one new block. A caller that wants more must call again.
int mixerRead(int16_t* out, int frames) {
    if (out == nullptr || frames <= 0) return 0;
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerState& m = mixer();
    int written = 0;
    for (int round = 0; round < 2 && written < frames; ++round) {
        // Reached only when the first round has emptied the block, so no unread frames are
        // overwritten.
        if (round == 1) mixerMixBlock();
        const int n = std::min(m.mixFramesLeft, frames - written);
        // Unread frames sit at the end of the block, so the start is found by counting back from
        // its length.
        const int32_t* from = m.mix + 2 * (kMixerBlockFrames - m.mixFramesLeft);
        for (int i = 0; i < 2 * n; ++i)
            out[2 * written + i] = static_cast<int16_t>(std::clamp<int32_t>(from[i], -32768, 32767));
        m.mixFramesLeft -= n;
        written += n;
    }
    return written;
}

// --- State -------------------------------------------------------------------

MixerVoice mixerVoiceState(uint8_t handle) {
    std::lock_guard<std::mutex> hold(mixerLock());
    if (handle == 0 || handle > kMixerVoiceCount) return MixerVoice{};
    // A copy that takes no reference on the sample. A free voice comes back in its default state.
    return mixer().voices[handle - 1];
}

CMixerCompressor mixerCompressorState() {
    std::lock_guard<std::mutex> hold(mixerLock());
    return mixer().compressor;
}

void mixerResetForTest() {
    std::lock_guard<std::mutex> hold(mixerLock());
    MixerState& m = mixer();
    // The sample references must be given back before the assignment below overwrites the
    // pointers. Afterwards the volumes are 0 again, so mixerInit is needed before sound is heard.
    for (MixerVoice& v : m.voices)
        if (v.sample != nullptr) releaseVoice(v);
    m = MixerState{};
}

CMixerSettings mixerSettingsState() {
    // One lock covers all the copies, so the values belong together.
    std::lock_guard<std::mutex> hold(mixerLock());
    const MixerState& m = mixer();
    CMixerSettings s;
    std::copy(std::begin(m.listener), std::end(m.listener), s.listener);
    s.masterVolume = m.masterVolume;
    s.musicVolume  = m.musicVolume;
    std::copy(std::begin(m.categoryVolume), std::end(m.categoryVolume), s.categoryVolume);
    s.sampleRate   = m.sampleRate;
    return s;
}

uint64_t mixerStartCount() {
    std::lock_guard<std::mutex> hold(mixerLock());
    return mixer().starts;
}

uint8_t mixerLastStart() {
    std::lock_guard<std::mutex> hold(mixerLock());
    return mixer().lastStart;
}
