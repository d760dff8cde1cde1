// Guest addresses of the game library's interrupt and callback manager (its table of eight
// words and the forwarders that call through it, the install, dispatcher, handler
// registration, stop and restart, the mask routines and the word clears), of the two layers
// its install sets up (the vertical-blank layer on interrupt 0, the DMA layer on interrupt 3),
// and of the data they keep: the manager's state block with its handler stack, the hardware
// pointer words of the game image, the layers' callback tables and the frame counter. Shared
// by the routines, their rows and their tests, and by the libraries that register with the
// manager.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/kit/guest_values.h"
#include "runtime/platform/psx_types.h"

namespace game {

// ---- The forwarders: each calls one entry of `callback_manager` ----
#define GAME_ENTRY_kInstallCallbackManager GAME_AT(800CE0EC)
inline constexpr u32 kInstallCallbackManager = GAME_ENTRY(kInstallCallbackManager);  // entry 3; a0-a3 passed on
#define GAME_ENTRY_kSetIrqHandler GAME_AT(800CE11C)
inline constexpr u32 kSetIrqHandler = GAME_ENTRY(kSetIrqHandler);           // entry 2; a0 interrupt 0-10, a1 handler
#define GAME_ENTRY_kSetDmaCallback GAME_AT(800CE14C)
inline constexpr u32 kSetDmaCallback = GAME_ENTRY(kSetDmaCallback);          // entry 1; a0 channel 0-6, a1 callback
#define GAME_ENTRY_kSetVblankCallback GAME_AT(800CE17C)
inline constexpr u32 kSetVblankCallback = GAME_ENTRY(kSetVblankCallback);       // entry 5 with slot 0; a0 callback
#define GAME_ENTRY_kSetVblankSlot GAME_AT(800CE1B0)
inline constexpr u32 kSetVblankSlot = GAME_ENTRY(kSetVblankSlot);           // entry 5; a0 slot 0-7, a1 callback
#define GAME_ENTRY_kStopCallbackManager GAME_AT(800CE1E0)
inline constexpr u32 kStopCallbackManager = GAME_ENTRY(kStopCallbackManager);     // entry 4
#define GAME_ENTRY_kRestartCallbackManager GAME_AT(800CE210)
inline constexpr u32 kRestartCallbackManager = GAME_ENTRY(kRestartCallbackManager);  // entry 6
// Where each forwarder comes back from its entry: 32 bytes in (36 for the slot-0 setter,
// which moves its argument first).
inline constexpr u32 kForwarderResume = 0x20;
inline constexpr u32 kSetVblankCallbackResume = 0x800CE1A0;

// ---- Small routines of the manager ----
#define GAME_ENTRY_kReadInInterrupt GAME_AT(800CE240)
inline constexpr u32 kReadInInterrupt = GAME_ENTRY(kReadInInterrupt);  // v0 = `in_interrupt`
#define GAME_ENTRY_kReadIMask GAME_AT(800CE250)
inline constexpr u32 kReadIMask = GAME_ENTRY(kReadIMask);        // v0 = I_MASK
#define GAME_ENTRY_kSwapIMask GAME_AT(800CE268)
inline constexpr u32 kSwapIMask = GAME_ENTRY(kSwapIMask);        // a0 new mask; v0 = the previous one

// ---- The manager's table routines ----
#define GAME_ENTRY_kManagerInstall GAME_AT(800CE284)
inline constexpr u32 kManagerInstall = GAME_ENTRY(kManagerInstall);
inline constexpr u32 kManagerAfterSaveContext = 0x800CE2EC;  // also where the exception exit lands
inline constexpr u32 kManagerAfterDispatch = 0x800CE2FC;
#define GAME_ENTRY_kManagerDispatch GAME_AT(800CE360)
inline constexpr u32 kManagerDispatch = GAME_ENTRY(kManagerDispatch);
inline constexpr u32 kDispatchAfterHandler = 0x800CE448;
#define GAME_ENTRY_kManagerSetIrqHandler GAME_AT(800CE548)
inline constexpr u32 kManagerSetIrqHandler = GAME_ENTRY(kManagerSetIrqHandler);
#define GAME_ENTRY_kManagerStop GAME_AT(800CE69C)
inline constexpr u32 kManagerStop = GAME_ENTRY(kManagerStop);
#define GAME_ENTRY_kManagerRestart GAME_AT(800CE748)
inline constexpr u32 kManagerRestart = GAME_ENTRY(kManagerRestart);
// The word clear, three identical copies: a0 address, a1 number of words.
#define GAME_ENTRY_kWordClearInstall GAME_AT(800CE7D0)
inline constexpr u32 kWordClearInstall = GAME_ENTRY(kWordClearInstall);
#define GAME_ENTRY_kWordClearVblank GAME_AT(800CE8F8)
inline constexpr u32 kWordClearVblank = GAME_ENTRY(kWordClearVblank);
#define GAME_ENTRY_kWordClearDma GAME_AT(800CEBA0)
inline constexpr u32 kWordClearDma = GAME_ENTRY(kWordClearDma);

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
#define GAME_ENTRY_kVblankSetUp GAME_AT(800CE7FC)
inline constexpr u32 kVblankSetUp = GAME_ENTRY(kVblankSetUp);    // v0 = the setter's address
#define GAME_ENTRY_kVblankHandler GAME_AT(800CE854)
inline constexpr u32 kVblankHandler = GAME_ENTRY(kVblankHandler);
#define GAME_ENTRY_kVblankSetter GAME_AT(800CE8CC)
inline constexpr u32 kVblankSetter = GAME_ENTRY(kVblankSetter);   // entry 5: a0 slot, a1 callback
inline constexpr u32 kVblankAfterCallback = 0x800CE8A4;
inline constexpr u32 kVblankCallbacks = 0x800D9F7C;  // 8 words
inline constexpr u32 kVblankSlots = 8;
inline constexpr u32 kVblankCount = 0x800D9F9C;      // `vblank_count`
inline constexpr u32 kRcnt1ModePtr = 0x800D9FA0;     // root counter 1's mode register
// Counter 1 counts horizontal blanks, its synchronisation bits 0-2 set.
inline constexpr u32 kRcnt1HblankMode = 0x107;

// ---- The DMA layer (interrupt 3) ----
#define GAME_ENTRY_kDmaSetUp GAME_AT(800CE924)
inline constexpr u32 kDmaSetUp = GAME_ENTRY(kDmaSetUp);       // v0 = the setter's address
#define GAME_ENTRY_kDmaHandler GAME_AT(800CE974)
inline constexpr u32 kDmaHandler = GAME_ENTRY(kDmaHandler);
#define GAME_ENTRY_kDmaSetter GAME_AT(800CEAF8)
inline constexpr u32 kDmaSetter = GAME_ENTRY(kDmaSetter);      // entry 1: a0 channel, a1 callback
inline constexpr u32 kDmaAfterCallback = 0x800CEA1C;
inline constexpr u32 kDicrPtr = 0x800D9FA4;
inline constexpr u32 kDmaCallbacks = 0x800D9FA8;   // 8 words; channels 0-6 served
inline constexpr u32 kDmaChannels = 7;
inline constexpr u32 kDmaChannelBasePtr = 0x800D9FC8;  // channel n's registers at +16n
inline constexpr u32 kDmaChannelStride = 16;
inline constexpr u32 kDmaChannelControl = 8;
using kit::kDmaBusy;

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
