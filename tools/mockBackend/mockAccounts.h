#pragma once
// The mock backend's log-in endpoints over a small account table.
//
// Each account has an e-mail, a password, a browser ticket (what a browser
// log-in hands over) and the account token the log-in answers with; the
// persistent side accepts exactly the tokens of the table. The endpoints
// take the client's form bodies ("a=b&c=d", values URL-encoded) and answer
// JSON objects:
//
//   "/loginPassword"    email, pass            {"token":...} or badlogin
//   "/loginAuthTicket"  auth (a browser ticket, or the session of an
//                       unfinished log-in)      {"token":...} or badlogin
//   "/linkAccount"      email and pass, or auth; and session
//                                               {"token":...}, badlogin or expired
//   "/username"         [terms,] username, session   {"token":...} or expired
//   "/agree"            session                {"token":...} or expired
//   "/signout"          (empty)                an empty 200; counted
//
// Error words on demand: `FailNext` queues an error answer that the next
// request of those endpoints (but "/signout") gets instead, with a fresh
// session ("sess-<n>") that remembers the account the request named, so a
// chain log-in -> error -> follow-up post -> token can be scripted. A
// session is good for one follow-up.
//
// The table lives under the mock's own lock rules: set it up before the
// serving starts, read the counters from any thread.

#include <mutex>
#include <string>
#include <vector>

#include "tools/mockBackend/mockBackend.h"

struct SMockAccount {
    std::string email;
    std::string password;
    std::string ticket;   // a browser log-in's ticket
    std::string token;    // the account token
};

struct SMockLoginError {
    std::string error;
    bool        newAccount  = false;
    int         suspendMins = -1;    // -1: no "suspendmins"
    bool        withSession = true;
    std::string session;             // empty: a fresh "sess-<n>"
};

class CMockAccounts {
public:
    void AddAccount(const SMockAccount& account);
    void FailNext(const SMockLoginError& error);
    // Routes the endpoints above and makes the persistent side accept the
    // table's tokens (call after `Start`, after the accounts are added).
    void Install(CMockBackend& backend);

    int         Signouts() const;
    // The decoded form of the last request of a path ("" values when none).
    std::string LastFormValue(const std::string& path, const std::string& key) const;

    SMockAnswer Answer(const SMockRequest& request);   // the handlers' work (tests call it directly)

private:
    struct SSession {
        std::string name;
        size_t      account = 0;
    };
    std::string NewSession(size_t account);
    bool        TakeSession(const std::string& name, size_t& account);

    mutable std::mutex                                          lock_;
    std::vector<SMockAccount>                                   accounts_;
    std::vector<SMockLoginError>                                errors_;
    std::vector<SSession>                                       sessions_;
    std::vector<std::pair<std::string, std::string>>            lastForms_;   // (path, body)
    int                                                         nextSession_ = 1;
    int                                                         signouts_    = 0;
};

// The value of `key` in a form body, URL-decoded ("" when absent).
std::string mockFormValue(const std::string& body, const std::string& key);
bool        mockFormHas(const std::string& body, const std::string& key);
