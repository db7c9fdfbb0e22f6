/*
 * Makes sure a folder exists and belongs to this user alone, creating it first and then judging
 * whatever stands at the path, new or old.
 */
#include "TavoEngine/platform/tavoPrivateFolder.h"

#include <errno.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>

bool osPrivateFolder(const char* path, std::string& error) {
    error.clear();
    if (path == nullptr || path[0] == '\0') {
        error = "no folder name";
        return false;
    }
    // An existing entry is no failure here; the checks below decide about it.
    if (mkdir(path, 0700) != 0 && errno != EEXIST) {
        error = std::string("cannot create ") + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st;
    // lstat describes a link itself, so a link to a folder fails the S_ISDIR test.
    if (lstat(path, &st) != 0) {
        error = std::string("cannot inspect ") + path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = std::string(path) + " is not a folder";
        return false;
    }
    if (st.st_uid != geteuid()) {
        error = std::string(path) + " belongs to another user";
        return false;
    }
    // Any group or other bit refuses: 0750 & 077 leaves 050.
    if ((st.st_mode & 077) != 0) {
        error = std::string(path) + " is open to other users";
        return false;
    }
    return true;
}

unsigned osUserId() {
    return static_cast<unsigned>(geteuid());
}
