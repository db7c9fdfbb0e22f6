#pragma once
// The downloaded game data: the block of match settings the backend sends
// with the account data, kept as the bytes it arrived in so that every
// replay can carry it (block A of a replay) and a replay can bring its own
// back when it is played.
//
//   downloadedGameData       the current bytes (at most 65,535 of them are
//                            recorded in a replay)
//   loadDownloadedGameData   the game-data loader: replaces the current
//                            bytes (replay playback hands the recorded ones)
//
// This is the online services' stand-in until the backend connection is
// built: offline nothing is downloaded, so the data is empty until a loader
// call gives it bytes; the loader keeps them as they are and counts its
// calls.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

const std::vector<uint8_t>& downloadedGameData();
void                        loadDownloadedGameData(const uint8_t* bytes, size_t length);
int                         downloadedGameDataLoads();      // loader calls since the reset
void                        downloadedGameDataResetForTest();
