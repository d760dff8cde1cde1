// Guest addresses of the memory card's file operations on an open or searched descriptor:
// directory listing, erase, rename, the sector addressing of a file and its stream read and
// write. The names of the card file system's state and frame layout are in
// card_fs_addresses.h; this header adds what these operations use beyond them (the routines
// they call, the transfer words of a port, the descriptor's mode and the listing record).
#pragma once

#include "runtime/platform/psx_types.h"
#include "translated_bios/card_fs_addresses.h"

namespace virezazi::cardfs::ops {

// ---- The operations (ROM run addresses) ----
inline constexpr u32 kErase = 0xBFC01EEC;            // a0 descriptor, a1 name
inline constexpr u32 kNextFile = 0xBFC02144;         // a0 descriptor, a1 listing record
inline constexpr u32 kFirstFile = 0xBFC02258;        // a0 descriptor, a1 pattern, a2 record
inline constexpr u32 kRename = 0xBFC023C8;           // a0 descriptor, a1 old, a3 new name
inline constexpr u32 kStreamRead = 0xBFC02640;       // a0 descriptor, a1 buffer, a2 length
inline constexpr u32 kStreamWrite = 0xBFC029A4;

// ---- Routines of the card core they call (card_fs_addresses.h): the relocation (a0 unit, a1
// frame, a2 its 128 bytes: 0 failed), the status request (a0 unit: 0 refused), the operation
// end (a0 port, a1 spec) and the sector addressing (a0 port, a1 first block, a2 sector index;
// a0 port, a1 card sector) ----
using cardfs::kFileSector;
using cardfs::kFinishOp;
using cardfs::kRelocateSector;
using cardfs::kReplacementFrame;
using cardfs::kStartStatus;

// ---- Kernel RAM: a port's pending transfer (+ 4 x port each, card_fs_addresses.h) and the
// search state ----
using cardfs::kOpBuffer;
using cardfs::kOpDescriptor;
using cardfs::kOpIndex;
using cardfs::kOpRemaining;
using cardfs::kOpSector;
inline constexpr u32 kSyncError = 0x51E8;            // + 4 x port: code of the last failed transfer
inline constexpr u32 kSearchPattern = 0x51F4;        // 20 bytes; byte 20 is the next buffer's first
inline constexpr u32 kPatternBytes = 20;

using cardfs::kFirstReplacementFrame;
using cardfs::kSpecDone;
using cardfs::kSwEventClass;
inline constexpr u32 kPorts = 2;

// ---- File descriptor (the device layer's file_descriptor): the fields beyond the open's ----
using devlayer::kErrInvalid;
using devlayer::kFdMode;
inline constexpr u32 kModeAsync = 0x8000;
// The listing record a first-file or next-file search fills is the device layer's
// directory_entry (device_layer_addresses.h).

// ---- Sectors of a file ----
inline constexpr u32 kSectorsPerBlock = 64;
inline constexpr u32 kMaxFileSectors = 15 * kSectorsPerBlock;  // a chain holds at most 15 blocks

} // namespace virezazi::cardfs::ops
