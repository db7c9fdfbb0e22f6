#pragma once
// A text that must not outlive its use: passwords, log-in tickets.
//
// The bytes are overwritten with zeros before the text is replaced,
// emptied or destroyed, so a secret does not linger in freed memory. The
// object cannot be copied; the text is read only through `Reveal`, which
// makes every use easy to find. Nothing here logs, prints or stores.
//
// Whoever holds a secret keeps it out of symbols, the settings store,
// reports and replays (the house rule for secrets); this class only makes
// the forgetting thorough.
//
// Not thread-safe; owned by one thread.

#include <cstddef>
#include <string>

class CSecretText {
public:
                       CSecretText() = default;
                       ~CSecretText()                         { Wipe(); }
                       CSecretText(const CSecretText&) = delete;
    CSecretText&       operator=(const CSecretText&) = delete;

    void               Set(const char* text);                 // null = empty
    void               Set(const char* text, size_t length);
    void               Wipe();                                // zeroes the bytes, then empties
    bool               Empty() const                          { return text_.empty(); }
    const std::string& Reveal() const                         { return text_; }

private:
    std::string        text_;
};

// Zeroes the string's bytes, then empties it (for copies a caller made).
void wipeString(std::string& text);
