// Guest values that the translated BIOS and the translated game both name: the kernel's
// event class of the CD-ROM, which the BIOS's drive driver delivers and the game's CD
// library opens, and a DMA channel's busy bit, which both wait on. Each library's area
// headers take them from here, so each is written once.
#pragma once

#include "runtime/platform/psx_types.h"

namespace kit {

inline constexpr u32 kCdEventClass = 0xF0000003;
inline constexpr u32 kDmaBusy = 0x01000000;  // a channel's control: started, not yet done

} // namespace kit
