#include "runtime/machine/dma.h"
#include "runtime/machine/psx_cycles.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/data_shards_bus.h"
#include "runtime/machine/dma_diag.h"
#include "runtime/machine/dma_gpu_ll_steps.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/lockstep.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/memory_plain_store.h"
#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/snapshot_codec.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/machine/host_shares.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"

DmaState g_dma = {};
i32 g_dma_exec_depth = 0;
i32 g_dma_cur_ch = -1;
u32 g_dma_cur_madr = 0;
u32 g_dma_cur_bcr = 0;
u32 g_dma_initiator_pc = 0;
u32 s_dma_ch_initiator_pc[kDmaChannels] = {};

i32 g_dma_cd_paced_enabled = 1;
i32 g_dma_cd_runs_enabled = 1;
u64 g_dma_cd_run_words = 0;
i32 g_dma_cd_text_spans_enabled = 1;
u64 g_dma_cd_text_span_words = 0;
i32 g_dma_walker_lazy_enabled = 1;
u64 g_dma_walker_lazy_steps = 0;
i32 g_dma_walker_plain_reads_enabled = 1;
u64 g_dma_walker_plain_read_steps = 0;
u8 g_dma_walker_lazy_on = 0;

const GpuLinkedListOps gpu_ll_ops = {gpu_ll_resolve_address, gpu_ll_read_word,  gpu_ll_begin_node, gpu_ll_emit_word,
                                     gpu_ll_complete,        gpu_ll_plain_words, gpu_ll_emit_words};

