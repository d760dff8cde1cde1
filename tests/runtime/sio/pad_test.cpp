// The pad as a guest driver sees it: byte transcripts with the cycle of every write and of
// every interrupt 7, and the host-side setters and getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "tests/runtime/sio/sio_rig.h"

namespace {

using Bytes = std::vector<uint8_t>;

// One transaction as "TX>RX" pairs, "*" marking a byte answered with interrupt 7. Every
// interrupt must come exactly 1088 + 170 cycles after its byte was written.
std::string compact(int port, const Bytes& bytes)
{
    auto lines = rig::transact(port, bytes);
    std::string out;
    char buf[16];
    for (const auto& e : lines) {
        // The longest piece is a space, "XX>XX" and a star, 7 characters plus the terminator, so
        // 16 bytes are enough. The first pair gets no leading space, which lets the tests compare
        // whole strings and cut prefixes at fixed positions.
        std::snprintf(buf, sizeof(buf), "%s%02X>%02X%s", out.empty() ? "" : " ", e.tx, e.rx, e.irq ? "*" : "");
        out += buf;
        // Tests that compare only the compact string still check timing here. A byte without an
        // interrupt has no time to check, so a missing interrupt shows up as a missing star in the
        // returned string.
        if (e.irq) {
            EXPECT_EQ(e.irq_at - e.written, 1258u) << "byte " << int(e.tx) << " of\n"
                                                    << rig::transcript(lines, lines.front().written);
        }
    }
    return out;
}

// Fills a command with zero bytes up to the length of the whole transaction. A six-byte reply
// needs 9 in all: address, command, one more header byte and the data, so {0x01, 0x42} gains seven
// zeros. A total below the head's size would cut the head short.
Bytes padded(Bytes head, size_t total)
{
    head.resize(total, 0x00);
    return head;
}

class Pad : public ::testing::Test {
protected:
    void SetUp() override
    {
        rig::fresh_machine();
        sio_set_legacy_cfg(0); // set by the frontend, not by the port's power-on
        sio_set_pad_connected(0, 1);
        sio_set_pad_connected(1, 1);
    }
};

TEST_F(Pad, DigitalPollTranscript)
{
    // Buttons are active low, so a pressed one is a cleared bit. The state goes out low byte
    // first: the cleared bit lies in the high byte and turns the fifth reply, not the fourth, from
    // FF into BF.
    sio_set_pad_state_slot(0, uint16_t(PAD_BUTTONS_RELEASED & ~PAD_BTN_CROSS));
    auto lines = rig::transact(0, {0x01, 0x42, 0x00, 0x00, 0x00});
    EXPECT_EQ(rig::transcript(lines, lines.front().written),
              "@0 01>FF irq@1258\n"
              "@1300 42>41 irq@2558\n"
              "@2600 00>5A irq@3858\n"
              "@3900 00>FF irq@5158\n"
              "@5200 00>BF -\n");
    // Nothing follows the unacknowledged last byte.
    size_t irqs = rig::core.irqs.size();
    // 20000 cycles is far beyond the 1258 an interrupt takes, so a late one would be counted.
    rig::run_for(20000);
    EXPECT_EQ(rig::core.irqs.size(), irqs);
}

TEST_F(Pad, AnalogPollTranscript)
{
    // The four stick values are all different so that the reply shows their order: the last two
    // arguments (30, 40) are sent before the first two (10, 20).
    sio_set_pad_analog(1, 1, 0x10, 0x20, 0x30, 0x40);
    sio_set_pad_state_slot(1, uint16_t(PAD_BUTTONS_RELEASED & ~PAD_BTN_START));
    auto lines = rig::transact(1, padded({0x01, 0x42}, 9));
    EXPECT_EQ(rig::transcript(lines, lines.front().written),
              "@0 01>FF irq@1258\n"
              "@1300 42>73 irq@2558\n"
              "@2600 00>5A irq@3858\n"
              "@3900 00>F7 irq@5158\n"
              "@5200 00>FF irq@6458\n"
              "@6500 00>30 irq@7758\n"
              "@7800 00>40 irq@9058\n"
              "@9100 00>10 irq@10358\n"
              "@10400 00>20 -\n");
}

TEST_F(Pad, DisconnectedPortAnswersNothing)
{
    sio_set_pad_connected(1, 0);
    // The bytes are still exchanged and read FF, but without an acknowledge there is no interrupt,
    // hence no stars.
    EXPECT_EQ(compact(1, {0x01, 0x42, 0x00}), "01>FF 42>FF 00>FF");
    EXPECT_TRUE(rig::core.irqs.empty());
    // The other port still answers.
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x00, 0x00}), "01>FF* 42>41* 00>5A* 00>FF* 00>FF");
}

