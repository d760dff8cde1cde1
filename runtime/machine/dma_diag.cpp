/*
 * Records what the DMA controller does in three rings and hands them out to readers. A trace
 * record is built in place in its ring and then committed, while a CD-ROM record grows in a
 * separate entry: open zeroes it and takes the starting state, the inline word recorders add to
 * it, and close takes the ending state and appends it. A transfer therefore shows up in the
 * history only once it is closed. Registers, frame and store PC are read live, so each call has to
 * come at the moment it describes.
 */
#include "runtime/machine/dma_diag.h"
#include "runtime/machine/machine_state.h"

#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/platform/diag_ring.h"

CdromDmaHistoryEntry cdrom_dma_active_entry;
u8 cdrom_dma_history_active = 0;

namespace {

struct CdDmaLogEntry {
    i32 lba;
    u32 address;
    u32 length;
};

DiagRing<DmaTraceEntry, kDmaTraceEntries> dma_trace;
DiagRing<CdromDmaHistoryEntry, kCdromHistoryEntries> cdrom_dma_history;
DiagRing<CdDmaLogEntry, kCdDmaLogEntries> cd_dma_log;

} // namespace

// The caller passes the DICR and I_STAT values from before the event, because the after values are
// read here, once the change has been made.
void dma_diag_trace(u32 kind, u32 channel, u32 words, u32 reg_address, u32 value, u32 mask, u32 dicr_before,
                    u32 istat_before)
{
    // Nothing here clears the slot, so each field has to be assigned before the commit.
    DmaTraceEntry& e = *dma_trace.next();
    e.seq = dma_trace.sequence();
    e.frame = static_cast<u32>(s_frame_count);
    e.kind = kind;
    e.channel = channel;
    e.words = words;
    e.reg_address = reg_address;
    e.value = value;
    e.write_mask = mask;
    // A DICR write passes channel 0xFFFFFFFF, which must not index the channel array.
    if (channel < kDmaChannels) {
        e.madr = g_dma.channels[channel].madr;
        e.bcr = g_dma.channels[channel].bcr;
        e.chcr = g_dma.channels[channel].chcr;
    } else {
        e.madr = e.bcr = e.chcr = 0;
    }
    e.dpcr = g_dma.dpcr;
    e.dicr_before = dicr_before;
    e.dicr_after = dma_get_dicr();
    e.i_stat_before = istat_before;
    e.i_stat_after = i_stat;
    e.func_addr = g_debug_current_func_addr;
    e.store_pc = g_debug_last_store_pc;
    dma_trace.commit();
}

// Opening while a record is still open overwrites that record, and it never reaches the history.
void dma_diag_cdrom_open(u32 words, u32 start)
{
    const DmaChannelRegs& c = g_dma.channels[kDmaChCdrom];
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    // The word recorders count up from these zeroes: after 20 words, first_words holds words 0 to
    // 15 and the newest word is at last_words[19 % 16], which is index 3.
    std::memset(&e, 0, sizeof e);
    e.seq = cdrom_dma_history.sequence();
    e.frame_start = static_cast<u32>(s_frame_count);
    e.start_address = start;
    e.words = words;
    e.bcr = c.bcr;
    e.chcr = c.chcr;
    e.dpcr = g_dma.dpcr;
    e.dicr_start = dma_get_dicr();
    e.i_stat_start = i_stat;
    e.func_addr = g_debug_current_func_addr;
    e.store_pc = g_debug_last_store_pc;
    CdromDmaSectorState cd;
    g_device_ports.cdrom_dma_sector_state(&cd);
    e.lba = cd.lba;
    e.sector_size = cd.size;
    e.sector_pos_start = cd.pos;
    e.mode = cd.mode;
    e.sector_available_start = cd.available;
    cdrom_dma_history_active = 1;
}

void dma_diag_cdrom_close(u32 end_address, bool finished)
{
    if (!cdrom_dma_history_active)
        return;
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    e.frame_end = static_cast<u32>(s_frame_count);
    e.end_address = end_address;
    e.dicr_end = dma_get_dicr();
    e.i_stat_end = i_stat;
    e.finished = finished ? 1 : 0;
    CdromDmaSectorState cd;
    g_device_ports.cdrom_dma_sector_state(&cd);
    e.sector_pos_end = cd.pos;
    e.sector_available_end = cd.available;
    cdrom_dma_history.append(e);
    cdrom_dma_history_active = 0;
}

void dma_diag_cd_log_append(i32 lba, u32 address, u32 length)
{
    cd_dma_log.append(CdDmaLogEntry{lba, address, length});
}

// ---- Read-outs ----

u32 cd_dma_log_get_total()
{
    return static_cast<u32>(cd_dma_log.sequence());
}

void cd_dma_log_get_entry(u32 index, i32* out_lba, u32* out_address, u32* out_length)
{
    // A null entry still reports through out_lba, so a caller should test for -1 before using the
    // address or length.
    const CdDmaLogEntry* e = cd_dma_log.at(index);
    if (!e) {
        if (out_lba)
            *out_lba = -1;
        return;
    }
    if (out_lba)
        *out_lba = e->lba;
    if (out_address)
        *out_address = e->address;
    if (out_length)
        *out_length = e->length;
}

u64 dma_debug_get_trace(const DmaTraceEntry** out_ring)
{
    if (out_ring)
        *out_ring = dma_trace.data();
    return dma_trace.sequence();
}

void dma_debug_clear_trace()
{
    dma_trace.clear();
}

u64 dma_debug_get_cdrom_history(const CdromDmaHistoryEntry** out_ring)
{
    if (out_ring)
        *out_ring = cdrom_dma_history.data();
    return cdrom_dma_history.sequence();
}

// Also drops a transfer in progress: its later words and its close are ignored until the next
// open.
void dma_debug_clear_cdrom_history()
{
    cdrom_dma_history.clear();
    std::memset(&cdrom_dma_active_entry, 0, sizeof cdrom_dma_active_entry);
    cdrom_dma_history_active = 0;
}
