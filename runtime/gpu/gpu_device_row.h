// The GPU's row of the machine's device table, over its port functions: gpu.cpp registers
// it with its own, a test with its doubles. A GP0 store goes from the bus through the row to
// the GPU's port writer, which tells from the store where the word came from.
#pragma once

#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"

inline constexpr u32 kGpuEnd = 0x1F801817;

// The two word ports only; their reads move no other device's event.
template <u32 (*ReadGpuread)(), u32 (*ReadGpustat)(), void (*WriteGp0)(u32, u32), void (*WriteGp1)(u32),
          u64 (*ReadRepeats)(u32) = nullptr, void (*ReadsRepeated)(u32, u64) = nullptr>
constexpr PsxDevice gpu_device_row()
{
    PsxDevice row{
        .name = "gpu",
        .ranges = {{kGpuGp0, kGpuEnd}, kPsxNoRange},
        .read = {nullptr, nullptr,
                 [](u32 p) -> u32 { return p == kGpuGp0 ? ReadGpuread() : p == kGpuGp1 ? ReadGpustat() : 0; }},
        .write = {nullptr, nullptr,
                  [](u32 p, u32 v) {
                      if (p == kGpuGp0)
                          WriteGp0(p, v);
                      else if (p == kGpuGp1)
                          WriteGp1(v);
                  }},
        .reads_keep_events = true,
    };
    if constexpr (kPsxRowFunctionGiven<ReadRepeats>)
        row.read_repeats = [](u32 p, u32, u32, u64*) { return ReadRepeats(p); };
    if constexpr (kPsxRowFunctionGiven<ReadsRepeated>)
        row.reads_repeated = [](u32 p, u32, u64 n) { ReadsRepeated(p, n); };
    return row;
}
