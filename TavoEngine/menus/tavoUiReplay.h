#pragma once
// UI replays: the menu cursor driven from a file instead of the mouse.
//
// A UI replay plays back, frame by frame, the cursor position and mouse
// buttons of a menu session ("gameui replay <name>"). The file is
// "data/gameScripts/uiReplays/<name>" (".replay" added when the name holds
// no '.'), read through the file layer; it has no header, only 16-byte
// little-endian frame records:
//   0  float32  cursor x / screen width  (0 to 1)
//   4  float32  cursor y / screen height (0 to 1, downwards)
//   8  uint32   held button bits (bit n: mouse button n)
//  12  uint32   changed button bits of that frame
// A position outside 0..1 is taken as the nearest edge, and one that is
// not a number as 0, so the cursor stays on the screen.
// A name that is absolute or holds ".." or a control character opens
// nothing (names in subfolders are allowed).
//
// The stream: the file's bytes, the bytes not yet read and the mode (1
// playback, 0 when nothing was opened for playback). Closed -> playing
// (after an open) -> finished (no bytes left; the data stays loaded) or
// closed (a short tail was met: a read of more bytes than are left closes
// the stream and leaves the buffer as it was). The "record" request (mode
// 0) opens nothing and records nothing, so `uiReplayIsRecording` is always
// false; the window's release of Tab still asks it and would discard one
// (`uiReplayDiscard`).
//
// The frame use (`uiReplayNextFrame`, by the input frame update once a
// frame while one plays): with at least 16 bytes left one record is read;
// with fewer the stream closes and the cursor returns to the mouse.
//
// Main thread only.

#include <cstddef>
#include <cstdint>

constexpr const char* kUiReplayFolder    = "data/gameScripts/uiReplays/";
constexpr size_t      kUiReplayPathMax   = 127;
constexpr size_t      kUiReplayFrameSize = 16;
constexpr size_t      kUiReplayReadMax   = 65535;

struct UiReplayFrame {
    float    x = 0.0f, y = 0.0f;      // fractions of the screen
    uint32_t buttons = 0, changed = 0;
};

void uiReplayOpen(const char* name, int mode);      // mode 1 plays; 0 ("record") does nothing
bool uiReplayIsPlaying();                           // open, playback, bytes left
bool uiReplayIsRecording();                         // always false: nothing records
// Copies the next n bytes (n at most 65,535) into buffer; true when it did.
// With fewer than n left the stream closes (buffer untouched).
bool uiReplayRead(void* buffer, size_t n);
void uiReplayClose();
void uiReplayDiscard();                             // Tab's release: drops a recording (there is none)
bool uiReplayNextFrame(UiReplayFrame& frame);       // false: nothing read this frame

// The stream as it stands (tests).
size_t uiReplayBytesLeft();
bool   uiReplayHasData();
int    uiReplayMode();
