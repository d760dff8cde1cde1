// The game harness: the translated BIOS's test machine (tests/translated_bios/bios_machine.h)
// booted on the bootable synthetic image up to the kernel's set-up, with a synthetic game
// image (game_image.h) in RAM and registered as the game's reference text, on which game
// routines run through the real dispatch loop: called by the harness (entry, arguments and
// a sentinel return address; results read back from registers, RAM and the GTE), or by a
// mipsel-built guest driver loaded below the game's text that calls them by address.
//
// ---- Writing a game routine and its test ----
//
// The routine. In translated_game/<what its routines do>.cpp, written with the kit
// (runtime/kit/translated_kit.h: GAME_ROUTINE and the body macros), one host function per
// guest entry; the file joins the SOURCES of translated_game/CMakeLists.txt. Its guest
// addresses (routines, globals, record fields) come from the area's header
// translated_game/<area>_addresses.h (one named constant each), which the test includes
// too. A routine's entry is written once there, as `#define GAME_ENTRY_kName
// GAME_AT(800Dxxxx)` with `inline constexpr u32 kName = GAME_ENTRY(kName);`, and the routine
// is declared by that name, GAME_ROUTINE(kName, instructions, ...), which gives its host
// function func_800Dxxxx (a routine entered at a data word it writes:
// GAME_ROUTINE_DATA_ENTRY). Its dispatch rows and code range are gathered from its
// declaration; nothing else lists it.
//
// Its test. In tests/translated_game/<same name>_test.cpp, added to the SOURCES of the test
// program in tests/translated_game/CMakeLists.txt:
//
//   GameImage image = GameImage::standard();        // filler at every routine's range, the
//                                                   // SDK areas' data (add_*_data)
//   image.bytes(kSomeTable, table_bytes(...));      // game data the routine reads: one
//                                                   // builder per record kind (game_records.h)
//   GameMachine g(image);                           // boots, loads and registers the image
//   g.put_bytes(kInput, gte_matrix_bytes(a));       // per-case inputs in RAM
//   ASSERT_EQ(g.call(kRoutine, {a0, a1}), End::Returned);
//   EXPECT_EQ(gte_matrix_from(g.bytes(kOut, 32)), expected);  // from an oracle
//                                                   // (gte_oracle.h, movie_oracle.h) or the
//                                                   // description's own numbers
//
// The BIOS harness underneath is g.m: doubles for routines a case keeps out
// (g.m.stand_in(address, returning_v0(1))), the log of every dispatch with its arguments
// (g.m.calls_to, g.m.sequence_of: a routine's guest calls, kernel calls through their
// vector, resume points) and every store to a device (g.m.device_writes). The kernel the
// boot set up (its call tables, events, threads, heap, devices) serves the kernel calls the
// game's stubs make. A case table (an array of structs) per behaviour; a failure names the
// guest address and the words that differ.
//
// What each routine's test checks, besides its results and records:
//   - every argument of every call the routine makes: a0-a3 and the words of its argument
//     area from sp+16 (g.record_calls(callee, words) stands in for the callee and keeps
//     them, g.calls_of(callee) gives them back);
//   - the device writes it makes, in order and with their values (g.device_writes(): the
//     last call's);
//   - the guest cycles of at least one path against the count its blocks give (g.cycles():
//     the last call's). A block runs from its start to the next start the declaration
//     names, so a path's instructions follow from those addresses (instructions_of, the
//     blocks of the path as the description orders its steps) and its loads from the
//     description. With g.time_loads(false) (the machine's load-delay model off) a load
//     costs nothing and every other instruction one cycle once the cache holds the code
//     (call the routine once before; GTE commands and multiplies still wait for their
//     results): the path's cycles are its instructions less its loads. A loop's pass is
//     measured as the difference of two calls whose pass counts differ, which leaves out
//     what the path costs once;
//   - its resume points, which only a resume runs: g.interrupt_at(block_start) has a call
//     take an interrupt at that block start (the line delivered by the machine's interrupt
//     check there, answered by a handler that acknowledges it and returns), leave the
//     routine and come back through the dispatch row of that block start, as after a
//     thread switch or a snapshot; check_resumes runs a table of cases once without and
//     once with it at each block start, and the results must be the same. A block start
//     that no path reaches is entered by a call at its address with the registers the
//     description gives.
//
// Interpreted code: a routine whose bytes the guest changes (g.guest_store_*) no longer
// runs translated; the dispatcher takes up the guest's bytes in the fallback interpreter
// instead (one instruction a dispatch, since the game's text is no code placed at run
// time). Filler words are refused there and the machine stops with the unresolved-dispatch
// report naming the filler's address (a death test sees it), so a case that wants the
// interpreted run to do something lays real instruction words in the image (as the
// kernel-call stubs are). A guest driver (GameCallProgram, or a program of the case's own
// built with durezavor_guest_exe at an address below 0x800C0000) runs interpreted and
// enters translated routines as the game's own code would.
//
// A game's start from its disc: GameMachine(image, BootDisc{iso}) puts the disc in the drive
// and registers the image as the reference text with nothing run; boot(frames) runs the
// translated BIOS from the reset vector, which reads the disc's SYSTEM.CNF and loads and
// enters its executable (GameImage::exe lays the image's text out as one; an xorriso ISO
// carries it): a stopping double at the routine the case ends at ends the run there.
#pragma once

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "tests/runtime/guest_code/guest_program.h"
#include "tests/translated_bios/bios_machine.h"
#include "tests/translated_game/game_image.h"

