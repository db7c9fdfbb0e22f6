#pragma once
// The mock backend's match-making side: the queue and the group service,
// speaking the client's wire forms.
//
// Queue:
//   "/queuejoin"    form "location=<code>&version=<n>": the location is
//                   recorded; answers {"id":<first id>}
//   "/queuestatus"  form "id=<n>": the id is recorded; answers the next
//                   step of the queue script, the last one again and
//                   again: "retry" {"cmd":"retry"}, "change"
//                   {"cmd":"change","qid":"<id + 1>"}, "closed"
//                   {"cmd":"closed"}, "join" {"cmd":"join","Host":"<host>
//                   <port>","ticket":"<ticket>"} (the game server as host,
//                   a blank and its port)
// Group:
//   "/mm/join"      the body (a JSON object) recorded; pushes "matching
//                   joinGroup 5 0 0 100 2", "matching joinedGroup <mate> 7
//                   0 0 120", "matching config <mate> <set-up>" and
//                   "matching coordinating" (the player may get ready); an
//                   empty answer
//   "/mm/configure" the body recorded; an empty answer
//   "/mm/ready"     the form recorded; "ready=1" (the player got ready; the
//                   mate is) pushes "matching waitingForGame" and "matching
//                   connect <host> <port> <ticket>", anything else
//                   "matching clearReady"; an empty answer
//   "/mm/disconnect" counted; pushes "matching leaveGroup"; an empty answer
//
// The game server is the relay the test gives (`SetGame`). Any thread may
// read the records; the handlers run on the mock's serving thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

class CMockMatching {
public:
    CMockMatching();

    void SetGame(const std::string& host, uint16_t port, const std::string& ticket);
    void SetQueueScript(const std::vector<std::string>& steps);   // default: retry, change, join
    void SetMate(const std::string& name, const std::string& setup);
    void Install(CMockBackend& backend);

    std::vector<std::string> Bodies(const std::string& path) const;   // each request's body, in order
    SMockAnswer Answer(const SMockRequest& request);                   // the handlers' work

private:
    void Push(const std::string& line);   // under the lock

    CMockBackend*                                   backend_ = nullptr;
    mutable std::mutex                              lock_;
    std::string                                     host_ = "127.0.0.1";
    uint16_t                                        port_ = 0;
    std::string                                     ticket_;
    std::vector<std::string>                        script_;
    size_t                                          step_ = 0;
    int                                             firstId_ = 41;
    std::string                                     mate_ = "Bo";
    std::string                                     mateSetup_;
    std::map<std::string, std::vector<std::string>> bodies_;
};

// The paths the match-making side answers.
extern const char* const kMockMatchingPaths[];
