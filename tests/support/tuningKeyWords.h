#pragma once
// Game-data texts that set rows of the server tuning record.
//
// The record's rows are keyed by name hashes whose words are not known, so
// a test that wants to send a row a value makes up a word with that hash:
// eight letters and digits, the even-position ones feeding the hash's high
// register and the odd-position ones the low register (core/tavoHash.h).
// Each register is a CRC-16, linear in its input, so for four characters
// the last two follow from the first two through a table of what every
// two-character tail adds.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/net/tavoGameData.h"

namespace tuning_words {

inline uint16_t crcStep(uint16_t crc, uint8_t byte) {
    crc = static_cast<uint16_t>(crc ^ (byte << 8));
    for (int bit = 0; bit < 8; ++bit)
        crc = static_cast<uint16_t>((crc & 0x8000) != 0 ? (crc << 1) ^ 0x1021 : crc << 1);
    return crc;
}

inline uint16_t crcOf(uint16_t start, const char* bytes, int count) {
    for (int i = 0; i < count; ++i)
        start = crcStep(start, static_cast<uint8_t>(bytes[i]));
    return start;
}

// Four letters or digits whose CRC-16 (start 0xFFFF) is the target.
inline std::string fourWithCrc(uint16_t target) {
    static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int kCount = sizeof(kAlphabet) - 1;
    // crc(s, head + tail) = crc(s, head + "\0\0") ^ crc(0, tail)
    static const std::unordered_multimap<uint16_t, std::string> tails = [] {
        std::unordered_multimap<uint16_t, std::string> map;
        for (int a = 0; a < kCount; ++a)
            for (int b = 0; b < kCount; ++b) {
                const char tail[2] = {kAlphabet[a], kAlphabet[b]};
                map.emplace(crcOf(0, tail, 2), std::string(tail, 2));
            }
        return map;
    }();
    for (int a = 0; a < kCount; ++a)
        for (int b = 0; b < kCount; ++b) {
            const char head[4] = {kAlphabet[a], kAlphabet[b], 0, 0};
            const auto found = tails.find(static_cast<uint16_t>(target ^ crcOf(0xFFFF, head, 4)));
            if (found != tails.end())
                return std::string(head, 2) + found->second;
        }
    return std::string();
}

// A word of eight letters and digits whose exact name hash is the key.
inline std::string wordWithHash(uint32_t key) {
    const std::string even = fourWithCrc(static_cast<uint16_t>(key >> 16));
    const std::string odd  = fourWithCrc(static_cast<uint16_t>(key & 0xFFFF));
    std::string word;
    for (size_t i = 0; i < even.size() && i < odd.size(); ++i) {
        word += even[i];
        word += odd[i];
    }
    return nameHash(word.c_str()) == key ? word : std::string();
}

// The game-data line that gives a tuning row a value: "_<word> <value>".
inline std::string rowLine(ETuningRow row, const std::string& value) {
    return "_" + wordWithHash(kServerTuningRows[row].key) + " " + value + "\n";
}

}  // namespace tuning_words
