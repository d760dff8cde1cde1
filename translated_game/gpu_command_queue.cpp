// The GPU library's command queue engine: a request (an operation of the driver, its
// argument block, the block's size and a parameter word) runs at once when the GPU is free
// and nothing waits, or goes into the 64-entry ring; the queue advance, also DMA channel 2's
// completion callback, starts the waiting requests one after another and calls the game's
// drawing-completion callback once the last has finished. Around it: the synchronisation,
// the 240-vertical-blank time-out of every wait with its report and recovery, the queue and
// GPU reset with the type detection, the ordering-table clear by DMA channel 6, the status
// read and a byte fill. Every change of the queue happens with the interrupt mask at 0;
// every register is reached through the library's register address words.
//
// The library's routines lie back to back, each range running to the next routine's entry;
// where a description's steps account for fewer instructions than that, the rest are charged
// with a block every call of the routine runs once.
#include "runtime/core/translated_kit.h"
#include "translated_game/gpu_steps.h"
#include "translated_game/kernel_call_addresses.h"

using namespace kit;
using namespace game;

namespace {

constexpr u32 entry_of(u32 index)
{
    return kGpuQueue + kGpuRequestBytes * index;
}

constexpr u32 waiting(u32 write, u32 read)
{
    return (write - read) & kGpuQueueIndexMask;
}

} // namespace

// The queue's indices into v0 (write) and v1 (read): three instructions.
#define LOAD_INDICES()                                                                                     \
    RUN(1);                                                                                                \
    r[V0] = LOAD32(kGpuQueueWrite);                                                                        \
    r[V1] = LOAD32(kGpuQueueRead)

// Status read: v0 = GPUSTAT.
GAME_ROUTINE(kGpuStatusRead, 6)
{
    ROUTINE_BEGIN
        RUN(1);
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(3);
        RETURN();
    ROUTINE_END
}

// Ordering-table clear by DMA channel 6: a0 table, a1 entries; the channel started on the
// last entry walking down, then its end waited for under the time-out. v0 = a1, or -1 on a
// time-out. A count of 0 starts nothing (the channel would take it as 65536 entries below
// the table) and returns 0.
GAME_ROUTINE(kGpuOtClearDma, 58, not_taken(0x800D5104), 0x800D5178, not_taken(0x800D5198), 0x800D51A0,
             not_taken(0x800D51A8), label(0x800D51B4), label(0x800D51B8))
{
    ROUTINE_BEGIN
        GPU_FRAME(32, 16, 2);
        RUN(4);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[V0] = r[S1];
        GOTO_IF(r[S1] == 0, 0x800D51B8);
    NOT_TAKEN(0x800D5104)
        RUN(8);
        r[V0] = GPU_IO_READ(kGpuDpcrPtr);
        RUN(2);
        r[V0] |= kDpcrOtcEnable;
        GPU_IO_WRITE(kGpuDpcrPtr, r[V0]);
        GPU_IO_WRITE(kGpuOtcControlPtr, 0);
        RUN(3);
        r[V0] = r[S0] + 4 * r[S1] - 4;
        GPU_IO_WRITE(kGpuOtcAddressPtr, r[V0]);
        GPU_IO_WRITE(kGpuOtcBlockPtr, r[S1]);
        RUN(2);
        GPU_IO_WRITE(kGpuOtcControlPtr, kOtcStart);
        RUN(2);
        CALL(kGpuArmTimeOut, 0x800D5178);
    RESUME(0x800D5178)
        r[V0] = GPU_IO_READ(kGpuOtcControlPtr);
        RUN(6);
        GOTO_IF((r[V0] & kDmaBusy) == 0, 0x800D51B4);
    NOT_TAKEN(0x800D5198)
        RUN(2);
        CALL(kGpuCheckTimeOut, 0x800D51A0);
    RESUME(0x800D51A0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D5178);
    NOT_TAKEN(0x800D51A8)
        RUN(3);
        r[V0] = 0xFFFFFFFF;
        GOTO(0x800D51B8);
    LABEL(0x800D51B4)
        RUN(1);
        r[V0] = r[S1];
    LABEL(0x800D51B8)
        GPU_FRAME_RETURN(32, 16, 2);
    ROUTINE_END
}

