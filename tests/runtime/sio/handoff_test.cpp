// Card hand-off tracking and the interrupt-mask fix-up, with the fix-up on (the default).
// The title's three guest words are answered by the core double.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/sio/memcard.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_core_services.h"
#include "tests/runtime/sio/sio_rig.h"
#include "tests/support/test_support.h"

namespace {

void set_words(uint32_t w1, uint32_t w2, uint32_t w3)
{
    rig::core.words[ZUL_WORD_W1] = w1;
    rig::core.words[ZUL_WORD_W2] = w2;
    rig::core.words[ZUL_WORD_W3] = w3;
}

// Kinds of the events recorded since `count_before`.
std::vector<int> events_since(int count_before)
{
    int index = 0, count = 0;
    const CardHandoffEvent* ring = sio_get_card_handoff(&index, &count);
    std::vector<int> kinds;
    for (int i = count - count_before; i > 0; --i)
        kinds.push_back(ring[(index - i + CARD_HANDOFF_CAP) % CARD_HANDOFF_CAP].kind);
    return kinds;
}

int event_count()
{
    int count = 0;
    sio_get_card_handoff(nullptr, &count);
    return count;
}

size_t fixup_pulses()
{
    size_t n = 0;
    for (const auto& r : rig::core.irqs)
        n += r.detail == SIO_IRQ_DETAIL_CARD_FIXUP ? 1 : 0;
    return n;
}

class Handoff : public ::testing::Test {
protected:
    test_support::TempDir dir;
    void SetUp() override
    {
        rig::fresh_machine();
        memcard_init_slots(dir.path().c_str(), nullptr);
        // Nothing stuck: ends any pulse run and hold episode an earlier test left.
        set_words(0, 0, 1);
        sio_zul_card_unstick_pump();
        i_mask = 0x80;
        rig::write_imask(0);
    }

    // A card read cut off right after its command.
    void aborted_read()
    {
        rig::transact(0, {0x81, 0x52, 0x00});
    }
};

TEST_F(Handoff, AnAbortedReadArmsAndPulsesWhileTheGuestIsStuck)
{
    set_words(0, 1, 0);
    i_mask = 0;
    int before = event_count();
    size_t irqs = rig::core.irqs.size();
    aborted_read();
    EXPECT_EQ(sio_card_handoff_armed(), 1);
    std::vector<int> kinds = events_since(before);
    // 0x81 and 0x52 written, card interrupts for the acknowledged bytes, then the abort
    // at deselect with its immediate pulse.
    ASSERT_GE(kinds.size(), 4u);
    EXPECT_EQ(kinds[0], HANDOFF_DATA_WRITE);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), HANDOFF_CARD_IRQ), kinds.end());
    auto abort = std::find(kinds.begin(), kinds.end(), HANDOFF_ABORTED_READ);
    ASSERT_NE(abort, kinds.end());
    ASSERT_NE(abort + 1, kinds.end());
    EXPECT_EQ(*(abort + 1), HANDOFF_ARM_PULSE);
    EXPECT_TRUE(i_mask & 0x80) << "the pulse unmasks interrupt 7";
    EXPECT_EQ(fixup_pulses(), 1u) << "one pulse, not a second one on the same cycle";
    EXPECT_GT(rig::core.irqs.size(), irqs);
}

TEST_F(Handoff, ImaskBit7IsHeldAtMost32TimesPerStuckEpisode)
{
    aborted_read();
    set_words(0, 0, 0);
    i_mask = 0x80;
    for (int attempt = 1; attempt <= 32; ++attempt) {
        i_stat = 0;
        rig::write_imask(0x00);
        ASSERT_TRUE(i_mask & 0x80) << "attempt " << attempt;
        ASSERT_TRUE(i_stat & 0x80) << "attempt " << attempt;
    }
    i_stat = 0;
    rig::write_imask(0x00);
    EXPECT_FALSE(i_mask & 0x80) << "the 33rd attempt clears it";
    EXPECT_FALSE(i_stat & 0x80);
    rig::write_imask(0x80);
    rig::write_imask(0x00);
    EXPECT_FALSE(i_mask & 0x80) << "no more holds in this episode";

    // The pattern goes away and comes back: a new episode.
    set_words(0, 0, 1);
    rig::write_imask(0x80);
    rig::write_imask(0x00);
    EXPECT_FALSE(i_mask & 0x80);
    set_words(0, 0, 0);
    rig::write_imask(0x80);
    rig::write_imask(0x00);
    EXPECT_TRUE(i_mask & 0x80);
}

TEST_F(Handoff, PulsesAreSpacedAndEndAfter128)
{
    set_words(0x10, 1, 0);
    aborted_read();
    size_t first = 0;
    for (size_t i = 0; i < rig::core.irqs.size(); ++i)
        if (rig::core.irqs[i].detail == SIO_IRQ_DETAIL_CARD_FIXUP)
            first = i;
    std::vector<uint64_t> pulses = {rig::core.irqs[first].cycle};
    for (int i = 0; i < 4000; ++i) {
        rig::core.now += 1000;
        size_t n = rig::core.irqs.size();
        sio_zul_card_unstick_pump();
        if (rig::core.irqs.size() > n)
            pulses.push_back(rig::core.irqs.back().cycle);
    }
    ASSERT_EQ(pulses.size(), 1u + 128u) << "the arming pulse and 128 more";
    for (size_t i = 1; i < pulses.size(); ++i)
        EXPECT_GE(pulses[i] - pulses[i - 1], ZUL_PULSE_COOLDOWN_CYCLES) << "pulse " << i;
}

