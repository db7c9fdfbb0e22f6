/*
 * Keeps typed values in a vector and mirrors them to one text file. Reads and writes take
 * `mutex_`, let `LoadLocked` bring the file in if that has not happened yet, and then search the
 * vector from the front; a change is made in memory first and `SaveLocked` then writes the file.
 * The `...Locked` methods and `Fail` expect the caller to hold the lock, since a `std::mutex`
 * cannot be taken twice by one thread. What `SaveLocked` writes must stay readable by
 * `splitFields`, `parseEscaped` and `parseValue`. The process-wide instance at the end has a mutex
 * of its own.
 */
#include "TavoEngine/platform/tavoKeyValueStore.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "TavoEngine/platform/tavoOsFiles.h"

namespace {

// Compared whole on load, so changing this text makes existing files count as damaged.
constexpr const char* kHeader   = "OstrelGames settings 1";
constexpr const char* kFileName = "settings.kv";

// Folds A-Z by hand, so the result does not depend on the locale. "WinPos" equals "winpos", while
// bytes from 0x80 up must match exactly.
bool equalNoCase(const std::string& a, const char* b) {
    size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

const char kHex[] = "0123456789abcdef";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The output holds no blank and is never empty, which is what `splitFields` relies on. "win pos"
// becomes "win\x20pos".
void appendEscaped(std::string& out, const std::string& text) {
    if (text.empty()) {
        out += "\\e";
        return;
    }
    for (char ch : text) {
        unsigned char c = static_cast<unsigned char>(ch);
        // The backslash is printable but must be escaped as well, or a text such as "\e" would
        // read back as empty.
        if (c >= 0x21 && c <= 0x7e && c != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

// Undoes `appendEscaped`. On failure `out` may hold the part decoded so far.
bool parseEscaped(const std::string& field, std::string& out) {
    out.clear();
    if (field == "\\e") return true;
    if (field.empty()) return false;
    for (size_t i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            out += field[i];
            continue;
        }
        // An escape needs four characters: with "\x4" the index `i + 3` is past the end and the
        // field is refused. The `i += 3` below, together with the loop's own step, moves past all
        // four.
        if (i + 3 >= field.size() || field[i + 1] != 'x') return false;
        int hi = hexValue(field[i + 2]);
        int lo = hexValue(field[i + 3]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 3;
    }
    return true;
}

// Null marks a type that cannot be stored; `Write` uses this to refuse `None`.
const char* kindName(EKvType t) {
    switch (t) {
    case EKvType::String: return "sz";
    case EKvType::Dword:  return "dword";
    case EKvType::Binary: return "bin";
    default:              return nullptr;
    }
}

// Splits a line at single blanks into exactly four fields.
bool splitFields(const std::string& line, std::string (&f)[4]) {
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three fields end at a blank and the fourth takes the rest of the line, which
        // is why the last check looks for a blank left in it.
        size_t end = (i < 3) ? line.find(' ', start) : std::string::npos;
        if (i < 3 && end == std::string::npos) return false;
        f[i] = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Two blanks in a row give an empty field here, so the line is refused rather than the
        // blanks being merged.
        if (f[i].empty()) return false;
        start = end + 1;
    }
    return f[3].find(' ') == std::string::npos;
}

bool parseValue(const std::string& kind, const std::string& data, SKvValue& out) {
    if (kind == "sz") {
        out.type = EKvType::String;
        return parseEscaped(data, out.data);
    }
    if (kind == "dword") {
        // Ten digits hold the largest value, 4294967295, and keep the 64-bit sum from overflowing.
        // 4294967296 also has ten digits and is caught by the range check below.
        if (data.size() > 10) return false;
        uint64_t v = 0;
        for (char c : data) {
            if (c < '0' || c > '9') return false;
            v = v * 10 + static_cast<uint64_t>(c - '0');
        }
        if (v > 0xFFFFFFFFull) return false;
        out.type = EKvType::Dword;
        out.data.resize(4);
        // Low byte first, whatever the machine's byte order: 258 (0x102) is stored as 02 01 00 00.
        // `dwordOf` and `WriteDword` use the same order.
        for (int i = 0; i < 4; ++i) out.data[static_cast<size_t>(i)] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return true;
    }
    if (kind == "bin") {
        out.type = EKvType::Binary;
        out.data.clear();
        // "-" stands for no bytes, as an empty field would not get past `splitFields`.
        if (data == "-") return true;
        if (data.size() % 2 != 0) return false;
        for (size_t i = 0; i < data.size(); i += 2) {
            int hi = hexValue(data[i]);
            int lo = hexValue(data[i + 1]);
            if (hi < 0 || lo < 0) return false;
            out.data += static_cast<char>(hi * 16 + lo);
        }
        return true;
    }
    return false;
}

// Missing bytes count as zero and bytes after the fourth are ignored.
uint32_t dwordOf(const std::string& data) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4 && i < data.size(); ++i)
        v |= static_cast<uint32_t>(static_cast<unsigned char>(data[i])) << (8 * i);
    return v;
}

bool makeFolders(const std::string& folder) {
    if (folder.empty()) return false;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Searching from `pos + 1` skips a leading slash. "/a/b" is tried as "/a" and then, when
        // no slash is left, as the whole path.
        pos = folder.find('/', pos + 1);
        partial = folder.substr(0, pos);
        if (partial.empty()) continue;
        // A folder that is already there is fine. EEXIST is also reported for a plain file of that
        // name, so the `stat` below makes sure the end result is a folder.
        if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    struct stat st;
    return stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

}  // namespace

CKeyValueStore::CKeyValueStore(std::string filePath) : path_(std::move(filePath)) {}

// The message stays until the next one or until `SetFilePath`; a later successful save does not
// clear it.
void CKeyValueStore::Fail(const std::string& message) {
    lastError_ = message;
    std::fprintf(stderr, "settings store: %s\n", message.c_str());
}

std::string CKeyValueStore::LastError() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lastError_;
}

std::string CKeyValueStore::FilePath() {
    std::lock_guard<std::mutex> lock(mutex_);
    return path_;
}

std::string CKeyValueStore::Folder() {
    std::lock_guard<std::mutex> lock(mutex_);
    return folderOf(path_);
}

// Does not touch the disk: the new file is read on the next use. The last error goes too, as it
// concerned the old file.
void CKeyValueStore::SetFilePath(std::string filePath) {
    std::lock_guard<std::mutex> lock(mutex_);
    path_ = std::move(filePath);
    entries_.clear();
    loaded_ = false;
    lastError_.clear();
}

// Values whose save failed exist in memory alone and are lost here.
void CKeyValueStore::Reload() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    loaded_ = false;
    unsaved_ = false;
}

