/*
 * Obtains the backend token from a password, a browser ticket or the stored ticket file, and keeps
 * the remembered copy on disk. Each request posts a form whose completion leads to
 * backendLoginReply. That function drops the old session and token, then either hands the new
 * token to the connection and stores it, or passes the error word to loginFailed, which queues a
 * menu line or posts a follow-up answered the same way. The session, e-mail and remember choice
 * live in one shared context, so a session left by one answer changes what the next request posts.
 */
#include "game/online/backendLogin.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/net/tavoHttp.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/platform/tavoKeyValueStore.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "game/online/backendCommand.h"
#include "game/online/backendConnection.h"
#include "game/online/netClient.h"
#include "game/online/netHttp.h"
#include "game/online/secretText.h"

namespace {

constexpr int    kAnswerTokens      = 16;     // 8 key/value pairs

struct CLoginContext {
    CSecretText session;          // of an unfinished log-in; empty when none
    std::string email;
    CSecretText commandLineTicket;
    bool        remember     = false;
    int         storeWrites  = 0;
    int         ticketLogins = 0;
};

// Built on the first call, so it does not depend on the order in which static objects of other
// files are constructed.
CLoginContext& login() {
    static CLoginContext context;
    return context;
}

// One log-in answer, read.
struct SLoginAnswer {
    std::string token;
    std::string session;
    std::string error;
    bool        newAccount  = false;
    int         suspendMins = kLoginNoSuspendMins;
    bool        sessionSafe = true;   // false: the answer is refused whole

