#pragma once
// The replay stream and replay files.
//
// A match is fully determined by its start state and its stream of player
// commands, so recording those is enough to watch it again. The stream is
// one global object that either writes (records) or reads (plays); the same
// serialisation calls are used both ways, so the code that records a value
// is the code that restores it on playback.
//
// Every recording goes to its file (when one could be created) and to a
// memory copy of the last game, which survives until the next recording
// starts. Opening for reading a path that contains "replay999_last__" (any
// case) plays that memory copy without touching the disk.
//
// File layout (little-endian, written and read byte by byte):
//   u8   network-game byte (1 when a game-server connection existed)
//   u32  version (kReplayVersion), u32 magic 0x31415926
//   block A (scrambled): u16 raw length, u16 compressed length, the game
//        data compressed with zlib (empty data too: 8 bytes); a reader also
//        takes the form without bytes (0, 0) of replays written earlier
//   block B (scrambled): 260-byte map name, u32 session flags, f32 pre-game s
//   block C (scrambled): u16 count, then per symbol u32 hash + string
//   u32 per computer player picking its craft from a list (pick number)
//   per-tick records, each tick closed by a 0 byte:
//     18  u8 slot, the command's wire form from its type byte on
//     20  u8 slot, i32 tick   (player dropped)
//     26  u8 slot, i32 tick   (concede)
//     250 u8 channel, u8 length, text
//     251 u8 channel, i32 sender, u8 length, text
//   A recording ends with the closing byte of its last tick: records
//   written after the last tick's end are closed as one more tick when the
//   recording closes.
//   Recordings made by earlier builds may also hold 252 (u32) and 253 (u32,
//   u32): they are read past; after a 253 the data may end without the
//   closing byte.
//
// Scramble: a rolling XOR with an 8-bit counter that a block switches on
// with its own start value and off at its end; the counter advances after
// every byte, wrapping from 255 to 0.
//
// Files live in "<debug root>.debug/replay/" (util/tavoRegistry.h: beside
// the program's own folder, else in the per-user folder). A recording never
// overwrites an existing file: the number moves on past names that exist,
// past 999 too ("replay1000"; a name's number is all its digits, at most
// nine). When no file can be created the recording goes on in the memory
// copy only and says so (debug log and game log). Recording asks the game
// object to write the ".replayInfo" beside the replay file (`WriteReplayInfo`).
// A map name used as a file name is accepted only when it is a plain name
// (letters, digits, '_', '-', '.', no "..").
//
// A replay ends when its last tick has been read: the stream is closed,
// which clears session flags 0x02 and 0x04, and the reader answers false so
// that the game object's `EndReplay` runs. It ends the same way, damaged,
// where its data does not hold together: a record (or the header) cut
// short, a record or command type it does not know, or data that ends
// inside a tick, after its records but before the tick's closing byte.
// Then `replayDamaged` holds, `replayFailure` says why and `replayTicks` is
// the tick it stopped at. A read that fails leaves its buffer as it was.
// Header values are checked before use: the pre-game time must be finite
// and within kReplayMaxPreGameSeconds either way.
//
// Every command record playback reads is counted in its type's counter
// (playerCommand.h).
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

constexpr uint8_t  kReplayScrambleGameData = 0x3D;   // start value of block A
constexpr uint8_t  kReplayScrambleMap      = 0xA5;   // start value of block B
constexpr uint8_t  kReplayScrambleSymbols  = 0x6B;   // start value of block C
constexpr uint32_t kReplayVersion          = 16891;
constexpr uint32_t kReplayMagic            = 0x31415926u;
constexpr size_t   kReplayGrowStep         = 0x20000;
constexpr size_t   kReplayNameBuffer       = 260;
constexpr int      kReplayNumberMaxDigits  = 9;       // digits of a name's number that count
constexpr int      kReplayMaxNumber        = 999999999;
constexpr float    kReplayMaxPreGameSeconds = 86400.0f;
constexpr size_t   kReplayMaxGameData      = 0xFFFF;  // raw and compressed lengths are u16
constexpr const char* kReplayFileMapName  = "replayfile";   // plays replaySetPlaybackFile's file
constexpr const char* kReplayNotSavedLine  = "gamemsg log Replay not saved: no replay file could be created.";

// Per-tick record bytes.
constexpr uint8_t  kReplayEndOfTick  = 0;
constexpr uint8_t  kReplayCommand    = 18;
constexpr uint8_t  kReplayDropped    = 20;
constexpr uint8_t  kReplayConcede    = 26;
constexpr uint8_t  kReplayChat       = 250;
constexpr uint8_t  kReplayChatSender = 251;
// Records of earlier builds' recordings, read past (see above).
constexpr uint8_t  kReplayEarlierCheck = 252;
constexpr uint8_t  kReplayEarlierEnd   = 253;