void CKeyValueStore::LoadLocked() {
    if (loaded_) return;
    // Set before reading, so a file that fails to load is reported once and not again on each
    // call. `Reload` and `SetFilePath` clear it.
    loaded_ = true;
    entries_.clear();

    std::FILE* f = std::fopen(path_.c_str(), "rb");
    if (!f) {
        if (errno != ENOENT) Fail("cannot read " + path_ + ": " + std::strerror(errno));
        return;   // no file yet: an empty store
    }
    std::string bytes;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.append(buffer, n);
    bool readError = std::ferror(f) != 0;
    std::fclose(f);
    if (readError) {
        Fail("cannot read " + path_ + ": read error");
        return;
    }

    // Lines are collected here and handed to `entries_` once the whole file has parsed, so a file
    // damaged halfway leaves no partial set of values.
    std::vector<Entry> parsed;
    std::string problem;
    size_t lineNo = 0;
    size_t pos = 0;
    while (pos < bytes.size() && problem.empty()) {
        size_t end = bytes.find('\n', pos);
        // `SaveLocked` ends each line with a line break, so a missing one means the file was cut
        // short.
        if (end == std::string::npos) {
            problem = "the last line is not complete";
            break;
        }
        std::string line = bytes.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        if (lineNo == 1) {
            // The loop condition tests `problem`, so a wrong header ends the loop after this
            // `continue`.
            if (line != kHeader) problem = "unknown header";
            continue;
        }
        std::string fields[4];
        Entry e;
        if (!splitFields(line, fields) || !parseEscaped(fields[1], e.key) || !parseEscaped(fields[2], e.name) ||
            !parseValue(fields[0], fields[3], e.value)) {
            problem = "line " + std::to_string(lineNo) + " does not parse";
            break;
        }
        parsed.push_back(std::move(e));
    }
    if (problem.empty() && lineNo == 0) problem = "the file is empty";

    if (!problem.empty()) {
        std::string aside = path_ + ".corrupt";
        // The damaged file has to leave `path_`, because the next save writes there. A ".corrupt"
        // file from an earlier time is replaced.
        std::rename(path_.c_str(), aside.c_str());
        Fail(path_ + " is damaged (" + problem + "); starting with no stored values, the old file is kept as " +
             aside);
        return;
    }
    entries_ = std::move(parsed);
}