// Configuration mode entered and left, with every command a DualShock answers there.
TEST_F(Pad, ConfigurationModeSession)
{
    struct Step {
        Bytes bytes;
        const char* expect;
    };
    // The steps share one pad and their order matters, since each runs in the mode the one before
    // it left. The mode changes after the reply: the entering 0x43 is still answered with 41 and
    // the leaving one with F3. A poll in between gives F3 and centred sticks although the pad is
    // digital.
    const Step steps[] = {
        {{0x01, 0x43, 0x00, 0x01, 0x00}, "01>FF* 43>41* 00>5A* 01>FF* 00>FF"},
        {padded({0x01, 0x42}, 9), "01>FF* 42>F3* 00>5A* 00>FF* 00>FF* 00>80* 00>80* 00>80* 00>80"},
        {padded({0x01, 0x45}, 9), "01>FF* 45>F3* 00>5A* 00>03* 00>00* 00>01* 00>02* 00>01* 00>00"},
        {padded({0x01, 0x46}, 9), "01>FF* 46>F3* 00>5A* 00>00* 00>00* 00>01* 00>02* 00>00* 00>0A"},
        {padded({0x01, 0x47}, 9), "01>FF* 47>F3* 00>5A* 00>00* 00>00* 00>02* 00>00* 00>01* 00>00"},
        {padded({0x01, 0x4C, 0x00, 0x01}, 9), "01>FF* 4C>F3* 00>5A* 01>00* 00>00* 00>00* 00>04* 00>00* 00>00"},
        {padded({0x01, 0x4F}, 9), "01>FF* 4F>F3* 00>5A* 00>00* 00>00* 00>00* 00>00* 00>00* 00>00"},
        {padded({0x01, 0x99}, 3), "01>FF* 99>FF 00>FF"},
        {padded({0x01, 0x43, 0x00, 0x00}, 9), "01>FF* 43>F3* 00>5A* 00>00* 00>00* 00>00* 00>00* 00>00* 00>00"},
        {{0x01, 0x42, 0x00, 0x00, 0x00}, "01>FF* 42>41* 00>5A* 00>FF* 00>FF"},
        // Outside configuration mode the configuration commands get no answer.
        {padded({0x01, 0x45}, 3), "01>FF* 45>FF 00>FF"},
    };
    for (const Step& s : steps)
        EXPECT_EQ(compact(0, s.bytes), s.expect);
}

