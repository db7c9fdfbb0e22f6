/*
 * Runs the prefix through both registers once, then asks searchHalf, for each suffix length, for
 * one string per register and interleaves the two. searchHalf walks its candidates depth first and
 * keeps the register after every position, so trying another last character costs a single CRC
 * step.
 */
#include "TavoEngine/core/tavoHashSearch.h"

#include <algorithm>
#include <vector>

#include "TavoEngine/core/tavoHash.h"

namespace {

// Folding changes only the byte that is hashed; the resulting name keeps the case of the prefix
// and the alphabet.
uint8_t feed(char c, bool folded) {
    return folded ? tavo_detail::foldByte(c) : static_cast<uint8_t>(c);
}

// Every string of `length` characters of the alphabet that brings the
// register from `start` to `target`, in alphabet order (at most `limit`).
void searchHalf(uint16_t start, uint16_t target, int length, const std::string& alphabet, bool folded,
                size_t limit, std::vector<std::string>& found) {
    std::string current(static_cast<size_t>(length), ' ');
    // registers[d] is the register after d characters, so a change at position d leaves the
    // entries up to d valid.
    std::vector<uint16_t> registers(static_cast<size_t>(length) + 1);
    registers[0] = start;
    // Odometer over the positions, the first position slowest.
    std::vector<size_t> digit(static_cast<size_t>(length), 0);
    int depth = 0;
    // Must return before the loop, which would read digit[0] of an empty vector. The empty string
    // matches only if the register is already at its target.
    if (length == 0) {
        if (start == target)
            found.emplace_back();
        return;
    }
    while (depth >= 0) {
        // This position is used up: reset it and carry into the one before. A carry out of
        // position 0 makes depth -1 and ends the search. Alphabet "ab" with length 2 gives aa, ab,
        // ba, bb.
        if (digit[depth] == alphabet.size()) {
            digit[depth] = 0;
            --depth;
            if (depth >= 0)
                ++digit[depth];
            continue;
        }
        const char c = alphabet[digit[depth]];
        current[depth] = c;
        registers[depth + 1] = tavo_detail::crcStep(registers[depth], feed(c, folded));
        if (depth + 1 < length) {
            ++depth;
            continue;
        }
        if (registers[length] == target) {
            found.push_back(current);
            if (found.size() >= limit)
                return;
        }
        ++digit[depth];
    }
}

}  // namespace

bool hashSearchName(const std::string& prefix, uint32_t value, bool folded, const std::string& alphabet,
                    int maxSuffix, std::string& name) {
    if (alphabet.empty())
        return false;
    // A negative maximum becomes 0, which tests the prefix alone.
    maxSuffix = std::min(std::max(maxSuffix, 0), kHashSearchMaxSuffix);
    uint16_t high = 0xFFFF;
    uint16_t low = 0xFFFF;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if ((i & 1) == 0) high = tavo_detail::crcStep(high, feed(prefix[i], folded));
        else              low  = tavo_detail::crcStep(low, feed(prefix[i], folded));
    }
    const uint16_t wantHigh = static_cast<uint16_t>(value >> 16);
    const uint16_t wantLow  = static_cast<uint16_t>(value & 0xFFFF);
    // The suffix's first character lands on the register of the prefix
    // length's parity.
    const bool firstIsHigh = (prefix.size() & 1) == 0;

    for (int length = 0; length <= maxSuffix; ++length) {
        // Length 5 splits into 3 and 2; length 1 into 1 and 0, so the second register must then
        // match after the prefix already.
        const int first  = (length + 1) / 2;     // characters on the first register
        const int second = length / 2;
        std::vector<std::string> a;
        std::vector<std::string> b;
        searchHalf(firstIsHigh ? high : low, firstIsHigh ? wantHigh : wantLow, first, alphabet, folded, 1, a);
        if (a.empty())
            continue;
        searchHalf(firstIsHigh ? low : high, firstIsHigh ? wantLow : wantHigh, second, alphabet, folded, 1, b);
        if (b.empty())
            continue;
        std::string suffix;
        // Halves "xz" and "y" give "xyz".
        for (int i = 0; i < length; ++i)
            suffix += (i & 1) == 0 ? a[0][static_cast<size_t>(i / 2)] : b[0][static_cast<size_t>(i / 2)];
        name = prefix + suffix;
        return true;
    }
    // name is left untouched here.
    return false;
}
