// The mock backend peer, as a program.
//
//   mockBackend --cert <chain.pem> --key <key.pem> [--port <n>]...
//               [--address 127.0.0.1|::1] [--address-host <text>]
//               [--startup <file>] [--answer <path> <status> <body file>]...
//               [--fault <path> <kind> <value>]...
//               [--fault-n <path> <kind> <value> <times>]... [--log <file>]
//               [--connection-port <n>]... [--token <text>]... [--push <line>]...
//               [--account <email> <password> <ticket> <token> [<name>]]...
//               [--account-data] [--loadout <file>] [--settings <file>]
//               [--relay <port> <ticket> [<token>]]...
//               [--social <own name>] [--friend <name> <state>]...
//               [--matching <relay port> <ticket>]
//               [--server <code> <address>]...
//               [--store]
//
// Serves HTTPS on every port given (port 0, the default, lets the system
// choose) and prints one line "listening <port>" per port on standard
// output once all of them listen. "--startup" names a file whose lines the
// "/startup" endpoint answers; "--answer" a fixed answer of one path (the
// body read from a file). The persistent side listens on every
// "--connection-port" (default: one the system chooses) and prints
// "connection <port>" for each before the "listening" lines; "--token"
// names a token its "AUTH" line accepts (none given: every token),
// "--push" a line sent as "CON <line>" after each accepted "AUTH" line.
// "--account" adds an account to the log-in endpoints' table
// (mockAccounts.h), with the player name its client information gives
// when one follows the token (anything but the next option); with accounts
// the persistent side accepts their tokens (and the "--token" ones). "--account-data" answers the logged-in
// account's endpoints (mockAccountData.h: client information, wallet,
// messages, game data, saved loadout and settings; mockRooms.h: the
// rooms, empty until a client creates one); "--loadout" and
// "--settings" name files holding the loadout and settings stored at the
// start (both imply it), "--relay" the relay port and ticket that
// "creategame" and "joingame" answer with (it implies "--account-data"):
// with a token behind the ticket, the ticket of the account logged in with
// that token, so each player of a room gets a ticket of its own; without
// one, everybody else's. Every "--relay" names the same port. "--social"
// serves the friends, presence and party endpoints and the party channel
// for an account of that name (mockSocial.h), "--friend" puts a name on
// its friends list.
// "--matching" serves the match-making queue and group (mockMatching.h),
// sending the client to the relay on 127.0.0.1 at that port with the ticket.
// "--server" adds a ping address to a location of the server list and
// serves the list, the ping reports and the judgement (mockServerPings.h).
// "--account-data" also answers the match report, the quests' data and
// quest completion and redemption (mockMatchEnd.h), and the FAQ and patch
// notes with nothing newer than the game's own (mockPages.h).
// "--store" serves the store: prices, purchases, payments and the wallet
// (mockStore.h).
// Runs until SIGTERM or SIGINT, then closes
// everything and exits 0. Exit code 2: bad arguments; 1: the certificate
// could not be loaded or a port could not be bound. Routes, faults and the
// log are described in mockBackend.h; a fault that needs no value still
// takes one ("-").

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tools/mockBackend/mockAccountData.h"
#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockBackend.h"
#include "tools/mockBackend/mockRooms.h"
#include "tools/mockBackend/mockMatching.h"
#include "tools/mockBackend/mockPages.h"
#include "tools/mockBackend/mockServerPings.h"
#include "tools/mockBackend/mockSocial.h"
#include "tools/mockBackend/mockMatchEnd.h"
#include "tools/mockBackend/mockStore.h"
#include "tools/httpFileServer/peerStart.h"

namespace {


int usage(const char* why) {
    std::fprintf(stderr, "mockBackend: %s\n", why);
    std::fprintf(stderr, "usage: mockBackend --cert <chain> --key <key> [--port <n>]... [--address <a>] "
                         "[--address-host <text>] [--startup <file>] [--answer <path> <status> <file>]... "
                         "[--fault <path> <kind> <value>]... [--fault-n <path> <kind> <value> <times>]... "
                         "[--log <file>] [--connection-port <n>]... [--token <text>]... [--push <line>]... "
                         "[--account <email> <password> <ticket> <token> [<name>]]... [--account-data] "
                         "[--loadout <file>] [--settings <file>] [--relay <port> <ticket> [<token>]]... "
                         "[--social <own name>] [--friend <name> <state>]... "
                         "[--matching <relay port> <ticket>] [--server <code> <address>]... [--store]\n");
    return 2;
}

bool parseNumber(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || value < low || value > high) return false;
    out = value;
    return true;
}

