// What one pass of a loop moves, read from its instruction words, and for how many passes
// it moves it the same way.
//
// The loops that wait go round the same few words pass after pass: the same loads from the
// same places, each branch going the way it went, and from one pass to the next only
// counters moving: a register or a RAM word (a stack slot, a global) gaining the same step
// every pass, a time-out counting down, a pointer moving on that nothing reads through.
// Such passes need not be run one by one: n of them leave each such place n steps on, and
// everything else as one pass leaves it. psx_pass_steps_read follows one pass from the
// loop's head as the R3000 runs it, from the registers given and what RAM and the interrupt
// registers hold now, and says what it moves and for how many passes from here, this one
// first, it goes the same way: every branch taken or not as now, every compare giving what
// it gives now (a counter is followed to the pass where it reaches its bound, and the pass
// that would go the other way is not among them; so are a counter's low bits, taken by an
// AND with 2^b - 1, up to the pass where they come round to 0), every word store one the bus
// makes plainly. Places only move by a step the words prove; a pass with anything else (an
// instruction this does not follow, a load or store through a moving pointer, a value it
// cannot follow reaching a branch or a store) is not counted.
//
// A device register (GPUSTAT, a drive's status) reads as a value only its device can say,
// so a pass that reads one is followed only for a caller that measured a pass before and
// says what each such read gave there: the pass is read as getting those values again, and
// the caller checks, as it watches the next pass, that it did and that the device promises
// it for the passes it counts (bus_watch.h).
//
// What the words say is all this knows: the caller makes sure that one pass from here runs
// as they say (it measured one), that nothing else can write RAM or registers in the passes
// it counts (no device event, no interrupt), and charges their time itself.
#pragma once

#include "runtime/platform/psx_types.h"

// A pass that calls routines (a wait asking the blank count and the drive's state each pass)
// runs to some hundred instructions and a dozen transfers.
inline constexpr u32 kPassMostInsns = 128;
inline constexpr u32 kPassMostTransfers = 16;
inline constexpr u32 kPassMostWords = 8;
inline constexpr u32 kPassMostStores = 8;
inline constexpr u32 kPassMostDeviceReads = 8;
// More passes than any caller counts at once.
inline constexpr u64 kPassSameUnbounded = u64{1} << 40;

// A read of a device register: its physical address, width and the value as read (zero
// above the width).
struct PassDeviceRead {
    u32 p;
    u32 width;
    u32 value;
    bool operator==(const PassDeviceRead&) const = default;
};
// The device reads a measured pass made, in its order.
struct PassDeviceReads {
    u32 count;
    PassDeviceRead read[kPassMostDeviceReads];
};

struct PassSteps {
    u32 head;
    u32 insns;                     // instructions of one pass, delay slots included
    u32 transfers;                 // its branches and jumps, taken or not
    u32 dest[kPassMostTransfers];  // where each goes on, in order
    u32 regs;                      // the registers it moves, bit n for register n
    u32 reg_step[32];
    u32 words;                     // the RAM words it moves: their offsets and steps
    u32 word_at[kPassMostWords];
    u32 word_step[kPassMostWords];
    u32 stores;                    // its stores: where (offsets in RAM) and how wide
    u32 store_at[kPassMostStores];
    u8 store_width[kPassMostStores];
    u32 interrupt_reads;           // its word reads of I_STAT and I_MASK
    u32 device_reads;              // its reads of other device registers (PassDeviceReads)
    bool device_unseen;            // kNotNow: it reads a register the measured pass did not
    u32 calls;                     // its jumps that link (a call and the routine's return)
    u64 same;                      // passes from here, this one first, that go this way
};

enum class PassVerdict : u8 {
    kCounts,  // `same` passes from here go this way
    kNotNow,  // not from this state (a place moved once, or the pass goes another way next)
    kNever,   // the words do something the counting does not follow
};

// One pass from `head` with the general registers `gpr` (r0 is 0). A pass that calls a
// routine (JAL, JALR) is followed through it only for a caller that counts passes spanning
// routines (`calls`); for the others it is one the words do something they do not follow.
// A read of a device register other than I_STAT and I_MASK is followed only with `seen`,
// the reads of a measured pass: as giving what the same register gave there (a register
// not among them: kNotNow with device_unseen); the reads it took so, in the pass's order,
// go to `taken`.
PassVerdict psx_pass_steps_read(u32 head, const u32* gpr, PassSteps* out, bool calls = false,
                                const PassDeviceReads* seen = nullptr, PassDeviceReads* taken = nullptr);

// Whether the instruction word at pc can be read at all (RAM outside the kernel's area, whose
// words RAM does not hold for its translated code, or the ROM): a loop whose words cannot is
// no loop psx_pass_steps_read follows, whatever it does.
bool psx_pass_steps_words_readable(u32 pc);

// The last few readings that counted are remembered, each with what it was read from, and
// given again without reading the words while that stands: the pass's words, the interrupt
// registers and narrower loads it read, the device reads it was given, and its registers and
// RAM words where its steps lead them (a loop's counters move between two of its readings;
// from a state k passes on, short of those the reading said go its way, it is the same
// reading for k fewer passes). The answer is the one reading the words gives.
// g_pass_steps_remembered is on by default; off: every question reads the words. Readings
// given from memory are counted.
extern i32 g_pass_steps_remembered;
extern u64 g_pass_steps_readings_remembered;
// The same for the last few readings that went through half a pass's most instructions or
// more and found it cannot be counted from its state (kNotNow, but for one stopped at a device
// register its measured pass did not read): given
// again, without reading the words, for that very state (the same registers, RAM words, bytes,
// interrupt registers, device reads and words of the pass). g_pass_steps_not_now_remembered
// is on by default (and works while g_pass_steps_remembered is on); off: such a state's words
// are read again. Answers given so are counted.
extern i32 g_pass_steps_not_now_remembered;
extern u64 g_pass_steps_not_now_answers;

// Each place the pass moves set n steps on (registers in gpr, words in RAM); the registers
// alone.
void psx_pass_steps_make(const PassSteps& steps, u64 n, u32* gpr);
void psx_pass_steps_make_registers(const PassSteps& steps, u64 n, u32* gpr);

// Whether the stores of a pass are ones the bus makes plainly, as psx_ram_store_plain_at
// would (the card's busy value aside, which psx_pass_steps_read keeps out).
bool psx_pass_stores_plain(const PassSteps& steps);
