// One record of the frontend's present history ring: what each presented frame showed.
// The frontend fills the ring; the debug server reads it through its own hooks (debug_server_hooks.h).
#pragma once

#include <cstdint>

struct PresentRingEntry {
    uint32_t frame;       // low 32 bits of the frame counter, from the widescreen engine
    uint16_t display_w;
    uint16_t display_h;
    uint16_t source_w;    // 0 for a blank frame
    uint16_t nw_offset2;  // native-wide offset x 2 (negative stored as 0)
    uint8_t kind;         // 0..3
    uint8_t fallback;     // the native-wide render failed; presented as kind 3
    uint8_t gameplay;     // the engine's gameplay-state flag
    uint8_t native43;     // the engine's present-native-4:3 flag
    int32_t tag_age;      // frame - last tagged-draw frame; 2147483647 when out of range
    uint16_t gte_verts;   // previous frame's GTE vertex count, capped at 65535
    uint16_t ovh_prev;    // capped at 65535
};
static_assert(sizeof(PresentRingEntry) == 24);
inline constexpr uint32_t kPresentRingEntries = 4096;
