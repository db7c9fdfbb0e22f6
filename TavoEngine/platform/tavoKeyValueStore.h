#pragma once
// The settings store: typed named values kept between runs.
//
// This stands in for the per-user registry key "Software\OstrelGames". Values
// live under a key path and a value name and have one of three types:
//
//   String   text, kept without its terminator        "Exe", persisted symbols
//   Dword    unsigned 32-bit integer                  counters and switches
//   Binary   any bytes                                "winpos" (16 bytes)
//
// Key paths and value names compare without regard to the case of A-Z, as
// the registry does; a value keeps the spelling it was first written with.
//
// The whole store is one text file, by default
// "$XDG_CONFIG_HOME/OstrelGames/settings.kv" ("$HOME/.config" when
// XDG_CONFIG_HOME is not set). It is read once, on first use, and every
// change rewrites it whole: the new contents go to a temporary file in the
// same folder, which is flushed to disk and then renamed over the old file,
// so a crash leaves either the old or the new file, never half of one. The
// file and its temporary are created with mode 0600 (owner only).
//
// File format, one value per line after a header line:
//   OstrelGames settings 1
//   <kind> <key path> <value name> <data>
// where kind is "sz", "dword" or "bin", key path and value name are escaped
// text (below), data is escaped text for "sz", a decimal number for "dword"
// and lower-case hexadecimal pairs for "bin" ("-" when empty). Escaped text
// writes '\\', blanks, tabs, line breaks and bytes outside 0x21-0x7e as
// "\xHH" and an empty text as "\e".
//
// A file that cannot be read or does not follow the format (a bad header, a
// line that does not parse, an unknown kind) is refused whole: the problem
// is reported on stderr and kept in `LastError`, the file is moved aside to
// "settings.kv.corrupt" so that nothing is lost, and the store starts empty.
// Nothing here ever ends the program.
//
// A write that cannot reach the disk (folder not creatable, disk full) keeps
// the value in memory for this run, reports it and answers false. Writing a
// value a name already holds rewrites nothing (after a failed save it tries
// again).
//
// The store takes a lock on every operation, so any thread may use it.
// `kvStore()` is the process's store; `kvStoreSetFolder` points it at another
// folder (tests point it at a private one).

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

enum class EKvType : uint8_t {
    None   = 0,   // no such value
    String = 1,
    Dword  = 2,
    Binary = 3,
};

struct SKvValue {
    EKvType     type = EKvType::None;
    std::string data;            // String: the text; Dword: 4 bytes little-endian; Binary: the bytes
};

class CKeyValueStore {
public:
    explicit CKeyValueStore(std::string filePath);

    // Reading: false when the value is missing or has another type.
    bool        Read(const char* keyPath, const char* name, SKvValue& out);
    bool        ReadString(const char* keyPath, const char* name, std::string& out);
    bool        ReadDword(const char* keyPath, const char* name, uint32_t& out);
    bool        ReadBinary(const char* keyPath, const char* name, std::string& out);

    // Writing replaces a value of any type. False when the file could not
    // be written (the value is still kept for this run) or an argument is null.
    bool        Write(const char* keyPath, const char* name, const SKvValue& value);
    bool        WriteString(const char* keyPath, const char* name, const char* text);
    bool        WriteDword(const char* keyPath, const char* name, uint32_t value);
    bool        WriteBinary(const char* keyPath, const char* name, const void* bytes, size_t size);
    bool        Delete(const char* keyPath, const char* name);   // true when a value was removed

    std::vector<std::string> ValueNames(const char* keyPath);    // in file order

    std::string FilePath();
    std::string Folder();                                        // the file's folder
    void        SetFilePath(std::string filePath);               // drops the memory copy
    std::string LastError();                                     // "" when nothing went wrong
    void        Reload();                                        // forget the memory copy; read again on next use

private:
    struct Entry {
        std::string key;
        std::string name;
        SKvValue    value;
    };

    void        LoadLocked();
    bool        SaveLocked();
    Entry*      FindLocked(const char* keyPath, const char* name);
    void        Fail(const std::string& message);

    std::mutex         mutex_;
    std::string        path_;
    std::vector<Entry> entries_;
    bool               loaded_ = false;
    bool               unsaved_ = false;   // the last save failed: memory holds more than the file
    std::string        lastError_;
};

// The process's store, and where it lives.
CKeyValueStore& kvStore();
std::string     kvStoreDefaultFolder();                // $XDG_CONFIG_HOME/OstrelGames (or $HOME/.config/...)
void            kvStoreSetFolder(const char* folder);  // null or "" = the default folder; the old memory copy is dropped

