// The room's pilot choices ("PilotCustom<slot>", peer values) split into
// pilot and item.
#include <cstdint>
#include <cstdio>
#include <string>

#include "TavoEngine/util/tavoSymbol.h"
#include "game/frontend/customizeSlots.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

constexpr int kSlots = 6;

std::string slotSymbol(const char* format, int slot) {
    char name[32];
    std::snprintf(name, sizeof name, format, slot);
    return name;
}

}  // namespace

// Each line of the input is one slot's choice as the room sent it (a
// seventh line and beyond are not slots). After the split the pilot is the
// choice up to its first point, the item what follows (each cleaned as a
// peer value of its own, and each still expanding as one token) or the
// program's "NoItem".
bool fuzzRoomPilotChoices(const uint8_t* data, size_t size) {
    fuzz::resetConsole();
    const std::string input(reinterpret_cast<const char*>(data), data != nullptr ? size : 0);
    std::string sent[kSlots];
    size_t from = 0;
    for (int slot = 0; slot < kSlots && from <= input.size(); ++slot) {
        const size_t end = input.find('\n', from);
        const std::string line = input.substr(from, end == std::string::npos ? std::string::npos : end - from);
        symSetPeerValue(slotSymbol("PilotCustom%d", slot).c_str(), line.data(), line.size());
        symGet(slotSymbol("PilotCustom%d", slot).c_str(), sent[slot]);
        if (end == std::string::npos) break;
        from = end + 1;
    }
    publishPilotItemSyms();
    bool kept = true;
    for (int slot = 0; slot < kSlots; ++slot) {
        const std::string pilotSymbol = slotSymbol("PilotCustom%d", slot);
        if (!symExists(pilotSymbol.c_str())) continue;
        const std::string itemSymbol = slotSymbol("ItemCustom%d", slot);
        std::string pilot, item;
        symGet(pilotSymbol.c_str(), pilot);
        symGet(itemSymbol.c_str(), item);
        const size_t point = sent[slot].find('.');
        // Each part is a peer value of its own, cleaned as one.
        std::string wantPilot = sent[slot].substr(0, point);
        std::string rest = point == std::string::npos ? std::string() : sent[slot].substr(point + 1);
        peerTextClean(wantPilot);
        peerTextClean(rest);
        kept = kept && pilot == wantPilot && item == (rest.empty() ? "NoItem" : rest) &&
               symIsOneToken(pilotSymbol.c_str()) && (rest.empty() || symIsOneToken(itemSymbol.c_str()));
    }
    fuzz::resetConsole();
    return kept;
}
