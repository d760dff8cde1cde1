/*
 * Wraps loopback TCP calls in HostSocket, which owns its descriptor and closes it when destroyed
 * or assigned over. Accepting, reading and sending all wait in one poll helper first, and their
 * time limits come from there. The listener and the sockets it accepts are non-blocking, so a
 * readiness report that has gone stale cannot hold the caller; the connecting side stays blocking.
 */
#include "runtime/platform/host_socket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace {

void set_nonblocking(int fd)
{
    int flags = fcntl(fd, F_GETFL, 0);
    if (flags >= 0)
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

sockaddr_in loopback(int port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Waits for `events` on fd; true when ready.
bool wait_for(int fd, short events, int timeout_ms)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // An error or hang-up also makes poll return above zero, so true means the next call has
        // something to report, not that it will succeed.
        int r = ::poll(&p, 1, timeout_ms);
        if (r > 0)
            return true;
        if (r == 0)
            return false;
        if (errno != EINTR)
            return false;
    }
}

} // namespace

HostSocket& HostSocket::operator=(HostSocket&& o) noexcept
{
    if (this != &o) {
        close();
        fd_ = o.fd_;
        o.fd_ = -1;
    }
    return *this;
}

void HostSocket::close()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void HostSocket::shutdown_both()
{
    if (fd_ >= 0)
        ::shutdown(fd_, SHUT_RDWR);
}

HostSocket host_socket_listen_loopback(int port, int backlog, int* error, const char** stage)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (error)
            *error = errno;
        if (stage)
            *stage = "socket";
        return HostSocket();
    }
    // From here s owns fd, so the early returns below close it. They copy errno out first, because
    // that close may change it.
    HostSocket s(fd);
    int one = 1;
    // Has to come before bind: it lets the port be bound again while old connections on it are
    // still in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a = loopback(port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (error)
            *error = errno;
        if (stage)
            *stage = "bind";
        return HostSocket();
    }
    if (::listen(fd, backlog) != 0) {
        if (error)
            *error = errno;
        if (stage)
            *stage = "listen";
        return HostSocket();
    }
    set_nonblocking(fd);
    return s;
}

int host_socket_local_port(const HostSocket& s)
{
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (!s.valid() || getsockname(s.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return 0;
    return ntohs(a.sin_port);
}

HostSocket host_socket_accept(const HostSocket& listener, int timeout_ms)
{
    if (!listener.valid() || !wait_for(listener.fd(), POLLIN, timeout_ms))
        return HostSocket();
    // A pending connection can vanish between poll and accept; the non-blocking listener then
    // gives an invalid socket instead of waiting. The flags are passed here because Linux does not
    // inherit them from the listener.
    int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    return fd < 0 ? HostSocket() : HostSocket(fd);
}

HostSocket host_socket_connect_loopback(int port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return HostSocket();
    HostSocket s(fd);
    sockaddr_in a = loopback(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return HostSocket();
    return s;
}

long host_socket_read(const HostSocket& s, void* buffer, size_t size, int timeout_ms)
{
    if (!s.valid())
        return -1;
    if (!wait_for(s.fd(), POLLIN, timeout_ms))
        return -2;
    for (;;) {
        ssize_t n = ::recv(s.fd(), buffer, size, 0);
        if (n >= 0)
            return static_cast<long>(n);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -2;
        return -1;
    }
}

size_t host_socket_send_all(const HostSocket& s, const void* data, size_t size, int timeout_ms, int total_ms)
{
    using clock = std::chrono::steady_clock;
    const auto start = clock::now();
    const char* p = static_cast<const char*>(data);
    size_t sent = 0;
    while (s.valid() && sent < size) {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock::now() - start).count();
        if (elapsed >= total_ms)
            break;
        // The wait is the smaller of the stall limit and what is left of the total: with
        // timeout_ms 1000, total_ms 5000 and 4600 ms gone, it is 400.
        int wait = static_cast<int>(total_ms - elapsed);
        if (wait > timeout_ms)
            wait = timeout_ms;
        if (!wait_for(s.fd(), POLLOUT, wait))
            break;
        size_t piece = size - sent;
        // At most 1 MiB goes out per call, so total_ms is checked again between pieces.
        if (piece > 1048576)
            piece = 1048576;
        ssize_t n = ::send(s.fd(), p + sent, piece, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        // Nothing was sent, but the loop goes back to poll, and total_ms still bounds the retries.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        break;
    }
    return sent;
}
