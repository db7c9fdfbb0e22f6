#pragma once
// Collision groups.
//
// Which bodies may touch which is decided by the program's own collision
// groups, not by the physics library's 16-bit filter words. There are at
// most 32 groups; every rigid body carries one group index and a 32-bit
// collide-with mask, every query a 32-bit mask of the groups it may hit. The
// bit of group g is 1 << g. A body A collides with a body B when B's group
// bit is set in A's collide-with mask (and, because the library asks both
// bodies, A's bit in B's mask); a query with mask M hits a body whose group
// bit is set in M.
//
// Everything comes from one data file, read once when physics starts:
// "data/gameScripts/Physics/CollisionGroups.txt". Keywords compare without
// regard to case, names exactly:
//
//   group       name index        names a group (decimal index); a name
//                                 already defined keeps its first index
//   groupAlias  group alias       another name for a group (a number or a
//                                 defined name; 0 when neither)
//   dontCollide group other ...   the first group and each further defined
//                                 group stop colliding, both ways; naming
//                                 the first group again stops it colliding
//                                 with itself
//   groupMask   name group ...    a named query mask: the set of the listed
//                                 defined groups (others skipped); a name
//                                 already defined keeps its first set
//
// "group" and "groupAlias" need exactly 3 tokens, the other two at least 3;
// any other line is reported to the console debug log (context
// "physics_collisionGroups_script") and skipped. Names are looked up as they
// are read, so a group must be defined above the lines that use it.
//
// At start every collide-with mask has all 32 bits set; only "dontCollide"
// clears bits, and nothing sets them again during the run (a reload clears
// the names and masks, not the collide-with table).
//
// A "group" line takes its index as written. An index outside 0-31 can be
// named, but it has no bit: such a group is in no query mask, no
// collide-with mask names it, and "dontCollide" skips it (so it never
// writes outside the table); its collide-with mask is all bits.
//
// Main thread only.

#include <cstdint>

constexpr int      kPhysGroupCount  = 32;
constexpr uint32_t kPhysAllGroups   = 0xFFFFFFFFu;
constexpr const char* kCollisionGroupsFile = "data/gameScripts/Physics/CollisionGroups.txt";

// The bit of a group: 1 << g for g in 0..31, else 0.
inline uint32_t physGroupBit(int group) {
    return static_cast<uint32_t>(group) < 32u ? (1u << group) : 0u;
}

void     physLoadCollisionGroups();                    // empties the names and masks, reads the file
// Only digits and '-': a decimal index, true for 0..31 (else false, 0).
// Any other text: a defined name or alias (true), else false with 0.
bool     physParseGroup(const char* text, int* outIndex);
int      physGroupIndexByName(const char* text);       // physParseGroup's index (0 when undefined)
uint32_t physGroupCollideMask(int index);              // all bits for an index outside 0..31
uint32_t physGroupCollideMaskByName(const char* text);
uint32_t physGroupMaskByName(const char* name);        // the named query mask, all bits when undefined

// Every collide-with mask back to all bits and both maps emptied, as at
// program start (tests).
void     physResetCollisionGroups();