TEST_F(Pad, ModeLockHoldsHostRequestsUntilUnlocked)
{
    EXPECT_EQ(compact(0, {0x01, 0x43, 0x00, 0x01, 0x00}), "01>FF* 43>41* 00>5A* 01>FF* 00>FF");
    // The data bytes 01 and 03 select analog and lock it. The 0x45 reply below confirms the mode:
    // its second data byte is now 01, where a digital pad gives 00.
    EXPECT_EQ(compact(0, padded({0x01, 0x44, 0x00, 0x01, 0x03}, 9)),
              "01>FF* 44>F3* 00>5A* 01>00* 03>00* 00>00* 00>00* 00>00* 00>00");
    EXPECT_EQ(compact(0, padded({0x01, 0x45}, 9)), "01>FF* 45>F3* 00>5A* 00>03* 00>01* 00>01* 00>02* 00>01* 00>00");
    EXPECT_EQ(compact(0, padded({0x01, 0x43, 0x00, 0x00}, 9)),
              "01>FF* 43>F3* 00>5A* 00>00* 00>00* 00>00* 00>00* 00>00* 00>00");
    EXPECT_EQ(sio_get_pad_analog(0), 1);

    // Locked: the host's request for digital waits, poll after poll.
    sio_request_pad_type(0, 0);
    // Twelve characters cover the first two pairs, enough to see the ID. In 73 the low digit
    // counts halfwords of data: 3 halfwords are 6 bytes, which with the 3 header bytes make 9. The
    // digital 41 has one halfword and 5 bytes in all. Polling repeatedly shows that the waiting
    // request does not slip through later.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(compact(0, padded({0x01, 0x42}, 9)).substr(0, 12), "01>FF* 42>73");

    // The guest unlocks (and picks digital itself); the next transaction is digital.
    EXPECT_EQ(compact(0, {0x01, 0x43, 0x00, 0x01, 0x00}).substr(0, 12), "01>FF* 43>73");
    EXPECT_EQ(compact(0, padded({0x01, 0x44, 0x00, 0x00, 0x02}, 9)).substr(0, 12), "01>FF* 44>F3");
    compact(0, padded({0x01, 0x43, 0x00, 0x00}, 9));
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x00, 0x00}), "01>FF* 42>41* 00>5A* 00>FF* 00>FF");
}

TEST_F(Pad, HostRequestWaitsForConfigurationModeToEnd)
{
    compact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    sio_request_pad_type(0, 1);
    EXPECT_EQ(compact(0, padded({0x01, 0x42}, 9)).substr(0, 12), "01>FF* 42>F3");
    // The getter reports the mode in force, not the one requested.
    EXPECT_EQ(sio_get_pad_analog(0), 0);
    compact(0, padded({0x01, 0x43, 0x00, 0x00}, 9));
    // Applied at the start of the first transaction outside configuration mode.
    EXPECT_EQ(compact(0, padded({0x01, 0x42}, 9)).substr(0, 12), "01>FF* 42>73");
    EXPECT_EQ(sio_get_pad_analog(0), 1);
}

TEST_F(Pad, RequestForTheCurrentModeCancelsAnEarlierOne)
{
    sio_request_pad_type(0, 1);
    sio_request_pad_type(0, 0); // already digital: nothing left pending
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x00, 0x00}).substr(0, 12), "01>FF* 42>41");
    // The second poll would catch the first request being applied one transaction late.
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x00, 0x00}).substr(0, 12), "01>FF* 42>41");
}

TEST_F(Pad, RumbleMapRoutesPollBytesToTheMotors)
{
    // Never mapped: poll parameter bytes do not reach the motors.
    compact(0, {0x01, 0x42, 0x00, 0x40, 0xC0});
    // The 0xAA fill proves that the getter writes both outputs, even when the motors are off.
    uint8_t small = 0xAA, large = 0xAA;
    EXPECT_EQ(sio_get_pad_rumble(0, &small, &large), 0);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(large, 0);

    compact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    // The reply shows the map as it was before this command.
    EXPECT_EQ(compact(0, {0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}),
              "01>FF* 4D>F3* 00>5A* 00>FF* 01>FF* FF>FF* FF>FF* FF>FF* FF>FF");
    // Sending the same map again reads back what the previous command stored: 00 and 01 in the
    // first two places, FF in the rest.
    EXPECT_EQ(compact(0, padded({0x01, 0x4D, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF}, 9)),
              "01>FF* 4D>F3* 00>5A* 00>00* 01>01* FF>FF* FF>FF* FF>FF* FF>FF");
    compact(0, padded({0x01, 0x43, 0x00, 0x00}, 9));

    // With this map the first data byte of a poll (40) drives the small motor and the second (C0)
    // the large one. The getter's return value here equals the stronger of the two.
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x40, 0xC0}), "01>FF* 42>41* 00>5A* 40>FF* C0>FF");
    EXPECT_EQ(sio_get_pad_rumble(0, &small, &large), 0xC0);
    EXPECT_EQ(small, 0x40);
    EXPECT_EQ(large, 0xC0);
    EXPECT_EQ(sio_get_pad_rumble(1, nullptr, nullptr), 0) << "the other port keeps its own motors";

    // Disconnecting stops the motors.
    sio_set_pad_connected(0, 0);
    EXPECT_EQ(sio_get_pad_rumble(0, &small, &large), 0);
    EXPECT_EQ(small, 0);
    EXPECT_EQ(large, 0);
}

