// The plain-access watch word: one bit per machine-wide condition under which a plain RAM
// load or store may not take its common way (a lockstep record or replay, data-shard
// recording, the RAM store hooks, the bus watch, an overlay flush waiting, the RAM read
// watch, exact event stepping, a running device service), and the rarely changed switches a
// kept block's start asks for besides (precise slicing, the poll proof, the load delay, a
// context's write handlers not the machine's: write_handlers.h, DMA code moving words). The
// loads' and stores' fast paths and the kept start test this one word in place of each flag;
// the flags' writers keep it: the hot ones (replay, exact stepping, device service) through
// their setters' bit, the rest by recomputing the word after they write
// (psx_plain_access_watch_recompute).
#pragma once

#include "runtime/platform/psx_types.h"

extern u32 g_psx_plain_access_watch;

inline constexpr u32 kPlainWatchLockstep = 1u << 0;       // g_ls_mode != 0
inline constexpr u32 kPlainWatchDataShards = 1u << 1;     // g_ds_recording
inline constexpr u32 kPlainWatchStoreHooks = 1u << 2;     // g_ram_store_hooks_active
inline constexpr u32 kPlainWatchBus = 1u << 3;            // psx_bus_watch_holds_stores()
inline constexpr u32 kPlainWatchOverlayFlush = 1u << 4;   // g_overlay_flush_pending_cycles set
inline constexpr u32 kPlainWatchReadWatch = 1u << 5;      // g_ram_read_watch_active
inline constexpr u32 kPlainWatchReplay = 1u << 6;         // g_ls_replay_active
inline constexpr u32 kPlainWatchConservative = 1u << 7;   // g_event_step_conservative
inline constexpr u32 kPlainWatchDeviceService = 1u << 8;  // psx_in_device_service
inline constexpr u32 kPlainWatchPreciseSlice = 1u << 9;   // g_psx_precise_slice != 0
inline constexpr u32 kPlainWatchPollProof = 1u << 10;     // g_psx_poll_proof != 0 (-1: not read yet)
inline constexpr u32 kPlainWatchLoadDelayOff = 1u << 11;  // g_psx_load_delay <= 0 (-1: not read yet)
inline constexpr u32 kPlainWatchWriteHandlers = 1u << 12;  // a context's write handlers not the machine's
inline constexpr u32 kPlainWatchDmaMoves = 1u << 13;       // g_dma_exec_depth > 0 (dma_exec_depth_set)

// The bits of the plain accesses' own conditions (the rest are the kept start's switches).
inline constexpr u32 kPlainWatchAccess = (1u << 9) - 1;
// As the flags start: the poll proof and the load delay not read yet.
inline constexpr u32 kPlainWatchAtStart = kPlainWatchPollProof | kPlainWatchLoadDelayOff;

// What keeps a charge from only growing the open batch (psx_cyc_charge_grows_batch's flags).
inline constexpr u32 kPlainWatchBatch = kPlainWatchReplay | kPlainWatchConservative | kPlainWatchDeviceService;
// What keeps a store from the write handler's plain store (psx_store_plain_mode's flags).
inline constexpr u32 kPlainWatchStoreMode =
    kPlainWatchLockstep | kPlainWatchDataShards | kPlainWatchStoreHooks | kPlainWatchBus | kPlainWatchOverlayFlush;
// What sends a word or half load of RAM to the timed load's slow path.
inline constexpr u32 kPlainWatchLoad = kPlainWatchLockstep | kPlainWatchDataShards;
// The same for a byte load (the read watch sees bytes too).
inline constexpr u32 kPlainWatchLoadByte = kPlainWatchLoad | kPlainWatchReadWatch;
// What a kept block's start needs off: every load of plain RAM takes the timed load's RAM
// path, nothing records, hooks or watches, no overlay flush waits, no slicing, the machine's
// own write handlers, no DMA code moving words.
inline constexpr u32 kPlainWatchKept = kPlainWatchLockstep | kPlainWatchDataShards | kPlainWatchStoreHooks |
                                       kPlainWatchOverlayFlush | kPlainWatchReadWatch | kPlainWatchPreciseSlice |
                                       kPlainWatchPollProof | kPlainWatchLoadDelayOff | kPlainWatchWriteHandlers |
                                       kPlainWatchDmaMoves;

inline void psx_plain_access_watch_keep(u32 bit, bool on)
{
    g_psx_plain_access_watch = on ? (g_psx_plain_access_watch | bit) : (g_psx_plain_access_watch & ~bit);
}

// The word made again from every flag it stands for; every writer of a flag without a
// setter calls it after writing (tests that set a flag directly too).
void psx_plain_access_watch_recompute();
// The word as the flags make it now (what the word must equal).
u32 psx_plain_access_watch_of_flags();
