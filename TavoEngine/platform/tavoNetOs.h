#pragma once
// The operating system's side of the client's connection layer
// (net/tavoNetSocket.h): IPv4 TCP sockets in non-blocking mode, and host
// name resolution. The connection layer makes no system call of its own;
// everything it asks of the system goes through these functions.
//
// A stream socket (`netOsOpenStream`) is made ready for the layer at once:
// non-blocking, close-on-exec, 262,144-byte receive and send buffers and
// TCP no-delay. Every call answers at once:
//   ok          the call did what it was asked (bytes moved: the count > 0)
//   inProgress  connect: the connection is on its way; ask `netOsConnectState`
//   wouldBlock  nothing now (connect: not ready yet; I/O: the kernel's buffer
//               is empty or full)
//   closed      receive: the peer closed its end; send: the connection is gone
//   failed      any other error; the socket is of no further use
// Sends never raise SIGPIPE. Addresses are IPv4 in host byte order.
//
// Host names are resolved through a resolver that tests may replace
// (`setHostResolver`): the system's name service by default. A resolver
// answers every IPv4 address of a name in the order the service gives them.
//
// No state of its own beyond the installed resolver and address lister;
// main thread only.

#include <cstddef>
#include <cstdint>
#include <vector>

enum class NetOsResult { ok, inProgress, wouldBlock, closed, failed };

constexpr int kNetOsSocketBufferBytes = 262144;

int         netOsOpenStream();                                     // -1 on failure
NetOsResult netOsConnect(int fd, uint32_t address, uint16_t port);  // ok, inProgress or failed
// A zero-timeout look at a connecting socket: wouldBlock while it is still
// on its way; once it is ready its pending error decides: ok, or failed
// (refused, unreachable, reset...).
NetOsResult netOsConnectState(int fd);
NetOsResult netOsReceive(int fd, void* buffer, size_t capacity, size_t& moved);
NetOsResult netOsSend(int fd, const void* data, size_t size, size_t& moved);
void        netOsClose(int fd);                                    // nothing for fd < 0

// Host resolution. False when the name cannot be resolved (or has no IPv4
// address); otherwise `addresses` holds them in the service's order.
using HostResolver = bool (*)(const char* name, std::vector<uint32_t>& addresses);

bool        resolveHostIpv4(const char* name, std::vector<uint32_t>& addresses);
// The system's name service (getaddrinfo with no service and empty hints).
bool        systemResolveHostIpv4(const char* name, std::vector<uint32_t>& addresses);
// Tests: the resolver `resolveHostIpv4` asks; null puts the system's back.
void        setHostResolver(HostResolver resolver);

// The machine's own addresses: the IPv4 addresses of its interfaces in the
// interface list's order, through a lister that tests may replace
// (`setLocalAddressLister`; the system's list by default). False when the
// list cannot be read.
using LocalAddressLister = bool (*)(std::vector<uint32_t>& addresses);

bool        systemLocalIpv4(std::vector<uint32_t>& addresses);
// Tests: the lister `firstLocalIpv4` asks; null puts the system's back.
void        setLocalAddressLister(LocalAddressLister lister);
// The first of them other than 127.0.0.1 (host order); false, with 0, when
// there is none.
bool        firstLocalIpv4(uint32_t& address);
