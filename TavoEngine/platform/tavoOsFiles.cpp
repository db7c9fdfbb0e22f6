/*
 * Lists, tests and makes folders, and reads and writes whole files by descriptor. Both whole-file
 * writers check their arguments, then fill a temporary next to the target and rename it into
 * place, so a failure before the rename leaves the old file standing. They differ in the
 * temporary's name and in the rights of the new file. The owner-only reader is the counterpart: it
 * checks the opened file's type, owner and size before taking any bytes. Failures come back as
 * false, with a reason where the caller passes an error string.
 */
#include "TavoEngine/platform/tavoOsFiles.h"
#include "TavoEngine/platform/tavoWriteAll.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <string>

bool osListFolder(const char* folder, OsFolderEntryFn fn, void* user) {
    if (!folder || !fn)
        return false;
    DIR* dir = opendir(folder[0] ? folder : ".");
    if (!dir)
        return false;
    std::string path;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        bool isFolder = false;
        // The type in the entry settles most cases without a further call. A link or an unknown
        // type needs stat, which follows links and so judges the target.
        if (entry->d_type == DT_DIR) {
            isFolder = true;
        } else if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            path.assign(folder);
            path += '/';
            path += name;
            struct stat st;
            isFolder = stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        }
        // The name belongs to the folder stream and may be overwritten by the next readdir; a
        // callback that keeps it has to copy it.
        fn(name, isFolder, user);
    }
    closedir(dir);
    return true;
}

// Answers the full length, 5, whatever fits. A size of 4 stores "/tm" and a null, so a result not
// below `size` means the text was cut; a null buffer just asks for the length.
size_t osSystemTempFolder(char* buffer, size_t size) {
    static const char kTemp[] = "/tmp/";
    const size_t length = sizeof(kTemp) - 1;
    if (buffer && size > 0) {
        const size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, kTemp, n);
        buffer[n] = 0;
    }
    return length;
}

