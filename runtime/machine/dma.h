// DMA controller: seven channels (0 MDEC in, 1 MDEC out, 2 GPU, 3 CD-ROM, 4 SPU, 5 PIO,
// 6 ordering-table clear), the control register DPCR and the interrupt register DICR, at
// 0x1F801080-0x1F8010FF. A transfer starts when the guest writes a channel's CHCR with the
// start bit set. Transfers whose data sources are paced (MDEC in and out, CD-ROM, the GPU
// linked list) move their words as guest time advances; the others move their words at
// once and complete after a modelled delay. Completion clears the start bit and may raise
// interrupt line 3.
//
// Every word DMA writes into guest memory goes through psx_write_word and every word it
// reads through psx_read_word, so its stores run the same code-page bookkeeping as CPU
// stores; meanwhile g_dma_exec_depth is above 0 and the DMA context below tells the hooks
// which channel, address and initiating store are at work.
//
// A guest mistake never stops the machine: an over-long transfer is clamped to the RAM's
// size in words (logged once), addresses wrap within RAM at every step.
#pragma once

#include <cstddef>

#include "runtime/machine/dma_gpu_ll.h"
#include "runtime/platform/psx_types.h"

// ---- Register map ----
inline constexpr u32 kDmaChannels = 7;
inline constexpr u32 kDmaChMdecIn = 0;
inline constexpr u32 kDmaChMdecOut = 1;
inline constexpr u32 kDmaChGpu = 2;
inline constexpr u32 kDmaChCdrom = 3;
inline constexpr u32 kDmaChSpu = 4;
inline constexpr u32 kDmaChPio = 5;
inline constexpr u32 kDmaChOtc = 6;
inline constexpr u32 kDmaRegMadr = 0x0;  // channel n at kDmaBase + 16 * n
inline constexpr u32 kDmaRegBcr = 0x4;
inline constexpr u32 kDmaRegChcr = 0x8;
inline constexpr u32 kDmaDpcrAddress = 0x1F8010F0;
inline constexpr u32 kDmaDicrAddress = 0x1F8010F4;
inline constexpr u32 kDmaDpcrReset = 0x07654321;

// CHCR.
inline constexpr u32 kChcrFromRam = 1u << 0;      // direction: RAM to device
inline constexpr u32 kChcrStepBack = 1u << 1;     // address decreases by 4
inline constexpr u32 kChcrSyncShift = 9;
inline constexpr u32 kChcrSyncMask = 3u << kChcrSyncShift;
inline constexpr u32 kChcrStart = 1u << 24;       // start / busy
inline constexpr u32 kChcrTrigger = 1u << 28;     // start trigger, cleared at start
inline constexpr u32 kSyncBlock = 0;              // BCR[15:0] words
inline constexpr u32 kSyncBlocks = 1;             // BCR[15:0] words x BCR[31:16] blocks
inline constexpr u32 kSyncLinkedList = 2;
// DPCR: bit 4n + 3 enables channel n.
inline constexpr u32 dpcr_enable_bit(u32 n) { return 1u << (4 * n + 3); }
// DICR.
inline constexpr u32 kDicrWritableMask = 0x00FF807F;  // bits 0-6 and 15-23 take written values
inline constexpr u32 kDicrForce = 1u << 15;
inline constexpr u32 kDicrEnableShift = 16;           // per-channel interrupt enable, 16-22
inline constexpr u32 kDicrMasterEnable = 1u << 23;
inline constexpr u32 kDicrFlagShift = 24;             // per-channel completion flag, 24-30
inline constexpr u32 kDicrFlagMask = 0x7F000000;
inline constexpr u32 kDicrMasterFlag = 1u << 31;      // read form only

inline constexpr u32 kDmaRamAddressMask = 0x1FFFFC;   // word addresses wrap within RAM
// The longest transfer a channel moves: the RAM's size in words.
inline constexpr u32 kDmaMaxTransferWords = 0x80000;

// ---- State ----
struct DmaChannelRegs {
    u32 madr;
    u32 bcr;
    u32 chcr;
};
// A transfer paced by guest time (MDEC in and out, CD-ROM).
struct DmaAsyncTransfer {
    u8 active;
    u8 started;
    u32 total;
    u32 remaining;
    u32 credit;         // cycles accumulated and not yet spent on words
    u32 start_address;  // CD-ROM only
};
struct DmaDelayedComplete {
    u8 pending;
    u32 words;
    u32 cycles_left;
};
struct DmaState {
    DmaChannelRegs channels[kDmaChannels];
    u32 dpcr;
    u32 dicr;  // stored form (the read form is dma_get_dicr)
    DmaAsyncTransfer mdec_async[2];
    DmaAsyncTransfer cdrom_async;
    GpuLinkedList gpu_linked_list;
    DmaDelayedComplete delayed_complete[kDmaChannels];
};
extern DmaState g_dma;

