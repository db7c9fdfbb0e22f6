/*
 * Keeps the log-in ticket in one CSecretText, created on first use, which the functions here set,
 * test, read and wipe.
 */
#include "game/online/storedTicket.h"

#include "game/online/secretText.h"

namespace {

CSecretText& ticket() {
    static CSecretText t;
    return t;
}

}  // namespace

void setStoredTicket(const char* text) {
    ticket().Set(text);
}

bool hasStoredTicket() {
    return !ticket().Empty();
}

const std::string& storedTicket() {
    return ticket().Reveal();
}

void clearStoredTicket() {
    ticket().Wipe();
}
