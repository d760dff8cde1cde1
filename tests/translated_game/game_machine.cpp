#include "tests/translated_game/game_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/code_pages.h"
#include "runtime/guest_code/precise_slice.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/mdec.h"
#include "runtime/guest_code/game_dispatch.h"
#include "tests/support/core_power_on.h"
#include "tests/translated_bios/bootable_image.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/boot_loader_addresses.h"
#include "translated_bios/kernel_service_addresses.h"
#include "translated_bios/library_addresses.h"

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

constexpr u32 kInterruptBit = 1u << kIrqLineLightpen;

} // namespace

// The block-start hook of translated game code (the precise slicer's place), while a call
// is to take an interrupt at a block start.
struct InterruptHook {
    static inline GameMachine* s_machine = nullptr;

    static int at_block_start(CPUState* ctx, u32 pc, u32, int)
    {
        GameMachine* g = s_machine;
        if (g == nullptr || (pc & kLow29) != g->interrupt_block_ || ++g->interrupt_arrivals_ < g->interrupt_arrival_)
            return 0;
        s_machine = nullptr;
        g->interrupt_block_ = 0;
        deliver(*g, ctx, pc);
        // Left, to be entered again at the block start through its dispatch row.
        ctx->pc = pc;
        return 1;
    }

    static void deliver(GameMachine& g, CPUState* ctx, u32 pc)
    {
        const u32 sr = ctx->cop0[kCop0Sr];
        const u32 mask = i_mask;
        biostest::Double handler;
        handler.action = [&g](CPUState* c) {
            if (psx_get_in_exception() == 0 || (i_stat & kInterruptBit) == 0)
                return;
            g.interrupted_at_ = c->cop0[kCop0Epc];
            psx_write_word(kIStatAddress, ~kInterruptBit);
            psx_exception_longjmp();
        };
        g.m.stand_in(virezazi::kExceptionEntry, handler);
        i_mask = kInterruptBit;
        ctx->cop0[kCop0Sr] = sr | kSrIec | kSrIm2;
        psx_irq_raise(kIrqLineLightpen, 0);
        psx_check_interrupts_at(ctx, pc);
        g.m.take_out(virezazi::kExceptionEntry);
        i_mask = mask;
        psx_irq_refresh_cause_ip2();
        ctx->cop0[kCop0Sr] = sr;
    }
};

u64 instructions_of(std::initializer_list<Block> path)
{
    u64 n = 0;
    for (const Block& b : path)
        n += (b.end - b.start) / 4;
    return n;
}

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
    // The kernel inspects the code behind a call of B0:56h and, meeting a sequence its patch
    // table does not know (the image's filler, or the game's code, which is not there), stops
    // unless this word lets such a caller go on, as the game's own start-up finds it.
    m.put_word(virezazi::kLetUnknownPass, 1);

    // The game's image in RAM as the loader leaves it, and the same bytes as the reference
    // text the translations were made from.
    std::memcpy(&g_psx_memory.ram[kTextStart & kLow29], image_.data().data(), GameImage::kBytes);
    register_text();
}

GameMachine::GameMachine(const GameImage& image, const BootDisc& disc)
    : m(biostest::bootable_image()), ctx(m.ctx), r(m.r), image_(image), disc_(true)
{
    mdec_init();
    // User RAM holds what it held before (not the image): the boot clears it and the loader
    // lays the executable's text there, which the translations then find as their reference.
    m.fill(0x10000, 0x1E0000, 0xA5);
    ctx->cop0[kCop0Sr] = 0x00400000;
    register_text();
    // The boot or disc failure report ends the run in its loop; the intro is skipped by the
    // BIOS call interception, as a player's machine does.
    m.stand_in(biostest::kernel_bodies().boot_failure_halt, biostest::stopping());
    psx_bios_hle_configure(0, 1);
    m.intercept_bios_calls = true;
    cdrom_init(disc.image.c_str());
    EXPECT_TRUE(cdrom_has_disc()) << disc.image;
}

End GameMachine::boot(u32 frames)
{
    writes_from_ = m.device_writes().size();
    return m.run(virezazi::kResetVector, frames);
}

void GameMachine::register_text()
{
    // An image with data in a routine's code is refused (the translation would stand for
    // code the guest treats as data).
    const std::vector<std::string> refused = image_.data_in_code();
    for (const std::string& message : refused)
        std::fprintf(stderr, "%s\n", message.c_str());
    if (!refused.empty())
        std::abort();
    dirty_ram_register_text_image(kTextStart & kLow29, image_.data().data(), GameImage::kBytes);
}

