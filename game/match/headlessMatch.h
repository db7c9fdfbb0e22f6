#pragma once
// The headless match: without a display nobody can play, so the program
// plays a map by itself, with computer players, until the match is decided
// or a time limit of simulated play runs out, then prints the result and
// the replay file and ends.
//
//   "headlessMatch <map> [seconds]"  (local lines only) remembers the map and
//       the limit (default kHeadlessMatchSeconds; at most
//       kHeadlessMatchMaxSeconds), sets "SYS_HeadlessMatch" to 1 and queues
//       "loadmap <map> nowait" (the map name must be a plain file name).
//       The shipped "autoexec.txt" runs it when "SYS_Headless" is set; the
//       boot script's headless exit leaves the program running while
//       "SYS_HeadlessMatch" is set.
//   `headlessMatchAfterTick`, called by the game object after every game
//       tick: once the requested map runs as a match and the match is over
//       or `matchTime` has reached the limit, prints
//           match over: slot <s> (team <t>) won after <mm:ss.hh>
//       or
//           match stopped after <mm:ss.hh>: no winner within the time limit
//       with the number of computer players and the commands they gave,
//       then "replay: <file>" (the full path of the recording, or "replay:
//       none" when nothing was written to disk), and queues "exit". It
//       reports once per request.
//
// The check only reads the match state, so it never changes what the
// simulation computes.
//
// Main thread only.

#include <string>

constexpr float kHeadlessMatchSeconds    = 180.0f;
constexpr float kHeadlessMatchMaxSeconds = 3600.0f;

struct SHeadlessMatch {
    bool        requested = false;   // a headless match was asked for
    bool        reported  = false;   // its result was printed
    std::string mapName;
    float       limit     = kHeadlessMatchSeconds;
    std::string resultLine;          // the printed lines, kept for tests
    std::string replayLine;
};

// Starts one (what the command does); false for an unsafe map name.
bool                  headlessMatchRequest(const char* mapName, float seconds);
void                  headlessMatchAfterTick();
const SHeadlessMatch& headlessMatchState();
void                  headlessMatchResetForTest();
