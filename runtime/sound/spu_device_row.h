// The SPU's row of the machine's device table, over its register functions: spu.cpp
// registers it with its own, a test with its doubles. Its sample event is the interrupt
// controller's, in the machine's own row after it ("spu sample").
#pragma once

#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"

inline constexpr u32 kSpuEnd = 0x1F801FFF;

// Whether the SPU's register reads are promised to move no event (1, as it starts; 0: each is
// treated as one that may, the slow way, for tests that compare the two), and the reads so
// promised (a count for tests and benchmarks). spu.cpp keeps them.
extern i32 g_spu_reads_keep_events_enabled;
extern u64 g_spu_reads_kept_events;

// Halfword registers; bytes are not decoded. ReadKeepsEvents (of the address read): whether
// that read moves no event (null: none promised).
template <u32 (*Read)(u32), void (*Write)(u32, u32), bool (*ReadKeepsEvents)(u32) = nullptr>
constexpr PsxDevice spu_device_row()
{
    PsxDevice row{
        .name = "spu",
        .ranges = {{kSpuBase, kSpuEnd}, kPsxNoRange},
        .read = {nullptr, [](u32 p) -> u32 { return Read(p) & 0xFFFF; }, Read},
        .write = {nullptr, Write, Write},
    };
    if constexpr (kPsxRowFunctionGiven<ReadKeepsEvents>)
        row.read_keeps_events = [](u32 p, u32) { return ReadKeepsEvents(p); };
    return row;
}
