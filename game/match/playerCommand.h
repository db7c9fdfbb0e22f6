#pragma once
// Player command records and their wire form.
//
// Everything a player does that changes the simulation (steering, firing,
// transforming, carrying, building, ordering units, spending ability
// points, conceding) travels as a `CPlayerCommand`: a command type 0..53, a
// few type-dependent fields, and the tick at which it takes effect
// (`execTick`). Every client simulates the whole match from the same start
// state, so the same commands run at the same ticks keep all clients in
// step. `execTick` lies the command delay ahead of the tick the command was
// made on (`getCommandDelayTicks`), so every client holds it before it is
// due.
//
// Descriptor table: one constant row per type with the optional fields the
// type carries (flags below) and its encoded size. It is the only place a
// record's length comes from: the length never travels, a reader takes the
// type byte and looks the size up. A type above 53 has no row; every lookup
// answers "no such type" for it, and a record naming one is dropped. Beside
// each row a counter counts the commands of that type read from a replay;
// the end of a game clears them.
//
// Wire form (network message 18 and the replay stream), little-endian,
// floats as IEEE-754 single, no padding:
//
//   1   type (low byte)
//   3   execTick, low 24 bits (a larger tick travels as its low 24 bits and
//       is decoded as read, without extension)
//   12  pos                   flag 0x001   else 8: intA, intB (flag 0x002)
//   4   value                 flag 0x004
//   4   value2                flag 0x008
//   4   arg                   flag 0x010
//   2   objectId              flag 0x020
//   4   stickX, stickY        flag 0x040
//   24  block                 flag 0x080
//   4   issueTick             flag 0x100
//
// Fields a type does not flag are absent and read back as zero. A wire
// buffer in memory is a u16 running length and the bytes; the largest
// record is 32 bytes (type 51), so a message 18 ([18][slot][record]) is at
// most 34. Encoding and decoding work on these fixed buffers only.
//
// Type classes (what the players' executors ask):
//   input event              27..50, run by the per-craft input step
//   also for second craft    all but 15..22, 24..26, 35, 51..53
//   kept when eliminated     17, 18, 19, 21, 24, 25, 26, 51, 52, 53
//   queue cut                0 (drops itself) and 10..14 (stay and run)
//
// Records are plain values, copied in and out of the queues. Main thread
// only.

#include <cstddef>
#include <cstdint>

#include "TavoEngine/core/tavoMath.h"

constexpr int      kPlayerCommandTypeCount  = 54;        // types 0..53
constexpr size_t   kPlayerCommandMaxWire    = 32;        // type 51
constexpr size_t   kPlayerCommandMessageMax = kPlayerCommandMaxWire + 2;
constexpr uint32_t kPlayerCommandTickMask   = 0xFFFFFFu; // ticks travel as 24 bits
constexpr size_t   kPlayerCommandBlockBytes = 24;

// Optional fields of the wire form, in wire order.
enum : uint16_t {
    kCmdFieldPos       = 0x001,
    kCmdFieldInts      = 0x002,   // only without kCmdFieldPos (they share its words)
    kCmdFieldValue     = 0x004,
    kCmdFieldValue2    = 0x008,
    kCmdFieldArg       = 0x010,
    kCmdFieldObject    = 0x020,
    kCmdFieldStick     = 0x040,
    kCmdFieldBlock     = 0x080,
    kCmdFieldIssueTick = 0x100,
};

// The command types. "Ai" types are issued by computer players only; their
// commands are queued whole in memory and never encoded.
enum EPlayerCommandType : uint32_t {
    kCmdCancelAutoMove          = 0,   // drops every older command and itself
    kCmdAiMoveToward            = 1,   // pos, value: move stick toward pos while farther than value
    kCmdAiAimToward             = 2,   // pos: aim stick toward pos
    kCmdAiFire                  = 3,
    kCmdAiSecondaryAttack       = 4,
    kCmdAiSpecialAbility        = 5,
    kCmdAiTriggerAction         = 6,
    kCmdAiCargoOp               = 7,
    kCmdAiTransform             = 8,
    kCmdAiCancelBuilds          = 9,
    kCmdAutoMove                = 10,  // pos, value speed factor; radius 2
    kCmdAutoMovePickUpUnit      = 11,  // pos, objectId; radius 2
    kCmdAutoMovePickUpStructure = 12,  // pos; radius 1.5
    kCmdAutoMoveDrop            = 13,  // pos, value, value2 heading; radius 0.75
    kCmdAutoMoveExact           = 14,  // pos; radius 0.2
    kCmdAddWaypoint             = 15,  // pos, arg 1: clear first
    kCmdLinkUnit                = 16,  // objectId
    kCmdBuild                   = 17,  // arg: playerCommandBuildArg
    kCmdCancelLastBuild         = 18,
    kCmdCancelAllBuilds         = 19,
    kCmdGiveOrder               = 20,  // arg: order number
    kCmdSpendAbilityPoint       = 21,  // arg: ability 0..4
    kCmdLocationCallout         = 22,
    kCmdTaunt                   = 23,  // arg: drawn by the sender
    kCmdLaggingOn               = 24,
    kCmdLaggingOff              = 25,
    kCmdPlayerDropped           = 26,
    kCmdMoveStick               = 27,  // stickX, stickY
    kCmdMoveStickRelease        = 28,
    kCmdAimStick                = 29,  // stickX, stickY
    kCmdAimStickRelease         = 30,
    kCmdTransform               = 31,
    kCmdDropAt                  = 32,  // pos
    kCmdDropOnPad               = 33,  // objectId
    kCmdPickUpUnit              = 34,  // objectId
    kCmdPatrolWaypoint          = 35,
    kCmdTakeFinishedUnit        = 36,
    kCmdFireOn                  = 37,
    kCmdFireOff                 = 38,
    kCmdAbilityOn               = 39,
    kCmdAbilityOff              = 40,
    kCmdAbilityTrigger          = 41,
    kCmdRecycleOn               = 42,
    kCmdRecycleOff              = 43,
    kCmdSelfDestructOn          = 44,
    kCmdSelfDestructOff         = 45,
    kCmdAutoAttackOn            = 46,
    kCmdAutoAttackOff           = 47,
    kCmdCargoOpOn               = 48,
    kCmdCargoOpOff              = 49,
    kCmdHoverTarget             = 50,  // objectId, 0 for none
    kCmdScoreReport             = 51,  // block: twelve u16, issueTick
    kCmdConcede                 = 52,
    kCmdFastRespawn             = 53,
};

