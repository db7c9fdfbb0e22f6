#pragma once
// Text helpers shared by the build-time generators' description readers.

#include <string>
#include <vector>

// The blank-separated tokens of one description line (spaces, tabs and a
// stray carriage return separate).
inline std::vector<std::string> splitBlanks(const std::string& line) {
    std::vector<std::string> tokens;
    std::string token;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!token.empty()) tokens.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    if (!token.empty()) tokens.push_back(token);
    return tokens;
}
