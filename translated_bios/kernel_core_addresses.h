// Addresses of the resident kernel's core: the heaps, event delivery, the kernel-call
// dispatchers, the exception path and the system-call handler's tail (all RAM addresses of
// the kernel copy at 0x500), with the kernel words they read.
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/kernel_calls.h"  // the kernel calls and kernel addresses several areas share

namespace virezazi {

// ---- Kernel heaps ----
inline constexpr u32 kHeap0Head = 0x6544;     // heap 0's free-list head word
inline constexpr u32 kHeap1Head = 0x6540;     // heap 1's
inline constexpr u32 kHeapSentinel = 0x6538;  // the value that ends every free list
inline constexpr u32 kHeapAlloc = 0x2088;
inline constexpr u32 kHeapFree = 0x21B0;
inline constexpr u32 kHeapRealloc = 0x2308;
inline constexpr u32 kHeapReallocTail = 0x2520;
inline constexpr u32 kHeap0Alloc = 0x2580;
inline constexpr u32 kHeap0Free = 0x2588;
inline constexpr u32 kHeap0Realloc = 0x2590;
inline constexpr u32 kHeap0Init = 0x2598;
inline constexpr u32 kHeap1Alloc = 0x25C8;
inline constexpr u32 kHeap1Free = 0x25D0;
inline constexpr u32 kHeap1Realloc = 0x25D8;
inline constexpr u32 kHeap1Init = 0x25E0;
inline constexpr u32 kHeap0Calloc = 0x275C;
inline constexpr u32 kMemoryFillCall = kernel_calls::bios_memset.number;  // A0:2Bh

// ---- Event delivery ----
using kernel::kDeliverEvent;
using kernel::kUndeliverEvent;

// ---- Kernel-call dispatch ----
inline constexpr u32 kTableDispatcher = 0x2AE0;
inline constexpr u32 kTableDispatchJumps = 0x4B7C;
inline constexpr u32 kUnimplementedCall = 0x2AFC;

// ---- Exception path ----
inline constexpr u32 kQueueArrayWord = kernel::kChainTableWord;  // address of the four queue heads
inline constexpr u32 kPcbWord = kernel::kProcessTableWord;  // address of the process control block
inline constexpr u32 kExceptionStackWord = 0x4B84;
inline constexpr u32 kExitContextWord = kernel::kExitRecordPointer;
inline constexpr u32 kDefaultExitContext = kernel::kDefaultExitRecord;
inline constexpr u32 kReadCauseEpc = 0x279C;
inline constexpr u32 kExceptionSave = 0x2810;
inline constexpr u32 kExceptionExit = 0x296C;
inline constexpr u32 kExceptionReturn = kernel::kReturnFromException;
// The thread control block's slots: register n at +8 + 4n, then these.
inline constexpr u32 kTcbRegs = 8;
inline constexpr u32 kTcbPc = 136;
inline constexpr u32 kTcbHi = 140;
inline constexpr u32 kTcbLo = 144;
inline constexpr u32 kTcbSr = 148;
inline constexpr u32 kTcbCause = 152;

// ---- System-call handler ----
inline constexpr u32 kSyscallHandlerHead = kernel::kExceptionCauseDispatch;
inline constexpr u32 kSyscallReturn = 0x1FD4;   // the head's call of the return from exception
using kernel::kQueueInsert;
inline constexpr u32 kSyscallQueueInstaller = 0x207C;
inline constexpr u32 kSyscallQueueNode = 0x463C;
inline constexpr u32 kExceptionCall = kernel_calls::bios_unresolved_exception.number;  // A0:40h

} // namespace virezazi
