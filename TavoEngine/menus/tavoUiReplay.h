#pragma once
// UI replays: the menu cursor driven from a file instead of the mouse.
//
// A UI replay plays back, frame by frame, the cursor position and mouse
// buttons of a menu session (the "gameui replay" request). The "record"
// request records nothing, so no operation of the stream starts a
// recording; the window's message loop still ends one when Tab is released
// (`uiReplayDiscard`: what was recorded is dropped, nothing is written).
//
// This is the UI replay stream's stand-in until UI replays are built:
// nothing plays, and a recording exists only when a test begins one
// (`uiReplayBeginRecordingForTest`), so that its end can be watched.
// Discarded recordings are counted. `uiReplayTransfer` moves a frame's
// bytes between the caller's buffer and the stream (read from it while one
// plays, written to it while one records) and answers its first argument;
// here nothing plays, and what a test's recording is handed is only
// counted.
//
// Main thread only.

bool uiReplayIsPlaying();                 // a replay plays with bytes left
bool uiReplayIsRecording();               // a recording is open
void uiReplayDiscard();                   // ends a recording and keeps nothing of it
int  uiReplayDiscardCount();              // recordings discarded so far
int  uiReplayTransfer(int previous, void* buffer, int bytes);
int  uiReplayBytesRecorded();             // bytes handed to recordings so far

// Starts recording or playing back the mouse input under a name ("gameui
// record" and "gameui replay"); the stand-in starts nothing (false).
bool uiReplayOpen(const char* name, bool recording);

void uiReplayBeginRecordingForTest();
void uiReplayResetForTest();              // no recording, count 0
