#pragma once
// The mock backend's server locations: the server list a client pings, the
// averages it reports and the backend's judgement of them.
//
//   "/getserverlist"  {"<code>":["<address>",...],...}: the locations in the
//                     order they were added, each with its addresses (the
//                     ping peers, "127.0.0.1:<port>")
//   "/serverpings"    a PUT of the client's averages ({"uk":140,...}):
//                     kept (`Reports`); an empty 200
//   "/queryJson"      form "get=pings": {"PingConv":<factor>,"PingThresh":
//                     <ms>,"Current":<s>,"SrvTime":<s>,"Servers":{...}},
//                     Servers holding the figures of the last report (none
//                     before the first: an empty object, which sends the
//                     client measuring), a figure set with `SetFigure` in
//                     place of the reported one; any other "get" goes to
//                     the handler `Install` was given, else is a 404
//
// A figure times the factor is the location's ping in milliseconds. The
// judgement's values are set before `Install`; figures, reports and the
// counts may be set or read from any thread.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

struct SMockPingJudgement {
    std::string factor    = "1.0";   // "PingConv" as it is written
    int         threshold = 150;     // "PingThresh"
    int64_t     current   = 1000;    // "Current"
    int64_t     srvTime   = 1000;    // "SrvTime"
};

class CMockServerPings {
public:
    explicit CMockServerPings(const SMockPingJudgement& judgement = SMockPingJudgement()) : judgement_(judgement) {}

    void AddServer(const std::string& code, const std::string& address);
    void SetFigure(const std::string& code, long figure);
    // Routes the three paths; a "/queryJson" that asks for anything but
    // "pings" goes to `otherGets` when there is one (the account data's
    // quests, say), else is a 404.
    void Install(CMockBackend& backend, MockHandler otherGets = nullptr);

    std::vector<std::string> Reports() const;   // the "serverpings" bodies, in order
    int ListRequests() const;
    int JudgementRequests() const;

    SMockAnswer Answer(const SMockRequest& request);   // the handlers' work

private:
    SMockPingJudgement                                         judgement_;
    mutable std::mutex                                         lock_;
    std::vector<std::pair<std::string, std::vector<std::string>>> servers_;
    std::map<std::string, long>                                figures_;    // set by the test
    std::vector<std::string>                                   reports_;
    int                                                        lists_      = 0;
    int                                                        judgements_ = 0;
    MockHandler                                                otherGets_;
};
