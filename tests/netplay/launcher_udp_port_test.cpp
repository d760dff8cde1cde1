// The UDP port probe and the endpoint texts of the netplay screens.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "netplay/launcher_udp_port.h"

namespace {

// A socket of the test's own holds a UDP port; the probe must see it busy.
class HeldPort {
public:
    HeldPort()
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        // Port 0 lets the system pick a free port, so the test doesn't depend on a fixed number
        // being unused.
        a.sin_port = 0;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The chosen number is known only after the bind, so it is read back from the socket and
        // turned to host byte order.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~HeldPort() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

TEST(LauncherUdp, TheProbeFindsAPortHeldBusyAndSkipsIt)
{
    HeldPort held;
    ASSERT_GT(held.port(), 0);
    EXPECT_EQ(launcher_udp_port_available(held.port()), 0);
    // The search starts at the busy port itself, so the result has to be a later one.
    const int next = launcher_udp_find_free_port(held.port(), 8);
    EXPECT_NE(next, held.port());
    EXPECT_GT(next, held.port());
    EXPECT_EQ(launcher_udp_port_available(0), 0);
    EXPECT_EQ(launcher_udp_port_available(65536), 0);
    char small[15];
    EXPECT_EQ(launcher_udp_prepare_guest_bind(small, sizeof small), -1);
    char bind_text[32];
    // Other programs may hold the whole guest range, so the text is checked only when a port was
    // found.
    if (launcher_udp_prepare_guest_bind(bind_text, sizeof bind_text) == 0) {
        const int port = launcher_endpoint_port(bind_text);
        EXPECT_GE(port, 7778);
        EXPECT_LE(port, 7809);
        EXPECT_EQ(std::string(bind_text), "0.0.0.0:" + std::to_string(port));
    }
}

TEST(LauncherUdp, EndpointTextsKeepTheHostAndRewriteThePort)
{
    struct Port {
        const char* text;
        // A port that is absent, has no digits or exceeds 65535 reads as 7777, while "12ab" gives
        // its leading digits, 12.
        int want;
    } ports[] = {{"192.168.1.20:9000", 9000}, {"192.168.1.20:", 7777}, {"192.168.1.20:70000", 7777},
                 {"", 7777},                  {"nocolon", 7777},      {"h:12ab", 12}};
    for (const Port& p : ports)
        EXPECT_EQ(launcher_endpoint_port(p.text), p.want) << p.text;
    EXPECT_EQ(launcher_endpoint_port(nullptr), 7777);
    struct Set {
        const char* text;
        // Only the part after the last colon is replaced, so "a:b:9" keeps "a:b". An empty host
        // becomes 0.0.0.0.
        const char* want;
    } sets[] = {{"10.0.0.5", "10.0.0.5:7778"}, {":1234", "0.0.0.0:7778"}, {"", "0.0.0.0:7778"},
                {"a:b:9", "a:b:7778"}};
    for (const Set& s : sets) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "%s", s.text);
        EXPECT_EQ(launcher_endpoint_set_port(buf, sizeof buf, 7778), 0);
        EXPECT_STREQ(buf, s.want);
    }
    char tiny[8] = "host";
    EXPECT_EQ(launcher_endpoint_set_port(tiny, sizeof tiny, 7778), -1); // "host:7778" does not fit
    // The stated size counts, not the real array: 3 bytes can't hold even the host.
    EXPECT_EQ(launcher_endpoint_set_port(tiny, 3, 7778), -1);
    EXPECT_EQ(launcher_endpoint_set_port(tiny, sizeof tiny, 0), -1);
}

} // namespace
