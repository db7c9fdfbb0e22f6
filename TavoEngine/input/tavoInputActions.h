#pragma once
// The input action table and the players' action sets.
//
// The named actions of the game ("Move Up", "Build 3", ...) are the "add"
// lines of "data/gameScripts/keyBindings/bindings.txt", in file order: the
// position of an action in the table is its bit in a player's 64-bit
// action set, so that file is the one list of actions. An "add" line reads
//
//   add <action name> <label key> [notUnique] [groupSpec]
//
// tokenised as a console line (blanks and commas separate, double quotes
// group words), at least three tokens. The flags are 1 "notUnique" and 2
// "groupSpec"; any other flag token is reported ("binding unknown flag") in
// the console's debug log and ignored. Actions beyond 64 are ignored, other
// lines are read past.
//
//   loadInputActions(path)     the table afresh from the file; false (and
//                              an empty table) when the file is absent
//   actionIndexByHash(hash)    the position of the first action whose
//                              lower-case name hash is `hash`; 63 when no
//                              action has it (the key bindings' own name;
//                              game code knew it as "bindingIndexByHash")
//   actionIndexByName(name)    the same by the exact name; 63 when none
//   getPlayerBindingBits(slot) the action set of a player slot (0-7): bit i
//                              while a key of action i is held
//
// Start-up loads the table from the bindings file (`loadKeyBindings`,
// tavoInputServices.h).
//
// This is the key-binding table's stand-in until key state is built: the
// table holds the actions' names, label hashes and flags ("bind" lines and
// keys come with the key state), and no key sets a bit, so every action set
// reads 0 unless a test injects bits (`setPlayerBindingBitsForTest`).
// Reading the action sets changes nothing.
//
// Main thread only.

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxInputActions     = 64;
constexpr int kNoInputAction       = 63;
constexpr int kBindingSlots        = 8;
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
};

bool     loadInputActions(const char* path);
int      inputActionCount();
const CInputAction* inputAction(int index);          // null outside the table
int      actionIndexByHash(uint32_t nameHash);
int      actionIndexByName(const char* name);

uint64_t getPlayerBindingBits(int slot);             // 0 outside 0..7
void     setPlayerBindingBitsForTest(int slot, uint64_t bits);
void     inputActionsResetForTest();                 // empty table, every set 0
