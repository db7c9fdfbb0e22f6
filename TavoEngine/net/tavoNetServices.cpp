#include "TavoEngine/net/tavoNetServices.h"

#include "TavoEngine/core/tavoInstalled.h"
#include "TavoEngine/net/tavoBackend.h"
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

int INetServices::BackendAuthState() const {
    return backendAuthState();
}

bool INetServices::BackendAccountDataReady() const {
    return backendAccountDataReady();
}

void installNetServices(INetServices* services) {
    servicesSlot().Install(services);
}

INetServices& netServices() {
    return servicesSlot().Get();
}
