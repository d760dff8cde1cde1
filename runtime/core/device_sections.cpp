// The reset and snapshot columns of the device table. Only machine state (and whatever
// else enumerates the sections) asks for them, so only programs that do link every
// device's state code.
#include <cstring>

#include "runtime/machine/code_pages.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/device_table.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/machine/timers.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/sio/sio.h"
#include "runtime/sound/spu.h"

namespace {

// Ties the two functions to a device row by name alone. A null reset is a valid value and means
// that the row gets no reset function from here.
struct StateColumns {
    const char* name;
    void (*reset)();
    SnapshotSection snapshot;
};

// The names must equal the device rows' names letter for letter, since nothing else links the two.
// An entry that matches no row is passed over without a message. The order here does not matter.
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

// Writes the columns into the rows in place. A row that no entry names keeps the values it had.
PsxDeviceTable fill_columns()
{
    PsxDeviceTable t = psx_device_entries();
    PsxDevice* rows = psx_device_rows();
    for (u32 i = 0; i < t.count; ++i)
        for (const StateColumns& c : s_columns)
            if (std::strcmp(rows[i].name, c.name) == 0) {
                // A null is written as well, so it replaces whatever the row held before.
                rows[i].reset = c.reset;
                rows[i].snapshot = c.snapshot;
            }
    return t;
}

} // namespace

const PsxDeviceTable& psx_device_table()
{
    // Filled during the first call only; another thread that enters meanwhile waits until the
    // filling is done.
    static const PsxDeviceTable s_table = fill_columns();
    return s_table;
}