TEST_F(Pad, LegacyConfigurationNeverEntersConfigurationMode)
{
    sio_set_legacy_cfg(1);
    // The reply is already the nine-byte F3 form, so the fifth byte is not its last and is still
    // acknowledged, unlike the 41 form, which ends there.
    EXPECT_EQ(compact(0, {0x01, 0x43, 0x00, 0x01, 0x00}), "01>FF* 43>F3* 00>5A* 01>00* 00>00*");
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x00, 0x00}), "01>FF* 42>41* 00>5A* 00>FF* 00>FF");
    EXPECT_EQ(compact(0, padded({0x01, 0x45}, 9)), "01>FF* 45>F3* 00>5A* 00>03* 00>00* 00>01* 00>02* 00>01* 00>00");
    EXPECT_EQ(compact(0, padded({0x01, 0x44}, 3)), "01>FF* 44>FF 00>FF");
    // 0x4D still stores the map although its reply is blank.
    EXPECT_EQ(compact(0, padded({0x01, 0x4D, 0x00, 0x01, 0x00}, 9)),
              "01>FF* 4D>F3* 00>5A* 01>00* 00>00* 00>00* 00>00* 00>00* 00>00");
    // The map just stored is 01, 00, the reverse of the usual order, so the first data byte (11)
    // reaches the large motor and the second (22) the small one. Swapped results prove that the
    // map was used.
    compact(0, {0x01, 0x42, 0x00, 0x11, 0x22});
    uint8_t small = 0, large = 0;
    sio_get_pad_rumble(0, &small, &large);
    EXPECT_EQ(small, 0x22);
    EXPECT_EQ(large, 0x11);
}

TEST_F(Pad, PlainDigitalPadAnswersOnlyThePoll)
{
    sio_set_pad_config_capable(0, 0);
    EXPECT_EQ(compact(0, {0x01, 0x43, 0x00}), "01>FF* 43>FF 00>FF");
    EXPECT_EQ(compact(0, padded({0x01, 0x45}, 3)), "01>FF* 45>FF 00>FF");
    // The poll is unaffected by the missing configuration support.
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x00, 0x00}), "01>FF* 42>41* 00>5A* 00>FF* 00>FF");
}

