#pragma once
// The persistent backend connection, as the network pump sees it.
//
// Once a frame the pump runs the backend connection's own pump first
// (`backendPump`: log-in, numbered requests, answers), then offers every
// event of the connection layer to the backend connection before anything
// else (`backendOnSocketEvent`): the connection takes the events of its own
// socket and answers true; the pump then frees the event and does nothing
// more with it.
//
// This is the backend connection's stand-in until it is built: it has no
// socket, so it pumps nothing and takes no event. The calls are counted
// for tests.
//
// Main thread only.

#include "TavoEngine/net/tavoNetSocket.h"

void backendPump();
bool backendOnSocketEvent(const NetMessage& event);   // true: the event was the backend's

struct CBackendPumpLog {
    int pumps  = 0;
    int offers = 0;
};
const CBackendPumpLog& backendPumpLog();
void                   backendPumpResetForTest();
