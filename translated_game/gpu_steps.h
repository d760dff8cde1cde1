// Steps the GPU library's routines share, as kit operations expanded inside a body: the
// driver table's slots read at the time of the call, the registers reached through the
// library's register address words, and the debug-level test with its trace line through
// the print routine the library's word names.
#pragma once

#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_addresses.h"
#include "translated_game/kernel_call_addresses.h"

namespace game {

// The record of text stream n.
constexpr u32 gpu_stream_record(u32 n)
{
    return kTextStreamTable + kTextStreamBytes * n;
}

// The alternative word layouts serve GPU types 1 and 2.
constexpr bool gpu_alternative_layout(u32 type)
{
    return type - 1 < 2;
}

// A signed half-word clamped to 0..limit.
constexpr u32 gpu_clamp(u32 value, u32 limit)
{
    const i32 v = static_cast<i32>(kit::sext16(value));
    const i32 l = static_cast<i32>(limit);
    return static_cast<u32>(v < 0 ? 0 : v > l ? l : v);
}

} // namespace game

// The routine in driver slot `slot`: the table's address, then the slot (two loads).
#define GPU_SLOT(slot) (r[V0] = LOAD32(kGpuDriverPtr), LOAD32(r[V0] + (slot)))
// A register through its address word: the word, then the register.
#define GPU_IO_READ(ptr) (r[T0] = LOAD32(ptr), LOAD32(r[T0]))
#define GPU_IO_WRITE(ptr, value)                                                                           \
    r[T0] = LOAD32(ptr);                                                                                   \
    STORE32(r[T0], value)
// Whether DMA channel 2 is busy (its control word's bit 24), into v0: four instructions.
#define GPU_DMA_BUSY()                                                                                     \
    r[V0] = GPU_IO_READ(kGpuDmaControlPtr) & kDmaBusy;                                                     \
    RUN(2)

// The debug-level test: on at `skip` below the trace level (five instructions).
#define GPU_TRACE_TEST(skip)                                                                               \
    RUN(1);                                                                                                \
    r[V0] = LOAD8U(kGpuDebugLevel);                                                                        \
    RUN(3);                                                                                                \
    GOTO_IF(r[V0] < kGpuTraceLevel, skip)
// The trace line: the message in a0 (a1 and on as the routine set them), then the routine
// `gpu_debug_print` names (six instructions).
#define GPU_TRACE_CALL(message, ret)                                                                       \
    RUN(2);                                                                                                \
    r[A0] = message;                                                                                       \
    r[V0] = LOAD32(kGpuDebugPrint);                                                                        \
    RUN(3);                                                                                                \
    CALL(r[V0], ret)

// A read-back: `bytes` bytes of the library's copy `copy` to a0 by the BIOS copy; v0 = a0.
#define READ_BACK(entry, copied, copy, bytes)                                                              \
    GAME_ROUTINE(entry, 14, copied)                                                                        \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            GPU_FRAME(24, 16, 1);                                                                          \
            RUN(6);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            r[A1] = copy;                                                                                  \
            r[A2] = bytes;                                                                                 \
            CALL(kMemcpyStub, copied);                                                                     \
        RESUME(copied)                                                                                     \
            RUN(1);                                                                                        \
            r[V0] = r[S0];                                                                                 \
            GPU_FRAME_RETURN(24, 16, 1);                                                                   \
        ROUTINE_END                                                                                        \
    }

// A routine's frame: sp lowered by `bytes`, s0 .. s(n - 1) kept from sp + `base` on and ra
// right after them (n + 2 instructions); and its exit: ra and the registers reloaded, the
// frame released in the return's delay slot (n + 3 instructions). n is a decimal number.
#define GPU_KEEP_S_(i) STORE32(r[SP] + gpu_frame_base_ + 4 * (i), r[S0 + (i)]);
#define GPU_RELOAD_S_(i) r[S0 + (i)] = LOAD32(r[SP] + gpu_frame_base_ + 4 * (i));
#define GPU_FRAME(bytes, base, n)                                                                          \
    RUN(1);                                                                                                \
    r[SP] -= (bytes);                                                                                      \
    constexpr u32 gpu_frame_base_ = (base);                                                                \
    REPEAT(n, GPU_KEEP_S_)                                                                                 \
    STORE32(r[SP] + (base) + 4 * (n), r[RA])
#define GPU_FRAME_RETURN(bytes, base, n)                                                                   \
    constexpr u32 gpu_frame_base_ = (base);                                                                \
    r[RA] = LOAD32(r[SP] + (base) + 4 * (n));                                                              \
    REPEAT(n, GPU_RELOAD_S_)                                                                               \
    RUN(2);                                                                                                \
    r[SP] += (bytes);                                                                                      \
    RETURN()
// A frame keeping ra alone, and its exit.
#define GPU_FRAME_RA(bytes, at)                                                                            \
    RUN(1);                                                                                                \
    r[SP] -= (bytes);                                                                                      \
    STORE32(r[SP] + (at), r[RA])
#define GPU_FRAME_RA_RETURN(bytes, at)                                                                     \
    r[RA] = LOAD32(r[SP] + (at));                                                                          \
    RUN(2);                                                                                                \
    r[SP] += (bytes);                                                                                      \
    RETURN()

// The trace test and, at the debug level that prints it, the trace line with a1 = s0: the
// line's block starts at `line`, the routine goes on at `after` (the call's return).
#define GPU_TRACE_S0(line, message, after)                                                                 \
        GPU_TRACE_TEST(after);                                                                             \
    NOT_TAKEN(line)                                                                                        \
        RUN(1);                                                                                            \
        r[A1] = r[S0];                                                                                     \
        GPU_TRACE_CALL(message, after);

// The type test of the word builders that ask the type getter: from the block at `first`
// (the first answer in v0) on at `alternative` for type 1 or 2, else at `standard`; the
// getter is asked a second time when the first answer is not 1.
#define GPU_TYPE_TEST(first, second_call, second, alternative, standard)                                   \
    RESUME(first)                                                                                          \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] == 1, alternative);                                                                  \
    NOT_TAKEN(second_call)                                                                                 \
        RUN(2);                                                                                            \
        CALL(kGpuGetType, second);                                                                         \
    RESUME(second)                                                                                         \
        RUN(3);                                                                                            \
        GOTO_IF(r[V0] != 2, standard);
