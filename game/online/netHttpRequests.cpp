// The network pump's HTTP step: at most one queued request started, then
// every finished request completed (its completion called with the body,
// or with none on failure), all on the main thread.
//
// The HTTP client is still to come: nothing queues requests yet, so this
// step has nothing to start or finish. It is counted for tests.

#include "game/online/netClient.h"

void CNetClient::PumpHttpRequests() {
    ++log_.httpSteps;
}
