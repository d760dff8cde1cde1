// Guest addresses of the game library's row of kernel-call stubs (one 16-byte stub per
// kernel service: the vector and the call number loaded, a jump to the vector), its two
// critical-section wrappers and the memory card's sector-63 clear built on two stubs.
// Shared by the routines and their tests.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- The stub of one kernel call ----
// S+0 t2 := vector, S+4 jump to t2, S+8 t1 := number (the delay slot), S+12 a no-op that
// only the resume point reaches; the stub falls through into the guest function at S+16.
inline constexpr u32 kStubBytes = 16;
inline constexpr u32 kStubResume = 12;

// The three kernel-call vectors.
inline constexpr u32 kVectorA0 = 0xA0;
inline constexpr u32 kVectorB0 = 0xB0;
inline constexpr u32 kVectorC0 = 0xC0;

struct KernelCallStub {
    u32 entry;
    u32 vector;
    u32 number;
};

// The numbers are the console kernel's: the translated BIOS names each call once
// (translated_bios/kernel_calls.h), and its tests check every stub here against that table.
// Every stub of the row, in address order (41 from 0x800D650C to 0x800D67E4, with the
// card routine and the critical-section wrappers between them, and the cache flush's stub
// in front of the movie-decoder library): X(entry's eight hex digits, resume point, vector,
// number), the list the stubs' declarations and the table below are made from.
#define GAME_KERNEL_CALL_STUBS(X) \
    X(800D650C, 0x800D6518, kVectorA0, 0x70) /* card file layer init */            \
    X(800D651C, 0x800D6528, kVectorA0, 0xAB) /* card info */                       \
    X(800D652C, 0x800D6538, kVectorA0, 0xAC) /* card directory load */             \
    X(800D653C, 0x800D6548, kVectorB0, 0x4A) /* card driver init */                \
    X(800D654C, 0x800D6558, kVectorB0, 0x4B) /* card driver start */               \
    X(800D6594, 0x800D65A0, kVectorB0, 0x4E) /* card sector write */               \
    X(800D65A4, 0x800D65B0, kVectorB0, 0x50) /* card: accept a new card */         \
    X(800D65B4, 0x800D65C0, kVectorB0, 0x3F) /* puts */                            \
    X(800D65C4, 0x800D65D0, kVectorA0, 0x13) /* save context */                    \
    X(800D65D4, 0x800D65E0, kVectorA0, 0x19) /* strcpy */                          \
    X(800D65E4, 0x800D65F0, kVectorA0, 0x1B) /* strlen */                          \
    X(800D65F4, 0x800D6600, kVectorA0, 0x2A) /* memcpy */                          \
    X(800D6604, 0x800D6610, kVectorA0, 0x2B) /* memset */                          \
    X(800D6614, 0x800D6620, kVectorA0, 0x3F) /* printf */                          \
    X(800D6624, 0x800D6630, kVectorA0, 0x39) /* heap init */                       \
    X(800D6634, 0x800D6640, kVectorA0, 0x49) /* GPU command word */                \
    X(800D6644, 0x800D6650, kVectorA0, 0x72) /* CD driver removal */               \
    X(800D6654, 0x800D6660, kVectorB0, 0x07) /* DeliverEvent */                    \
    X(800D6664, 0x800D6670, kVectorB0, 0x08) /* open event */                      \
    X(800D6674, 0x800D6680, kVectorB0, 0x09) /* close event */                     \
    X(800D6684, 0x800D6690, kVectorB0, 0x0A) /* wait event */                      \
    X(800D6694, 0x800D66A0, kVectorB0, 0x0B) /* test event */                      \
    X(800D66A4, 0x800D66B0, kVectorB0, 0x0C) /* enable event */                    \
    X(800D66B4, 0x800D66C0, kVectorB0, 0x0E) /* open thread */                     \
    X(800D66C4, 0x800D66D0, kVectorB0, 0x0F) /* close thread */                    \
    X(800D66D4, 0x800D66E0, kVectorB0, 0x10) /* change thread */                   \
    X(800D66E4, 0x800D66F0, kVectorB0, 0x14) /* pad stop */                        \
    X(800D66F4, 0x800D6700, kVectorB0, 0x15) /* pad init and start */              \
    X(800D6704, 0x800D6710, kVectorB0, 0x16) /* pad buttons */                     \
    X(800D6714, 0x800D6720, kVectorB0, 0x17) /* return from exception */           \
    X(800D6724, 0x800D6730, kVectorB0, 0x18) /* default exception exit */          \
    X(800D6734, 0x800D6740, kVectorB0, 0x19) /* custom exception exit */           \
    X(800D6764, 0x800D6770, kVectorB0, 0x32) /* file open */                       \
    X(800D6774, 0x800D6780, kVectorB0, 0x34) /* file read */                       \
    X(800D6784, 0x800D6790, kVectorB0, 0x35) /* file write */                      \
    X(800D6794, 0x800D67A0, kVectorB0, 0x36) /* file close */                      \
    X(800D67A4, 0x800D67B0, kVectorB0, 0x41) /* format device */                   \
    X(800D67B4, 0x800D67C0, kVectorB0, 0x42) /* first file */                      \
    X(800D67C4, 0x800D67D0, kVectorB0, 0x43) /* next file */                       \
    X(800D67D4, 0x800D67E0, kVectorB0, 0x5B) /* pad: vertical-blank acknowledge */ \
    X(800D67E4, 0x800D67F0, kVectorC0, 0x0A) /* root counter: acknowledge */       \
    X(800D78EC, 0x800D78F8, kVectorA0, 0x44) /* instruction-cache flush */

