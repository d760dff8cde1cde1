// Card hand-off tracking and the interrupt-mask fix-up for the title whose card read is
// cut off right after its command. The fix-up only acts while the title's own guest words
// show the stuck wait, so for every other program it stays inert.
#include "runtime/sio/sio_card_handoff.h"

#include <algorithm>

#include "runtime/platform/diag_ring.h"
#include "runtime/platform/host_env.h"
#include "runtime/sio/sio.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/sio/sio_internal.h"
#include "runtime/platform/psx_types.h"

using namespace sio_detail;

namespace {

// Set by a selected 0x81 write or an aborted read, and cleared only by handoff_power_on. Until it
// is set no event is recorded.
int s_card_handoff_armed = 0;
DiagRing<CardHandoffEvent, CARD_HANDOFF_CAP> s_card_handoff;
// -1 until first asked, then 0 or 1 for the rest of the run; a later change of the environment
// variable has no effect.
int s_zul_unstick_env = -1;
int s_zul_unstick_pending = 0;
int s_zul_torn_pulses = 0;
u64 s_zul_unstick_cool_cyc = 0;
// -1 when no run of holds is under way, otherwise how many more I_MASK writes may be held.
int s_hold_left = -1;
u64 s_card_ct_defer_until_cyc = 0;
int s_hold_armed = 0;
u32 s_hold_seq = 0;
u64 s_hold_progress_cyc = 0;

struct GuestWords {
    u32 w1, w2, w3;
};

GuestWords read_words()
{
    return {psx_read_word(ZUL_WORD_W1), psx_read_word(ZUL_WORD_W2), psx_read_word(ZUL_WORD_W3)};
}

bool stuck_pattern(const GuestWords& w)
{
    return i32(w.w1) >= 0 && w.w3 == 0;
}

bool fixup_on()
{
    if (s_zul_unstick_env < 0)
        s_zul_unstick_env = host_env_flag_default_on("PSX_ZUL_CARD_UNSTICK") ? 1 : 0;
    return s_zul_unstick_env == 1;
}

// Taking the maximum means the deadline never moves back. Called at cycle 5,000,000 it defers
// thread switches until 6,128,960.
void push_defer_window()
{
    s_card_ct_defer_until_cyc = std::max(s_card_ct_defer_until_cyc, psx_get_cycle_count() + SIO_CARD_THREAD_SWITCH_WINDOW);
}

// Unmask interrupt 7 and give the guest a fresh edge on it.
void pulse_irq7()
{
    // The request bit is cleared before the raise so that the interrupt arrives as a new edge even
    // if it was already pending.
    i_mask |= SIO_IRQ_BIT;
    i_stat &= ~SIO_IRQ_BIT;
    psx_irq_raise(SIO_IRQ_NUMBER, SIO_IRQ_DETAIL_CARD_FIXUP);
    s_zul_unstick_cool_cyc = psx_get_cycle_count() + ZUL_PULSE_COOLDOWN_CYCLES;
}

// Called from several places, so it checks everything itself: it waits while a transaction is open
// or the cool-down runs, and gives up once the guest words no longer show the stuck wait.
void zul_card_unstick_maybe()
{
    if (!s_zul_unstick_pending || !fixup_on() || card_txn_open())
        return;
    if (psx_get_cycle_count() < s_zul_unstick_cool_cyc)
        return;
    GuestWords w = read_words();
    if (!stuck_pattern(w)) {
        s_zul_unstick_pending = 0;
        s_zul_torn_pulses = 0;
        return;
    }
    if (w.w2 == 0) {
        s_zul_unstick_pending = 0;
        return;
    }
    pulse_irq7();
    card_handoff_push(HANDOFF_PULSE, int(w.w1 & 0xFF));
    // After the last allowed pulse the check is switched off until another transaction closes; an
    // aborted read also sets the count back to 0.
    if (++s_zul_torn_pulses >= ZUL_MAX_PULSES)
        s_zul_unstick_pending = 0;
}

} // namespace

namespace sio_detail {

void handoff_note_data_write(u8 b, u16 ctrl)
{
    // Arming comes before the push, so the address byte that arms the log is its first entry. The
    // command bytes are logged only if it is armed already.
    if (b == 0x81) {
        if (ctrl & SIO_CTRL_SELECT)
            s_card_handoff_armed = 1;
        card_handoff_push(HANDOFF_DATA_WRITE, b);
    } else if (b == 0x52 || b == 0x53 || b == 0x57) {
        card_handoff_push(HANDOFF_DATA_WRITE, b);
    }
}

void handoff_on_card_irq()
{
    push_defer_window();
    card_handoff_push(HANDOFF_CARD_IRQ, 0);
}

void handoff_on_txn_close(const SioCardTxnRecord& record)
{
    // Matches a read cut off after exactly three bytes, the first two being 0x81 and 0x52.
    bool aborted_read = record.kind == SIO_TXN_OTHER_ABORT && record.bytes_recorded == 3 &&
                        record.sent[0] == 0x81 && record.sent[1] == 0x52;
    if (aborted_read) {
        s_card_handoff_armed = 1;
        s_zul_torn_pulses = 0;
        card_handoff_push(HANDOFF_ABORTED_READ, 0x52);
        push_defer_window();
        if (fixup_on()) {
            GuestWords w = read_words();
            if (stuck_pattern(w)) {
                // The pulse also starts the cool-down, so the check below cannot follow
                // it with a second pulse on the same cycle.
                pulse_irq7();
                card_handoff_push(HANDOFF_ARM_PULSE, int(w.w1 & 0xFF));
            }
        }
    }
    if (fixup_on()) {
        // Every closed transaction starts the check, not only an aborted read; the guest words
        // then decide whether it pulses or drops out.
        s_zul_unstick_pending = 1;
        zul_card_unstick_maybe();
    }
}

void handoff_power_on()
{
    // What the machine before armed is its own: a boot whose RAM shows the stuck pattern
    // must not find its I_MASK writes held or interrupt 7 pulsed. (The event ring is the
    // debugger's record of the run and stays.)
    s_card_handoff_armed = 0;
    s_zul_unstick_pending = 0;
    s_zul_torn_pulses = 0;
    s_zul_unstick_cool_cyc = 0;
    s_hold_left = -1;
    s_card_ct_defer_until_cyc = 0;
    s_hold_armed = 0;
    s_hold_seq = 0;
    s_hold_progress_cyc = 0;
}

} // namespace sio_detail

