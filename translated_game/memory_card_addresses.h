// Guest addresses of the game's memory-card events and card probe: the seven event handles
// (four of the card requests, three of the card driver's transfers) with their classes and
// specs, the wait's pass limit and codes, and the probe's status codes. The single place for
// these: the routines, their rows and their tests read them from here.
#pragma once

#include "runtime/kit/game_entries.h"
#include "runtime/platform/psx_types.h"

namespace game {

#define GAME_ENTRY_kCardStartup GAME_AT(800FE0C0)
inline constexpr u32 kCardStartup = GAME_ENTRY(kCardStartup);  // `memcard_init`
#define GAME_ENTRY_kCardProbe GAME_AT(800FE250)
inline constexpr u32 kCardProbe = GAME_ENTRY(kCardProbe);      // `memcard_probe`: a0 port; v0 status
#define GAME_ENTRY_kCardRequestEventsClear GAME_AT(800FE678)
inline constexpr u32 kCardRequestEventsClear = GAME_ENTRY(kCardRequestEventsClear);
#define GAME_ENTRY_kCardDriverEventsClear GAME_AT(800FE6D0)
inline constexpr u32 kCardDriverEventsClear = GAME_ENTRY(kCardDriverEventsClear);
#define GAME_ENTRY_kCardRequestEventWait GAME_AT(800FE718)
inline constexpr u32 kCardRequestEventWait = GAME_ENTRY(kCardRequestEventWait);  // v0 0-3, 4 none
#define GAME_ENTRY_kCardDriverEventWait GAME_AT(800FE7B8)
inline constexpr u32 kCardDriverEventWait = GAME_ENTRY(kCardDriverEventWait);    // v0 0-2, 4 none
#define GAME_ENTRY_kCardEventsClose GAME_AT(800FE9A8)
inline constexpr u32 kCardEventsClose = GAME_ENTRY(kCardEventsClose);

// `card_event_handles`: seven words, the request events first.
inline constexpr u32 kCardEventHandles = 0x80155630;
inline constexpr u32 kCardRequestEvents = 4, kCardDriverEvents = 3;
inline constexpr u32 kCardDriverHandles = kCardEventHandles + 4 * kCardRequestEvents;
inline constexpr u32 kCardRequestClass = 0xF4000001, kCardDriverClass = 0xF0000011;
// The specs in the handles' order: done, error, time-out (and for the requests a new card).
inline constexpr u32 kCardEventSpecs[] = {0x0004, 0x8000, 0x0100, 0x2000};
inline constexpr u32 kCardEventMode = 0x2000;  // a delivery only marks the event
inline constexpr u32 kCardWaitPasses = 1000000;
inline constexpr u32 kCardWaitNothing = 4;
inline constexpr u32 kCardNewCard = 3;         // the request wait's code for a new card
inline constexpr u32 kCardNewCardCodes = 0x80; // ORed into the codes of a new card's probe
inline constexpr u32 kCardRefusedInfo = 4, kCardRefused = 0x84;
inline constexpr u32 kCardPortShift = 4;

// ---- The card files and directory ----
#define GAME_ENTRY_kCardFileRead GAME_AT(800FE31C)
inline constexpr u32 kCardFileRead = GAME_ENTRY(kCardFileRead);        // a0 port, a1 request; v0 count
#define GAME_ENTRY_kCardFileWrite GAME_AT(800FE400)
inline constexpr u32 kCardFileWrite = GAME_ENTRY(kCardFileWrite);      // a2 0: create it first
#define GAME_ENTRY_kCardFileCompare GAME_AT(800FE554)
inline constexpr u32 kCardFileCompare = GAME_ENTRY(kCardFileCompare);  // v0 0 equal, 1 failed, 2 differs
#define GAME_ENTRY_kCardDirList GAME_AT(800FE848)
inline constexpr u32 kCardDirList = GAME_ENTRY(kCardDirList);          // a1 name or 0, a2 summary
#define GAME_ENTRY_kCardNameList GAME_AT(800FE908)
inline constexpr u32 kCardNameList = GAME_ENTRY(kCardNameList);        // a1 20-byte name slots

// `card_path`: the device prefix (the game's data), the port digit at +2, the name from +5;
// the scene-state table follows it, so the path with its terminator ends at +19.
inline constexpr u32 kCardPath = 0x80137908;
inline constexpr u32 kCardPathBytes = 20;
inline constexpr u32 kCardPathDigit = kCardPath + 2;
inline constexpr u32 kCardPathName = kCardPath + 5;
inline constexpr u32 kCardNameMost = kCardPathBytes - 5 - 1;  // 14 characters
inline constexpr u32 kCardSearchPath = 0x800F75D8;  // the name list's seven-byte path
inline constexpr u32 kCardSearchPathBytes = 7;
inline constexpr u32 kCardAttempts = 30;
// `card_file_req`: name, buffer, count; `card_dir_summary`: found (u16), files (u16), sizes.
inline constexpr u32 kCardReqName = 0, kCardReqBuffer = 4, kCardReqCount = 8;
inline constexpr u32 kCardSumFound = 0, kCardSumFiles = 2, kCardSumSizes = 4;
inline constexpr u32 kCardEntrySize = 24;  // the size word of a directory entry
inline constexpr u32 kCardNameSlot = 20;
inline constexpr u32 kCardReadMode = 1, kCardWriteMode = 2, kCardCreateMode = 0x200;
inline constexpr u32 kCardBlockShift = 13;  // 8192-byte blocks

} // namespace game
