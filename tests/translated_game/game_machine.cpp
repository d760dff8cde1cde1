#include "tests/translated_game/game_machine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/core/code_pages.h"
#include "runtime/core/memory.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/mdec.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/support/core_power_on.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"

namespace gametest {

namespace {

constexpr u32 kLow29 = 0x1FFFFFFF;
constexpr u32 kGp = 28;
constexpr u32 kArgumentArea = 16;  // the caller's argument slots from sp+16
// The boot reaches the intro shell's start within a frame or two; the budget only keeps a
// boot that went wrong from running on.
constexpr u32 kBootFrames = 30;

// struct game_call_row: routine, a0-a3, v0, v1.
constexpr u32 kRowWords = 7;

} // namespace

GameMachine::GameMachine(const GameImage& image)
    : m(biostest::bootable_image()), ctx(m.ctx), r(m.r), image_(image)
{
    // The movie decoder at power-on, as the machine's bring-up leaves it (the BIOS harness
    // brings up the devices the BIOS uses).
    mdec_init();
    // The BIOS's own boot lays the kernel out and sets it up (call tables and vectors, the
    // exception vector, the device layer, heap, events, threads) and then starts the intro
    // shell, where the run stops: the kernel is as a game finds it.
    m.stand_in(virezazi::kShellStart, biostest::stopping());
    const End boot = m.run(virezazi::kResetVector, kBootFrames);
    EXPECT_EQ(boot, End::Stopped) << "the boot did not reach the intro shell's start: " << biostest::to_string(boot);
    m.forget_log();

    // The game's image in RAM as the loader leaves it, and the same bytes as the reference
    // text the translations were made from; an image with data in a routine's code is
    // refused (the translation would stand for code the guest treats as data).
    const std::vector<std::string> refused = image_.data_in_code();
    for (const std::string& message : refused)
        std::fprintf(stderr, "%s\n", message.c_str());
    if (!refused.empty())
        std::abort();
    const u32 phys = kTextStart & kLow29;
    std::memcpy(&g_psx_memory.ram[phys], image_.data().data(), GameImage::kBytes);
    dirty_ram_register_text_image(phys, image_.data().data(), GameImage::kBytes);
}

GameMachine::~GameMachine()
{
    // The reference goes with the image; the core's zero text stands in again.
    core_rig::register_game_text();
}

End GameMachine::call(u32 entry, std::initializer_list<u32> args, std::initializer_list<u32> stack_args, u32 frames)
{
    u32 at = kStack + kArgumentArea;
    for (u32 w : stack_args) {
        put_word(at, w);
        at += 4;
    }
    return m.call(entry, args, frames);
}

void GameMachine::put_half(u32 address, u16 value)
{
    g_psx_memory.ram[address & kRamMask] = static_cast<u8>(value);
    g_psx_memory.ram[(address + 1) & kRamMask] = static_cast<u8>(value >> 8);
}

u16 GameMachine::half(u32 address) const
{
    return static_cast<u16>(g_psx_memory.ram[address & kRamMask] | g_psx_memory.ram[(address + 1) & kRamMask] << 8);
}

void GameMachine::guest_store_word(u32 address, u32 value)
{
    ctx->write_word(address, value);
}

void GameMachine::guest_store_byte(u32 address, u8 value)
{
    ctx->write_byte(address, value);
}

u32 GameMachine::gte_ctrl(u32 index) const
{
    return gte_read_ctrl(ctx, index);
}

void GameMachine::set_gte_ctrl(u32 index, u32 value)
{
    gte_write_ctrl(ctx, index, value);
}

u32 GameMachine::gte_data(u32 index) const
{
    return gte_read_data(ctx, index);
}

void GameMachine::set_gte_data(u32 index, u32 value)
{
    gte_write_data(ctx, index, value);
}

// ---- The guest driver ----

GameCallProgram::GameCallProgram(GameMachine& machine) : g_(machine), program_(load_guest_program("game_calls"))
{
    EXPECT_EQ(program_.text, kDriverAddress);
    EXPECT_LE(program_.text + program_.size, kTextStart) << "the driver lies below the game's text";
    // Its code was placed at run time: the dispatcher interprets it.
    dirty_ram_mark_executable_range(program_.text & kRamMask, program_.size);
}

GameCallProgram::Result GameCallProgram::call(u32 routine, u32 a0, u32 a1, u32 a2, u32 a3)
{
    const u32 row = program_.symbol("game_call_rows");
    const u32 fields[kRowWords] = {routine, a0, a1, a2, a3, 0xDEADBEEF, 0xDEADBEEF};
    for (u32 i = 0; i < kRowWords; ++i)
        g_.put_word(row + 4 * i, fields[i]);
    g_.put_word(program_.symbol("game_call_count"), 1);
    g_.r[kGp] = program_.gp;
    Result out;
    out.end = g_.call(program_.symbol("run_game_calls"));
    out.v0 = g_.word(row + 20);
    out.v1 = g_.word(row + 24);
    return out;
}

} // namespace gametest
