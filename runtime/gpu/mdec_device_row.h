// The MDEC's row of the machine's device table, over its register functions: mdec.cpp
// registers it with its own, a test with its doubles.
#pragma once

#include "runtime/machine/device_table.h"
#include "runtime/machine/memory.h"

inline constexpr u32 kMdecEnd = 0x1F801827;

// Two word registers; a narrow access reaches its lane (a narrow store merges into what the
// register reads).
template <u32 (*Read)(u32), void (*Write)(u32, u32)>
constexpr PsxDevice mdec_device_row()
{
    return PsxDevice{
        .name = "mdec",
        .ranges = {{kMdecCommand, kMdecEnd}, kPsxNoRange},
        .read = {[](u32 p) -> u32 { return psx_io_lane_of(Read(p & ~3u), p, 1); },
                 [](u32 p) -> u32 { return psx_io_lane_of(Read(p & ~3u), p, 2); },
                 [](u32 p) -> u32 { return p == kMdecCommand || p == kMdecControl ? Read(p) : 0; }},
        .write = {[](u32 p, u32 v) { Write(p & ~3u, psx_io_merge_lane(Read(p & ~3u), p, 1, v)); },
                  [](u32 p, u32 v) { Write(p & ~3u, psx_io_merge_lane(Read(p & ~3u), p, 2, v)); },
                  [](u32 p, u32 v) {
                      if (p == kMdecCommand || p == kMdecControl)
                          Write(p, v);
                  }},
    };
}