bool osIsFolder(const char* path) {
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool osFileReadable(const char* path) {
    if (!path)
        return false;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // A folder can be opened for reading too, so only a regular file passes; an empty one passes
    // without a read.
    bool readable = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (readable && st.st_size > 0) {
        char piece[512];
        const off_t size = st.st_size;
        // Opening alone does not prove that the bytes can be had, so the first byte and the last
        // piece are read. For 2000 bytes that is 512 from offset 1488; for 100 bytes it is all 100
        // from offset 0.
        const size_t tail = size < static_cast<off_t>(sizeof piece) ? static_cast<size_t>(size) : sizeof piece;
        readable = pread(fd, piece, 1, 0) == 1 &&
                   pread(fd, piece, tail, size - static_cast<off_t>(tail)) == static_cast<ssize_t>(tail);
    }
    close(fd);
    return readable;
}

bool osMakeFolders(const char* path) {
    if (!path || !path[0])
        return false;
    std::string p(path);
    // Starts at 1 so that a leading slash gives no empty part: "/a/b" makes "/a", then "/a/b".
    for (size_t i = 1; i <= p.size(); ++i) {
        if (i == p.size() || p[i] == '/') {
            const std::string part = p.substr(0, i);
            if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
                return false;
        }
    }
    // EEXIST is also the answer when a plain file has the name, so the end result is checked to be
    // a folder.
    struct stat st;
    return stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool osCommitFile(FILE* file) {
    if (!file)
        return false;
    // First the stdio buffer goes to the kernel, then fsync pushes the kernel's copy to the disk;
    // the other way round would miss bytes still buffered.
    if (std::fflush(file) != 0)
        return false;
    return fsync(fileno(file)) == 0;
}

namespace {

// Makes `temp` afresh (O_EXCL: never a file or link already there), writes
// the bytes, pushes them to the disk and renames the temporary over `path`.
// `exactMode` is set on the new file whatever the umask; else `mode` less
// the umask applies. Whatever fails, the temporary made here goes.
bool writeFreshThenRename(const std::string& temp, const char* path, const void* bytes, size_t size, mode_t mode,
                          bool exactMode, std::string& error) {
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        error = std::string("cannot write ") + temp + ": " + std::strerror(errno);
        return false;
    }
    // The rights are set before any byte is written, so the contents never sit under other rights.
    bool ok = (!exactMode || fchmod(fd, mode) == 0) && osWriteAll(fd, bytes, size);
    // Synced before the rename, so that after a power loss the final name does not stand for
    // contents that never reached the disk.
    ok = ok && fsync(fd) == 0;
    // Kept now because close and unlink below may change errno. A close that fails after an
    // earlier error does not replace the first reason.
    int err = errno;
    if (close(fd) != 0 && ok) {
        err = errno;
        ok = false;
    }
    if (ok && std::rename(temp.c_str(), path) != 0) {
        err = errno;
        ok = false;
    }
    if (!ok) {
        unlink(temp.c_str());
        error = std::string("cannot write ") + path + ": " + std::strerror(err);
        return false;
    }
    return true;
}

bool namesAFileToWrite(const char* path, const void* bytes, size_t size, std::string& error) {
    error.clear();
    // Null bytes are accepted with size 0, which writes an empty file.
    if (!path || !path[0] || (!bytes && size > 0)) {
        error = "no file named";
        return false;
    }
    return true;
}

}  // namespace

bool osWriteOwnerOnlyFile(const char* path, const void* bytes, size_t size, std::string& error) {
    if (!namesAFileToWrite(path, bytes, size, error))
        return false;
    // A fresh temporary made 0600 and renamed over the file: whatever rights
    // an earlier file of that name had, the new one is the owner's alone, and
    // a reader never sees half of it.
    const std::string temp = std::string(path) + ".tmp" + std::to_string(static_cast<long>(getpid()));
    // Clears a leftover from an earlier process with the same id, which would make the O_EXCL open
    // fail. Usually there is none, so the result is not checked.
    unlink(temp.c_str());
    return writeFreshThenRename(temp, path, bytes, size, 0600, true, error);
}

bool osWriteFileThroughTemp(const char* path, const void* bytes, size_t size, std::string& error) {
    if (!namesAFileToWrite(path, bytes, size, error))
        return false;
    // Here the umask counts: 0644 under a umask of 027 gives 0640.
    return writeFreshThenRename(std::string(path) + ".temp", path, bytes, size, 0644, false, error);
}

bool osReadOwnerOnlyFile(const char* path, std::string& out, size_t limit, std::string& error) {
    out.clear();
    error.clear();
    if (!path || !path[0]) {
        error = "no file named";
        return false;
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A missing file is a success with empty `out` and no error, so callers cannot tell it
        // from an empty file.
        if (errno == ENOENT)
            return true;
        error = std::string("cannot read ") + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // Asked of the open descriptor, so the answers belong to the very file read below, even if the
    // name is given to another meanwhile.
    bool ok = fstat(fd, &st) == 0;
    if (!ok || !S_ISREG(st.st_mode) || st.st_uid != getuid()) {
        error = std::string(path) + " is not a file of this user";
        ok = false;
    } else if (static_cast<unsigned long long>(st.st_size) > limit) {
        error = std::string(path) + " is too large";
        ok = false;
    }
    char buffer[4096];
    while (ok) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::string("cannot read ") + path + ": " + std::strerror(errno);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Checked again because the file may grow after the size was taken. With a limit of 5000,
        // a first piece of 4096 fits, but 1000 more would make 5096 and is refused.
        if (out.size() + static_cast<size_t>(n) > limit) {
            error = std::string(path) + " is too large";
            ok = false;
            break;
        }
        out.append(buffer, static_cast<size_t>(n));
    }
    // Through a volatile pointer: the stack copy may have held a secret.
    volatile char* p = buffer;
    for (size_t i = 0; i < sizeof buffer; ++i)
        p[i] = 0;
    close(fd);
    // A failure part way hands back nothing, even when earlier pieces had arrived.
    if (!ok) {
        for (char& c : out)
            c = 0;
        out.clear();
    }
    return ok;
}
