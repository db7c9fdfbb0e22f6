/*
 * Wraps Linux TCP sockets, poll and an eventfd for endpoints on this machine. A listener turns the
 * address text into a socket address, binds it and hands accepted descriptors to connection
 * objects; the connect helper builds the same kind of object from the other end. A descriptor
 * below 0 means closed throughout, and a move leaves -1 behind so that one object owns the
 * descriptor. Reads and writes turn errno into a small result: on wouldBlock the caller waits with
 * the poll wrapper and tries again. The eventfd can sit in that same wait, and has to be cleared
 * after it fires or the next wait ends at once.
 */
#include "TavoEngine/platform/tavoLoopbackSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

// The socket address of a loopback address text and port; false for any
// other text.
bool loopbackSockaddr(const char* address, uint16_t port, sockaddr_storage& out, socklen_t& length) {
    // Clears the fields not set below, such as the IPv6 flow and scope. For refused text the
    // length is left alone, so the result has to be checked before either output is used.
    std::memset(&out, 0, sizeof(out));
    if (address == nullptr)
        return false;
    // An exact text match with no lookup: "localhost" is refused even where it names this machine.
    if (std::strcmp(address, "127.0.0.1") == 0) {
        sockaddr_in* in4 = reinterpret_cast<sockaddr_in*>(&out);
        in4->sin_family = AF_INET;
        in4->sin_port = htons(port);
        // INADDR_LOOPBACK is a host-order number and needs htonl; in6addr_loopback below is
        // already in network order.
        in4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof(sockaddr_in);
        return true;
    }
    if (std::strcmp(address, "::1") == 0) {
        sockaddr_in6* in6 = reinterpret_cast<sockaddr_in6*>(&out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        in6->sin6_addr = in6addr_loopback;
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

// Works on the owner's own variable: once it is -1, a second call does nothing and cannot close a
// descriptor number the system has since given to something else.
void closeFd(int& fd) {
    if (fd >= 0)
        close(fd);
    fd = -1;
}

// Reads errno, so callers run it before closeFd, whose close could overwrite the value.
void setError(std::string* error, const char* what) {
    if (error != nullptr)
        *error = std::string(what) + ": " + std::strerror(errno);
}

// The result is not checked: without the option the connection still works, but small writes may
// be held back to be joined with later ones.
void noDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
}

}  // namespace

bool isLoopbackAddress(const char* address) {
    sockaddr_storage ignored;
    socklen_t length = 0;
    return loopbackSockaddr(address, 0, ignored, length);
}

// ---------------------------------------------------------------------------
// Connection

CTcpConnection::~CTcpConnection() { Close(); }

// The source gets -1, or its destructor would close the descriptor now owned here.
CTcpConnection::CTcpConnection(CTcpConnection&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

CTcpConnection& CTcpConnection::operator=(CTcpConnection&& other) noexcept {
    if (this != &other) {
        // The descriptor held so far is closed first, or it would leak. The self-assignment test
        // keeps this from closing the one about to be taken over.
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

SocketIo CTcpConnection::Read(void* buffer, size_t capacity, size_t& moved) {
    moved = 0;
    if (fd_ < 0)
        return SocketIo::closed;
    // A recv of no bytes would answer 0, which the loop below takes for the peer's end of stream.
    if (capacity == 0)
        return SocketIo::wouldBlock;
    for (;;) {
        const ssize_t n = recv(fd_, buffer, capacity, 0);
        if (n > 0) {
            moved = static_cast<size_t>(n);
            return SocketIo::ok;
        }
        if (n == 0)
            return SocketIo::closed;
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return SocketIo::wouldBlock;
        // A reset is reported like an orderly end, so callers have one case for a peer that is
        // gone.
        if (errno == ECONNRESET)
            return SocketIo::closed;
        return SocketIo::failed;
    }
}

// Makes at most one successful send. If 10 of 25 bytes fit, `moved` is 10 and the caller comes
// back with the other 15, starting at data + 10.
SocketIo CTcpConnection::Write(const void* data, size_t size, size_t& moved) {
    moved = 0;
    if (fd_ < 0)
        return SocketIo::closed;
    if (size == 0)
        return SocketIo::ok;
    for (;;) {
        // MSG_NOSIGNAL makes a send to a vanished peer fail with EPIPE, answered as closed below,
        // where a SIGPIPE could end the process.
        const ssize_t n = send(fd_, data, size, MSG_NOSIGNAL);
        if (n > 0) {
            moved = static_cast<size_t>(n);
            return SocketIo::ok;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return SocketIo::wouldBlock;
        if (n < 0 && (errno == EPIPE || errno == ECONNRESET))
            return SocketIo::closed;
        return SocketIo::failed;
    }
}

void CTcpConnection::ShutdownWrite() {
    // Only the sending half ends. The descriptor stays open, so answers can still be read and
    // Close is still due.
    if (fd_ >= 0)
        shutdown(fd_, SHUT_WR);
}

void CTcpConnection::Close() { closeFd(fd_); }

int CTcpConnection::Release() {
    const int fd = fd_;
    // From here the destructor has nothing to close; the caller has to close the descriptor.
    fd_ = -1;
    return fd;
}

// ---------------------------------------------------------------------------
// Listener

CTcpListener::~CTcpListener() { Close(); }

CTcpListener::CTcpListener(CTcpListener&& other) noexcept : fd_(other.fd_), port_(other.port_) {
    other.fd_ = -1;
    other.port_ = 0;
}

CTcpListener& CTcpListener::operator=(CTcpListener&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        port_ = other.port_;
        other.fd_ = -1;
        other.port_ = 0;
    }
    return *this;
}

bool CTcpListener::Listen(const char* address, uint16_t port, std::string* error) {
    // An earlier listener goes first, so a failed call leaves the object closed with port 0, even
    // if it was listening before.
    Close();
    sockaddr_storage where;
    socklen_t length = 0;
    if (!loopbackSockaddr(address, port, where, length)) {
        if (error != nullptr)
            *error = std::string("not a loopback address: ") + (address ? address : "(none)");
        return false;
    }
    // Both flags are set as the socket is made, leaving no moment in which another thread could
    // start a program that inherits it.
    int fd = socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, "socket");
        return false;
    }
    if (where.ss_family == AF_INET6) {
        const int on = 1;
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof(on));
    }
    // SO_REUSEADDR: a port whose last connections still wait out their
    // close (TIME_WAIT) after a peer stopped can be bound again at once. It
    // never lets two listeners share a port (Linux refuses a bind to a port
    // someone listens on); SO_REUSEPORT, which would, stays off.
    const int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        setError(error, "bind");
        closeFd(fd);
        return false;
    }
    if (listen(fd, 64) != 0) {
        setError(error, "listen");
        closeFd(fd);
        return false;
    }
    // With port 0 the system picks the number during the bind, so the real one has to be read back
    // from the socket.
    sockaddr_storage bound;
    socklen_t boundLength = sizeof(bound);
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &boundLength) != 0) {
        setError(error, "getsockname");
        closeFd(fd);
        return false;
    }
    port_ = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port)
                                        : ntohs(reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
    // The member is set only after every step has worked; until then the descriptor is local and
    // each failing path closes it.
    fd_ = fd;
    return true;
}

