// The controller's diagnostic records, captured from its transfer paths: the register and
// completion trace, the CD-ROM transfer history and the CD read log. Their read-outs are
// declared in dma.h.
#pragma once

#include "runtime/machine/dma.h"

// kind 'S' start, 'C' completion, 'W' DICR write (channel 0xFFFFFFFF).
void dma_diag_trace(u32 kind, u32 channel, u32 words, u32 reg_address, u32 value, u32 mask, u32 dicr_before,
                    u32 istat_before);
// A channel-3 transfer starts or ends (a close without an open transfer does nothing).
void dma_diag_cdrom_open(u32 words, u32 start);
void dma_diag_cdrom_close(u32 end_address, bool finished);
// A CD-ROM block landed in RAM for the Setloc position lba.
void dma_diag_cd_log_append(i32 lba, u32 address, u32 length);

// The channel-3 transfer being recorded; every word it moves passes through here.
extern CdromDmaHistoryEntry cdrom_dma_active_entry;
extern u8 cdrom_dma_history_active;

inline void dma_diag_cdrom_word(u32 w)
{
    if (!cdrom_dma_history_active)
        return;
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    if (e.first_count < kCdromHistoryWords)
        e.first_words[e.first_count++] = w;
    e.last_words[e.last_count % kCdromHistoryWords] = w;
    ++e.last_count;
    ++e.words_moved;
}

// What dma_diag_cdrom_word does for each of n words in turn.
inline void dma_diag_cdrom_words(const u32* w, u32 n)
{
    if (!cdrom_dma_history_active)
        return;
    CdromDmaHistoryEntry& e = cdrom_dma_active_entry;
    for (u32 i = 0; i < n && e.first_count < kCdromHistoryWords; ++i)
        e.first_words[e.first_count++] = w[i];
    for (u32 i = n > kCdromHistoryWords ? n - kCdromHistoryWords : 0; i < n; ++i)
        e.last_words[(e.last_count + i) % kCdromHistoryWords] = w[i];
    e.last_count += n;
    e.words_moved += n;
}
