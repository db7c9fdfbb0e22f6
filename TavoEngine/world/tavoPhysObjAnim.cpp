// The object side of animation scripts, until the animation layer exists.
//
// Scripts are started only through the animation layer (`startAnimScript`),
// so until it is built no placed object ever has a running script: there is
// nothing to advance and nothing to delete. The animation scripts' own code
// replaces this file.
#include "TavoEngine/world/tavoPhysObj.h"

void CPhysObj::UpdateAnimScripts(float) {}

void CPhysObj::DestroyAnimScripts() {
    animScripts.clear();
}
