// What the serial port uses of its neighbours. The machine core's services come from the
// core's own headers (the port is linked with the core); the diagnostics hooks belong to
// the diagnostics subsystem. Tests that run the port alone link recording doubles in their
// place.
#pragma once

#include <cstdint>

// psx_irq_raise(line, detail), i_stat and i_mask: the interrupt controller. The port reads
// I_STAT bit 7 to hold back a card acknowledge, and its card fix-up sets I_MASK bit 7 and
// clears I_STAT bit 7 directly before raising interrupt 7.
#include "runtime/machine/interrupts.h"
// psx_get_in_exception: 1 while a guest exception handler runs.
#include "runtime/machine/irq_check_state.h"
// psx_read_word / psx_read_byte (guest loads through the memory map, no timing charged),
// memory_get_sr (the guest COP0 status register).
#include "runtime/machine/memory.h"
// psx_get_cycle_count: the guest clock including cycles charged but not yet settled.
#include "runtime/machine/psx_cycles.h"
// g_debug_current_func_addr and g_debug_last_store_pc: the translated function now running
// and the guest store in progress; copied into diagnostic records only.
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_state.h"
// debug_server_poll (the port calls it once every 1,024 accesses), event_ring_record_aux
// (kinds 9, acknowledge armed, and 10, interrupt raised, with device 28) and the card
// records card_data_writes_arm and card_read_summary_record, through the machine's hooks and
// the port's own (sio_hooks.h).
// Recording only: nothing the port computes depends on them.
#include "runtime/machine/machine_hooks.h"
#include "runtime/platform/psx_types.h"

// The detail the port hands psx_irq_raise with interrupt 7 (it only reaches the device
// trace): which of its paths raised it.
constexpr i32 SIO_IRQ_DETAIL_ACK = 0;          // a device's ACK pulse or a countdown
constexpr i32 SIO_IRQ_DETAIL_CARD_FIXUP = 1;   // the card hand-off fix-up's pulse
