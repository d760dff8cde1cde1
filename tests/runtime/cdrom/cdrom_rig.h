// The CD-ROM tests' machine: the real machine core (bus, cycle clock, interrupt controller,
// DMA controller), recording doubles for the services that are not linked here (the device
// trace the interrupt controller reports raises to, SPU CD input, diagnostics rings,
// netplay switch, mod disc patches), and a guest-side driver that talks to the drive
// through the bus the way the BIOS does: port writes and reads, DMA register writes, while
// the clock runs.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "runtime/platform/psx_types.h"

namespace cdrig {

struct Raise {
    u64 cycle;
    u32 line;
    i32 detail;
};

struct EventRingEntry {
    u16 kind;
    u8 detail;
    u32 aux;
};

struct AudioEvent {
    u16 kind;
    i32 value;
    u32 aux;
};

// What the doubles saw, and the answers they give.
struct Recorder {
    std::vector<Raise> raises;      // the drive's line, as the device trace saw it raised
    std::vector<i16> audio;         // every pushed frame, interleaved left, right
    std::vector<int> audio_pushes;  // frame count of each push
    std::vector<AudioEvent> audio_events;
    std::vector<EventRingEntry> events;
    int bisect_active = 0;
};
extern Recorder rec;

inline constexpr u64 kBootCycle = 10000000;

// The console's timing, written out here rather than taken from the drive's header, so a
// wrong constant there shows as a failure.
inline constexpr u64 kPresent = 5000;       // interrupt set -> raised
inline constexpr u64 kHeld = 500;           // held INT1 after an acknowledge
inline constexpr u64 kSector1x = 451584;
inline constexpr u64 kSector2x = 225792;
inline constexpr u64 kLidOpen = 67737600;   // two seconds
inline constexpr u64 kVblank = 564480;      // NTSC frame: the interrupt controller's period
inline constexpr u32 kCdLine = 2;

// A fresh machine: clock at kBootCycle (or the given cycle), interrupt controller and DMA
// at power-on (the vertical blank a whole period after the boot cycle), I_MASK with the
// CD-ROM line, recordings cleared, the drive's event trace on, the drive reset with the
// image (null: no disc).
void boot(const std::string& image, u64 cycle = kBootCycle);
void boot_without_disc(u64 cycle = kBootCycle);
// Moves the clock to a cycle (for a restore into another machine) without servicing.
void set_clock(u64 cycle);

u64 now();
// Guest code runs for this many cycles (the core services the devices at their events and
// at least once per service horizon).
void run(u64 cycles);
void run_until(u64 cycle);

// Ports 0-3 at 0x1F801800 through the bus (each access brings the devices up to date).
u8 rd(int port);
void wr(int port, u8 value);
bool irq_line_set();     // I_STAT bit 2
void ack_irq_line();     // clears I_STAT bit 2

struct Reply {
    u8 irq = 0;                // the drive's interrupt flag (low 3 bits), 0 for none
    std::vector<u8> bytes;     // the response FIFO
    u64 raised_at = 0;         // cycle the line was raised
};

// Writes the parameters and the command (index 0).
void send(u8 cmd, std::initializer_list<u8> params = {});
// Guest waits (polling I_STAT every `poll` cycles) until the line rises or `limit` cycles
// pass; false on time-out.
bool wait_irq(u64 limit, u64 poll = 128);
// The interrupt handler: reads the flag, drains the response FIFO, acknowledges the flag
// (and clears the parameter FIFO when clear_params) and I_STAT.
Reply take(bool clear_params = false);
// wait_irq + take; an empty reply (irq 0) on time-out.
Reply await(u64 limit, u64 poll = 128);
// send + await.
Reply command(u8 cmd, std::initializer_list<u8> params = {}, u64 limit = 40000000);
// Just the drive's interrupt flag (index 1, port 3) and the status port.
u8 flag();
u8 status();

// Channel 3 through the DMA controller, the way the BIOS drives it: DPCR enables the
// channel, MADR points at kDmaBuffer in guest RAM, BCR holds the word count (0: the
// drive's sector word count), CHCR starts a transfer to RAM. dma_begin fills the buffer
// with a marker first; dma_end lets the clock run until the channel is done (stopping it
// if the drive runs out of words) and returns the guest RAM it wrote. dma_sector does
// both, with the want-data bit left as the caller set it.
inline constexpr u32 kDmaBuffer = 0x00100000;
inline constexpr u32 kDmaBufferBytes = 2352;
void dma_begin(u32 bcr = 0);
bool dma_in_flight();  // CHCR's start bit
std::vector<u8> dma_end();
std::vector<u8> dma_sector();
// Data port: reads every byte the status port offers.
std::vector<u8> port_sector();
void request_data(bool on);

u8 bcd(int v);

} // namespace cdrig
