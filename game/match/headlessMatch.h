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
// A replay named on the command line ("/replay <name>": a name such as
// "replay007" of the replay folder, with or without ".replay", or a replay
// file's path or a renamed replay, `replayResolveGiven` in replayStream.h)
// is played instead: the command then queues "loadmap <map> nowait" (and
// takes the name from the command line, so the game object does not load
// it a second time). The replay plays to its end, without a time limit;
// when the game object ends it (`headlessMatchReplayEnded`), or earlier
// when the match it shows is decided, the same two lines are printed
// ("replay: " naming the file played; a replay that ends whole without a
// winner says "match stopped after <mm:ss.hh>: the replay ends without a
// winner") and "exit" is queued. Nothing is recorded meanwhile. A replay
// whose data is cut short or damaged (refused by the map load, or stopped
// before its recorded end while it plays) prints
//     replay <name> is damaged: <why> at tick <n>
// and one that cannot be played for another reason (no such file, wrong
// magic) prints
//     replay <name> cannot be played: <why>
// on the error stream; either ends the program with kHeadlessReplayExitCode.
//
// A headless run whose game data never starts a match ends through
// "headlessNoMatch" (local lines only), which the boot script runs about a
// second after the start when no match was asked for. What it does is
// `headlessNoMatchVerdict` of the backend's state:
//   - offline (no backend host set): the game data did not load (a
//     missing "varn.tpk", say) or started no match: it looks again a
//     second later, up to kHeadlessDataWaitSeconds times, then prints
//         no match: the game data did not load or started no match
//     on the error stream and ends with kHeadlessNoDataExitCode;
//   - the backend cannot be reached, or it refused the log-in (the "/login"
//     e-mail or password, or a run started without "/login"): one line
//         sign-in failed: <reason>
//     on the error stream, and the program ends with
//     kHeadlessSignInExitCode;
//   - the log-in still under way, or signed in with the game data still to
//     load: it looks again a second later, up to kHeadlessSignInWaitSeconds
//     times, then fails as above ("... did not ... within <n> seconds").
// A match asked for meanwhile ends the run itself; the check then stops.
//
// The check only reads the match state, so it never changes what the
// simulation computes.
//
// Main thread only.

#include <string>

constexpr float kHeadlessMatchSeconds    = 180.0f;
constexpr float kHeadlessMatchMaxSeconds = 3600.0f;
constexpr int   kHeadlessReplayExitCode  = 5;
constexpr int   kHeadlessSignInExitCode  = 4;
constexpr int   kHeadlessSignInWaitSeconds = 30;
constexpr int   kHeadlessNoDataExitCode  = 6;
constexpr int   kHeadlessDataWaitSeconds = 5;

struct SHeadlessMatch {
    bool        requested = false;   // a headless match was asked for
    bool        reported  = false;   // its result (or its failure) was printed
    bool        replay    = false;   // it plays a replay
    bool        loaded    = false;   // its map load ran
    std::string mapName;
    std::string givenName;           // a replay as the command line named it
    float       limit     = kHeadlessMatchSeconds;
    std::string playedFile;          // the replay file being played
    std::string resultLine;          // the printed lines, kept for tests
    std::string replayLine;
    std::string failureLine;
};

// Why a match without a winner stopped.
enum class EMatchStop { timeLimit, replayEnd };
// The result line of the match as it stands: "match over: ..." or "match
// stopped after ...: <why>", with the computer players' command count.
std::string           matchResultText(EMatchStop stop = EMatchStop::timeLimit);
// Starts one (what the command does); false for an unsafe map name.
bool                  headlessMatchRequest(const char* mapName, float seconds);
// Starts the playback of a replay; false (and the failure reported) when
// the name is not a replay name.
bool                  headlessReplayRequest(const char* replayName);
// What "headlessNoMatch" does: look again in a second, or end the run as
// one whose game data started no match (offline) or as a failed sign-in,
// with the reason.
enum class EHeadlessNoMatch { lookAgain, noGameData, signInFailed };
struct SHeadlessNoMatch {
    EHeadlessNoMatch action = EHeadlessNoMatch::lookAgain;
    std::string      reason;          // noGameData, signInFailed: why, for the error line
};
// offline: no backend host set; authState: the backend's log-in state
// (kBackendAuth..., net/tavoNetServices.h); loginGiven: the run was started
// with "/login"; looks: the checks made before this one.
SHeadlessNoMatch      headlessNoMatchVerdict(bool offline, int authState, bool loginGiven, int looks);
void                  headlessMatchAfterLoad();   // the game object, after a map load
void                  headlessMatchAfterTick();
void                  headlessMatchReplayEnded(); // the game object's EndReplay
const SHeadlessMatch& headlessMatchState();
void                  headlessMatchResetForTest();
