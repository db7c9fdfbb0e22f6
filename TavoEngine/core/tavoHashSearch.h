#pragma once
// Finding a readable name for an engine name hash.
//
// Some data keys and node names are known only by their hash. To name them
// in our own data we need a text whose hash is that value: a chosen prefix
// (say "Node_") plus a short suffix from a readable alphabet.
//
// The engine name hash is two independent CRC-16 registers, one fed by the
// bytes at even positions and one by the bytes at odd positions
// (tavoHash.h). So the search splits: the suffix characters at even
// positions must bring the high register to the high half of the value,
// those at odd positions the low register to the low half, and each half is
// searched on its own (alphabet^(n/2) candidates per half instead of
// alphabet^n). Suffix lengths are tried from 0 up to `maxSuffix`; the
// first answer found is the shortest, and within one length the first in
// alphabet order.
//
//   exact form    the answer's `nameHash` is the value
//   folding form  the answer's `nameHashNoCase` is the value; the prefix is
//                 folded, and the alphabet's capital letters are folded too
//
// Main thread only; the search allocates per length.

#include <cstdint>
#include <string>

constexpr const char* kHashSearchAlphabet = "abcdefghijklmnopqrstuvwxyz0123456789_";
constexpr int         kHashSearchMaxSuffix = 10;

// False when no suffix of at most `maxSuffix` characters (capped at
// `kHashSearchMaxSuffix`) gives the value, or the alphabet is empty.
bool hashSearchName(const std::string& prefix, uint32_t value, bool folded, const std::string& alphabet,
                    int maxSuffix, std::string& name);
