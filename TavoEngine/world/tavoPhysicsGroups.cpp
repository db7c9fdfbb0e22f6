/*
 * Turns collision group script lines into two lookups, group names to indexes and mask names to
 * bit sets, and into a 32-entry table of who may collide with whom. All three sit in one
 * function-local static reached through tables(), which exists from its first use with every
 * collide mask full. physLoadCollisionGroups makes a single pass over the file and hands the
 * longer line kinds to the two read helpers, which resolve names against what is stored so far.
 * The query functions only read, and answer with all bits when they have no entry.
 */
#include "TavoEngine/world/tavoPhysicsGroups.h"

#include <map>
#include <string>

#include "TavoEngine/core/tavoString.h"
#include "TavoEngine/util/tavoScriptFile.h"

namespace {

constexpr const char* kGroupsContext = "physics_collisionGroups_script";

struct GroupTables {
    std::map<std::string, int>      names;                  // group names and aliases
    std::map<std::string, uint32_t> queryMasks;
    uint32_t                        collideWith[kPhysGroupCount];

    GroupTables() { ResetMasks(); }
    void ResetMasks() {
        for (uint32_t& m : collideWith)
            m = kPhysAllGroups;
    }
};

GroupTables& tables() {
    static GroupTables t;
    return t;
}

// A defined name (not a number): its index.
bool findName(const char* text, int* out) {
    // Looks in the name map alone, so a number in a dontCollide or groupMask line counts only if a
    // group or alias was defined under that very text.
    auto it = tables().names.find(text);
    if (it == tables().names.end())
        return false;
    *out = it->second;
    return true;
}

void readDontCollide(const CConsoleArgs& args) {
    GroupTables& t = tables();
    int first = 0;
    if (!findName(args.Arg(1), &first))
        return;
    for (int i = 2; i < args.tokenCount; ++i) {
        int other = 0;
        if (!findName(args.Arg(i), &other))
            continue;
        // A group outside the table has no bit and no mask to clear.
        if (static_cast<uint32_t>(first) >= 32u || static_cast<uint32_t>(other) >= 32u)
            continue;
        // Both directions are cleared to keep the table symmetric. With first 1 and other 3, entry
        // 1 loses bit 0x8 and entry 3 loses bit 0x2.
        t.collideWith[first] &= ~physGroupBit(other);
        t.collideWith[other] &= ~physGroupBit(first);
    }
}

void readGroupMask(const CConsoleArgs& args) {
    GroupTables& t = tables();
    const std::string name = args.Arg(1);
    if (t.queryMasks.count(name) != 0)
        return;
    uint32_t mask = 0;
    for (int i = 2; i < args.tokenCount; ++i) {
        int group = 0;
        if (findName(args.Arg(i), &group))
            mask |= physGroupBit(group);
    }
    // Groups 0, 2 and 5 give 0x25. If none of the listed names is defined, 0 is stored and the
    // mask matches no group, whereas a mask name that was never stored yields all bits.
    t.queryMasks[name] = mask;
}

}  // namespace

void physLoadCollisionGroups() {
    GroupTables& t = tables();
    t.names.clear();
    t.queryMasks.clear();

    CScriptFile file;
    if (!file.Open(kCollisionGroupsFile, 0))
        return;
    while (file.NextLine()) {
        const CConsoleArgs& args = file.args;
        if (args.ArgIs(0, "group") && args.NumArgsIs(3)) {
            const std::string name = args.Arg(1);
            if (t.names.count(name) == 0)
                t.names[name] = textToInt(args.Arg(2));
        } else if (args.ArgIs(0, "groupAlias") && args.NumArgsIs(3)) {
            const std::string alias = args.Arg(2);
            if (t.names.count(alias) == 0)
                t.names[alias] = physGroupIndexByName(args.Arg(1));
        } else if (args.ArgIs(0, "dontCollide") && args.HasArgs(3)) {
            readDontCollide(args);
        } else if (args.ArgIs(0, "groupMask") && args.HasArgs(3)) {
            readGroupMask(args);
        } else {
            args.UnknownArg(0, kGroupsContext);
        }
    }
}

bool physParseGroup(const char* text, int* outIndex) {
    int index = 0;
    bool ok = false;
    if (text == nullptr) {
        ok = false;
    } else if (isIntText(text)) {
        // A numeric text is settled here and never reaches the name map: "40" or "-1" fails the
        // range test even if a group has that name.
        const int value = textToInt(text);
        if (value >= 0 && value < kPhysGroupCount) {
            index = value;
            ok = true;
        }
    } else {
        ok = findName(text, &index);
    }
    if (outIndex != nullptr)
        *outIndex = ok ? index : 0;
    return ok;
}

int physGroupIndexByName(const char* text) {
    int index = 0;
    physParseGroup(text, &index);
    return index;
}

uint32_t physGroupCollideMask(int index) {
    // The unsigned cast turns negative indexes into large values, so one comparison guards both
    // ends of the array.
    if (static_cast<uint32_t>(index) >= 32u)
        return kPhysAllGroups;
    return tables().collideWith[index];
}

uint32_t physGroupCollideMaskByName(const char* text) {
    return physGroupCollideMask(physGroupIndexByName(text));
}

uint32_t physGroupMaskByName(const char* name) {
    if (name == nullptr)
        return kPhysAllGroups;
    auto it = tables().queryMasks.find(name);
    return it == tables().queryMasks.end() ? kPhysAllGroups : it->second;
}

void physResetCollisionGroups() {
    GroupTables& t = tables();
    t.names.clear();
    t.queryMasks.clear();
    t.ResetMasks();
}