// Whether a service's steps move the CD-ROM DMA's words in one go (1, as it starts): while its
// steps look for their nearest event (g_psx_service_steps_scan), the channel gives the cycles
// until its transfer ends or the drive's sector runs out, as moving a word every cycle would
// reach them, rather than the next cycle; 0 gives the next cycle there too, the long way (the
// same results either way). The count (g_dma_cd_paced_scans, psx_cycles.h): scans that gave such a
// span longer than a cycle.
extern i32 g_dma_cd_paced_enabled;
// Whether the CD-ROM DMA moves the words the drive has ready as runs (1, as it starts): taken
// from the drive together, each stored the bus's own way, the plain stores' dirty-RAM marks
// made a page at a time, while nothing records, hooks or watches the stores; 0 moves them a
// word at a time (the same results either way). The count: words moved in runs.
extern i32 g_dma_cd_runs_enabled;
extern u64 g_dma_cd_run_words;
// Within those runs, the disc's words landing on an unmodified page of the game's reference
// text with its own bytes made for the stretch at once (psx_ram_store_text_words): on unless
// 0; the words so made.
extern i32 g_dma_cd_text_spans_enabled;
extern u64 g_dma_cd_text_span_words;

// DMA context (the bus hooks and diagnostics read it).
extern i32 g_dma_exec_depth;    // > 0 while DMA code moves words (kPlainWatchDmaMoves with it)
extern i32 g_dma_cur_ch;        // -1 when no channel is at work
extern u32 g_dma_cur_madr;
extern u32 g_dma_cur_bcr;
extern u32 g_dma_initiator_pc;  // store PC that started the transfer at work
extern u32 s_dma_ch_initiator_pc[kDmaChannels];

// ---- Interface ----
void dma_init();
u32 dma_read(u32 address);
void dma_write(u32 address, u32 value);
// Byte and half-word stores: the value is already shifted into its lane, mask marks it.
void dma_write_masked(u32 address, u32 value, u32 mask);
void dma_advance(u32 cycles);
u32 dma_cycles_to_internal_event();            // 0xFFFFFFFF when nothing is pending
// The row's write_keeps_events: a write to the address or the block count of a channel at
// rest (not started, no completion waiting), or to DPCR changing only enables of channels at
// rest, is only stored, for the start that reads it: it moves no event and nothing the advance
// acts on. Any other register (a start, DICR) or a channel at work: no promise. Asked before
// the write, of the controller as it stands.
bool dma_write_keeps_events(u32 address, u32 width, u32 value);
// Whether the controller gives that promise (1, as it starts; 0: every write may move an
// event, the long way, for tests that compare the two); the writes it was given for.
extern i32 g_dma_setup_writes_keep_events_enabled;
extern u64 g_dma_setup_writes_kept;
// Whether the GPU's list walker is the controller's only work under way (no other paced
// transfer, no completion waiting): its next event is then the walker's next step, and a
// step that is not its last touches no other device's events.
bool dma_walker_alone();
// The cycles to the walker's next event: what dma_cycles_to_internal_event() answers while the
// walker is alone (its next step, or the step its lazy walk plans to).
u32 dma_walker_cycles_to_step();
// The cycles to the walker's next step itself, from where the controller stands (0xFFFFFFFF:
// no walk; 1 when its countdown is 0).
u32 dma_walker_next_step();

// The list walker lazy (1, as it starts): while it is the controller's only work and what the
// GPU makes of its words rests on them alone, its steps are no events of their own. The
// controller's next event is the step that ends the walk, or for a long walk a step some way
// on, where it plans again from there: the headers its steps will read say when each comes.
// Meanwhile the controller's row lags as the others do, and moving it on makes every step it
// passes at its own cycle, so the walk is brought up to the clock wherever something could
// see it or change what it reads: the sync before an access to any device's registers (the
// walker's own, the GPU's among them; the bus's own registers show nothing of it), a store
// into the pages of the words it will read (and the plan made again when the store reaches a
// header it counted on), and whatever brings every device up (a service, a snapshot, an event
// query). 0: every step an event of its own, the long way (the same results, for tests that
// compare the two). The count: steps made while the walk went lazily.
extern i32 g_dma_walker_lazy_enabled;
extern u64 g_dma_walker_lazy_steps;
// Whether the lagged walk's steps read the list as it lies in RAM where a bus read would read
// just that (1, as it starts): no memory row takes DMA addresses, so that every address
// resolves into RAM, word aligned and wrapping at its end, and nothing records or watches the
// reads. 0: each address resolved and each header read through the bus, the long way (the
// same words, for tests that compare the two). The count: steps made with the plain reads.
extern i32 g_dma_walker_plain_reads_enabled;
extern u64 g_dma_walker_plain_read_steps;
// Whether the walk goes lazily now (a plan was made for it): the clock then brings the
// controller's row along with the row of any device whose registers are accessed.
extern u8 g_dma_walker_lazy_on;
inline bool dma_walker_lazy()
{
    return g_dma_walker_lazy_on != 0;
}
// Before a store into RAM offset r on one of the walk's pages (memory.cpp): the walk comes up
// to the clock first, and a store into a header it planned on has it plan again.
void dma_walker_before_store(u32 r);
u32 dma_cycles_to_irq(u32 i_mask);             // 0xFFFFFFFF when bit 3 is masked or none
u32 dma_cycles_to_deliverable_irq(u32 i_mask); // the same, counting DICR-enabled channels only
u32 dma_get_dicr();
u32 dma_get_dpcr();
int dma_cdrom_transfer_active();

