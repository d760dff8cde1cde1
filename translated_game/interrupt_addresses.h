// Guest addresses of the game library's interrupt and callback manager (its table of eight
// words and the forwarders that call through it, the install, dispatcher, handler
// registration, stop and restart, the mask routines and the word clears), of the two layers
// its install sets up (the vertical-blank layer on interrupt 0, the DMA layer on interrupt 3),
// and of the data they keep: the manager's state block with its handler stack, the hardware
// pointer words of the game image, the layers' callback tables and the frame counter. Shared
// by the routines, their rows and their tests, and by the libraries that register with the
// manager.
#pragma once

#include "runtime/core/psx_types.h"

namespace game {

// ---- The forwarders: each calls one entry of `callback_manager` ----
inline constexpr u32 kInstallCallbackManager = 0x800CE0EC;  // entry 3; a0-a3 passed on
inline constexpr u32 kSetIrqHandler = 0x800CE11C;           // entry 2; a0 interrupt 0-10, a1 handler
inline constexpr u32 kSetDmaCallback = 0x800CE14C;          // entry 1; a0 channel 0-6, a1 callback
inline constexpr u32 kSetVblankCallback = 0x800CE17C;       // entry 5 with slot 0; a0 callback
inline constexpr u32 kSetVblankSlot = 0x800CE1B0;           // entry 5; a0 slot 0-7, a1 callback
inline constexpr u32 kStopCallbackManager = 0x800CE1E0;     // entry 4
inline constexpr u32 kRestartCallbackManager = 0x800CE210;  // entry 6
// Where each forwarder comes back from its entry: 32 bytes in (36 for the slot-0 setter,
// which moves its argument first).
inline constexpr u32 kForwarderResume = 0x20;
inline constexpr u32 kSetVblankCallbackResume = 0x800CE1A0;

// ---- Small routines of the manager ----
inline constexpr u32 kReadInInterrupt = 0x800CE240;  // v0 = `in_interrupt`
inline constexpr u32 kReadIMask = 0x800CE250;        // v0 = I_MASK
inline constexpr u32 kSwapIMask = 0x800CE268;        // a0 new mask; v0 = the previous one

// ---- The manager's table routines ----
inline constexpr u32 kManagerInstall = 0x800CE284;
inline constexpr u32 kManagerAfterSaveContext = 0x800CE2EC;  // also where the exception exit lands
inline constexpr u32 kManagerAfterDispatch = 0x800CE2FC;
inline constexpr u32 kManagerDispatch = 0x800CE360;
inline constexpr u32 kDispatchAfterHandler = 0x800CE448;
inline constexpr u32 kManagerSetIrqHandler = 0x800CE548;
inline constexpr u32 kManagerStop = 0x800CE69C;
inline constexpr u32 kManagerRestart = 0x800CE748;
// The word clear, three identical copies: a0 address, a1 number of words.
inline constexpr u32 kWordClearInstall = 0x800CE7D0;
inline constexpr u32 kWordClearVblank = 0x800CE8F8;
inline constexpr u32 kWordClearDma = 0x800CEBA0;

// ---- `callback_manager`: 8 words, reached through `callback_manager_ptr` ----
inline constexpr u32 kCallbackManager = 0x800D9F48;
inline constexpr u32 kCallbackManagerPtr = 0x800D9F68;
inline constexpr u32 kEntryIdText = 0;
inline constexpr u32 kEntrySetDmaCallback = 4;
inline constexpr u32 kEntrySetIrqHandler = 8;
inline constexpr u32 kEntryInstall = 12;
inline constexpr u32 kEntryStop = 16;
inline constexpr u32 kEntrySetVblankCallback = 20;
inline constexpr u32 kEntryRestart = 24;
inline constexpr u32 kEntryState = 28;
inline constexpr u32 kManagerIdText = 0x800C0384;  // entry 0's text; nothing here reads it

// ---- `callback_manager_state`: 4200 bytes, cleared by the install ----
inline constexpr u32 kManagerState = 0x800D8EE0;
inline constexpr u32 kManagerStateWords = 1050;
inline constexpr u32 kInstalled = 0;      // u16
inline constexpr u32 kInInterrupt = 2;    // u16
inline constexpr u32 kHandlers = 4;       // 11 words, interrupts 0-10
inline constexpr u32 kEnabledMask = 48;   // u16
inline constexpr u32 kSavedIMask = 50;    // u16
inline constexpr u32 kSavedDpcr = 52;     // u32
inline constexpr u32 kExitContext = 56;   // the 12-word record of A0:13h
inline constexpr u32 kExitContextRecord = kManagerState + kExitContext;
inline constexpr u32 kExitContextSp = kExitContextRecord + 4;
inline constexpr u32 kHandlerStackTop = 0x800D9EF8;
inline constexpr u32 kIrqCount = 11;

// ---- Hardware pointer words and the stray counter (values from the game image) ----
inline constexpr u32 kIStatPtr = 0x800D9F6C;   // I_STAT, half-words
inline constexpr u32 kIMaskPtr = 0x800D9F70;   // I_MASK, half-words
inline constexpr u32 kDpcrPtr = 0x800D9F74;    // DPCR, words
inline constexpr u32 kStrayIrqCount = 0x800D9F78;
// The stray run that prints: the count before its increment at least this.
inline constexpr u32 kStrayReportAt = 2049;

inline constexpr u32 kDpcrAllOff = 0x33333333;        // every channel disabled, priority 3
inline constexpr u32 kDpcrEnablesCleared = 0x77777777;

// ---- Messages of the game image, printed by address ----
inline constexpr u32 kUnexpectedIrqFormat = 0x800C03B8;  // with I_STAT
inline constexpr u32 kStrayIrqFormat = 0x800C03D4;       // with I_STAT and I_MASK
inline constexpr u32 kDmaReportFormat = 0x800C03F0;      // with DICR
inline constexpr u32 kDmaChannelFormat = 0x800C040C;     // with a channel and its control word

// ---- The vertical-blank layer (interrupt 0) ----
inline constexpr u32 kVblankSetUp = 0x800CE7FC;    // v0 = the setter's address
inline constexpr u32 kVblankHandler = 0x800CE854;
inline constexpr u32 kVblankSetter = 0x800CE8CC;   // entry 5: a0 slot, a1 callback
inline constexpr u32 kVblankAfterCallback = 0x800CE8A4;
inline constexpr u32 kVblankCallbacks = 0x800D9F7C;  // 8 words
inline constexpr u32 kVblankSlots = 8;
inline constexpr u32 kVblankCount = 0x800D9F9C;      // `vblank_count`
inline constexpr u32 kRcnt1ModePtr = 0x800D9FA0;     // root counter 1's mode register
// Counter 1 counts horizontal blanks, its synchronisation bits 0-2 set.
inline constexpr u32 kRcnt1HblankMode = 0x107;

// ---- The DMA layer (interrupt 3) ----
inline constexpr u32 kDmaSetUp = 0x800CE924;       // v0 = the setter's address
inline constexpr u32 kDmaHandler = 0x800CE974;
inline constexpr u32 kDmaSetter = 0x800CEAF8;      // entry 1: a0 channel, a1 callback
inline constexpr u32 kDmaAfterCallback = 0x800CEA1C;
inline constexpr u32 kDicrPtr = 0x800D9FA4;
inline constexpr u32 kDmaCallbacks = 0x800D9FA8;   // 8 words; channels 0-6 served
inline constexpr u32 kDmaChannels = 7;
inline constexpr u32 kDmaChannelBasePtr = 0x800D9FC8;  // channel n's registers at +16n
inline constexpr u32 kDmaChannelStride = 16;
inline constexpr u32 kDmaChannelControl = 8;

// DICR as the layer uses it.
inline constexpr u32 kDicrFlagsShift = 24;          // completion flags of channels 0-6
inline constexpr u32 kDicrFlagsMask = 0x7F;
inline constexpr u32 kDicrEnableShift = 16;         // interrupt enables of channels 0-6
inline constexpr u32 kDicrMasterEnable = 0x00800000;
inline constexpr u32 kDicrLowBits = 0x00FFFFFF;     // what a write keeps as read
inline constexpr u32 kDicrTopByte = 0xFF000000;
inline constexpr u32 kDicrMasterFlag = 0x80000000;
inline constexpr u32 kDicrBusError = 0x8000;

static_assert(kManagerState + 4 * kManagerStateWords == kCallbackManager, "the table follows the state block");
static_assert(kCallbackManager + 32 == kCallbackManagerPtr && kCallbackManagerPtr + 4 == kIStatPtr,
              "the table, its pointer and the hardware pointers lie back to back");
static_assert(kVblankCallbacks + 4 * kVblankSlots == kVblankCount && kDmaCallbacks + 32 == kDmaChannelBasePtr,
              "the layers' tables lie before their words");

} // namespace game
