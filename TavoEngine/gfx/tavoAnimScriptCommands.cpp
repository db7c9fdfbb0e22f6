// The console commands that start and stop animation scripts
// (tavoAnimation.h).
//
//   addAnim [toChild index] script [speed [start time]]
//                     starts the script on the line's target (a placed
//                     object), or on its child number index; the script
//                     name keeps only what follows its last '/' (or '\')
//   addUIAnim item script [speed [start time]]
//                     starts the script on the named menu item
//   stopAnim name     stops the target's scripts of that name
//
// Speed defaults to 1 and the start time to 0. A line without a placed
// target does nothing. Reports go to the debug log:
//   "Invalid 'addAnim toChild' command"       the index is outside the child list
//   "Child check failed on addAnim toChild"   no child there, or not a placed object
//   "FAILED to add Animation [%s] to [%s]"    the script could not be started

#include <cstring>
#include <string>

#include "TavoEngine/gfx/tavoAnimation.h"
#include "TavoEngine/menus/tavoMenuItemAnim.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/world/tavoBaseObject.h"
#include "TavoEngine/world/tavoPhysObj.h"

namespace {

CPhysObj* placedTarget(CBaseObject* target) {
    return target != nullptr ? target->AsPhysObj() : nullptr;
}

// The script name without its folders.
std::string leafName(const char* name) {
    const char* cut = std::strrchr(name, '/');
    if (cut == nullptr) cut = std::strrchr(name, '\\');
    return cut != nullptr ? std::string(cut + 1) : std::string(name);
}

void addAnimCommand(CConsoleArgs& args, CBaseObject* target) {
    if (!args.HasArgs(2)) return;
    CPhysObj* object = placedTarget(target);
    if (object == nullptr) return;
    int scriptToken = 1;
    if (args.ArgIs(1, "toChild")) {
        if (!args.HasArgs(4)) return;
        const int index = args.ArgInt(2);
        if (index < 0 || static_cast<size_t>(index) >= object->children.size()) {
            consoleDebugLog("Invalid 'addAnim toChild' command");
            return;
        }
        CPhysObj* child = placedTarget(object->children[static_cast<size_t>(index)]);
        if (child == nullptr) {
            consoleDebugLog("Child check failed on addAnim toChild");
            return;
        }
        object      = child;
        scriptToken = 3;
    }
    const float speed = args.HasArgs(scriptToken + 2) ? args.ArgFloat(scriptToken + 1) : 1.0f;
    const float start = args.HasArgs(scriptToken + 3) ? args.ArgFloat(scriptToken + 2) : 0.0f;
    const std::string name = leafName(args.Arg(scriptToken));
    if (!object->PlayAnimScript(name.c_str(), speed, start))
        consoleDebugLogf("FAILED to add Animation [%s] to [%s]", name.c_str(), object->GetTypeName());
}

void addUIAnimCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(3)) return;
    const float speed = args.HasArgs(4) ? args.ArgFloat(3) : 1.0f;
    const float start = args.HasArgs(5) ? args.ArgFloat(4) : 0.0f;
    startMenuItemAnimScript(args.Arg(1), args.Arg(2), speed, start);
}

void stopAnimCommand(CConsoleArgs& args, CBaseObject* target) {
    if (!args.HasArgs(2)) return;
    if (CPhysObj* object = placedTarget(target)) object->StopAnimScripts(args.Arg(1));
}

CConsoleRegistrar g_addAnimReg("addAnim", addAnimCommand, false,
                               "addAnim [toChild index] script [speed [start]]: starts an animation script "
                               "on the target");
CConsoleRegistrar g_addUIAnimReg("addUIAnim", addUIAnimCommand, false,
                                 "addUIAnim item script [speed [start]]: starts an animation script on a menu item");
CConsoleRegistrar g_stopAnimReg("stopAnim", stopAnimCommand, false,
                                "stopAnim name: stops the target's animation scripts of that name");

}  // namespace
