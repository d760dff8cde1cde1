// Holding every guest port the launcher may bind makes any other test that joins a lobby
// fail, so this runs in a program of its own that CTest runs alone.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "launcher/launcher_netplay.h"
#include "netplay/launcher_netplay_ops.h"
#include "netplay/launcher_udp_port.h"
#include "tests/netplay/netplay_service_double.h"

namespace {

using launcher_test::LauncherNetplay;

// Every guest port the launcher may bind is held by the test: the join is not sent and the
// user is told to try again.
TEST_F(LauncherNetplay, AJoinWithNoFreeGuestPortIsNotSent)
{
    std::vector<int> held;
    for (int port = 7778; port <= 7809; ++port) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(port));
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            held.push_back(fd);
        else
            ::close(fd); // someone else holds it already, which serves as well
    }
    char bind[64];
    ASSERT_NE(launcher_udp_prepare_guest_bind(bind, sizeof bind), 0) << "a guest port is still free";

    auto m = model();
    EXPECT_FALSE(np_join_direct(m.get()));
    EXPECT_STREQ(m->np.status, "No free UDP port near 7778. Try again.");
    m->np.selected = 0;
    m->np.status[0] = '\0';
    EXPECT_FALSE(np_join_lobby(m.get()));
    EXPECT_STREQ(m->np.status, "No free UDP port near 7778. Try again.");
    EXPECT_TRUE(service.joined_target.empty());
    for (int fd : held)
        ::close(fd);
}

} // namespace
