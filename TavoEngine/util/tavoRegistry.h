#pragma once
// Registry values, the text clipboard and opening web pages and folders.
//
// The program keeps a few values of the current user between runs under the
// key "Software\OstrelGames": the program path ("Exe"), the window rectangle
// ("winpos", 16 bytes: left, top, right, bottom as 32-bit integers), the
// persisted settings symbols (string values named after the symbols) and
// the log-in's values ("auth", "email"). They live in the settings store
// (platform/tavoKeyValueStore.h); this is the engine's narrow door to it.
//
//   registryWrite   length > 0 writes a binary value of length bytes,
//                   length 0 a string value of the text
//   registryRead    copies the value into the buffer (at most size bytes):
//                   bytes read minus 1 (a string's length), or 0 when the
//                   value is missing, empty or does not fit the buffer;
//                   buffer[0] is always set to NUL first and a string
//                   read is always terminated
//
// A caller treats 0 as "not there". Every operation fails silently: a value
// that cannot be written is lost, which is the most the caller can do about
// it anyway (the store reports the cause).
//
// The clipboard is the desktop's while a window system is up (the game
// window has started SDL's video layer, platform/tavoClipboard.h);
// otherwise (headless runs, tests, tools) it is an in-process buffer that
// behaves the same. Texts end at their first NUL or after length bytes.
// `clipboardGetText` gives at most the first 256 bytes; false when the
// desktop clipboard cannot be read.
//
// Web pages: `openUrl` starts the browser command from an argument vector
// (platform/tavoProcess.h), never through a shell. The command is the
// desktop's "xdg-open" unless start-up set another; its first argument
// holding "%1" gets the address in place of the first "%1", and a command
// without one gets the address as a last argument of its own. Only http and
// https addresses without control characters are opened; anything else
// (file:, javascript:, a bare path, an option such as "--help") starts
// nothing. The operations answer whether a start was made, for the tests;
// callers ignore it, failures being silent by design.
//
// `openPurchasePage` and `openStorePage` show the purchase dialog
// ("loadmenu PCBrowserPurchaseDialog.txt", queued) and open the page.
// The store page carries the store ticket in its query, percent-encoded.
// The store site is a deployment setting that the game hands over at
// program entry (`setStoreSiteAddress`); without one the store page opens
// nothing and no dialog is shown.
//
// Folders: `openFolderInExplorer` shows a folder of the program in the
// desktop's file manager (the same "xdg-open"). The path is relative to
// the current folder, must not be absolute, hold ".." or control
// characters, must name an existing folder (a file would be opened, which
// could run it), and must lie inside one of the program's own folders: the
// program folder or its per-user installation folder (either channel),
// platform/tavoProgramFolders.h.
//
// Main thread only, except that the store itself is safe from any thread.

#include <cstddef>
#include <cstdint>
#include <string>

#include "TavoEngine/platform/tavoProcess.h"

constexpr const char* kRegistryKey = "Software\\OstrelGames";

void registryWrite(const char* keyPath, const char* valueName, const void* data, uint32_t length);
int  registryRead(const char* keyPath, const char* valueName, void* buffer, uint32_t size);

// String values only: false when missing or of another type.
bool registryReadString(const char* keyPath, const char* valueName, std::string& out);

// 32-bit integer values (DWORD); the read answers false when the value is
// missing or of another type.
void registryWriteDword(const char* keyPath, const char* valueName, uint32_t value);
bool registryReadDword(const char* keyPath, const char* valueName, uint32_t& out);

// Clipboard.
constexpr size_t kClipboardReadMax = 256;
void clipboardSetText(const char* text, size_t length);
bool clipboardGetText(std::string& out);

// Browser and file manager.
constexpr const char* kPurchaseDialogLine  = "loadmenu PCBrowserPurchaseDialog.txt";
constexpr const char* kBrowserPlaceholder  = "%1";

void               setBrowserCommand(const ProcessArgv& command);    // empty = the desktop's "xdg-open"
const ProcessArgv& browserCommand();
bool               isWebAddress(const char* address);                // http(s)://, no control characters
ProcessArgv        browserArguments(const char* address);            // empty when not a web address

bool        openUrl(const char* address);
bool        openPurchasePage(const char* address);
bool        openStorePage(bool sandbox, const char* token, size_t length);
bool        openFolderInExplorer(const char* relativePath);
bool        pathHasParentStep(const std::string& path);   // ".." as a whole part between '/'
void        setStoreSiteAddress(const char* address);                // null or "" = none
std::string storeSiteAddress();

// Small helpers that live here.
// The folder prefix of the debug files (replays live in
// "<debug root>.debug/replay/"), with a trailing '/': the parent of the
// program's own folder (the program's "../", whatever the current folder),
// or, when no file can be written there, the per-user installation folder
// (<user data>/Ostrel/Quorvel/). Asked afresh each time, so it follows the
// folder overrides of tavoProgramFolders.h.
std::string debugRootPath();
bool        isInMatchmakingGroup();                                  // the lobby state's group flag (tavoLobbyState.h)
void        stringFromInt(std::string& out, int value);              // "%d" of the value