TEST_F(Pad, HostSettersAndGettersAtThePortRange)
{
    // Setters given a port outside 0 and 1 must change nothing. The two valid ports are read back
    // below to show that no write landed on them.
    sio_set_pad_state_slot(2, 0x1234);
    sio_set_pad_state_slot(-1, 0x1234);
    sio_set_pad_sticks(5, 1, 2, 3, 4);
    sio_set_pad_analog(2, 1, 0, 0, 0, 0);
    sio_set_pad_connected(7, 0);
    EXPECT_EQ(sio_get_pad_buttons_slot(0), 0xFFFF);
    EXPECT_EQ(sio_get_pad_buttons_slot(1), 0xFFFF);
    EXPECT_EQ(sio_get_pad_buttons_slot(2), -1);
    EXPECT_EQ(sio_get_pad_buttons_slot(-1), -1);
    EXPECT_EQ(sio_get_pad_connected(2), 0);
    EXPECT_EQ(sio_get_pad_analog(2), 0);
    // Starting from zeros, the 0x80 results show that an invalid port still yields centred sticks
    // rather than an untouched buffer.
    uint8_t sticks[4] = {};
    sio_get_pad_sticks(3, sticks);
    EXPECT_EQ(sticks[0], 0x80);
    EXPECT_EQ(sticks[3], 0x80);
    // Nothing to compare: the call only has to return when given a null buffer.
    sio_get_pad_sticks(0, nullptr);
    EXPECT_EQ(sio_get_pad_rumble(9, nullptr, nullptr), 0);

    sio_set_pad_state(0x0FF0);
    EXPECT_EQ(sio_get_pad_buttons(), 0x0FF0);
    sio_set_pad_sticks(1, 1, 2, 3, 4);
    sio_get_pad_sticks(1, sticks);
    EXPECT_EQ(sticks[0], 1);
    EXPECT_EQ(sticks[1], 2);
    EXPECT_EQ(sticks[2], 3);
    EXPECT_EQ(sticks[3], 4);

    // Multitap is accepted but not modelled.
    sio_set_multitap(1);
    sio_set_multitap_port(1);
    EXPECT_EQ(sio_get_multitap(), 0);
    EXPECT_EQ(sio_get_multitap_port(), 0);
    EXPECT_EQ(sio_pad_on_multitap(0), 0);
    sio_set_multitap_analog(5);
    // Any setting reads back as a flag here: 5 was stored and 1 is returned.
    EXPECT_EQ(sio_get_multitap_analog(), 1);
}

TEST_F(Pad, NetplayCanonicalStateIsTheSameWhateverCameBefore)
{
    // Port 0 left in configuration mode with a motor map, port 1 analog, pressed,
    // disconnected and not configuration-capable, and a pad transaction left open.
    compact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    compact(0, padded({0x01, 0x4D, 0x00, 0x00, 0x01}, 9));
    sio_set_pad_analog(1, 1, 1, 2, 3, 4);
    sio_set_pad_state_slot(1, 0x0000);
    sio_set_pad_connected(1, 0);
    sio_set_pad_config_capable(1, 0);
    // Selecting and exchanging by hand, instead of through transact, leaves the poll three bytes
    // in, so the canonical state is imposed in the middle of a transaction. The port is deselected
    // only afterwards.
    rig::select_port(0);
    rig::exchange({0x01, 0x42, 0x00});
    sio_canonicalize_pads();
    rig::deselect_port();

    for (int port = 0; port < 2; ++port) {
        EXPECT_EQ(sio_get_pad_connected(port), 1);
        EXPECT_EQ(sio_get_pad_analog(port), 0);
        EXPECT_EQ(sio_get_pad_buttons_slot(port), 0xFFFF);
        uint8_t sticks[4];
        sio_get_pad_sticks(port, sticks);
        for (uint8_t s : sticks)
            EXPECT_EQ(s, 0x80);
    }
    // FF in all six places means no motor is mapped. The query sends FF as well, so reading the
    // map leaves it unmapped.
    const char* unmapped = "01>FF* 4D>F3* 00>5A* FF>FF* FF>FF* FF>FF* FF>FF* FF>FF* FF>FF";
    const Bytes map_query = {0x01, 0x4D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // An ID of 41 rather than F3 shows that port 0 has left configuration mode.
    EXPECT_EQ(compact(0, {0x01, 0x42, 0x00, 0x00, 0x00}), "01>FF* 42>41* 00>5A* 00>FF* 00>FF");
    // An answer to 0x43 shows that port 1 is configuration-capable again. It also opens
    // configuration mode, which the map query needs.
    EXPECT_EQ(compact(1, {0x01, 0x43, 0x00, 0x01, 0x00}), "01>FF* 43>41* 00>5A* 01>FF* 00>FF");
    EXPECT_EQ(compact(1, map_query), unmapped);
    compact(0, {0x01, 0x43, 0x00, 0x01, 0x00});
    EXPECT_EQ(compact(0, map_query), unmapped);
}

} // namespace
