// What the lower machine layer (DMA, the interrupt controller, the clock, the bus's GP0
// writer) asks of the devices above it beyond their device-table rows (device_table.h,
// which hold their registers, advances and event counts): the DMA channels' hooks, the
// serial port's tick and its wiring to the interrupt mask, the vertical blank's calls into
// the GPU, the SPU's control word the sample event reads, the widescreen engine's
// linked-list announcements. Filled by the device itself when its module is part of the
// program (static initialisation of its own object), or by a test with its doubles. A port
// nobody filled answers as an absent device: reads 0, takes nothing, is never ready.
#pragma once

#include "runtime/platform/psx_types.h"

// The drive's sector buffer: the last sector it delivered (lba -1 before any), the
// buffer's size and read position, the mode register and whether unread bytes remain.
struct CdromDmaSectorState {
    i32 lba = -1;
    i32 size = 0;
    i32 pos = 0;
    u8 mode = 0;
    u8 available = 0;
};

struct PsxDevicePorts {
    // ---- Serial port ----
    void (*sio_tick)(i64 cycles);
    // 1 when sio_tick(0) would do nothing.
    int (*sio_tick_idle)();
    int (*sio_card_protocol_active)();
    // Where the port keeps its byte sequence (the services look at it at every step: a load,
    // not a call).
    const u32* sio_seq;
    void (*sio_card_handoff_on_imask)(u32 old_imask, u32 new_imask);
    int (*sio_card_should_hold_imask_bit7)();
    // ---- CD-ROM controller ----
    int (*cdrom_dma_ready)();
    // The words the DMA may read before cdrom_dma_ready() turns 0 (0 when it is 0 now).
    u32 (*cdrom_dma_words_ready)();
    u32 (*cdrom_dma_read)();
    // Up to `most` words as that many reads would give them, while the sector holds whole
    // words; how many (0: take the single read's way).
    u32 (*cdrom_dma_read_words)(u32* out, u32 most);
    int (*cdrom_dma_sector_word_count)();
    int (*cdrom_get_setloc_lba)();
    // The sector buffer as the DMA history records it around a transfer.
    void (*cdrom_dma_sector_state)(CdromDmaSectorState* out);
    // ---- GPU ----
    u32 (*gpu_read_gpuread)();
    void (*gpu_write_gp0)(u32 word);
    void (*gpu_set_gp0_source)(i32 address);
    // Words read from RAM one after another from `address` up, each as if its source were
    // set and it were written alone (absent a GPU: each through the two ports above).
    void (*gpu_write_gp0_words)(u32 address, const u32* words, u32 count);
    void (*gpu_set_gp0_linked_list_node)(u32 node, u32 count);
    // 1 while what the GPU makes of a list's words rests on more than the words and its own
    // state: on lookups into what the CPU has done since they were written (the widescreen
    // engine's sprite tags, the precision layer's vertices). The list walker then hands them
    // over at its own steps' pace (dma.h, g_dma_walker_lazy_enabled).
    int (*gpu_list_words_read_host_state)();
    void (*gpu_vblank_tick)();
    // ---- MDEC ----
    bool (*mdec_dma_write_ready)();
    void (*mdec_dma_write_word)(u32 word);
    u32 (*mdec_dma_write_words)(const u32* src, u32 n);
    bool (*mdec_dma_read_ready)();
    u32 (*mdec_dma_read_word)();
    void (*mdec_debug_dma_in_start)(u32 address);
    void (*mdec_debug_dma_in_end)(u32 address, u32 words);
    void (*mdec_debug_dma_out_start)(u32 address);
    void (*mdec_debug_dma_out_end)(u32 address, u32 words);
    // ---- SPU ----
    u32 (*spu_dma_read)();
    void (*spu_dma_write)(u32 word);
    u16 (*spu_ctrl_read)();
    // ---- Widescreen engine: the GPU linked list that DMA channel 2 walks ----
    void (*gpu_ws_begin_linked_list)();
    void (*gpu_ws_end_linked_list)();
    void (*gpu_ws_prepass_linked_list)(u32 address);
    void (*gpu_ws_restore_linked_list_rank)(i32 rank);
};

extern PsxDevicePorts g_device_ports;

// The ports of an absent machine: what every port answers while its device has not filled it.
PsxDevicePorts device_ports_none();
