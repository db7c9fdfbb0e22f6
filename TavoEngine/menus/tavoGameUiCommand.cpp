// The "gameui" command: how menu scripts steer the menus.
//
//   gameui <sub-command> [arguments]
//
// Focus by id or name, enable, disable, hide and show items and groups,
// mouse-enable items, refresh and unload menus by filter name, tune pad
// navigation and the reference canvas, make the UI ignore input for a
// while, record or replay UI input. The command and sub-command names
// ignore letter case; token counts count every token of the line, and a
// count that does not fit does nothing. Item names are exact: the first
// item of that name across the loaded menus, in menu-list order.
//
// Name forms: "...Group" takes several names and acts on the first item of
// each; "...All" takes several names and acts on each item's subtree
// (except "mEnableAll", "mDisableAll", "disableImmediateAll" and
// "showAll", which take one name); "disableAllNamed" acts on every item of
// that name; "...ChildOf" acts on the item named by the second name below
// the item named by the first. The focus sub-commands set only the focus
// id; the items follow in the next focus passes.
//
// "set canvasDX" and "set canvasDY" refuse values of 0 or less (every menu
// scale divides by them). "focusNameTryList" with a step of 0 tries no
// numbered name. "record" opens nothing and records nothing; "replay" plays
// the UI replay of that name (tavoUiReplay.h): an absolute name, or one
// holding ".." or control characters, is refused.
//
// Stays registered across levels. Main thread only.

#include <cstdio>
#include <string>
#include <vector>

#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/menus/tavoGameUi.h"
#include "TavoEngine/menus/tavoLocalizedText.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/menus/tavoMenuList.h"
#include "TavoEngine/menus/tavoMenuServices.h"
#include "TavoEngine/menus/tavoMenuTree.h"
#include "TavoEngine/menus/tavoUiReplay.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

constexpr char kUsage[]           = "ccmd.gameui";
constexpr int  kTryListNameLength = 63;

enum ESub : int {
    kFocusID, kSaveFocusID, kDirectPushName, kFocusName, kFocusNamedChild, kFocusNameTry, kFocusNameTryList,
    kMEnable, kMEnableAll, kMDisable, kMDisableAll,
    kDisable, kDisableAllNamed, kDisableGroup, kDisableAll, kDisableChildOf, kDisableAllChildOf,
    kDisableImmediate, kDisableImmediateAll,
    kEnable, kEnableGroup, kEnableAll, kEnableChildOf, kEnableAllChildOf,
    kHide, kHideGroup, kHideAll, kHideChildOf,
    kShow, kShowToggle, kShowGroup, kShowAll, kShowChildOf,
    kSet, kIgnoreActivateTime, kFocusRadedaReset, kRefreshFilterName,
    kClearAllMatchingFilterName, kClearAllNotMatchingFilterName, kWaitMouseMove, kIgnoreInputTime,
    kTagZones, kClearScrollableDrawHashes, kRecord, kReplay,
    kSubCount
};

// Each sub-command's name and token count: exactly `tokens`, or at least
// that many when `atLeast`; 0 tokens: any count.
struct SubCommand {
    const char* name;
    int         tokens;
    bool        atLeast;
};
constexpr SubCommand kSubs[kSubCount] = {
    {"focusID", 3, false},
    {"saveFocusID", 3, false},
    {"directPushName", 3, false},
    {"focusName", 3, false},
    {"focusNamedChild", 4, false},
    {"focusNameTry", 3, true},
    {"focusNameTryList", 6, true},
    {"mEnable", 3, false},
    {"mEnableAll", 3, false},
    {"mDisable", 3, false},
    {"mDisableAll", 3, false},
    {"disable", 3, false},
    {"disableAllNamed", 3, false},
    {"disableGroup", 3, true},
    {"disableAll", 3, true},
    {"disableChildOf", 4, false},
    {"disableAllChildOf", 4, false},
    {"disableImmediate", 3, false},
    {"disableImmediateAll", 3, false},
    {"enable", 3, true},
    {"enableGroup", 3, true},
    {"enableAll", 3, true},
    {"enableChildOf", 4, true},
    {"enableAllChildOf", 4, false},
    {"hide", 3, false},
    {"hideGroup", 3, true},
    {"hideAll", 3, true},
    {"hideChildOf", 4, false},
    {"show", 3, false},
    {"showToggle", 3, false},
    {"showGroup", 3, true},
    {"showAll", 3, false},
    {"showChildOf", 4, false},
    {"set", 4, true},
    {"ignoreActivateTime", 3, true},
    {"focusRadedaReset", 2, false},
    {"refreshFilterName", 3, true},
    {"clearAllMatchingFilterName", 3, false},
    {"clearAllNotMatchingFilterName", 3, false},
    {"waitMouseMove", 0, true},
    {"ignoreInputTime", 3, true},
    {"tagZones", 3, true},
    {"clearScrollableDrawHashes", 0, true},
    {"record", 3, true},
    {"replay", 3, true},
};