// Writes the entries in vector order, which `LoadLocked` restores, so `ValueNames` gives the same
// order after a restart.
bool CKeyValueStore::SaveLocked() {
    std::string text = kHeader;
    text += '\n';
    for (const Entry& e : entries_) {
        const char* kind = kindName(e.value.type);
        if (!kind) continue;
        text += kind;
        text += ' ';
        appendEscaped(text, e.key);
        text += ' ';
        appendEscaped(text, e.name);
        text += ' ';
        switch (e.value.type) {
        case EKvType::String: appendEscaped(text, e.value.data); break;
        case EKvType::Dword:  text += std::to_string(dwordOf(e.value.data)); break;
        // This is the binary case: a type without a kind name was skipped above.
        default:
            if (e.value.data.empty()) text += '-';
            for (char ch : e.value.data) {
                unsigned char c = static_cast<unsigned char>(ch);
                text += kHex[c >> 4];
                text += kHex[c & 15];
            }
            break;
        }
        text += '\n';
    }

    std::string folder = folderOf(path_);
    if (!makeFolders(folder)) {
        Fail("cannot create the folder " + folder + ": " + std::strerror(errno));
        // Makes `Write` try the disk again even when the same value comes in a second time.
        unsaved_ = true;
        return false;
    }
    std::string error;
    if (!osWriteOwnerOnlyFile(path_.c_str(), text.data(), text.size(), error)) {
        Fail(error);
        unsaved_ = true;
        return false;
    }
    unsaved_ = false;
    return true;
}

// The first match wins. The pointer goes into `entries_`, so it is good only while the lock is
// held and nothing is added or erased.
CKeyValueStore::Entry* CKeyValueStore::FindLocked(const char* keyPath, const char* name) {
    for (Entry& e : entries_)
        if (equalNoCase(e.key, keyPath) && equalNoCase(e.name, name)) return &e;
    return nullptr;
}

bool CKeyValueStore::Read(const char* keyPath, const char* name, SKvValue& out) {
    if (!keyPath || !name) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    LoadLocked();
    Entry* e = FindLocked(keyPath, name);
    if (!e) return false;
    out = e->value;
    return true;
}

bool CKeyValueStore::ReadString(const char* keyPath, const char* name, std::string& out) {
    SKvValue v;
    // `Read` takes the lock, so the typed readers must not take it themselves. `out` is changed
    // only on success.
    if (!Read(keyPath, name, v) || v.type != EKvType::String) return false;
    out = v.data;
    return true;
}

bool CKeyValueStore::ReadDword(const char* keyPath, const char* name, uint32_t& out) {
    SKvValue v;
    if (!Read(keyPath, name, v) || v.type != EKvType::Dword) return false;
    out = dwordOf(v.data);
    return true;
}

bool CKeyValueStore::ReadBinary(const char* keyPath, const char* name, std::string& out) {
    SKvValue v;
    if (!Read(keyPath, name, v) || v.type != EKvType::Binary) return false;
    out = v.data;
    return true;
}