#define GAME_KERNEL_CALL_STUB_ROW(hex, resume, vector, number) KernelCallStub{GAME_ENTRY(hex), vector, number},
inline constexpr KernelCallStub kKernelCallStubs[] = {GAME_KERNEL_CALL_STUBS(GAME_KERNEL_CALL_STUB_ROW)};
#undef GAME_KERNEL_CALL_STUB_ROW

// The stub of a kernel call (0 when the row has none).
consteval u32 kernel_call_stub(u32 vector, u32 number)
{
    for (const KernelCallStub& stub : kKernelCallStubs)
        if (stub.vector == vector && stub.number == number)
            return stub.entry;
    return 0;
}

// The stubs other routines of the library call by name.
inline constexpr u32 kPutsStub = kernel_call_stub(kVectorB0, 0x3F);
inline constexpr u32 kPrintfStub = kernel_call_stub(kVectorA0, 0x3F);
inline constexpr u32 kDeliverEventStub = kernel_call_stub(kVectorB0, 0x07);
inline constexpr u32 kCardSectorWriteStub = kernel_call_stub(kVectorB0, 0x4E);
inline constexpr u32 kCardAllowNewStub = kernel_call_stub(kVectorB0, 0x50);
inline constexpr u32 kRcntAcknowledgeStub = kernel_call_stub(kVectorC0, 0x0A);
inline constexpr u32 kFlushCacheStub = kernel_call_stub(kVectorA0, 0x44);
// Those of the GPU library.
inline constexpr u32 kStrlenStub = kernel_call_stub(kVectorA0, 0x1B);
inline constexpr u32 kMemcpyStub = kernel_call_stub(kVectorA0, 0x2A);
inline constexpr u32 kMemsetStub = kernel_call_stub(kVectorA0, 0x2B);
inline constexpr u32 kGpuCommandWordStub = kernel_call_stub(kVectorA0, 0x49);
// The interrupt manager's, the vertical-sync wait's and the pad routines' stubs.
inline constexpr u32 kSaveContextStub = kernel_call_stub(kVectorA0, 0x13);
inline constexpr u32 kCdRemoveStub = kernel_call_stub(kVectorA0, 0x72);
inline constexpr u32 kPadStopStub = kernel_call_stub(kVectorB0, 0x14);
inline constexpr u32 kPadInitStartStub = kernel_call_stub(kVectorB0, 0x15);
inline constexpr u32 kPadButtonsStub = kernel_call_stub(kVectorB0, 0x16);
inline constexpr u32 kReturnFromExceptionStub = kernel_call_stub(kVectorB0, 0x17);
inline constexpr u32 kDefaultExitStub = kernel_call_stub(kVectorB0, 0x18);
inline constexpr u32 kCustomExitStub = kernel_call_stub(kVectorB0, 0x19);
inline constexpr u32 kPadChangeClearStub = kernel_call_stub(kVectorB0, 0x5B);
// Those of the program start, the SPU layer and the sound library's transfer waits.
inline constexpr u32 kHeapInitStub = kernel_call_stub(kVectorA0, 0x39);
inline constexpr u32 kOpenEventStub = kernel_call_stub(kVectorB0, 0x08);
inline constexpr u32 kWaitEventStub = kernel_call_stub(kVectorB0, 0x0A);
inline constexpr u32 kEnableEventStub = kernel_call_stub(kVectorB0, 0x0C);
// The sound library's transfer poll tests its event through this one, and the CD library's
// tests read its events' state through it.
inline constexpr u32 kTestEventStub = kernel_call_stub(kVectorB0, 0x0B);
// The memory-card events' and probe's.
inline constexpr u32 kCloseEventStub = kernel_call_stub(kVectorB0, 0x09);
inline constexpr u32 kCardInfoStub = kernel_call_stub(kVectorA0, 0xAB);
inline constexpr u32 kCardDirectoryLoadStub = kernel_call_stub(kVectorA0, 0xAC);
inline constexpr u32 kCardDriverInitStub = kernel_call_stub(kVectorB0, 0x4A);
inline constexpr u32 kCardDriverStartStub = kernel_call_stub(kVectorB0, 0x4B);
inline constexpr u32 kCardFilesInitStub = kernel_call_stub(kVectorA0, 0x70);
// The card files' and directory's.
inline constexpr u32 kStrcpyStub = kernel_call_stub(kVectorA0, 0x19);
inline constexpr u32 kFileOpenStub = kernel_call_stub(kVectorB0, 0x32);
inline constexpr u32 kFileReadStub = kernel_call_stub(kVectorB0, 0x34);
inline constexpr u32 kFileWriteStub = kernel_call_stub(kVectorB0, 0x35);
inline constexpr u32 kFileCloseStub = kernel_call_stub(kVectorB0, 0x36);
inline constexpr u32 kFirstFileStub = kernel_call_stub(kVectorB0, 0x42);
inline constexpr u32 kNextFileStub = kernel_call_stub(kVectorB0, 0x43);

// ---- Critical sections (SYSCALL 1 and 2), four instructions each ----
#define GAME_ENTRY_kEnterCriticalSection GAME_AT(800D6744)
inline constexpr u32 kEnterCriticalSection = GAME_ENTRY(kEnterCriticalSection);
#define GAME_ENTRY_kLeaveCriticalSection GAME_AT(800D6754)
inline constexpr u32 kLeaveCriticalSection = GAME_ENTRY(kLeaveCriticalSection);
inline constexpr u32 kCriticalSectionBytes = 16;
inline constexpr u32 kSyscallEnterCritical = 1;
inline constexpr u32 kSyscallLeaveCritical = 2;

// ---- Card sector-63 clear ----
#define GAME_ENTRY_kCardSector63Clear GAME_AT(800D655C)
inline constexpr u32 kCardSector63Clear = GAME_ENTRY(kCardSector63Clear);
inline constexpr u32 kCardSector63ClearBytes = 56;
inline constexpr u32 kCardSector63AfterAllow = 0x800D6570;
inline constexpr u32 kCardSector63AfterWrite = 0x800D6580;
inline constexpr u32 kCardSector63Frame = 24;  // s0 at +16, ra at +20
inline constexpr u32 kCardClearedSector = 63;

} // namespace game
