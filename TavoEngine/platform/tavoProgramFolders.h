#pragma once
// The program's own folders, and the few file operations the installation
// steps make in them.
//
//   program folder     the folder holding the running program file
//   user data folder   the desktop's per-user application-data folder:
//                      $XDG_DATA_HOME, else $HOME/.local/share
//   installation       <user data folder>/Ostrel/<product>: the per-user
//                      copy of the program that self-install keeps (the
//                      canary channel appends "Canary" to the product name)
//
// Tests point the program folder and the user data folder at private
// folders (`osSetProgramFolder`, `osSetUserDataFolder`); null or "" goes
// back to what the system says.
//
// Containment: `osPathInside` resolves both paths fully (".", "..",
// symbolic links, as far as the parts exist) and answers whether the path
// is the folder itself or lies below it. A link inside a folder that points
// out of it therefore counts as outside. Everything that deletes, replaces
// or opens files on behalf of a command line or a console line checks this
// first, against one of the folders above.
//
// The file operations do what their names say and nothing more; they report
// failure by false and never follow a link to delete what it points at.
//
// Any thread, except that the two overrides are set from the main thread
// before use.

#include <cstddef>
#include <string>

constexpr const char* kMakerFolderName = "Ostrel";

std::string osProgramFolder();                       // "" when the system cannot tell
void        osSetProgramFolder(const char* folder);
std::string osUserDataFolder();                      // "" when neither variable is set
void        osSetUserDataFolder(const char* folder);
std::string osInstallationFolder(const char* product, bool canary);   // "" without a user data folder
std::string osCurrentFolder();                       // "" when it cannot be read

// Both resolved as far as they exist; false for empty texts.
bool        osPathInside(const std::string& path, const std::string& folder);

bool        osIsRegularFile(const std::string& path);          // links followed
bool        osIsFolderPath(const std::string& path);           // links followed
// Whether files can be created at the path: the nearest part of it that
// exists must be a folder this process may write to (missing folders below
// it can then be made). False for an empty path.
bool        osCanWriteBelow(const std::string& path);
bool        osDeleteFile(const std::string& path);             // a file or a link (never a folder); false when absent
// Renames a file (or link) within one file system, replacing a file of the
// new name in one step; never a folder, and never over one. False when the
// source is absent or a folder, the destination is a folder, or the system
// refuses.
bool        osRenameFile(const std::string& from, const std::string& to);
// True when anything at all is at the path (a link is not followed).
bool        osPathExists(const std::string& path);
// Copies the file to a temporary name beside the destination, then renames
// it over the destination, so the destination is either the old file or
// the whole new one; the copy keeps the source's permissions.
bool        osReplaceFile(const std::string& source, const std::string& destination);
// Removes the folder and everything below it; links are removed, not
// followed. True when the folder is gone afterwards.
bool        osRemoveFolderTree(const std::string& folder);
bool        osRemoveEmptyFolder(const std::string& folder);    // false when not empty or absent
// Writes the bytes into a new file "<folder>/<prefix>XXXXXX" that did not
// exist before (created exclusively, mode 0700: only this user may read,
// write or run it) and gives its path. The program copies of the patcher
// and of uninstall go there, never into the shared temporary folder. False
// (nothing left behind) when the folder is missing or the write fails.
bool        osWriteNewProgramFile(const std::string& folder, const char* prefix, const void* bytes, size_t size,
                                  std::string& path);
