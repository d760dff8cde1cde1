// Test doubles for the machine core and diagnostics services the port calls, and a small
// rig that drives the port the way the core and a guest driver do.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "runtime/sio/sio_core_services.h"

namespace rig {

struct IrqRaise {
    uint64_t cycle;
    int irq;
    int32_t detail;  // SIO_IRQ_DETAIL_*
};

// What the doubles record and answer.
struct Recorded {
    std::vector<IrqRaise> irqs;
    std::map<uint32_t, uint32_t> words; // guest words answered by psx_read_word
    uint32_t sr = 0;
    int debug_polls = 0;
    int read_summaries = 0;
    uint16_t last_summary_sector = 0;
    uint8_t last_summary_checksum = 0;
    int event_ring_kind9 = 0;
    int event_ring_kind10 = 0;
};
struct Core : Recorded {
    uint64_t& now = psx_cycle_count;  // the guest clock
};
extern Core core;

// Fresh port and pads (sio_init), recordings cleared, I_STAT/I_MASK 0, and the clock moved
// well past any window an earlier test opened.
void fresh_machine();

// The interrupt controller's handling of a guest I_MASK write, as the core does it.
void write_imask(uint32_t value);

// Brings the port up to `target` the way the core's device service does: in steps that
// never pass the distance sio_cycles_to_irq reported. Stops early (returning true) when
// an interrupt is raised and stop_on_irq is set.
bool run_until(uint64_t target, bool stop_on_irq = false);
void run_for(uint64_t cycles);

// One byte of a guest driver's exchange.
struct Exchange {
    uint64_t written;
    uint8_t tx;
    uint8_t rx;
    bool irq;
    uint64_t irq_at;
};

constexpr uint64_t kWaitForAck = 1088 + 170 + 200; // how long the driver waits for an ACK
constexpr uint64_t kDriverGap = 42;                // cycles between reading and the next byte

// Guest driver: select `port` (0 or 1) with ACK interrupts on, then for each byte write it,
// wait for interrupt 7 (acknowledging I_STAT and the port) or give up after kWaitForAck,
// read the data register; drop select at the end when `deselect`.
std::vector<Exchange> transact(int port, const std::vector<uint8_t>& bytes, bool deselect = true);
void select_port(int port);
void deselect_port();
// Exchanges `bytes` on an already selected port.
std::vector<Exchange> exchange(const std::vector<uint8_t>& bytes);

// "@<cycle> TX>RX irq@<cycle>" or "... -" lines, cycles relative to `origin`.
std::string transcript(const std::vector<Exchange>& lines, uint64_t origin);
std::vector<uint8_t> received(const std::vector<Exchange>& lines);

} // namespace rig
