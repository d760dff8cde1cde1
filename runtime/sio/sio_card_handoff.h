// Card hand-off tracking and the interrupt-mask fix-up.
//
// One title cuts a card read off right after its command (0x81 0x52, then the end of the
// transaction) and then keeps masking and unmasking interrupt 7 while it waits for a card
// interrupt that never comes. The port watches these hand-offs and the I_MASK bit-7 edges
// around them in a small event ring and, unless PSX_ZUL_CARD_UNSTICK starts with "0",
// repairs the stuck wait: it can keep I_MASK bit 7 set when the guest clears it, and it
// pulses interrupt 7 while three guest words show the stuck pattern. Guest thread only;
// nothing here is in the snapshot.
#pragma once

#include <cstdint>

#include "runtime/platform/psx_types.h"

// The three guest words of the stuck pattern: W1 not negative and W3 = 0; a pulse also
// needs W2 not 0.
constexpr u32 ZUL_WORD_W1 = 0x800A6C10;
constexpr u32 ZUL_WORD_W2 = 0x800B4E30;
constexpr u32 ZUL_WORD_W3 = 0x800B4E38;
constexpr u64 ZUL_PULSE_COOLDOWN_CYCLES = 17640;
constexpr int ZUL_MAX_PULSES = 128;
constexpr int ZUL_MAX_IMASK_HOLDS = 32;
constexpr u64 CARD_PRESENT_HOLD_CYCLES = 5644800;
constexpr int CARD_HANDOFF_CAP = 256;

enum CardHandoffKind : u8 {
    HANDOFF_ABORTED_READ = 1, // a card record closed as an abort right after 81 52
    HANDOFF_IMASK_SET = 2,
    HANDOFF_IMASK_CLEARED = 3,
    HANDOFF_DATA_WRITE = 4,   // 0x81, or 0x52/0x53/0x57 while armed
    HANDOFF_CARD_IRQ = 5,
    HANDOFF_PULSE = 6,
    HANDOFF_DESELECT_ACK = 7,
    HANDOFF_ACK_REARMED = 8,
    HANDOFF_ARM_PULSE = 9,
    HANDOFF_IMASK_HELD = 10,
};

struct CardHandoffEvent {
    u8 kind;
    u8 value;
    u16 imask; // I_MASK & 0x7FF
    u32 last_store_pc;
    u32 func_addr;
    u32 w1, w2, w3;
    u64 cycle;
};

// Asked by the interrupt controller when a guest I_MASK write would clear a set bit 7; on
// 1 the controller keeps bit 7 in I_MASK and sets I_STAT bit 7.
int sio_card_should_hold_imask_bit7();
// Told by the interrupt controller after every I_MASK write.
void sio_card_handoff_on_imask(u32 old_imask, u32 new_imask);
// Runs a due pulse check; called from the vertical-blank tick and the interrupt check.
void sio_zul_card_unstick_pump();
// 1 while a pulse check is armed (the pump may act).
int sio_zul_card_unstick_armed();
// Appends an event (only while the tracking is armed).
void card_handoff_push(int kind, int value);
// 1 while a held presenter should wait for a card command (its deferred present path).
int sio_hold_present_for_card();
// 1 while a card command is in progress or the thread-switch window is open.
int sio_should_defer_thread_switch();

const CardHandoffEvent* sio_get_card_handoff(int* out_index, int* out_count);
int sio_card_handoff_cap();
int sio_card_handoff_armed();