namespace {

constexpr u32 kChcrCompleteMask = 0xEEFFFFFF;  // clears start and trigger
constexpr u32 kNoEvent = 0xFFFFFFFF;
constexpr u32 kSpuCyclesPerWord = 48;
constexpr u32 kMdecOutCyclesPerWord = 14;
// The most transfer credit a snapshot may hold: far above what pacing leaves over (less
// than one output word's cycles), far below a stall.
constexpr u32 kMaxLoadedCredit = 0x10000;
constexpr u32 kCaptureBelow = 0x1C0000;  // CD-ROM blocks below this are shown to overlay capture
constexpr u32 kDmaBlockEnd = kDmaBase + 16 * kDmaChannels;

// Event-ring vocabulary of the controller.
constexpr int kEvStart = 5;
constexpr int kEvComplete = 6;
constexpr int kEvSyncDone = 8;
constexpr int kEvWords = 9;
constexpr int kEvCompleteAux = 10;
constexpr u16 kAudioTraceToSpu = 8;
constexpr u16 kAudioTraceFromSpu = 11;

// The DMA code's nesting, its bit in the plain-access word kept with it (a kept block's start
// asks the word, not the count): one level deeper on the way in, the level before it put
// back on the way out. The commonest ways (0 to 1 and back) set the bit as they go; any
// other nesting has the bit made from the count, out of line.
[[gnu::noinline]] void exec_depth_bit_from_count()
{
    psx_plain_access_watch_keep(kPlainWatchDmaMoves, g_dma_exec_depth > 0);
}

i32 exec_depth_enter()
{
    const i32 saved = g_dma_exec_depth;
    g_dma_exec_depth = saved + 1;
    g_psx_plain_access_watch |= kPlainWatchDmaMoves;
    if (saved < 0) [[unlikely]]
        exec_depth_bit_from_count();
    return saved;
}

void exec_depth_leave(i32 saved)
{
    g_dma_exec_depth = saved;
    g_psx_plain_access_watch &= ~kPlainWatchDmaMoves;
    if (saved > 0) [[unlikely]]
        exec_depth_bit_from_count();
}


inline u32 sync_mode(u32 chcr)
{
    return (chcr & kChcrSyncMask) >> kChcrSyncShift;
}

inline bool channel_enabled(u32 n)
{
    return (g_dma.dpcr & dpcr_enable_bit(n)) != 0;
}

inline u32 step_of(u32 chcr)
{
    return (chcr & kChcrStepBack) ? 0u - 4u : 4u;
}

inline u32 advance_address(u32 a, u32 step)
{
    return (a + step) & kDmaRamAddressMask;
}

// `count` words from RAM address `a` up as they lie, when a bus read of each would read just
// that (no recording, replay or read watch, and no wrap past the end of RAM); else null.
const u32* plain_ram_words(u32 a, u32 count)
{
    const u32 off = static_cast<u32>(g_ls_mode) | g_ds_recording | static_cast<u32>(g_ram_read_watch_active) |
                    psx_plain_ram_miss(a, 3);
    if (off != 0 || a + 4 * u64{count} > kRamSize)
        return nullptr;
    return reinterpret_cast<const u32*>(g_psx_memory.ram + a);
}

// ---- The lazy walk ----

// Steps a plan looks ahead: a long ordering table's walk is planned again a few times (at
// most at the service horizon's distance, a plan's steps take about as long), each plan
// marking the pages of the words its steps read.
constexpr u32 kLazyPlanSteps = 1024;
constexpr u32 kRamWords = kRamSize / 4;

struct LazyWalk {
    bool stale = false;    // the plan no longer holds; made again at the next ask
    bool through = false;  // the walk went lazily: the controller's advances make every step they pass
    u32 left = 0;          // cycles from where the controller stands to the planned step
    u32 header_count = 0;  // entries in header_words
    // The words of s_planned_headers the plan set bits in (each step reads one header at most,
    // so a plan's steps fill this at most): a header next to the one before (the commonest
    // case: a list's nodes lie one after another) names no new word.
    u32 header_words[kLazyPlanSteps];
};
LazyWalk s_lazy;
// The plan's headers, one bit per word of RAM, for the stores into the walk's pages to ask.
// Only the plan in hand sets bits here, so forgetting it clears whole words.
u32 s_planned_headers[kRamWords / 32];

inline bool planned_header(u32 word)
{
    return ((s_planned_headers[word >> 5] >> (word & 31)) & 1) != 0;
}

void forget_planned_headers()
{
    for (u32 i = 0; i < s_lazy.header_count; ++i)
        s_planned_headers[s_lazy.header_words[i]] = 0;
    s_lazy.header_count = 0;
}

// The walk no longer goes lazily (the walker is not alone, or may not): its steps are events
// again, and the stores into its pages take their own way.
void lazy_off()
{
    if (!dma_walker_lazy() && s_lazy.header_count == 0)
        return;
    forget_planned_headers();
    g_dma_walker_lazy_on = 0;
    s_lazy.stale = false;
    static constexpr u32 kNoPages[kPageBitmapWords] = {};
    code_pages_set_walk_pages(kNoPages);
}

// The walk ended, was cut off or replaced: nothing of its lazy way is left.
void lazy_walk_ended()
{
    lazy_off();
    s_lazy.through = false;
}

// A plan: where the walk's next steps go, its pages (of every word its steps read) marked for
// the stores, its headers noted. Only while no memory row takes DMA addresses: every address the
// steps read then resolves into RAM (word aligned, wrapping at its end), where a store passes
// the pages, and reads there as the bus reads it (nothing records or watches the walk's reads
// while it goes lazily).
bool make_plan()
{
    forget_planned_headers();
    if (memory_dma_rows_in_use() != 0) {
        lazy_off();
        return false;
    }
    // A list's nodes and their words mostly lie in the page the one before marked: the last
    // page marked is kept, and only a change of page marks one.
    u32 pages[kPageBitmapWords] = {};
    u32 marked = kPageCount;  // no page yet
    const auto mark = [&pages, &marked](u32 page) {
        page &= kPageCount - 1;
        pages[page >> 5] |= 1u << (page & 31);
        marked = page;
    };
    u32 last_word = kRamWords / 32;  // no word of s_planned_headers yet
    const auto header = [&mark, &marked, &last_word](u32 address) {
        if ((address >> kPageShift) != marked)
            mark(address >> kPageShift);
        const u32 w = address >> 2;
        if ((w >> 5) != last_word) {
            // Never with the plan's steps bounded as they are; a bit left unnamed would outlive
            // the plan, so there is no plan instead.
            if (s_lazy.header_count >= kLazyPlanSteps)
                return false;
            last_word = w >> 5;
            s_lazy.header_words[s_lazy.header_count++] = last_word;
        }
        s_planned_headers[w >> 5] |= 1u << (w & 31);
        return true;
    };
    const auto words = [&mark, &marked](u32 first, u32 count) {
        // The run wraps at the end of RAM, as the walker's resolved addresses do.
        const u32 last = first + 4 * count - (count != 0 ? 4 : 0);
        const u32 lo = first >> kPageShift, hi = last >> kPageShift;
        if (lo == hi && lo == marked)
            return true;
        for (u32 page = lo; page <= hi; ++page)
            mark(page);
        return true;
    };
    const auto resolve = [](u32 address) { return address & kDmaRamAddressMask; };
    const auto read = [](u32 address) {
        u32 v;
        std::memcpy(&v, g_psx_memory.ram + address, sizeof v);
        return v;
    };
    GpuLlPlan plan{};
    if (!dma_gpu_ll_plan_with(g_dma.gpu_linked_list, kLazyPlanSteps, resolve, read, header, words, &plan)) {
        lazy_off();
        return false;
    }
    code_pages_set_walk_pages(pages);
    g_dma_walker_lazy_on = 1;
    s_lazy.through = true;
    s_lazy.stale = false;
    s_lazy.left = plan.cycles;
    return true;
}

// Whether the walk may go lazily: its steps' reads are plain (nothing records, replays or
// watches them), no exact stepping, no skip made from the event counts (the idle skipper's,
// the precise slices'), no memory-card exchange (whose progress is noted at the services
// and holds the vertical blank for a while after it: its notes stay where the steps'
// services put them), and what is made of its words rests on them alone (the GPU's answer).
// (The text translation's look at each upload into VRAM reads VRAM alone: it finds the same
// at a step made later.)
bool lazy_allowed()
{
    if (g_dma_walker_lazy_enabled == 0 ||
        (static_cast<u32>(g_event_step_conservative | g_ls_replay_active | g_ls_mode | g_ram_read_watch_active |
                          g_psx_precise_slice) |
         g_ds_recording) != 0)
        return false;
    if (g_idle_skip_enabled > 0 || (g_idle_skip_enabled < 0 && psx_idle_skip_is_enabled() != 0))
        return false;
    return g_device_ports.sio_card_protocol_active() == 0 && g_device_ports.gpu_list_words_read_host_state() == 0;
}

// Asked for the controller's next event with the walker alone: whether the walk goes lazily,
// its plan made (again) where none holds. The controller stands where its steps are current
// at every ask (a service's or a sync's scan), so a plan starts from the walk as it is.
bool walk_goes_lazily()
{
    if (!lazy_allowed()) {
        lazy_off();
        return false;
    }
    return (dma_walker_lazy() && !s_lazy.stale) || make_plan();
}

inline u32 sat_add(u32 a, u32 b)
{
    u32 s = a + b;
    return s < a ? 0xFFFFFFFF : s;
}

bool master_flag(u32 dicr)
{
    return (dicr & kDicrForce) != 0 || ((dicr & kDicrMasterEnable) != 0 && (dicr & kDicrFlagMask) != 0);
}

u32 dicr_read_form(u32 dicr)
{
    return (dicr & ~kDicrMasterFlag) | (master_flag(dicr) ? kDicrMasterFlag : 0);
}

// Sets channel n's completion flag when its interrupt is enabled; the line is raised when
// the master flag goes from 0 to 1.
void flag_completion(u32 n)
{
    u32 old = g_dma.dicr;
    if (!(old & kDicrMasterEnable) || !(old & (1u << (kDicrEnableShift + n))))
        return;
    g_dma.dicr = old | (1u << (kDicrFlagShift + n));
    if (!(old & kDicrFlagMask) && !(old & kDicrForce))
        psx_irq_raise(kIrqLineDma, static_cast<i32>((g_dma.dicr >> kDicrFlagShift) & 0x7F));
}

void complete_transfer(u32 n)
{
    u32 dicr_before = dicr_read_form(g_dma.dicr);
    u32 istat_before = i_stat;
    DmaChannelRegs& c = g_dma.channels[n];
    c.chcr &= kChcrCompleteMask;
    flag_completion(n);
    dma_diag_trace('C', n, 0, 0, 0, 0, dicr_before, istat_before);
    g_machine_hooks.event_ring_record_aux(kEvComplete, static_cast<int>(n), c.chcr);
    g_machine_hooks.event_ring_record_aux(kEvCompleteAux, static_cast<int>(n + 1), c.chcr);
}

void schedule_completion(u32 n, u32 words, u32 cycles)
{
    g_dma.delayed_complete[n] = DmaDelayedComplete{1, words, cycles};
}

// ---- Transfer length ----

u32 transfer_length(u32 n, u32 bcr, u32 chcr)
{
    u32 bs = bcr & 0xFFFF;
    u32 ba = bcr >> 16;
    if (sync_mode(chcr) == kSyncBlocks) {
        if (n == kDmaChGpu)
            return bs * ba;  // a zero in either field moves nothing
        return (bs ? bs : 0x10000) * (ba ? ba : 1);
    }
    if (n == kDmaChCdrom && bs == 0)
        return g_device_ports.cdrom_dma_sector_word_count();
    return bs ? bs : 0x10000;
}

// ---- DMA context ----

void set_context(u32 n, u32 madr)
{
    g_dma_cur_ch = static_cast<i32>(n);
    g_dma_cur_madr = madr;
    g_dma_cur_bcr = g_dma.channels[n].bcr;
    g_dma_initiator_pc = s_dma_ch_initiator_pc[n];
}

// ---- Channel work at start ----

void start_mdec(u32 n, u32 words, u32 a)
{
    DmaAsyncTransfer& r = g_dma.mdec_async[n];
    if (r.active)
        return;
    r = DmaAsyncTransfer{1, 0, words, words, 0, 0};
    if (n == kDmaChMdecIn)
        g_device_ports.mdec_debug_dma_in_start(a);
    else
        g_device_ports.mdec_debug_dma_out_start(a);
    r.started = 1;
}

void start_gpu(u32 words, u32 a)
{
    // The words it hands the GPU count with the GPU, as one span.
    const HostShareScope share(HostShare::gpu);
    DmaChannelRegs& c = g_dma.channels[kDmaChGpu];
    u32 mode = sync_mode(c.chcr);
    u32 step = step_of(c.chcr);
    if (c.chcr & kChcrFromRam) {
        if (mode == kSyncLinkedList) {
            if (g_dma.gpu_linked_list.active)
                return;
            u32 start = memory_dma_resolve_address(c.madr);
            lazy_walk_ended();
            g_device_ports.gpu_ws_begin_linked_list();
            g_device_ports.gpu_ws_prepass_linked_list(start);
            dma_gpu_ll_start(&g_dma.gpu_linked_list, start, kGpuLlNodeLimit);
            g_machine_hooks.event_ring_record_aux(kEvSyncDone, kDmaChGpu, c.chcr);
            return;
        }
        if (words == 0) {
            c.madr = a;
            complete_transfer(kDmaChGpu);
            return;
        }
        const u32* plain = g_gpu_word_spans_enabled != 0 && step == 4 ? plain_ram_words(a, words) : nullptr;
        if (plain != nullptr) {
            g_device_ports.gpu_write_gp0_words(a, plain, words);
            g_gpu_word_span_words += words;
            g_dma_cur_madr = a + 4 * (words - 1);
            a = advance_address(a + 4 * (words - 1), step);
        } else {
            for (u32 i = 0; i < words; ++i) {
                g_dma_cur_madr = a;
                u32 w = psx_read_word(a);
                g_device_ports.gpu_set_gp0_source(static_cast<i32>(a));
                g_device_ports.gpu_write_gp0(w);
                a = advance_address(a, step);
            }
        }
        c.madr = a;
        g_machine_hooks.event_ring_record_aux(kEvSyncDone, kDmaChGpu, c.chcr);
        schedule_completion(kDmaChGpu, words, words);
        return;
    }
    if (mode != kSyncBlocks || words == 0) {
        complete_transfer(kDmaChGpu);
        return;
    }
    for (u32 i = 0; i < words; ++i) {
        g_dma_cur_madr = a;
        psx_write_word(a, g_device_ports.gpu_read_gpuread());
        a = advance_address(a, step);
    }
    c.madr = a;
    schedule_completion(kDmaChGpu, words, words);
}

void start_cdrom(u32 words, u32 a)
{
    DmaChannelRegs& c = g_dma.channels[kDmaChCdrom];
    if (c.chcr & kChcrFromRam) {
        // The drive takes nothing: the request is dropped without a completion.
        c.chcr &= ~(kChcrStart | kChcrTrigger);
        return;
    }
    DmaAsyncTransfer& r = g_dma.cdrom_async;
    if (r.active)
        return;
    r = DmaAsyncTransfer{1, 1, words, words, 0, a};
    dma_diag_cdrom_open(words, a);
    if (words == 0) {
        dma_diag_cdrom_close(a, true);
        r = DmaAsyncTransfer{};
        complete_transfer(kDmaChCdrom);
    }
}

void start_spu(u32 words, u32 a)
{
    DmaChannelRegs& c = g_dma.channels[kDmaChSpu];
    u32 step = step_of(c.chcr);
    u32 trace_address = c.madr & kDmaRamAddressMask;
    if (c.chcr & kChcrFromRam) {
        for (u32 i = 0; i < words; ++i) {
            g_dma_cur_madr = a;
            g_device_ports.spu_dma_write(psx_read_word(a));
            a = advance_address(a, step);
        }
        g_machine_hooks.audio_trace_event(kAudioTraceToSpu, static_cast<i32>(words), trace_address);
    } else {
        for (u32 i = 0; i < words; ++i) {
            g_dma_cur_madr = a;
            psx_write_word(a, g_device_ports.spu_dma_read());
            a = advance_address(a, step);
        }
        g_machine_hooks.audio_trace_event(kAudioTraceFromSpu, static_cast<i32>(words), trace_address);
    }
    c.madr = a;
    g_machine_hooks.event_ring_record_aux(kEvSyncDone, kDmaChSpu, c.chcr);
    u64 cycles = static_cast<u64>(kSpuCyclesPerWord) * words;
    schedule_completion(kDmaChSpu, words, cycles > 0xFFFFFFFF ? 0xFFFFFFFF : static_cast<u32>(cycles));
}

void start_pio(u32 words, u32 a)
{
    DmaChannelRegs& c = g_dma.channels[kDmaChPio];
    u32 step = step_of(c.chcr);
    for (u32 i = 0; i < words; ++i) {
        g_dma_cur_madr = a;
        if (c.chcr & kChcrFromRam)
            (void)psx_read_word(a);
        else
            psx_write_word(a, 0);
        a = advance_address(a, step);
    }
    c.madr = a;
    complete_transfer(kDmaChPio);
}

// Ordering-table clear: from MADR downwards, each word links to the one below it; the last
// holds the end marker. MADR stays.
void start_otc(u32 a)
{
    const DmaChannelRegs& c = g_dma.channels[kDmaChOtc];
    u32 bs = c.bcr & 0xFFFF;
    u32 length = bs ? bs : 0x10000;
    for (u32 i = 0; i < length; ++i) {
        u32 at = (a - 4 * i) & kDmaRamAddressMask;
        g_dma_cur_madr = at;
        u32 link = i + 1 == length ? kGpuLlEndMarker : (a - 4 * (i + 1)) & 0xFFFFFF;
        psx_write_word(at, link);
    }
    complete_transfer(kDmaChOtc);
}

void try_execute(u32 n)
{
    DmaChannelRegs& c = g_dma.channels[n];
    if (!(c.chcr & kChcrStart) || !channel_enabled(n))
        return;
    c.chcr &= ~kChcrTrigger;
    u32 words = transfer_length(n, c.bcr, c.chcr);
    dma_diag_trace('S', n, words, 0, c.chcr, 0xFFFFFFFF, dicr_read_form(g_dma.dicr), i_stat);
    g_machine_hooks.event_ring_record_aux(kEvStart, static_cast<int>(n), c.chcr);
    g_machine_hooks.event_ring_record_aux(kEvWords, static_cast<int>(n + 1), words);

    bool checked = sync_mode(c.chcr) == kSyncBlocks || (n == kDmaChCdrom && (c.bcr & 0xFFFF) == 0);
    if (checked && words > kDmaMaxTransferWords) {
        // More words than RAM holds: a guest mistake. Moving them would only wrap over the
        // same RAM again, so the transfer is cut to one pass over RAM.
        PSX_LOG_ERROR_ONCE("DMA ch%u insane transfer length 0x%X words (MADR=0x%08X BCR=0x%08X CHCR=0x%08X); "
                           "clamped to 0x%X words",
                           n, words, c.madr, c.bcr, c.chcr, kDmaMaxTransferWords);
        words = kDmaMaxTransferWords;
    }

    s_dma_ch_initiator_pc[n] = g_debug_last_store_pc;
    set_context(n, c.madr);
    const i32 saved_depth = exec_depth_enter();
    u32 a = c.madr & kDmaRamAddressMask;
    switch (n) {
    case kDmaChMdecIn:
    case kDmaChMdecOut:
        start_mdec(n, words, a);
        break;
    case kDmaChGpu:
        start_gpu(words, a);
        break;
    case kDmaChCdrom:
        start_cdrom(words, a);
        break;
    case kDmaChSpu:
        start_spu(words, a);
        break;
    case kDmaChPio:
        start_pio(words, a);
        break;
    default:
        start_otc(a);
        break;
    }
    exec_depth_leave(saved_depth);
    g_dma_cur_ch = -1;
}

void cancel_async_transfer(u32 n)
{
    switch (n) {
    case kDmaChMdecIn:
    case kDmaChMdecOut:
        g_dma.mdec_async[n] = DmaAsyncTransfer{};
        break;
    case kDmaChCdrom:
        dma_diag_cdrom_close(g_dma.channels[kDmaChCdrom].madr & kDmaRamAddressMask, false);
        g_dma.cdrom_async = DmaAsyncTransfer{};
        break;
    case kDmaChGpu:
        if (g_dma.gpu_linked_list.active) {
            g_device_ports.gpu_ws_end_linked_list();
            dma_gpu_ll_cancel(&g_dma.gpu_linked_list);
            lazy_walk_ended();
        }
        break;
    default:
        break;
    }
    g_dma.delayed_complete[n] = DmaDelayedComplete{};
}

// ---- Pacing ----

void finish_async(u32 n, DmaAsyncTransfer& r)
{
    r = DmaAsyncTransfer{};
    g_dma.delayed_complete[n] = DmaDelayedComplete{};
    complete_transfer(n);
}

void pace_mdec(u32 n, u32 cycles)
{
    DmaAsyncTransfer& r = g_dma.mdec_async[n];
    DmaChannelRegs& c = g_dma.channels[n];
    if (!(c.chcr & kChcrStart) || !channel_enabled(n))
        return;
    u32 a = c.madr & kDmaRamAddressMask;
    bool wrong_direction = n == kDmaChMdecIn ? !(c.chcr & kChcrFromRam) : (c.chcr & kChcrFromRam) != 0;
    if (wrong_direction) {
        if (n == kDmaChMdecIn)
            g_device_ports.mdec_debug_dma_in_end(a, r.total);
        else
            g_device_ports.mdec_debug_dma_out_end(a, r.total);
        finish_async(n, r);
        return;
    }
    bool ready = n == kDmaChMdecIn ? g_device_ports.mdec_dma_write_ready() : g_device_ports.mdec_dma_read_ready();
    if (!ready)
        return;
    r.credit = sat_add(r.credit, cycles);
    u32 per_word = n == kDmaChMdecIn ? 1 : kMdecOutCyclesPerWord;
    if (r.credit < per_word)
        return;
    u32 allowance = r.credit / per_word;
    u32 step = step_of(c.chcr);
    u32 moved = 0;
    set_context(n, a);
    if (n == kDmaChMdecIn) {
        if (step == 4) {
            while (moved < allowance && r.remaining > 0 && g_device_ports.mdec_dma_write_ready()) {
                u32 to_ram_end = (kRamSize - a) / 4;
                u32 chunk = std::min({r.remaining, allowance - moved, to_ram_end});
                const u32* words = reinterpret_cast<const u32*>(memory_get_ram_ptr() + a);
                u32 took = std::min(g_device_ports.mdec_dma_write_words(words, chunk), chunk);
                if (took == 0)
                    break;
                moved += took;
                r.remaining -= took;
                a = advance_address(a, 4 * took);
            }
        } else {
            while (moved < allowance && r.remaining > 0 && g_device_ports.mdec_dma_write_ready()) {
                g_dma_cur_madr = a;
                g_device_ports.mdec_dma_write_word(psx_read_word(a));
                ++moved;
                --r.remaining;
                a = advance_address(a, step);
            }
        }
    } else {
        while (moved < allowance && r.remaining > 0 && g_device_ports.mdec_dma_read_ready()) {
            g_dma_cur_madr = a;
            psx_write_word(a, g_device_ports.mdec_dma_read_word());
            ++moved;
            --r.remaining;
            a = advance_address(a, step);
        }
    }
    if (moved > 0) {
        r.credit -= moved * per_word;
        c.madr = a;
    }
    if (r.remaining == 0) {
        if (n == kDmaChMdecIn)
            g_device_ports.mdec_debug_dma_in_end(a, r.total);
        else
            g_device_ports.mdec_debug_dma_out_end(a, r.total);
        finish_async(n, r);
    }
}

// Whether nothing but the words' own bookkeeping sees the CD-ROM words land one at a time: no
// store is recorded, replayed, hooked or watched and no overlay flush waits (the way each
// store takes is asked again as it is made).
inline bool cd_runs_unseen()
{
    return (g_psx_plain_access_watch & (kPlainWatchStoreMode | kPlainWatchReplay)) == 0;
}

// Moves up to `most` of the drive's words to RAM from `a` up as the word loop of pace_cdrom
// moves them (its ready check holds for every word the drive hands over here). Each store
// takes the bus's own way: the plain ones (a page without bookkeeping, no word of the card's
// busy value) as one copy per stretch of a page. The dirty marks of the words: above the
// kernel's area together at the end, as no store there reads what they change (the kernel's
// stores read its dirty pages and drop its verdicts); else each stretch's before the next
// store. Nothing else sees the words land in between. Returns the words moved (0: the drive
// handed none, the loop's own way is taken).
u32 cd_run(u32 a, u32 most)
{
    constexpr u32 kRunWords = 1024;
    u32 words[kRunWords];
    most = std::min({most, kRunWords, (kRamSize - a) / 4});
    const u32 n = g_device_ports.cdrom_dma_read_words(words, most);
    const bool marks_at_end = a > kKernelAreaEnd;
    u32 i = 0;
    while (i < n) {
        const u32 at = a + 4 * i;
        if (psx_store_plain_mode() && !code_pages_store_needs_work(at)) [[likely]] {
            const u32 page_left = ((at | ((1u << kPageShift) - 1)) + 1 - at) / 4;
            const u32 k = std::min(n - i, page_left);
            u32 j = 0;
            while (j < k && words[i + j] != kCardEventBusy)
                ++j;
            if (j != 0) {
                std::memcpy(g_psx_memory.ram + at, words + i, 4 * size_t{j});
                g_guest_store_count += j;
                if (!marks_at_end)
                    dirty_ram_mark_executable_words(at, j);
                i += j;
                continue;
            }
        } else if (g_dma_cd_text_spans_enabled != 0 && psx_store_plain_mode()) {
            // The disc's words onto unchanged game text: the whole store would make each as its
            // bytes alone.
            const u32 page_left = ((at | ((1u << kPageShift) - 1)) + 1 - at) / 4;
            const u32 j = psx_ram_store_text_words(at, words + i, std::min(n - i, page_left));
            if (j != 0) {
                g_dma_cd_text_span_words += j;
                if (!marks_at_end)
                    dirty_ram_mark_executable_words(at, j);
                i += j;
                continue;
            }
        }
        g_dma_cur_madr = at;
        psx_write_word(at, words[i]);
        if (!marks_at_end)
            dirty_ram_mark_executable_range(at, 4);
        ++i;
    }
    if (marks_at_end)
        dirty_ram_mark_executable_words(a, n);
    if (n != 0) {
        g_dma_cur_madr = a + 4 * (n - 1);
        dma_diag_cdrom_words(words, n);
    }
    g_dma_cd_run_words += n;
    return n;
}

void pace_cdrom(u32 cycles)
{
    DmaAsyncTransfer& r = g_dma.cdrom_async;
    DmaChannelRegs& c = g_dma.channels[kDmaChCdrom];
    u32 a = c.madr & kDmaRamAddressMask;
    set_context(kDmaChCdrom, a);
    r.credit = sat_add(r.credit, cycles);
    u32 allowance = r.credit;
    if (r.remaining == r.total && allowance != 0 && r.start_address < kCaptureBelow)
        g_machine_hooks.overlay_capture_before_dma(r.start_address, std::min(r.total * 4, kRamSize - r.start_address));
    u32 step = step_of(c.chcr);
    u32 moved = 0;
    const bool runs = g_dma_cd_runs_enabled != 0 && step == 4 && cd_runs_unseen();
    while (moved < allowance && r.remaining > 0 && g_device_ports.cdrom_dma_ready()) {
        if (runs) {
            const u32 n = cd_run(a, std::min(allowance - moved, r.remaining));
            if (n != 0) {
                a = advance_address(a + 4 * (n - 1), 4);
                moved += n;
                r.remaining -= n;
                continue;
            }
        }
        u32 w = g_device_ports.cdrom_dma_read();
        g_dma_cur_madr = a;
        psx_write_word(a, w);
        dma_diag_cdrom_word(w);
        dirty_ram_mark_executable_range(a, 4);
        a = advance_address(a, step);
        ++moved;
        --r.remaining;
    }
    r.credit -= moved;
    c.madr = a;
    if (r.remaining != 0)
        return;
    dma_diag_cdrom_close(a, true);
    if (r.total != 0 && step == 4 && r.start_address < kCaptureBelow) {
        u32 length = std::min(r.total * 4, kRamSize - r.start_address);
        i32 lba = g_device_ports.cdrom_get_setloc_lba();
        if (lba >= 0)
            dma_diag_cd_log_append(lba, r.start_address, length);
        g_machine_hooks.overlay_capture_on_dma(r.start_address, length, memory_get_ram_ptr() + r.start_address);
    }
    c.madr = a;
    finish_async(kDmaChCdrom, r);
}

bool cdrom_channel_running()
{
    const DmaChannelRegs& c = g_dma.channels[kDmaChCdrom];
    return g_dma.cdrom_async.active && (c.chcr & kChcrStart) && !(c.chcr & kChcrFromRam) &&
           channel_enabled(kDmaChCdrom);
}

bool walker_running()
{
    return g_dma.gpu_linked_list.active && (g_dma.channels[kDmaChGpu].chcr & kChcrStart) &&
           channel_enabled(kDmaChGpu);
}

bool mdec_running(u32 n)
{
    const DmaAsyncTransfer& r = g_dma.mdec_async[n];
    return r.active && r.remaining > 0 && (g_dma.channels[n].chcr & kChcrStart) && channel_enabled(n);
}

// Whether some channel's completion waits out its words: the flags are read all at once, so
// that the common answer, none, costs one test rather than a walk over the channels.
template <size_t... N>
inline u32 completion_flags(std::index_sequence<N...>)
{
    return (u32(g_dma.delayed_complete[N].pending) | ...);
}
inline bool completion_waits()
{
    return completion_flags(std::make_index_sequence<kDmaChannels>()) != 0;
}

// Whether anything of DMA moves with the clock: a transfer paced by its device (the MDEC's,
// the CD-ROM's), the GPU's list walker or a completion waiting. Without one the advance does
// nothing and no event is due; each of those tests below needs its own flag set.
inline bool anything_under_way()
{
    const u32 paced = u32(g_dma.mdec_async[0].active) | g_dma.mdec_async[1].active | g_dma.cdrom_async.active |
                      g_dma.gpu_linked_list.active;
    return paced != 0 || completion_waits();
}

// ---- Register writes ----

void write_dicr(u32 value, u32 mask)
{
    u32 old = g_dma.dicr;
    u32 before = dicr_read_form(old);
    u32 istat_before = i_stat;
    u32 replace = mask & kDicrWritableMask;
    u32 updated = (old & ~replace) | (value & replace);
    updated &= ~(value & mask & kDicrFlagMask);
    g_dma.dicr = updated;
    if (!master_flag(old) && master_flag(updated))
        psx_irq_raise(kIrqLineDma, static_cast<i32>((updated >> kDicrFlagShift) & 0x7F));
    dma_diag_trace('W', 0xFFFFFFFF, 0, kDmaDicrAddress, value, mask, before, istat_before);
}

void write_register(u32 address, u32 value, u32 mask)
{
    if (address == kDmaDpcrAddress) {
        g_dma.dpcr = (g_dma.dpcr & ~mask) | (value & mask);
        return;
    }
    if (address == kDmaDicrAddress) {
        write_dicr(value, mask);
        return;
    }
    if (address < kDmaBase || address >= kDmaBlockEnd)
        return;
    u32 n = (address - kDmaBase) / 16;
    DmaChannelRegs& c = g_dma.channels[n];
    switch (address & 0xF) {
    case kDmaRegMadr:
        c.madr = (c.madr & ~mask) | (value & mask);
        break;
    case kDmaRegBcr:
        c.bcr = (c.bcr & ~mask) | (value & mask);
        break;
    case kDmaRegChcr:
        c.chcr = (c.chcr & ~mask) | (value & mask);
        if (!(mask & kChcrStart))
            break;
        if (c.chcr & kChcrStart)
            try_execute(n);
        else
            cancel_async_transfer(n);
        break;
    default:
        break;
    }
}

// ---- Snapshot helpers ----

// The paced transfer of channel n. It moves at most one pass over RAM. Its credit is spent a
// word at a time while the device takes words, and the clock steps a cycle at a time then,
// so a running machine never holds more than a word's worth; a loaded credit of millions
// would move that many words in one step.
void async_fields(SnapshotCodec& io, DmaAsyncTransfer& r, i32 n)
{
    io.field(r.active, "async active", n, 0, 1);
    io.field(r.started, "async started", n, 0, 1);
    io.field(r.total, "async total", n, 0, kDmaMaxTransferWords);
    io.field(r.remaining, "async remaining", n, 0, r.total);
    io.field(r.credit, "async credit", n, 0, kMaxLoadedCredit);
    io.bits(r.start_address, "async start_address", n, kDmaRamAddressMask);
}

// The walker's 40 bytes, in the order of its record. Node addresses are 24 bits; a node's
// word count is the top byte of its header (a larger one loaded would have the walker send
// billions of words in one step), and the wait to the next step is at most a node's words
// and a header's cycles. The counts are held to bounds that a walk, run on, keeps, so that
// the section a loaded walk writes later loads again: each node passed adds its header
// and at most 255 words to the total, so the total stays within 256 a node, and 255 more
// where the node's words have been passed; the rank, -1 until the walk passes an empty
// node, grows by one with each empty node: never past the nodes passed (a walk's own stays
// one below them).
void walker_fields(SnapshotCodec& io, GpuLinkedList& w)
{
    io.field(w.active, "walker active", 0, 1);
    io.field(w.phase, "walker phase", kGpuLlIdle, kGpuLlFinish);
    io.field(w.emitted, "walker emitted", 0, 1);
    io.field(w.abnormal_end, "walker abnormal_end", 0, 1);
    io.bits(w.start_address, "walker start_address", -1, kGpuLlEndMarker);
    io.bits(w.current_node, "walker current_node", -1, kGpuLlEndMarker);
    io.bits(w.next_node, "walker next_node", -1, kGpuLlEndMarker);
    io.field(w.word_count, "walker word_count", 0, 0xFF);
    io.field(w.countdown, "walker countdown", 0, 0xFF + kGpuLlHeaderCycles);
    io.field(w.nodes_walked, "walker nodes_walked", 0, kGpuLlNodeLimit);
    io.field(w.node_limit, "walker node_limit", w.nodes_walked, kGpuLlNodeLimit);
    io.field(w.words_total, "walker words_total", 0, w.nodes_walked * 0x100 + (w.phase == kGpuLlWords ? 0 : 0xFF));
    io.field(w.rank, "walker rank", -1, i32(w.nodes_walked));
}

// The begin-node switch: read once.
int s_flap_last = -1;

bool flap_last_on()
{
    if (s_flap_last < 0) {
        const char* v = host_env_text("PSX_VQ_SIB_FLAP_LAST");
        if (v == nullptr || *v == '\0')
            v = host_env_text("PSX_VQ_OT_OPAQUE_LAST");
        s_flap_last = (v != nullptr && *v != '\0' && *v != '0') ? 1 : 0;
        if (s_flap_last)
            psx_log_info("PSX_VQ_SIB_FLAP_LAST enabled");
    }
    return s_flap_last != 0;
}

i32 signed_x11(u32 w)
{
    i32 x = static_cast<i32>(w & 0x7FF);
    return (x & 0x400) ? x - 0x800 : x;
}

} // namespace

