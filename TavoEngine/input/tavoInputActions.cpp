/*
 * Keeps a table of named input actions with two keys each, filled from a script, changed by
 * rebinding and saved as JSON differences from the defaults. loadInputActions reads the "add" and
 * "bind" lines, then records the resulting keys as defaults. It has to run before
 * loadBindingsJson, which returns to those defaults and lays the saved keys over them. Callers
 * address actions by table index, found by exact name or by a hash that ignores case.
 */
#include "TavoEngine/input/tavoInputActions.h"

#include <cstring>
#include <utility>

#include "TavoEngine/core/tavoHash.h"
#include "TavoEngine/core/tavoStringBuilder.h"
#include "TavoEngine/input/tavoKeyNames.h"
#include "TavoEngine/net/tavoJson.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

// A function-local static, so the table exists at first use, even during static initialisation.
// Pointers into it do not survive a reload.
std::vector<CInputAction>& actions() {
    static std::vector<CInputAction> table;
    return table;
}

// 0 stands for an unknown flag: readAdd reports it, and OR-ing it in changes nothing.
uint32_t actionFlag(const char* token) {
    if (std::strcmp(token, "notUnique") == 0) return kActionNotUnique;
    if (std::strcmp(token, "groupSpec") == 0) return kActionGroupSpec;
    return 0;
}

// Flags start at the fourth token. Once the table holds kMaxInputActions entries, further "add"
// lines are ignored.
void readAdd(const CConsoleArgs& line) {
    if (!line.HasArgs(3) || inputActionCount() >= kMaxInputActions)
        return;
    CInputAction action;
    action.name      = line.Arg(1);
    action.nameHash  = nameHashNoCase(line.Arg(1));
    action.labelHash = nameHash(line.Arg(2));
    for (int i = 3; i < line.tokenCount; ++i) {
        const uint32_t flag = actionFlag(line.Arg(i));
        if (flag == 0) line.UnknownArg(i, "binding unknown flag");
        action.flags |= flag;
    }
    actions().push_back(action);
}

// The action name comes last, after its keys, and must already have been added, because it is
// looked up as the line is read.
void readBind(const CConsoleArgs& line) {
    if (!line.HasArgs(3))
        return;
    const char* name = line.Arg(line.tokenCount - 1);
    const int index = actionIndexByName(name);
    if (index >= inputActionCount() || actions()[static_cast<size_t>(index)].name != name)
        return;
    CInputAction& action = actions()[static_cast<size_t>(index)];
    for (int i = 1; i < line.tokenCount - 1; ++i) {
        const int code = keyCodeByName(line.Arg(i));
        // Slot 0 fills first, then slot 1: "bind K J jump" gives {K, J}. Any further key replaces
        // the second.
        if (action.keys[0] == kKeyNone)
            action.keys[0] = code;
        else
            action.keys[1] = code;
    }
}

bool validKey(int key) {
    return key >= 0 && key < kKeyStateBits;
}

// "[<slot>]<action name>": the slot and the action, or false.
bool savedMemberName(const char* text, size_t length, int& slot, int& action) {
    // The text is a slice of the JSON with no terminator, so the work goes by length. "[1]jump"
    // gives slot 1 and hashes the four characters from offset 3.
    if (length < 3 || text[0] != '[' || text[2] != ']' || (text[1] != '0' && text[1] != '1'))
        return false;
    slot = text[1] - '0';
    const uint32_t hash = nameHashNoCaseN(text + 3, length - 3);
    action = actionIndexByHash(hash);
    return action < inputActionCount() && actions()[static_cast<size_t>(action)].nameHash == hash;
}

}  // namespace

bool loadInputActions(const char* path) {
    // Emptied before the file is opened, so a failed load leaves no actions, not the previous
    // ones.
    actions().clear();
    CScriptFile file;
    if (path == nullptr || !file.Open(path, 0)) return false;
    while (file.NextLine()) {
        const CConsoleArgs& line = file.args;
        if (line.ArgIs(0, "add"))
            readAdd(line);
        else if (line.ArgIs(0, "bind"))
            readBind(line);
    }
    // Waits for the last line, since a "bind" may come anywhere after its "add".
    for (CInputAction& action : actions())
        std::copy(std::begin(action.keys), std::end(action.keys), std::begin(action.defaultKeys));
    return true;
}

int inputActionCount() {
    return static_cast<int>(actions().size());
}

const CInputAction* inputAction(int index) {
    if (index < 0 || index >= inputActionCount()) return nullptr;
    return &actions()[static_cast<size_t>(index)];
}

