/*
 * Turns key and character events into menu input, per-slot key state and queued console text, and
 * reads the chord blocks that supply that text. A press passes down a chain in onKeyEvent where
 * the first taker ends it; what is left reaches setKeyState, which records the key and then tries
 * the chords. Releases skip the takers, so a key pressed before a menu took the focus is still let
 * go. The chord lists, key request, binding slot and disabled names share one global object.
 */
#include "TavoEngine/input/tavoKeyBindings.h"

#include <algorithm>
#include <utility>

#include "TavoEngine/core/tavoGameApp.h"
#include "TavoEngine/menus/tavoChatLine.h"
#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/gfx/tavoFreeCamera.h"
#include "TavoEngine/input/tavoInputActions.h"
#include "TavoEngine/input/tavoInputServices.h"
#include "TavoEngine/input/tavoInputState.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/input/tavoKeyStates.h"
#include "TavoEngine/menus/tavoMenuFocus.h"
#include "TavoEngine/menus/tavoMenuItem.h"
#include "TavoEngine/util/tavoExec.h"
#include "TavoEngine/util/tavoMenuCmd.h"
#include "TavoEngine/util/tavoScriptFile.h"
#include "TavoEngine/util/tavoSymbol.h"

namespace {

struct Bindings {
    std::vector<CChordBinding>         lists[2];
    int                                currentBinding = 0;
    uint32_t                           keyRequest     = 0;
    int                                rebindScroll   = 0;
    std::vector<std::pair<int, uint32_t>> disabled;   // (slot, folded name hash)
};

Bindings g_bindings;

std::vector<CChordBinding>& list(EChordList which) {
    return g_bindings.lists[which == EChordList::match ? 0 : 1];
}

bool slotInRange(int slot) {
    return slot >= 0 && slot < kBindingSlots;
}

// "control-F2": the modifier mask and up to three keys.
void readChord(const char* chord, CChordBinding& out) {
    // For "control-F2" the text becomes "control F2": the first word gives code 101 and sets
    // modifier bit 4, the second gives 82, and keys ends as {82, 0, 0}. Runs of blanks are
    // skipped, so a doubled or trailing dash adds no key.
    std::string names(chord);
    std::replace(names.begin(), names.end(), '-', ' ');
    int count = 0;
    size_t at = 0;
    while (at < names.size()) {
        const size_t start = names.find_first_not_of(' ', at);
        if (start == std::string::npos)
            break;
        size_t end = names.find(' ', start);
        if (end == std::string::npos)
            end = names.size();
        const int code = keyCodeByName(names.substr(start, end - start).c_str());
        const uint32_t modifier = keyModifierBit(code);
        if (modifier != 0)
            out.modifiers |= modifier;
        else if (count < kChordKeys)
            out.keys[count++] = code;
        at = end;
    }
}

bool closesBlock(const CConsoleArgs& line) {
    return line.tokenCount > 0 && line.Arg(line.tokenCount - 1)[0] == '}';
}

// Expects a code above 0, which setKeyState ensures: unused places in keys hold 0, so a code of 0
// would match them. A chord of modifiers alone has keys {0, 0, 0} and so can't fire.
bool chordHeld(const CChordBinding& chord, int slot, int code) {
    if (chord.modifiers != getModifierState())
        return false;
    if (std::find(std::begin(chord.keys), std::end(chord.keys), code) == std::end(chord.keys))
        return false;
    for (const int key : chord.keys)
        if (key != kKeyNone && key != code && !isKeyDown(slot, key))
            return false;
    return true;
}

bool fireChord(EChordList which, int slot, int code) {
    for (const CChordBinding& chord : list(which)) {
        if (!chordHeld(chord, slot, code))
            continue;
        setCurrentBinding(slot);
        consoleQueueText(chord.command.c_str(), ConsoleOrigin::local);
        return true;
    }
    return false;
}

bool matchRunning() {
    const CGameAppBase* app = getGameApp();
    return app != nullptr && app->IsMatchRunning();
}

}  // namespace

void loadKeyBindings() {
    loadInputActions(kBindingsFile);
    // loadChordBindings appends, so without the clearing a second load would add to the chords of
    // the first. The match file is read twice, above for its actions and below for its chord
    // blocks.
    list(EChordList::match).clear();
    list(EChordList::global).clear();
    loadChordBindings(EChordList::match, kBindingsFile);
    loadChordBindings(EChordList::global, kGlobalBindingsFile);
}

