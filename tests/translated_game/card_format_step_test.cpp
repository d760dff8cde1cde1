// The card menu's format step on the game machine, frame by frame: the texts in the first
// frame, the countdown in the second, the probe and the kernel's format call (stood in with
// a scripted result) in the third, with the device of the chosen port and the number of
// tries its results allow; no format call without a card in that port.
#include <gtest/gtest.h>

#include <vector>

#include "tests/translated_game/card_menu_fixtures.h"

namespace {

using namespace gametest;
using namespace game;

struct FormatCase {
    const char* what;
    u8 port;
    std::vector<u32> probe;    // both ports probed
    std::vector<u32> results;  // the format call's results, try by try
    u32 tries;
    u8 state;
    u8 mask, status0, status1;  // what the probe leaves
};

const FormatCase kCases[] = {
    {"port 0 chosen, a card only in port 1: no format", 1, {2, 2, 2, 0}, {1}, 0, kCardStateFormatFailed, 2, 2, 0},
    {"port 0: the first try fails, the second formats", 1, {0, 2, 2, 2}, {0, 1}, 2, kCardStateFormatDone, 1, 0, 2},
    {"port 1: three failures", 2, {2, 2, 2, 0}, {0, 0, 0}, 3, kCardStateFormatFailed, 2, 2, 0},
    {"port 1 unformatted counts as a card: one try", 2, {2, 2, 2, 3}, {7}, 1, kCardStateFormatDone, 2, 2, 3},
    {"port 1 answering nothing but errors counts as a card", 2, {0, 1, 1, 1}, {1}, 1, kCardStateFormatDone, 3, 0, 1},
};

TEST(CardFormatStep, ShowsTheTextsForTwoFramesThenFormatsTheChosenPortsCard)
{
    Rig rig;
    for (const FormatCase& k : kCases) {
        SCOPED_TRACE(k.what);
        std::vector<u32> devices;
        rig.g.record_calls(kFormatDeviceStub, 0, 0, [&](CPUState* c) {
            devices.push_back(c->gpr[4]);
            c->gpr[2] = devices.size() <= k.results.size() ? k.results[devices.size() - 1] : 0xBAD;
        });
        Case frame{"", kCardFormatStep, {.state = 16, .port = k.port, .countdown = 9}, kPadCross, 0, {}, {}, {}};
        // Frame 1: the texts, the countdown set to 2 and down to 1.
        rig.run(frame);
        EXPECT_EQ(rig.g.bytes(kR, kCardMenuRecordBytes), (Rec{.state = 16, .shown = 1, .port = k.port, .countdown = 1}.bytes()));
        EXPECT_EQ(rig.module_calls(),
                  (std::vector<MenuModuleCall>{{kModuleScreenOpen, kR}, {kModuleHeading, 14}, {kModuleText, k.port + 6u, kModuleNoRow, 176, 56}}));
        // Frame 2: the countdown ends.
        frame.before = Rec{.state = 16, .shown = 1, .port = k.port, .countdown = 1};
        rig.run(frame);
        EXPECT_EQ(rig.g.bytes(kR, kCardMenuRecordBytes), (Rec{.state = 16, .phase = 1, .port = k.port}.bytes()));
        EXPECT_TRUE(rig.calls.empty());
        EXPECT_TRUE(devices.empty()) << "no card work before the third frame";
        // Frame 3: the card work.
        frame.before = Rec{.state = 16, .phase = 1, .port = k.port};
        frame.probe = k.probe;
        rig.run(frame);
        EXPECT_EQ(rig.probed, k.probe.size());
        EXPECT_EQ(devices, std::vector<u32>(k.tries, k.port == 1 ? kCardDevicePort0 : kCardDevicePort1));
        const Rec want{.state = k.state, .mask = k.mask, .status0 = k.status0, .status1 = k.status1, .port = k.port};
        EXPECT_EQ(rig.g.bytes(kR, kCardMenuRecordBytes), want.bytes());
        EXPECT_TRUE(rig.calls.empty());
    }
}

} // namespace

namespace {

// The second frame: the phase and shown tests, the countdown's end and the exit; six loads
// (phase, shown, countdown, ra, s0, s1). A failed try costs its two blocks, one load (the port).
TEST(CardFormatStep, TheCountdownsEndAndATryCostTheirBlocks)
{
    Rig rig;
    rig.g.time_loads(false);
    const Case second{"", kCardFormatStep, {.state = 16, .shown = 1, .port = 1, .countdown = 1}, 0, 0, {}, {}, {}};
    for (int warm = 0; warm < 2; ++warm)
        rig.run(second);
    EXPECT_EQ(rig.g.cycles(), instructions_of({{kCardFormatStep, 0x801205CC},
                                               {0x8012060C, 0x80120638},
                                               {0x801206A8, kCardFormatDone}}) -
                                  6);
    u64 tries[2] = {};
    // Formatted at the first try, then at the second.
    const u32 results[2][2] = {{1, 1}, {0, 1}};
    for (u32 fails = 0; fails < 2; ++fails) {
        size_t n = 0;
        rig.g.record_calls(kFormatDeviceStub, 0, 0, [&, fails](CPUState* c) { c->gpr[2] = results[fails][n++ & 1]; });
        const Case third{"", kCardFormatStep, {.state = 16, .phase = 1, .port = 1}, 0, 0, {0}, {}, {}};
        for (int warm = 0; warm < 2; ++warm) {
            n = 0;
            rig.run(third);
        }
        tries[fails] = rig.g.cycles();
    }
    EXPECT_EQ(tries[1] - tries[0], instructions_of({{0x8012065C, 0x80120680}}) - 1);
}

} // namespace

namespace {

// The first frame, and each case's card work, again with an interrupt at every return.
TEST(CardFormatStep, AnInterruptAtEachReturnChangesNothing)
{
    Rig rig;
    std::vector<u32> devices;
    size_t which = 0;
    rig.g.record_calls(kFormatDeviceStub, 0, 0, [&](CPUState* c) {
        devices.push_back(c->gpr[4]);
        const std::vector<u32>& results = kCases[which].results;
        c->gpr[2] = devices.size() <= results.size() ? results[devices.size() - 1] : 0xBAD;
    });
    const auto run = [&](size_t i) {
        devices.clear();
        if (i == 0)
            return rig.run({"", kCardFormatStep, {.state = 16, .port = 1}, 0, 0, {}, {}, {}});
        which = i - 1;
        const FormatCase& k = kCases[which];
        std::string left = rig.run({"", kCardFormatStep, {.state = 16, .phase = 1, .port = k.port}, 0, 0, k.probe, {}, {}});
        for (u32 d : devices)
            left += std::to_string(d) + ";";
        return left;
    };
    const std::vector<u32> missed =
        check_resumes(rig.g, {0x801205D4, 0x801205E0, 0x801205FC, 0x80120644, 0x80120678}, 1 + std::size(kCases), run);
    EXPECT_TRUE(missed.empty());
}

} // namespace