int actionIndexByHash(uint32_t nameHash) {
    for (size_t i = 0; i < actions().size(); ++i)
        if (actions()[i].nameHash == nameHash) return static_cast<int>(i);
    return kNoInputAction;
}

int actionIndexByName(const char* name) {
    if (name == nullptr) return kNoInputAction;
    for (size_t i = 0; i < actions().size(); ++i)
        if (actions()[i].name == name) return static_cast<int>(i);
    return kNoInputAction;
}

uint32_t actionLabelHash(int index) {
    const CInputAction* action = inputAction(index);
    return action != nullptr ? action->labelHash : 0;
}

const char* actionKeyName(int index, int slot) {
    if (index < 0 || index >= kMaxInputActions || slot < 0 || slot >= kActionKeySlots)
        return nullptr;
    // An index below kMaxInputActions but past the loaded table gets the name of kKeyNone, not
    // null.
    const CInputAction* action = inputAction(index);
    return keyCodeName(action != nullptr ? action->keys[slot] : kKeyNone);
}

void rebindActionKey(int index, int slot, int key) {
    if (index < 0 || index >= inputActionCount() || slot < 0 || slot >= kActionKeySlots || !validKey(key))
        return;
    CInputAction& action = actions()[static_cast<size_t>(index)];
    int* keys = action.keys;
    // The action already has this key, so at most the slots trade places: {K, J} with J asked for
    // in slot 0 becomes {J, K}. No other action is touched.
    if (keys[0] == key || keys[1] == key) {
        if (keys[slot] != key)
            std::swap(keys[0], keys[1]);
        return;
    }
    int target = slot;
    // An occupied slot is spared while the other is free: {K, none} with M asked for in slot 0
    // becomes {K, M}. With both taken, {K, J} becomes {M, J}.
    if (keys[slot] != kKeyNone) {
        if (keys[1] == kKeyNone)
            target = 1;
        else if (keys[0] == kKeyNone)
            target = 0;
    }
    keys[target] = key;
    // The key is taken from other actions whose groupSpec bit equals this one's; those flagged
    // notUnique keep it.
    const uint32_t group = action.flags & kActionGroupSpec;
    for (int i = 0; i < inputActionCount(); ++i) {
        CInputAction& other = actions()[static_cast<size_t>(i)];
        if (i == index || (other.flags & kActionNotUnique) != 0 || (other.flags & kActionGroupSpec) != group)
            continue;
        for (int& k : other.keys)
            if (k == key) k = kKeyNone;
    }
}

void restoreDefaultBindings() {
    for (CInputAction& action : actions())
        std::copy(std::begin(action.defaultKeys), std::end(action.defaultKeys), std::begin(action.keys));
}

void writeBindingsJson(CStringBuilder& out) {
    out.AddChar('{');
    bool first = true;
    for (const CInputAction& action : actions()) {
        for (int slot = 0; slot < kActionKeySlots; ++slot) {
            // Unchanged keys are left out, which is why loading starts from the defaults. A
            // changed first key of jump is written under the member name "[0]jump".
            if (action.keys[slot] == action.defaultKeys[slot])
                continue;
            if (!first) out.AddChar(',');
            first = false;
            out.Format("\"[%d]", slot).Add(action.name.c_str()).Add("\": \"");
            out.Add(keyCodeDisplayName(action.keys[slot])).AddChar('"');
        }
    }
    out.AddChar('}');
}

bool loadBindingsJson(const char* text, size_t length) {
    // Comes before any check, so null or malformed text leaves the defaults in force.
    restoreDefaultBindings();
    if (text == nullptr)
        return false;
    std::vector<JsonToken> tokens(kSavedBindingTokens);
    // jsonTokenize tells an empty object (0) from a syntax error (-1).
    const int count = jsonTokenize(text, length, tokens.data(), kSavedBindingTokens);
    if (count < 0)
        return false;
    // Tokens alternate between name and value, with none for the enclosing object. The i + 1 test
    // skips a final name without a value, and members naming no known action are passed over.
    for (int i = 0; i + 1 < count; i += 2) {
        const JsonToken& name = tokens[static_cast<size_t>(i)];
        const JsonToken& value = tokens[static_cast<size_t>(i + 1)];
        int slot = 0;
        int action = 0;
        if (!savedMemberName(text + name.start, static_cast<size_t>(name.length), slot, action))
            continue;
        const std::string keyName(text + value.start, static_cast<size_t>(value.length));
        actions()[static_cast<size_t>(action)].keys[slot] = keyCodeByName(keyName.c_str());
    }
    return true;
}

void inputActionsResetForTest() {
    actions().clear();
}
