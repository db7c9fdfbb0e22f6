/*
 * Plays the log-in dialogue: a form body is matched against the account table, and the answer is a
 * token or an error word. The form helpers at the top pick and decode fields; Answer uses them to
 * settle which account is meant, then lets a queued error go first, and only then decides by path.
 * An error can open a session that remembers the account, and a later request spends it to carry
 * on. One mutex guards the table, queue, sessions and counters; NewSession and TakeSession rely on
 * Answer already holding it.
 */
#include "tools/mockBackend/mockAccounts.h"

#include <cstdlib>

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A percent sign without two hex digits after it stays as it is. "%41+b%2" gives "A b%2": 4 * 16 +
// 1 is 65, the plus becomes a blank, and the last escape is too short.
std::string urlDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hexDigit(text[i + 1]) >= 0 && hexDigit(text[i + 2]) >= 0) {
            out += static_cast<char>(hexDigit(text[i + 1]) * 16 + hexDigit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

// The raw value of `key`, or false when the form has no such pair.
bool rawFormValue(const std::string& body, const std::string& key, std::string& out) {
    size_t at = 0;
    // In "a=1&b" the pairs start at 0 and 4, then at becomes 6, past the size of 5, and the loop
    // ends. The key "b" is found with an empty value. Keys are compared undecoded, and the first
    // of several equal keys wins.
    while (at <= body.size()) {
        size_t end = body.find('&', at);
        if (end == std::string::npos) end = body.size();
        const std::string pair = body.substr(at, end - at);
        const size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            out = eq == std::string::npos ? std::string() : pair.substr(eq + 1);
            return true;
        }
        at = end + 1;
    }
    return false;
}

SMockAnswer json(const std::string& body) {
    SMockAnswer a = mockText(body);
    a.headers.emplace_back("Content-Type", "application/json");
    return a;
}

SMockAnswer tokenAnswer(const std::string& token) {
    return json("{\"token\":\"" + token + "\"}");
}

SMockAnswer errorAnswer(const std::string& word) {
    return json("{\"error\":\"" + word + "\"}");
}

}  // namespace

// A missing key and an empty value look alike here; mockFormHas tells them apart.
std::string mockFormValue(const std::string& body, const std::string& key) {
    std::string raw;
    return rawFormValue(body, key, raw) ? urlDecode(raw) : std::string();
}

bool mockFormHas(const std::string& body, const std::string& key) {
    std::string raw;
    return rawFormValue(body, key, raw);
}

void CMockAccounts::AddAccount(const SMockAccount& account) {
    std::lock_guard<std::mutex> hold(lock_);
    accounts_.push_back(account);
}

void CMockAccounts::FailNext(const SMockLoginError& error) {
    std::lock_guard<std::mutex> hold(lock_);
    errors_.push_back(error);
}

void CMockAccounts::Install(CMockBackend& backend) {
    std::vector<std::string> tokens;
    {
        // The lock covers only the copying of the tokens and is released before the backend is
        // called.
        std::lock_guard<std::mutex> hold(lock_);
        for (const SMockAccount& a : accounts_) tokens.push_back(a.token);
    }
    backend.SetTokens(tokens);
    for (const char* path : {"/loginPassword", "/loginAuthTicket", "/linkAccount", "/username", "/agree", "/signout"})
        backend.SetHandler(path, [this](const SMockRequest& request) { return Answer(request); });
}

int CMockAccounts::Signouts() const {
    std::lock_guard<std::mutex> hold(lock_);
    return signouts_;
}

std::string CMockAccounts::LastFormValue(const std::string& path, const std::string& key) const {
    std::lock_guard<std::mutex> hold(lock_);
    // Searches from the newest entry back, so the first hit is the path's last request.
    for (auto it = lastForms_.rbegin(); it != lastForms_.rend(); ++it)
        if (it->first == path) return mockFormValue(it->second, key);
    return std::string();
}