int findSub(const CConsoleArgs& args) {
    for (int i = 0; i < kSubCount; ++i)
        if (args.ArgIs(1, kSubs[i].name)) return i;
    return -1;
}

bool countFits(const SubCommand& sub, const CConsoleArgs& args) {
    return sub.atLeast ? args.HasArgs(sub.tokens) : args.NumArgsIs(sub.tokens);
}

CMenuItem* item(const char* name) {
    return name != nullptr ? findMenuItemByName(name) : nullptr;
}

// The item named by token `child` below the item named by token `parent`.
CMenuItem* childOf(const CConsoleArgs& args, int parent, int child) {
    CMenuItem* p = item(args.Arg(parent));
    return p != nullptr ? findNamedChild(p, args.Arg(child)) : nullptr;
}

// Runs f on the first item of each name from token 2 on.
template <class F>
void eachNamed(const CConsoleArgs& args, F f) {
    for (int i = 2; i < args.tokenCount; ++i)
        if (CMenuItem* it = item(args.Arg(i))) f(it);
}

template <class F>
void onNamed(const CConsoleArgs& args, int token, F f) {
    if (CMenuItem* it = item(args.Arg(token))) f(it);
}

template <class F>
void onChild(const CConsoleArgs& args, F f) {
    if (CMenuItem* it = childOf(args, 2, 3)) f(it);
}

void disable(CMenuItem* it) { setDisabled(it, true, false); }
void enable(CMenuItem* it) { setDisabled(it, false, false); }
void hide(CMenuItem* it) { it->hidden = 1; }
void show(CMenuItem* it) { it->hidden = 0; }

// prefix, current, end, step, then "/tryOnFail" name pairs.
void focusNameTryList(const CConsoleArgs& args) {
    const char* prefix = args.Arg(2);
    const int current = args.ArgInt(3);
    const int end = args.ArgInt(4);
    const int step = args.ArgInt(5);
    if (step != 0) {
        char name[kTryListNameLength + 1];
        // 64-bit steps: a step near the int limits never wraps around.
        for (long long i = static_cast<long long>(current) + step; i >= 0 && i < end; i += step) {
            std::snprintf(name, sizeof(name), "%s%lld", prefix, i);
            if (tryFocusMenuItemByName(name)) return;
        }
    }
    for (int i = 6; i + 1 < args.tokenCount; i += 2)
        if (args.ArgIs(i, "/tryOnFail")) tryFocusMenuItemByName(args.Arg(i + 1));
}

void setCanvas(const CConsoleArgs& args, bool width) {
    const int value = args.ArgInt(3);
    if (value <= 0) {
        consoleDebugLogf("gameui set %s: %s refused, the canvas size must be above 0", args.Arg(2), args.Arg(3));
        return;
    }
    GameUiState& ui = gameUi();
    (width ? ui.canvasWidth : ui.canvasHeight) = value;
    (width ? ui.canvasWidthF : ui.canvasHeightF) = static_cast<float>(value);
}

void set(const CConsoleArgs& args) {
    GameUiState& ui = gameUi();
    if (args.ArgIs(2, "menuDirectionThreshhold")) {
        ui.directionThreshold = args.ArgInt(3);
    } else if (args.ArgIs(2, "menuDirectionDelay")) {
        ui.directionDelay = args.ArgFloat(3);
    } else if (args.ArgIs(2, "menuDirectionRepeatDelay")) {
        ui.directionRepeat = args.ArgFloat(3);
    } else if (args.ArgIs(2, "radedaMaster") && args.NumArgsIs(5)) {
        if (CMenuItem* it = item(args.Arg(3))) setArcFocusOrigin(it, item(args.Arg(4)));
    } else if (args.ArgIs(2, "canvasDX")) {
        setCanvas(args, true);
    } else if (args.ArgIs(2, "canvasDY")) {
        setCanvas(args, false);
    } else {
        args.UnknownArg(2);
    }
}

void uiReplay(const CConsoleArgs& args, bool recording) {
    const char* name = args.Arg(2);
    if (!isSafeMemberPath(name)) {
        consoleDebugLogf("gameui %s: refused replay name '%s'", args.Arg(1), name);
        return;
    }
    uiReplayOpen(name, recording ? 0 : 1);
}