// The channel-2 walker operations (the walker's context argument is unused: null).
extern const GpuLinkedListOps gpu_ll_ops;
u32 gpu_ll_resolve_address(void* context, u32 address);
u32 gpu_ll_read_word(void* context, u32 address);
int gpu_ll_begin_node(void* context, u32 node, u32 count);
void gpu_ll_emit_word(void* context, u32 address, u32 word);
const u32* gpu_ll_plain_words(void* context, u32 address, u32 count);
void gpu_ll_emit_words(void* context, u32 address, const u32* words, u32 count);
void gpu_ll_complete(void* context, int abnormal);

// ---- CD read log: which Setloc LBA landed where in RAM ----
inline constexpr u32 kCdDmaLogEntries = 65536;
u32 cd_dma_log_get_total();
// index counts from the first record ever written; an unknown or overwritten record gives
// *out_lba = -1 and leaves the other outputs alone.
void cd_dma_log_get_entry(u32 index, i32* out_lba, u32* out_address, u32* out_length);

// ---- Diagnostics ----
struct DmaTraceEntry {
    u64 seq;
    u32 frame;
    u32 kind;      // 'S' start, 'C' completion, 'W' DICR write
    u32 channel;   // 0xFFFFFFFF for a DICR write
    u32 words;
    u32 reg_address;
    u32 value;
    u32 write_mask;
    u32 madr;
    u32 bcr;
    u32 chcr;
    u32 dpcr;
    u32 dicr_before;
    u32 dicr_after;
    u32 i_stat_before;
    u32 i_stat_after;
    u32 func_addr;
    u32 store_pc;
};
inline constexpr u32 kDmaTraceEntries = 16384;

inline constexpr u32 kCdromHistoryEntries = 8192;
inline constexpr u32 kCdromHistoryWords = 16;
struct CdromDmaHistoryEntry {
    u64 seq;
    u32 frame_start;
    u32 frame_end;
    u32 start_address;
    u32 end_address;
    u32 words;
    u32 words_moved;
    u32 bcr;
    u32 chcr;
    u32 dpcr;
    u32 dicr_start;
    u32 dicr_end;
    u32 i_stat_start;
    u32 i_stat_end;
    u32 func_addr;
    u32 store_pc;
    u8 finished;
    // The drive's sector buffer as the transfer began and ended (lba: the last sector the
    // drive delivered; -1 before any).
    i32 lba;
    i32 sector_size;
    i32 sector_pos_start;
    i32 sector_pos_end;
    u8 mode;
    u8 sector_available_start;
    u8 sector_available_end;
    u32 first_count;
    u32 first_words[kCdromHistoryWords];
    u32 last_count;
    u32 last_words[kCdromHistoryWords];  // ring: the newest is at (last_count - 1) % 16
};

u64 dma_debug_get_trace(const DmaTraceEntry** out_ring);
void dma_debug_clear_trace();
u64 dma_debug_get_cdrom_history(const CdromDmaHistoryEntry** out_ring);
void dma_debug_clear_cdrom_history();
struct DmaDebugState {
    u32 dpcr;
    u32 dicr;
    struct {
        u32 madr, bcr, chcr, active, remaining, cycles;
    } ch[kDmaChannels];
};
void dma_debug_get_state(DmaDebugState* out);

// ---- Snapshot section 12: 249 bytes ----
class SnapshotCodec;
inline constexpr size_t kDmaSnapshotBytes = 249;
bool dma_snapshot_section(SnapshotCodec& io);
size_t dma_snapshot_bytes();
void dma_snapshot_write(u8* out);
// Accepts exactly 249 bytes; any other size is refused and nothing changes.
bool dma_snapshot_read(const u8* data, size_t size);
