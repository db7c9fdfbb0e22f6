/*
 * Makes the socket, name and interface calls for IPv4 streams and turns their errors into one
 * result type. A socket is opened, then connected; if the connection is still on its way, its
 * state is asked for until it settles, and then bytes move. Callers hold plain descriptors and
 * close them themselves. Name and interface lookups go through a replaceable function pointer,
 * with the system's version used while it is null.
 */
#include "TavoEngine/platform/tavoNetOs.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

HostResolver g_resolver = nullptr;   // null: the system's
LocalAddressLister g_localLister = nullptr;   // null: the system's

bool wouldBlockError(int error) {
    return error == EAGAIN || error == EWOULDBLOCK;
}

}  // namespace

int netOsOpenStream() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int buffer = kNetOsSocketBufferBytes;
    const int on = 1;
    // The buffers are set before connecting because TCP settles its window scaling in the
    // handshake. The results of these three calls are not checked, so the socket is used even if
    // the system grants less.
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof(buffer));
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof(buffer));
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // O_NONBLOCK is added to the flags already there. Unlike the options above this has to work,
    // since a blocking socket could stall the caller.
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

NetOsResult netOsConnect(int fd, uint32_t address, uint16_t port) {
    if (fd < 0)
        return NetOsResult::failed;
    sockaddr_in where;
    std::memset(&where, 0, sizeof(where));
    where.sin_family = AF_INET;
    where.sin_port = htons(port);
    where.sin_addr.s_addr = htonl(address);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof(where)) == 0)
        return NetOsResult::ok;
    // An interrupted connect goes on in the background, like one in progress.
    if (errno == EINPROGRESS || errno == EINTR || wouldBlockError(errno))
        return NetOsResult::inProgress;
    return NetOsResult::failed;
}

NetOsResult netOsConnectState(int fd) {
    if (fd < 0)
        return NetOsResult::failed;
    pollfd p{fd, POLLOUT, 0};
    const int n = poll(&p, 1, 0);
    if (n < 0)
        return errno == EINTR ? NetOsResult::wouldBlock : NetOsResult::failed;
    // Nothing is known yet, so the caller asks again later.
    if (n == 0 || p.revents == 0)
        return NetOsResult::wouldBlock;
    // A failed attempt makes the socket ready too, so the pending error decides. Reading it also
    // clears it: act on the first failed answer and do not ask again.
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)
        return NetOsResult::failed;
    return NetOsResult::ok;
}

NetOsResult netOsReceive(int fd, void* buffer, size_t capacity, size_t& moved) {
    moved = 0;
    if (fd < 0)
        return NetOsResult::failed;
    // Asking recv for no bytes would give 0, the same answer as the peer's end of stream.
    if (capacity == 0)
        return NetOsResult::wouldBlock;
    for (;;) {
        const ssize_t n = recv(fd, buffer, capacity, 0);
        if (n > 0) {
            moved = static_cast<size_t>(n);
            return NetOsResult::ok;
        }
        if (n == 0)
            return NetOsResult::closed;
        if (errno == EINTR)
            continue;
        if (wouldBlockError(errno))
            return NetOsResult::wouldBlock;
        return errno == ECONNRESET ? NetOsResult::closed : NetOsResult::failed;
    }
}

NetOsResult netOsSend(int fd, const void* data, size_t size, size_t& moved) {
    moved = 0;
    if (fd < 0)
        return NetOsResult::failed;
    if (size == 0)
        return NetOsResult::ok;
    for (;;) {
        const ssize_t n = send(fd, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            // May be less than `size`: the caller keeps the rest and sends it later.
            moved = static_cast<size_t>(n);
            return NetOsResult::ok;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && wouldBlockError(errno))
            return NetOsResult::wouldBlock;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
            return NetOsResult::closed;
        return NetOsResult::failed;
    }
}

void netOsClose(int fd) {
    if (fd >= 0)
        close(fd);
}

bool systemResolveHostIpv4(const char* name, std::vector<uint32_t>& addresses) {
    addresses.clear();
    if (name == nullptr || name[0] == '\0')
        return false;
    addrinfo hints;
    // Zeroed hints leave family and socket type open. The list can therefore hold IPv6 entries,
    // skipped below, and the same address once per socket type; repeats are kept.
    std::memset(&hints, 0, sizeof(hints));
    addrinfo* list = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &list) != 0)
        return false;
    for (const addrinfo* at = list; at != nullptr; at = at->ai_next)
        if (at->ai_family == AF_INET && at->ai_addr != nullptr)
            addresses.push_back(ntohl(reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr));
    freeaddrinfo(list);
    // A name with only IPv6 addresses resolves, yet counts as a failure here.
    return !addresses.empty();
}

bool resolveHostIpv4(const char* name, std::vector<uint32_t>& addresses) {
    // An installed resolver starts with an empty list too, as the system's does.
    addresses.clear();
    return g_resolver != nullptr ? g_resolver(name, addresses) : systemResolveHostIpv4(name, addresses);
}

void setHostResolver(HostResolver resolver) {
    g_resolver = resolver;
}

bool systemLocalIpv4(std::vector<uint32_t>& addresses) {
    addresses.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return false;
    for (const ifaddrs* i = list; i != nullptr; i = i->ifa_next) {
        // An interface without an address is listed with a null pointer.
        if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET)
            continue;
        sockaddr_in in;
        std::memcpy(&in, i->ifa_addr, sizeof in);
        addresses.push_back(ntohl(in.sin_addr.s_addr));
    }
    freeifaddrs(list);
    // A list that was read but holds no IPv4 address is still a success, with `addresses` empty.
    return true;
}

void setLocalAddressLister(LocalAddressLister lister) {
    g_localLister = lister;
}

bool firstLocalIpv4(uint32_t& address) {
    address = 0;
    std::vector<uint32_t> addresses;
    const bool listed = g_localLister != nullptr ? g_localLister(addresses) : systemLocalIpv4(addresses);
    if (!listed)
        return false;
    for (const uint32_t value : addresses) {
        if (value != 0x7F000001u) {
            address = value;
            return true;
        }
    }
    return false;
}