bool readFile(const char* path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SMockBackendOptions options;
    options.ports.clear();
    options.connectionPorts.clear();
    std::vector<std::pair<std::string, SMockAnswer>> answers;
    std::vector<SMockFault> faults;
    CMockAccounts accounts;
    bool withAccounts = false;
    SMockAccountDataOptions dataOptions;
    bool withData = false;
    long relayPort = 0;
    std::string relayTicket;
    std::vector<std::pair<std::string, std::string>> accountTickets;   // (token, ticket)
    std::string socialName;
    bool withStore = false;
    std::vector<std::pair<std::string, std::string>> friends;
    long matchingPort = 0;
    std::string matchingTicket;
    std::vector<std::pair<std::string, std::string>> pingServers;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](int count) { return i + count < argc; };
        if (a == "--cert" && value(1)) {
            options.certChain = argv[++i];
        } else if (a == "--key" && value(1)) {
            options.certKey = argv[++i];
        } else if (a == "--address" && value(1)) {
            options.address = argv[++i];
        } else if (a == "--address-host" && value(1)) {
            options.addressHost = argv[++i];
        } else if (a == "--port" && value(1)) {
            long port = 0;
            if (!parseNumber(argv[++i], 0, 65535, port)) return usage("a port is a number from 0 to 65535");
            options.ports.push_back(static_cast<uint16_t>(port));
        } else if (a == "--startup" && value(1)) {
            std::string text;
            if (!readFile(argv[++i], text)) return usage("cannot read the start-up file");
            size_t at = 0;
            while (at < text.size()) {
                size_t eol = text.find('\n', at);
                if (eol == std::string::npos) eol = text.size();
                options.startupLines.push_back(text.substr(at, eol - at));
                at = eol + 1;
            }
        } else if (a == "--answer" && value(3)) {
            long status = 0;
            if (argv[i + 1][0] != '/') return usage("an answer's path starts with '/'");
            if (!parseNumber(argv[i + 2], 100, 999, status)) return usage("a status is a number from 100 to 999");
            std::string body;
            if (!readFile(argv[i + 3], body)) return usage("cannot read an answer's body file");
            answers.emplace_back(argv[i + 1], mockText(body, static_cast<int>(status)));
            i += 3;
        } else if ((a == "--fault" && value(3)) || (a == "--fault-n" && value(4))) {
            SMockFault fault;
            std::string error;
            if (!parseMockFault(argv[i + 1], argv[i + 2], argv[i + 3], fault, error)) return usage(error.c_str());
            if (a == "--fault-n") {
                long times = 0;
                if (!parseNumber(argv[i + 4], 1, 1L << 30, times)) return usage("a fault's count is a number from 1");
                fault.times = static_cast<int>(times);
                ++i;
            }
            faults.push_back(fault);
            i += 3;
        } else if (a == "--connection-port" && value(1)) {
            long port = 0;
            if (!parseNumber(argv[++i], 0, 65535, port)) return usage("a port is a number from 0 to 65535");
            options.connectionPorts.push_back(static_cast<uint16_t>(port));
        } else if (a == "--token" && value(1)) {
            options.tokens.push_back(argv[++i]);
        } else if (a == "--push" && value(1)) {
            options.pushLines.push_back(argv[++i]);
        } else if (a == "--account" && value(4)) {
            accounts.AddAccount({argv[i + 1], argv[i + 2], argv[i + 3], argv[i + 4]});
            withAccounts = true;
            // The player's name behind the token (anything but the next option).
            const bool named = value(5) && std::strncmp(argv[i + 5], "--", 2) != 0;
            if (named) dataOptions.names[argv[i + 4]] = argv[i + 5];
            i += named ? 5 : 4;
        } else if (a == "--account-data") {
            withData = true;
        } else if ((a == "--loadout" || a == "--settings") && value(1)) {
            if (!readFile(argv[++i], a == "--loadout" ? dataOptions.loadout : dataOptions.settings))
                return usage("cannot read a stored loadout or settings file");
            withData = true;
        } else if (a == "--relay" && value(2)) {
            long port = 0;
            if (!parseNumber(argv[i + 1], 1, 65535, port)) return usage("a relay port is a number from 1 to 65535");
            if (relayPort != 0 && port != relayPort) return usage("every --relay names the same port");
            relayPort = port;
            // An account's token behind the ticket (anything but the next option).
            const bool forAccount = value(3) && std::strncmp(argv[i + 3], "--", 2) != 0;
            if (forAccount) accountTickets.emplace_back(argv[i + 3], argv[i + 2]);
            else relayTicket = argv[i + 2];
            withData = true;
            i += forAccount ? 3 : 2;
        } else if (a == "--social" && value(1)) {
            socialName = argv[++i];
        } else if (a == "--friend" && value(2)) {
            friends.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (a == "--matching" && value(2)) {
            if (!parseNumber(argv[i + 1], 1, 65535, matchingPort)) return usage("a relay port is a number from 1 to 65535");
            matchingTicket = argv[i + 2];
            i += 2;
        } else if (a == "--server" && value(2)) {
            pingServers.emplace_back(argv[i + 1], argv[i + 2]);
            i += 2;
        } else if (a == "--store") {
            withStore = true;
        } else if (a == "--log" && value(1)) {
            options.logFile = argv[++i];
        } else {
            return usage(("unknown or incomplete option " + a).c_str());
        }
    }
    if (options.certChain.empty() || options.certKey.empty()) return usage("no certificate or key");
    if (options.ports.empty()) options.ports.push_back(0);
    if (options.connectionPorts.empty()) options.connectionPorts.push_back(0);

    CMockBackend server;
    std::string error;
    if (!server.Start(options, &error)) {
        std::fprintf(stderr, "mockBackend: %s\n", error.c_str());
        return 1;
    }
    for (const auto& answer : answers) server.SetAnswer(answer.first, answer.second);
    for (const SMockFault& fault : faults) server.AddFault(fault);
    if (withAccounts) {
        for (const std::string& token : options.tokens) accounts.AddAccount({"", "", "", token});
        accounts.Install(server);
    }
    CMockAccountData data(dataOptions);
    CMockRooms rooms;
    CMockMatchEnd matchEnd;
    // The FAQ and the patch notes: the game's own texts are the newest.
    CMockPages pages;
    if (withData) {
        data.Install(server);
        rooms.SetRelay(static_cast<uint16_t>(relayPort), relayTicket);
        for (const auto& t : accountTickets) rooms.SetAccountTicket(t.first, t.second);
        rooms.Install(server);
        matchEnd.Install(server);
        pages.Install(server);
    }
    CMockSocial social(socialName);
    if (!socialName.empty()) {
        for (const auto& f : friends) social.SetFriend(f.first, f.second);
        social.Install(server);
    }
    CMockMatching matching;
    if (matchingPort != 0) {
        matching.SetGame("127.0.0.1", static_cast<uint16_t>(matchingPort), matchingTicket);
        matching.Install(server);
    }
    // The account data and the server list both answer "/queryJson": the
    // ping judgement is asked for with "get=pings", the rest is the
    // account's.
    CMockServerPings pings;
    if (!pingServers.empty()) {
        for (const auto& p : pingServers) pings.AddServer(p.first, p.second);
        MockHandler accountGets;
        if (withData) accountGets = [&matchEnd](const SMockRequest& request) { return matchEnd.Answer(request); };
        pings.Install(server, accountGets);
    }
    CMockStore store;
    if (withStore) store.Install(server);
    for (uint16_t port : server.ConnectionPorts()) std::printf("connection %u\n", static_cast<unsigned>(port));
    std::fflush(stdout);
    return peerServeUntilStopped(server);
}
