#include "TavoEngine/net/tavoNetClient.h"

int netCommandDelay() {
    return kNetCommandLead;
}
