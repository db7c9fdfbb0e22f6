#pragma once
// The program's installation, as the engine needs it.
//
// Start-up installs and unpacks the program before anything else reads its
// data; the command line runs at most one installation step (apply a
// patch, delete a patch left behind, uninstall; core/tavoCommandLine.h);
// "exit restart" starts the program again (util/tavoExec.h). How the
// program is installed belongs to the game's online services, which install
// their answers here at start-up:
//
//   InstallAndUnpack   (product, use the per-user folder, canary): false
//                      when the program's own file cannot be read (start-up
//                      then reports a corrupt program and stops)
//   ApplyPatch         (canary, patch path, process to wait for): when the
//                      patched program was started this run ends inside the
//                      call (`quitNow`, core/tavoQuit.h); false otherwise
//   DeletePatch        (canary, path, process to wait for)
//   Uninstall          (product, process to wait for): when removed this
//                      run ends inside the call; false otherwise
//   Relaunch           starts the program again with this run's command
//                      line; its three outcomes below
//   SettingsLoading    the settings load tells it first: installed files
//                      that do not match their manifest sign the stored
//                      log-in out (the patch that mends them comes first)
//
// Without an installation the program runs where it is: nothing to unpack,
// no step does anything, and a relaunch finds no installation.
//
// Main thread only.

enum class RelaunchResult {
    noInstallation,   // the program's file cannot be found: the caller ends the run anyway
    notStarted,       // the file is there but did not start: this run goes on
    started,          // never returned: the new run is starting and this run has ended
};

class IInstallation {
public:
    virtual ~IInstallation() = default;
    virtual bool InstallAndUnpack(const char* /*product*/, bool /*useAppData*/, int /*canary*/) { return true; }
    virtual bool ApplyPatch(int /*canary*/, const char* /*path*/, int /*processId*/)  { return false; }
    virtual void DeletePatch(int /*canary*/, const char* /*path*/, int /*processId*/) {}
    virtual bool Uninstall(const char* /*product*/, int /*processId*/)                { return false; }
    virtual RelaunchResult Relaunch()               { return RelaunchResult::noInstallation; }
    virtual void SettingsLoading()                  {}
};

void           installInstallation(IInstallation* installation);   // null: none
IInstallation& installation();
