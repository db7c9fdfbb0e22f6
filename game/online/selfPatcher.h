#pragma once
// The self-patcher: keeps the program and its data current from the
// version service and the patch hosts, and never uses a downloaded byte it
// has not verified.
//
// Files, all in the data folder (the program's folder, where the packs lie):
//   "manifest.txt"   one line a shipped file: 32 hexadecimal digits (its
//                    MD5 digest), " *", the file name
//   ".version"       the data version the installed files belong to
//   "version", "version.sig"   the downloaded version answer and its
//                    signature, deleted once read
//   ".patches/incoming/<n>", "<n>.sig"   downloads not yet verified
//   ".patches/<n>", "<n>.sig"   verified patches waiting to be applied
//
// Trust. Every version answer and every patch carries a detached Ed25519
// signature ("<address>.sig", core/tavoSignature.h) made with the key
// whose public half "Net_PatchKey" names. Without that key no version
// query runs and no patch is applied. A patch must also match the MD5
// digest that is its name. A download is written into ".patches/incoming/"
// and moved beside the others only when both hold; at start-up
// `patchApplyPending` verifies each patch again, deletes every one that
// does not verify, and deletes any file that is not a patch or its
// signature (and everything still in "incoming").
//
// The flow:
//   start-up      `patchStartup`: install (only a program that carries an
//                 appended archive installs itself, see below), unpack,
//                 apply pending patches (a restart request is a failure)
//   log-in        `patchStartVersionQuery`: GET "<Net_VersionService>/
//                 <product>.version" (".version.canary"), then its ".sig";
//                 `onVersionAnswer` decides: nothing needed / data patch
//                 queued / full patch downloaded at once (with sign-out).
//                 A queued data patch starts at once when the log-in is
//                 still authorized after the sign-out (offline play, where
//                 no later patch-check step comes); a needed patch without
//                 a "Net_PatchHosts" host fails ("PatchFailDownload")
//   patch check   `patchStartDownloads` (the engine's step once the log-in
//                 is authorized): "PatchMessage" emptied, the patching
//                 dialog, one download at a time from a "Net_PatchHosts"
//                 host ("/patches/" or "/patches-canary/"), each followed
//                 by its signature; then `patchVerifyAndApply`. The dialog
//                 reads "patchStatus" (" <n> / <count>") and "PatchBarDX",
//                 the bar's width: the download's received share x
//                 kPatchBarWidth, whole pixels, 0 at each download's start
//                 (when "patchProgress", the share itself, is 0 as well)
//   failure       `patchFail`: "PatchMessage" is set, the "PatchFailed"
//                 menu script runs, ".patches" is removed
//
// At start-up a program with an archive appended behind its ELF image
// installs itself into "<user data>/Ostrel/<product>" ("Canary" appended on
// that channel), unpacks the archive there (member names as the patch
// applier checks them; one bad name refuses the whole archive; a file
// already there is kept) and runs from there; every other program runs in
// place, as with "/noAppData".
//
// The program member ("quorvel") of a verified patch replaces the program
// through three runs: the old run writes it as a new owner-only file in the
// data folder and starts it ("/patchpath", "/patchprocess"); that run
// waits for the old one, renames a copy of itself over the program file
// and starts it ("/patchdelete"); the new program deletes the temporary
// copy. The ticket passes in "QUORVEL_AUTH_TOKEN", never on a command line.
//
// Main thread only.

#include <cstdint>
#include <string>

#include "TavoEngine/core/tavoInstallation.h"   // RelaunchResult

constexpr const char* kPatchManifestFile   = "manifest.txt";
constexpr const char* kPatchVersionFile    = ".version";
constexpr const char* kPatchAnswerFile     = "version";
constexpr const char* kPatchFolder         = ".patches";
constexpr const char* kPatchIncomingFolder = ".patches/incoming";
constexpr const char* kPatchingDialog      = "PatchingDialog.txt";
constexpr double      kPatchProgressNoTotal = 1036697600.0;
constexpr float       kPatchBarWidth        = 480.0f;   // the patching dialog's bar, menu pixels
constexpr size_t      kPatchCopyBuffer      = size_t{1} << 20;

enum PatchChannel : int {
    kPatchChannelLive   = 0,
    kPatchChannelCanary = 1,
};

// Start-up. False only when the program's own file cannot be read.
bool        patchStartup(const char* product, bool install, int channel);
void        patchInstallToAppData(const char* product);
bool        patchUnpackOverlay();
bool        patchApplyPending(bool restartAllowed);
bool        patchIsUpdateNeeded();
// The settings load: with patching configured (a version service and a
// patch key) and an update needed, the backend log-in is signed out.
void        patchSignOutIfUpdateNeeded();
int         patchChannel();
const char* patchChannelName();       // "Beta", "Canary"
const char* patchDataFolderPrefix();  // "" (the current folder)

// The version answer, as the signed file gives it: "<build> <full patch>
// <data patch>", an optional "port <n>" line next, then "<data version>
// <patch>" lines, the one for `localVersion` naming the data patch. Patch
// names are 32 hexadecimal digits (a patch's MD5 digest); a port outside
// 1-65535 is ignored. False when the first line does not give a build and
// two patch names.
struct SPatchVersionAnswer {
    int         build = 0;
    std::string fullPatch;
    std::string dataPatch;
    int         port = 0;   // 0: no port line
};
bool patchParseVersionAnswer(const std::string& text, int localVersion, SPatchVersionAnswer& out);

// The version query and the downloads.
void patchStartVersionQuery();
void onVersionAnswer(bool ok);
void patchQueueDownload(const char* url, const char* patchName);
void patchStartDownloads();
void onPatchProgress(uint64_t received, uint64_t total);
void onPatchDownloaded(bool ok);
void patchVerifyAndApply();
void patchFail(const char* message);
void finishPatchCheck();

// The program replacement and uninstall.
bool patchLaunchReplacement(const std::string& temporaryPath);
bool patchReplaceProgram(int channel, const char* target, int processId);
void patchDeleteTemporary(int channel, const char* path, int processId);
void patchStartUninstall();
bool patchUninstall(const char* product, int processId);
bool patchRelaunchWithArgs(const std::string& program);   // started: this run has ended
// "exit restart": the program's file again with this run's arguments
// ("/login" and its password, and "-auth_token=", never passed on).
RelaunchResult patchRestartFromInstall();

// What the patcher did, for tests.
struct CPatchLog {
    int         versionQueries = 0;
    int         signOuts       = 0;
    int         dataLoads      = 0;
    int         loginScreens   = 0;
    int         applied        = 0;
    int         refused        = 0;   // patches deleted unapplied at start-up
    std::string lastFailure;
};
const CPatchLog& patchLog();
size_t           patchDownloadCount();
std::string      patchDownloadAddress(size_t index);   // "" past the end
bool             patchCheckRunning();
std::string      patchDataFolder();            // with a trailing '/'
void             patchSetDataFolderForTest(const std::string& folder);   // "" = the program's folder
// The file start-up reads as the program's own ("" = the real one).
void             patchSetProgramFileForTest(const std::string& path);
void             patchResetForTest();
