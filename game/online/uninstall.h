#pragma once
// Uninstalling the per-user installation ("/uninstall").
//
// `uninstall` waits for the run with the given id to end (the one that
// started this run; 0 waits for nothing), deletes the product's
// installation folder "<user data folder>/Ostrel/<product>" with everything
// in it, removes the maker's folder "Ostrel" when nothing else is left in
// it (other products may live there), and ends this run (`quitNow`).
//
// Only that folder is ever deleted: the product name must be a plain folder
// name (no separators, not "." or ".."), and the installation folder must
// resolve to a place inside the user data folder; links inside it are
// removed, never followed. Otherwise, and when there is no user data
// folder, nothing is deleted and the step answers false: this run goes on.
//
// Stand-in for the uninstall service until the online services are built.
//
// Main thread only.

constexpr int kUninstallWaitMs = 30000;

bool uninstall(const char* productName, int processId);   // removed: never returns (this run ends)
