#include "TavoEngine/menus/tavoUiReplay.h"

namespace {

struct UiReplayState {
    bool recording = false;
    int  discards  = 0;
    int  recorded  = 0;
};

UiReplayState g_uiReplay;

}  // namespace

bool uiReplayIsPlaying() {
    return false;
}

bool uiReplayIsRecording() {
    return g_uiReplay.recording;
}

void uiReplayDiscard() {
    if (!g_uiReplay.recording)
        return;
    g_uiReplay.recording = false;
    ++g_uiReplay.discards;
}

int uiReplayDiscardCount() {
    return g_uiReplay.discards;
}

int uiReplayTransfer(int previous, void* buffer, int bytes) {
    if (g_uiReplay.recording && buffer != nullptr && bytes > 0)
        g_uiReplay.recorded += bytes;
    return previous;
}

int uiReplayBytesRecorded() {
    return g_uiReplay.recorded;
}

bool uiReplayOpen(const char*, bool) {
    return false;
}

void uiReplayBeginRecordingForTest() {
    g_uiReplay.recording = true;
}

void uiReplayResetForTest() {
    g_uiReplay = UiReplayState();
}
