// What the input layer registers with the console at start-up, statically:
// the "if" conditions that ask it (util/tavoIfCommand.h: which input is in
// use and whether a key binding is enabled for the slot whose bindings are
// being run) and the binding selection of the menu command scripts
// (util/tavoMenuCmd.h).

#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoIfCommand.h"
#include "TavoEngine/util/tavoMenuCmd.h"

namespace {

bool usingMouseHolds(const CConsoleArgs&, int&) { return inputUsingMouseKeyboard(); }
bool usingPadHolds(const CConsoleArgs&, int&)   { return !inputUsingMouseKeyboard(); }

// 'if inputBinding name'.
bool inputBindingHolds(const CConsoleArgs& args, int& /*consumed*/) {
    return isBindingEnabled(getCurrentBinding(), args.Arg(2));
}

CIfConditionRegistrar usingMouseReg("usingMouse", 2, usingMouseHolds);
CIfConditionRegistrar usingPadReg("usingPad", 2, usingPadHolds);
CIfConditionRegistrar inputBindingReg("inputBinding", 3, inputBindingHolds);

struct SMenuCmdBindingInstaller {
    SMenuCmdBindingInstaller() { setMenuCmdSelectBinding(setCurrentBinding); }
} g_menuCmdBindingInstaller;

}  // namespace
