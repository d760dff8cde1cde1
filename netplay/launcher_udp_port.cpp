/*
 * Finds a UDP port by trying to bind it, and reads or replaces the port of an endpoint text. The
 * guest bind text comes from a scan that tests one port after another. Ports outside 1-65535 are
 * refused or replaced by 7777, depending on the function.
 */
#include "netplay/launcher_udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kDefaultPort = 7777;

bool binds(int port)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(uint16_t(port));
    const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    // The socket is already closed, so the caller can bind the port itself; the answer holds for
    // the moment of the test.
    return ok;
}

} // namespace

// POSIX sockets need no start-up; the answer keeps the "already started" form.
int rez_net_startup()
{
    return 1;
}

int launcher_udp_port_available(int port)
{
    if (port < 1 || port > 65535)
        return 0;
    rez_net_startup();
    return binds(port) ? 1 : 0;
}

int launcher_udp_find_free_port(int start, int count)
{
    // A bad start or count falls back to 7777 or 32 instead of failing. Starting at 65530 with 32
    // tries, the scan ends after six ports.
    if (start < 1 || start > 65535)
        start = kDefaultPort;
    if (count <= 0)
        count = 32;
    for (int port = start; port < start + count && port <= 65535; ++port)
        if (launcher_udp_port_available(port))
            return port;
    return -1;
}

int launcher_udp_prepare_guest_bind(char* buffer, size_t size)
{
    // The longest text, with a five-digit port, needs 14 bytes, so 16 are enough.
    if (!buffer || size < 16)
        return -1;
    const int port = launcher_udp_find_free_port(7778, 32);
    if (port < 0)
        return -1;
    const int n = std::snprintf(buffer, size, "0.0.0.0:%d", port);
    return n > 0 && size_t(n) < size ? 0 : -1;
}

// Falls back to 7777 for a missing, empty or out-of-range port: "host:" and "host:70000" both give
// 7777.
int launcher_endpoint_port(const char* endpoint)
{
    if (!endpoint || !*endpoint)
        return kDefaultPort;
    const char* colon = std::strrchr(endpoint, ':');
    if (!colon || !colon[1])
        return kDefaultPort;
    const int port = std::atoi(colon + 1);
    return port >= 1 && port <= 65535 ? port : kDefaultPort;
}

int launcher_endpoint_set_port(char* endpoint, size_t size, int port)
{
    if (!endpoint || size < 4 || port < 1 || port > 65535)
        return -1;
    // The host is copied out first because the result is written over the same text. "host:7777"
    // with port 9000 becomes "host:9000"; an empty host becomes the wildcard address.
    char host[64];
    const char* colon = std::strrchr(endpoint, ':');
    size_t len = colon ? size_t(colon - endpoint) : std::strlen(endpoint);
    if (len > 63)
        len = 63;
    std::memcpy(host, endpoint, len);
    host[len] = '\0';
    if (!host[0])
        std::snprintf(host, sizeof host, "0.0.0.0");
    const int n = std::snprintf(endpoint, size, "%s:%d", host, port);
    return n > 0 && size_t(n) < size ? 0 : -1;
}
