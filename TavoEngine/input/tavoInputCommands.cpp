// The console commands of the key bindings: "inputBinding" (the disabled
// names) and "input" (settings, key capture and rebinding). Both stay
// registered across levels.
//
//   inputBinding enable|disable <name> [slot]
//       without a slot, for all 8 slots
//   input set controllerMapping <n>        the application's pad mapping
//   input set controllerShoulderMapping <n>
//   input set cursor <bool>                whether the cursor is wanted
//   input set preferMouseKeyboard <bool>   the input mode
//   input set padFocusFallback <name>      also the symbol "_padFocusFallback"
//   input set mousePos <x> <y>             the pointer to (x, y) of a 1920 x
//                                          1080 screen, scaled to the window
//   input requestNextKey <script>          the next press runs that menu
//                                          command script
//   input clearNextKeyRequest
//   input rebind <offset> <slot> <code>    action (offset + rebind scroll,
//                                          as one byte) gets the key
//   input rebindScrollUpdate <floatsym> <min> <max>
//                                          scroll := (max - min) x the float
//                                          symbol (0 when absent), truncated
//   input restoreDefaultBindings

#include <cstdint>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/platform/tavoSdlWindow.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/menus/tavoFloatSymbols.h"
#include "TavoEngine/menus/tavoMenuMouse.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

constexpr float kLayoutWidth  = 1920.0f;
constexpr float kLayoutHeight = 1080.0f;

void inputBindingCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(3)) {
        args.UnknownArg(1);
        return;
    }
    const bool enable = args.ArgIs(1, "enable");
    if (!enable && !args.ArgIs(1, "disable")) {
        args.UnknownArg(1);
        return;
    }
    const char* name = args.Arg(2);
    if (args.HasArgs(4)) {
        setBindingEnabled(args.ArgInt(3), name, enable);
        return;
    }
    for (int slot = 0; slot < kBindingSlots; ++slot)
        setBindingEnabled(slot, name, enable);
}

void moveMouse(float x, float y) {
    COsWindow* window = appWindow();
    if (window == nullptr)
        return;
    const OsRect client = window->ClientRect();
    appWarpMouse(static_cast<int>(x * static_cast<float>(client.Width()) / kLayoutWidth),
                        static_cast<int>(y * static_cast<float>(client.Height()) / kLayoutHeight));
}

void inputSet(CConsoleArgs& args) {
    if (!args.HasArgs(4)) {
        args.UnknownArg(2, "ccmd.input");
        return;
    }
    const char* value = args.Arg(3);
    if (args.ArgIs(2, "controllerMapping")) {
        if (CGameAppBase* app = getGameApp()) app->padMapping = args.ArgInt(3);
    } else if (args.ArgIs(2, "controllerShoulderMapping")) {
        if (CGameAppBase* app = getGameApp()) app->padShoulderMapping = args.ArgInt(3);
    } else if (args.ArgIs(2, "cursor")) {
        setCursorWanted(textToBool(value));
        setMenuInputFlag(textToBool(value) ? 1 : 0);
    } else if (args.ArgIs(2, "preferMouseKeyboard")) {
        setInputMode(textToBool(value));
    } else if (args.ArgIs(2, "padFocusFallback")) {
        symSet("_padFocusFallback", value);
        setPadFocusFallback(value);
    } else if (args.ArgIs(2, "mousePos") && args.HasArgs(5)) {
        moveMouse(args.ArgFloat(3), args.ArgFloat(4));
    } else {
        args.UnknownArg(2, "ccmd.input");
    }
}

void inputCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2)) {
        args.UnknownArg(0, "ccmd.input");
        return;
    }
    if (args.ArgIs(1, "set")) {
        inputSet(args);
    } else if (args.ArgIs(1, "requestNextKey") && args.HasArgs(3)) {
        requestNextKey(args.Arg(2));
    } else if (args.ArgIs(1, "clearNextKeyRequest")) {
        clearKeyRequest();
    } else if (args.ArgIs(1, "rebind") && args.HasArgs(5)) {
        const uint8_t action = static_cast<uint8_t>(args.ArgInt(2) + getRebindScroll());
        rebindActionKey(action, args.ArgInt(3), args.ArgInt(4));
    } else if (args.ArgIs(1, "rebindScrollUpdate") && args.NumArgsIs(5)) {
        float value = 0.0f;
        floatSymGet(args.Arg(2), value);
        setRebindScroll(static_cast<int>((args.ArgFloat(4) - args.ArgFloat(3)) * value));
    } else if (args.ArgIs(1, "restoreDefaultBindings")) {
        restoreDefaultBindings();
    } else {
        args.UnknownArg(1, "ccmd.input");
    }
}

CConsoleRegistrar g_inputBindingReg("inputBinding", inputBindingCommand, false,
                                    "inputBinding enable|disable <name> [slot]");
CConsoleRegistrar g_inputReg("input", inputCommand, false,
                             "input set <setting> <value>|requestNextKey <script>|clearNextKeyRequest|"
                             "rebind <action> <slot> <key>|rebindScrollUpdate <floatsym> <min> <max>|"
                             "restoreDefaultBindings");

}  // namespace
