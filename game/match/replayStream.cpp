#include "game/match/replayStream.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

struct ReplayStream {
    std::vector<uint8_t> memory;          // the last recorded game
    size_t               readPos   = 0;
    uint64_t             bytesLeft = 0;
    bool                 open      = false;
    bool                 reading   = false;
    uint8_t              netGame   = 0;
    bool                 scramble  = false;
    uint8_t              counter   = 0;
};

ReplayStream& stream() {
    static ReplayStream s;
    return s;
}

bool namesLastGame(const char* path) {
    static const char kLast[] = "replay999_last__";
    size_t n = std::strlen(kLast);
    for (const char* p = path; *p; ++p) {
        size_t i = 0;
        while (i < n && p[i] && std::tolower(static_cast<unsigned char>(p[i])) == kLast[i]) ++i;
        if (i == n) return true;
    }
    return false;
}

void writeBytes(const uint8_t* bytes, size_t count) {
    ReplayStream& s = stream();
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = bytes[i];
        if (s.scramble) b = static_cast<uint8_t>(b ^ s.counter++);
        s.memory.push_back(b);
    }
}

bool readBytes(uint8_t* bytes, size_t count) {
    ReplayStream& s = stream();
    if (s.bytesLeft < count) {
        replayClose();
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = s.memory[s.readPos++];
        if (s.scramble) b = static_cast<uint8_t>(b ^ s.counter++);
        bytes[i] = b;
    }
    s.bytesLeft -= count;
    return true;
}

}  // namespace

void replayOpen(const char* path, bool reading, uint8_t netGameByte) {
    ReplayStream& s = stream();
    s.open = false;
    s.scramble = false;
    s.reading = reading;
    s.bytesLeft = 0;
    s.readPos = 0;
    if (reading) {
        if (!path || !namesLastGame(path) || s.memory.empty()) return;
        s.open = true;
        s.bytesLeft = s.memory.size();
        uint8_t b = 0;
        if (readBytes(&b, 1)) s.netGame = b;
    } else {
        s.memory.clear();
        s.open = true;
        s.netGame = netGameByte;
        writeBytes(&netGameByte, 1);
    }
}

void replayClose() {
    ReplayStream& s = stream();
    s.open = false;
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
    if (replayIsRecording()) writeBytes(static_cast<const uint8_t*>(bytes), count);
}

bool replaySerializeString(std::string& text) {
    ReplayStream& s = stream();
    if (!s.open) return false;
    uint8_t len[2];
    if (!s.reading) {
        size_t n = text.size() < 0xFFFE ? text.size() : 0xFFFE;
        len[0] = static_cast<uint8_t>((n + 1) & 0xFF);
        len[1] = static_cast<uint8_t>((n + 1) >> 8);
        writeBytes(len, 2);
        writeBytes(reinterpret_cast<const uint8_t*>(text.data()), n);
        uint8_t zero = 0;
        writeBytes(&zero, 1);
        return true;
    }
    if (!readBytes(len, 2)) return false;
    size_t n = static_cast<size_t>(len[0]) | (static_cast<size_t>(len[1]) << 8);
    std::vector<uint8_t> bytes(n);
    if (n && !readBytes(bytes.data(), n)) return false;
    size_t used = 0;
    while (used < n && bytes[used] != 0) ++used;
    text.assign(reinterpret_cast<const char*>(bytes.data()), used);
    return true;
}

void replaySetScramble(bool on, uint8_t start) {
    stream().scramble = on;
    stream().counter = start;
}

bool replayIsPlaying()   { return stream().open && stream().reading && stream().bytesLeft > 0; }
bool replayIsRecording() { return stream().open && !stream().reading; }
bool replayHasLastGame() { return !stream().memory.empty(); }
