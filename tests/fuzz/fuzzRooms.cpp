// The room list answer.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/friends.h"
#include "game/online/rooms.h"
#include "game/online/serverLocations.h"
#include "tests/fuzz/fuzzReaders.h"
#include "tests/fuzz/fuzzSupport.h"

namespace {

void resetRooms() {
    fuzz::resetConsole();
    roomsResetForTest();
    friendsResetForTest();
    serverLocationsResetForTest();
}

// What every answer leaves: the match-making entries last, page indexes
// inside the lists, and row symbols that stay one token each.
bool listsHold() {
    const std::vector<GameRoom>& rooms = roomList();
    if (rooms.size() < 3 || rooms.size() > static_cast<size_t>(kRoomAnswerElements) + 3) return false;
    for (size_t i = rooms.size() - 3; i < rooms.size(); ++i)
        if (rooms[i].type != 1) return false;
    if (roomsLocalCount() < 0 || roomsLocalCount() > static_cast<int>(rooms.size()) - 3) return false;
    if (spectateList().size() > static_cast<size_t>(kRoomAnswerElements)) return false;
    if (roomPageIndex() != 0 || spectatePageIndex() != 0) return false;
    for (int i = 0; i < kRoomRows; ++i) {
        const std::string row = "Room" + std::to_string(i);
        if (symGetPtr((row + "Hidden").c_str()) == nullptr) return false;
        if (symIsTrue((row + "Hidden").c_str())) continue;
        if (!symIsOneToken((row + "Name").c_str()) || !symIsOneToken((row + "Players").c_str())) return false;
        const char* players = symGetPtr((row + "Players").c_str());
        if (players == nullptr || std::strchr(players, '<') != nullptr || std::strchr(players, '"') != nullptr)
            return false;
    }
    return true;
}

}  // namespace

// The input is the answer's body, read from a block of exactly its size,
// at access level 1 (every version listed), with a friend and an unusable
// location; then the pages are walked.
bool fuzzRoomList(const uint8_t* data, size_t size) {
    resetRooms();
    jsonInitTables();
    symSet("P_AccessLevel", "1");
    symSet("ServerLocation", "uk");
    symSet("sg_ok", "0");
    setFriendState("online", "Carl");
    std::unique_ptr<char[]> body(new char[size == 0 ? 1 : size]);
    if (size != 0) std::memcpy(body.get(), data, size);
    const bool read = onRoomList(body.get(), size);
    bool kept = !read || listsHold();
    roomsPublish();
    roomsOnListJumpIn(nullptr, 0, nullptr);
    genPlayerList("FuzzList", "Room0Players");
    consoleRunPending(1.0f);
    resetRooms();
    return kept;
}
