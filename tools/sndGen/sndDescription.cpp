/*
 * Turns the text of a sound description into an `SndDescription`: settings for the whole sound and
 * a list of layers in the order given. `parseSndDescription` goes line by line and chooses by the
 * first word; a layer line goes on to `parseLayer`, which sends each note through `parseNote` to
 * `sndNoteFrequency`. One `Reader` is shared along this path and holds the current line number and
 * the caller's error string. The first error ends the parse, and the caller's description is
 * replaced only after the checks on the whole have passed.
 */
#include "tools/sndGen/sndDescription.h"

#include "tools/descriptionText.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

// Accepts the text only if `strtod` uses it up to the end, so "12x" is refused. The finite test
// also turns away "inf", "nan" and values too large for a double, such as "1e999". `out` is
// untouched on failure.
bool toNumber(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == nullptr || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// `error` refers to the caller's string, so a message set here needs no passing back. `Fail`
// returns false so that a parser can report and leave in one statement.
struct Reader {
    int          line = 0;
    std::string& error;

    bool Fail(const std::string& message) {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }
    bool Number(const std::string& key, const std::string& text, double lo, double hi, double& out) {
        double v = 0.0;
        if (!toNumber(text, v)) return Fail(key + " needs a number, not \"" + text + "\"");
        if (v < lo || v > hi) {
            std::ostringstream s;
            s << key << " " << text << " is outside " << lo << " to " << hi;
            return Fail(s.str());
        }
        out = v;
        return true;
    }
};

constexpr double kMaxSeconds = 120.0;
// Half of 48000, the highest rate a description can choose.
constexpr double kMaxHz      = 24000.0;

// Reads one note token: names joined by "+", then an optional ":" and a length in beats, above 0
// and at most 64. "C4+E4:2" gives beats 2 and two frequencies, about 261.6 and 329.6. Without a
// colon `note.beats` keeps its default. A lone "-" succeeds with no frequencies, which makes it a
// rest.
bool parseNote(const std::string& token, SndNote& note) {
    std::string body = token;
    const size_t colon = body.find(':');
    if (colon != std::string::npos) {
        double beats = 0.0;
        if (!toNumber(body.substr(colon + 1), beats) || beats <= 0.0 || beats > 64.0) return false;
        note.beats = beats;
        body = body.substr(0, colon);
    }
    if (body == "-") return true;
    size_t from = 0;
    // `<=` lets an empty last name be seen: in "C4+" the second pass starts at 3, the body's size,
    // takes an empty name and is refused. After a proper last name `from` is size + 1 and the loop
    // ends.
    while (from <= body.size()) {
        size_t plus = body.find('+', from);
        if (plus == std::string::npos) plus = body.size();
        const double f = sndNoteFrequency(body.substr(from, plus - from));
        if (f <= 0.0) return false;
        note.freqs.push_back(f);
        from = plus + 1;
    }
    return !note.freqs.empty();
}

// Fills a layer whose `kind` the caller has already set, since the kind decides which keys are
// accepted. Token 0 is the layer word, and key and value pairs follow it. A key given twice keeps
// the later value.
bool parseLayer(Reader& r, const std::vector<std::string>& tokens, SndLayer& layer) {
    size_t end = tokens.size();
    // Only a token that is exactly ":" ends the keys; the colon inside "C4:2" does not count.
    // Without one, `end` stays at the token count.
    for (size_t i = 1; i < tokens.size(); ++i) {
        if (tokens[i] == ":") {
            end = i;
            break;
        }
    }
    if (layer.kind == SndLayerKind::Notes) {
        // The first test catches a missing ":", the second a ":" with nothing after it.
        if (end == tokens.size() || end + 1 == tokens.size())
            return r.Fail("notes needs \": <notes>\" after its keys");
        for (size_t i = end + 1; i < tokens.size(); ++i) {
            SndNote note;
            if (!parseNote(tokens[i], note)) return r.Fail("\"" + tokens[i] + "\" is not a note");
            layer.notes.push_back(note);
        }
    } else if (end != tokens.size()) {
        return r.Fail("only a notes layer takes \":\"");
    }
    // An odd count between the layer word and `end` leaves the last key alone: "tone freq 440
    // gain" has `end` 4, so 3 tokens, and "gain" is named. The loop below relies on this check
    // when it reads `tokens[i + 1]`.
    if ((end - 1) % 2 != 0) return r.Fail("key \"" + tokens[end - 1] + "\" has no value");
    for (size_t i = 1; i < end; i += 2) {
        const std::string& key = tokens[i];
        const std::string& value = tokens[i + 1];
        // True for tone and notes layers. Where a key belongs to certain kinds, the kind is part
        // of its condition, so "freq" on a noise layer falls through to the unknown key message.
        const bool tonal = layer.kind != SndLayerKind::Noise;
        double v = 0.0;
        if (key == "start") {
            if (!r.Number(key, value, 0.0, kMaxSeconds, layer.start)) return false;
        } else if (key == "length") {
            if (!r.Number(key, value, 0.0, kMaxSeconds, layer.length)) return false;
        } else if (key == "gain") {
            if (!r.Number(key, value, 0.0, 16.0, layer.gain)) return false;
        } else if (key == "pan") {
            if (!r.Number(key, value, -1.0, 1.0, layer.pan)) return false;
        } else if (key == "attack") {
            if (!r.Number(key, value, 0.0, kMaxSeconds, layer.attack)) return false;
        } else if (key == "decay") {
            if (!r.Number(key, value, 0.0, kMaxSeconds, layer.decay)) return false;
        } else if (key == "sustain") {
            if (!r.Number(key, value, 0.0, 1.0, layer.sustain)) return false;
        } else if (key == "release") {
            if (!r.Number(key, value, 0.0, kMaxSeconds, layer.release)) return false;
        } else if (key == "curve") {
            if (!r.Number(key, value, 0.1, 8.0, layer.curve)) return false;
        } else if (key == "repeat") {
            // Read into `v` first, so that a fraction such as 2.5 is refused before the cast could
            // cut it to 2.
            if (!r.Number(key, value, 1.0, 256.0, v)) return false;
            if (v != std::floor(v)) return r.Fail("repeat needs a whole number");
            layer.repeat = static_cast<int>(v);
        } else if (key == "every") {
            if (!r.Number(key, value, 0.0, kMaxSeconds, layer.every)) return false;
        } else if (key == "drive") {
            if (!r.Number(key, value, 0.0, 50.0, layer.drive)) return false;
        } else if (key == "lowpass") {
            if (!r.Number(key, value, 1.0, kMaxHz, layer.lowpass)) return false;
        } else if (key == "lowpassTo") {
            if (!r.Number(key, value, 1.0, kMaxHz, layer.lowpassTo)) return false;
        } else if (key == "highpass") {
            if (!r.Number(key, value, 1.0, kMaxHz, layer.highpass)) return false;
        } else if (key == "bandpass") {
            if (!r.Number(key, value, 1.0, kMaxHz, layer.bandpass)) return false;
        } else if (key == "bandpassTo") {
            if (!r.Number(key, value, 1.0, kMaxHz, layer.bandpassTo)) return false;
        } else if (key == "resonance") {
            if (!r.Number(key, value, 0.1, 30.0, layer.resonance)) return false;
        } else if (key == "wave" && tonal) {
            if (value == "sine") layer.wave = SndWave::Sine;
            else if (value == "square") layer.wave = SndWave::Square;
            else if (value == "saw") layer.wave = SndWave::Saw;
            else if (value == "triangle") layer.wave = SndWave::Triangle;
            else return r.Fail("wave \"" + value + "\" is not sine, square, saw or triangle");
        } else if (key == "freq" && layer.kind == SndLayerKind::Tone) {
            if (!r.Number(key, value, 1.0, kMaxHz, layer.freq)) return false;
        } else if (key == "freqTo" && layer.kind == SndLayerKind::Tone) {
            if (!r.Number(key, value, 1.0, kMaxHz, layer.freqTo)) return false;
        } else if (key == "sweep" && layer.kind == SndLayerKind::Tone) {
            if (value == "lin") layer.sweepLinear = true;
            else if (value == "exp") layer.sweepLinear = false;
            else return r.Fail("sweep \"" + value + "\" is not lin or exp");
        } else if (key == "vibrato" && tonal) {
            if (!r.Number(key, value, 0.0, 100.0, layer.vibrato)) return false;
        } else if (key == "depth" && tonal) {
            if (!r.Number(key, value, 0.0, 24.0, layer.depth)) return false;
        } else if (key == "detune" && tonal) {
            if (!r.Number(key, value, -1200.0, 1200.0, layer.detune)) return false;
        } else if (key == "kind" && layer.kind == SndLayerKind::Noise) {
            if (value == "white") layer.crackle = false;
            else if (value == "crackle") layer.crackle = true;
            else return r.Fail("kind \"" + value + "\" is not white or crackle");
        } else if (key == "density" && layer.kind == SndLayerKind::Noise) {
            if (!r.Number(key, value, 0.1, 10000.0, layer.density)) return false;
        } else if (key == "bpm" && layer.kind == SndLayerKind::Notes) {
            if (!r.Number(key, value, 10.0, 400.0, layer.bpm)) return false;
        } else if (key == "beat" && layer.kind == SndLayerKind::Notes) {
            if (!r.Number(key, value, 0.01, 64.0, layer.beat)) return false;
        } else {
            return r.Fail("unknown key \"" + key + "\" for this layer");
        }
    }
    // Tested after the loop because the two keys may come in either order. The range of "every"
    // admits 0, which is acceptable only for a layer that does not repeat.
    if (layer.repeat > 1 && layer.every <= 0.0) return r.Fail("repeat needs every > 0");
    return true;
}

}  // namespace

