/*
 * Holds the command line's name and password in one static pair until they are taken once or
 * forgotten.
 */
#include "game/online/autoLogin.h"

#include "game/online/secretText.h"

namespace {

struct Credentials {
    CSecretText name;
    CSecretText password;
    bool        given = false;
};

Credentials& held() {
    static Credentials c;
    return c;
}

}  // namespace

void autoLoginSetCredentials(const char* name, const char* password) {
    held().name.Set(name);
    held().password.Set(password);
    // Must follow both Set calls. Wiping leaves it alone, so autoLoginGiven still answers true
    // after the take.
    held().given = autoLoginPending();
}

bool autoLoginPending() {
    return !held().name.Empty() && !held().password.Empty();
}

bool autoLoginGiven() {
    return held().given;
}

bool autoLoginTake(std::string& name, std::string& password) {
    if (!autoLoginPending())
        return false;
    // Copied out before autoLoginForget empties the sources.
    name = held().name.Reveal();
    password = held().password.Reveal();
    autoLoginForget();
    return true;
}

void autoLoginForget() {
    held().name.Wipe();
    held().password.Wipe();
}
