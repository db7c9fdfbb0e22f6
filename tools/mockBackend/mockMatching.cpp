/*
 * Plays a scripted match-making queue and a group with one made-up mate. The queue paths answer in
 * the response body, while the "/mm/" paths answer with empty text and take effect through lines
 * pushed by the backend. Answer records each request's body before acting on it, under the lock
 * the setters and Bodies share. The host, port and ticket from SetGame go out both in the queue's
 * "join" step and in the group's "connect" line, so they have to be set before a client gets that
 * far.
 */
#include "tools/mockBackend/mockMatching.h"

#include <algorithm>
#include <cstdlib>

#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockSocial.h"

const char* const kMockMatchingPaths[] = {"/queuejoin", "/queuestatus", "/mm/join", "/mm/configure",
                                          "/mm/ready", "/mm/disconnect", nullptr};

CMockMatching::CMockMatching()
    : script_({"retry", "change", "join"}),
      mateSetup_("{\"Pilot\":\"Ace\",\"Varn\":\"Hornet\",\"Color\":\"3\",\"Item\":\"Shield\","
                 "\"Flair\":[\"a\",\"b\",\"c\"],\"Pets\":[\"\",\"\",\"\"],"
                 "\"Parts\":[\"p1\",\"p2\",\"\",\"\",\"\",\"\",\"\",\"\"],"
                 "\"Units\":[\"Grunt\",\"\",\"\",\"\",\"\",\"\",\"\",\"\"]}") {}

void CMockMatching::SetGame(const std::string& host, uint16_t port, const std::string& ticket) {
    std::lock_guard<std::mutex> hold(lock_);
    host_ = host;
    port_ = port;
    ticket_ = ticket;
}

// Going back to step 0 makes the next status poll start the new script from its beginning.
void CMockMatching::SetQueueScript(const std::vector<std::string>& steps) {
    std::lock_guard<std::mutex> hold(lock_);
    script_ = steps;
    step_ = 0;
}

void CMockMatching::SetMate(const std::string& name, const std::string& setup) {
    std::lock_guard<std::mutex> hold(lock_);
    mate_ = name;
    mateSetup_ = setup;
}

void CMockMatching::Install(CMockBackend& backend) {
    // Push needs the backend later; the pointer is not owned, so the backend has to outlive its
    // use here.
    backend_ = &backend;
    for (const char* const* path = kMockMatchingPaths; *path != nullptr; ++path)
        backend.SetHandler(*path, [this](const SMockRequest& request) { return Answer(request); });
}

std::vector<std::string> CMockMatching::Bodies(const std::string& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = bodies_.find(path);
    return found != bodies_.end() ? found->second : std::vector<std::string>();
}

void CMockMatching::Push(const std::string& line) {
    // Before Install there is no backend and the line is dropped.
    if (backend_ != nullptr) backend_->PushLine("matching " + line);
}

SMockAnswer CMockMatching::Answer(const SMockRequest& request) {
    const std::string& body = request.request.body;
    std::lock_guard<std::mutex> hold(lock_);
    bodies_[request.path].push_back(body);
    if (request.path == "/queuejoin") return mockText("{\"id\":" + std::to_string(firstId_) + "}");
    if (request.path == "/queuestatus") {
        // The index stops at the last step, which then repeats: the default script gives retry,
        // change, join, join and so on.
        const std::string step = script_.empty() ? "closed" : script_[std::min(step_, script_.size() - 1)];
        ++step_;
        if (step == "change") {
            // An id of 7 is answered with qid "8"; text without a leading number parses as 0 and
            // gives "1".
            const long id = std::strtol(mockFormValue(body, "id").c_str(), nullptr, 10);
            return mockText("{\"cmd\":\"change\",\"qid\":\"" + std::to_string(id + 1) + "\"}");
        }
        if (step == "join")
            return mockText("{\"cmd\":\"join\",\"Host\":\"" + host_ + " " + std::to_string(port_) +
                            "\",\"ticket\":\"" + ticket_ + "\"}");
        // Every other step name, such as "retry", is sent as the command itself.
        return mockText("{\"cmd\":\"" + step + "\"}");
    }
    if (request.path == "/mm/join") {
        Push("joinGroup 5 0 0 100 2");
        Push("joinedGroup " + mockToken(mate_) + " 7 0 0 120");
        Push("config " + mockToken(mate_) + " " + mateSetup_);
        Push("coordinating");
    } else if (request.path == "/mm/ready") {
        if (mockFormValue(body, "ready") != "1") {
            Push("clearReady");
        } else {
            Push("waitingForGame");
            Push("connect " + host_ + " " + std::to_string(port_) + " " + ticket_);
        }
    } else if (request.path == "/mm/disconnect") {
        Push("leaveGroup");
    }
    return mockText("");
}
