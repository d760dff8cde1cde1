// The device table's slots and the registration of their rows. It names no device's
// functions, so that a device library registering its row links no more of the machine
// than this (a device's tests with their own doubles of the machine link it alone).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/device_table.h"

namespace {

constexpr PsxDevice slot(const char* name)
{
    return PsxDevice{.name = name, .ranges = {kPsxNoRange, kPsxNoRange}};
}

PsxDevice& slot_named(const char* name)
{
    for (PsxDevice& row : g_psx_device_slots)
        if (std::strcmp(row.name, name) == 0)
            return row;
    std::fprintf(stderr, "durezavor: the device table has no slot for a device named '%s'\n", name);
    std::abort();
}

} // namespace

// Service order: the serial port, the CD-ROM controller, DMA, the root counters, the
// interrupt controller's vertical blank, then the SPU's sample event (the interrupt
// controller's too, so a row of the machine's own beside the SPU's registers).
constinit PsxDevice g_psx_device_slots[kPsxDeviceSlots] = {
    slot("cpu"),   slot("ram"),        slot("scratchpad"), slot("clock"), slot("code pages"),
    slot("icache"), slot("sio"),        slot("cdrom"),      slot("dma"),   slot("timers"),
    slot("interrupts"), slot("gpu"),    slot("mdec"),       slot("spu"),   slot("spu sample"),
};

void (*g_psx_device_rows_changed)() = nullptr;

PsxDevice psx_device_register(const PsxDevice& row)
{
    PsxDevice& at = slot_named(row.name);
    const PsxDevice replaced = at;
    at = row;
    at.name = replaced.name;
    at.reset = replaced.reset;
    at.snapshot = replaced.snapshot;
    if (g_psx_device_rows_changed)
        g_psx_device_rows_changed();
    return replaced;
}

PsxDevice psx_device_row(const char* name)
{
    return slot_named(name);
}

PsxDeviceTable psx_device_entries()
{
    return {g_psx_device_slots, kPsxDeviceSlots};
}

PsxDevice* psx_device_rows()
{
    return g_psx_device_slots;
}
