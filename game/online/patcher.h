#pragma once
// The test of every path a patcher command line names.
//
// "/patchpath" and "/patchdelete" (selfPatcher.h) touch only files inside
// the program's own folders: the folder of the running program file and
// the per-user installation folder (platform/tavoProgramFolders.h). A path
// elsewhere, a folder, or the running program file itself is refused:
// nothing is waited for, copied, deleted or started. Paths come from the
// command line, which anything on the machine can write, so this is the
// only thing standing between "/patchdelete" and the user's files.
//
// Waiting for the other run is bounded (kPatcherWaitMs); after that the
// step goes on, as replacing or deleting a program file that still runs is
// harmless here.
//
// Main thread only.

constexpr int kPatcherWaitMs = 30000;

// True when the path names a file the patcher may replace or delete: inside
// the program folder or the installation folder of the channel, not a
// folder, not the running program file, no control characters.
bool      patcherMayTouch(int canary, const char* path);