// The account may equal accounts_.size(), meaning that the failed request named none; the session
// keeps that too.
std::string CMockAccounts::NewSession(size_t account) {
    SSession s;
    s.name = "sess-" + std::to_string(nextSession_++);
    s.account = account;
    sessions_.push_back(s);
    return s.name;
}

// Erasing the entry is what makes a session single-use. The erase invalidates the iterator, so the
// function returns right after it.
bool CMockAccounts::TakeSession(const std::string& name, size_t& account) {
    for (auto it = sessions_.begin(); it != sessions_.end(); ++it) {
        if (it->name != name) continue;
        account = it->account;
        sessions_.erase(it);
        return true;
    }
    return false;
}

SMockAnswer CMockAccounts::Answer(const SMockRequest& request) {
    const std::string& path = request.path;
    const std::string& body = request.request.body;
    std::lock_guard<std::mutex> hold(lock_);
    lastForms_.emplace_back(path, body);
    if (path == "/signout") {
        ++signouts_;
        return mockText("");
    }

    // Which account the request names: by e-mail and password, by a browser
    // ticket, or through the session of an unfinished log-in.
    const std::string email = mockFormValue(body, "email");
    const std::string pass = mockFormValue(body, "pass");
    const std::string auth = mockFormValue(body, "auth");
    // An index equal to the table size stands for "no account" from here on.
    size_t account = accounts_.size();
    bool byPassword = false;
    // The scan does not stop at a hit, so the last matching entry wins. Entries with an empty
    // email or ticket are skipped for that kind of match, so an empty form field cannot select
    // them.
    for (size_t i = 0; i < accounts_.size(); ++i) {
        if (mockFormHas(body, "email") && !accounts_[i].email.empty() && accounts_[i].email == email && accounts_[i].password == pass) {
            account = i;
            byPassword = true;
        }
        if (mockFormHas(body, "auth") && !accounts_[i].ticket.empty() && accounts_[i].ticket == auth) account = i;
    }
    bool sessionOk = false;
    size_t sessionAccount = accounts_.size();
    // A ticket from the table goes first; only when none matches is the auth value tried as a
    // session name.
    if (path == "/loginAuthTicket" && account == accounts_.size()) {
        sessionOk = TakeSession(auth, sessionAccount);   // the session serving as the ticket
    } else if (mockFormHas(body, "session")) {
        sessionOk = TakeSession(mockFormValue(body, "session"), sessionAccount);
    }
    // An account named directly outranks the one the session remembers.
    if (account == accounts_.size() && sessionOk) account = sessionAccount;

    // Comes after the matching above because a fresh session has to record the account. A session
    // sent with this request is therefore already spent. Errors leave the queue in the order they
    // were added, one per request.
    if (!errors_.empty()) {
        const SMockLoginError e = errors_.front();
        errors_.erase(errors_.begin());
        std::string answer = "{\"error\":\"" + e.error + "\"";
        if (e.withSession)
            answer += ",\"session\":\"" + (e.session.empty() ? NewSession(account) : e.session) + "\"";
        if (e.newAccount) answer += ",\"newaccount\":true";
        if (e.suspendMins != -1) answer += ",\"suspendmins\":" + std::to_string(e.suspendMins);
        return json(answer + "}");
    }

    // Only an email and password match counts here; a ticket or session alone gets badlogin.
    if (path == "/loginPassword") return byPassword ? tokenAnswer(accounts_[account].token) : errorAnswer("badlogin");
    if (path == "/loginAuthTicket")
        return account < accounts_.size() ? tokenAnswer(accounts_[account].token) : errorAnswer("badlogin");
    // The remaining paths all continue an unfinished log-in, so without a live session they end
    // here.
    if (!sessionOk) return errorAnswer("expired");
    if (path == "/linkAccount" && account == accounts_.size()) return errorAnswer("badlogin");
    if (path == "/username" && mockFormValue(body, "username").empty()) return errorAnswer("usernameinvalid");
    // A valid session can still lack an account, when the request that opened it matched none;
    // that also reads as expired.
    return account < accounts_.size() ? tokenAnswer(accounts_[account].token) : errorAnswer("expired");
}
