#pragma once
// The replay stream (stand-in).
//
// A match is fully determined by its start state and its stream of player
// commands, so recording those is enough to watch it again. The stream is
// one global object that either writes (records) or reads (plays); the same
// serialisation calls are used both ways, so the code that records a value
// is the code that restores it on playback.
//
// This is the stand-in until replay files are built: it keeps only the
// memory copy of the last recorded game. Recording always fills it;
// opening for reading plays it when the path names the last game
// ("replay999_last__", any case) and it holds bytes. Nothing touches the
// disk: opening any other path for reading opens nothing, so every read
// leaves its buffer as it was and `replayIsPlaying` is false.
//
// Scramble: a rolling XOR with an 8-bit counter that a block switches on
// with its own start value and off at its end; the recorder and the player
// use the same start values.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <string>

constexpr uint8_t kReplayScrambleSymbols = 0x6B;   // start value of the journalled-symbols block

void replayOpen(const char* path, bool reading, uint8_t netGameByte);
void replayClose();
// The serialisation calls answer true when all the bytes were written or
// read; a read that finds too few bytes left ends the replay and leaves its
// buffer as it was.
bool replaySerialize(void* bytes, size_t count);       // write when recording, read when playing
void replayWrite(const void* bytes, size_t count);     // write only while recording
bool replaySerializeString(std::string& text);         // u16 length + 1, bytes, a zero byte
void replaySetScramble(bool on, uint8_t start);

bool replayIsPlaying();                                // open for reading and bytes remain
bool replayIsRecording();                              // open for writing
bool replayHasLastGame();                              // the memory copy holds bytes