TEST_F(Handoff, ARecordClosingWhileW3IsSetEndsThePulseCheck)
{
    set_words(0, 1, 1);
    aborted_read();
    EXPECT_EQ(fixup_pulses(), 0u);
    // The guest words turn stuck later, but the check was already over.
    set_words(0, 1, 0);
    rig::core.now += 100000;
    sio_zul_card_unstick_pump();
    EXPECT_EQ(fixup_pulses(), 0u);
    // The next card record close starts it again.
    rig::transact(0, {0x81, 0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    EXPECT_EQ(fixup_pulses(), 1u);
}

TEST_F(Handoff, ImaskEdgesAreRecordedWhileArmed)
{
    aborted_read();
    set_words(0, 0, 1);
    int before = event_count();
    rig::write_imask(0x80);
    rig::write_imask(0x00);
    rig::write_imask(0x04);
    EXPECT_EQ(events_since(before), (std::vector<int>{HANDOFF_IMASK_SET, HANDOFF_IMASK_CLEARED}));
}

TEST_F(Handoff, EventRingWrapsAt256)
{
    aborted_read();
    EXPECT_EQ(sio_card_handoff_cap(), 256);
    int index0 = 0, count0 = 0;
    sio_get_card_handoff(&index0, &count0);
    for (int i = 0; i < 300; ++i)
        card_handoff_push(HANDOFF_DATA_WRITE, i);
    int index = 0, count = 0;
    const CardHandoffEvent* ring = sio_get_card_handoff(&index, &count);
    EXPECT_EQ(count - count0, 300);
    EXPECT_EQ(index, (index0 + 300) % 256);
    EXPECT_EQ(ring[(index + 255) % 256].value, uint8_t(299));
}

TEST_F(Handoff, PresentHoldWaitsForACardCommandThatMakesProgress)
{
    EXPECT_EQ(sio_hold_present_for_card(), 0) << "no card command";
    rig::select_port(0);
    rig::exchange({0x81, 0x52, 0x00});
    EXPECT_EQ(sio_hold_present_for_card(), 1);
    rig::core.now += CARD_PRESENT_HOLD_CYCLES - 1;
    EXPECT_EQ(sio_hold_present_for_card(), 1);
    rig::core.now += 1;
    EXPECT_EQ(sio_hold_present_for_card(), 0) << "stalled too long";
    rig::exchange({0x00});
    EXPECT_EQ(sio_hold_present_for_card(), 1) << "progress re-arms the hold";
    rig::deselect_port();
    EXPECT_EQ(sio_hold_present_for_card(), 0);
}

TEST_F(Handoff, ThreadSwitchesWaitOutTheWindowAfterACardInterrupt)
{
    rig::transact(0, {0x81, 0x53, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});
    uint64_t last_card_irq = rig::core.irqs.back().cycle;
    rig::core.now = last_card_irq + SIO_CARD_THREAD_SWITCH_WINDOW - 1;
    EXPECT_EQ(sio_should_defer_thread_switch(), 1);
    rig::core.now = last_card_irq + SIO_CARD_THREAD_SWITCH_WINDOW;
    EXPECT_EQ(sio_should_defer_thread_switch(), 0);
}

// A power-on leaves nothing of the fix-up the machine before it armed: a new machine whose
// three words show the stuck pattern from the start (RAM cleared) has its I_MASK writes taken
// as written, gets no pulse, and waits out no switch window.
TEST_F(Handoff, APowerOnDisarmsTheFixUp)
{
    set_words(0, 1, 0);
    aborted_read();
    ASSERT_EQ(sio_card_handoff_armed(), 1);
    ASSERT_EQ(sio_zul_card_unstick_armed(), 1);
    ASSERT_EQ(sio_should_defer_thread_switch(), 1) << "the window after the card's interrupts";
    sio_init();
    EXPECT_EQ(sio_card_handoff_armed(), 0);
    EXPECT_EQ(sio_zul_card_unstick_armed(), 0);
    EXPECT_EQ(sio_should_defer_thread_switch(), 0);
    const int events = event_count();
    const size_t pulses = fixup_pulses();
    i_mask = 0x80;
    i_stat = 0;
    rig::write_imask(0x00);
    EXPECT_EQ(i_mask & 0x80, 0u) << "the clear is not held";
    EXPECT_EQ(i_stat & 0x80, 0u);
    rig::core.now += ZUL_PULSE_COOLDOWN_CYCLES;
    sio_zul_card_unstick_pump();
    EXPECT_EQ(fixup_pulses(), pulses) << "no pulse";
    EXPECT_EQ(event_count(), events) << "nothing recorded while disarmed";
}

} // namespace
