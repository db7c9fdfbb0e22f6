/*
 * Turns pad button states into queued console lines, using bindings parsed from a script file. The
 * first update or firing loads that file: readFile follows includes and takes each block through
 * readHeader, readBody and keep, into a map looked up by key word or into the MultiPress list. An
 * update builds key words from the button states and passes them to fireControllerBindings, which
 * checks group and game state before queueing; MultiPress bindings are then tested against the pad
 * directly. The registry also holds the disabled groups per slot, which a load adds to but does
 * not clear.
 */
#include "TavoEngine/input/tavoControllerBindings.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/files/tavoPack.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyBindings.h"
#include "TavoEngine/input/tavoPads.h"
#include "TavoEngine/net/tavoNetServices.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/core/tavoConsoleArgs.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

struct Registry {
    // Set by a load even when the file is missing or empty, so an empty registry is not read again
    // on the next frame.
    bool                                               built = false;
    // The whole word is the key, flags included, so a lookup finds exact matches alone: a "PRESSED
    // +paused" binding is not found under the plain PRESSED word.
    std::map<uint32_t, std::vector<CControllerBinding>> byKeyWord;
    std::vector<CControllerBinding>                    multiPress;
    std::set<std::string>                              disabled[kControllerBindingSlots];
};

Registry               g_registry;
CControllerBindingsLog g_log;
// Handed out by reference when a key word has no bindings, so it has to outlive the call.
const std::vector<CControllerBinding> kNoBindings;

struct ButtonName {
    const char* name;
    int         id;
};
constexpr ButtonName kButtonNames[] = {
    {"A", kCBindA},
    {"B", kCBindB},
    {"X", kCBindX},
    {"Y", kCBindY},
    {"LShoulder", kCBindLShoulder},
    {"RShoulder", kCBindRShoulder},
    {"LStick", kCBindLStick},
    {"RStick", kCBindRStick},
    {"DPadUp", kCBindDPadUp},
    {"DPadDown", kCBindDPadDown},
    {"DPadLeft", kCBindDPadLeft},
    {"DPadRight", kCBindDPadRight},
    {"Back", kCBindBack},
    {"Start", kCBindStart},
    {"LShoulderAnalog", kCBindLShoulderAnalog},
    {"RShoulderAnalog", kCBindRShoulderAnalog},
};

// Engine pad button of each binding button id (index = id).
constexpr int kPadButtonOf[] = {0, 1, 2, 3, 4, 9, 10, 11, 12, 5, 6, 7, 8, 13, 14, 0, 0};

// The per-frame order of (binding id) pairs.
constexpr int kFrameOrder[] = {
    kCBindA, kCBindB, kCBindX, kCBindY, kCBindLShoulder, kCBindRShoulder, kCBindLStick, kCBindRStick,
    kCBindDPadUp, kCBindDPadDown, kCBindDPadLeft, kCBindDPadRight, kCBindStart, kCBindBack,
};

// With equal lengths a prefix match covers the whole string. Without the length test the token
// "LShoulderAnalog" (15 characters) could match the earlier table entry "LShoulder" (9).
bool strIEquals(const char* a, const char* b) {
    return std::strlen(a) == std::strlen(b) && startsWithNoCase(a, b);
}

bool slotInRange(int slot) {
    return slot >= 0 && slot < kControllerBindingSlots;
}

int buttonByName(const char* token) {
    for (const ButtonName& b : kButtonNames)
        if (strIEquals(token, b.name)) return b.id;
    return kCBindNone;
}

