// The serial port's row of the machine's device table, over the port's functions: sio.cpp
// registers it with its own, a test with its doubles, so that both decode the same widths.
#pragma once

#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"

inline constexpr u32 kSioEnd = 0x1F80105F;
// Bytes are read only from the data and status words; the upper registers answer 0.
inline constexpr u32 kSioByteReadEnd = 0x1F80104F;

// Every width; a byte store reaches the word it lies in. ReadKeepsEvents (of the address
// the port's read is given): whether that read moves no event (null: none promised);
// ReadRepeats and ReadsRepeated: the row's read_repeats and reads_repeated (null: none);
// RegistersLeavingRow: the row's registers_leaving_row (null: none).
template <u32 (*Read)(u32), void (*Write)(u32, u32), void (*Advance)(i64), u32 (*CyclesToIrq)(u32),
          bool (*ReadKeepsEvents)(u32) = nullptr, u64 (*ReadRepeats)(u32, u32, u32) = nullptr,
          void (*ReadsRepeated)(u32, u32, u64) = nullptr, const u8* RegistersLeavingRow = nullptr>
constexpr PsxDevice sio_device_row()
{
    PsxDevice row{
        .name = "sio",
        .ranges = {{kSioBase, kSioEnd}, kPsxNoRange},
        .read = {[](u32 p) -> u32 { return p <= kSioByteReadEnd ? Read(p & ~3u) & 0xFF : 0; },
                 [](u32 p) -> u32 { return Read(p) & 0xFFFF; }, Read},
        .write = {[](u32 p, u32 v) { Write(p & ~3u, v); }, Write, Write},
        .advance = [](u32 cycles) { Advance(cycles); },
        .cycles_to_event = [] { return CyclesToIrq(kPsxNoEvent); },
        .cycles_to_irq = CyclesToIrq,
        .cycles_to_observable = CyclesToIrq,
        .registers_leaving_row = RegistersLeavingRow,
    };
    if constexpr (kPsxRowFunctionGiven<ReadKeepsEvents>)
        row.read_keeps_events = [](u32 p, u32 width) {
            // A byte read above the data and status words reaches no register of the port.
            return width != 1 ? ReadKeepsEvents(p) : p > kSioByteReadEnd || ReadKeepsEvents(p & ~3u);
        };
    // A byte read reaches the word it lies in (as the row's byte read above does).
    if constexpr (kPsxRowFunctionGiven<ReadRepeats>)
        row.read_repeats = [](u32 p, u32 width, u32 value, u64*) -> u64 {
            return width != 1 ? ReadRepeats(p, width, value) : p > kSioByteReadEnd ? 0 : ReadRepeats(p & ~3u, 1, value);
        };
    if constexpr (kPsxRowFunctionGiven<ReadsRepeated>)
        row.reads_repeated = [](u32 p, u32 width, u64 n) { ReadsRepeated(width != 1 ? p : p & ~3u, width, n); };
    return row;
}
