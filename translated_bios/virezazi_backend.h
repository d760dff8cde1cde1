// The BIOS backend of the VireZAZI image this build's translated BIOS was made from.
#pragma once

#include "runtime/core/psx_bios_backend.h"

// Where every translated VireZAZI body registers (translated_bios/routine_set.h).
extern PsxRoutineSet psx_routines_VireZAZI;
extern const PsxBiosBackend VireZAZI_psx_bios_backend;

namespace virezazi {

// The image the translation was made from: 512 KiB, with the CRC-32 of the build setting
// DUREZAVOR_VIREZAZI_CRC32.
inline constexpr u32 kImageBytes = 0x80000;
inline constexpr const char* kImageId = "VIREZAZI";

} // namespace virezazi