// Header tokens before the "{".
void readHeader(const CConsoleArgs& line, CControllerBinding& out) {
    int buttonCount = 0;
    const int last = line.tokenCount - 1;
    for (int i = 0; i < last; ++i) {
        const char* token = line.Arg(i);
        if (token[0] == '@') {
            out.group = token + 1;
        } else if (token[0] == '!' && token[1] == '@') {
            out.group = token + 2;
            // Takes effect while the header is read, before keep looks at the binding, so a block
            // dropped for "!Retail" still leaves its group disabled.
            for (std::set<std::string>& slot : g_registry.disabled) slot.insert(out.group);
        } else if (strIEquals(token, "PRESSED")) {
            out.keyWord |= kCBindPressed;
        } else if (strIEquals(token, "RELEASED")) {
            out.keyWord |= kCBindReleased;
        } else if (strIEquals(token, "+paused")) {
            out.keyWord |= kCBindPaused;
            // Held twice on purpose: the flag bit chooses the list in byKeyWord, while the boolean
            // makes passes test the real pause state, because an update fires both pause words
            // whatever that state is.
            out.needsPaused = true;
        } else if (strIEquals(token, "-paused")) {
            out.keyWord |= kCBindNotPaused;
            out.needsNotPaused = true;
        } else if (strIEquals(token, "+inGame")) {
            // Adds no key word bit, so the binding shares a list with unconditional ones and
            // passes alone decides.
            out.needsInMatch = true;
        } else if (strIEquals(token, "-inGame")) {
            out.needsNotInMatch = true;
        } else if (strIEquals(token, "EDITMODE")) {
            out.keyWord |= kCBindEditMode;
            out.editMode = true;
        } else if (strIEquals(token, "MultiPress")) {
            out.keyWord |= kCBindMultiPress;
        } else if (strIEquals(token, "+gameValidation")) {
            out.needsGameCondition = true;
            // Consumes the condition name too, so it is not then read as a button or flag. With no
            // token left before the brace, gameCondition stays empty.
            if (i + 1 < last) out.gameCondition = line.Arg(++i);
        } else if (strIEquals(token, "!Retail")) {
            out.retail = false;
        } else if (const int id = buttonByName(token); id != kCBindNone) {
            // The low eight bits hold a single id, so a later button replaces an earlier one: "A B
            // PRESSED" gives 2 | kCBindPressed, while buttons keeps 1 and 2. A seventh button
            // would change the word but not be stored.
            out.keyWord = (out.keyWord & ~0xffu) | static_cast<uint32_t>(id);
            if (buttonCount < kControllerBindingButtons) out.buttons[buttonCount++] = id;
        }
    }
}

// If the file ends before the closing brace, the error is reported but the lines gathered so far
// stay in the binding, and the caller keeps it.
void readBody(CScriptFile& file, CControllerBinding& out) {
    while (file.NextRawLine()) {
        const CConsoleArgs& line = file.args;
        if (line.EndsWithCloseBrace()) return;
        if (line.tokenCount == 0 || line.EndsWithOpenBrace()) continue;
        const std::string& raw = line.rawLine;
        const size_t start = raw.find_first_not_of(' ');
        // Cuts leading spaces but not tabs. The size fallback yields an empty string where passing
        // npos to substr would throw.
        out.commands.push_back(raw.substr(start == std::string::npos ? raw.size() : start));
    }
    parserError(file.args, "controller binding without a closing \"}\"");
}

// MultiPress bindings go to their own list because they are judged by their set of buttons, not
// found by a key word.
void keep(CControllerBinding&& binding) {
    if (!binding.retail) return;
    if (binding.keyWord & kCBindMultiPress)
        g_registry.multiPress.push_back(std::move(binding));
    else
        g_registry.byKeyWord[binding.keyWord].push_back(std::move(binding));
}

// The reading list is a stack of the files now open, outermost first. A file that fails to open
// returns before it is pushed, so the pop at the end removes this file's own path. Finished files
// leave the stack, so including one twice in succession is allowed and enters its bindings twice.
void readFile(const char* path, std::vector<std::string>& reading) {
    CScriptFile file;
    if (!file.Open(path, 0)) return;
    reading.emplace_back(path);
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "include") && line.NumArgsIs(2)) {
            const char* inner = line.Arg(1);
            const bool open = std::any_of(reading.begin(), reading.end(),
                                          [&](const std::string& p) { return strIEquals(p.c_str(), inner); });
            // The depth test counts the outermost file as well: with the limit of 8, the eighth
            // open file cannot include a ninth.
            if (!isSafeMemberPath(inner))
                parserError(line, "controller bindings include \"%s\" refused", inner);
            else if (open)
                parserError(line, "controller bindings \"%s\" already being read; include skipped", inner);
            else if (static_cast<int>(reading.size()) >= kControllerIncludeDepth)
                parserError(line, "controller bindings nested deeper than %d; include of \"%s\" skipped",
                            kControllerIncludeDepth, inner);
            else
                readFile(inner, reading);
            continue;
        }
        if (!line.EndsWithOpenBrace()) continue;
        CControllerBinding binding;
        // Must run before readBody, which moves file.args, and with it this line, on to the lines
        // of the body.
        readHeader(line, binding);
        readBody(file, binding);
        keep(std::move(binding));
    }
    reading.pop_back();
}