// Enqueue: a0 operation, a1 argument block, a2 its size in bytes, a3 parameter word (kept
// in s0-s3). Waits while the queue is full; runs the request at once in mode 0, or in mode
// 1 when nothing waits, the channel is idle and no drawing-completion callback is set;
// otherwise queues it (a block of non-zero size copied into the entry) and runs the advance.
// v0 = 0 when run at once, the number waiting after a queued request, -1 on a time-out.
GAME_ROUTINE(kGpuEnqueue, 185, 0x800D5AF0, not_taken(0x800D5B10), 0x800D5B18, not_taken(0x800D5B20), 0x800D5B28,
             label(0x800D5B30), 0x800D5B38, not_taken(0x800D5B5C), not_taken(0x800D5B74), not_taken(0x800D5B8C),
             label(0x800D5BA0), not_taken(0x800D5BB8), 0x800D5BC4, 0x800D5BE4, label(0x800D5BEC), 0x800D5BFC,
             not_taken(0x800D5C28), label(0x800D5C34), label(0x800D5C54), label(0x800D5C6C), label(0x800D5C74),
             0x800D5CA0, 0x800D5CA8, label(0x800D5CC4), label(0x800D5CC8))
{
    ROUTINE_BEGIN
        GPU_FRAME(40, 16, 4);
        RUN(54);
        r[S0] = r[A0];
        r[S1] = r[A1];
        r[S2] = r[A2];
        r[S3] = r[A3];
        CALL(kGpuArmTimeOut, 0x800D5AF0);
    RESUME(0x800D5AF0)
        LOAD_INDICES();
        RUN(5);
        GOTO_IF(((r[V0] + 1) & kGpuQueueIndexMask) != r[V1], 0x800D5B30);
    NOT_TAKEN(0x800D5B10)
        RUN(2);
        CALL(kGpuCheckTimeOut, 0x800D5B18);
    RESUME(0x800D5B18)
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D5CC4);
    NOT_TAKEN(0x800D5B20)
        RUN(2);
        CALL(kGpuQueueAdvance, 0x800D5B28);
    RESUME(0x800D5B28)
        RUN(2);
        GOTO(0x800D5AF0);
    LABEL(0x800D5B30)
        RUN(2);
        r[A0] = 0;
        CALL(kSwapIMask, 0x800D5B38);
    RESUME(0x800D5B38)
        RUN(2);
        STORE32(kGpuDrawPending, 1);
        STORE32(kGpuEnqueueSavedMask, r[V0]);
        RUN(1);
        r[V0] = LOAD8U(kGpuQueueMode);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D5BA0);
    NOT_TAKEN(0x800D5B5C)
        LOAD_INDICES();
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x800D5BEC);
    NOT_TAKEN(0x800D5B74)
        GPU_DMA_BUSY();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D5BEC);
    NOT_TAKEN(0x800D5B8C)
        RUN(1);
        r[V0] = LOAD32(kGpuDrawCallback);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800D5BEC);
    LABEL(0x800D5BA0)
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        GOTO_IF((r[V0] & kGpuStatReady) == 0, 0x800D5BA0);
    NOT_TAKEN(0x800D5BB8)
        RUN(3);
        r[A0] = r[S1];
        r[A1] = r[S3];
        CALL(r[S0], 0x800D5BC4);
    RESUME(0x800D5BC4)
        RUN(1);
        STORE32(kGpuLastRequest + 0, r[S0]);
        STORE32(kGpuLastRequest + 4, r[S1]);
        STORE32(kGpuLastRequest + 8, r[S3]);
        RUN(1);
        r[A0] = LOAD32(kGpuEnqueueSavedMask);
        RUN(2);
        CALL(kSwapIMask, 0x800D5BE4);
    RESUME(0x800D5BE4)
        RUN(2);
        r[V0] = 0;
        GOTO(0x800D5CC8);
    LABEL(0x800D5BEC)
        RUN(4);
        r[A0] = kGpuDmaChannel;
        r[A1] = kGpuQueueAdvance;
        CALL(kSetDmaCallback, 0x800D5BFC);
    RESUME(0x800D5BFC)
        RUN(1);
        r[V0] = LOAD32(kGpuQueueWrite);
        RUN(9);
        r[T0] = entry_of(r[V0]);
        GOTO_IF(r[S2] != 0, 0x800D5C34);
    NOT_TAKEN(0x800D5C28)
        STORE32(r[T0] + kRequestArgument, r[S1]);
        RUN(2);
        GOTO(0x800D5C74);
    LABEL(0x800D5C34)
        RUN(8);
        r[T3] = static_cast<u32>(static_cast<i32>(r[S2]) / 4);
        r[T1] = r[S1];
        r[T2] = r[T0] + kRequestBlock;
        GOTO_IF(static_cast<i32>(r[T3]) <= 0, 0x800D5C6C);
    LABEL(0x800D5C54)
        r[V1] = LOAD32(r[T1]);
        RUN(1);
        r[T1] += 4;
        STORE32(r[T2], r[V1]);
        RUN(3);
        r[T3] -= 1;
        r[T2] += 4;
        GOTO_IF(r[T3] != 0, 0x800D5C54);
    LABEL(0x800D5C6C)
        RUN(1);
        STORE32(r[T0] + kRequestArgument, r[T0] + kRequestBlock);
    LABEL(0x800D5C74)
        STORE32(r[T0] + kRequestParameter, r[S3]);
        STORE32(r[T0] + kRequestOperation, r[S0]);
        RUN(1);
        r[V0] = LOAD32(kGpuQueueWrite);
        RUN(2);
        r[V0] = (r[V0] + 1) & kGpuQueueIndexMask;
        STORE32(kGpuQueueWrite, r[V0]);
        RUN(1);
        r[A0] = LOAD32(kGpuEnqueueSavedMask);
        RUN(2);
        CALL(kSwapIMask, 0x800D5CA0);
    RESUME(0x800D5CA0)
        RUN(2);
        CALL(kGpuQueueAdvance, 0x800D5CA8);
    RESUME(0x800D5CA8)
        LOAD_INDICES();
        RUN(4);
        r[V0] = waiting(r[V0], r[V1]);
        GOTO(0x800D5CC8);
    LABEL(0x800D5CC4)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800D5CC8)
        GPU_FRAME_RETURN(40, 16, 4);
    ROUTINE_END
}