// ---- Interface ----

void dma_init()
{
    psx_devices_catch_up();
    std::memset(g_dma.channels, 0, sizeof g_dma.channels);
    g_dma.mdec_async[0] = g_dma.mdec_async[1] = g_dma.cdrom_async = DmaAsyncTransfer{};
    dma_gpu_ll_cancel(&g_dma.gpu_linked_list);
    lazy_walk_ended();
    for (DmaDelayedComplete& d : g_dma.delayed_complete)
        d = DmaDelayedComplete{};
    g_dma.dpcr = kDmaDpcrReset;
    g_dma.dicr = 0;
    dma_debug_clear_trace();
    dma_debug_clear_cdrom_history();
}

u32 dma_read(u32 address)
{
    if (address == kDmaDpcrAddress)
        return g_dma.dpcr;
    if (address == kDmaDicrAddress)
        return dma_get_dicr();
    if (address < kDmaBase || address >= kDmaBlockEnd)
        return 0;
    const DmaChannelRegs& c = g_dma.channels[(address - kDmaBase) / 16];
    switch (address & 0xF) {
    case kDmaRegMadr:
        return c.madr;
    case kDmaRegBcr:
        return c.bcr;
    case kDmaRegChcr:
        return c.chcr;
    default:
        return 0;
    }
}