void ensureBuilt() {
    if (!g_registry.built) loadControllerBindings(kControllerBindingsFile);
}

// Without an app the game counts as not paused, so "-paused" bindings can fire and "+paused" ones
// cannot. isInMatch follows the same rule.
bool isPaused(const CGameAppBase* app) {
    return app != nullptr && app->PauseLevel() > 0;
}

bool isInMatch(const CGameAppBase* app) {
    return app != nullptr && app->IsInMatch();
}

// Group and state conditions.
bool passes(const CControllerBinding& b, int slot) {
    // Also covers a caller that hands fireControllerBindings a word containing kCBindEditMode.
    if (b.editMode) return false;
    if (!b.group.empty() && g_registry.disabled[slot].count(b.group) != 0) return false;
    CGameAppBase* app = getGameApp();
    if (b.needsInMatch && !isInMatch(app)) return false;
    if (b.needsNotInMatch && isInMatch(app)) return false;
    if (b.needsPaused && !isPaused(app)) return false;
    if (b.needsNotPaused && isPaused(app)) return false;
    if (b.needsGameCondition && !(app != nullptr && app->CheckGameValidation(b.gameCondition.c_str())))
        return false;
    return true;
}

void queueLines(const CControllerBinding& b) {
    for (const std::string& line : b.commands) consoleQueue(line.c_str());
}

// Pressed is tested before down, so a button that went down this frame sets seen and the others
// need only be held. With LShoulder held and A pressed this frame the result is true; a frame
// later both are merely held, seen stays false, and the lines are not queued again.
bool multiPressed(const CControllerBinding& b, int slot) {
    bool seen = false;
    for (const int id : b.buttons) {
        // Unused entries are 0, so the first of them ends the walk. An analog id ends it too, and
        // buttons named after it are not tested.
        if (id == kCBindNone || id >= kCBindLShoulderAnalog) break;
        const int button = kPadButtonOf[id];
        if (padButtonPressed(button, slot))
            seen = true;
        else if (!padButtonDown(button, slot))
            return false;
    }
    return seen;
}

// Lookups need the exact word, so the plain word and both pause variants are tried in turn, and
// passes drops the variant that does not fit. For a held A these are 1, 1 | kCBindPaused and 1 |
// kCBindNotPaused.
void fireFrameWords(uint32_t word, int slot) {
    fireControllerBindings(word, slot);
    fireControllerBindings(word | kCBindPaused, slot);
    fireControllerBindings(word | kCBindNotPaused, slot);
}

// Token counts include the command name: "cbinding disable pauseMenu" has three and reaches all
// slots, "cbinding disable pauseMenu 2" has four and reaches slot 2. A slot outside 0..7 is
// ignored by the functions called.
void cbindingCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(3)) {
        args.UnknownArg(0, "ccmd.cbinding");
        return;
    }
    const bool enable = args.ArgIs(1, "enable");
    if (!enable && !args.ArgIs(1, "disable")) {
        args.UnknownArg(1);
        return;
    }
    const char* group = args.Arg(2);
    auto apply = [&](int slot) {
        if (enable)
            enableControllerGroup(group, slot);
        else
            disableControllerGroup(group, slot);
    };
    if (args.HasArgs(4)) {
        apply(args.ArgInt(3));
        return;
    }
    for (int slot = 0; slot < kControllerBindingSlots; ++slot) apply(slot);
}

void playerInputPauseCommand(CConsoleArgs& args, CBaseObject*) {
    if (!args.HasArgs(2)) {
        args.UnknownArg(0, "ccmd.playerinputpause");
        return;
    }
    const bool paused = args.ArgBool(1);
    if (args.NumArgsIs(2)) {
        for (int slot = 0; slot < kInputPauseSlots; ++slot) setPlayerInputPaused(slot, paused);
        return;
    }
    // Reached whenever there are more than two tokens; the value of the third is not read.
    setPlayerInputPaused(netServices().LocalPlayerIndex(), paused);
}

