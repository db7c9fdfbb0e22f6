#pragma once
// Limits on how long a test waits for a whole run of a program scale with
// the environment's QUORVEL_TEST_TIME_SCALE (a whole number from 1 to 100,
// 1 when unset): the checked builds of scripts/sanitize run many times
// slower than the ordinary one, and the script sets it.

#include <cstdlib>

namespace test_time {

inline int scaledSeconds(int seconds) {
    const char* text = std::getenv("QUORVEL_TEST_TIME_SCALE");
    const long factor = text != nullptr ? std::strtol(text, nullptr, 10) : 1;
    return seconds * static_cast<int>(factor >= 1 && factor <= 100 ? factor : 1);
}

}  // namespace test_time
