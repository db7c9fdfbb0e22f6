#include "game/match/replayStream.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include <zlib.h>

#include "TavoEngine/app/tavoEngineApp.h"
#include "TavoEngine/util/tavoRegistry.h"
#include "TavoEngine/menus/tavoChatWindow.h"
#include "TavoEngine/net/tavoGameData.h"
#include "game/frontend/progression.h"
#include "game/online/netClient.h"
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/util/tavoConsole.h"
#include "TavoEngine/util/tavoPendingCmd.h"
#include "TavoEngine/util/tavoSymbol.h"
#include "TavoEngine/world/tavoSession.h"
#include "game/match/playerCommand.h"
#include "game/player/playerNet.h"

namespace {

struct ReplayStream {
    FILE*                file      = nullptr;
    std::string          memory;             // the last recorded game
    bool                 memoryMode = false;
    size_t               readPos   = 0;
    uint64_t             bytesLeft = 0;
    bool                 open      = false;  // a file or the memory copy is in use
    bool                 reading   = false;
    uint8_t              netGame   = 0;
    bool                 scramble  = false;
    uint8_t              counter   = 0;
    bool                 headerPending = false;
    bool                 readFailed    = false;   // a read found too few bytes
    bool                 damaged       = false;   // the data does not hold together
    bool                 earlierEnd    = false;   // playing: an earlier build's end record was read
    int32_t              ticks         = 0;       // ticks closed (written or read)
    bool                 tickOpen      = false;   // records written or read since the last tick's end
    std::string          filePath;           // the open file, with ".replay"; empty without one
    std::string          failure;            // why the last replay could not be played on
};

ReplayStream& stream() {
    static ReplayStream s;
    return s;
}

// The replay file the map name kReplayFileMapName plays ("" for none).
std::string& playbackFile() {
    static std::string file;
    return file;
}

// Remembers why a replay cannot be played on, and tells the debug log.
void fail(const std::string& reason) {
    stream().failure = reason;
    debugPrintf("%s", reason.c_str());
}

// The data itself does not hold together. The first reason found is the
// one kept; the game log hears of it too.
void damage(const std::string& reason) {
    ReplayStream& s = stream();
    if (s.damaged)
        return;
    s.damaged = true;
    s.failure = reason;
    debugPrintf("replay damaged: %s at tick %d", reason.c_str(), static_cast<int>(s.ticks));
    gameMessage(kMsgGameLog, "Replay damaged: %s at tick %d", reason.c_str(), static_cast<int>(s.ticks));
}

bool namesLastGame(const char* path) {
    static const char kLast[] = "replay999_last__";
    const size_t n = sizeof(kLast) - 1;
    for (const char* p = path; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == kLast[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

void writeBytes(const uint8_t* bytes, size_t count) {
    ReplayStream& s = stream();
    if (s.memory.size() + count >= s.memory.capacity())
        s.memory.reserve(s.memory.capacity() + kReplayGrowStep + count);
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (s.scramble) b = static_cast<uint8_t>(b ^ s.counter++);
        if (s.file) std::fputc(b, s.file);
        s.memory.push_back(static_cast<char>(b));
    }
}

bool readBytes(uint8_t* bytes, size_t count) {
    ReplayStream& s = stream();
    std::vector<uint8_t> tmp(count);
    bool ok = s.bytesLeft >= count;
    if (ok && s.memoryMode) {
        ok = s.readPos + count <= s.memory.size();
        if (ok) {
            std::memcpy(tmp.data(), s.memory.data() + s.readPos, count);
            s.readPos += count;
        }
    } else if (ok) {
        ok = s.file != nullptr && std::fread(tmp.data(), 1, count, s.file) == count;
    }
    if (!ok) {
        s.readFailed = true;
        damage("the data is cut short");
        replayClose();
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = tmp[i];
        if (s.scramble) b = static_cast<uint8_t>(b ^ s.counter++);
        bytes[i] = b;
    }
    s.bytesLeft -= count;
    return true;
}

bool fileExists(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool serializeU16(uint16_t& value) {
    uint8_t b[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
    if (!replaySerialize(b, 2)) return false;
    value = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

int32_t readI32(const uint8_t* b) {
    return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                                (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24));
}

}  // namespace

// ---------------------------------------------------------------------------
// Stream

void replayOpen(const char* path, bool reading, uint8_t netGameByte) {
    ReplayStream& s = stream();
    replayClose();
    s.memoryMode = false;
    s.readPos = 0;
    s.bytesLeft = 0;
    s.reading = reading;
    s.headerPending = false;
    s.readFailed = false;
    s.damaged = false;
    s.earlierEnd = false;
    s.ticks = 0;
    s.tickOpen = false;
    s.failure.clear();
    if (!path) path = "";
    if (reading && namesLastGame(path)) {
        if (!s.memory.empty()) {
            s.memoryMode = true;
            s.open = true;
            s.bytesLeft = s.memory.size();
        }
    } else {
        // The file named by `replaySetPlaybackFile` is opened as named.
        const bool named = reading && std::strcmp(path, kReplayFileMapName) == 0;
        const std::string file = named ? playbackFile() : std::string(path) + ".replay";
        if (reading) {
            s.file = std::fopen(file.c_str(), "rb");
            if (s.file && std::fseek(s.file, 0, SEEK_END) == 0) {
                long size = std::ftell(s.file);
                std::fseek(s.file, 0, SEEK_SET);
                s.bytesLeft = size > 0 ? static_cast<uint64_t>(size) : 0;
                s.open = true;
            } else if (s.file) {
                std::fclose(s.file);
                s.file = nullptr;
            }
        } else {
            // "x": an existing file is never replaced.
            s.file = *path ? std::fopen(file.c_str(), "wbx") : nullptr;
        }
        if (s.file) s.filePath = file;
    }
    if (!reading) {
        s.memoryMode = true;
        s.memory.clear();
        s.open = true;
        s.netGame = netGameByte;
        writeBytes(&netGameByte, 1);
    } else if (s.open) {
        uint8_t b = 0;
        if (readBytes(&b, 1)) {
            s.netGame = b;
            s.headerPending = true;
        }
    }
}

void replayClose() {
    ReplayStream& s = stream();
    // A recording ends with a tick's closing byte: records that came after
    // the last one are closed as a tick of their own.
    if (s.open && !s.reading && s.tickOpen) replayWriteTickEnd();
    if (s.open) clearSessionFlags();
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.filePath.clear();
    s.open = false;
    s.memoryMode = false;
    s.scramble = false;
    s.bytesLeft = 0;
}

bool replaySerialize(void* bytes, size_t count) {
    ReplayStream& s = stream();
    if (!s.open) return false;
    if (s.reading) return readBytes(static_cast<uint8_t*>(bytes), count);
    writeBytes(static_cast<const uint8_t*>(bytes), count);
    return true;
}

void replayWrite(const void* bytes, size_t count) {
    if (!replayIsRecording() || count == 0) return;
    writeBytes(static_cast<const uint8_t*>(bytes), count);
    stream().tickOpen = true;
}

bool replaySerializeString(std::string& text) {
    ReplayStream& s = stream();
    if (!s.open) return false;
    uint8_t len[2];
    if (!s.reading) {
        const size_t n = text.size() < 0xFFFE ? text.size() : 0xFFFE;
        len[0] = static_cast<uint8_t>((n + 1) & 0xFF);
        len[1] = static_cast<uint8_t>((n + 1) >> 8);
        writeBytes(len, 2);
        writeBytes(reinterpret_cast<const uint8_t*>(text.data()), n);
        const uint8_t zero = 0;
        writeBytes(&zero, 1);
        return true;
    }
    if (!readBytes(len, 2)) return false;
    const size_t n = static_cast<size_t>(len[0]) | (static_cast<size_t>(len[1]) << 8);
    std::vector<uint8_t> bytes(n);
    if (n && !readBytes(bytes.data(), n)) return false;
    size_t used = 0;
    while (used < n && bytes[used] != 0) ++used;
    text.assign(reinterpret_cast<const char*>(bytes.data()), used);
    return true;
}

bool replaySerializeU32(uint32_t& value) {
    uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                    static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    if (!replaySerialize(b, 4)) return false;
    value = static_cast<uint32_t>(readI32(b));
    return true;
}

void replayFlush() {
    if (replayIsRecording() && stream().file) std::fflush(stream().file);
}

void replaySetScramble(bool on, uint8_t start) {
    stream().scramble = on;
    stream().counter = start;
}

bool replayIsPlaying()        { return stream().open && stream().reading && stream().bytesLeft > 0; }
bool replayIsReading()        { return stream().open && stream().reading; }
bool replayFailed()           { return !stream().failure.empty(); }
bool replayDamaged()          { return stream().damaged; }
int  replayTicks()            { return static_cast<int>(stream().ticks); }
const std::string& replayFailure() { return stream().failure; }
bool replayIsPlayingNetGame() { return replayIsPlaying() && stream().netGame != 0; }
bool replayIsRecording()      { return stream().open && !stream().reading; }
bool replayHasLastGame()      { return !stream().memory.empty(); }
bool replayHeaderPending()    { return stream().headerPending; }
void replayClearHeaderPending() { stream().headerPending = false; }
void replayMarkHeaderPending() { stream().headerPending = stream().open && stream().reading; }
const std::string& replayFilePath() { return stream().filePath; }
const std::string& replayLastGameBytes() { return stream().memory; }

// ---------------------------------------------------------------------------
// File names

std::string replayFolder() {
    return std::string(debugRootPath()) + ".debug/replay/";
}

std::string replaySuffix(bool netGame, int localSlot, bool spectating) {
    if (!netGame) return std::string();
    char text[32];
    std::snprintf(text, sizeof(text), "_p%d%s", localSlot, spectating ? "_spec" : "");
    return text;
}

namespace {

// The folder's file name of recording `number`, without the extension.
std::string recordName(int number, const std::string& suffix) {
    char name[48];
    std::snprintf(name, sizeof(name), "replay%03d", number);
    return name + suffix;
}

}  // namespace

std::string replayRecordPath(int number, const std::string& suffix) {
    return replayFolder() + recordName(number, suffix);
}

bool replayIsSafeName(const char* name) {
    if (!name || !*name || std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (!std::isalnum(c) && c != '_' && c != '-' && c != '.') return false;
    }
    return true;
}

bool replayNameNumber(const char* mapName, int& number) {
    if (!mapName || std::strncmp(mapName, "replay", 6) != 0) return false;
    // Every digit counts, so that numbers past 999 (written with more than
    // three digits) read back as themselves.
    const char* p = mapName + 6;
    int n = 0;
    int digits = 0;
    while (digits < kReplayNumberMaxDigits && *p >= '0' && *p <= '9') {
        n = n * 10 + (*p++ - '0');
        ++digits;
    }
    if (digits == 0) return false;
    number = n;
    return true;
}

void replaySetPlaybackFile(const std::string& path) {
    playbackFile() = path;
}

const std::string& replayPlaybackFile() {
    return playbackFile();
}

bool replayResolveGiven(const std::string& given, std::string& mapName, std::string& why) {
    mapName.clear();
    why.clear();
    if (given.empty()) {
        why = "no replay was named";
        return false;
    }
    static const char kExt[] = ".replay";
    const size_t extLength = sizeof(kExt) - 1;
    const bool hasExt = given.size() > extLength &&
                        strcasecmp(given.c_str() + given.size() - extLength, kExt) == 0;
    const std::string base = hasExt ? given.substr(0, given.size() - extLength) : given;
    // A name of the replay folder: played by its number, as the map load
    // of "replay<number>" does.
    int number = 0;
    const bool plainName = given.find('/') == std::string::npos;
    if (plainName && replayIsSafeName(base.c_str()) && base.size() < kReplayNameBuffer &&
        replayNameNumber(base.c_str(), number) && fileExists(replayFolder() + base + ".replay")) {
        mapName = base;
        return true;
    }
    // Any other file: a path (relative to the current folder), or a renamed
    // replay of the replay folder; with or without ".replay".
    std::vector<std::string> candidates;
    candidates.push_back(given);
    if (!hasExt) candidates.push_back(given + kExt);
    if (plainName) {
        candidates.push_back(replayFolder() + given);
        if (!hasExt) candidates.push_back(replayFolder() + given + kExt);
    }
    for (const std::string& file : candidates) {
        if (osIsFolder(file.c_str()) || !fileExists(file)) continue;
        replaySetPlaybackFile(file);
        mapName = kReplayFileMapName;
        return true;
    }
    why = "no replay file " + given + (hasExt ? "" : " or " + given + kExt) +
          (plainName ? " here or in " + replayFolder() : "");
    return false;
}

int replayFreeNumber(int number, const std::string& suffix) {
    // The folder is found once (it looks at the program's place and the
    // disk), not once for each recording already there.
    const std::string folder = replayFolder();
    for (int n = number < 0 ? 0 : number; n <= kReplayMaxNumber; ++n)
        if (!fileExists(folder + recordName(n, suffix) + ".replay")) return n;
    return -1;
}

// ---------------------------------------------------------------------------
// Header

bool replayBegin(uint32_t& flags, bool reading, char* nameBuffer, size_t nameLength,
                 float& preGameSeconds, const std::string& suffix) {
    const uint8_t netByte = netIsConnected() ? 1 : 0;
    if (reading) {
        if (!replayIsSafeName(nameBuffer)) {
            replayClose();
            fail(std::string("\"") + nameBuffer + "\" is not a replay name");
            return false;
        }
        const bool named = std::strcmp(nameBuffer, kReplayFileMapName) == 0;
        if (named && playbackFile().empty()) {
            replayClose();
            fail("no replay file was given");
            return false;
        }
        const std::string path = named ? std::string(kReplayFileMapName) : replayFolder() + nameBuffer;
        replayOpen(path.c_str(), true, netByte);
        if (!replayIsPlaying()) {
            const bool opened = replayIsReading() || replayFailed();
            replayClose();
            if (opened)
                fail(replayFailed() ? replayFailure() : "the replay is cut short");
            else if (namesLastGame(nameBuffer))
                fail("no game has been recorded since the program started");
            else
                fail("cannot open " + (named ? playbackFile() : path + ".replay"));
            return false;
        }
    } else {
        // The number moves on past names that exist (three digits or more);
        // the game object writes the information file beside the replay.
        CSessionRecord& session = sessionRecord();
        const int number = replayFreeNumber(session.replayNumber, suffix);
        std::string path;
        if (number >= 0) {
            session.replayNumber = number;
            path = replayRecordPath(number, suffix);
            osMakeFolders(replayFolder().c_str());
        }
        replayOpen(path.c_str(), false, netByte);
        if (replayFilePath().empty()) {
            // Still recorded, in the memory copy of the last game.
            debugPrintf("Replay not saved: no file could be created in %s", replayFolder().c_str());
            consoleQueue(kReplayNotSavedLine);
        } else if (CGameAppBase* app = getGameApp()) {
            app->WriteReplayInfo((path + ".replayInfo").c_str(), nameBuffer);
        }
    }

    uint32_t version = kReplayVersion;
    uint32_t magic   = kReplayMagic;
    if (!replaySerializeU32(version) || !replaySerializeU32(magic)) { replayClose(); return false; }
    if (magic != kReplayMagic) {
        replayClose();
        fail("Failed: Incompatible Replay");
        gameMessage(kMsgGameLog, "%s", "Failed: Incompatible Replay");
        return false;
    }

    // Block A: the server game data's kept text, compressed with zlib
    // (empty data too: zlib's 8-byte form of nothing). A reader takes the
    // compressed bytes whatever their length (replays written with none at
    // all still play) and unpacks them when the raw length is not zero; the
    // text is parsed (or, for none, the tables emptied) only once the whole
    // header has read.
    std::vector<uint8_t> packed;
    std::vector<uint8_t> gameData;
    uint16_t rawLength = 0;
    if (!reading) {
        const std::string& kept = gameDataKeptText();
        gameData.assign(kept.begin(), kept.end());
        if (!replayPackGameData(gameData, packed)) {
            debugPrintf("Replay: the game data (%zu bytes) does not fit a replay; recorded as none",
                        gameData.size());
            gameData.clear();
            replayPackGameData(gameData, packed);
        }
        rawLength = static_cast<uint16_t>(gameData.size());
    }
    uint16_t packedLength = static_cast<uint16_t>(packed.size());
    replaySetScramble(true, kReplayScrambleGameData);
    bool ok = serializeU16(rawLength) && serializeU16(packedLength);
    if (ok && reading)
        packed.resize(packedLength);
    if (ok && !packed.empty())
        ok = replaySerialize(packed.data(), packed.size());
    replaySetScramble(false, 0);
    if (!ok) { replayClose(); return false; }
    if (reading && rawLength != 0 && !replayUnpackGameData(packed, rawLength, gameData)) {
        replayClose();
        fail("the replay's game data is damaged");
        return false;
    }

    // Block B: map name, flags, pre-game seconds.
    char name[kReplayNameBuffer] = {};
    std::memcpy(name, nameBuffer, nameLength < kReplayNameBuffer ? nameLength : kReplayNameBuffer);
    name[kReplayNameBuffer - 1] = 0;
    uint32_t recordedFlags = flags;
    uint32_t preBits = 0;
    std::memcpy(&preBits, &preGameSeconds, 4);
    replaySetScramble(true, kReplayScrambleMap);
    ok = replaySerialize(name, sizeof(name)) && replaySerializeU32(recordedFlags) &&
         replaySerializeU32(preBits);
    replaySetScramble(false, 0);
    if (!ok) { replayClose(); return false; }
    // The pre-game time becomes a count of ticks: only a finite time the
    // recorder can have been given is taken.
    float recordedPreGame = 0.0f;
    std::memcpy(&recordedPreGame, &preBits, 4);
    if (reading && !(std::isfinite(recordedPreGame) && std::fabs(recordedPreGame) <= kReplayMaxPreGameSeconds)) {
        replayClose();
        fail("the replay's pre-game time is out of range");
        return false;
    }

    // Block C: the journalled symbols (scrambled by the journal itself).
    symJournalSerialize();
    if (reading && stream().readFailed) { replayClose(); return false; }

    // Only a header read whole replaces the caller's name, flags and time,
    // and the game data.
    if (reading) {
        name[kReplayNameBuffer - 1] = 0;
        std::memcpy(nameBuffer, name, kReplayNameBuffer);
        preGameSeconds = recordedPreGame;
        // The match ran with exactly this data, or with none.
        static const char none = 0;
        gameDataParseText(gameData.empty() ? &none : reinterpret_cast<const char*>(gameData.data()),
                          gameData.size());
    }
    flags = recordedFlags | (flags & (kSessionNoWait | kSessionNoDraw));
    setSessionFlags(flags);

    if (version != kReplayVersion)
        gameMessage(kMsgGameLog, "Warning: Version Mismatch on Replay Start.  %d != %d",
                    static_cast<int>(version), static_cast<int>(kReplayVersion));
    if (reading) publishMapSymbols(nameBuffer);
    return true;
}

bool replaySerializeCraftPick(uint32_t& pick) { return replaySerializeU32(pick); }

bool replayPackGameData(const std::vector<uint8_t>& data, std::vector<uint8_t>& packed) {
    packed.clear();
    if (data.size() > kReplayMaxGameData)
        return false;
    const uint8_t none = 0;
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, data.empty() ? &none : data.data(), static_cast<uLong>(data.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK ||
        size > kReplayMaxGameData)
        return false;
    out.resize(size);
    packed.swap(out);
    return true;
}

bool replayUnpackGameData(const std::vector<uint8_t>& packed, size_t rawLength, std::vector<uint8_t>& data) {
    data.assign(rawLength, 0);
    uLongf size = static_cast<uLongf>(rawLength);
    uLong used = static_cast<uLong>(packed.size());
    const uint8_t none = 0;
    uint8_t sink = 0;
    const int result = uncompress2(data.empty() ? &sink : data.data(), &size,
                                   packed.empty() ? &none : packed.data(), &used);
    // All of it, and nothing but one zlib stream of exactly that length.
    if (result != Z_OK || size != rawLength || used != packed.size()) {
        data.clear();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Per-tick records

bool replayReadTick(const CReplayTickHandler& handler) {
    ReplayStream& s = stream();
    uint8_t kind = 0;
    while (replayIsPlaying()) {
        if (!replaySerialize(&kind, 1)) return false;
        if (kind == kReplayEndOfTick) {
            ++s.ticks;
            s.tickOpen = false;
            if (replayIsPlaying()) return true;
            replayClose();   // that was the last tick
            return false;
        }
        s.tickOpen = true;
        switch (kind) {
        case kReplayCommand: {
            uint8_t message[kPlayerCommandMessageMax] = {kReplayCommand};
            if (!replaySerialize(message + 1, 2)) return false;
            const size_t size = playerCommandWireSize(message[2]);
            if (size == 0 || size + 2 > sizeof(message)) {   // unknown type: the stream cannot go on
                damage("a command of unknown type " + std::to_string(message[2]));
                replayClose();
                return false;
            }
            if (size > 1 && !replaySerialize(message + 3, size - 1)) return false;
            countReplayCommand(message[2]);
            if (handler.command) handler.command(message, size + 2);
            break;
        }
        case kReplayDropped:
        case kReplayConcede: {
            uint8_t b[5];
            if (!replaySerialize(b, 5)) return false;
            if (handler.marker) handler.marker(kind, b[0], readI32(b + 1));
            break;
        }
        case kReplayChat:
        case kReplayChatSender: {
            uint8_t channel = 0, length = 0;
            uint8_t sender[4] = {};
            if (!replaySerialize(&channel, 1)) return false;
            if (kind == kReplayChatSender && !replaySerialize(sender, 4)) return false;
            if (!replaySerialize(&length, 1)) return false;
            char text[256] = {};
            if (length && !replaySerialize(text, length)) return false;
            if (handler.chat) handler.chat(channel, readI32(sender), text);
            break;
        }
        case kReplayEarlierCheck:
        case kReplayEarlierEnd: {
            // Read past; after the end record the data may stop at once.
            uint8_t skipped[8];
            if (!replaySerialize(skipped, kind == kReplayEarlierEnd ? 8 : 4)) return false;
            if (kind == kReplayEarlierEnd) s.earlierEnd = true;
            break;
        }
        default:
            damage("an unknown record " + std::to_string(kind));
            replayClose();
            return false;
        }
    }
    if (replayIsReading()) {
        // No bytes left: the tick read last was the replay's last, unless
        // the data stops inside it.
        if (s.tickOpen && !s.earlierEnd)
            damage("the data ends before the end of the recording");
        replayClose();
    }
    return false;
}

bool replayReadTickToPlayers() {
    CReplayTickHandler handler;
    handler.command = [](const uint8_t* message, size_t length) { queueReplayedCommand(message, length); };
    handler.marker = [](uint8_t kind, int slot, int32_t tick) {
        if (kind == kReplayDropped) queueMarker26(slot, static_cast<uint32_t>(tick));
        else                        queueMarker52(slot, static_cast<uint32_t>(tick));
    };
    handler.chat = [](int channel, int32_t value, const char* text) {
        formatChatLine(text, channel, value);
    };
    return replayReadTick(handler);
}

void replayWriteTickEnd() {
    if (!replayIsRecording()) return;
    ReplayStream& s = stream();
    const uint8_t end = kReplayEndOfTick;
    writeBytes(&end, 1);
    ++s.ticks;
    s.tickOpen = false;
    replayFlush();
}

void replayRecordChat(int channel, int32_t sender, const char* text) {
    if (!replayIsRecording() || (channel >= 4 && channel <= 8)) return;
    if (!text) text = "";
    const uint8_t length = static_cast<uint8_t>(std::strlen(text) & 0xFF);
    uint8_t head[7];
    size_t n = 0;
    head[n++] = sender ? kReplayChatSender : kReplayChat;
    head[n++] = static_cast<uint8_t>(channel);
    if (sender) {
        const uint32_t v = static_cast<uint32_t>(sender);
        for (int i = 0; i < 4; ++i) head[n++] = static_cast<uint8_t>(v >> (8 * i));
    }
    head[n++] = length;
    replayWrite(head, n);
    replayWrite(text, length);
}

// ---------------------------------------------------------------------------
// The map session's replay step

void replaySessionStart(char* nameBuffer, uint32_t& flags, float& preGameSeconds) {
    // The symbols a replay played before overwrote get their values back
    // before anything is recorded or played (a new map can follow a replay
    // without a "clearmap" in between).
    symRestoreJournal();
    // The account level the match starts with travels in the journal.
    journalMatchLevel();
    std::string suffix;
    if (flags & kSessionNetGame)
        suffix = replaySuffix(true, netLocalPlayerIndex(), netIsSpectating());
    int number = 0;
    if (replayNameNumber(nameBuffer, number)) {
        sessionRecord().replayNumber = number;
        replayBegin(flags, true, nameBuffer, kReplayNameBuffer, preGameSeconds, suffix);
    } else if (std::strcmp(nameBuffer, kReplayFileMapName) == 0) {
        replayBegin(flags, true, nameBuffer, kReplayNameBuffer, preGameSeconds, suffix);
    } else if (std::strncmp(nameBuffer, "replay", 6) != 0 && std::strncmp(nameBuffer, "session", 7) != 0 &&
               !(flags & kSessionNoReplay)) {
        replayBegin(flags, false, nameBuffer, kReplayNameBuffer, preGameSeconds, suffix);
    }
}
