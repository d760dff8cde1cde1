// The answers of an absent device, the ports' initial values.
#include "runtime/machine/device_ports.h"

#include <cstring>

namespace {

// The sequence port is a pointer that is loaded through, not a function, so an absent device needs
// a real word to point at; this one stays 0.
constexpr u32 kNoSequence = 0;

// Every port gets a non-null entry, so callers need no null test. A member added to the struct but
// left out here would be a null pointer.
constexpr PsxDevicePorts s_none = {
    .sio_tick = [](i64) -> void {},
    .sio_tick_idle = []() -> int { return 1; },
    .sio_card_protocol_active = []() -> int { return 0; },
    .sio_seq = &kNoSequence,
    .sio_card_handoff_on_imask = [](u32, u32) -> void {},
    .sio_card_should_hold_imask_bit7 = []() -> int { return 0; },
    .cdrom_dma_ready = []() -> int { return 0; },
    .cdrom_dma_words_ready = []() -> u32 { return 0; },
    .cdrom_dma_read = []() -> u32 { return 0; },
    .cdrom_dma_read_words = [](u32*, u32) -> u32 { return 0; },
    .cdrom_dma_sector_word_count = []() -> int { return 0; },
    .cdrom_get_setloc_lba = []() -> int { return -1; },
    .cdrom_dma_sector_state = [](CdromDmaSectorState* out) -> void { *out = CdromDmaSectorState{}; },
    .gpu_read_gpuread = []() -> u32 { return 0; },
    .gpu_write_gp0 = [](u32) -> void {},
    .gpu_set_gp0_source = [](i32) -> void {},
    .gpu_write_gp0_words =
        [](u32 address, const u32* words, u32 count) -> void {
            // With address 0x1000 and count 3 the sources are 0x1000, 0x1004 and 0x1008; a count
            // of 0 calls nothing.
            for (u32 i = 0; i < count; ++i) {
                u32 w;
                std::memcpy(&w, words + i, sizeof w);
                // Goes through the live table, not this one, so a device or test double that fills
                // only the single-word ports still receives block writes. The source is set before
                // its word is written.
                g_device_ports.gpu_set_gp0_source(static_cast<i32>(address + 4 * i));
                g_device_ports.gpu_write_gp0(w);
            }
        },
    .gpu_set_gp0_linked_list_node = [](u32, u32) -> void {},
    .gpu_list_words_read_host_state = []() -> int { return 0; },
    .gpu_vblank_tick = []() -> void {},
    .mdec_dma_write_ready = []() -> bool { return false; },
    .mdec_dma_write_word = [](u32) -> void {},
    .mdec_dma_write_words = [](const u32*, u32) -> u32 { return 0; },
    .mdec_dma_read_ready = []() -> bool { return false; },
    .mdec_dma_read_word = []() -> u32 { return 0; },
    .mdec_debug_dma_in_start = [](u32) -> void {},
    .mdec_debug_dma_in_end = [](u32, u32) -> void {},
    .mdec_debug_dma_out_start = [](u32) -> void {},
    .mdec_debug_dma_out_end = [](u32, u32) -> void {},
    .spu_dma_read = []() -> u32 { return 0; },
    .spu_dma_write = [](u32) -> void {},
    .spu_ctrl_read = []() -> u16 { return 0; },
    .gpu_ws_begin_linked_list = []() -> void {},
    .gpu_ws_end_linked_list = []() -> void {},
    .gpu_ws_prepass_linked_list = [](u32) -> void {},
    .gpu_ws_restore_linked_list_rank = [](i32) -> void {},
};

} // namespace

// Constant initialisation puts these answers in place before any dynamic initialiser runs, so
// ports filled during start-up are not overwritten afterwards.
constinit PsxDevicePorts g_device_ports = s_none;

// Gives a copy, so changing it leaves the defaults intact. Its block write still calls through
// g_device_ports, not through the copy.
PsxDevicePorts device_ports_none()
{
    return s_none;
}