struct SPlayerCommandDesc {
    uint16_t flags;   // kCmdField* bits the wire form carries
    uint8_t  size;    // encoded bytes: 4 for type and tick plus the flagged fields
};

const SPlayerCommandDesc* playerCommandDesc(uint32_t type);      // null above 53
size_t                    playerCommandWireSize(uint32_t type);  // 0 above 53

// The build argument of type 17: unit type index in bits 0-15, order number
// in bits 16-23, build slot in bits 24-31.
constexpr uint32_t playerCommandBuildArg(uint32_t unitType, uint32_t order, uint32_t buildSlot) {
    return (unitType & 0xFFFFu) | ((order & 0xFFu) << 16) | ((buildSlot & 0xFFu) << 24);
}

// Commands of each type read from a replay. Types above 53 are not counted.
void                      countReplayCommand(uint32_t type);
uint32_t                  replayCommandCount(uint32_t type);
void                      clearReplayCommandCounters();          // the end of a game

// A wire buffer: the running length and the bytes.
struct CPlayerCommandWire {
    uint16_t length = 0;
    uint8_t  bytes[kPlayerCommandMaxWire] = {};
};

class CPlayerCommand {
public:
    uint32_t type      = 0;
    uint32_t execTick  = 0;
    Vec3     pos       = {0.0f, 0.0f, 0.0f};   // its first two words are intA, intB
    float    value     = 0.0f;
    float    value2    = 0.0f;
    uint32_t arg       = 0;
    int16_t  objectId  = 0;
    int16_t  stickX    = 0;                    // -32767..32767
    int16_t  stickY    = 0;
    uint8_t  block[kPlayerCommandBlockBytes] = {};   // little-endian, see the accessors
    uint32_t issueTick = 0;

    // Stamps a new command: `type` set; pos, value, value2, arg, objectId and
    // the stick zeroed (not the block); issueTick = the current tick,
    // execTick = the current tick + the command delay.
    void        Init(uint32_t commandType);
    void        InitAt(uint32_t commandType, const Vec3& position);
    void        InitAtValue(uint32_t commandType, const Vec3& position, float commandValue);

    bool        IsDue() const;                 // the current tick is at or past execTick
    bool        IsInputEvent() const;          // 27..50
    bool        AlsoForSecondCraft() const;
    bool        KeptWhenEliminated() const;
    bool        IsType51() const;
    // True for type 0 (sets `dropsItself`) and 10..14 (clears it); false
    // otherwise, leaving the flag as it was.
    bool        IsQueueCut(bool& dropsItself) const;

    // The two integers sharing the first two words of `pos`.
    int32_t     IntA() const;
    int32_t     IntB() const;
    void        SetInts(int32_t a, int32_t b);
    // The block as six floats (two triples) or as twelve 16-bit values.
    float       BlockFloat(int index) const;   // 0..5
    void        SetBlockFloat(int index, float v);
    uint16_t    BlockU16(int index) const;     // 0..11
    void        SetBlockU16(int index, uint16_t v);

    // Appends the wire form at the buffer's running length and advances it.
    // False, buffer untouched, for a type above 53 or when it does not fit.
    bool        Encode(CPlayerCommandWire& wire) const;
    // Prepares a buffer for reading a record of `type`: the length from the
    // table, then the type byte. False, buffer untouched, above 53.
    static bool InitWire(CPlayerCommandWire& wire, uint32_t commandType);
    // Fills the record from a buffer holding exactly one record. False,
    // record untouched, when the type byte is above 53 or the buffer's
    // length is not the type's size.
    bool        Decode(const CPlayerCommandWire& wire);
};

// The same on plain bytes. Encode writes the record's size (0 when the
// type is above 53 or `capacity` is too small); decode needs exactly the
// type's size in `count`.
size_t encodePlayerCommand(const CPlayerCommand& command, uint8_t* out, size_t capacity);
bool   decodePlayerCommand(const uint8_t* bytes, size_t count, CPlayerCommand& command);
