/*
 * Lets the serial port code run on a simulated clock and interrupt registers, with the calls it
 * makes into the machine and diagnostics recorded in rig::core. Time moves forward in run_until,
 * which the driver helpers use while they wait for a byte. Interrupts reach the helpers through
 * the recorded list: a longer list than before means one was raised. A test starts with
 * fresh_machine, and a port has to be selected before exchange, which reuses the control word
 * select_port stored.
 */
#include "tests/runtime/sio/sio_rig.h"

#include <algorithm>
#include <cstdio>

#include "runtime/sio/sio.h"
#include "runtime/sio/sio_card_handoff.h"
#include "runtime/sio/sio_core_services.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/sio/sio_hooks.h"

// ---- Doubles of the machine core --------------------------------------------------------
// The port alone: the core's interrupt registers, clock and bus are replaced by these
// (the real ones are exercised with the port in tests/runtime/core).

PsxBusRegisters g_psx_bus = {};
u64 psx_cycle_count = 0;  // rig::core.now; psx_get_cycle_count reads it
u32 g_psx_cyc_batch = 0;
u32 g_debug_current_func_addr = 0;
u32 g_debug_last_store_pc = 0;

void psx_irq_raise(u32 line, i32 detail)
{
    i_stat |= 1u << line;
    rig::core.irqs.push_back({rig::core.now, int(line), detail});
}

u32 psx_read_word(u32 guest_address)
{
    auto it = rig::core.words.find(guest_address);
    // Addresses a test did not fill read as 0, and the lookup adds no entry to the map.
    return it == rig::core.words.end() ? 0 : it->second;
}

u32 psx_read_byte(u32 guest_address)
{
    // Little-endian lane: address 0x1002 reads the word at 0x1000 and shifts it right by 16.
    return uint8_t(psx_read_word(guest_address & ~3u) >> (8 * (guest_address & 3)));
}

u32 memory_get_sr()
{
    return rig::core.sr;
}

u32 psx_get_in_exception()
{
    return 0;
}

// The rig's clock has no devices behind it.
void psx_devices_catch_up() {}

// ---- Doubles of the diagnostics hooks ---------------------------------------------------

void debug_server_poll()
{
    ++rig::core.debug_polls;
}

int event_ring_record_aux(u16 kind, u8, u32)
{
    if (kind == 9)
        ++rig::core.event_ring_kind9;
    if (kind == 10)
        ++rig::core.event_ring_kind10;
    return 1;
}

void card_data_writes_arm(u8, u16, u8, u8) {}

void card_read_summary_record(u8, u8, u16 sector, u8 checksum, u8, const u8*)
{
    ++rig::core.read_summaries;
    rig::core.last_summary_sector = sector;
    rig::core.last_summary_checksum = checksum;
}

namespace rig {

Core core;

void fresh_machine()
{
    uint64_t now = core.now + 100000000ull;
    // Core's reference member rules out assigning a whole Core, so the Recorded base is reset
    // alone and `now` stays bound to the clock.
    static_cast<Recorded&>(core) = Recorded{};
    core.now = now;
    i_stat = 0;
    i_mask = 0;
    sio_init();
}

void write_imask(uint32_t value)
{
    uint32_t old = i_mask;
    // When bit 7 goes from 1 to 0 and the port asks to hold it, the bit is put back before the
    // handoff sees the new mask.
    if ((old & 0x80) && !(value & 0x80) && sio_card_should_hold_imask_bit7()) {
        value |= 0x80;
        i_stat |= 0x80;
    }
    i_mask = value;
    sio_card_handoff_on_imask(old, value);
}

bool run_until(uint64_t target, bool stop_on_irq)
{
    size_t irqs_before = core.irqs.size();
    while (core.now < target) {
        // With nothing pending the port reports 0xFFFFFFFF, so the distance to the target has to
        // cap the step.
        uint64_t step = std::min<uint64_t>(sio_cycles_to_irq(0xFF), target - core.now);
        // The clock moves before the port does, so an interrupt raised by this step is stamped
        // with the step's end.
        core.now += step;
        sio_advance(int64_t(step));
        if (stop_on_irq && core.irqs.size() > irqs_before)
            return true;
    }
    return core.irqs.size() > irqs_before;
}

void run_for(uint64_t cycles)
{
    run_until(core.now + cycles);
}

namespace {
uint16_t s_ctrl_base = 0;
}

void select_port(int port)
{
    // Kept so that exchange can add ACKNOWLEDGE without dropping select or changing port.
    s_ctrl_base = uint16_t(SIO_CTRL_TX_ENABLE | SIO_CTRL_SELECT | SIO_CTRL_ACK_IRQ_ENABLE | (port << SIO_CTRL_PORT_SHIFT));
    sio_write(SIO_REG_CTRL, s_ctrl_base);
}

void deselect_port()
{
    sio_write(SIO_REG_CTRL, 0);
}

std::vector<Exchange> exchange(const std::vector<uint8_t>& bytes)
{
    std::vector<Exchange> lines;
    for (uint8_t b : bytes) {
        Exchange e{core.now, b, 0, false, 0};
        size_t irqs_before = core.irqs.size();
        sio_write(SIO_REG_DATA, b);
        // A byte with no interrupt costs the full 1458 cycles, so with the 42-cycle gap the next
        // one starts 1500 cycles after it.
        run_until(core.now + kWaitForAck, true);
        if (core.irqs.size() > irqs_before) {
            e.irq = true;
            e.irq_at = core.irqs[irqs_before].cycle;
            i_stat &= ~0x80u;
            sio_write(SIO_REG_CTRL, s_ctrl_base | SIO_CTRL_ACKNOWLEDGE);
        }
        e.rx = uint8_t(sio_read(SIO_REG_DATA));
        lines.push_back(e);
        run_for(kDriverGap);
    }
    return lines;
}

std::vector<Exchange> transact(int port, const std::vector<uint8_t>& bytes, bool deselect)
{
    select_port(port);
    std::vector<Exchange> lines = exchange(bytes);
    if (deselect)
        deselect_port();
    return lines;
}

std::string transcript(const std::vector<Exchange>& lines, uint64_t origin)
{
    std::string out;
    // The longest line, with two 20-digit cycles, is 53 characters.
    char buf[80];
    for (const Exchange& e : lines) {
        if (e.irq)
            std::snprintf(buf, sizeof(buf), "@%llu %02X>%02X irq@%llu\n", (unsigned long long)(e.written - origin),
                          e.tx, e.rx, (unsigned long long)(e.irq_at - origin));
        else
            std::snprintf(buf, sizeof(buf), "@%llu %02X>%02X -\n", (unsigned long long)(e.written - origin), e.tx,
                          e.rx);
        out += buf;
    }
    return out;
}

std::vector<uint8_t> received(const std::vector<Exchange>& lines)
{
    std::vector<uint8_t> out;
    for (const Exchange& e : lines)
        out.push_back(e.rx);
    return out;
}

} // namespace rig

// These doubles answer through the machine's hooks, as the owners' functions would.
namespace {
// Filling the hooks in an initializer needs no call from the tests.
[[maybe_unused]] const bool s_hooks_filled = [] {
    g_machine_hooks.debug_server_poll = debug_server_poll;
    g_sio_hooks.card_data_writes_arm = card_data_writes_arm;
    g_sio_hooks.card_read_summary_record = card_read_summary_record;
    g_machine_hooks.event_ring_record_aux = event_ring_record_aux;
    return true;
}();
} // namespace