    // Runs on each way out of the function that holds the answer, the early returns included, so
    // neither secret is left behind in freed memory.
    ~SLoginAnswer() {
        wipeString(token);
        wipeString(session);
    }
};

// Reads the parser's tokens as flat key and value pairs. Fewer than two tokens leave the defaults
// in place, which backendLoginReply then handles as an answer without a token.
void readAnswer(const char* text, size_t length, SLoginAnswer& out) {
    if (!jsonTablesReady()) jsonInitTables();
    JsonToken tokens[kAnswerTokens];
    const int count = jsonParseTokens(text, length, tokens, kAnswerTokens);
    // The bound needs a whole pair: with 5 tokens, 0-1 and 2-3 are read and the lone token 4 is
    // skipped.
    for (int i = 0; i + 1 < count; i += 2) {
        const JsonToken& key = tokens[i];
        const JsonToken& value = tokens[i + 1];
        const bool isString = value.type == kJsonString;
        if (jsonKeyIs(text, key, "token", true) && isString) {
            // A repeated key replaces the earlier value, which is wiped first because a plain
            // assignment could leave part of it in memory.
            wipeString(out.token);
            out.token = jsonTokenText(text, value);
        } else if (jsonKeyIs(text, key, "session", true) && isString) {
            wipeString(out.session);
            out.session = jsonTokenText(text, value);
        } else if (jsonKeyIs(text, key, "newaccount", true)) {
            // Only the first character is tested: true counts, while false, null and 1 do not.
            out.newAccount = value.length > 0 && text[value.start] == 't';
        } else if (jsonKeyIs(text, key, "error", true) && isString) {
            out.error = jsonTokenText(text, value);
        } else if (jsonKeyIs(text, key, "suspendmins", true) && value.type == kJsonPrimitive) {
            // Only a bare number is taken. A quoted one leaves kLoginNoSuspendMins, and
            // loginFailed then shows the suspension without a time.
            out.suspendMins = jsonTokenToInt(text, value);
        }
    }
    // Emptiness has to be tested first, because loginIsUrlSafe returns false for an empty text and
    // answers without a session are normal.
    out.sessionSafe = out.session.empty() || loginIsUrlSafe(out.session.data(), out.session.size());
}

// The text of the suspension dialog.
std::string suspensionText(int minutes) {
    std::string text;
    // Both limits belong to the smaller unit: 60 gives "60 minutes", 90 gives "1.5 hours", 1440
    // gives "24.0 hours" and 2880 gives "2.0 days".
    if (minutes <= 60)
        formatToString(text, "%d minutes", minutes);
    else if (minutes <= 1440)
        formatToString(text, "%1.1f hours", minutes / 60.0);
    else
        formatToString(text, "%1.1f days", minutes / 1440.0);
    return text;
}

void replyDone(const char* body, size_t length) {
    backendLoginReply(body, length);
}

// A log-in post that could not be made ends like one without an answer.
void posted(bool made) {
    // Without this the state would stay at kBackendLoggingIn with no answer to end it; the empty
    // reply moves it to kBackendNotAvailable.
    if (!made) backendLoginReply(nullptr, 0);
}

// The "username" follow-up (with the terms accepted, for a new account)
// with the name the player typed, when it is valid.
bool postUserName(bool terms, const std::string& session) {
    // Returns false before anything is changed when the name is missing or invalid, so the caller
    // can still open the menu that asks for one.
    const char* name = symGetPtr("OstrelUsername");
    if (name == nullptr || !isValidUserName(name)) return false;
    // Copied before the symbol is emptied, since name points at text that symSet is about to
    // replace.
    const std::string chosen = name;
    // Emptied so that a second username error, answering this very post, does not send the same
    // name again.
    symSet("OstrelUsername", "");
    // Set before posting: if the post cannot be made, posted() sets kBackendNotAvailable, and that
    // must be the state that remains.
    backendSetState(kBackendSignedOut);
    if (terms)
        posted(httpPostBackend("username", replyDone, "terms=1&username=%s&session=%s", chosen.c_str(), session.c_str()));
    else
        posted(httpPostBackend("username", replyDone, "username=%s&session=%s", chosen.c_str(), session.c_str()));
    return true;
}

// The error path: the error word's menu command or follow-up post, state 2.
void loginFailed(const SLoginAnswer& answer) {
    backendSetState(kBackendSignedOut);
    const char* line = nullptr;
    // The cases are hashes of the words beside them, so a new word needs its nameHashNoCaseN
    // value. A word that matches no case queues nothing and just leaves the player signed out.
    switch (nameHashNoCaseN(answer.error.data(), answer.error.size())) {
    case 0x0f741bd9u: line = "menucmd MF_OpenidCancelled"; break;    // cancelled
    case 0x2a1c9633u: line = "menucmd MF_NeedVerify"; break;         // needverify
    case 0x46447015u: line = "menucmd MF_InvalidUsername"; break;    // usernameinvalid
    case 0x798b0b71u:                                                 // servererror
    case 0x914a5a79u:                                                 // badlogin
    case 0xfb463084u: line = "menucmd LoginFailure"; break;          // expired
    case 0x9f45ef19u:                                                 // username
        // True means the follow-up has taken over and its own answer decides what comes next, so
        // no menu line is queued.
        if (postUserName(false, answer.session)) return;
        line = "menucmd MF_NeedUsername";
        break;
    case 0xa0a6b6deu:                                                 // suspended
        if (answer.suspendMins != kLoginNoSuspendMins) {
            // The symbol is filled before the menu line is queued, so the dialog finds the time
            // when it opens.
            symSetStr("SuspendedTime", suspensionText(answer.suspendMins));
            line = "menucmd MF_TempSuspended";
        } else {
            line = "menucmd MF_Suspended";
        }
        break;
    case 0xcb4ef421u: line = "menucmd MF_NeedPassword"; break;       // nopassword
    case 0xcfcb632au: line = "menucmd SteamFailure"; break;          // badsteam
    case 0xd4ec4259u: line = "menucmd OverCapacity"; break;          // OverCapacity
    case 0xe89b54dbu:                                                 // terms
        // A new account accepts the terms together with its user name in one post. An existing one
        // posts "agree" only when the symbol's text begins with 0; a missing symbol or other text
        // brings up the terms menu.
        if (answer.newAccount) {
            if (postUserName(true, answer.session)) return;
        } else {
            const char* agree = symGetPtr("OstrelCreateAccountNeedAgree");
            if (agree != nullptr && agree[0] == '0') {
                posted(httpPostBackend("agree", replyDone, "session=%s", answer.session.c_str()));
                return;
            }
        }
        line = "menucmd MF_NeedTerms";
        break;
    case 0xf841878cu: line = "menucmd MF_TakenUsername"; break;      // usernametaken
    default: break;
    }
    if (line != nullptr) consoleQueue(line);
}

// Every answer starts here: the session and the token of the last one go.
void clearLogin() {
    login().session.Wipe();
    backendClearToken();
}

// The ticket file's text; "" when missing or unreadable (a line break at
// the end is not part of it, and a file that holds control characters or
// blanks holds no ticket).
void readTicketFile(std::string& ticket) {
    std::string error;
    if (!osReadOwnerOnlyFile(loginTicketFilePath().c_str(), ticket, kLoginTicketLimit, error)) {
        consoleDebugLogf("login: the stored ticket was not read: %s", error.c_str());
        return;
    }
    while (!ticket.empty() && (ticket.back() == '\n' || ticket.back() == '\r')) ticket.pop_back();
    for (const char c : ticket) {
        // The cast matters where char is signed: bytes from 0x80 up would otherwise compare as
        // negative and be rejected as control characters.
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
            consoleDebugLogf("login: the stored ticket file holds no ticket");
            wipeString(ticket);
            return;
        }
    }
}

