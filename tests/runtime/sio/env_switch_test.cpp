// The port's two environment switches, read once per process; this executable sets
// PSX_ZUL_CARD_UNSTICK=0 (card fix-up off) and PSX_SIO_PAD_SYNC_RX=1 (pad bytes answered
// at the data write) before any test runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_inspect.h"
#include "tests/runtime/sio/sio_rig.h"
#include "tests/support/test_support.h"

namespace {

// Runs the serial port with both switches away from their defaults and checks what changes and
// what keeps its timing. The lambda runs during static initialization, before main can start a
// test, and its result gives the fixture something to assert on. Each case then starts on a fresh
// machine with cards in a temporary folder and a pad in port 0.
const bool s_switches_set = [] {
    setenv("PSX_ZUL_CARD_UNSTICK", "0", 1);
    setenv("PSX_SIO_PAD_SYNC_RX", "1", 1);
    return true;
}();

class Switches : public ::testing::Test {
protected:
    test_support::TempDir dir;
    void SetUp() override
    {
        ASSERT_TRUE(s_switches_set);
        ASSERT_STREQ(std::getenv("PSX_ZUL_CARD_UNSTICK"), "0");
        ASSERT_STREQ(std::getenv("PSX_SIO_PAD_SYNC_RX"), "1");
        rig::fresh_machine();
        memcard_init_slots(dir.path().c_str(), nullptr);
        sio_set_pad_connected(0, 1);
        // W1 = 0, W2 = 1, W3 = 0 is the stuck pattern that arms a pulse when the fix-up is on, so
        // silence here is due to the switch.
        rig::core.words[ZUL_WORD_W1] = 0;
        rig::core.words[ZUL_WORD_W2] = 1;
        rig::core.words[ZUL_WORD_W3] = 0;
    }
};

TEST_F(Switches, CardFixupOffNeverHoldsTheMaskNorPulses)
{
    rig::transact(0, {0x81, 0x52, 0x00});
    EXPECT_EQ(sio_card_handoff_armed(), 1) << "tracking still runs";
    // 40 clears go past the 32 holds one stuck episode may have with the fix-up on.
    for (int attempt = 0; attempt < 40; ++attempt) {
        rig::write_imask(0x80);
        rig::write_imask(0x00);
        ASSERT_FALSE(i_mask & 0x80) << "attempt " << attempt;
    }
    for (int i = 0; i < 100; ++i) {
        rig::core.now += 20000;
        sio_zul_card_unstick_pump();
    }
    for (const auto& r : rig::core.irqs)
        EXPECT_NE(r.detail, SIO_IRQ_DETAIL_CARD_FIXUP);
}

TEST_F(Switches, SynchronousPadModeAnswersAtTheWriteAndAcksLater)
{
    // Three groups of seven counters. They keep running across tests, so only differences are
    // compared.
    uint32_t audit_before[21];
    sio_get_card_arm_audit(audit_before);
    int armed_events = rig::core.event_ring_kind9;

    // A pressed button is a 0 bit: circle turns the last pad byte from FF into DF.
    sio_set_pad_state_slot(0, uint16_t(PAD_BUTTONS_RELEASED & ~PAD_BTN_CIRCLE));
    rig::select_port(0);
    uint32_t seq = sio_get_seq();
    sio_write(SIO_REG_DATA, 0x01);
    EXPECT_EQ(sio_get_seq(), seq + 1) << "exchanged at the write";
    EXPECT_EQ(sio_read(SIO_REG_DATA), 0xFFu);
    rig::deselect_port();

    // The interrupt still comes 1258 cycles after each write, so a driver sees the same
    // rhythm; only the received byte is there early.
    auto lines = rig::transact(0, {0x01, 0x42, 0x00, 0x00, 0x00});
    EXPECT_EQ(rig::transcript(lines, lines.front().written),
              "@0 01>FF irq@1258\n"
              "@1300 42>41 irq@2558\n"
              "@2600 00>5A irq@3858\n"
              "@3900 00>FF irq@5158\n"
              "@5200 00>DF -\n");

    uint32_t audit[21];
    sio_get_card_arm_audit(audit);
    const int pad = 7 * SIO_AUDIT_PAD;
    // Six bytes are the lone 0x01 above plus five in the transaction; only the transaction's last
    // byte goes without ACK.
    EXPECT_EQ(audit[pad + 0] - audit_before[pad + 0], 6u) << "pad bytes";
    EXPECT_EQ(audit[pad + 1] - audit_before[pad + 1], 5u) << "ACK interrupts armed";
    EXPECT_EQ(audit[pad + 2] - audit_before[pad + 2], 1u) << "the last byte, without ACK";
    EXPECT_EQ(rig::core.event_ring_kind9 - armed_events, 5);
}

TEST_F(Switches, CardBytesAreStillPaced)
{
    rig::select_port(0);
    uint32_t seq = sio_get_seq();
    sio_write(SIO_REG_DATA, 0x81);
    EXPECT_EQ(sio_get_seq(), seq);
    // The exchange falls exactly 1088 cycles after the write: still pending at 1087, done one
    // later.
    rig::run_for(1087);
    EXPECT_EQ(sio_get_seq(), seq);
    rig::run_for(1);
    EXPECT_EQ(sio_get_seq(), seq + 1);
    rig::deselect_port();
}

} // namespace
