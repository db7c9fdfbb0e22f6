/*
 * Holds one byte buffer that each load replaces whole, and counts the loads.
 */
#include "game/online/downloadedGameData.h"

namespace {

std::vector<uint8_t> g_data;
int                  g_loads = 0;

}  // namespace

const std::vector<uint8_t>& downloadedGameData() {
    return g_data;
}

void loadDownloadedGameData(const uint8_t* bytes, size_t length) {
    // Null bytes count as length zero: the buffer becomes empty and the load still counts.
    g_data.assign(bytes, bytes + (bytes != nullptr ? length : 0));
    ++g_loads;
}

int downloadedGameDataLoads() {
    return g_loads;
}

void downloadedGameDataResetForTest() {
    g_data.clear();
    g_loads = 0;
}
