// The account data the backend sends back after log-in: the loadouts and
// the settings, each a JSON object read into symbols.
#include <cstdint>
#include <cstring>
#include <string>

#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendCommand.h"
#include "game/online/backendConnection.h"
#include "game/online/backendEndpoints.h"
#include "tests/fuzz/fuzzReaders.h"

namespace {

const char* const kGuarded[] = {"OstrelPassword", "****", "OstrelLogin", "OstrelLoginForget", "BackendSignupUrl",
                                "BackendForgotUrl"};

// A peer's value: no control character and no double quote.
bool clean(const char* name) {
    const char* value = symGetPtr(name);
    if (value == nullptr) return true;
    for (const char* p = value; *p != '\0'; ++p)
        if (static_cast<unsigned char>(*p) < 0x20 || *p == 0x7f || *p == '"') return false;
    return symIsOneToken(name);
}

}  // namespace

// Input: [reader choice][the JSON text...]. The text reaches the reader
// whole (a console line's rest from token 2).
bool fuzzAccountData(const uint8_t* data, size_t size) {
    if (size < 1) return true;
    symTableReset();
    backendResetForTest();
    backendEndpointsResetForTest();
    for (const char* name : kGuarded) symSet(name, "kept");
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;
    bool kept = true;
    if (data[0] % 2 == 0) {
        const bool loaded = backendLoadNewLoadouts(text, length);
        if (loaded != symExists("_GotLoadout_")) kept = false;
        for (int n = 0; n < kLoadoutPresets; ++n) {
            char name[16];
            for (const char* format : {"ALP%d", "ALQV%d", "ALI%d", "ALCWL%d", "ALC%d"}) {
                std::snprintf(name, sizeof name, format, n);
                if (!clean(name)) kept = false;
            }
        }
    } else {
        const bool loaded = backendLoadSettings(text, length);
        if (loaded != symExists("_GotSettings_")) kept = false;
    }
    for (const char* name : kGuarded)
        if (std::strcmp(symGetPtr(name), "kept") != 0) kept = false;
    consoleCancelAll();
    backendResetForTest();
    backendEndpointsResetForTest();
    symTableReset();
    return kept;
}
