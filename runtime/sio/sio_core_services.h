// What the serial port uses of its neighbours. None of these are defined in this folder:
// the first group belongs to the machine core (interrupt controller, cycle clock, guest
// memory bus, CPU context), the second to the diagnostics subsystem. The port only calls
// them; tests link recording doubles in their place.
#pragma once

#include <cstdint>

// ---- Machine core ---------------------------------------------------------------------

// Sets bit `irq_number` (0-10) of I_STAT and refreshes the CPU's pending-interrupt bit.
// The tag names the raiser for the core's device trace only.
void psx_irq_raise(int irq_number, const char* source_tag);

// The interrupt controller's status (I_STAT) and mask (I_MASK) registers. The port reads
// I_STAT bit 7 to hold back a card acknowledge, and its card fix-up sets I_MASK bit 7 and
// clears I_STAT bit 7 directly before raising interrupt 7.
extern uint32_t i_stat;
extern uint32_t i_mask;

// Current guest cycle count, including cycles charged but not yet settled.
uint64_t psx_get_cycle_count();

// Guest loads through the memory map (no timing charged).
uint32_t psx_read_word(uint32_t guest_address);
uint8_t psx_read_byte(uint32_t guest_address);

// Guest COP0 status register; 1 while a guest exception handler runs.
uint32_t memory_get_sr();
int psx_get_in_exception();

// Address of the translated guest function now running, and of the guest store in
// progress; copied into diagnostic records only.
extern uint32_t g_debug_current_func_addr;
extern uint32_t g_debug_last_store_pc;

// ---- Diagnostics ----------------------------------------------------------------------
// Recording only: nothing the port computes depends on what these do.

// Runs a pending debug-server request; the port calls it once every 1,024 accesses.
void debug_server_poll();
// Appends to the diagnostics event ring. The port uses kind 9 (acknowledge armed) and
// kind 10 (interrupt raised) with device 28.
void event_ring_record_aux(int kind, int device, uint32_t value);
// Remembers the last card data byte the guest read.
void card_data_writes_arm(uint8_t received_byte, int card_state, int data_index, int port);
// Summary of a completed card read (128 data bytes).
void card_read_summary_record(int port, uint8_t command, uint16_t sector, uint8_t checksum,
                              int data_index, const uint8_t* data);
