/*
 * Turns player commands into compact byte records and back, and sorts them into the classes that
 * decide how they are handled. A new command is stamped with its issue and execution ticks,
 * encoded into a wire buffer, and rebuilt from those bytes by decoding. One constant table,
 * indexed by command type, drives both directions: its flags choose the fields and its size bounds
 * the record, so the encoder, the decoder and the size calculation must agree on fields and order.
 * The replay counters are separate state, indexed by the same types.
 */
#include "game/match/playerCommand.h"

#include <cstring>

#include "TavoEngine/core/tavoClock.h"

namespace {

// Short names that keep the table rows readable. No row carries kCmdFieldInts, so it has none.
constexpr uint16_t P  = kCmdFieldPos;
constexpr uint16_t V  = kCmdFieldValue;
constexpr uint16_t V2 = kCmdFieldValue2;
constexpr uint16_t A  = kCmdFieldArg;
constexpr uint16_t O  = kCmdFieldObject;
constexpr uint16_t S  = kCmdFieldStick;
constexpr uint16_t B  = kCmdFieldBlock;
constexpr uint16_t I  = kCmdFieldIssueTick;

// The encoded size that the flags give: type and tick, then each field.
constexpr uint8_t sizeOfFlags(uint16_t flags) {
    // Position wins over the integer pair, just as the else-if branches of the encoder and decoder
    // do. For example P | V | V2 gives 4 + 12 + 4 + 4 = 24. A new field needs a term here as well
    // as a branch in both of those functions.
    return static_cast<uint8_t>(4 + ((flags & kCmdFieldPos) ? 12 : (flags & kCmdFieldInts) ? 8 : 0) +
                                ((flags & kCmdFieldValue) ? 4 : 0) + ((flags & kCmdFieldValue2) ? 4 : 0) +
                                ((flags & kCmdFieldArg) ? 4 : 0) + ((flags & kCmdFieldObject) ? 2 : 0) +
                                ((flags & kCmdFieldStick) ? 4 : 0) + ((flags & kCmdFieldBlock) ? 24 : 0) +
                                ((flags & kCmdFieldIssueTick) ? 4 : 0));
}

// The row number is the command type, so rows must stay in the order of EPlayerCommandType. The
// compile-time check below compares sizes with flags only: a forgotten last row fails it, being
// zero-filled with size 0 instead of 4, but two swapped rows would pass.
constexpr SPlayerCommandDesc kDescs[kPlayerCommandTypeCount] = {
    {0, 4},            //  0 cancel auto-move
    {P | V, 20},       //  1 AI move toward
    {P, 16},           //  2 AI aim toward
    {0, 4},            //  3 AI fire
    {0, 4},            //  4 AI secondary attack
    {0, 4},            //  5 AI special ability
    {0, 4},            //  6 AI trigger action
    {0, 4},            //  7 AI cargo op
    {0, 4},            //  8 AI transform
    {0, 4},            //  9 AI cancel builds
    {P | V, 20},       // 10 auto-move
    {P | V | O, 22},   // 11 auto-move, pick up unit
    {P | V, 20},       // 12 auto-move, pick up structure
    {P | V | V2, 24},  // 13 auto-move, drop
    {P | V, 20},       // 14 auto-move exactly
    {P | A, 20},       // 15 add waypoint
    {O, 6},            // 16 link unit
    {A, 8},            // 17 build
    {0, 4},            // 18 cancel last build
    {0, 4},            // 19 cancel all builds
    {A, 8},            // 20 give order
    {A, 8},            // 21 spend ability point
    {0, 4},            // 22 location callout
    {A, 8},            // 23 taunt
    {0, 4},            // 24 lagging on
    {0, 4},            // 25 lagging off
    {0, 4},            // 26 player dropped
    {S, 8},            // 27 move stick
    {0, 4},            // 28 move stick released
    {S, 8},            // 29 aim stick
    {0, 4},            // 30 aim stick released
    {0, 4},            // 31 transform
    {P, 16},           // 32 drop at
    {O, 6},            // 33 drop on pad
    {O, 6},            // 34 pick up unit
    {0, 4},            // 35 patrol waypoint
    {0, 4},            // 36 take finished unit
    {0, 4},            // 37 fire held
    {0, 4},            // 38 fire released
    {0, 4},            // 39 ability on
    {0, 4},            // 40 ability off
    {0, 4},            // 41 ability trigger
    {0, 4},            // 42 recycle start
    {0, 4},            // 43 recycle stop
    {0, 4},            // 44 self-destruct start
    {0, 4},            // 45 self-destruct stop
    {0, 4},            // 46 auto attack on
    {0, 4},            // 47 auto attack off
    {0, 4},            // 48 cargo op on
    {0, 4},            // 49 cargo op off
    {O, 6},            // 50 hover target
    {B | I, 32},       // 51 score report
    {0, 4},            // 52 concede
    {0, 4},            // 53 faster respawn
};

// Also holds each row to the fixed wire buffer. The largest, B | I, takes 4 + 24 + 4 = 32 bytes
// and fills it exactly, so a further field on that type needs a larger kPlayerCommandMaxWire.
constexpr bool tableSizesMatchFlags() {
    for (const SPlayerCommandDesc& d : kDescs)
        if (d.size != sizeOfFlags(d.flags) || d.size > kPlayerCommandMaxWire)
            return false;
    return true;
}
static_assert(tableSizesMatchFlags(), "a descriptor row's size does not match its fields");

uint32_t g_replayCounts[kPlayerCommandTypeCount] = {};

// Little-endian field writer and reader over a fixed span.
struct Writer {
    // Moves forward with each write and checks no bounds; callers must establish the room
    // beforehand.
    uint8_t* p;
    void u8(uint8_t v) { *p++ = v; }
    void u16(uint16_t v) {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void u32(uint32_t v) {
        u16(static_cast<uint16_t>(v));
        u16(static_cast<uint16_t>(v >> 16));
    }
    // Sends the bit pattern, not a converted number, so the value arrives bit for bit.
    void f32(float v) { u32(floatBits(v)); }
    void raw(const uint8_t* bytes, size_t n) {
        std::memcpy(p, bytes, n);
        p += n;
    }
};

struct Reader {
    // Like the writer it checks no bounds, so the byte count must be verified before the first
    // read.
    const uint8_t* p;
    uint8_t u8() { return *p++; }
    uint16_t u16() {
        // The low half is read in its own statement because C++ does not fix the order in which
        // the two operands of | are evaluated, and each read advances the pointer. The same holds
        // for u32.
        const uint16_t lo = u8();
        return static_cast<uint16_t>(lo | (u8() << 8));
    }
    uint32_t u32() {
        const uint32_t lo = u16();
        return lo | (static_cast<uint32_t>(u16()) << 16);
    }
    float f32() { return floatFromBits(u32()); }
    void raw(uint8_t* bytes, size_t n) {
        std::memcpy(bytes, p, n);
        p += n;
    }
};

uint32_t blockWord(const uint8_t* block, int index) {
    // Bytes are assembled one by one, so the result depends neither on the machine's byte order
    // nor on alignment. The casts come before the shifts because a byte promoted to int could run
    // into the sign bit at << 24.
    const uint8_t* b = block + 4 * index;
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

}  // namespace

// ---------------------------------------------------------------------------
// The table

const SPlayerCommandDesc* playerCommandDesc(uint32_t type) {
    return type < static_cast<uint32_t>(kPlayerCommandTypeCount) ? &kDescs[type] : nullptr;
}

size_t playerCommandWireSize(uint32_t type) {
    const SPlayerCommandDesc* desc = playerCommandDesc(type);
    // Zero can stand for an unknown type because every row has a size of at least 4.
    return desc != nullptr ? desc->size : 0;
}

void countReplayCommand(uint32_t type) {
    // The bound keeps a type read from a damaged or foreign stream from writing past the array.
    if (type < static_cast<uint32_t>(kPlayerCommandTypeCount))
        ++g_replayCounts[type];
}

uint32_t replayCommandCount(uint32_t type) {
    return type < static_cast<uint32_t>(kPlayerCommandTypeCount) ? g_replayCounts[type] : 0;
}

void clearReplayCommandCounters() {
    for (uint32_t& count : g_replayCounts)
        count = 0;
}

// ---------------------------------------------------------------------------
// Stamping a new command

void CPlayerCommand::Init(uint32_t commandType) {
    type      = commandType;
    pos       = {0.0f, 0.0f, 0.0f};
    value     = 0.0f;
    value2    = 0.0f;
    arg       = 0;
    objectId  = 0;
    stickX    = 0;
    stickY    = 0;
    // Both ticks come from the same stepCounter: at step 100 with a delay of 5, issueTick is 100
    // and execTick 105.
    issueTick = stepCounter;
    execTick  = stepCounter + getCommandDelayTicks();
}

void CPlayerCommand::InitAt(uint32_t commandType, const Vec3& position) {
    // Init must run first because it zeroes pos; the same goes for value in InitAtValue.
    Init(commandType);
    pos = position;
}

void CPlayerCommand::InitAtValue(uint32_t commandType, const Vec3& position, float commandValue) {
    InitAt(commandType, position);
    value = commandValue;
}

// ---------------------------------------------------------------------------
// Classes

bool CPlayerCommand::IsDue() const {
    // At or past, not equal, so a command looked at after its tick still counts as due.
    return stepCounter >= execTick;
}

bool CPlayerCommand::IsInputEvent() const {
    // Relies on the input types being numbered consecutively; a type inserted between them becomes
    // an input event too.
    return type >= kCmdMoveStick && type <= kCmdHoverTarget;
}

bool CPlayerCommand::AlsoForSecondCraft() const {
    if (type >= static_cast<uint32_t>(kPlayerCommandTypeCount))
        return false;
    // The excluded ranges leave a gap on purpose of the numbering: 22 and 24 are refused, while
    // 23, the taunt, passes.
    if (type >= kCmdAddWaypoint && type <= kCmdLocationCallout)
        return false;
    if (type >= kCmdLaggingOn && type <= kCmdPlayerDropped)
        return false;
    if (type == kCmdPatrolWaypoint || type >= kCmdScoreReport)
        return false;
    return true;
}

bool CPlayerCommand::KeptWhenEliminated() const {
    // A list of exceptions: a new or unknown type is not kept unless it is added here.
    switch (type) {
    case kCmdBuild:
    case kCmdCancelLastBuild:
    case kCmdCancelAllBuilds:
    case kCmdSpendAbilityPoint:
    case kCmdLaggingOn:
    case kCmdLaggingOff:
    case kCmdPlayerDropped:
    case kCmdScoreReport:
    case kCmdConcede:
    case kCmdFastRespawn:
        return true;
    default:
        return false;
    }
}

bool CPlayerCommand::IsType51() const {
    return type == kCmdScoreReport;
}

bool CPlayerCommand::IsQueueCut(bool& dropsItself) const {
    if (type == kCmdCancelAutoMove) {
        dropsItself = true;
        return true;
    }
    // Covers the five auto-move types by their consecutive numbers. The AI move, type 1, is
    // outside the range and cuts nothing.
    if (type >= kCmdAutoMove && type <= kCmdAutoMoveExact) {
        dropsItself = false;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Field views

int32_t CPlayerCommand::IntA() const {
    // Reinterprets the float's bits instead of converting its value, the reverse of SetInts.
    return static_cast<int32_t>(floatBits(pos.x));
}

int32_t CPlayerCommand::IntB() const {
    return static_cast<int32_t>(floatBits(pos.y));
}

void CPlayerCommand::SetInts(int32_t a, int32_t b) {
    // Storing 1 leaves the bit pattern 0x00000001 in pos.x, not 1.0f, so pos makes no sense as a
    // position afterwards. pos.z is left as it was.
    pos.x = floatFromBits(static_cast<uint32_t>(a));
    pos.y = floatFromBits(static_cast<uint32_t>(b));
}

float CPlayerCommand::BlockFloat(int index) const {
    // Six floats of 4 bytes fill the 24-byte block; index 5 covers bytes 20 to 23. An index
    // outside reads as zero, and the setter ignores it.
    if (index < 0 || index >= 6)
        return 0.0f;
    return floatFromBits(blockWord(block, index));
}

void CPlayerCommand::SetBlockFloat(int index, float v) {
    if (index < 0 || index >= 6)
        return;
    Writer w{block + 4 * index};
    w.f32(v);
}

uint16_t CPlayerCommand::BlockU16(int index) const {
    // This view overlaps the float view: index 3 is bytes 6 and 7, the upper half of float 1.
    // Writing through one view changes what the other reads.
    if (index < 0 || index >= 12)
        return 0;
    return static_cast<uint16_t>(block[2 * index] | (block[2 * index + 1] << 8));
}

void CPlayerCommand::SetBlockU16(int index, uint16_t v) {
    if (index < 0 || index >= 12)
        return;
    Writer w{block + 2 * index};
    w.u16(v);
}

// ---------------------------------------------------------------------------
// Wire form

size_t encodePlayerCommand(const CPlayerCommand& command, uint8_t* out, size_t capacity) {
    const SPlayerCommandDesc* desc = playerCommandDesc(command.type);
    // The whole size is checked before the first byte is written, so a refusal leaves the output
    // untouched and the writer needs no checks of its own.
    if (desc == nullptr || out == nullptr || capacity < desc->size)
        return 0;
    const uint16_t flags = desc->flags;
    Writer w{out};
    w.u8(static_cast<uint8_t>(command.type));
    // Only three bytes of the tick are written: 0x01234567 goes out as 67 45 23 and is decoded as
    // 0x00234567.
    w.u8(static_cast<uint8_t>(command.execTick));
    w.u8(static_cast<uint8_t>(command.execTick >> 8));
    w.u8(static_cast<uint8_t>(command.execTick >> 16));
    // From here on the order of the fields is the format; the decoder must test the same flags in
    // the same order.
    if (flags & kCmdFieldPos) {
        w.f32(command.pos.x);
        w.f32(command.pos.y);
        w.f32(command.pos.z);
    } else if (flags & kCmdFieldInts) {
        w.u32(static_cast<uint32_t>(command.IntA()));
        w.u32(static_cast<uint32_t>(command.IntB()));
    }
    if (flags & kCmdFieldValue)
        w.f32(command.value);
    if (flags & kCmdFieldValue2)
        w.f32(command.value2);
    if (flags & kCmdFieldArg)
        w.u32(command.arg);
    if (flags & kCmdFieldObject)
        w.u16(static_cast<uint16_t>(command.objectId));
    if (flags & kCmdFieldStick) {
        w.u16(static_cast<uint16_t>(command.stickX));
        w.u16(static_cast<uint16_t>(command.stickY));
    }
    if (flags & kCmdFieldBlock)
        w.raw(command.block, kPlayerCommandBlockBytes);
    if (flags & kCmdFieldIssueTick)
        w.u32(command.issueTick);
    // Equals desc->size, because these branches add up the same fields as sizeOfFlags.
    return static_cast<size_t>(w.p - out);
}

bool decodePlayerCommand(const uint8_t* bytes, size_t count, CPlayerCommand& command) {
    if (bytes == nullptr || count == 0)
        return false;
    const SPlayerCommandDesc* desc = playerCommandDesc(bytes[0]);
    // An exact match is required, so both a truncated record and one with trailing bytes are
    // refused, and no read below can pass the end.
    if (desc == nullptr || count != desc->size)
        return false;
    const uint16_t flags = desc->flags;
    CPlayerCommand c;   // every field a type does not carry reads as zero
    Reader r{bytes};
    c.type = r.u8();
    c.execTick = r.u8();
    c.execTick |= static_cast<uint32_t>(r.u8()) << 8;
    c.execTick |= static_cast<uint32_t>(r.u8()) << 16;
    if (flags & kCmdFieldPos) {
        c.pos.x = r.f32();
        c.pos.y = r.f32();
        c.pos.z = r.f32();
    } else if (flags & kCmdFieldInts) {
        // Read in its own statement, since the evaluation order of function arguments is
        // unspecified and the two integers could otherwise trade places.
        const int32_t a = static_cast<int32_t>(r.u32());
        c.SetInts(a, static_cast<int32_t>(r.u32()));
    }
    if (flags & kCmdFieldValue)
        c.value = r.f32();
    if (flags & kCmdFieldValue2)
        c.value2 = r.f32();
    if (flags & kCmdFieldArg)
        c.arg = r.u32();
    if (flags & kCmdFieldObject)
        c.objectId = static_cast<int16_t>(r.u16());
    if (flags & kCmdFieldStick) {
        c.stickX = static_cast<int16_t>(r.u16());
        c.stickY = static_cast<int16_t>(r.u16());
    }
    if (flags & kCmdFieldBlock)
        r.raw(c.block, kPlayerCommandBlockBytes);
    if (flags & kCmdFieldIssueTick)
        c.issueTick = r.u32();
    // Assigned whole and only after all checks, so a refused record changes nothing and an
    // accepted one leaves no old block or tick behind.
    command = c;
    return true;
}

bool CPlayerCommand::Encode(CPlayerCommandWire& wire) const {
    // With 8 bytes used, room is 24 and writing starts at bytes + 8. A length beyond the buffer
    // gives room 0 and a start at its end, which the encoder refuses as too small.
    const size_t room = wire.length <= kPlayerCommandMaxWire ? kPlayerCommandMaxWire - wire.length : 0;
    const size_t written = encodePlayerCommand(*this, wire.bytes + (kPlayerCommandMaxWire - room), room);
    // A failed encode adds 0, so the length stays valid for the records already there.
    wire.length = static_cast<uint16_t>(wire.length + written);
    return written != 0;
}

bool CPlayerCommand::InitWire(CPlayerCommandWire& wire, uint32_t commandType) {
    const size_t size = playerCommandWireSize(commandType);
    if (size == 0)
        return false;
    // Sets the length instead of adding to it, so any earlier content is given up. The bytes after
    // the type keep their old values until the caller fills them, which must happen before Decode.
    wire.length = static_cast<uint16_t>(size);
    wire.bytes[0] = static_cast<uint8_t>(commandType);
    return true;
}

bool CPlayerCommand::Decode(const CPlayerCommandWire& wire) {
    if (wire.length > kPlayerCommandMaxWire)
        return false;
    return decodePlayerCommand(wire.bytes, wire.length, *this);
}
