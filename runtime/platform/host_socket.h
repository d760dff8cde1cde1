// TCP sockets for local services: a listener bound to the loopback address only, the
// connections it accepts, and the reads and writes with the deadlines a service needs so
// that a slow or silent peer can never hold it up. Plain file descriptors underneath; every
// call reports failure by its result and never raises a signal (SIGPIPE is suppressed).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class HostSocket {
public:
    HostSocket() = default;
    explicit HostSocket(int fd) : fd_(fd) {}
    ~HostSocket() { close(); }
    HostSocket(const HostSocket&) = delete;
    HostSocket& operator=(const HostSocket&) = delete;
    HostSocket(HostSocket&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    HostSocket& operator=(HostSocket&& o) noexcept;

    bool valid() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void close();
    // Ends reads and writes on both sides (a thread blocked in accept or poll on it wakes).
    void shutdown_both();

private:
    int fd_ = -1;
};

// Opens a listener on 127.0.0.1:port (port 0: the system picks a free one) with
// SO_REUSEADDR and the given backlog. On failure the socket is invalid, *error holds errno
// and *stage names the step that failed ("socket" or "bind"/"listen").
HostSocket host_socket_listen_loopback(int port, int backlog, int* error, const char** stage);
// The port a bound socket listens on, 0 when unknown.
int host_socket_local_port(const HostSocket& s);
// Waits up to timeout_ms for a connection; an invalid socket when none came or on error.
// The accepted socket is non-blocking.
HostSocket host_socket_accept(const HostSocket& listener, int timeout_ms);
// Connects to 127.0.0.1:port (blocking); for tools and tests.
HostSocket host_socket_connect_loopback(int port);

// Result of a read: bytes read (> 0), 0 when the peer closed, -1 on error, -2 when nothing
// arrived within the wait.
long host_socket_read(const HostSocket& s, void* buffer, size_t size, int timeout_ms);
// Sends all of data unless a wait of timeout_ms passes without progress or total_ms pass in
// all; the number of bytes sent.
size_t host_socket_send_all(const HostSocket& s, const void* data, size_t size, int timeout_ms, int total_ms);
