/*
 * Plays one account's friends list and party, changed from two sides: form requests through
 * `Answer` and party chat through `OnPartyChat`. Both work on the same lists under one lock, and
 * party changes go out as pushed lines through `backend_`. `Install` sets that pointer; until then
 * pushes are dropped while the lists still change. The first name in `party_` is the leader, so
 * the order of that list matters.
 */
#include "tools/mockBackend/mockSocial.h"

#include <algorithm>

#include "tools/mockBackend/mockAccounts.h"

namespace {

// The backslash needs escaping as much as the quote: a text that ends in one would otherwise
// swallow the closing quote.
std::string jsonText(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

}  // namespace

// A name goes bare unless it is empty or holds a blank, a tab, a comma, a bracket or a quote.
// Inside quotes a double quote becomes an apostrophe, so Al "Ace" is written "Al 'Ace'". An empty
// name becomes "", which keeps its place in the line.
std::string mockToken(const std::string& name) {
    if (!name.empty() && name.find_first_of(" \t,[]\"") == std::string::npos) return name;
    std::string quoted = "\"";
    for (const char c : name) quoted += c == '"' ? '\'' : c;
    return quoted + "\"";
}

void CMockSocial::SetFriend(const std::string& name, const std::string& state) {
    std::lock_guard<std::mutex> hold(lock_);
    for (auto& f : friends_) {
        if (f.first == name) {
            f.second = state;
            return;
        }
    }
    friends_.emplace_back(name, state);
}

// The handlers keep `this` and `backend_` is a plain pointer, so this object must live as long as
// requests can arrive, and the backend as long as lines are pushed.
void CMockSocial::Install(CMockBackend& backend) {
    backend_ = &backend;
    for (const char* path : {"/friends/list", "/friends/add", "/friends/remove", "/friends/accept", "/friends/ignore",
                             "/presence/state", "/party/accept"})
        backend.SetHandler(path, [this](const SMockRequest& request) { return Answer(request); });
    backend.SetChatListener([this](const std::string& channel, const std::string& text) {
        if (channel == "party") OnPartyChat(text);
    });
}

// Pushes the line only and leaves `friends_` alone; a test that wants the list to agree calls
// `SetFriend` as well.
void CMockSocial::PushFriendState(const std::string& name, const std::string& state) {
    if (backend_ != nullptr) backend_->PushLine("friends updateState " + mockToken(name) + " " + mockToken(state));
}

void CMockSocial::PushFriendRequest(const std::string& name) {
    if (backend_ != nullptr) backend_->PushLine("friends request " + mockToken(name));
}

std::vector<std::pair<std::string, std::string>> CMockSocial::Friends() const {
    std::lock_guard<std::mutex> hold(lock_);
    return friends_;
}

std::vector<std::string> CMockSocial::PartyMembers() const {
    std::lock_guard<std::mutex> hold(lock_);
    return party_;
}

std::vector<std::string> CMockSocial::PresenceStates() const {
    std::lock_guard<std::mutex> hold(lock_);
    return presence_;
}

std::vector<std::string> CMockSocial::Users(const std::string& path) const {
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<std::string> users;
    for (const auto& u : users_)
        if (u.first == path) users.push_back(u.second);
    return users;
}

SMockAnswer CMockSocial::Answer(const SMockRequest& request) {
    const std::string& body = request.request.body;
    const std::string user = mockFormValue(body, "user");
    std::lock_guard<std::mutex> hold(lock_);
    if (request.path == "/friends/list") {
        std::string out = "{\"Friends\":[";
        for (size_t i = 0; i < friends_.size(); ++i) {
            if (i > 0) out += ",";
            out += "{\"Username\":" + jsonText(friends_[i].first) + ",\"State\":" + jsonText(friends_[i].second) + "}";
        }
        return mockText(out + "]}");
    }
    if (request.path == "/presence/state") {
        presence_.push_back(mockFormValue(body, "state"));
        return mockText("");
    }
    // Recorded before anything is decided, so a request that changes nothing, such as removing an
    // unknown name, still shows in `Users`.
    users_.emplace_back(request.path, user);
    auto found = std::find_if(friends_.begin(), friends_.end(), [&](const auto& f) { return f.first == user; });
    if (request.path == "/friends/add") {
        // A name already listed keeps its state: adding an "online" friend does not turn it back
        // to "pending".
        if (found == friends_.end()) friends_.emplace_back(user, "pending");
        return mockText("friends flushState\n");
    }
    if (request.path == "/friends/remove" || request.path == "/friends/ignore") {
        if (found != friends_.end()) friends_.erase(found);
        return mockText(request.path == "/friends/remove" ? "friends flushState\n" : "");
    }
    if (request.path == "/friends/accept") {
        if (found != friends_.end()) found->second = "online";
        return mockText("");
    }
    // "/party/accept"
    party_ = {user, self_};
    // The earlier party has been replaced whole, with the accepted user first as leader.
    PushMembers();
    return mockText("");
}

void CMockSocial::OnPartyChat(const std::string& text) {
    std::lock_guard<std::mutex> hold(lock_);
    // The split is at the first blank only, so a name may hold blanks: "/invite Al B" gives
    // "/invite" and "Al B". Without a blank the whole text is the word and the name is empty.
    const size_t blank = text.find(' ');
    const std::string word = text.substr(0, blank);
    const std::string name = blank == std::string::npos ? std::string() : text.substr(blank + 1);
    if (word == "/invite" && !name.empty()) {
        // The account goes in before the guest, which makes it the leader. A name already in the
        // party is not added twice, but the members are pushed again.
        if (party_.empty()) party_.push_back(self_);
        if (std::find(party_.begin(), party_.end(), name) == party_.end()) party_.push_back(name);
        PushMembers();
    } else if (word == "/leave") {
        party_.clear();
        if (backend_ != nullptr) backend_->PushLine("party left");
    } else if (word == "/promote") {
        auto found = std::find(party_.begin(), party_.end(), name);
        if (found == party_.end()) return;
        // Moves the name to the front and keeps the others in order: promoting C in A, B, C gives
        // C, A, B, where a swap would give C, B, A.
        std::rotate(party_.begin(), found, found + 1);
        PushMembers();
    }
}

// Reads `party_` without locking, as its callers hold `lock_`. `PushLine` therefore runs under
// that lock and must not lead back, on this thread, into a method that takes it.
void CMockSocial::PushMembers() {
    if (backend_ == nullptr) return;
    std::string line = "party members";
    for (const std::string& member : party_) line += " " + mockToken(member);
    backend_->PushLine(line);
}
