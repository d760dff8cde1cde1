// Body pieces the 2D renderer's routines share (translated_game/object_*.cpp, frame_finish,
// status_bars, hud_gauges, message_window_drawing): the 32-byte frame of s0, s1 and ra, a
// packet's neutral colour, the link of a packet behind an entry of the frame being built, and
// the buffer's draw-mode packet of a texture page built and linked at entry 8. Each piece is
// kit operations in a fixed order (its instructions are its positions), with no kit operation
// in its arguments.
#pragma once

#include "translated_game/game_main_addresses.h"
#include "translated_game/renderer_addresses.h"

// The frame: 32 bytes, s0 +0x10, s1 +0x14, ra +0x18 (four instructions), and its return (five).
#define RENDER_FRAME_SAVE                                                                                      \
    RUN(1);                                                                                                    \
    r[SP] -= 32;                                                                                               \
    STORE32(r[SP] + 0x10, r[S0]);                                                                              \
    STORE32(r[SP] + 0x14, r[S1]);                                                                              \
    STORE32(r[SP] + 0x18, r[RA])

#define RENDER_FRAME_RETURN                                                                                    \
    r[RA] = LOAD32(r[SP] + 0x18);                                                                              \
    r[S1] = LOAD32(r[SP] + 0x14);                                                                              \
    r[S0] = LOAD32(r[SP] + 0x10);                                                                              \
    RUN(2);                                                                                                    \
    r[SP] += 32;                                                                                               \
    RETURN()

// Red, green and blue of the packet at `packet` (four instructions).
#define PACKET_COLOUR(packet, value)                                                                           \
    RUN(1);                                                                                                    \
    STORE8((packet) + 4, value);                                                                               \
    STORE8((packet) + 5, value);                                                                               \
    STORE8((packet) + 6, value)

// The packet at `packet` linked behind entry `entry` of the frame being built, returning at
// `back` (three instructions and the call).
#define LINK_AT_ENTRY(entry, packet, back)                                                                     \
    r[A0] = LOAD32(kFrameCurrent);                                                                             \
    RUN(2);                                                                                                    \
    r[A0] += kFrameOrderingTable + 4 * (entry);                                                                \
    r[A1] = packet;                                                                                            \
    CALL(kGpuLinkPacket, back)

// This buffer's draw-mode packet in `slot` (12 bytes a buffer) for texture page `page`, with
// dithering, drawing into the displayed area and the texture window off (the fifth argument at
// sp+0x10); the library builds it and returns at `built`, where it is linked behind entry 8
// (the buffer read again) and the link returns at `linked`. Nine instructions, then eight.
#define PAGE_PACKET_AT_ENTRY_8(slot, page, built, linked)                                                      \
        r[V0] = LOAD8S(kFrameIndex);                                                                           \
        RUN(6);                                                                                                \
        r[A0] = (slot) + kDrawModeBytes * r[V0];                                                               \
        r[A1] = 0;                                                                                             \
        r[A2] = 0;                                                                                             \
        r[A3] = page;                                                                                          \
        STORE32(r[SP] + 0x10, 0);                                                                              \
        RUN(2);                                                                                                \
        CALL(kGpuDrawModeWindowPacket, built);                                                                 \
    RESUME(built)                                                                                              \
        r[V0] = LOAD8S(kFrameIndex);                                                                           \
        r[A0] = LOAD32(kFrameCurrent);                                                                         \
        RUN(6);                                                                                                \
        r[A1] = (slot) + kDrawModeBytes * r[V0];                                                               \
        r[A0] += kFrameOrderingTable + 4 * kEntryOverlay;                                                      \
        CALL(kGpuLinkPacket, linked)