bool loadChordBindings(EChordList which, const char* path) {
    CScriptFile file;
    if (path == nullptr || !file.Open(path, 0))
        return false;
    while (file.NextLine()) {
        if (!file.args.ArgIs(0, "bindcmd") || !file.args.HasArgs(2))
            continue;
        CChordBinding chord;
        readChord(file.args.Arg(1), chord);
        // This inner loop uses up the block's lines, so the outer loop doesn't take one of them
        // for a new bindcmd. The closing line adds no text, and a block that runs into the end of
        // the file is still stored with the lines read so far.
        while (file.NextRawLine()) {
            if (closesBlock(file.args))
                break;
            if (file.args.tokenCount == 0)
                continue;
            const std::string& raw = file.args.rawLine;
            const size_t start = raw.find_first_not_of(' ');
            if (!chord.command.empty())
                chord.command += '\n';
            chord.command += raw.substr(start == std::string::npos ? raw.size() : start);
        }
        list(which).push_back(std::move(chord));
    }
    return true;
}

const std::vector<CChordBinding>& chordBindings(EChordList which) {
    return list(which);
}

void onKeyEvent(int code, bool released) {
    // The mask changes before anything below runs, so the focused item and the chord test both see
    // a modifier that this very event pressed.
    const uint32_t modifier = keyModifierBit(code);
    if (modifier != 0)
        setModifierBit(modifier, !released);
    freeCameraKey(code, released);
    if (!released && (code == kKeyWheelDown || code == kKeyWheelUp)) {
        const int delta = code == kKeyWheelDown ? 1 : -1;
        symSetInt("_Wheel", delta);
        menuMouseWheel(delta);
    }
    if (!released) {
        if (g_bindings.keyRequest != 0) {
            // The request is taken and cleared before the script runs, so a script that calls
            // requestNextKey leaves its new request standing. The result symbol is also set first,
            // ready for the script to read.
            const uint32_t script = g_bindings.keyRequest;
            g_bindings.keyRequest = 0;
            symSetInt("_RequestKeyResult", code);
            runMenuCmdScriptHash(script, getCurrentBinding());
            return;
        }
        if (chatLineKey(code))
            return;
        CMenuItem* focused = getFocusedMenuItem();
        if (focused != nullptr && focused->OnKey(code, getModifierState()))
            return;
    }
    const int slot = getKeySlot();
    if (slotInRange(slot))
        setKeyState(slot, code, released);
}

void onKeyRepeat(int code) {
    if (chatLineKeyRepeat(code))
        return;
    if (CMenuItem* focused = getFocusedMenuItem())
        focused->OnKeyRepeat(code);
}

void onCharEvent(uint8_t character) {
    if (consoleTypeChar(character))
        return;
    if (CMenuItem* focused = getFocusedMenuItem())
        focused->OnChar(character);
}

void setKeyState(int slot, int code, bool released) {
    if (!slotInRange(slot))
        return;
    setKeyBits(slot, code, released);
    if (released || code <= kKeyNone || code >= kKeyStateBits)
        return;
    if (matchRunning() && fireChord(EChordList::match, slot, code))
        return;
    fireChord(EChordList::global, slot, code);
}

int getCurrentBinding() {
    return g_bindings.currentBinding;
}

void setCurrentBinding(int slot) {
    if (slot == g_bindings.currentBinding)
        return;
    g_bindings.currentBinding = slot;
    symSetInt("C_BINDING", slot);
}

void requestNextKey(const char* scriptName) {
    // Only the name's hash is kept, so the caller's text needn't outlive the call. A new request
    // replaces a waiting one, and null cancels it just as clearKeyRequest does.
    g_bindings.keyRequest = scriptName != nullptr ? nameHashNoCase(scriptName) : 0;
}

void clearKeyRequest() {
    g_bindings.keyRequest = 0;
}

uint32_t pendingKeyRequest() {
    return g_bindings.keyRequest;
}

int getRebindScroll() {
    return g_bindings.rebindScroll;
}

void setRebindScroll(int offset) {
    g_bindings.rebindScroll = offset;
}

bool isBindingEnabled(int slot, const char* bindingName) {
    // Asked every tick and nearly always with nothing disabled: no hash then.
    if (bindingName == nullptr || g_bindings.disabled.empty())
        return true;
    const std::pair<int, uint32_t> key{slot, nameHashNoCase(bindingName)};
    return std::find(g_bindings.disabled.begin(), g_bindings.disabled.end(), key) == g_bindings.disabled.end();
}

void setBindingEnabled(int slot, const char* bindingName, bool enabled) {
    if (bindingName == nullptr)
        return;
    // A pair of slot and name hash is added only when it is absent, so erasing one is enough to
    // enable the name again. Disabling a name for slots 0 to 7 stores eight pairs; enabling it for
    // slot 3 then leaves seven.
    const std::pair<int, uint32_t> key{slot, nameHashNoCase(bindingName)};
    auto& disabled = g_bindings.disabled;
    const auto found = std::find(disabled.begin(), disabled.end(), key);
    if (enabled && found != disabled.end())
        disabled.erase(found);
    else if (!enabled && found == disabled.end())
        disabled.push_back(key);
}

void keyBindingsResetForTest() {
    g_bindings = Bindings();
}
