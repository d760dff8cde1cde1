/*
 * Performs one exchange per loopback connection: connect, send the whole text, collect bytes until
 * a read yields none. A failed connect or send returns a bracketed text that shows up in the
 * caller's comparison; a time-out returns what has arrived so far.
 */
#include "tests/runtime/diag/debug_client.h"

#include "runtime/platform/host_socket.h"

namespace debug_client {

std::string exchange(int port, const std::string& text, int timeout_ms)
{
    HostSocket s = host_socket_connect_loopback(port);
    if (!s.valid())
        return "<no connection>";
    if (host_socket_send_all(s, text.data(), text.size(), 5000, 5000) != text.size())
        return "<send failed>";
    std::string answer;
    char buffer[65536];
    for (;;) {
        long n = host_socket_read(s, buffer, sizeof buffer, timeout_ms);
        if (n <= 0)
            break;
        answer.append(buffer, static_cast<size_t>(n));
    }
    return answer;
}

std::string request(const std::string& cmd, int id, const std::string& token, const std::string& fields)
{
    return "{\"cmd\":\"" + cmd + "\",\"id\":" + std::to_string(id) + ",\"token\":\"" + token + "\"" + fields + "}\n";
}

} // namespace debug_client