// An empty ticket is written as an empty file instead of deleting it; loginLoadRegistry reads that
// back as a log-in that is not remembered.
bool writeTicketFile(const std::string& ticket) {
    std::string error;
    const std::string path = loginTicketFilePath();
    osMakeFolders(kvStore().Folder().c_str());   // the first write of a new settings folder
    if (osWriteOwnerOnlyFile(path.c_str(), ticket.data(), ticket.size(), error)) return true;
    consoleDebugLogf("login: the stored ticket was not written: %s", error.c_str());
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// The stored log-in

std::string loginTicketFilePath() {
    return kvStore().Folder() + "/" + kLoginTicketFileName;
}

void loginLoadRegistry() {
    CLoginContext& l = login();
    backendClearToken();
    l.email.clear();
    std::string ticket;
    readTicketFile(ticket);
    // An earlier run kept the ticket in the settings store in the clear:
    // it moves into the ticket file once and leaves the store.
    std::string old;
    if (registryReadString(kRegistryKey, "auth", old)) {
        // The ticket file wins over the old value, which is adopted only if the file gave nothing
        // and the write succeeded. The store's copy is deleted in either case.
        if (ticket.empty() && !old.empty() && writeTicketFile(old)) ticket = old;
        kvStore().Delete(kRegistryKey, "auth");
        wipeString(old);
    }
    registryReadString(kRegistryKey, "email", l.email);
    backendSetToken(ticket.c_str());
    // The choice is not stored on its own; having a ticket is what turns it on.
    l.remember = !ticket.empty();
    wipeString(ticket);
    symSetStr("OstrelLogin", l.email);
    symSet("OstrelLoginForget", l.remember ? "0" : "1");
    // Comes last, when the token, the e-mail and the symbols are all in place.
    backendTicketLoaded();
}

// Writes empty values instead of skipping the write, so that earlier ones are erased. After a
// sign-out with remember on, the ticket file becomes empty but the e-mail stays.
void loginStoreRegistry() {
    CLoginContext& l = login();
    ++l.storeWrites;
    const bool keep = l.remember && !backendToken().Empty();
    writeTicketFile(keep ? backendToken().Reveal() : std::string());
    registryWrite(kRegistryKey, "email", l.remember ? l.email.c_str() : "", 0);
    kvStore().Delete(kRegistryKey, "auth");
}

// Takes effect on disk at once: switching it off empties the ticket file and the stored e-mail,
// while the token in use is left alone.
void backendSetRemember(bool remember) {
    login().remember = remember;
    loginStoreRegistry();
}

bool backendRemembersLogin() {
    return login().remember;
}

// ---------------------------------------------------------------------------
// Log-in requests

void backendLoginPassword(const char* email, const char* password) {
    if (backendIsOffline()) return;
    CLoginContext& l = login();
    backendSetState(kBackendLoggingIn);
    std::string name = urlEncode(email != nullptr ? email : "");
    std::string pass = urlEncode(password != nullptr ? password : "");
    // Keeps the address as typed, not the encoded form, because loginStoreRegistry saves it once
    // the log-in succeeds.
    l.email = email != nullptr ? email : "";
    // A session still held comes from an earlier error answer, so these credentials are to be
    // linked to that unfinished log-in.
    if (!l.session.Empty())
        posted(httpPostBackend("linkAccount", replyDone, "email=%s&pass=%s&session=%s", name.c_str(), pass.c_str(),
                               l.session.Reveal().c_str()));
    else
        posted(httpPostBackend("loginPassword", replyDone, "email=%s&pass=%s", name.c_str(), pass.c_str()));
    // The encoded password is still the password, so this copy is wiped as well.
    wipeString(pass);
    wipeString(name);
}

void backendLoginFromSymbols(const char* emailSymbol, const char* passwordSymbol) {
    std::string email, password;
    if (emailSymbol != nullptr) symGet(emailSymbol, email);
    // Emptied before backendLoginPassword makes its offline check, so the password leaves the
    // symbol even when nothing is posted.
    if (passwordSymbol != nullptr && symGet(passwordSymbol, password)) symSet(passwordSymbol, "");
    backendLoginPassword(email.c_str(), password.c_str());
    wipeString(password);
}

void backendLoginAuthTicket(const char* ticket) {
    CLoginContext& l = login();
    ++l.ticketLogins;
    if (backendIsOffline()) return;
    const size_t length = ticket != nullptr ? std::strlen(ticket) : 0;
    // The ticket goes into the form unencoded, so a character such as & would start another field:
    // "ab%2Fcd" passes, "a&b" is refused. A null ticket has length 0 and fails here too, so the
    // code below can use the pointer.
    if (length > kLoginBrowserTicketMax || !loginIsUrlSafe(ticket, length)) {
        consoleDebugLogf("login: a ticket that is not URL-safe was refused");
        backendSetState(kBackendSignedOut);
        return;
    }
    backendSetState(kBackendLoggingIn);
    if (!l.session.Empty())
        posted(httpPostBackend("linkAccount", replyDone, "auth=%s&session=%s", ticket, l.session.Reveal().c_str()));
    else
        posted(httpPostBackend("loginAuthTicket", replyDone, "auth=%s", ticket));
}

int backendLoginAuthTicketCalls() {
    return login().ticketLogins;
}

// Sends the session of the last error answer in the auth field, where backendLoginAuthTicket puts
// a browser's ticket. It has to run before another answer wipes that session.
void backendLoginContinue() {
    if (backendIsOffline()) return;
    backendSetState(kBackendLoggingIn);
    posted(httpPostBackend("loginAuthTicket", replyDone, "auth=%s", login().session.Reveal().c_str()));
}

void backendLoginError(const char* text) {
    if (backendIsOffline()) return;
    clearLogin();
    // Only the error word is filled in, so "suspended" given here leads to MF_Suspended, without a
    // time.
    SLoginAnswer answer;
    answer.error = text != nullptr ? text : "";
    loginFailed(answer);
}

void backendLoginReply(const char* answer, size_t length) {
    if (backendIsOffline()) return;
    clearLogin();
    if (answer == nullptr || length == 0) {
        consoleDebugLogf("login: no answer; the backend is not available");
        backendSetState(kBackendNotAvailable);
        return;
    }
    SLoginAnswer read;
    readAnswer(answer, length, read);
    if (!read.sessionSafe) {
        consoleDebugLogf("login: an answer with a session that is not URL-safe was refused");
        backendSetState(kBackendSignedOut);
        return;
    }
    // An error outweighs a token: an answer that carries both is handled as a failure and its
    // token is dropped.
    if (read.error.empty() && !read.token.empty()) {
        // The connection must have the token first, because loginStoreRegistry saves what
        // backendToken() holds.
        backendLoggedIn(read.token.c_str());
        loginStoreRegistry();
        return;
    }
    // Stored before loginFailed, whose follow-up post may fail and re-enter this function. That
    // nested call clears the session, and setting it afterwards would bring it back.
    login().session.Set(read.session.data(), read.session.size());
    loginFailed(read);
}

void backendSignout() {
    if (backendIsOffline()) return;
    if (!backendToken().Empty()) {
        // The order matters: the request is queued and sent while the token still authenticates
        // the connection, then the token is cleared, and only then is the stored log-in rewritten,
        // so the ticket file ends up empty.
        backendPost("signout", nullptr, nullptr, "%s", "");
        backendSendQueuedAndClose();
        backendClearToken();
        loginStoreRegistry();
    }
    // Done without a token as well, so a sign-out during an unfinished log-in still disconnects
    // and resets the state.
    netDisconnect();
    backendSetState(kBackendSignedOut);
    // The account's data is gone with it: until the next account's own
    // loadout and settings arrive, "backend save" must not send this
    // one's local symbols in their place.
    for (const char* flag : {"_Connected_", "_GotLoadout_", "_GotSettings_"})
        symSet(flag, "0");
    // Nor may the next account find this one's settings: the players it
    // met and ignored come back only with its own settings.
    backendForgetSettings();
}

// ---------------------------------------------------------------------------
// The command line's ticket

void backendSetAuthToken(const char* text) {
    login().commandLineTicket.Set(text);
}

// Callers should not hold the pointer across backendSetAuthToken or a reset, which replace the
// text behind it.
const char* backendAuthToken() {
    const CSecretText& t = login().commandLineTicket;
    return t.Empty() ? nullptr : t.Reveal().c_str();
}

bool loginIsUrlSafe(const char* text, size_t length) {
    if (text == nullptr || length == 0) return false;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        // Explicit ranges keep the test independent of the locale. The percent sign admits text
        // that is already encoded, while & and =, which separate form fields, are refused.
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '%' ||
                        c == '.' || c == '_' || c == '~' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Tests

std::string loginSessionForTest() {
    return login().session.Reveal();
}

std::string loginEmailForTest() {
    return login().email;
}

int loginStoreRegistryCalls() {
    return login().storeWrites;
}

// Resets only this context; the connection's token, the ticket file and the settings store keep
// what they hold.
void backendLoginResetForTest() {
    CLoginContext& l = login();
    l.session.Wipe();
    l.email.clear();
    l.commandLineTicket.Wipe();
    l.remember = false;
    l.storeWrites = 0;
    l.ticketLogins = 0;
}
