/*
 * Serves the account requests from the fixed options plus whatever each token has saved since.
 * Install routes the table's paths to the one Answer, which counts the request and then picks the
 * reply by path. The two save paths write into a map by token, and "/store" and the public getters
 * read it back through Stored, which falls back to the options. One mutex guards the map and the
 * counters.
 */
#include "tools/mockBackend/mockAccountData.h"

#include "tools/mockBackend/mockAccounts.h"
#include "tools/mockBackend/mockSocial.h"

// The closing nullptr is what ends the loop in Install. A new path needs an entry here and a
// branch in Answer, or it gets the 404 at the end.
const char* const kMockAccountDataPaths[] = {"/store",       "/messages",     "/gameData",   "/autoExecSrv",
                                             "/getWallet",   "/saveloadout",  "/saveSettings", "/presence/state",
                                             "/configureArmy", "/stats",      "/prices",    nullptr};

namespace {

std::string linesText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A stored body as the rest of one console line.
std::string oneLine(const std::string& body) {
    std::string line = body;
    // Each break becomes one blank, so "a\r\nb" turns into "a", two blanks, "b". Only the copy
    // changes; the stored body keeps its breaks.
    for (char& c : line)
        if (c == '\n' || c == '\r') c = ' ';
    return line;
}

}  // namespace

CMockAccountData::CMockAccountData(const SMockAccountDataOptions& options) : options_(options) {}

void CMockAccountData::Install(CMockBackend& backend) {
    // The handlers hold a bare this, so the object must outlive their use by the backend.
    for (const char* const* path = kMockAccountDataPaths; *path != nullptr; ++path)
        backend.SetHandler(*path, [this](const SMockRequest& request) { return Answer(request); });
}

// The caller holds lock_. An unknown token gets a pair made from the options, and no entry is
// added for it.
CMockAccountData::SStored CMockAccountData::Stored(const std::string& token) const {
    const auto found = stored_.find(token);
    return found != stored_.end() ? found->second : SStored{options_.loadout, options_.settings};
}

std::string CMockAccountData::StoredLoadout(const std::string& token) const {
    std::lock_guard<std::mutex> hold(lock_);
    return Stored(token).loadout;
}

std::string CMockAccountData::StoredSettings(const std::string& token) const {
    std::lock_guard<std::mutex> hold(lock_);
    return Stored(token).settings;
}

int CMockAccountData::Requests(const std::string& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    const auto found = requests_.find(path);
    return found == requests_.end() ? 0 : found->second;
}

SMockAnswer CMockAccountData::Answer(const SMockRequest& request) {
    const std::string& path = request.path;
    const std::string& body = request.request.body;
    // The mutex is not recursive, so the branches below use Stored; calling StoredLoadout or
    // StoredSettings here would lock it twice.
    std::lock_guard<std::mutex> hold(lock_);
    ++requests_[path];
    if (path == "/store") {
        const SStored stored = Stored(request.token);
        std::string text;
        const auto name = options_.names.find(request.token);
        if (name != options_.names.end()) text += "sym set P_Name " + mockToken(name->second) + "\n";
        text += linesText(options_.walletLines);
        if (!stored.loadout.empty()) text += "backend loadNewLoadouts " + oneLine(stored.loadout) + "\n";
        text += "backend loadSettings " + (stored.settings.empty() ? std::string("{}") : oneLine(stored.settings)) +
                "\n";
        return mockText(text);
    }
    if (path == "/messages") return mockText(linesText(options_.messageLines));
    if (path == "/getWallet") return mockText(linesText(options_.walletLines));
    if (path == "/gameData") {
        if (mockFormValue(body, "hash") == options_.gameDataDigest) return mockText("");
        return mockText(linesText(options_.gameDataLines));
    }
    if (path == "/autoExecSrv") {
        // A missing field and an empty one both read as "", hence the mockFormHas test: a request
        // without a hash gets the lines whatever the digest is.
        if (mockFormHas(body, "hash") && mockFormValue(body, "hash") == options_.autoExecDigest) return mockText("");
        return mockText(linesText(options_.autoExecLines));
    }
    if (path == "/saveloadout" || path == "/saveSettings") {
        // Starts from the whole current pair so that saving one half keeps the other. A first
        // loadout save thus also stores the options' settings under the token.
        SStored stored = Stored(request.token);
        (path == "/saveloadout" ? stored.loadout : stored.settings) = body;
        stored_[request.token] = stored;
        return mockText("");
    }
    // The set-up goes back to the client, which hands it to its game server.
    if (path == "/configureArmy") return mockText(body);
    // What a playing client posts along: taken, nothing to answer.
    if (path == "/presence/state" || path == "/stats" || path == "/prices") return mockText("");
    return mockText("not found\n", 404);
}
