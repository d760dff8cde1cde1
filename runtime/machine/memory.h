// The guest address space: the console's memories, the decode of a 32-bit guest address
// into RAM, scratchpad, BIOS ROM, the device registers and the memory rows that libraries
// above the machine map in, and the six
// access functions that translated code, the interpreter, DMA and the rest of the runtime
// reach guest memory through. The bus also holds the memory-control registers, the
// RAM-size register, the cache-control port and the interrupt registers I_STAT/I_MASK.
//
// Unmapped accesses never fail: reads give 0 (all ones in expansion region 1), writes are
// dropped. The bus does not test alignment; word and half-word accesses to RAM, the
// scratchpad and the ROM use the naturally aligned address, so nothing reads or writes
// outside the storage.
#pragma once

#include <cstddef>

#include "runtime/machine/plain_ram.h"
#include "runtime/platform/diag_ring.h"
#include "runtime/platform/psx_types.h"

// ---- Sizes and address map ----
inline constexpr u32 kRamSize = 0x200000;
inline constexpr u32 kScratchpadSize = 0x400;
inline constexpr u32 kBiosRomSize = 0x80000;

inline constexpr u32 kPhysMask = 0x1FFFFFFF;     // KUSEG, KSEG0 and KSEG1 forms alike
inline constexpr u32 kCacheCtrlAddress = 0xFFFE0130;
inline constexpr u32 kScratchpadBase = 0x1F800000;
inline constexpr u32 kIoBase = 0x1F801000;
inline constexpr u32 kIoEnd = 0x1F803FFF;
inline constexpr u32 kBiosRomBase = 0x1FC00000;

// Device register addresses.
inline constexpr u32 kMemCtrlBase = 0x1F801000;   // 16 words
inline constexpr u32 kSioBase = 0x1F801040;       // to 0x1F80105F
inline constexpr u32 kRamSizeReg = 0x1F801060;
inline constexpr u32 kIStatAddress = 0x1F801070;
inline constexpr u32 kIMaskAddress = 0x1F801074;
inline constexpr u32 kDmaBase = 0x1F801080;       // to 0x1F8010FF
inline constexpr u32 kTimersBase = 0x1F801100;    // to 0x1F80112F
inline constexpr u32 kCdromBase = 0x1F801800;     // to 0x1F801803
inline constexpr u32 kGpuGp0 = 0x1F801810;        // write GP0, read GPUREAD
inline constexpr u32 kGpuGp1 = 0x1F801814;        // write GP1, read GPUSTAT
inline constexpr u32 kMdecCommand = 0x1F801820;
inline constexpr u32 kMdecControl = 0x1F801824;
inline constexpr u32 kSpuBase = 0x1F801C00;       // to 0x1F801FFF

// Register layouts.
inline constexpr u32 kSrIsolateCache = 1u << 16;  // COP0 SR: stores go nowhere
inline constexpr u32 kIrqLineMask = 0x7FF;        // I_STAT / I_MASK bits 0-10
inline constexpr u32 kIrqVblankBit = 1u << 0;
inline constexpr u32 kIrqSioBit = 1u << 7;

// ---- Storage (static, whole run) ----
struct PsxMemory {
    alignas(4096) u8 ram[kRamSize];
    alignas(64) u8 scratchpad[kScratchpadSize];
    alignas(64) u8 bios_rom[kBiosRomSize];
};
extern PsxMemory g_psx_memory;

// What the SR pointer points at while no CPU's SR is set: an SR of 0 (the cache not isolated),
// so that the stores' isolation test reads it without a test for null.
inline u32 g_psx_no_sr = 0;

struct PsxBusRegisters {
    u32 mem_ctrl[16];  // stored as written; no effect on timing here
    u32 ram_size_reg;
    u32 i_stat;        // interrupt status, bits 0-10
    u32 i_mask;        // interrupt mask, always stored masked to 0x7FF
    u32 cache_ctrl;    // word accesses only
    u32* sr_ptr = &g_psx_no_sr;  // guest COP0 SR inside the CPUState; g_psx_no_sr until set
};
extern PsxBusRegisters g_psx_bus;

// Activity counters the idle detection compares between checks.
extern u64 g_mmio_access_count;  // every I/O access
extern u64 g_guest_store_count;  // every store through a public store function
extern u64 g_vblank_ack_count;   // acknowledges of I_STAT bit 0

// The diagnostics' bus watches. While g_ram_read_watch_active is nonzero a RAM word load
// calls the machine hooks' debug_server_trace_ram_read_watch. g_ram_store_hooks_active is
// nonzero while any diagnostic store hook is armed (the write-check trace, the parity trace
// or a card-data watch): the bus calls debug_server_trace_write_check,
// parity_trace_note_write and card_data_writes_check only then. The diagnostics raise it
// when they arm one of them and lower it when none is left.
extern i32 g_ram_read_watch_active;
extern i32 g_ram_store_hooks_active;

