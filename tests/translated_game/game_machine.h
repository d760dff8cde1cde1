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
// (runtime/core/translated_kit.h: GAME_ROUTINE and the body macros), one host function per
// guest entry; the file joins the SOURCES of translated_game/CMakeLists.txt. Its guest
// addresses (routines, globals, record fields) come from the area's header
// translated_game/<area>_addresses.h (one named constant each), which the test includes
// too. Its dispatch rows and code range are gathered from its declaration; nothing else
// lists it.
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
// Interpreted code: a routine whose bytes the guest changes (g.guest_store_*) no longer
// runs translated; the dispatcher takes up the guest's bytes in the fallback interpreter
// instead (one instruction a dispatch, since the game's text is no code placed at run
// time). Filler words are refused there and the machine stops with the unresolved-dispatch
// report naming the filler's address (a death test sees it), so a case that wants the
// interpreted run to do something lays real instruction words in the image (as the
// kernel-call stubs are). A guest driver (GameCallProgram, or a program of the case's own
// built with durezavor_guest_exe at an address below 0x800C0000) runs interpreted and
// enters translated routines as the game's own code would.
#pragma once

#include <initializer_list>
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

class GameMachine {
public:
    explicit GameMachine(const GameImage& image = GameImage::standard());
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
    GameImage image_;
};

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
