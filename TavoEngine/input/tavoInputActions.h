#pragma once
// The input action table: the game's named actions and their keys.
//
// The named actions of the game ("Move Up", "Build 3", ...) are the "add"
// lines of "data/gameScripts/keyBindings/bindings.txt", in file order: the
// position of an action in the table is its bit in a player's 64-bit
// action set (input/tavoKeyStates.h), so that file is the one list of
// actions. Each action has two key slots, the keys that hold it down, and
// the two default keys the file gave it. Lines are tokenised as console
// lines (blanks and commas separate, double quotes group words):
//
//   add <action name> <label key> [notUnique] [groupSpec]
//       at least three tokens; appends an action with empty key slots.
//       Flags: 1 "notUnique" (keeps its key when another action takes
//       it), 2 "groupSpec" (the spectators' group); any other flag token is
//       reported ("binding unknown flag") in the console's debug log and
//       ignored. Actions beyond 64 are ignored.
//   bind <key name> [<key name>...] <action name>
//       at least three tokens; each key (input/tavoKeyNames.h, code by
//       name) goes to the action's first slot when it is empty, else to
//       its second (a third key replaces the second). A line naming no
//       known action is ignored.
// Other lines are read past. After the file every action's keys become its
// defaults.
//
//   loadInputActions(path)      the table afresh; false (and an empty
//                               table) when the file is absent
//   actionIndexByHash(hash)     the first action whose lower-case name hash
//                               is `hash`; 63 when none
//   actionIndexByName(name)     the same by the exact name; 63 when none
//   actionLabelHash(index)      the label key's exact name hash; 0 outside
//                               the table
//   actionKeyName(index, slot)  the key name in that slot ("---" for none
//                               and for the unused places below 64); null
//                               for an index of 64 or more or a slot other
//                               than 0 and 1
//
// Changing keys (the settings screen's rebinding):
//   rebindActionKey(a, k, c)  key c into slot k (0 or 1) of action a:
//       1. when c already is one of a's keys, the two slots are exchanged
//          so that c sits in slot k;
//       2. otherwise the target is slot k, or, when k is taken, slot 1 when
//          that is empty, else slot 0 when that is empty;
//       3. every other action that is not "notUnique" and is in the same
//          group ("groupSpec" or not) as a loses c from both its slots.
//      Actions outside the table and codes outside 0..159 are ignored.
//   restoreDefaultBindings()  every action back to its default keys.
//
// Saved bindings, JSON: one member per action and slot whose key differs
// from the default, in table order, slot 0 before slot 1; the member name
// is "[" slot "]" followed by the action name, the value the key's display
// name: {"[0]Move Up": "W","[1]Fire": "---"}. No other blanks; no members
// give "{}". `loadBindingsJson` restores the defaults, then reads such an
// object (at most 512 JSON tokens; member names compared by lower-case
// hash; slots other than 0 and 1, unknown actions and other members are
// ignored; a value that names no key clears the slot). It answers false
// when the text is not JSON (the defaults then stay).
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CStringBuilder;

constexpr int kMaxInputActions     = 64;
constexpr int kNoInputAction       = 63;
constexpr int kBindingSlots        = 8;
constexpr int kActionKeySlots      = 2;
constexpr int kSavedBindingTokens  = 512;
constexpr char kBindingsFile[]     = "data/gameScripts/keyBindings/bindings.txt";

enum : uint32_t {
    kActionNotUnique = 1u,
    kActionGroupSpec = 2u,
};

struct CInputAction {
    std::string name;
    uint32_t    nameHash  = 0;     // lower-case name hash of the name
    uint32_t    labelHash = 0;     // exact name hash of the label key token
    uint32_t    flags     = 0;
    int         keys[kActionKeySlots]        = {0, 0};
    int         defaultKeys[kActionKeySlots] = {0, 0};
};

bool     loadInputActions(const char* path);
int      inputActionCount();
const CInputAction* inputAction(int index);          // null outside the table
int      actionIndexByHash(uint32_t nameHash);
int      actionIndexByName(const char* name);
uint32_t actionLabelHash(int index);
const char* actionKeyName(int index, int slot);

void     rebindActionKey(int action, int slot, int key);
void     restoreDefaultBindings();

void     writeBindingsJson(CStringBuilder& out);
bool     loadBindingsJson(const char* text, size_t length);

void     inputActionsResetForTest();                 // empty table