// Queue advance, also DMA channel 2's completion callback. v0 = 1 when the channel was busy;
// otherwise the requests still waiting. With interrupts masked it starts the entries at the
// read index while the channel stays idle (removing the channel's callback when it starts
// the last one and no drawing-completion callback is set); then, the queue empty and the
// channel idle, it calls a pending drawing-completion callback once. When a time-out inside
// an operation it started has emptied the queue, it stops there, touching neither index and
// calling no callback.
GAME_ROUTINE(kGpuQueueAdvance, 191, not_taken(0x800D5D08), label(0x800D5D10), 0x800D5DE0, not_taken(0x800D5E00),
             label(0x800D5E18), not_taken(0x800D5E38), not_taken(0x800D5E4C), 0x800D5E58, not_taken(0x800D5E70),
             0x800D5E9C, not_taken(0x800D5EE8), not_taken(0x800D5F0C), label(0x800D5F24), 0x800D5F34,
             not_taken(0x800D5F4C), not_taken(0x800D5F64), not_taken(0x800D5F78), not_taken(0x800D5F8C), 0x800D5FA0,
             label(0x800D5FA8), 0x800D5FB8, label(0x800D5FD0))
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        GPU_DMA_BUSY();
        RUN(2);
        r[V1] = r[V0];
        r[V0] = 1;
        GOTO_IF(r[V1] == 0, 0x800D5D10);
    NOT_TAKEN(0x800D5D08)
        RUN(2);
        GOTO(0x800D5FD0);
    LABEL(0x800D5D10)
        RUN(52);
        r[A0] = 0;
        CALL(kSwapIMask, 0x800D5DE0);
    RESUME(0x800D5DE0)
        RUN(1);
        STORE32(kGpuAdvanceSavedMask, r[V0]);
        LOAD_INDICES();
        RUN(3);
        GOTO_IF(r[V0] == r[V1], 0x800D5F24);
    NOT_TAKEN(0x800D5E00)
        GPU_DMA_BUSY();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D5F24);
    LABEL(0x800D5E18)
        RUN(1);
        r[S0] = LOAD32(kGpuQueueRead);
        r[V1] = LOAD32(kGpuQueueWrite);
        RUN(5);
        GOTO_IF(((r[S0] + 1) & kGpuQueueIndexMask) != r[V1], 0x800D5E58);
    NOT_TAKEN(0x800D5E38)
        RUN(1);
        r[V0] = LOAD32(kGpuDrawCallback);
        RUN(3);
        GOTO_IF(r[V0] != 0, 0x800D5E58);
    NOT_TAKEN(0x800D5E4C)
        RUN(3);
        r[A0] = kGpuDmaChannel;
        r[A1] = 0;
        CALL(kSetDmaCallback, 0x800D5E58);
    RESUME(0x800D5E58)
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        GOTO_IF((r[V0] & kGpuStatReady) == 0, 0x800D5E58);
    NOT_TAKEN(0x800D5E70)
        RUN(6);
        r[T0] = entry_of(r[S0]);
        r[V0] = LOAD32(r[T0] + kRequestOperation);
        r[A0] = LOAD32(r[T0] + kRequestArgument);
        r[A1] = LOAD32(r[T0] + kRequestParameter);
        RUN(2);
        CALL(r[V0], 0x800D5E9C);
    RESUME(0x800D5E9C)
        RUN(7);
        r[T0] = entry_of(r[S0]);
        r[V0] = LOAD32(r[T0] + kRequestOperation);
        STORE32(kGpuLastRequest + 0, r[V0]);
        r[V0] = LOAD32(r[T0] + kRequestArgument);
        STORE32(kGpuLastRequest + 4, r[V0]);
        r[V0] = LOAD32(r[T0] + kRequestParameter);
        STORE32(kGpuLastRequest + 8, r[V0]);
        RUN(1);
        r[V0] = LOAD32(kGpuQueueRead);
        r[V1] = LOAD32(kGpuQueueWrite);
        RUN(3);
        GOTO_IF(r[V0] == r[V1], 0x800D5FA8);
    NOT_TAKEN(0x800D5EE8)
        RUN(3);
        r[V0] = (r[S0] + 1) & kGpuQueueIndexMask;
        STORE32(kGpuQueueRead, r[V0]);
        RUN(1);
        r[V1] = LOAD32(kGpuQueueWrite);
        RUN(3);
        GOTO_IF(r[V0] == r[V1], 0x800D5F24);
    NOT_TAKEN(0x800D5F0C)
        GPU_DMA_BUSY();
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D5E18);
    LABEL(0x800D5F24)
        RUN(1);
        r[A0] = LOAD32(kGpuAdvanceSavedMask);
        RUN(2);
        CALL(kSwapIMask, 0x800D5F34);
    RESUME(0x800D5F34)
        LOAD_INDICES();
        RUN(3);
        GOTO_IF(r[V0] != r[V1], 0x800D5FB8);
    NOT_TAKEN(0x800D5F4C)
        GPU_DMA_BUSY();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D5FB8);
    NOT_TAKEN(0x800D5F64)
        RUN(1);
        r[V0] = LOAD32(kGpuDrawPending);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D5FB8);
    NOT_TAKEN(0x800D5F78)
        RUN(1);
        r[V0] = LOAD32(kGpuDrawCallback);
        RUN(3);
        GOTO_IF(r[V0] == 0, 0x800D5FB8);
    NOT_TAKEN(0x800D5F8C)
        RUN(1);
        STORE32(kGpuDrawPending, 0);
        r[V0] = LOAD32(kGpuDrawCallback);
        RUN(2);
        CALL(r[V0], 0x800D5FA0);
    RESUME(0x800D5FA0)
        RUN(2);
        GOTO(0x800D5FB8);
    LABEL(0x800D5FA8)
        RUN(1);
        r[A0] = LOAD32(kGpuAdvanceSavedMask);
        RUN(2);
        CALL(kSwapIMask, 0x800D5FB8);
    RESUME(0x800D5FB8)
        LOAD_INDICES();
        RUN(3);
        r[V0] = waiting(r[V0], r[V1]);
    LABEL(0x800D5FD0)
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Queue and GPU reset: a0 & 7 the level. Every level empties the queue; level 0 also stops
// channel 2, resets the GPU, clears the control shadow and the queue and returns the type
// the detection finds (a0 passed on whole); level 1 stops channel 2 and resets the GPU's
// command path; other levels do nothing more. v0 = 0 but for level 0.
GAME_ROUTINE(kGpuQueueReset, 79, 0x800D5FF8, not_taken(0x800D6024), not_taken(0x800D6030), label(0x800D6084),
             0x800D60D4, 0x800D60E8, 0x800D60F8, not_taken(0x800D6104), 0x800D610C)
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(3);
        r[S0] = r[A0];
        r[A0] = 0;
        CALL(kSwapIMask, 0x800D5FF8);
    RESUME(0x800D5FF8)
        RUN(5);
        STORE32(kGpuResetSavedMask, r[V0]);
        STORE32(kGpuQueueRead, 0);
        STORE32(kGpuQueueWrite, 0);
        RUN(3);
        r[V0] = r[S0] & 7;
        GOTO_IF(r[V0] == 0, 0x800D6084);
    NOT_TAKEN(0x800D6024)
        RUN(3);
        GOTO_IF(r[V0] != 1, 0x800D60E8);
    NOT_TAKEN(0x800D6030)
        RUN(6);
        GPU_IO_WRITE(kGpuDmaControlPtr, kDmaStopped);
        r[V0] = GPU_IO_READ(kGpuDpcrPtr);
        RUN(1);
        GPU_IO_WRITE(kGpuDpcrPtr, r[V0] | kDpcrGpuEnable);
        RUN(1);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x02000000);
        RUN(1);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x01000000);
        RUN(2);
        GOTO(0x800D60E8);
    LABEL(0x800D6084)
        RUN(6);
        GPU_IO_WRITE(kGpuDmaControlPtr, kDmaStopped);
        r[V0] = GPU_IO_READ(kGpuDpcrPtr);
        RUN(1);
        GPU_IO_WRITE(kGpuDpcrPtr, r[V0] | kDpcrGpuEnable);
        GPU_IO_WRITE(kGpuControlPortPtr, 0);
        RUN(5);
        r[A0] = kGpuControlShadow;
        r[A1] = 0;
        r[A2] = kGpuControlShadowBytes;
        CALL(kGpuByteFill, 0x800D60D4);
    RESUME(0x800D60D4)
        RUN(5);
        r[A0] = kGpuQueue;
        r[A1] = 0;
        r[A2] = kGpuQueueBytes;
        CALL(kGpuByteFill, 0x800D60E8);
    RESUME(0x800D60E8)
        RUN(1);
        r[A0] = LOAD32(kGpuResetSavedMask);
        RUN(2);
        CALL(kSwapIMask, 0x800D60F8);
    RESUME(0x800D60F8)
        RUN(3);
        r[V0] = 0;
        GOTO_IF((r[S0] & 7) != 0, 0x800D610C);
    NOT_TAKEN(0x800D6104)
        RUN(2);
        r[A0] = r[S0];
        CALL(kGpuDetectType, 0x800D610C);
    RESUME(0x800D610C)
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Synchronisation: a0 = 0 waits until the queue has drained and the GPU is idle (0, or -1
// on a time-out); any other a0 polls: the number waiting (the advance run once), else 1
// while the channel is busy or the GPU not ready, else 0.
GAME_ROUTINE(kGpuSync, 82, not_taken(0x800D6148), 0x800D6150, not_taken(0x800D6168), 0x800D6170, 0x800D6178,
             not_taken(0x800D6180), label(0x800D6188), not_taken(0x800D61A0), label(0x800D61B8), 0x800D61C0,
             not_taken(0x800D61C8), label(0x800D61D0), not_taken(0x800D6208), 0x800D6210, label(0x800D6218),
             not_taken(0x800D6230), not_taken(0x800D6248), label(0x800D6250), label(0x800D6254))
{
    ROUTINE_BEGIN
        GPU_FRAME(24, 16, 1);
        RUN(8);
        GOTO_IF(r[A0] != 0, 0x800D61D0);
    NOT_TAKEN(0x800D6148)
        RUN(2);
        CALL(kGpuArmTimeOut, 0x800D6150);
    RESUME(0x800D6150)
        LOAD_INDICES();
        RUN(3);
        GOTO_IF(r[V0] == r[V1], 0x800D6188);
    NOT_TAKEN(0x800D6168)
        RUN(2);
        CALL(kGpuQueueAdvance, 0x800D6170);
    RESUME(0x800D6170)
        RUN(2);
        CALL(kGpuCheckTimeOut, 0x800D6178);
    RESUME(0x800D6178)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D6150);
    NOT_TAKEN(0x800D6180)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0x800D6254);
    LABEL(0x800D6188)
        GPU_DMA_BUSY();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D61B8);
    NOT_TAKEN(0x800D61A0)
        r[V1] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        r[V0] = 0;
        GOTO_IF((r[V1] & kGpuStatReady) != 0, 0x800D6254);
    LABEL(0x800D61B8)
        RUN(2);
        CALL(kGpuCheckTimeOut, 0x800D61C0);
    RESUME(0x800D61C0)
        RUN(2);
        GOTO_IF(r[V0] == 0, 0x800D6188);
    NOT_TAKEN(0x800D61C8)
        RUN(2);
        r[V0] = 0xFFFFFFFF;
        GOTO(0x800D6254);
    LABEL(0x800D61D0)
        LOAD_INDICES();
        RUN(11);
        r[S0] = waiting(r[V0], r[V1]);
        GOTO_IF(r[S0] == 0, 0x800D6218);
    NOT_TAKEN(0x800D6208)
        RUN(2);
        CALL(kGpuQueueAdvance, 0x800D6210);
    RESUME(0x800D6210)
        RUN(2);
        r[V0] = r[S0];
        GOTO(0x800D6254);
    LABEL(0x800D6218)
        GPU_DMA_BUSY();
        RUN(2);
        GOTO_IF(r[V0] != 0, 0x800D6250);
    NOT_TAKEN(0x800D6230)
        r[V1] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(4);
        r[V0] = 0;
        GOTO_IF((r[V1] & kGpuStatReady) == 0, 0x800D6250);
    NOT_TAKEN(0x800D6248)
        RUN(2);
        GOTO(0x800D6254);
    LABEL(0x800D6250)
        RUN(1);
        r[V0] = 1;
    LABEL(0x800D6254)
        GPU_FRAME_RETURN(24, 16, 1);
    ROUTINE_END
}

