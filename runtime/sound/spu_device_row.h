// The SPU's row of the machine's device table, over its register functions: spu.cpp
// registers it with its own, a test with its doubles. Its sample event is the interrupt
// controller's, in the machine's own row after it ("spu sample").
#pragma once

#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"

inline constexpr u32 kSpuEnd = 0x1F801FFF;

// Halfword registers; bytes are not decoded.
template <u32 (*Read)(u32), void (*Write)(u32, u32)>
constexpr PsxDevice spu_device_row()
{
    return PsxDevice{
        .name = "spu",
        .ranges = {{kSpuBase, kSpuEnd}, kPsxNoRange},
        .read = {nullptr, [](u32 p) -> u32 { return Read(p) & 0xFFFF; }, Read},
        .write = {nullptr, Write, Write},
    };
}
