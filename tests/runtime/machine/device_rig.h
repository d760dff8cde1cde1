// The core's own devices run for real here (interrupt controller, exception delivery, DMA,
// root counters, and the serial port joined to them). What lies outside the core is a
// recording double: the GPU's linked-list node notice and vertical-blank tick, the MDEC and
// CD-ROM data ports, the SPU's transfer port, the widescreen announcements, the device
// trace, the scheduler and the RAM-code dispatcher.
//
// The dispatch loop is the real one, over a backend with no translated bodies, so every
// address reaches the RAM-code dispatcher double. It runs two kinds of code: host routines registered by address
// (standing in for translated functions) and guest instruction words in RAM, executed by a
// small stepping interpreter that knows just the instructions an exception handler needs
// (LUI ORI ANDI ADDIU ADDU LW SW BEQ BNE J JR SLL MFC0 MTC0 RFE). Like translated code it
// charges one cycle per instruction, checks interrupts at every control transfer, and
// leaves to the loop at every jump through a register, where the loop performs a pending
// return-from-exception escape.
#pragma once

#include <csetjmp>
#include <deque>
#include <map>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/platform/psx_types.h"
#include "tests/runtime/machine/doubles.h"

namespace rig {

using HostRoutine = void (*)(CPUState* ctx);

// GP0 words, their sources and GPUREAD are the doubles of doubles.h (recorded as calls).
struct Gpu {
    std::vector<std::pair<u32, u32>> nodes;  // linked-list node notices (node, count)
    int vblank_ticks = 0;
    std::vector<u64> vblank_tick_cycles;  // the clock at each tick
    int ws_begins = 0;
    int ws_ends = 0;
    std::vector<u32> ws_prepasses;
    std::vector<i32> ws_restored_ranks;
};

struct Mdec {
    bool write_ready = true;
    bool read_ready = true;
    std::vector<u32> in;           // words taken through either input port
    u32 block_calls = 0;
    u32 out_next = 0xA000;         // words handed out count up from here
};

struct Cdrom {
    bool request = true;           // data request (with words left)
    std::deque<u32> words;         // the sector buffer
    u32 sector_words = 512;
    i32 setloc_lba = -1;
    u32 run_calls = 0;             // the DMA asked for the words as a run
};

struct Spu {
    u16 ctrl = 0;
    std::vector<u32> written;
    u32 read_next = 0x5000;
};

struct Scheduler {
    i32 enabled = 0;
    i32 top_level_resume = 0;
    std::vector<std::pair<u32, u32>> saves;  // (tcb, resume pc)
    u32 switched_to = 0;
    bool armed = false;            // a switch long-jumps to `recovery`
    std::jmp_buf recovery;
};

struct State {
    Gpu gpu;
    Mdec mdec;
    Cdrom cdrom;
    Spu spu;
    Scheduler sched;
    std::vector<std::pair<u32, i32>> irq_raises;  // (line, detail) from the device trace
    std::map<u32, HostRoutine> routines;          // host routines by guest address
    std::vector<u32> dispatched;                  // every address the loop ran
    int audio_pumps = 0;
    int savestate_polls = 0;
    u32 last_poll_pc = 0;
    u64 guest_steps = 0;
};
extern State state;

// A fresh machine: everything CoreTest resets, plus a CPU context with its bus handlers,
// the Cause and SR words handed to the interrupt controller and the bus, and every real
// device at power-on (root counters, interrupt controller, DMA, serial port).
CPUState* fresh_machine();
// Puts the doubles above in the records the machine, the run layer and the devices own
// (DeviceTest::SetUp does, and the start-up).
void fill_records();
extern CPUState* ctx;

// Writes guest words into RAM at a KSEG0 address.
void put_words(u32 address, const u32* words, size_t count);
// The exception vector stub at 0x80000080: LUI k0, hi / ADDIU k0, k0, lo / JR k0 / NOP.
void install_vector_stub(u32 handler);

// Brings the clock forward by n cycles the way translated code does (charge, flush).
void run_cycles(u64 n);

// The counter of the audio pump below.
void counting_audio_pump();

} // namespace rig

class DeviceTest : public CoreTest {
protected:
    void SetUp() override;
    CPUState* ctx = nullptr;
};