void dma_write(u32 address, u32 value)
{
    write_register(address, value, 0xFFFFFFFF);
}

void dma_write_masked(u32 address, u32 value, u32 mask)
{
    write_register(address, value, mask);
}

namespace {

// The walk's reads where they are plain (no memory row takes DMA addresses): an address
// resolves into RAM, word aligned and wrapping at its end, and a word there reads as it lies
// while nothing records or watches the reads, as the bus reads it. The same words as
// gpu_ll_ops gives, without its calls.
u32 plain_walk_resolve(void*, u32 address)
{
    return address & kDmaRamAddressMask;
}

u32 plain_walk_read_word(void*, u32 address)
{
    if ((static_cast<u32>(g_ls_mode) | g_ds_recording | static_cast<u32>(g_ram_read_watch_active)) != 0) [[unlikely]]
        return psx_read_word(address);
    u32 v;
    std::memcpy(&v, g_psx_memory.ram + address, sizeof v);
    return v;
}

const GpuLinkedListOps gpu_ll_plain_ops = {plain_walk_resolve, plain_walk_read_word, gpu_ll_begin_node,
                                           gpu_ll_emit_word,   gpu_ll_complete,      gpu_ll_plain_words,
                                           gpu_ll_emit_words};

// The lagged walk's steps, the channel's own operations known here: their calls are direct,
// and with the plain reads the resolves and the header reads are made in place. (No memory
// row comes or goes while the walk steps: the rows are the machine's layout.)
[[gnu::noinline]] u32 walk_steps_through(u32 cycles)
{
    if (g_dma_walker_plain_reads_enabled != 0 && memory_dma_rows_in_use() == 0) [[likely]] {
        const u32 steps = gpu_ll_steps::advance_through(&g_dma.gpu_linked_list, cycles, &gpu_ll_plain_ops, nullptr);
        g_dma_walker_plain_read_steps += steps;
        return steps;
    }
    return gpu_ll_steps::advance_through(&g_dma.gpu_linked_list, cycles, &gpu_ll_ops, nullptr);
}

// The advance with something under way (out of line, so that the idle answer costs no more
// than its tests).
[[gnu::noinline]] void advance_work(u32 cycles)
{
    const i32 saved_depth = exec_depth_enter();
    for (u32 n = kDmaChMdecIn; n <= kDmaChMdecOut; ++n)
        if (g_dma.mdec_async[n].active)
            pace_mdec(n, cycles);
    if (walker_running()) {
        set_context(kDmaChGpu, g_dma.gpu_linked_list.current_node);
        const HostShareScope share(HostShare::gpu);
        if (s_lazy.through) {
            // The row may have lagged past steps: each is made at its own cycle.
            const u32 steps = walk_steps_through(cycles);
            if (dma_walker_lazy()) {
                g_dma_walker_lazy_steps += steps;
                s_lazy.left = s_lazy.left > cycles ? s_lazy.left - cycles : 0;
                s_lazy.stale |= s_lazy.left == 0;
            }
        } else {
            dma_gpu_ll_advance(&g_dma.gpu_linked_list, cycles, &gpu_ll_ops, nullptr);
        }
    }
    if (cdrom_channel_running() && g_device_ports.cdrom_dma_ready())
        pace_cdrom(cycles);
    if (completion_waits()) {
        for (u32 n = 0; n < kDmaChannels; ++n) {
            DmaDelayedComplete& d = g_dma.delayed_complete[n];
            if (!d.pending)
                continue;
            if (d.cycles_left <= cycles) {
                d = DmaDelayedComplete{};
                complete_transfer(n);
            } else {
                d.cycles_left -= cycles;
            }
        }
    }
    exec_depth_leave(saved_depth);
    g_dma_cur_ch = -1;
}

// The cycles a service's steps may take the CD-ROM DMA's words in (its words landing one a
// cycle, after what the credit left over moves at once): to the word that ends the transfer
// or the drive's sector, the first cycle at which its course changes. Elsewhere the next
// cycle, so that the code between two block ends sees the words landed by each.
u32 cdrom_step_cycles(const DmaAsyncTransfer& cd)
{
    if (g_psx_service_steps_scan == 0 || g_dma_cd_paced_enabled == 0)
        return 1;
    const u32 words = std::min(cd.remaining, g_device_ports.cdrom_dma_words_ready());
    if (words <= sat_add(cd.credit, 1))
        return 1;
    ++g_dma_cd_paced_scans;
    return words - cd.credit;
}

[[gnu::noinline]] u32 cycles_to_work_event()
{
    u32 r = kNoEvent;
    // Both MDEC channels idle is the common answer: one test for the two.
    const bool mdec_active = (u32(g_dma.mdec_async[0].active) | g_dma.mdec_async[1].active) != 0;
    for (u32 n = kDmaChMdecIn; mdec_active && n <= kDmaChMdecOut; ++n) {
        if (!mdec_running(n))
            continue;
        const DmaAsyncTransfer& rec = g_dma.mdec_async[n];
        u32 chcr = g_dma.channels[n].chcr;
        bool wrong_direction = n == kDmaChMdecIn ? !(chcr & kChcrFromRam) : (chcr & kChcrFromRam) != 0;
        if (wrong_direction) {
            r = std::min(r, 1u);
        } else if (n == kDmaChMdecIn ? g_device_ports.mdec_dma_write_ready() : g_device_ports.mdec_dma_read_ready()) {
            u32 due = 1;
            if (n == kDmaChMdecOut && rec.credit < kMdecOutCyclesPerWord)
                due = kMdecOutCyclesPerWord - rec.credit;
            r = std::min(r, due);
        }
    }
    const DmaAsyncTransfer& cd = g_dma.cdrom_async;
    const DmaChannelRegs& c3 = g_dma.channels[kDmaChCdrom];
    if (cd.active && cd.remaining > 0 && (c3.chcr & kChcrStart) && channel_enabled(kDmaChCdrom)) {
        if (c3.chcr & kChcrFromRam)
            return 1;
        if (g_device_ports.cdrom_dma_ready())
            r = std::min(r, cdrom_step_cycles(cd));
    }
    if (walker_running())
        r = std::min(r, dma_gpu_ll_cycles_to_event(&g_dma.gpu_linked_list));
    if (completion_waits())
        for (const DmaDelayedComplete& d : g_dma.delayed_complete)
            if (d.pending)
                r = std::min(r, d.cycles_left);
    return r;
}

} // namespace

