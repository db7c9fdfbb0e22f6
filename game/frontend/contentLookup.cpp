#include "game/frontend/contentLookup.h"

void contentLookupEx(const char* itemText, std::string& result) {
    if (itemText == nullptr || itemText[0] == '\0') {
        result = "NA";
        return;
    }
    result.assign(itemText);
    if (result.size() > kContentNameLimit)
        result.resize(kContentNameLimit);
}
