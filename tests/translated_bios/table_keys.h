// The dispatch table's key of a guest address, as the tests expect it (written here, not
// taken from the kit, so that a wrong layout constant there cannot make its own
// expectation): the physical address; the kernel's ROM copy by the RAM address it runs at;
// the intro shell's RAM copy by the ROM address it is stored at.
#pragma once

#include "runtime/platform/psx_types.h"

namespace biostest {

inline constexpr u32 kKeyKernelRam = 0x500;
inline constexpr u32 kKeyKernelEnd = 0x4BA0;
inline constexpr u32 kKeyKernelRomPhys = 0x1FC1E4D4;
inline constexpr u32 kKeyShellRam = 0x30000;
inline constexpr u32 kKeyShellRomPhys = 0x1FC0A500;
inline constexpr u32 kKeyShellBytes = 0x13D44;

constexpr u32 table_key_of(u32 address)
{
    const u32 p = address & 0x1FFFFFFF;
    if (p - kKeyKernelRomPhys < kKeyKernelEnd - kKeyKernelRam)
        return p - kKeyKernelRomPhys + kKeyKernelRam;
    if (p - kKeyShellRam < kKeyShellBytes)
        return p - kKeyShellRam + kKeyShellRomPhys;
    return (p & 0x1F800000) == 0 ? p & 0x1FFFFF : p;
}

static_assert(table_key_of(0xBFC1E51C) == 0x548, "a kernel resume value keys by its RAM address");
static_assert(table_key_of(0x8003009C) == 0x1FC0A59C, "the shell's RAM keys by its ROM copy");
static_assert(table_key_of(0xBFC088F0) == 0x1FC088F0, "ROM by its physical address");

} // namespace biostest
