#include "game/online/secretText.h"

#include <cstring>

void wipeString(std::string& text) {
    // Through a volatile pointer, so the stores are not dropped as dead.
    volatile char* p = text.data();
    for (size_t i = 0; i < text.size(); ++i)
        p[i] = 0;
    text.clear();
}

void CSecretText::Set(const char* text) {
    Set(text, text ? std::strlen(text) : 0);
}

void CSecretText::Set(const char* text, size_t length) {
    Wipe();
    if (text && length > 0) {
        text_.reserve(length);   // one allocation: no half-copied block is left behind
        text_.assign(text, length);
    }
}

void CSecretText::Wipe() {
    wipeString(text_);
}