CConsoleRegistrar g_cbindingReg("cbinding", cbindingCommand, false,
                                "cbinding enable|disable <group> [slot]");
CConsoleRegistrar g_playerInputPauseReg("playerinputpause", playerInputPauseCommand, false,
                                        "playerinputpause <flag> [localOnly]");

}  // namespace

int controllerBindingPadButton(int bindingButton) {
    if (bindingButton < 0 || bindingButton > kCBindRShoulderAnalog) return 0;
    return kPadButtonOf[bindingButton];
}

// References from the two getters below must not be used across a load, since both lists are
// emptied here.
void loadControllerBindings(const char* path) {
    g_registry.byKeyWord.clear();
    g_registry.multiPress.clear();
    g_registry.built = true;
    // A null path leaves an empty registry that counts as built, so the default file is not loaded
    // later.
    if (path == nullptr) return;
    std::vector<std::string> reading;
    readFile(path, reading);
}

// Shows what is loaded now and does not trigger a load itself.
const std::vector<CControllerBinding>& controllerBindingsFor(uint32_t keyWord) {
    const auto it = g_registry.byKeyWord.find(keyWord);
    return it != g_registry.byKeyWord.end() ? it->second : kNoBindings;
}

const std::vector<CControllerBinding>& multiPressControllerBindings() {
    return g_registry.multiPress;
}

bool fireControllerBindings(uint32_t keyWord, int slot) {
    if (!slotInRange(slot)) return false;
    ensureBuilt();
    const auto it = g_registry.byKeyWord.find(keyWord);
    if (it == g_registry.byKeyWord.end()) return false;
    bool fired = false;
    // Lines queued by a binding may not reach the registry before they run,
    // so walking the list by index is safe.
    const std::vector<CControllerBinding>& list = it->second;
    for (size_t i = 0; i < list.size(); ++i) {
        if (!passes(list[i], slot)) continue;
        // Done before the first line is queued, and left untouched when no binding passes.
        if (!fired) setCurrentBinding(slot);
        fired = true;
        queueLines(list[i]);
    }
    return fired;
}

void controllerBindingsUpdate(int slot) {
    // Counted before the slot check, so the log also covers calls with a slot out of range.
    ++g_log.updates;
    g_log.lastSlot = slot;
    if (!slotInRange(slot)) return;
    ensureBuilt();
    for (const int id : kFrameOrder) {
        const int button = kPadButtonOf[id];
        const uint32_t word = static_cast<uint32_t>(id);
        // The three tests are independent, so one frame can fire both the held and the PRESSED
        // words of a button, held first.
        if (padButtonDown(button, slot)) fireFrameWords(word, slot);
        if (padButtonPressed(button, slot)) fireFrameWords(word | kCBindPressed, slot);
        if (padButtonReleased(button, slot)) fireFrameWords(word | kCBindReleased, slot);
    }
    // Runs after the single buttons, so the lines of a MultiPress binding queue behind those its
    // own buttons have just fired.
    for (const CControllerBinding& b : g_registry.multiPress) {
        if (!passes(b, slot) || !multiPressed(b, slot)) continue;
        setCurrentBinding(slot);
        queueLines(b);
    }
}

// Names are kept in a set, so disabling a group twice still takes one enable to undo.
void disableControllerGroup(const char* group, int slot) {
    if (!slotInRange(slot) || group == nullptr) return;
    g_registry.disabled[slot].insert(group);
}

void enableControllerGroup(const char* group, int slot) {
    if (!slotInRange(slot) || group == nullptr) return;
    g_registry.disabled[slot].erase(group);
}

bool isControllerGroupDisabled(const char* group, int slot) {
    return slotInRange(slot) && group != nullptr && g_registry.disabled[slot].count(group) != 0;
}

const CControllerBindingsLog& controllerBindingsLog() {
    return g_log;
}

void controllerBindingsResetForTest() {
    g_registry = Registry();
    g_log = CControllerBindingsLog();
}
