#pragma once
// Kept for files not yet moved over: the local player slot lives in the
// network client (tavoNetClient.h).
#include "TavoEngine/net/tavoNetClient.h"