void dma_advance(u32 cycles)
{
    if (cycles == 0)
        return;
    if (anything_under_way()) {
        advance_work(cycles);
        return;
    }
    // Nothing paces or waits: all the advance would do is leave no channel at work.
    g_dma_cur_ch = -1;
}

bool dma_walker_alone()
{
    const u32 others = u32(g_dma.mdec_async[0].active) | g_dma.mdec_async[1].active | g_dma.cdrom_async.active;
    return others == 0 && walker_running() && !completion_waits();
}

u32 dma_walker_cycles_to_step()
{
    if (walk_goes_lazily())
        return s_lazy.left == 0 ? 1 : s_lazy.left;
    return dma_gpu_ll_cycles_to_event(&g_dma.gpu_linked_list);
}

u32 dma_walker_next_step()
{
    return dma_gpu_ll_cycles_to_event(&g_dma.gpu_linked_list);
}

i32 g_dma_setup_writes_keep_events_enabled = 1;
u64 g_dma_setup_writes_kept = 0;

namespace {

// Channel n has nothing under way: not started, no completion waiting, no paced transfer or
// walk. No step of the advance and no event count reads its registers or its enable then.
bool channel_at_rest(u32 n)
{
    return (g_dma.channels[n].chcr & kChcrStart) == 0 && !g_dma.delayed_complete[n].pending &&
           !(n <= kDmaChMdecOut && g_dma.mdec_async[n].active) && !(n == kDmaChGpu && g_dma.gpu_linked_list.active) &&
           !(n == kDmaChCdrom && g_dma.cdrom_async.active);
}

} // namespace

