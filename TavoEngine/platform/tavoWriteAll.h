#pragma once
// Inside the platform layer only: writes every byte to a file descriptor,
// going on after a write the system cut short or a signal interrupted.
// False when a write fails (errno tells why).

#include <unistd.h>

#include <cerrno>
#include <cstddef>

inline bool osWriteAll(int fd, const void* bytes, size_t size) {
    const char* p = static_cast<const char*>(bytes);
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