// Does nothing until the hand-off is armed. Only the low 8 bits of value are kept.
void card_handoff_push(int kind, int value)
{
    if (!s_card_handoff_armed)
        return;
    GuestWords w = read_words();
    CardHandoffEvent& e = *s_card_handoff.next();
    e.kind = u8(kind);
    e.value = u8(value);
    e.imask = u16(i_mask & 0x7FF);
    e.last_store_pc = g_debug_last_store_pc;
    e.func_addr = g_debug_current_func_addr;
    e.w1 = w.w1;
    e.w2 = w.w2;
    e.w3 = w.w3;
    e.cycle = psx_get_cycle_count();
    s_card_handoff.commit();
}

// Limits how long the guest's own mask write can be held off. With a limit of 3, three calls in a
// row return 1 and the fourth returns 0. The allowance is renewed only when the stuck pattern
// ends, the fix-up is off or the machine is powered on.
int sio_card_should_hold_imask_bit7()
{
    if (!fixup_on()) {
        s_hold_left = -1;
        return 0;
    }
    GuestWords w = read_words();
    if ((s_card_handoff_armed || s_zul_unstick_pending) && stuck_pattern(w)) {
        if (s_hold_left < 0)
            s_hold_left = ZUL_MAX_IMASK_HOLDS - 1;
        else if (s_hold_left == 0)
            return 0;
        else
            --s_hold_left;
        card_handoff_push(HANDOFF_IMASK_HELD, int(w.w1 & 0xFF));
        return 1;
    }
    s_hold_left = -1;
    return 0;
}

void sio_card_handoff_on_imask(u32 old_imask, u32 new_imask)
{
    if (!s_card_handoff_armed)
        return;
    bool was = (old_imask & SIO_IRQ_BIT) != 0;
    bool now = (new_imask & SIO_IRQ_BIT) != 0;
    // Masking interrupt 7 while a check is pending runs the check at once, without waiting for the
    // next pump.
    if (was && !now) {
        card_handoff_push(HANDOFF_IMASK_CLEARED, 0);
        if (s_zul_unstick_pending && fixup_on() && !card_txn_open())
            zul_card_unstick_maybe();
    } else if (!was && now) {
        card_handoff_push(HANDOFF_IMASK_SET, 0);
    }
}

void sio_zul_card_unstick_pump()
{
    zul_card_unstick_maybe();
}

int sio_zul_card_unstick_armed()
{
    return s_zul_unstick_pending;
}

// Holds as long as the card makes progress, measured by the trace sequence. Each new sequence
// number restarts the window; when it stays the same for CARD_PRESENT_HOLD_CYCLES the hold ends,
// so a stalled command cannot block presenting for good.
int sio_hold_present_for_card()
{
    if (!sio_card_protocol_active()) {
        s_hold_armed = 0;
        return 0;
    }
    u64 now = psx_get_cycle_count();
    u32 seq = trace_seq();
    if (s_hold_armed && seq == s_hold_seq)
        return now - s_hold_progress_cyc < CARD_PRESENT_HOLD_CYCLES ? 1 : 0;
    s_hold_seq = seq;
    s_hold_progress_cyc = now;
    s_hold_armed = 1;
    return 1;
}

// Defers during a card command and also for the window after a card interrupt or an aborted read,
// when the protocol itself may already be idle.
int sio_should_defer_thread_switch()
{
    if (sio_card_protocol_active() || card_txn_open())
        return 1;
    return psx_get_cycle_count() < s_card_ct_defer_until_cyc ? 1 : 0;
}

// Either output pointer may be null. The returned array is the ring's own storage, not a copy, so
// later events change it.
const CardHandoffEvent* sio_get_card_handoff(int* out_index, int* out_count)
{
    if (out_index)
        *out_index = int(s_card_handoff.head());
    if (out_count)
        *out_count = int(s_card_handoff.sequence());
    return s_card_handoff.data();
}

int sio_card_handoff_cap()
{
    return CARD_HANDOFF_CAP;
}

int sio_card_handoff_armed()
{
    return s_card_handoff_armed;
}
