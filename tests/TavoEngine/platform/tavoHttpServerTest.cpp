// The embedded HTTP server: loopback only, the port the system chose told
// back, the handler on the worker thread answering or leaving the answer
// to the server, and several requests from several threads at once.

#include "TavoEngine/platform/tavoHttpServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/plainHttpClient.h"

namespace {

// Runs real servers on loopback ports and compares the raw text of their answers. Each test hands
// the server echo as its handler and an SSeen as the user pointer; the handler records into it and
// the test may read it back. The SSeen therefore has to outlive the server, so it is declared
// before the start and the server is stopped before the test ends.
std::string get(uint16_t port, const std::string& target) {
    return plain_http::exchange(port, plain_http::get(target)).raw;
}

struct SSeen {
    // Atomic because the handler writes these while the test's thread may read them; starter is
    // plain and so has to be set before the server starts.
    std::atomic<int> requests{0};
    std::atomic<bool> onStarter{false};
    std::thread::id   starter;
};

// "/echo" is answered with its query; everything else is left to the server.
bool echo(CHttpServerConnection* connection, const SHttpServerRequest& request, void* user) {
    SSeen& seen = *static_cast<SSeen*>(user);
    // Counted before the path is looked at, so requests the handler declines count too.
    ++seen.requests;
    if (std::this_thread::get_id() == seen.starter) seen.onStarter = true;
    if (std::string(request.path) != "/echo") return false;
    const std::string body = std::string(request.method) + " " + request.query;
    const std::string answer = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                               std::to_string(body.size()) + "\r\n\r\n" + body;
    return httpServerWrite(connection, answer.data(), answer.size());
}

TEST(HttpServer, OnlyLoopbackAddressesAreServed) {
    SSeen seen;
    const struct {
        const char* ports;
        bool        starts;
    } cases[] = {
        {"127.0.0.1:0", true},
        {"0.0.0.0:0", false},
        {"0", false},
        {"localhost:0", false},
        {"127.0.0.1:0,0.0.0.0:0", false},
        {"127.0.0.1:", false},
        {"127.0.0.1:0x10", false},
        {"", false},
    };
    // One bad entry refuses the whole list, even behind a good one. A refused start gives null,
    // which httpServerStop has to accept here.
    for (const auto& c : cases) {
        CHttpServer* server = httpServerStart(c.ports, 1, echo, &seen);
        EXPECT_EQ(server != nullptr, c.starts) << c.ports;
        httpServerStop(server);
    }
}

TEST(HttpServer, TheChosenPortIsToldAndTheHandlerRunsOnTheWorker) {
    SSeen seen;
    seen.starter = std::this_thread::get_id();
    CHttpServer* server = httpServerStart("127.0.0.1:0", 1, echo, &seen);
    ASSERT_NE(server, nullptr);
    // Room for two, so that a count of 1 shows a single bound port.
    uint16_t ports[2] = {0, 0};
    ASSERT_EQ(httpServerBoundPorts(server, ports, 2), 1);
    ASSERT_NE(ports[0], 0) << "the port the system chose, not the 0 asked for";

    const std::string answer = get(ports[0], "/echo?a=1&b=%3C");
    EXPECT_EQ(answer.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << answer;
    // The body is 13 bytes: "GET " is 4 and the query 9, with %3C left undecoded.
    EXPECT_EQ(answer.substr(answer.size() - 13), "GET a=1&b=%3C") << "the query as received";
    EXPECT_EQ(get(ports[0], "/other").rfind("HTTP/1.1 404", 0), 0u) << "not handled: the server's own answer";

    // Several browsers at once: one worker takes them in turn.
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < 4; ++i)
        clients.emplace_back([&, i] {
            if (get(ports[0], "/echo?n=" + std::to_string(i)).find("GET n=" + std::to_string(i)) != std::string::npos)
                ++answered;
        });
    // The threads use ports and answered by reference, so they are joined before the count is
    // read.
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(answered.load(), 4);
    EXPECT_FALSE(seen.onStarter.load());
    // One /echo, one /other and four from the threads make 6.
    EXPECT_EQ(seen.requests.load(), 6);
    httpServerStop(server);
    EXPECT_TRUE(get(ports[0], "/echo").empty()) << "stopped: nobody listens";
}

TEST(HttpServer, AFreeLoopbackPortCanBeNamed) {
    const uint16_t port = loopbackFreePort();
    ASSERT_NE(port, 0);
    SSeen seen;
    CHttpServer* server = httpServerStart(("127.0.0.1:" + std::to_string(port)).c_str(), 1, echo, &seen);
    ASSERT_NE(server, nullptr);
    uint16_t bound = 0;
    EXPECT_EQ(httpServerBoundPorts(server, &bound, 1), 1);
    EXPECT_EQ(bound, port);
    httpServerStop(server);
}

}  // namespace
