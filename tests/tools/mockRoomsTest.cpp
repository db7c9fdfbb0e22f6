// The mock backend's rooms, asked directly (the handlers' work without the
// wire): the room table as the list answer, and the lines that send a
// client into a room on the relay.
#include "tools/mockBackend/mockRooms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

SMockRequest post(const std::string& path, const std::string& body) {
    SMockRequest r;
    r.path = path;
    r.request.method = "POST";
    r.request.target = path;
    r.request.body = body;
    return r;
}

TEST(MockRooms, TheTableIsTheListAnswer) {
    CMockRooms rooms;
    // An empty table is still a JSON array, not an empty body.
    EXPECT_EQ(rooms.Answer(post("/listgames", "")).body, "[]");
    SMockRoom odd;
    odd.name = "A \"q\" \\";
    odd.id = 7;
    odd.players = "x y";
    odd.maxPlayers = 2;
    odd.isPrivate = true;
    // Each room leaves some fields unset, so the expected text also pins the defaults: version
    // 67564, location usca, map arena, 6 players at most, and not private.
    SMockRoom other;
    other.name = "B";
    other.id = 8;
    other.version = 67568;
    other.location = "uk";
    other.mode = 3;
    other.elo = 1700;
    rooms.SetRooms({odd, other});
    EXPECT_EQ(rooms.Answer(post("/listgames", "")).body,
              "[{\"Name\":\"A \\\"q\\\" \\\\\",\"Id\":7,\"Ver\":67564,\"Location\":\"usca\",\"Players\":\"x y\","
              "\"MaxPlayers\":2,\"Map\":\"arena\",\"Mode\":0,\"Elo\":0,\"Private\":true},"
              "{\"Name\":\"B\",\"Id\":8,\"Ver\":67568,\"Location\":\"uk\",\"Players\":\"\",\"MaxPlayers\":6,"
              "\"Map\":\"arena\",\"Mode\":3,\"Elo\":1700,\"Private\":false}]");
}

TEST(MockRooms, CreatingAndJoiningSendTheClientToTheRelay) {
    CMockRooms rooms;
    // The port and the text "77" return unchanged as the last two words of each connect line.
    rooms.SetRelay(4567, "77");
    // The steps run in order on one mock, because new rooms are numbered from 1001 and the second
    // must get 1002. The name a%26b%20%22c%22 decodes to a&b "c", and its inner quotes are dropped
    // so that they can't end the quoted word early. The id 4%202 decodes to "4 2", which is
    // refused whole and not read as 4.
    const struct {
        const char* name;
        const char* path;
        std::string body;
        std::string answer;
    } steps[] = {
        {"a new room", "/creategame", "mode=0&maxplayers=2&reqName=a%26b%20%22c%22",
         "net joined \"a&b c\" 1001\nnet connect 127.0.0.1 4567 77\n"},
        {"the next one", "/creategame", "reqName=d", "net joined \"d\" 1002\nnet connect 127.0.0.1 4567 77\n"},
        {"joining a room", "/joingame", "name=Den&id=42&pin=0", "net joined \"Den\" 42\nnet connect 127.0.0.1 4567 77\n"},
        {"an id that is no number joins nothing", "/joingame", "name=Den&id=4%202", ""},
        {"another path", "/rooms", "", "not found\n"},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(rooms.Answer(post(s.path, s.body)).body, s.answer);
    }
    // Created rooms are not recorded here. The refused join used the name Den as well, so a single
    // entry shows that it added nothing.
    EXPECT_EQ(rooms.JoinedNames(), std::vector<std::string>{"Den"});
}

}  // namespace