// Takes a capital letter A to G, an optional "#" or "b", and one octave digit 0 to 8. Any other
// name gives 0.0, which `parseNote` treats as a refusal.
double sndNoteFrequency(const std::string& name) {
    if (name.size() < 2 || name.size() > 4) return 0.0;
    static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};   // A B C D E F G from C
    const char letter = name[0];
    if (letter < 'A' || letter > 'G') return 0.0;
    int semitone = kSemitone[letter - 'A'];
    size_t i = 1;
    if (name[i] == '#') {
        ++semitone;
        ++i;
    } else if (name[i] == 'b') {
        --semitone;
        ++i;
    }
    // The length test comes first, so a name that ends after its sign, such as "C#", is refused
    // before a digit is looked for.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0.0;
    const int octave = name[i] - '0';
    // Counts semitones from A4, with 9 being A's distance above C. A4 gives 0 and 440 Hz, C4 gives
    // -9 and about 261.6 Hz. A flat may cross the octave: "Cb4" starts from -1 and gives -10, the
    // same as "B3".
    const int fromA4 = (octave - 4) * 12 + semitone - 9;
    return 440.0 * std::pow(2.0, fromA4 / 12.0);
}

bool parseSndDescription(const std::string& text, SndDescription& out, std::string& error) {
    SndDescription d;
    Reader r{0, error};
    bool sawLength = false;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so messages carry the line number of
        // the text as written.
        ++r.line;
        const size_t comment = line.find("//");
        if (comment != std::string::npos) line.erase(comment);
        const std::vector<std::string> t = splitBlanks(line);
        if (t.empty()) continue;
        const std::string& word = t[0];
        double v = 0.0;
        if (word == "tone" || word == "noise" || word == "notes") {
            // A fresh layer for each line, so no value carries over from the layer before.
            SndLayer layer;
            layer.kind = word == "tone" ? SndLayerKind::Tone
                       : word == "noise" ? SndLayerKind::Noise : SndLayerKind::Notes;
            layer.line = r.line;
            if (!parseLayer(r, t, layer)) return false;
            d.layers.push_back(layer);
            continue;
        }
        // Handled ahead of the two-token rule below because "loop" may stand alone, in which case
        // `loopFade` keeps its default.
        if (word == "loop") {
            if (t.size() > 2) return r.Fail("loop takes at most one value");
            d.loop = true;
            if (t.size() == 2 && !r.Number(word, t[1], 0.001, 10.0, d.loopFade)) return false;
            continue;
        }
        if (t.size() != 2) return r.Fail("\"" + word + "\" takes exactly one value");
        if (word == "rate") {
            // Compared as text, so "44100.0" is refused even though it is the same number.
            if (t[1] == "22050") d.rate = 22050;
            else if (t[1] == "44100") d.rate = 44100;
            else if (t[1] == "48000") d.rate = 48000;
            else return r.Fail("rate must be 22050, 44100 or 48000");
        } else if (word == "channels") {
            if (t[1] == "1") d.channels = 1;
            else if (t[1] == "2") d.channels = 2;
            else return r.Fail("channels must be 1 or 2");
        } else if (word == "length") {
            if (!r.Number(word, t[1], 0.001, kMaxSeconds, d.length)) return false;
            sawLength = true;
        } else if (word == "seed") {
            if (!r.Number(word, t[1], 0.0, 4294967295.0, v)) return false;
            if (v != std::floor(v)) return r.Fail("seed needs a whole number");
            // The range ends at the largest 32-bit value and a double holds whole numbers of that
            // size exactly, so the cast loses nothing.
            d.seed = static_cast<uint32_t>(v);
        } else if (word == "peak") {
            if (!r.Number(word, t[1], 0.0, 1.0, d.peak)) return false;
        } else if (word == "quality") {
            if (!r.Number(word, t[1], -0.1, 1.0, d.quality)) return false;
        } else {
            return r.Fail("unknown statement \"" + word + "\"");
        }
    }
    // The checks from here on concern the whole description, so they write `error` directly,
    // without a line number.
    r.line = 0;
    if (!sawLength) {
        error = "the description has no length";
        return false;
    }
    if (d.layers.empty()) {
        error = "the description has no layer";
        return false;
    }
    // Must wait for the last line, since "loop" and "length" may come in either order. Equal
    // values are refused too: a 2 second sound needs a fade below 2. A default fade is held to the
    // same rule.
    if (d.loop && d.loopFade >= d.length) {
        error = "the loop fade is not shorter than the sound";
        return false;
    }
    out = d;
    return true;
}
