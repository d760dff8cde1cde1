// The CD-ROM controller's row of the machine's device table, over the controller's
// functions: cdrom.cpp registers it with its own, a test with its doubles (a function left
// null leaves its column empty: no lag limit, no repeats promised).
#pragma once

#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"

inline constexpr u32 kCdromEnd = 0x1F801803;

// Byte registers: a word read answers the byte, halfwords are not decoded.
template <u32 (*Read)(u32), void (*Write)(u32, u32), void (*Advance)(u32) = nullptr,
          u32 (*CyclesToIrq)(u32) = nullptr, int (*Idle)() = nullptr, u64 (*ReadRepeats)(u32) = nullptr,
          int (*WriteRepeats)(u32, u32) = nullptr, int (*ReadKeepsEvents)(u32) = nullptr,
          int (*WriteKeepsEvents)(u32, u32) = nullptr, const u8* RegistersLeavingRow = nullptr>
constexpr PsxDevice cdrom_device_row()
{
    PsxDevice row{
        .name = "cdrom",
        .ranges = {{kCdromBase, kCdromEnd}, kPsxNoRange},
        .read = {[](u32 p) -> u32 { return Read(p) & 0xFF; }, nullptr, Read},
        .write = {Write, nullptr, Write},
        .advance = Advance,
        .cycles_to_irq = CyclesToIrq,
        .cycles_to_observable = CyclesToIrq,
    };
    if constexpr (kPsxRowFunctionGiven<CyclesToIrq>)
        row.cycles_to_event = [] { return CyclesToIrq(kPsxNoEvent); };
    // The drive's advance also acts on timings that are not events (the CD audio stream,
    // reads held for the consumer, the lid): it may lag only while it has nothing under way
    // but a command's response, which is its next event.
    if constexpr (kPsxRowFunctionGiven<Idle>)
        row.may_lag = [] { return Idle() != 0; };
    if constexpr (kPsxRowFunctionGiven<ReadRepeats>)
        row.read_repeats = [](u32 p, u32, u32, u64*) { return ReadRepeats(p); };
    if constexpr (kPsxRowFunctionGiven<WriteRepeats>)
        row.write_repeats = [](u32 p, u32, u32 v) { return WriteRepeats(p, v) != 0; };
    if constexpr (kPsxRowFunctionGiven<ReadKeepsEvents>)
        row.read_keeps_events = [](u32 p, u32) { return ReadKeepsEvents(p) != 0; };
    if constexpr (kPsxRowFunctionGiven<WriteKeepsEvents>)
        row.write_keeps_events = [](u32 p, u32, u32 v) { return WriteKeepsEvents(p, v) != 0; };
    if constexpr (kPsxRowFunctionGiven<RegistersLeavingRow>)
        row.registers_leaving_row = RegistersLeavingRow;
    return row;
}
