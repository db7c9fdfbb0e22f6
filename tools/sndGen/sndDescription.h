#pragma once
// Sound descriptions: the short texts the sound generator turns into the
// game's sample and music files.
//
// A description is read line by line; "//" starts a comment, blank lines
// are skipped, tokens are separated by blanks or tabs. The first token of a
// line names the statement:
//
//   rate 22050|44100|48000    frames a second of the output (default 22050)
//   channels 1|2              mono or stereo (default 1)
//   length <seconds>          length of the sound; layers are cut there
//   seed <integer>            seed of the noise and jitter (default 1)
//   peak <0..1>               the loudest value becomes this fraction of
//                             full scale (default 0.9); "peak 0" keeps the
//                             layers' own levels
//   loop [<seconds>]          the sound loops: that much more is rendered
//                             and its tail is faded over the head so the end
//                             runs into the start without a click (0.05)
//   quality <-0.1..1>         Ogg Vorbis quality when written as ".ogg" (0.4)
//   tone|noise|notes <key value>... [: <notes>]
//                             one layer, mixed on top of the others
//
// Layer keys (any order; every key takes one value):
//   start, length             when the layer begins and how long it lasts
//                             (seconds; the length defaults to the rest)
//   gain                      level (default 1)
//   pan                       -1 left .. 1 right (stereo only; default 0)
//   attack, decay, sustain, release
//                             envelope: rises over attack, falls over decay
//                             to the sustain level (default 0), holds it and
//                             fades over the last release seconds
//   curve                     decay shape exponent (1 straight, 2 default)
//   repeat, every             the layer again `repeat` times in all, each
//                             `every` seconds after the last
//   drive                     soft saturation amount (0 none)
//   lowpass, lowpassTo        low-pass cut-off in Hz, swept to lowpassTo
//   highpass                  high-pass cut-off in Hz
//   bandpass, bandpassTo      band-pass centre in Hz, swept to bandpassTo
//   resonance                 filter Q (default 0.7)
// tone and notes only:
//   wave                      sine, square, saw, triangle (default sine)
//   freq, freqTo              frequency in Hz, swept to freqTo (tone only)
//   sweep                     exp (default) or lin
//   vibrato, depth            vibrato rate in Hz and depth in semitones
//   detune                    a second voice this many cents above
// noise only:
//   kind                      white (default) or crackle (sparse clicks)
//   density                   clicks a second for crackle (default 40)
// notes only (after ":"):
//   bpm, beat                 tempo and the beats one note lasts (0.5)
//   each note is a name and octave ("A2", "C#4", "Bb3"), "-" for a rest,
//   "A3+C4+E4" for a chord, with an optional ":<n>" for n times the beat;
//   the envelope applies to each note.
//
// Parsing never throws: a fault gives false and "line N: message".

#include <cstdint>
#include <string>
#include <vector>

enum class SndLayerKind : uint8_t { Tone, Noise, Notes };
enum class SndWave : uint8_t { Sine, Square, Saw, Triangle };

struct SndNote {
    std::vector<double> freqs;      // empty: a rest
    double              beats = 1.0;
};

struct SndLayer {
    SndLayerKind kind       = SndLayerKind::Tone;
    int          line       = 0;
    double       start      = 0.0;
    double       length     = -1.0;  // < 0: to the end of the sound
    double       gain       = 1.0;
    double       pan        = 0.0;
    double       attack     = 0.0;
    double       decay      = 0.0;   // 0: no decay, the level stays 1
    double       sustain    = 0.0;
    double       release    = 0.0;
    double       curve      = 2.0;
    int          repeat     = 1;
    double       every      = 0.0;
    double       drive      = 0.0;
    double       lowpass    = 0.0, lowpassTo  = 0.0;
    double       highpass   = 0.0;
    double       bandpass   = 0.0, bandpassTo = 0.0;
    double       resonance  = 0.7;
    SndWave      wave       = SndWave::Sine;
    double       freq       = 440.0, freqTo = 0.0;
    bool         sweepLinear = false;
    double       vibrato    = 0.0, depth = 0.0;
    double       detune     = 0.0;
    bool         crackle    = false;
    double       density    = 40.0;
    double       bpm        = 120.0, beat = 0.5;
    std::vector<SndNote> notes;
};

struct SndDescription {
    int      rate     = 22050;
    int      channels = 1;
    double   length   = 0.0;
    uint32_t seed     = 1;
    double   peak     = 0.9;
    bool     loop     = false;
    double   loopFade = 0.05;
    double   quality  = 0.4;
    std::vector<SndLayer> layers;
};

bool parseSndDescription(const std::string& text, SndDescription& out, std::string& error);
// Frequency of a note name such as "A4" (440), "C#3" or "Bb2"; <= 0 when
// the name is not a note.
double sndNoteFrequency(const std::string& name);