GameMachine::~GameMachine()
{
    if (disc_)
        psx_bios_hle_configure(0, 0);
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
    // The machine takes no interrupt for a while after a handler: a call that is to take one
    // starts after that pause.
    const bool interrupting = interrupt_block_ != 0;
    if (interrupting)
        psx_advance_cycles(kCooldownDefault);
    const u64 cycles_before = psx_get_cycle_count();
    writes_from_ = m.device_writes().size();
    const auto slicer = g_precise_slice.slice_block;
    const i32 slicing = g_psx_precise_slice;
    if (interrupting) {
        InterruptHook::s_machine = this;
        g_precise_slice.slice_block = &InterruptHook::at_block_start;
        g_psx_precise_slice = 1;
        psx_plain_access_watch_recompute();
    }
    const End end = m.call(entry, args, frames);
    if (interrupting) {
        g_precise_slice.slice_block = slicer;
        g_psx_precise_slice = slicing;
        psx_plain_access_watch_recompute();
        InterruptHook::s_machine = nullptr;
    }
    cycles_ = psx_get_cycle_count() - cycles_before;
    return end;
}

std::vector<biostest::DeviceWrite> GameMachine::device_writes() const
{
    const std::vector<biostest::DeviceWrite>& all = m.device_writes();
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(writes_from_, all.size())), all.end()};
}

void GameMachine::time_loads(bool timed)
{
    g_psx_load_delay = timed ? 1 : 0;
    psx_plain_access_watch_recompute();
    // No load's shadow from before lets an instruction go free.
    std::memset(ctx->credit, 0, sizeof ctx->credit);
    ctx->credit_reg = 0;
    ctx->last_load_dest = kNoLoadReg;
    ctx->pending_load_dest = kNoLoadReg;
    ctx->pending_load_latency = 0;
}

void GameMachine::record_calls(u32 callee, u32 stack_words, u32 v0, std::function<void(CPUState*)> acts)
{
    const u32 key = callee & kLow29;
    calls_[key].clear();
    biostest::Double d = acts ? biostest::returning() : biostest::returning_v0(v0);
    d.action = [this, key, stack_words, v0, acts](CPUState* c) {
        GuestCall call{{c->gpr[4], c->gpr[5], c->gpr[6], c->gpr[7]}, {}, c->gpr[31]};
        for (u32 i = 0; i < stack_words; ++i)
            call.stack.push_back(word(c->gpr[29] + kArgumentArea + 4 * i));
        calls_[key].push_back(std::move(call));
        if (acts) {
            c->gpr[2] = v0;
            acts(c);
        }
    };
    m.stand_in(callee, d);
}

const std::vector<GameMachine::GuestCall>& GameMachine::calls_of(u32 callee) const
{
    static const std::vector<GuestCall> kNone;
    auto it = calls_.find(callee & kLow29);
    return it == calls_.end() ? kNone : it->second;
}

void GameMachine::forget_calls()
{
    for (auto& [callee, calls] : calls_)
        calls.clear();
    m.forget_log();
    writes_from_ = 0;
}

void GameMachine::interrupt_at(u32 block_start, u32 arrival)
{
    interrupt_block_ = block_start & kLow29;
    interrupt_arrival_ = arrival;
    interrupt_arrivals_ = 0;
    interrupted_at_ = 0;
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

std::vector<u32> check_resumes(GameMachine& g, const std::vector<u32>& starts, size_t cases,
                               const std::function<std::string(size_t)>& run, u32 arrival)
{
    std::vector<std::string> plain;
    for (size_t i = 0; i < cases; ++i)
        plain.push_back(run(i));
    std::vector<u32> unreached;
    for (u32 start : starts) {
        bool reached = false;
        for (size_t i = 0; i < cases; ++i) {
            g.interrupt_at(start, arrival);
            const std::string left = run(i);
            const u32 taken = g.interrupted_at();
            g.interrupt_at(0);
            if (taken == 0)
                continue;
            reached = true;
            EXPECT_EQ(taken, start) << std::hex << "the interrupt's EPC";
            if (left != plain[i]) {
                size_t at = 0;
                while (at < left.size() && at < plain[i].size() && left[at] == plain[i][at])
                    ++at;
                ADD_FAILURE() << std::hex << "case " << i << " interrupted at 0x" << start
                              << " and resumed there ends otherwise than without the interrupt, from byte " << std::dec
                              << at << ": " << testing::PrintToString(left.substr(at, 16)) << " against "
                              << testing::PrintToString(plain[i].substr(at, 16));
            }
        }
        if (!reached)
            unreached.push_back(start);
    }
    return unreached;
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
