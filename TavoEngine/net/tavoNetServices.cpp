#include "TavoEngine/net/tavoNetServices.h"

#include "TavoEngine/core/tavoInstalled.h"
#include "TavoEngine/net/tavoNetChat.h"

namespace {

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

void installNetServices(INetServices* services) {
    servicesSlot().Install(services);
}

INetServices& netServices() {
    return servicesSlot().Get();
}
