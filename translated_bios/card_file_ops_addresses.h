// Guest addresses of the memory card's file operations on an open or searched descriptor:
// directory listing, erase, rename, the sector addressing of a file and its stream read and
// write. The names of the card file system's state and frame layout are in
// card_fs_addresses.h; this header adds what these operations use beyond them (the routines
// they call, the transfer words of a port, the descriptor's mode and the listing record).
#pragma once

#include "runtime/core/psx_types.h"

namespace virezazi::cardfs::ops {

// ---- The operations (ROM run addresses) ----
inline constexpr u32 kErase = 0xBFC01EEC;            // a0 descriptor, a1 name
inline constexpr u32 kNextFile = 0xBFC02144;         // a0 descriptor, a1 listing record
inline constexpr u32 kFirstFile = 0xBFC02258;        // a0 descriptor, a1 pattern, a2 record
inline constexpr u32 kRename = 0xBFC023C8;           // a0 descriptor, a1 old, a3 new name
inline constexpr u32 kFileSector = 0xBFC02594;       // a0 port, a1 first block, a2 sector index
inline constexpr u32 kReplacementFrame = 0xBFC025EC; // a0 port, a1 card sector
inline constexpr u32 kStreamRead = 0xBFC02640;       // a0 descriptor, a1 buffer, a2 length
inline constexpr u32 kStreamWrite = 0xBFC029A4;

// ---- Routines of the card core they call ----
inline constexpr u32 kRelocateSector = 0xBFC0052C;   // a0 unit, a1 frame, a2 its 128 bytes: 0 failed
inline constexpr u32 kStartStatus = 0xBFC00CFC;      // a0 unit: 0 refused
inline constexpr u32 kFinishOp = 0xBFC00E98;         // a0 port, a1 spec

// ---- Kernel RAM: a port's pending transfer (+ 4 x port each) and the search state ----
inline constexpr u32 kOpDescriptor = 0x4BAC;
inline constexpr u32 kOpBuffer = 0x4BB4;
inline constexpr u32 kOpSector = 0x4BBC;
inline constexpr u32 kOpRemaining = 0x4BC4;
inline constexpr u32 kOpIndex = 0x4BCC;
inline constexpr u32 kSyncError = 0x51E8;            // + 4 x port: code of the last failed transfer
inline constexpr u32 kSearchPattern = 0x51F4;        // 20 bytes; byte 20 is the next buffer's first
inline constexpr u32 kPatternBytes = 20;

inline constexpr u32 kSwEventClass = 0xF4000001;
inline constexpr u32 kSpecDone = 0x0004;
inline constexpr u32 kFirstReplacementFrame = 36;
inline constexpr u32 kPorts = 2;

// ---- File descriptor (the device layer's 44-byte record): the fields beyond the open's ----
inline constexpr u32 kFdMode = 0;
inline constexpr u32 kModeAsync = 0x8000;
inline constexpr u32 kErrInvalid = 22;

// ---- The listing record a first-file or next-file search fills ----
inline constexpr u32 kDeName = 0;
inline constexpr u32 kDeAttributes = 20;
inline constexpr u32 kDeSize = 24;
inline constexpr u32 kDeStart = 32;

// ---- Sectors of a file ----
inline constexpr u32 kSectorsPerBlock = 64;
inline constexpr u32 kMaxFileSectors = 15 * kSectorsPerBlock;  // a chain holds at most 15 blocks

} // namespace virezazi::cardfs::ops
