// The reset and snapshot columns of the device table. Only machine state (and whatever
// else enumerates the sections) asks for them, so only programs that do link every
// device's state code.
#include <cstring>

#include "runtime/core/code_pages.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/device_table.h"
#include "runtime/core/dma.h"
#include "runtime/core/interrupts.h"
#include "runtime/core/memory.h"
#include "runtime/core/psx_cycles.h"
#include "runtime/core/psx_icache.h"
#include "runtime/core/timers.h"
#include "runtime/disc/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/sound/spu.h"

namespace {

struct StateColumns {
    const char* name;
    void (*reset)();
    SnapshotSection snapshot;
};

constexpr StateColumns s_columns[] = {
    {"cpu", nullptr, cpu_snapshot_section},
    {"ram", nullptr, memory_ram_snapshot_section},
    {"scratchpad", nullptr, memory_scratchpad_snapshot_section},
    {"clock", nullptr, psx_cycles_snapshot_section},
    {"code pages", nullptr, dirty_ram_snapshot_section},
    {"icache", nullptr, psx_icache_snapshot_section},
    {"sio", sio_init, sio_snapshot_section},
    {"cdrom", nullptr, cdrom_snapshot_section},
    {"dma", dma_init, dma_snapshot_section},
    {"timers", timers_init, timers_snapshot_section},
    {"interrupts", interrupts_init, interrupts_snapshot_section},
    {"gpu", gpu_init, gpu_snapshot_section},
    {"mdec", mdec_init, mdec_snapshot_section},
    {"spu", spu_init, spu_snapshot_section},
};

PsxDeviceTable fill_columns()
{
    PsxDeviceTable t = psx_device_entries();
    PsxDevice* rows = psx_device_rows();
    for (u32 i = 0; i < t.count; ++i)
        for (const StateColumns& c : s_columns)
            if (std::strcmp(rows[i].name, c.name) == 0) {
                rows[i].reset = c.reset;
                rows[i].snapshot = c.snapshot;
            }
    return t;
}

} // namespace

const PsxDeviceTable& psx_device_table()
{
    static const PsxDeviceTable s_table = fill_columns();
    return s_table;
}
