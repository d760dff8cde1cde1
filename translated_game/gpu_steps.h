// Steps the GPU library's routines share, as kit operations expanded inside a body: the
// driver table's slots read at the time of the call, the registers reached through the
// library's register address words, and the debug-level test with its trace line through
// the print routine the library's word names.
#pragma once

#include "translated_game/gpu_addresses.h"
#include "translated_game/kernel_call_addresses.h"

// The routine in driver slot `slot`: the table's address, then the slot (two loads).
#define GPU_SLOT(slot) (r[V0] = LOAD32(kGpuDriverPtr), LOAD32(r[V0] + (slot)))
// A register through its address word: the word, then the register.
#define GPU_IO_READ(ptr) (r[T0] = LOAD32(ptr), LOAD32(r[T0]))
#define GPU_IO_WRITE(ptr, value)                                                                           \
    r[T0] = LOAD32(ptr);                                                                            \
    STORE32(r[T0], value)
// Whether DMA channel 2 is busy (its control word's bit 24), into v0: four instructions.
#define GPU_DMA_BUSY()                                                                                     \
    r[V0] = GPU_IO_READ(kGpuDmaControlPtr) & kDmaBusy;                              \
    RUN(2)

// The debug-level test: on at `skip` below the trace level (five instructions).
#define GPU_TRACE_TEST(skip)                                                                               \
    RUN(1);                                                                                                \
    r[V0] = LOAD8U(kGpuDebugLevel);                                                         \
    RUN(3);                                                                                                \
    GOTO_IF(r[V0] < kGpuTraceLevel, skip)
// The trace line: the message in a0 (a1 and on as the routine set them), then the routine
// `gpu_debug_print` names (six instructions).
#define GPU_TRACE_CALL(message, ret)                                                                       \
    RUN(2);                                                                                                \
    r[A0] = message;                                                                                \
    r[V0] = LOAD32(kGpuDebugPrint);                                                         \
    RUN(3);                                                                                                \
    CALL(r[V0], ret)

// A read-back: `bytes` bytes of the library's copy `copy` to a0 by the BIOS copy; v0 = a0.
#define READ_BACK(hex, copied, copy, bytes)                                                                \
    GAME_ROUTINE(hex, 14, copied)                                                                          \
    {                                                                                                      \
        ROUTINE_BEGIN                                                                                      \
            RUN(1);                                                                                        \
            r[SP] -= 24;                                                                                   \
            STORE32(r[SP] + 16, r[S0]);                                                                    \
            STORE32(r[SP] + 20, r[RA]);                                                                    \
            RUN(6);                                                                                        \
            r[S0] = r[A0];                                                                                 \
            r[A1] = copy;                                                                                  \
            r[A2] = bytes;                                                                                 \
            CALL(kMemcpyStub, copied);                                                                     \
        RESUME(copied)                                                                                     \
            RUN(1);                                                                                        \
            r[V0] = r[S0];                                                                                 \
            r[RA] = LOAD32(r[SP] + 20);                                                                    \
            r[S0] = LOAD32(r[SP] + 16);                                                                    \
            RUN(2);                                                                                        \
            r[SP] += 24;                                                                                   \
            RETURN();                                                                                      \
        ROUTINE_END                                                                                        \
    }
