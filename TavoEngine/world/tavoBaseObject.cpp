#include "TavoEngine/world/tavoBaseObject.h"

CBaseObject::~CBaseObject() {
    ReleaseLinks(false);
}

void CBaseObject::ReleaseLinks(bool keepMarker) {
    if (!keepMarker) aliveMarker = 0;
    releaseNotifier.Fire(this);
    releaseNotifier.Clear();
    ownerNotifier.Fire(this);
    ownerNotifier.Clear();
    linkNotifier.Fire(this);
    linkNotifier.Clear();
}