bool dma_write_keeps_events(u32 address, u32 width, u32 value)
{
    // A narrow write reaches its word's register (the row's writes by width mask its lane).
    const u32 word = address & ~3u;
    if (g_dma_setup_writes_keep_events_enabled == 0)
        return false;
    bool keeps = false;
    if (word == kDmaDpcrAddress) {
        // The enables are asked at a start and by the steps of a channel at work: a write that
        // changes only those of channels at rest (or none) is stored for their starts.
        const u32 shift = (address & 3u) * 8;
        const u32 lane = (width == 4 ? 0xFFFFFFFFu : (width == 2 ? 0xFFFFu : 0xFFu)) << shift;
        const u32 changed = (g_dma.dpcr ^ (value << shift)) & lane;
        keeps = true;
        for (u32 n = 0; n < kDmaChannels; ++n)
            if ((changed & dpcr_enable_bit(n)) != 0 && !channel_at_rest(n))
                keeps = false;
    } else if (word >= kDmaBase && word < kDmaBlockEnd) {
        // At rest, no step reads the address or the count: they wait for the start, which the
        // write of CHCR makes (and which is no such write). A channel at work reads and moves
        // its address.
        const u32 reg = word & 0xF;
        keeps = (reg == kDmaRegMadr || reg == kDmaRegBcr) && channel_at_rest((word - kDmaBase) / 16);
    }
    g_dma_setup_writes_kept += keeps;
    return keeps;
}

