#include "TavoEngine/net/tavoNetServices.h"

#include "TavoEngine/core/tavoInstalled.h"
#include "TavoEngine/net/tavoNetChat.h"

namespace {

std::vector<std::string>& droppedPosts() {
    static std::vector<std::string> posts;
    return posts;
}

CInstalled<INetServices>& servicesSlot() {
    static CInstalled<INetServices> slot;
    return slot;
}

}  // namespace

void INetServices::SendChat(const char* text) {
    netSendChat(text);
}

void INetServices::QueueBackendChat(const char* channel, const char* text) {
    netRecordBackendChat(channel, text);
}

bool INetServices::BackendPost(const char* what) {
    droppedPosts().emplace_back(what != nullptr ? what : "");
    return false;
}

const std::vector<std::string>& backendDroppedPosts() {
    return droppedPosts();
}

void backendDroppedPostsResetForTest() {
    droppedPosts().clear();
}

void installNetServices(INetServices* services) {
    servicesSlot().Install(services);
}

INetServices& netServices() {
    return servicesSlot().Get();
}
