#include "game/online/backendEndpoints.h"

#include <cstring>
#include <map>

#include "TavoEngine/net/tavoAnswerConsole.h"
#include "TavoEngine/net/tavoHttp.h"
#include "game/online/netClient.h"

namespace {

struct Waiting {
    std::string       form;
    BackendCompletion completion = nullptr;
    bool              pending    = false;
};

std::map<std::string, Waiting>& waiting() {
    static std::map<std::string, Waiting> requests;
    return requests;
}

// The default completion: the answer's lines are backend console lines.
void armyConfigured(const char* body, int length, void*) {
    onConfigureArmyAnswer(body, length > 0 ? static_cast<size_t>(length) : 0);
}

void answerAsConsole(const char* body, int length, void*) {
    runAnswerAsConsole(body, length > 0 ? static_cast<size_t>(length) : 0);
}

void request(const char* endpoint, BackendCompletion completion, const std::string& form) {
    waiting()[endpoint] = {form, completion, true};
    backendPost(endpoint, completion, nullptr, "%s", form.c_str());
}

}  // namespace

void backendRequestGameData(const char* digest, BackendCompletion completion) {
    request("gameData", completion, std::string("hash=") + (digest != nullptr ? digest : ""));
}

void backendRequestAutoExecSrv(BackendCompletion completion) {
    request("autoExecSrv", completion, "");
}

void backendRedeemVipDiamonds() {
    request("redeemVIPDiamonds", answerAsConsole, "");
}

void backendConfigureArmy() {
    request("configureArmy", armyConfigured, "");
}

void backendQueueJoin(const char* location) {
    request("queuejoin", nullptr,
            "location=" + urlEncode(location != nullptr ? location : "") + "&version=" +
                std::to_string(netProtocolVersion()));
}

std::string backendLastFormForTest(const char* endpoint) {
    const auto found = waiting().find(endpoint);
    return found != waiting().end() ? found->second.form : std::string();
}

bool backendAnswerForTest(const char* endpoint, const std::string& body) {
    const auto found = waiting().find(endpoint);
    if (found == waiting().end() || !found->second.pending)
        return false;
    found->second.pending = false;
    if (found->second.completion != nullptr)
        found->second.completion(body.c_str(), static_cast<int>(body.size()), nullptr);
    return true;
}

void backendEndpointsResetForTest() {
    waiting().clear();
}