u32 dma_cycles_to_internal_event()
{
    if (!anything_under_way())
        return kNoEvent;
    if (dma_walker_alone()) {
        if (walk_goes_lazily())
            return s_lazy.left == 0 ? 1 : s_lazy.left;
    } else {
        // Other work under way: every step of the walk is an event again.
        lazy_off();
    }
    return cycles_to_work_event();
}

void dma_walker_before_store(u32 r)
{
    if (!dma_walker_lazy())
        return;
    psx_devices_walker_catch_up();
    // A header the plan counted on: the steps after it may come elsewhen. The plan is made
    // again once the store is made, at the service the changed timing calls.
    if (dma_walker_lazy() && planned_header(r >> 2)) {
        s_lazy.stale = true;
        psx_devices_timing_changed();
    }
}

namespace {

u32 cycles_to_completion(u32 i_mask, bool deliverable_only)
{
    if (!(i_mask & (1u << kIrqLineDma)))
        return kNoEvent;
    auto counts = [&](u32 n) {
        if (!deliverable_only)
            return true;
        return (g_dma.dicr & kDicrMasterEnable) != 0 && (g_dma.dicr & (1u << (kDicrEnableShift + n))) != 0;
    };
    auto async_left = [](const DmaAsyncTransfer& r) {
        return r.credit >= r.remaining ? 0u : r.remaining - r.credit;
    };
    u32 r = kNoEvent;
    for (u32 n = kDmaChMdecIn; n <= kDmaChMdecOut; ++n) {
        const DmaAsyncTransfer& rec = g_dma.mdec_async[n];
        if (rec.active && rec.remaining > 0 && counts(n))
            r = std::min(r, async_left(rec));
    }
    const DmaAsyncTransfer& cd = g_dma.cdrom_async;
    if (cd.active && cd.remaining > 0 && counts(kDmaChCdrom))
        r = std::min(r, async_left(cd));
    if (g_dma.gpu_linked_list.active && counts(kDmaChGpu))
        r = std::min(r, dma_gpu_ll_cycles_to_event(&g_dma.gpu_linked_list));
    for (u32 n = 0; n < kDmaChannels; ++n)
        if (g_dma.delayed_complete[n].pending && counts(n))
            r = std::min(r, g_dma.delayed_complete[n].cycles_left);
    return r;
}

} // namespace

