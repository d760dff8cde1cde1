// The serial port joined to the real core: a guest driver talks to it through the bus, the
// device service paces it, its interrupt reaches I_STAT and Cause IP2, the event horizon
// sees its next event, an open card transfer holds the vertical blank, and the bus asks
// its hand-off logic before I_MASK bit 7 is cleared.
#include <gtest/gtest.h>

#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/sio/memcard.h"
#include "runtime/sio/pad.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_core_services.h"
#include "tests/runtime/machine/device_rig.h"
#include "tests/support/test_support.h"

namespace {

class SioJoinTest : public DeviceTest {
protected:
    u32 ctrl = 0;

    void SetUp() override
    {
        DeviceTest::SetUp();
        sio_set_pad_connected(0, 1);
    }

    void select(u32 port)
    {
        ctrl = SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE | (port << SIO_CTRL_PORT_SHIFT);
        psx_write_half(SIO_REG_CTRL, ctrl);
    }
    // One byte as a guest driver exchanges it: write, wait for interrupt 7 (acknowledging
    // it at the controller and the port) or give up, read the answer.
    u8 exchange(u8 byte, bool* acked)
    {
        psx_write_byte(SIO_REG_DATA, byte);
        for (int waited = 0; waited < 1500 && !(i_stat & SIO_IRQ_BIT); waited += 10)
            rig::run_cycles(10);
        *acked = (i_stat & SIO_IRQ_BIT) != 0;
        if (*acked) {
            psx_write_word(kIStatAddress, ~SIO_IRQ_BIT);
            psx_write_half(SIO_REG_CTRL, ctrl | SIO_CTRL_ACKNOWLEDGE);
        }
        u8 rx = static_cast<u8>(psx_read_byte(SIO_REG_DATA));
        rig::run_cycles(42);
        return rx;
    }
    // Starts a read of the card in port 0 (its address byte, then the read command): the
    // transfer is open when this returns. *last_write: the clock before the command byte.
    void open_card_read(const test_support::TempDir& dir, u64* last_write = nullptr)
    {
        memcard_init_slots(dir.path().c_str(), nullptr);
        i_mask = SIO_IRQ_BIT;
        select(0);
        bool acked = false;
        exchange(0x81, &acked);
        ASSERT_TRUE(acked) << "the card answers its address";
        if (last_write)
            *last_write = psx_get_cycle_count();
        exchange(0x52, &acked);
        ASSERT_TRUE(acked);
        ASSERT_TRUE(sio_card_protocol_active());
    }
};

TEST_F(SioJoinTest, APadPollRaisesInterruptSevenInTheController)
{
    i_mask = SIO_IRQ_BIT;
    select(0);
    psx_write_byte(SIO_REG_DATA, 0x01);
    u64 written = psx_get_cycle_count();
    u32 horizon = cycles_to_next_event();
    EXPECT_GT(horizon, 0u);
    EXPECT_LE(horizon, 1258u) << "the port's next event is on the event horizon";
    i_mask = 0;
    EXPECT_EQ(cycles_to_next_event(), kNoIrqScheduled) << "with line 7 masked there is none";
    i_mask = SIO_IRQ_BIT;

    // The device service paces the port: the pad's acknowledge raises line 7 1,258
    // cycles after the write.
    while (!(i_stat & SIO_IRQ_BIT) && psx_get_cycle_count() - written < 2000)
        rig::run_cycles(1);
    EXPECT_EQ(psx_get_cycle_count() - written, 1258u);
    EXPECT_TRUE(ctx->cop0[kCop0Cause] & kCauseIp2);
    ASSERT_FALSE(rig::state.irq_raises.empty());
    EXPECT_EQ(rig::state.irq_raises.back(), std::make_pair(kIrqLineSio, SIO_IRQ_DETAIL_ACK));
    psx_write_word(kIStatAddress, ~SIO_IRQ_BIT);
    psx_write_half(SIO_REG_CTRL, ctrl | SIO_CTRL_ACKNOWLEDGE);
    EXPECT_FALSE(ctx->cop0[kCop0Cause] & kCauseIp2);
    (void)psx_read_byte(SIO_REG_DATA);
    rig::run_cycles(42);

    bool acked = false;
    EXPECT_EQ(exchange(0x42, &acked), PAD_ID_DIGITAL);
    EXPECT_TRUE(acked);
}

TEST_F(SioJoinTest, AnOpenCardTransferHoldsTheVerticalBlankAndTheMaskBit)
{
    test_support::TempDir dir;
    u64 last_write = 0;
    open_card_read(dir, &last_write);
    ASSERT_FALSE(HasFatalFailure());
    const u64 last_answer = psx_get_cycle_count();

    // The guest masks interrupt 7 while the read is open: the hand-off logic keeps it.
    psx_write_word(kIMaskAddress, 0);
    EXPECT_EQ(i_mask, SIO_IRQ_BIT);
    EXPECT_TRUE(i_stat & SIO_IRQ_BIT) << "and the line is made pending";
    psx_write_word(kIStatAddress, 0);

    // A due vertical blank waits while the transfer made progress lately...
    interrupts_set_cycles_since_vblank(vblank_cycles - 100);
    psx_cycles_resync_after_restore(ctx);  // as a snapshot load does: the horizon afresh
    rig::run_cycles(200);
    EXPECT_EQ(rig::state.gpu.vblank_ticks, 0);
    EXPECT_EQ(interrupts_cycles_to_vblank(), 0u);
    rig::run_cycles(9ull * vblank_cycles);
    EXPECT_EQ(rig::state.gpu.vblank_ticks, 0);
    // ...and fires once ten periods have passed without progress, the transfer still open:
    // at the cycle the hold runs out, not at a later service point.
    rig::run_cycles(vblank_cycles);
    ASSERT_GE(rig::state.gpu.vblank_ticks, 1);
    EXPECT_TRUE(sio_card_protocol_active());
    const u64 fired = rig::state.gpu.vblank_tick_cycles[0];
    EXPECT_GE(fired, last_write + 10ull * vblank_cycles);
    EXPECT_LE(fired, last_answer + 10ull * vblank_cycles);
}

TEST_F(SioJoinTest, ACardTransferClosedByTheGuestLetsTheHeldVerticalBlankFireAtOnce)
{
    test_support::TempDir dir;
    open_card_read(dir);
    ASSERT_FALSE(HasFatalFailure());
    interrupts_set_cycles_since_vblank(vblank_cycles - 100);
    psx_cycles_resync_after_restore(ctx);
    rig::run_cycles(200);
    ASSERT_EQ(rig::state.gpu.vblank_ticks, 0) << "held by the open transfer";

    psx_write_half(SIO_REG_CTRL, 0);  // deselect: the transfer is abandoned
    ASSERT_FALSE(sio_card_protocol_active());
    const u64 closed = psx_get_cycle_count();
    rig::run_cycles(1);
    ASSERT_EQ(rig::state.gpu.vblank_ticks, 1);
    EXPECT_EQ(rig::state.gpu.vblank_tick_cycles[0], closed);
}

} // namespace
