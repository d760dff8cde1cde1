// Guest addresses of the game library's row of kernel-call stubs (one 16-byte stub per
// kernel service: the vector and the call number loaded, a jump to the vector), its two
// critical-section wrappers and the memory card's sector-63 clear built on two stubs.
// Shared by the routines and their tests.
#pragma once

#include "runtime/core/psx_types.h"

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
// in front of the movie-decoder library).
inline constexpr KernelCallStub kKernelCallStubs[] = {
    {0x800D650C, kVectorA0, 0x70},  // card file layer init
    {0x800D651C, kVectorA0, 0xAB},  // card info
    {0x800D652C, kVectorA0, 0xAC},  // card directory load
    {0x800D653C, kVectorB0, 0x4A},  // card driver init
    {0x800D654C, kVectorB0, 0x4B},  // card driver start
    {0x800D6594, kVectorB0, 0x4E},  // card sector write
    {0x800D65A4, kVectorB0, 0x50},  // card: accept a new card
    {0x800D65B4, kVectorB0, 0x3F},  // puts
    {0x800D65C4, kVectorA0, 0x13},  // save context
    {0x800D65D4, kVectorA0, 0x19},  // strcpy
    {0x800D65E4, kVectorA0, 0x1B},  // strlen
    {0x800D65F4, kVectorA0, 0x2A},  // memcpy
    {0x800D6604, kVectorA0, 0x2B},  // memset
    {0x800D6614, kVectorA0, 0x3F},  // printf
    {0x800D6624, kVectorA0, 0x39},  // heap init
    {0x800D6634, kVectorA0, 0x49},  // GPU command word
    {0x800D6644, kVectorA0, 0x72},  // CD driver removal
    {0x800D6654, kVectorB0, 0x07},  // DeliverEvent
    {0x800D6664, kVectorB0, 0x08},  // open event
    {0x800D6674, kVectorB0, 0x09},  // close event
    {0x800D6684, kVectorB0, 0x0A},  // wait event
    {0x800D6694, kVectorB0, 0x0B},  // test event
    {0x800D66A4, kVectorB0, 0x0C},  // enable event
    {0x800D66B4, kVectorB0, 0x0E},  // open thread
    {0x800D66C4, kVectorB0, 0x0F},  // close thread
    {0x800D66D4, kVectorB0, 0x10},  // change thread
    {0x800D66E4, kVectorB0, 0x14},  // pad stop
    {0x800D66F4, kVectorB0, 0x15},  // pad init and start
    {0x800D6704, kVectorB0, 0x16},  // pad buttons
    {0x800D6714, kVectorB0, 0x17},  // return from exception
    {0x800D6724, kVectorB0, 0x18},  // default exception exit
    {0x800D6734, kVectorB0, 0x19},  // custom exception exit
    {0x800D6764, kVectorB0, 0x32},  // file open
    {0x800D6774, kVectorB0, 0x34},  // file read
    {0x800D6784, kVectorB0, 0x35},  // file write
    {0x800D6794, kVectorB0, 0x36},  // file close
    {0x800D67A4, kVectorB0, 0x41},  // format device
    {0x800D67B4, kVectorB0, 0x42},  // first file
    {0x800D67C4, kVectorB0, 0x43},  // next file
    {0x800D67D4, kVectorB0, 0x5B},  // pad: vertical-blank acknowledge
    {0x800D67E4, kVectorC0, 0x0A},  // root counter: acknowledge
    {0x800D78EC, kVectorA0, 0x44},  // instruction-cache flush
};

// The stubs other routines of the library call by name.
inline constexpr u32 kPutsStub = 0x800D65B4;
inline constexpr u32 kPrintfStub = 0x800D6614;
inline constexpr u32 kDeliverEventStub = 0x800D6654;
inline constexpr u32 kCardSectorWriteStub = 0x800D6594;
inline constexpr u32 kCardAllowNewStub = 0x800D65A4;
inline constexpr u32 kRcntAcknowledgeStub = 0x800D67E4;
inline constexpr u32 kFlushCacheStub = 0x800D78EC;
// Those of the program start and the SPU layer.
inline constexpr u32 kHeapInitStub = 0x800D6624;
inline constexpr u32 kOpenEventStub = 0x800D6664;
inline constexpr u32 kEnableEventStub = 0x800D66A4;
// The interrupt manager's, the vertical-sync wait's and the pad routines' stubs.
inline constexpr u32 kSaveContextStub = 0x800D65C4;
inline constexpr u32 kCdRemoveStub = 0x800D6644;
inline constexpr u32 kPadStopStub = 0x800D66E4;
inline constexpr u32 kPadInitStartStub = 0x800D66F4;
inline constexpr u32 kPadButtonsStub = 0x800D6704;
inline constexpr u32 kReturnFromExceptionStub = 0x800D6714;
inline constexpr u32 kDefaultExitStub = 0x800D6724;
inline constexpr u32 kCustomExitStub = 0x800D6734;
inline constexpr u32 kPadChangeClearStub = 0x800D67D4;

// ---- Critical sections (SYSCALL 1 and 2), four instructions each ----
inline constexpr u32 kEnterCriticalSection = 0x800D6744;
inline constexpr u32 kLeaveCriticalSection = 0x800D6754;
inline constexpr u32 kCriticalSectionBytes = 16;
inline constexpr u32 kSyscallEnterCritical = 1;
inline constexpr u32 kSyscallLeaveCritical = 2;

// ---- Card sector-63 clear ----
inline constexpr u32 kCardSector63Clear = 0x800D655C;
inline constexpr u32 kCardSector63ClearBytes = 56;
inline constexpr u32 kCardSector63AfterAllow = 0x800D6570;
inline constexpr u32 kCardSector63AfterWrite = 0x800D6580;
inline constexpr u32 kCardSector63Frame = 24;  // s0 at +16, ra at +20
inline constexpr u32 kCardClearedSector = 63;

} // namespace game