// On success the move assignment closes whatever `out` held; on false `out` is left as it was.
bool CTcpListener::Accept(CTcpConnection& out) {
    if (fd_ < 0)
        return false;
    for (;;) {
        // Linux does not pass the listener's non-blocking flag on to accepted sockets, so it is
        // asked for again here.
        const int fd = accept4(fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            noDelay(fd);
            out = CTcpConnection(fd);
            return true;
        }
        // A connection that was reset while it waited is gone; look for the next.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        return false;
    }
}

void CTcpListener::Close() {
    closeFd(fd_);
    port_ = 0;
}

// ---------------------------------------------------------------------------
// Waiting

int socketWait(SSocketWait* entries, size_t count, int timeoutMs) {
    // fds[i] stands for entries[i] in both loops; the answers are copied back by that index.
    std::vector<pollfd> fds(count);
    for (size_t i = 0; i < count; ++i) {
        SSocketWait& e = entries[i];
        // Cleared before the wait, so an interrupted or failed poll leaves no answers from an
        // earlier call.
        e.readable = e.writable = e.hangup = false;
        fds[i].fd = e.fd;   // poll skips negative descriptors
        fds[i].events = static_cast<short>((e.wantRead ? POLLIN : 0) | (e.wantWrite ? POLLOUT : 0));
        fds[i].revents = 0;
    }
    const int n = poll(fds.data(), static_cast<nfds_t>(count), timeoutMs);
    if (n < 0)
        return errno == EINTR ? 0 : -1;
    int ready = 0;
    for (size_t i = 0; i < count; ++i) {
        const short r = fds[i].revents;
        SSocketWait& e = entries[i];
        e.readable = (r & POLLIN) != 0;
        e.writable = (r & POLLOUT) != 0;
        // poll reports these three unasked, so an entry with neither wantRead nor wantWrite can
        // still end the wait.
        e.hangup = (r & (POLLHUP | POLLERR | POLLNVAL)) != 0;
        // Counts entries, not events: one that is both readable and writable adds 1.
        if (e.readable || e.writable || e.hangup)
            ++ready;
    }
    return ready;
}

