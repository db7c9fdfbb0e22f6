/*
 * Gives the scene pass's navigation debug hook an empty body.
 */
#include "TavoEngine/world/tavoNavDebugDraw.h"

void CNavDebugDraw::Draw(const CViewInfo& /*view*/) {}