namespace gametest {

using biostest::End;
inline constexpr u32 kStack = biostest::kStack;
inline constexpr u32 kSentinel = biostest::kSentinel;
// Where the harness's guest drivers are loaded (below the game's text).
inline constexpr u32 kDriverAddress = 0x80080000;

// The instructions of a path: the blocks it runs, each from its start up to the next start
// the declaration names.
struct Block {
    u32 start, end;
};
u64 instructions_of(std::initializer_list<Block> path);

// A disc for the machine to boot (GameMachine's second form).
struct BootDisc {
    std::filesystem::path image;  // an ISO, a cue sheet or a CHD
};

class GameMachine {
public:
    explicit GameMachine(const GameImage& image = GameImage::standard());
    // The machine as a game starts on it: the disc in the drive and the game image registered
    // as the reference text, with nothing run yet; boot() runs the translated BIOS from the
    // reset vector (the intro skipped), which reads SYSTEM.CNF, loads the executable the
    // disc names and enters it, as far as a stopping double or the end of the frames.
    GameMachine(const GameImage& image, const BootDisc& disc);
    ~GameMachine();
    GameMachine(const GameMachine&) = delete;
    GameMachine& operator=(const GameMachine&) = delete;

    biostest::BiosMachine m;
    CPUState* const ctx;
    u32* const r;

    // A call of a game routine: a0-a3 from `args`, the words from sp+16 on from
    // `stack_args` (a caller's argument area), sp = kStack and ra = the sentinel; the run
    // ends when the routine returns there.
    End call(u32 entry, std::initializer_list<u32> args = {}, std::initializer_list<u32> stack_args = {},
             u32 frames = biostest::kDefaultFrames);

    // The boot of the disc (the second form).
    End boot(u32 frames);

    // ---- What the last call did ----
    // Its guest cycles, from its entry to its return at the sentinel.
    u64 cycles() const { return cycles_; }
    // Its stores to anything but RAM and the scratchpad, in order.
    std::vector<biostest::DeviceWrite> device_writes() const;
    // Whether loads are timed (the machine's load-delay model; on, as the machine runs, until
    // a test turns it off to count a path's instructions).
    void time_loads(bool timed);

