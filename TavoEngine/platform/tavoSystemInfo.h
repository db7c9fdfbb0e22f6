#pragma once
// What the program tells its services about the machine it runs on.
//
//   osKernelVersion   the first three numbers of the kernel release
//                     ("6.8.12-generic" gives 6, 8, 12; a missing number
//                     is 0); false when the system does not tell
//   cpuBrandString    the processor's brand text from the three brand
//                     leaves of the processor identification (48 bytes,
//                     up to its first zero byte); "" on a processor
//                     without them
//   osRandomBytes     bytes from the system's random source, fit for
//                     values an outsider must not guess; false when the
//                     source gives fewer than asked for
//
// Any thread.

#include <cstddef>
#include <string>

bool        osKernelVersion(int& major, int& minor, int& build);
std::string cpuBrandString();
bool        osRandomBytes(void* buffer, size_t length);