// Time-out arming: the deadline 240 vertical blanks ahead, no check made; v0 = the deadline.
GAME_ROUTINE(kGpuArmTimeOut, 13, 0x800D6278)
{
    ROUTINE_BEGIN
        GPU_FRAME_RA(24, 16);
        RUN(3);
        r[A0] = 0xFFFFFFFF;
        CALL(kVsync, 0x800D6278);
    RESUME(0x800D6278)
        RUN(2);
        r[V0] += kGpuTimeOutVblanks;
        STORE32(kGpuTimeOutDeadline, r[V0]);
        RUN(1);
        STORE32(kGpuTimeOutPolls, 0);
        GPU_FRAME_RA_RETURN(24, 16);
    ROUTINE_END
}

// Time-out check, once per poll: 0 while the wait may go on. Past the deadline, or at the
// 0xF0001st check since arming, it prints the engine's state and the last request (through
// the BIOS print directly), drops every waiting request, stops channel 2, acknowledges the
// GPU's interrupt, resets its command buffer and returns -1.
GAME_ROUTINE(kGpuCheckTimeOut, 91, 0x800D62AC, not_taken(0x800D62C4), not_taken(0x800D62E8), label(0x800D62F0),
             0x800D6354, 0x800D6374, 0x800D637C, 0x800D63F4, label(0x800D63F8))
{
    ROUTINE_BEGIN
        GPU_FRAME_RA(32, 24);
        RUN(3);
        r[A0] = 0xFFFFFFFF;
        CALL(kVsync, 0x800D62AC);
    RESUME(0x800D62AC)
        RUN(1);
        r[V1] = LOAD32(kGpuTimeOutDeadline);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V1]) < static_cast<i32>(r[V0]), 0x800D62F0);
    NOT_TAKEN(0x800D62C4)
        RUN(1);
        r[V1] = LOAD32(kGpuTimeOutPolls);
        RUN(2);
        STORE32(kGpuTimeOutPolls, r[V1] + 1);
        RUN(4);
        GOTO_IF(static_cast<i32>(r[V1]) > static_cast<i32>(kGpuTimeOutPollLimit), 0x800D62F0);
    NOT_TAKEN(0x800D62E8)
        RUN(2);
        r[V0] = 0;
        GOTO(0x800D63F8);
    LABEL(0x800D62F0)
        RUN(8);
        r[V0] = LOAD32(kGpuQueueWrite);
        r[V1] = LOAD32(kGpuQueueRead);
        RUN(2);
        r[A1] = waiting(r[V0], r[V1]);
        r[A2] = GPU_IO_READ(kGpuControlPortPtr);
        r[A2] = GPU_IO_READ(kGpuControlPortPtr);
        r[A3] = GPU_IO_READ(kGpuDmaControlPtr);
        r[V0] = GPU_IO_READ(kGpuDmaAddressPtr);
        STORE32(r[SP] + 16, r[V0]);
        RUN(4);
        r[A0] = kGpuTimeOutStateFormat;
        CALL(kPrintfStub, 0x800D6354);
    RESUME(0x800D6354)
        RUN(1);
        r[A1] = LOAD32(kGpuLastRequest + 0);
        r[A2] = LOAD32(kGpuLastRequest + 4);
        r[A3] = LOAD32(kGpuLastRequest + 8);
        RUN(4);
        r[A0] = kGpuTimeOutRequestFormat;
        CALL(kPrintfStub, 0x800D6374);
    RESUME(0x800D6374)
        RUN(2);
        r[A0] = 0;
        CALL(kSwapIMask, 0x800D637C);
    RESUME(0x800D637C)
        RUN(9);
        STORE32(kGpuResetSavedMask, r[V0]);
        STORE32(kGpuQueueRead, 0);
        STORE32(kGpuQueueWrite, 0);
        RUN(1);
        GPU_IO_WRITE(kGpuDmaControlPtr, kDmaStopped);
        r[V0] = GPU_IO_READ(kGpuDpcrPtr);
        RUN(1);
        GPU_IO_WRITE(kGpuDpcrPtr, r[V0] | kDpcrGpuEnable);
        RUN(1);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x02000000);
        RUN(1);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x01000000);
        RUN(1);
        r[A0] = LOAD32(kGpuResetSavedMask);
        RUN(2);
        CALL(kSwapIMask, 0x800D63F4);
    RESUME(0x800D63F4)
        RUN(1);
        r[V0] = 0xFFFFFFFF;
    LABEL(0x800D63F8)
        GPU_FRAME_RA_RETURN(32, 24);
    ROUTINE_END
}

