#include "tools/mockBackend/mockAccountData.h"

#include "tools/mockBackend/mockAccounts.h"

const char* const kMockAccountDataPaths[] = {"/store",       "/messages",     "/gameData",   "/autoExecSrv",
                                             "/getWallet",   "/saveloadout",  "/saveSettings", "/presence/state",
                                             "/configureArmy", "/stats",      nullptr};

namespace {

std::string linesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A stored body as the rest of one console line.
std::string oneLine(const std::string& body) {
    std::string line = body;
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

CMockAccountData::CMockAccountData(const SMockAccountDataOptions& options) : options_(options) {}

void CMockAccountData::Install(CMockBackend& backend) {
    for (const char* const* path = kMockAccountDataPaths; *path != nullptr; ++path)
        backend.SetHandler(*path, [this](const SMockRequest& request) { return Answer(request); });
}

std::string CMockAccountData::StoredLoadout() const {
    std::lock_guard<std::mutex> hold(lock_);
    return options_.loadout;
}

std::string CMockAccountData::StoredSettings() const {
    std::lock_guard<std::mutex> hold(lock_);
    return options_.settings;
}

int CMockAccountData::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

SMockAnswer CMockAccountData::Answer(const SMockRequest& request) {
    const std::string& path = request.path;
    const std::string& body = request.request.body;
    std::lock_guard<std::mutex> hold(lock_);
    ++requests_[path];
    if (path == "/store") {
        std::string text = linesText(options_.walletLines);
        if (!options_.loadout.empty()) text += "backend loadNewLoadouts " + oneLine(options_.loadout) + "\n";
        if (!options_.settings.empty()) text += "backend loadSettings " + oneLine(options_.settings) + "\n";
        return mockText(text);
    }
    if (path == "/messages") return mockText(linesText(options_.messageLines));
    if (path == "/getWallet") return mockText(linesText(options_.walletLines));
    if (path == "/gameData") {
        if (mockFormValue(body, "hash") == options_.gameDataDigest) return mockText("");
        return mockText(linesText(options_.gameDataLines));
    }
    if (path == "/autoExecSrv") {
        if (mockFormHas(body, "hash") && mockFormValue(body, "hash") == options_.autoExecDigest) return mockText("");
        return mockText(linesText(options_.autoExecLines));
    }
    if (path == "/saveloadout") {
        options_.loadout = body;
        return mockText("");
    }
    if (path == "/saveSettings") {
        options_.settings = body;
        return mockText("");
    }
    // What a playing client posts along: taken, nothing to answer.
    if (path == "/presence/state" || path == "/configureArmy" || path == "/stats") return mockText("");
    return mockText("not found\n", 404);
}
