/*
 * Hands out a list of server locations, collects the averages a client measures and answers with a
 * judgement of them. Reports are stored as raw text, and the newest is parsed when a judgement is
 * asked for, with the test's own figures laid over it. The lists and counts share one lock, but
 * `otherGets_` is written and read without it, so `Install` must be finished before requests
 * arrive.
 */
#include "tools/mockBackend/mockServerPings.h"

#include <cctype>
#include <cstdlib>
#include <utility>

#include "tools/mockBackend/mockAccounts.h"

namespace {

constexpr const char* kPaths[] = {"/getserverlist", "/serverpings", "/queryJson"};

// The pairs of a report: {"code":number,...}, codes of letters, digits,
// '_' and '-'; anything else in it ends the reading.
std::map<std::string, long> readReport(const std::string& body) {
    // Steps from quote to quote: {"uk":140,"usca":95} gives uk 140, goes on after the 140 and
    // finds usca. The pairs read before a malformed one are kept, so {"uk":140,"usca":"x"} still
    // gives uk. A code that comes twice keeps its later figure.
    std::map<std::string, long> figures;
    size_t at = body.find('{');
    while (at != std::string::npos && at < body.size()) {
        const size_t open = body.find('"', at);
        if (open == std::string::npos) break;
        const size_t close = body.find('"', open + 1);
        if (close == std::string::npos || close + 1 >= body.size() || body[close + 1] != ':') break;
        const std::string code = body.substr(open + 1, close - open - 1);
        for (const char c : code)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return figures;
        char* end = nullptr;
        const long figure = std::strtol(body.c_str() + close + 2, &end, 10);
        if (end == body.c_str() + close + 2) break;
        figures[code] = figure;
        at = static_cast<size_t>(end - body.c_str());
    }
    return figures;
}

}  // namespace

void CMockServerPings::AddServer(const std::string& code, const std::string& address) {
    std::lock_guard<std::mutex> hold(lock_);
    // A linear search over a vector, not a map, keeps the order of adding that the server list
    // shows; a further address for a known code joins that code's entry.
    for (auto& s : servers_)
        if (s.first == code) {
            s.second.push_back(address);
            return;
        }
    servers_.push_back({code, {address}});
}

void CMockServerPings::SetFigure(const std::string& code, long figure) {
    std::lock_guard<std::mutex> hold(lock_);
    figures_[code] = figure;
}

void CMockServerPings::Install(CMockBackend& backend, MockHandler otherGets) {
    otherGets_ = std::move(otherGets);
    for (const char* path : kPaths)
        backend.SetHandler(path, [this](const SMockRequest& request) { return Answer(request); });
}

std::vector<std::string> CMockServerPings::Reports() const {
    std::lock_guard<std::mutex> hold(lock_);
    return reports_;
}

int CMockServerPings::ListRequests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return lists_;
}

int CMockServerPings::JudgementRequests() const {
    std::lock_guard<std::mutex> hold(lock_);
    return judgements_;
}

// A forwarded request runs before `lock_` is taken, so the other handler does not work under this
// lock, and it is not counted as a judgement.
SMockAnswer CMockServerPings::Answer(const SMockRequest& request) {
    // Set before the mock serves and never changed after: read unlocked.
    if (otherGets_ && request.path == "/queryJson" && mockFormValue(request.request.body, "get") != "pings")
        return otherGets_(request);
    std::lock_guard<std::mutex> hold(lock_);
    if (request.path == "/getserverlist") {
        ++lists_;
        std::string out = "{";
        for (const auto& s : servers_) {
            // `out` starts as the brace alone, so a length above 1 means that a location is
            // already written.
            if (out.size() > 1) out += ",";
            out += "\"" + s.first + "\":[";
            for (size_t i = 0; i < s.second.size(); ++i) out += (i > 0 ? ",\"" : "\"") + s.second[i] + "\"";
            out += "]";
        }
        return mockText(out + "}");
    }
    if (request.path == "/serverpings") {
        reports_.push_back(request.request.body);
        return mockText("");
    }
    if (mockFormValue(request.request.body, "get") != "pings") return mockText("", 404);
    ++judgements_;
    std::map<std::string, long> figures;
    if (!reports_.empty()) figures = readReport(reports_.back());
    // A set figure only replaces a reported one. With the report {"uk":140} and figures set for uk
    // 90 and usca 50, Servers holds uk 90 alone; before the first report it is empty whatever was
    // set.
    for (const auto& f : figures_)
        if (figures.count(f.first) != 0) figures[f.first] = f.second;
    std::string servers;
    // The map is ordered, so the codes come out sorted and not in the order of the report.
    for (const auto& f : figures) servers += (servers.empty() ? "\"" : ",\"") + f.first + "\":" + std::to_string(f.second);
    return mockText("{\"PingConv\":" + judgement_.factor + ",\"PingThresh\":" + std::to_string(judgement_.threshold) +
                    ",\"Current\":" + std::to_string(judgement_.current) + ",\"SrvTime\":" +
                    std::to_string(judgement_.srvTime) + ",\"Servers\":{" + servers + "}}");
}
