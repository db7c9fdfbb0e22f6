/*
 * Asks the system and the x86 processor for facts about the machine: the kernel release, the brand
 * text and random bytes. The functions share no state and do not call one another.
 */
#include "TavoEngine/platform/tavoSystemInfo.h"

#include <sys/random.h>
#include <sys/utsname.h>

#include <cerrno>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

bool osKernelVersion(int& major, int& minor, int& build) {
    major = minor = build = 0;
    struct utsname name;
    if (uname(&name) != 0)
        return false;
    int* parts[3] = {&major, &minor, &build};
    const char* at = name.release;
    for (int i = 0; i < 3; ++i) {
        if (*at < '0' || *at > '9')
            break;
        long value = 0;
        while (*at >= '0' && *at <= '9') {
            // Once the value has nine digits the rest are read but dropped, so it stays at most
            // 999999999 and fits an int.
            if (value < 100000000)
                value = value * 10 + (*at - '0');
            ++at;
        }
        *parts[i] = static_cast<int>(value);
        // "6.8-rc1" gives 6 and 8 and stops at the dash; build keeps its 0.
        if (*at != '.')
            break;
        ++at;
    }
    return true;
}

std::string cpuBrandString() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int regs[4] = {};
    // Leaf 0x80000000 answers with the highest extended leaf; the brand text needs all up to
    // 0x80000004.
    if (__get_cpuid(0x80000000u, &regs[0], &regs[1], &regs[2], &regs[3]) == 0 || regs[0] < 0x80000004u)
        return std::string();
    char brand[49] = {};
    for (unsigned int leaf = 0; leaf < 3; ++leaf) {
        __get_cpuid(0x80000002u + leaf, &regs[0], &regs[1], &regs[2], &regs[3]);
        std::memcpy(brand + leaf * 16, regs, sizeof regs);
    }
    return std::string(brand, strnlen(brand, 48));
#else
    return std::string();
#endif
}

bool osRandomBytes(void* buffer, size_t length) {
    unsigned char* out = static_cast<unsigned char*>(buffer);
    while (length > 0) {
        // One call may give fewer bytes than asked, hence the loop.
        const ssize_t got = getrandom(out, length, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        length -= static_cast<size_t>(got);
    }
    return true;
}