// ---- Public access functions (the bus handlers of CPUState) ----
u32 psx_read_word(u32 address);
u32 psx_read_half(u32 address);   // value in the low 16 bits
u32 psx_read_byte(u32 address);   // value in the low 8 bits
void psx_write_word(u32 address, u32 value);
void psx_write_half(u32 address, u32 value);  // low 16 bits used
void psx_write_byte(u32 address, u32 value);  // low 8 bits used
// 1 when a word read of I_STAT or I_MASK through the readers above does only its quiet sync,
// counts one I/O access and answers the register: nothing records or traces reads and the
// serial port has nothing to do on an I_STAT read. It stays so until one of those moves
// (a recorder or trace switched on, an access to the serial port, a device service).
int psx_bus_interrupt_reads_plain();
// The readers above for an address whose load reaches the I/O area (bit 30 clear, its
// physical address in kIoBase..kIoEnd), without their decode: the same read, step for step.
u32 psx_read_io_word(u32 address);
u32 psx_read_io_half(u32 address);
u32 psx_read_io_byte(u32 address);
// The same while nothing records reads (g_ls_mode and g_ds_recording both 0, as the caller
// found the plain-access watch's kPlainWatchLoad bits clear): the read without that test.
u32 psx_read_io_word_unrecorded(u32 address);
u32 psx_read_io_half_unrecorded(u32 address);
u32 psx_read_io_byte_unrecorded(u32 address);
// Same as the readers above, step for step.
u32 psx_guest_read_word(u32 address);
u32 psx_guest_read_half(u32 address);
u32 psx_guest_read_byte(u32 address);

// ---- Set-up and access to the storage ----
// Clears the memories and registers, resets code-page bookkeeping and loads the BIOS
// image; a missing or short file ends the process with status 1.
void memory_init(const char* bios_path);
void memory_set_sr_ptr(u32* sr);
// The word stores the game must not see once it has started, by the pc that makes them: the
// BIOS's to the first 16 bytes of RAM, the stores of word 0, and the BIOS's that would set a
// memory-card event's status back from ready to busy. The run layer tells them at start-up
// (runtime/core/known_addresses.h); until then none is guarded. An odd pc names none.
struct MemoryGuardedStores {
    u32 boot_scratch_pc;
    const u32* word0_pcs;
    u32 word0_count;
    u32 card_event_pc;
};
void memory_set_guarded_stores(const MemoryGuardedStores& stores);
u32 memory_get_sr();  // 0 while no SR pointer is set
u8* memory_get_ram_ptr();
u8* memory_get_scratchpad_ptr();
u32 memory_get_bios_checksum();  // 32-bit word sum of the loaded image
void memory_clear_low_boot_scratch();  // zeroes RAM bytes 0-15

// ---- Memory rows: memory that a library above the machine owns and maps in ----
// An access that reaches none of RAM, the scratchpad, the BIOS ROM and the I/O area is asked
// of these rows, in the order they were added, before expansion region 1 and the unmapped
// rest. A row answers an access when the access, its address masked by `address_mask`,
// lies wholly in [base, base + size); the owner grows `size` as it hands its bytes out, so a
// row of size 0 answers nothing. A row marked `dma` is also where a DMA address can resolve
// (memory_dma_resolve_address). No row is in a snapshot: the owner keeps its bytes.
struct MemoryRow {
    u32 address_mask;
    u32 base;
    u32 size;
    u8* bytes;
    bool dma;
};
inline constexpr int kMemoryRowLimit = 4;
// Adds a row and answers its index, or -1 when the table is full.
int memory_row_add(const MemoryRow& row);
void memory_row_set_size(int row, u32 size);
// Drops every row (for tests that build their own).
void memory_rows_clear();
// 1 while a row marked dma answers any address (its size not 0).
int memory_dma_rows_in_use();
// Maps a DMA address, word aligned, into a row marked dma that holds its word, as the bus
// reads it there; else into RAM.
u32 memory_dma_resolve_address(u32 address);

// I_MASK write with the serial port's bit-7 hold (value and mask already in their lanes;
// width in bits).
void interrupt_write_mask_masked(u32 value, u32 mask, u32 width_bits);

// ---- I_MASK write trace (debug server) ----
struct ImaskTraceEntry {
    u32 old_mask;
    u32 new_mask;
    u32 func_addr;   // g_debug_current_func_addr
    u32 store_pc;    // g_debug_last_store_pc
    u8 width_bits;   // 32, 16 or 8
    u8 bit7_set;
    u8 bit7_cleared;
    u8 in_exception;
};
inline constexpr int kImaskTraceEntries = 4096;
u32 memory_get_imask_bit7_set_count();
u32 memory_get_imask_bit7_clear_count();
// Either out-pointer may be null; returns the ring.
const ImaskTraceEntry* memory_get_imask_trace(i32* out_index, i32* out_count);

// ---- Watched word: every word store to one RAM word, recorded for the diagnostics ----
// The run layer tells which at start-up (runtime/core/known_addresses.h); until then none is.
inline constexpr u32 kNoWatchedWord = 0xFFFFFFFF;  // no RAM offset is this
extern u32 g_memory_watched_word;  // its RAM offset, or kNoWatchedWord
void memory_set_watched_word(u32 ram_offset);
// Whether the memory-card event guard is on (PSX_KRAV_CARD_EVCB_PROTECT): a word store of the
// card's busy value into an event's status may be taken back.
bool memory_card_event_guard_on();
struct D44RingEntry {
    u64 seq;
    u32 value;
    u32 previous;
    u32 store_pc;
    u32 dma_exec_depth;
    u32 dma_ch;
    u32 dma_madr;
    u32 dma_bcr;
    u32 frame;
};
inline constexpr int kD44RingEntries = 32;
// Entry s in slot s mod 32; the ring's sequence counts the stores.
extern DiagRing<D44RingEntry, kD44RingEntries> g_d44_ring;

// ---- Snapshot sections 2 (RAM) and 3 (scratchpad) ----
// A load accepts only the exact size; any other is refused and nothing changes.
class SnapshotCodec;
bool memory_ram_snapshot_section(SnapshotCodec& io);
bool memory_scratchpad_snapshot_section(SnapshotCodec& io);
