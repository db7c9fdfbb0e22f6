#pragma once
// The patcher's steps that run from the command line.
//
// A patch is applied by two runs of the program handing over to each other:
//
//   1. The downloaded new program is started with "/patchpath" <installed
//      program> and "/patchprocess" <id of the old run>. `patcherRelaunch`
//      waits for the old run to end, copies its own program file over the
//      installed one, starts that copy with "/patchdelete" <its own path>,
//      "/patchprocess" <its own id>, "/canary" on the canary channel and
//      "-auth_token=" with the command line's ticket when there was one
//      (`backendAuthToken`, backendLogin.h), and ends
//      this run (`quitNow`).
//   2. The copy, started that way, runs `patcherDelete`: it waits for the
//      downloaded program's run to end, deletes that file and goes on
//      starting up normally.
//
// Both steps touch only files inside the program's own folders: the folder
// of the running program file and the per-user installation folder
// (platform/tavoProgramFolders.h). A path elsewhere, a folder, or the
// running program file itself is refused: nothing is waited for, copied,
// deleted or started, and the step answers `refused`. Paths come from the
// command line, which anything on the machine can write, so this is the
// only thing standing between "/patchdelete" and the user's files.
//
// Waiting for the other run is bounded (kPatcherWaitMs); after that the
// step goes on, as replacing or deleting a program file that still runs is
// harmless here.
//
// Stand-in for the patcher until the online services are built; the
// downloading and applying of patches come with it.
//
// Main thread only.

enum class PatchStep {
    refused,    // the path is not one of the program's own files
    failed,     // allowed, but the copy, the start or the delete failed
    done,       // deleted (patcherDelete); a started relaunch never returns: this run has ended
};

constexpr int kPatcherWaitMs = 30000;

PatchStep patcherRelaunch(int canary, const char* path, int processId);
PatchStep patcherDelete(int canary, const char* path, int processId);

// True when the path names a file the patcher may replace or delete: inside
// the program folder or the installation folder of the channel, not a
// folder, not the running program file, no control characters.
bool      patcherMayTouch(int canary, const char* path);