u32 dma_cycles_to_irq(u32 i_mask)
{
    return cycles_to_completion(i_mask, false);
}

u32 dma_cycles_to_deliverable_irq(u32 i_mask)
{
    return cycles_to_completion(i_mask, true);
}

u32 dma_get_dicr()
{
    return dicr_read_form(g_dma.dicr);
}

u32 dma_get_dpcr()
{
    return g_dma.dpcr;
}

int dma_cdrom_transfer_active()
{
    return cdrom_channel_running() ? 1 : 0;
}

// ---- The channel-2 walker operations ----

u32 gpu_ll_resolve_address(void*, u32 address)
{
    return memory_dma_resolve_address(address);
}

u32 gpu_ll_read_word(void*, u32 address)
{
    return psx_read_word(address);
}

namespace {

// Whether the begin-node switch leaves out the node: a wide sprite packet near the back of the
// table that would flap at the screen's right edge. Out of line: the switch is read once, and
// is off.
[[gnu::noinline]] bool flap_node_left_out(u32 node, u32 count)
{
    i32 rank = g_dma.gpu_linked_list.rank;
    if (flap_last_on() && rank >= 1600 && rank <= 2099 && count > 5) {
        u32 p = memory_dma_resolve_address(node + 4);
        if ((psx_read_word(p) >> 24) == 0x36) {
            i32 x0 = signed_x11(psx_read_word(memory_dma_resolve_address(p + 4)));
            i32 x1 = signed_x11(psx_read_word(memory_dma_resolve_address(p + 12)));
            i32 x2 = signed_x11(psx_read_word(memory_dma_resolve_address(p + 20)));
            if (std::max({x0, x1, x2}) >= 280)
                return true;
        }
    }
    return false;
}

} // namespace

int gpu_ll_begin_node(void*, u32 node, u32 count)
{
    if (s_flap_last != 0 && flap_node_left_out(node, count)) [[unlikely]]
        return 0;
    g_device_ports.gpu_set_gp0_linked_list_node(node, count);
    return 1;
}

void gpu_ll_emit_word(void*, u32 address, u32 word)
{
    g_device_ports.gpu_set_gp0_source(static_cast<i32>(address));
    g_device_ports.gpu_write_gp0(word);
}

const u32* gpu_ll_plain_words(void*, u32 address, u32 count)
{
    return plain_ram_words(address, count);
}

void gpu_ll_emit_words(void*, u32 address, const u32* words, u32 count)
{
    g_device_ports.gpu_write_gp0_words(address, words, count);
}

void gpu_ll_complete(void*, int abnormal)
{
    lazy_walk_ended();
    g_dma.channels[kDmaChGpu].madr = abnormal ? g_dma.gpu_linked_list.current_node : kGpuLlEndMarker;
    g_device_ports.gpu_ws_end_linked_list();
    complete_transfer(kDmaChGpu);
}

// ---- Diagnostics ----

void dma_debug_get_state(DmaDebugState* out)
{
    if (out == nullptr)
        return;
    psx_devices_catch_up();
    out->dpcr = g_dma.dpcr;
    out->dicr = dma_get_dicr();
    for (u32 n = 0; n < kDmaChannels; ++n) {
        auto& o = out->ch[n];
        const DmaChannelRegs& c = g_dma.channels[n];
        const DmaDelayedComplete& d = g_dma.delayed_complete[n];
        o.madr = c.madr;
        o.bcr = c.bcr;
        o.chcr = c.chcr;
        const DmaAsyncTransfer* rec = n <= kDmaChMdecOut ? &g_dma.mdec_async[n]
                                      : n == kDmaChCdrom ? &g_dma.cdrom_async
                                                         : nullptr;
        if (rec && rec->active) {
            o.active = 1;
            o.remaining = rec->remaining;
            o.cycles = rec->credit;
        } else if (n == kDmaChGpu && g_dma.gpu_linked_list.active) {
            o.active = 1;
            o.remaining = g_dma.gpu_linked_list.word_count;
            o.cycles = g_dma.gpu_linked_list.countdown;
        } else if (d.pending) {
            o.active = 1;
            o.remaining = d.words;
            o.cycles = d.cycles_left;
        } else {
            o.active = o.remaining = o.cycles = 0;
        }
    }
}

// ---- Snapshot section 12 ----

bool dma_snapshot_section(SnapshotCodec& io)
{
    // A load must not move the devices it is replacing (some may be loaded already).
    if (!io.is_loading())
        psx_devices_catch_up();
    DmaState s = g_dma;
    for (DmaChannelRegs& c : s.channels) {
        io.field(c.madr);
        io.field(c.bcr);
        io.field(c.chcr);
    }
    io.field(s.dpcr);
    io.bits(s.dicr, "dicr", -1, kDicrWritableMask | kDicrFlagMask);
    async_fields(io, s.mdec_async[0], kDmaChMdecIn);
    async_fields(io, s.mdec_async[1], kDmaChMdecOut);
    async_fields(io, s.cdrom_async, kDmaChCdrom);
    walker_fields(io, s.gpu_linked_list);
    // A completion waits out the words it moved, the SPU's at their slowest.
    for (i32 n = 0; n < i32(kDmaChannels); ++n) {
        DmaDelayedComplete& d = s.delayed_complete[n];
        io.field(d.pending, "delayed pending", n, 0, 1);
        io.field(d.words, "delayed words", n, 0, kDmaMaxTransferWords);
        io.field(d.cycles_left, "delayed cycles_left", n, 0, kSpuCyclesPerWord * kDmaMaxTransferWords);
    }
    if (!io.accept(true))
        return false;
    if (!io.is_loading())
        return true;
    const bool walker_was_active = g_dma.gpu_linked_list.active != 0;
    g_dma = s;
    lazy_walk_ended();
    if (walker_was_active)
        g_device_ports.gpu_ws_end_linked_list();
    const GpuLinkedList& w = g_dma.gpu_linked_list;
    if (w.active) {
        g_device_ports.gpu_ws_begin_linked_list();
        g_device_ports.gpu_ws_prepass_linked_list(w.start_address);
        g_device_ports.gpu_ws_restore_linked_list_rank(w.rank);
    }
    return true;
}

size_t dma_snapshot_bytes()
{
    return snapshot_section_bytes(dma_snapshot_section);
}

void dma_snapshot_write(u8* out)
{
    snapshot_section_write(dma_snapshot_section, out, kDmaSnapshotBytes);
}

bool dma_snapshot_read(const u8* data, size_t size)
{
    return snapshot_section_read(dma_snapshot_section, data, size);
}
