/*
 * Builds wave files in memory as byte strings. wave joins the format chunk from fmtBody and the
 * data chunk from pcm, and riff puts the outer header in front. Tests can also combine the parts
 * themselves to make unusual files. Numbers are written low byte first through put16.
 */
#pragma once
// Small sample files written by the sound tests themselves: RIFF WAVE
// files built from values and a few chunk options.

#include <cstdint>
#include <string>
#include <vector>

namespace sound_test {

inline void put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}

inline void put32(std::string& out, uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline std::string chunk(const char* id, const std::string& body) {
    std::string out(id, 4);
    put32(out, static_cast<uint32_t>(body.size()));
    out += body;
    // An odd body gets a zero byte that the stored size leaves out: 3 bytes store size 3 but take
    // 12 with id, size and padding.
    if (body.size() & 1) out += '\0';
    return out;
}

inline std::string fmtBody(int channels, uint32_t rate) {
    std::string body;
    put16(body, 1);                                  // PCM
    put16(body, static_cast<uint32_t>(channels));
    put32(body, rate);
    put32(body, rate * static_cast<uint32_t>(channels) * 2);
    put16(body, static_cast<uint32_t>(channels) * 2);
    put16(body, 16);
    return body;
}

inline std::string pcm(const std::vector<int16_t>& values) {
    std::string body;
    for (int16_t v : values) put16(body, static_cast<uint16_t>(v));
    return body;
}

// "RIFF", size, "WAVE", then the chunks as given.
inline std::string riff(const std::string& chunks) {
    std::string out = "RIFF";
    put32(out, static_cast<uint32_t>(chunks.size() + 4));
    out += "WAVE";
    out += chunks;
    return out;
}

inline std::string wave(int channels, uint32_t rate, const std::vector<int16_t>& values) {
    return riff(chunk("fmt ", fmtBody(channels, rate)) + chunk("data", pcm(values)));
}

inline const uint8_t* bytes(const std::string& s) {
    // The pointer is valid while the string lives unchanged, so never pass a temporary and keep
    // the result.
    return reinterpret_cast<const uint8_t*>(s.data());
}

}  // namespace sound_test