// GPU type detection: information index 7 answering 2 gives type 3 (4 with a0 bit 3, after
// GP1 09h); otherwise a draw-mode probe that keeps the texture-page bits and sets bit 12:
// GPUSTAT bit 12 clear gives type 0, set type 1 (2 with a0 bit 3, after GP1 20h).
GAME_ROUTINE(kGpuDetectType, 55, not_taken(0x800D6444), not_taken(0x800D6450), label(0x800D6468), not_taken(0x800D64B8),
             not_taken(0x800D64C4), label(0x800D64D8))
{
    ROUTINE_BEGIN
        RUN(6);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x10000007);
        r[V0] = GPU_IO_READ(kGpuDataPortPtr);
        RUN(6);
        r[V0] &= 0x00FFFFFF;
        GOTO_IF(r[V0] != 2, 0x800D6468);
    NOT_TAKEN(0x800D6444)
        RUN(3);
        r[V0] = 3;
        GOTO_IF((r[A0] & 8) == 0, 0x800D64D8);
    NOT_TAKEN(0x800D6450)
        RUN(2);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x09000001);
        RUN(2);
        r[V0] = 4;
        GOTO(0x800D64D8);
    LABEL(0x800D6468)
        r[V0] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(9);
        r[V0] = 0xE1001000 | (r[V0] & 0x3FFF);
        GPU_IO_WRITE(kGpuDataPortPtr, r[V0]);
        r[V0] = GPU_IO_READ(kGpuDataPortPtr);
        r[V1] = GPU_IO_READ(kGpuControlPortPtr);
        RUN(3);
        r[V0] = 0;
        GOTO_IF((r[V1] & 0x1000) == 0, 0x800D64D8);
    NOT_TAKEN(0x800D64B8)
        RUN(3);
        r[V0] = 1;
        GOTO_IF((r[A0] & 8) == 0, 0x800D64D8);
    NOT_TAKEN(0x800D64C4)
        RUN(2);
        GPU_IO_WRITE(kGpuControlPortPtr, 0x20000504);
        RUN(1);
        r[V0] = 2;
    LABEL(0x800D64D8)
        RUN(2);
        RETURN();
    ROUTINE_END
}

// Byte fill: the low byte of a1 into a2 bytes from a0, in ascending order; v0 = -1.
GAME_ROUTINE(kGpuByteFill, 11, label(0x800D64EC), label(0x800D6500))
{
    ROUTINE_BEGIN
        RUN(3);
        r[SP] -= 8;
        r[V0] = 0xFFFFFFFF;
        GOTO_IF(r[A2] == 0, 0x800D6500);
    LABEL(0x800D64EC)
        STORE8(r[A0], r[A1]);
        RUN(4);
        r[A2] -= 1;
        r[A0] += 1;
        GOTO_IF(r[A2] != 0, 0x800D64EC);
    LABEL(0x800D6500)
        RUN(3);
        r[SP] += 8;
        RETURN();
    ROUTINE_END
}