    // ---- The calls a routine makes ----
    struct GuestCall {
        u32 a[4];
        std::vector<u32> stack;  // the words from sp+16 on, as they were at the call
        u32 ra;
    };
    // A double at `callee` (returning v0 = `v0`) that keeps every call's a0-a3, ra and the
    // first `stack_words` words of its argument area; `acts` (if any) then does what the
    // callee's description says it does to guest state (it may set v0 over `v0`).
    void record_calls(u32 callee, u32 stack_words = 0, u32 v0 = 0, std::function<void(CPUState*)> acts = {});
    const std::vector<GuestCall>& calls_of(u32 callee) const;
    // Forgets the kept calls, the dispatch log and the device writes.
    void forget_calls();

    // ---- An interrupt at a block start ----
    // From now on calls count the starts of the block at `block_start` (a block of a game
    // routine with a dispatch row) and take an interrupt at the `arrival`-th: there the
    // machine's interrupt check delivers interrupt line 10, which nothing else raises, with
    // interrupts enabled for it, to a handler standing in at the kernel's exception entry
    // that acknowledges the line and returns; the status register and I_MASK are then as
    // before, and the routine leaves to the dispatch loop, which enters it again through the
    // dispatch row of `block_start`. A call made while one is asked for starts after the
    // pause in which the machine takes no interrupt after a handler. 0 asks for none.
    void interrupt_at(u32 block_start, u32 arrival = 1);
    // The EPC of the interrupt asked for last (0: not taken yet).
    u32 interrupted_at() const { return interrupted_at_; }

    // ---- RAM, written and read directly (as a loader would) ----
    void put_word(u32 address, u32 value) { m.put_word(address, value); }
    void put_half(u32 address, u16 value);
    void put_bytes(u32 address, const std::string& bytes) { m.put_bytes(address, bytes); }
    u32 word(u32 address) const { return m.word(address); }
    u16 half(u32 address) const;
    std::string bytes(u32 address, u32 count) const { return m.bytes(address, count); }
    std::string text(u32 address) const { return m.text(address); }

    // ---- A store the guest makes, through the bus: the code pages see it ----
    void guest_store_word(u32 address, u32 value);
    void guest_store_byte(u32 address, u8 value);

    // ---- The GTE's registers, with the width rules of its moves ----
    u32 gte_ctrl(u32 index) const;
    void set_gte_ctrl(u32 index, u32 value);
    u32 gte_data(u32 index) const;
    void set_gte_data(u32 index, u32 value);

    // The reference text: the image as it was registered.
    const GameImage& image() const { return image_; }

private:
    friend struct InterruptHook;
    void register_text();
    GameImage image_;
    bool disc_ = false;
    u64 cycles_ = 0;
    size_t writes_from_ = 0;
    std::map<u32, std::vector<GuestCall>> calls_;  // by physical callee
    u32 interrupt_block_ = 0;                       // physical; 0: none asked
    u32 interrupt_arrival_ = 0;
    u32 interrupt_arrivals_ = 0;
    u32 interrupted_at_ = 0;
};

// Every case run as it is, then once for each block start with an interrupt at its
// `arrival`-th start (GameMachine::interrupt_at): a run that took the interrupt must leave
// what the run without it left. `run` makes case i's call and returns what it left (the
// bytes a test compares: records, registers, device writes). Returns the block starts no
// case reached.
std::vector<u32> check_resumes(GameMachine& g, const std::vector<u32>& starts, size_t cases,
                               const std::function<std::string(size_t)>& run, u32 arrival = 1);

// The guest driver guest/game_calls.c, loaded at kDriverAddress: each call runs the driver,
// interpreted, which calls the routine by address through a register with a0-a3 and keeps
// the v0 and v1 the routine leaves.
class GameCallProgram {
public:
    explicit GameCallProgram(GameMachine& machine);

    struct Result {
        End end;
        u32 v0, v1;
    };
    Result call(u32 routine, u32 a0 = 0, u32 a1 = 0, u32 a2 = 0, u32 a3 = 0);
    const GuestProgram& program() const { return program_; }

private:
    GameMachine& g_;
    GuestProgram program_;
};

} // namespace gametest