// Stream.
void replayOpen(const char* path, bool reading, uint8_t netGameByte);   // path without ".replay"
void replayClose();                                    // a recording's open tick gets its closing byte first
bool replaySerialize(void* bytes, size_t count);       // write when recording, read when playing
void replayWrite(const void* bytes, size_t count);     // write only while recording
bool replaySerializeString(std::string& text);         // u16 length + 1, bytes, a zero byte
bool replaySerializeU32(uint32_t& value);              // little-endian
void replayFlush();
void replaySetScramble(bool on, uint8_t start);

bool replayIsPlaying();                                // open for reading and bytes remain
bool replayIsReading();                                // open for reading, bytes left or not
bool replayFailed();                                   // the last replay opened was refused or stopped damaged
const std::string& replayFailure();                    // why ("" when it did not)
bool replayDamaged();                                  // it stopped because its data is cut short or damaged
int  replayTicks();                                    // ticks closed so far (written or read)
bool replayIsPlayingNetGame();                         // playing and the network-game byte set
bool replayIsRecording();                              // open for writing
bool replayHasLastGame();                              // the memory copy holds bytes
bool replayHeaderPending();
void replayClearHeaderPending();
void replayMarkHeaderPending();                        // set when open for reading, else cleared
const std::string& replayLastGameBytes();              // the memory copy (tests, tools)
const std::string& replayFilePath();                   // the open file (".replay" added); "" without one

// File names.
std::string replayFolder();                            // "<debug root>.debug/replay/"
std::string replaySuffix(bool netGame, int localSlot, bool spectating);
std::string replayRecordPath(int number, const std::string& suffix);   // without ".replay"
bool        replayIsSafeName(const char* name);
bool        replayNameNumber(const char* mapName, int& number);       // "replay%03d..."
// A replay named on the command line: a name of the replay folder with or
// without ".replay" ("replay007", "replay007.replay": mapName becomes the
// name that plays it), or any other file, as a path or by a name of the
// replay folder ("mygame.replay", "../keep/mygame", "/tmp/r.replay"; with
// or without ".replay"): it becomes the playback file and mapName is
// kReplayFileMapName. False, with why, when the text is empty or names no
// file.
bool        replayResolveGiven(const std::string& given, std::string& mapName, std::string& why);
// The file the map name kReplayFileMapName plays (the command line's; its
// ".replayInfo" is not needed). Local input only: no peer names a file.
void        replaySetPlaybackFile(const std::string& path);
const std::string& replayPlaybackFile();
// The first number from `number` on whose file does not exist yet; -1 when
// every number up to kReplayMaxNumber is taken.
int         replayFreeNumber(int number, const std::string& suffix);

// Header. Recording: opens a new file (numbered past existing ones) and
// writes the header; playing: opens "<folder><map name>" and reads it,
// replacing the name, flags and pre-game seconds with the recorded ones.
// False when the replay cannot be read (no file, wrong magic, truncated).
bool replayBegin(uint32_t& flags, bool reading, char* nameBuffer, size_t nameLength,
                 float& preGameSeconds, const std::string& suffix);
bool replaySerializeCraftPick(uint32_t& pick);         // one computer player's pick number

// Block A's game data: zlib's compressed form (false when the data or its
// compressed form does not fit a u16 length), and back (false unless the
// bytes unpack to exactly rawLength bytes).
bool replayPackGameData(const std::vector<uint8_t>& data, std::vector<uint8_t>& packed);
bool replayUnpackGameData(const std::vector<uint8_t>& packed, size_t rawLength, std::vector<uint8_t>& data);

// Per-tick records.
struct CReplayTickHandler {
    std::function<void(const uint8_t* message, size_t length)> command;    // [18][slot][wire]
    std::function<void(uint8_t kind, int slot, int32_t tick)>  marker;     // kind 20 or 26
    std::function<void(int channel, int32_t sender, const char* text)> chat;
};
// Reads the records of one tick. True while the replay goes on; false once
// it has ended (its last tick was read, or it is damaged): the stream is
// closed then.
bool replayReadTick(const CReplayTickHandler& handler);
// The tick's records to the players' queues (commands through the checks
// of received ones, dropped, concede) and the chat lines to the chat
// window (`formatChatLine`: 250 on its channel, 251 with its byte as the
// line type and its value as the tick).
bool replayReadTickToPlayers();
void replayWriteTickEnd();                             // while recording: 0 byte, flushed
void replayRecordChat(int channel, int32_t sender, const char* text);

// The map session's replay step: decide between recording and playing.
// Runs inside the map session start, after the session record has begun.
// First the symbol values a replay played before overwrote are put back.
void replaySessionStart(char* nameBuffer, uint32_t& flags, float& preGameSeconds);
