#pragma once
// The online services that start-up and the patch check call.
//
// Start-up (in this order): the browser log-in's local web server
// (`oauthServerStart`, browserLogin.h), the self-install and unpack step
// (`selfInstallAndUnpack`), and the request for the release channel's
// version file (`requestVersionFile`), whose answer drives the patch check:
// with a backend configured and no version service it finishes the check
// at once (below), so the log-in screen comes up; offline it does nothing.
// Once the backend reports the log-in as authorized, the engine starts the
// patch check (`startPatchCheck`); when no patch is pending the check
// finishes at once (`finishPatchCheck`): with the log-in authorized the
// game data is loaded (the application's `LoadData`), otherwise the log-in
// screen is queued ("menucmd MP_LoadLogin"). Backend requests go through
// the backend connection (backendConnection.h).
//
// `selfInstallAndUnpack` (product, use application data, canary) stores the
// release channel and reads the program's own file whole; it answers false
// when that file cannot be opened or read (start-up then reports a corrupt
// program and stops).
//
// This is the offline stand-in until the online services are built: the
// program runs where it is (no per-user installation, nothing appended to
// the program file to unpack), the version service is not asked and no patch is ever pending. Each call is recorded in
// `onlineServicesLog`. It never pretends to have done what it did not: the
// program file is really read.
//
// Main thread only.

#include <string>

enum ReleaseChannel : int {
    kReleaseChannelBeta   = 0,
    kReleaseChannelCanary = 1,
};

bool        selfInstallAndUnpack(const char* productName, bool useApplicationData, int canary);
int         releaseChannel();                         // as stored by selfInstallAndUnpack
const char* releaseChannelName();                     // "Beta", "Canary", "" for any other value
void        requestVersionFile();
void        startPatchCheck();
void        finishPatchCheck();
void        roomListClear();


struct COnlineServicesLog {
    int         selfInstalls       = 0;
    int         versionRequests    = 0;
    int         patchChecks        = 0;
    int         dataLoadsStarted   = 0;   // finishPatchCheck with the log-in authorized
    int         loginScreensQueued = 0;   // finishPatchCheck without it
    int         roomListClears     = 0;
};
const COnlineServicesLog& onlineServicesLog();

// Tests: the file the self-install step reads instead of the program's own
// ("" = the program's own again), and a clean start.
void        selfInstallSetProgramFileForTest(const std::string& path);
void        onlineServicesResetForTest();
