/*
 * Answers where the program runs from, where per-user data belongs and where an installation sits,
 * and does the file work in those places. The folder questions look at two process-wide overrides
 * first and ask the system after that; an empty text means no answer. osInstallationFolder builds
 * on osUserDataFolder, so an override moves both. The file operations use the error-code forms of
 * std::filesystem or plain POSIX calls and turn a failure into false.
 */
#include "TavoEngine/platform/tavoProgramFolders.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "TavoEngine/platform/tavoProcess.h"
#include "TavoEngine/platform/tavoWriteAll.h"

namespace fs = std::filesystem;

namespace {

std::string gProgramFolder;    // overrides; "" = ask the system
std::string gUserDataFolder;

// Fully resolved where the path exists, lexically normalised beyond.
fs::path resolved(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(path), ec);
    if (ec)
        return fs::path();
    fs::path result = fs::weakly_canonical(absolute, ec);
    if (ec)
        return absolute.lexically_normal();
    return result;
}

}  // namespace

std::string osProgramFolder() {
    if (!gProgramFolder.empty())
        return gProgramFolder;
    const std::string self = processSelfPath();
    if (self.empty())
        return std::string();
    return fs::path(self).parent_path().string();
}

void osSetProgramFolder(const char* folder) {
    gProgramFolder = folder ? folder : "";
}

std::string osUserDataFolder() {
    if (!gUserDataFolder.empty())
        return gUserDataFolder;
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over, as the XDG base directory rules ask; otherwise the result
    // would shift with the current folder.
    if (data && data[0] == '/')
        return data;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share";
    return std::string();
}

void osSetUserDataFolder(const char* folder) {
    gUserDataFolder = folder ? folder : "";
}

std::string osInstallationFolder(const char* product, bool canary) {
    const std::string base = osUserDataFolder();
    if (base.empty() || !product || !product[0])
        return std::string();
    // With base "/data", product "Demo" and canary set, the result is "/data", the maker folder,
    // then "DemoCanary".
    std::string folder = base + "/" + kMakerFolderName + "/" + product;
    if (canary)
        folder += "Canary";
    return folder;
}

std::string osCurrentFolder() {
    std::error_code ec;
    fs::path current = fs::current_path(ec);
    return ec ? std::string() : current.string();
}

bool osPathInside(const std::string& path, const std::string& folder) {
    if (path.empty() || folder.empty())
        return false;
    const fs::path p = resolved(path);
    const fs::path f = resolved(folder);
    if (p.empty() || f.empty())
        return false;
    // Compare whole components: "/a/bc" is not inside "/a/b".
    auto pi = p.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty())   // a trailing separator
            continue;
        // If the path runs out first it lies above the folder and is outside. If the folder runs
        // out first, or both end together, the path is inside.
        if (pi == p.end() || *pi != *fi)
            return false;
    }
    return true;
}

bool osIsRegularFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool osIsFolderPath(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool osCanWriteBelow(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    fs::path p = fs::absolute(fs::path(path), ec);
    if (ec)
        return false;
    p = p.lexically_normal();
    for (;;) {
        const fs::file_status st = fs::status(p, ec);
        // Only a missing part sends the walk upwards. The first part that gives another answer
        // decides, and an error such as a refused lookup counts as not writable.
        if (st.type() != fs::file_type::not_found)
            return !ec && fs::is_directory(st) && ::access(p.c_str(), W_OK | X_OK) == 0;
        if (!p.has_relative_path())
            return false;   // nothing of it exists, not even the root
        // "/a/b/" has no file name and its parent_path is "/a/b", the same folder, so two steps
        // are taken to reach "/a".
        const fs::path up = p.has_filename() ? p.parent_path() : p.parent_path().parent_path();
        if (up == p)
            return false;
        p = up;
    }
}

bool osDeleteFile(const std::string& path) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (ec || st.type() == fs::file_type::not_found || fs::is_directory(st))
        return false;
    return fs::remove(path, ec) && !ec;
}

bool osRenameFile(const std::string& from, const std::string& to) {
    if (from.empty() || to.empty())
        return false;
    std::error_code ec;
    const fs::file_status source = fs::symlink_status(from, ec);
    if (ec || source.type() == fs::file_type::not_found || fs::is_directory(source))
        return false;
    // The error code is not looked at here, because a destination that does not exist is the
    // ordinary case.
    if (fs::is_directory(fs::symlink_status(to, ec)))
        return false;
    return std::rename(from.c_str(), to.c_str()) == 0;
}

bool osPathExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::symlink_status(path, ec).type() != fs::file_type::not_found && !ec;
}

bool osReplaceFile(const std::string& source, const std::string& destination) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        return false;
    const fs::path dest(destination);
    // The copy goes beside the destination because a rename cannot cross file systems: "/a/prog"
    // is built as "/a/prog.replacing".
    const fs::path temp = dest.parent_path() / (dest.filename().string() + ".replacing");
    // Clears what an interrupted run may have left; a link at that name would otherwise be written
    // through by the copy.
    fs::remove(temp, ec);
    if (!fs::copy_file(source, temp, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, dest, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        return false;
    }
    return true;
}

bool osRemoveFolderTree(const std::string& folder) {
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(folder, ec);
    // Tested before ec, since the status call may set ec for an absent path too, and absence is
    // success here.
    if (st.type() == fs::file_type::not_found)
        return true;
    if (ec)
        return false;
    fs::remove_all(folder, ec);
    return !ec && !fs::exists(fs::symlink_status(folder, ec));
}

bool osRemoveEmptyFolder(const std::string& folder) {
    std::error_code ec;
    // symlink_status keeps a link to an empty folder from passing as a folder.
    if (!fs::is_directory(fs::symlink_status(folder, ec)) || !fs::is_empty(folder, ec))
        return false;
    return fs::remove(folder, ec) && !ec;
}

bool osWriteNewProgramFile(const std::string& folder, const char* prefix, const void* bytes, size_t size,
                           std::string& path) {
    path.clear();
    if (folder.empty() || !osIsFolderPath(folder))
        return false;
    std::string name = folder + "/" + (prefix ? prefix : "") + "XXXXXX";
    // mkstemp writes the chosen letters over the six X in place, so it needs a writable,
    // terminated copy of the name.
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = mkstemp(buffer.data());   // O_EXCL, mode 0600
    if (fd < 0)
        return false;
    const std::string made(buffer.data());
    // Adds the owner's execute right that mkstemp leaves out, before the bytes go in.
    bool ok = fchmod(fd, 0700) == 0 && osWriteAll(fd, bytes, size);
    ok = ok && fsync(fd) == 0;
    // close stands first so that it runs even after an earlier failure; its own error also fails
    // the write.
    ok = (close(fd) == 0) && ok;
    if (!ok) {
        unlink(made.c_str());
        return false;
    }
    path = made;
    return true;
}
