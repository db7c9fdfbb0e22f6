#include "TavoEngine/menus/tavoUiReplay.h"

#include <cstring>
#include <string>

#include "TavoEngine/core/tavoConsoleLog.h"
#include "TavoEngine/core/tavoMemReader.h"
#include "TavoEngine/files/tavoFile.h"
#include "TavoEngine/files/tavoPack.h"

namespace {

struct UiReplayStream {
    uint64_t   bytesLeft = 0;
    CMemReader file;             // the file as the file layer loaded it
    uint8_t    mode      = 0;    // 1 playback
};

UiReplayStream& stream() {
    static UiReplayStream s;
    return s;
}

bool isOpen() {
    return stream().file.Data() != nullptr;
}

uint32_t readU32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

float readF32(const uint8_t* p) {
    const uint32_t bits = readU32(p);
    float          value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// A recorded fraction of the screen, kept on the screen: a file may hold
// any bits, and an infinite or not-a-number position has no pixel.
float screenFraction(float value) {
    if (!(value > 0.0f))
        return 0.0f;   // not a number too
    return value < 1.0f ? value : 1.0f;
}

}  // namespace

void uiReplayOpen(const char* name, int mode) {
    if (mode != 1)
        return;   // the "record" request: nothing is opened, nothing records
    UiReplayStream& s = stream();
    uiReplayClose();
    s.mode = 1;
    // A name from a script: relative, below the replay folder.
    if (name == nullptr || name[0] == '\\' || !isSafeMemberPath(name)) {
        consoleDebugLogf("UI replay: refused name '%s'", name != nullptr ? name : "");
        return;
    }
    std::string path = std::string(kUiReplayFolder) + name;
    if (std::strchr(name, '.') == nullptr) path += ".replay";
    if (path.size() > kUiReplayPathMax) path.resize(kUiReplayPathMax);
    if (fileOpen(path.c_str(), s.file, 0))
        s.bytesLeft = s.file.Size();
}

bool uiReplayIsPlaying() {
    const UiReplayStream& s = stream();
    return isOpen() && s.mode == 1 && s.bytesLeft > 0;
}

bool uiReplayIsRecording() {
    return isOpen() && stream().mode != 1;
}

bool uiReplayRead(void* buffer, size_t n) {
    UiReplayStream& s = stream();
    if (!isOpen() || s.mode != 1 || buffer == nullptr || n > kUiReplayReadMax)
        return false;
    if (s.bytesLeft < n || s.bytesLeft > s.file.Size()) {
        uiReplayClose();
        return false;
    }
    std::memcpy(buffer, s.file.Data() + (s.file.Size() - s.bytesLeft), n);
    s.bytesLeft -= n;
    return true;
}

void uiReplayClose() {
    UiReplayStream& s = stream();
    s.file.Attach(nullptr, 0, true);
    s.bytesLeft = 0;
}

void uiReplayDiscard() {
    if (uiReplayIsRecording())
        uiReplayClose();
}

bool uiReplayNextFrame(UiReplayFrame& frame) {
    if (!uiReplayIsPlaying())
        return false;
    if (stream().bytesLeft < kUiReplayFrameSize) {
        uiReplayClose();   // a short tail: playback ends at the last whole record
        return false;
    }
    uint8_t field[4];
    uiReplayRead(field, 4);
    frame.x = screenFraction(readF32(field));
    uiReplayRead(field, 4);
    frame.y = screenFraction(readF32(field));
    uiReplayRead(field, 4);
    frame.buttons = readU32(field);
    uiReplayRead(field, 4);
    frame.changed = readU32(field);
    return true;
}

size_t uiReplayBytesLeft() { return static_cast<size_t>(stream().bytesLeft); }
bool   uiReplayHasData() { return isOpen(); }
int    uiReplayMode() { return stream().mode; }