bool tcpConnectLoopback(const char* address, uint16_t port, CTcpConnection& out, int timeoutMs) {
    // Whatever `out` held is closed even when the attempt then fails.
    out.Close();
    sockaddr_storage where;
    socklen_t length = 0;
    if (port == 0 || !loopbackSockaddr(address, port, where, length))
        return false;
    int fd = socket(where.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        // An interrupted connect carries on in the kernel, so it is waited for like one in
        // progress and not started again.
        if (errno != EINPROGRESS && errno != EINTR) {
            closeFd(fd);
            return false;
        }
        // A fixed end time keeps signals from stretching the wait: with 5000 ms allowed and a
        // signal after 1200, the next poll gets at most 3800.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now()).count();
            if (left < 0) {
                closeFd(fd);
                return false;
            }
            pollfd p{fd, POLLOUT, 0};
            const int n = poll(&p, 1, static_cast<int>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                closeFd(fd);
                return false;
            }
            break;
        }
        // Writable only means the attempt is over. SO_ERROR tells how it ended: 0 for connected,
        // otherwise the reason, such as a refusal.
        int error = 0;
        socklen_t errorLength = sizeof(error);
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0 || error != 0) {
            closeFd(fd);
            return false;
        }
    }
    noDelay(fd);
    out = CTcpConnection(fd);
    return true;
}

// ---------------------------------------------------------------------------
// Wake

CSocketWake::CSocketWake() : fd_(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

CSocketWake::~CSocketWake() { closeFd(fd_); }

void CSocketWake::Signal() {
    if (fd_ < 0)
        return;
    // A handler may run between a failing call and the interrupted code's look at errno, so the
    // value is put back before returning.
    const int savedErrno = errno;
    // An eventfd takes 8-byte writes and adds the value to its counter.
    const uint64_t one = 1;
    // Only write(2): this runs inside signal handlers too. A full counter
    // (EAGAIN) is still readable, which is all that counts.
    const ssize_t ignored = write(fd_, &one, sizeof(one));
    (void)ignored;
    errno = savedErrno;
}

void CSocketWake::Clear() {
    if (fd_ < 0)
        return;
    // The read takes the whole counter and sets it to 0, so one Clear answers three Signals. With
    // nothing signalled it fails at once, as the descriptor is non-blocking.
    uint64_t value = 0;
    const ssize_t ignored = read(fd_, &value, sizeof(value));
    (void)ignored;
}
