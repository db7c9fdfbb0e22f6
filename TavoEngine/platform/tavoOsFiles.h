#pragma once
// Operating-system file services the file layer needs beyond C stdio.
//
// The file layer (TavoEngine/files) opens, reads and writes files through
// stdio itself; everything else it asks of the system goes through here:
// listing a folder, the system's temporary folder, creating folders and
// committing a written file to disk. POSIX stands in for the Win32 calls the
// engine was designed around (FindFirstFile, GetTempPath, CreateDirectory,
// the "c" commit mode of fopen).
//
// No state; any thread.

#include <cstddef>
#include <cstdio>
#include <string>

// Called once per entry of a folder (never for "." or ".."), with the
// entry's bare name and whether it is a folder (symbolic links are
// followed).
using OsFolderEntryFn = void (*)(const char* name, bool isFolder, void* user);

bool   osListFolder(const char* folder, OsFolderEntryFn fn, void* user);   // false: cannot be listed

// The system temporary folder with a trailing separator ("/tmp/"), copied
// bounded into buffer (always terminated when size > 0). The result is the
// full length, which may exceed size - 1.
size_t osSystemTempFolder(char* buffer, size_t size);

// True when the path names an existing folder (links followed).
bool   osIsFolder(const char* path);

// True when the path names a regular file whose first and last bytes can be
// read (an empty file reads as readable). Cheap whatever the file's size:
// it reads two small pieces, not the whole file.
bool   osFileReadable(const char* path);

// Creates the folder and any missing parents; true when it exists afterwards.
bool   osMakeFolders(const char* path);

// Pushes a written stream's bytes to the disk (flush, then sync).
bool   osCommitFile(FILE* file);

// Writes the whole file so that only its owner may read or write it (mode
// 0600, whatever an earlier file of that name allowed): private keys and
// tickets. Written to a temporary beside it and renamed over it, so the
// file is either the old one or the whole new one. False with a message.
bool   osWriteOwnerOnlyFile(const char* path, const void* bytes, size_t size, std::string& error);

// Writes the whole file through "<path>.temp", renamed over the path once
// written (a reader sees the old file or the whole new one). The temporary
// is made afresh: a file or link already of that name is never written
// through nor removed; it ends the write (false, with a message naming
// it). The new file has mode 0644 less the umask. False with a message.
bool   osWriteFileThroughTemp(const char* path, const void* bytes, size_t size, std::string& error);

// Reads a small file written by `osWriteOwnerOnlyFile`, whole. A missing
// file reads as empty (true). Refused (false with a message, `out` empty):
// anything but a regular file (a link is not followed), a file of another
// user, or one larger than `limit` bytes.
bool   osReadOwnerOnlyFile(const char* path, std::string& out, size_t limit, std::string& error);