bool CKeyValueStore::Write(const char* keyPath, const char* name, const SKvValue& value) {
    if (!keyPath || !name || !kindName(value.type)) return false;
    // `dwordOf` would silently fill up or cut any other length, so it is refused before it can be
    // stored.
    if (value.type == EKvType::Dword && value.data.size() != 4) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    LoadLocked();
    Entry* e = FindLocked(keyPath, name);
    if (e) {
        // The same value again changes nothing on disk (each start-up writes
        // the program's path, for one): no rewrite, no wait for the disk,
        // unless the last save failed.
        if (e->value.type == value.type && e->value.data == value.data && !unsaved_)
            return true;
        // Replaces type and data but not the key and name, so the first spelling stays.
        e->value = value;
    } else {
        entries_.push_back(Entry{keyPath, name, value});
    }
    // Memory already holds the new value, so false here means it did not reach the file, not that
    // it was dropped.
    return SaveLocked();
}

bool CKeyValueStore::WriteString(const char* keyPath, const char* name, const char* text) {
    if (!text) return false;
    return Write(keyPath, name, SKvValue{EKvType::String, text});
}

bool CKeyValueStore::WriteDword(const char* keyPath, const char* name, uint32_t value) {
    SKvValue v{EKvType::Dword, std::string(4, '\0')};
    for (int i = 0; i < 4; ++i) v.data[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return Write(keyPath, name, v);
}

bool CKeyValueStore::WriteBinary(const char* keyPath, const char* name, const void* bytes, size_t size) {
    if (!bytes && size > 0) return false;
    // With size 0, `bytes` may be null, so no string is built from it.
    SKvValue v{EKvType::Binary, size ? std::string(static_cast<const char*>(bytes), size) : std::string()};
    return Write(keyPath, name, v);
}

bool CKeyValueStore::Delete(const char* keyPath, const char* name) {
    if (!keyPath || !name) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    LoadLocked();
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (equalNoCase(entries_[i].key, keyPath) && equalNoCase(entries_[i].name, name)) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(i));
            // The answer tells whether a value was removed from memory. A failed save shows in
            // `LastError` instead.
            SaveLocked();
            return true;
        }
    }
    return false;
}

std::vector<std::string> CKeyValueStore::ValueNames(const char* keyPath) {
    std::vector<std::string> names;
    if (!keyPath) return names;
    std::lock_guard<std::mutex> lock(mutex_);
    LoadLocked();
    for (const Entry& e : entries_)
        if (equalNoCase(e.key, keyPath)) names.push_back(e.name);
    return names;
}

// --- the process's store ---------------------------------------------------

namespace {

// A static inside a function is created on first call, so the store can be used while other
// globals are still being initialised.
std::mutex& storeMutex() {
    static std::mutex m;
    return m;
}

std::unique_ptr<CKeyValueStore>& storeSlot() {
    static std::unique_ptr<CKeyValueStore> store;
    return store;
}

}  // namespace

std::string kvStoreDefaultFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative path in XDG_CONFIG_HOME is ignored, as is an empty one. Without HOME the folder
    // ends up under "./.config".
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = std::string(home && home[0] ? home : ".") + "/.config";
    }
    return base + "/OstrelGames";
}

// The reference stays good after `kvStoreSetFolder`, which changes the existing object instead of
// replacing it.
CKeyValueStore& kvStore() {
    std::lock_guard<std::mutex> lock(storeMutex());
    std::unique_ptr<CKeyValueStore>& slot = storeSlot();
    if (!slot) slot.reset(new CKeyValueStore(kvStoreDefaultFolder() + "/" + kFileName));
    return *slot;
}

void kvStoreSetFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(storeMutex());
    // The loop below drops trailing slashes but leaves a lone "/", so "/tmp/x//" becomes "/tmp/x".
    std::string f = (folder && folder[0]) ? std::string(folder) : kvStoreDefaultFolder();
    while (f.size() > 1 && f.back() == '/') f.pop_back();
    // Takes the store's own mutex while holding `storeMutex`. The methods of the store do not take
    // `storeMutex`, so the two are locked in one order and cannot deadlock.
    if (storeSlot()) {
        storeSlot()->SetFilePath(f + "/" + kFileName);
        return;
    }
    storeSlot().reset(new CKeyValueStore(f + "/" + kFileName));
}