void run(int sub, CConsoleArgs& args) {
    const char* name = args.Arg(2);
    switch (sub) {
    case kFocusID: {
        const int id = args.ArgInt(2);
        if (id != -1) setFocusId(id);
        break;
    }
    case kSaveFocusID: {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", getFocusId());
        symSet(name, text);
        break;
    }
    case kDirectPushName:
        if (CMenuItem* it = item(name))
            if (CMenuItem* target = redirectTarget(it))
                for (const std::string& line : target->CommandPress) consoleQueue(line.c_str());
        break;
    case kFocusName:
        if (CMenuItem* it = item(name)) {
            if (it->Focus != -1) setFocusId(it->Focus);
        } else {
            consoleDebugLogf("failed to find focusName: [%s] controller [%d]", name, netServices().LocalPlayerIndex());
        }
        break;
    case kFocusNamedChild:
        if (CMenuItem* parent = item(name)) {
            CMenuItem* child = findNamedChild(parent, args.Arg(3));
            if (child != nullptr && child->Focus != -1) setFocusId(child->Focus);
        } else {
            consoleDebugLogf("failed to find focusNamedChild: [%s, %d]", name, -1);
        }
        break;
    case kFocusNameTry:
        for (int i = 2; i < args.tokenCount; ++i)
            if (tryFocusMenuItemByName(args.Arg(i))) break;
        break;
    case kFocusNameTryList: focusNameTryList(args); break;
    case kMEnable: onNamed(args, 2, [](CMenuItem* it) { it->mouseDisabled = 0; }); break;
    case kMEnableAll: onNamed(args, 2, [](CMenuItem* it) { setMouseDisabledTree(it, false); }); break;
    case kMDisable: onNamed(args, 2, [](CMenuItem* it) { it->mouseDisabled = 1; }); break;
    case kMDisableAll: onNamed(args, 2, [](CMenuItem* it) { setMouseDisabledTree(it, true); }); break;
    case kDisable: onNamed(args, 2, disable); break;
    case kDisableAllNamed: {
        std::vector<CMenuItem*> group;
        collectMenuGroup(menuRoots(), name, group);
        for (CMenuItem* it : group) disable(it);
        break;
    }
    case kDisableGroup: eachNamed(args, disable); break;
    case kDisableAll: eachNamed(args, [](CMenuItem* it) { setDisabledTree(it, true, false); }); break;
    case kDisableChildOf: onChild(args, disable); break;
    case kDisableAllChildOf: onChild(args, [](CMenuItem* it) { setDisabledTree(it, true, false); }); break;
    case kDisableImmediate: onNamed(args, 2, [](CMenuItem* it) { setDisabled(it, true, true); }); break;
    case kDisableImmediateAll: onNamed(args, 2, [](CMenuItem* it) { setDisabledTree(it, true, true); }); break;
    case kEnable: onNamed(args, 2, enable); break;
    case kEnableGroup: eachNamed(args, enable); break;
    case kEnableAll: eachNamed(args, [](CMenuItem* it) { setDisabledTree(it, false, false); }); break;
    case kEnableChildOf: onChild(args, enable); break;
    case kEnableAllChildOf: onChild(args, [](CMenuItem* it) { setDisabledTree(it, false, false); }); break;
    case kHide: onNamed(args, 2, hide); break;
    case kHideGroup: eachNamed(args, hide); break;
    case kHideAll: eachNamed(args, [](CMenuItem* it) { setHiddenTree(it, true); }); break;
    case kHideChildOf: onChild(args, hide); break;
    case kShow: onNamed(args, 2, show); break;
    case kShowToggle: onNamed(args, 2, [](CMenuItem* it) { it->hidden = it->hidden ? 0 : 1; }); break;
    case kShowGroup: eachNamed(args, show); break;
    case kShowAll: onNamed(args, 2, [](CMenuItem* it) { setHiddenTree(it, false); }); break;
    case kShowChildOf: onChild(args, show); break;
    case kSet: set(args); break;
    case kIgnoreActivateTime: gameUi().ignoreActivateTime = args.ArgFloat(2); break;
    case kFocusRadedaReset: gameUi().stickHold = true; break;
    case kRefreshFilterName:
        for (int i = 2; i < args.tokenCount; ++i) menuRefreshFilterName(args.Arg(i), 0);
        break;
    case kClearAllMatchingFilterName: unloadMenusByFilter(name); break;
    case kClearAllNotMatchingFilterName: unloadMenusExceptFilter(name); break;
    case kWaitMouseMove: gameUi().waitMouseMove = true; break;
    case kIgnoreInputTime: gameUi().ignoreInputTime = args.ArgFloat(2); break;
    case kTagZones:
        if (args.ArgIs(2, "show"))
            --gameUi().textLinkBlock;
        else if (args.ArgIs(2, "hide"))
            ++gameUi().textLinkBlock;
        break;
    case kClearScrollableDrawHashes: clearScrollableDrawKey(); break;
    case kRecord: uiReplay(args, true); break;
    case kReplay: uiReplay(args, false); break;
    default: break;
    }
}

void gameuiCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2)) return;
    const int sub = findSub(args);
    if (sub < 0) {
        args.UnknownArg(1, kUsage);
        return;
    }
    if (!countFits(kSubs[sub], args)) return;
    run(sub, args);
}

CFunctionCommand  g_gameuiRegCommand(gameuiCommand, false);
CConsoleRegistrar g_gameuiReg(g_gameuiRegCommand, "gameui",
                              "gameui <sub-command> [arguments]: focus, enable, disable, hide and show menu "
                              "items, menu filters, pad navigation and canvas settings, UI replays");

}  // namespace
