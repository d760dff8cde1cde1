#include "tests/translated_bios/bios_machine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/write_handlers.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/psx_timing.h"
#include "runtime/machine/timers.h"
#include "runtime/core/traps.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/sio/sio.h"
#include "tests/support/core_power_on.h"
#include "translated_bios/boot_addresses.h"
#include "translated_bios/library_addresses.h"
#include "translated_bios/virezazi_backend.h"

namespace biostest {

void PrintTo(const DeviceWrite& w, std::ostream* os)
{
    *os << std::hex << "[" << w.address << " = " << w.value << " /" << w.width << "]" << std::dec;
}

namespace {

constexpr u32 kLow29 = 0x1FFFFFFF;
constexpr u32 kRegV0 = 2;
constexpr u32 kRegA0 = 4;
constexpr u32 kScratchpadEnd = 0x1F800400;
constexpr u32 kBevExceptionVector = 0x1FC00180;
constexpr u32 kBootStatus = 0x00400000;  // the boot exception vectors (BEV)

alignas(64) CPUState s_ctx;
BiosMachine* s_current = nullptr;
PsxWriteFn s_bus_write_word = nullptr;
PsxWriteFn s_bus_write_half = nullptr;
PsxWriteFn s_bus_write_byte = nullptr;

// RAM (any mirror) and the scratchpad hold plain memory; everything else is a device.
bool device_address(u32 address)
{
    if (address >= 0xC0000000)
        return true;
    if ((address & 0x1F800000) == 0)
        return false;
    const u32 p = address & kLow29;
    return !(p >= kScratchpadBase && p < kScratchpadEnd);
}

} // namespace

struct MachineHooks {
    static void store(u32 address, u32 value, u32 width)
    {
        BiosMachine* m = s_current;
        if (m == nullptr)
            return;
        if (m->on_store)
            m->on_store(address, value, width);
        if (device_address(address) && !m->log_filtered_)
            m->device_writes_.push_back({address, value, width});
    }
    static void write_word(u32 address, u32 value)
    {
        store(address, value, 4);
        s_bus_write_word(address, value);
    }
    static void write_half(u32 address, u32 value)
    {
        store(address, value & 0xFFFF, 2);
        s_bus_write_half(address, value);
    }
    static void write_byte(u32 address, u32 value)
    {
        store(address, value & 0xFF, 1);
        s_bus_write_byte(address, value);
    }

    // Consulted by the dispatch loop before anything else, at every dispatch. Most find
    // nothing of the machine's own to do (no process word to put back, no log, sentinel,
    // probe or step out at the pc, no double named there): then only the interception is
    // asked, in a frame of its own, and the doubles only if it stood one in.
    static int dispatch(CPUState* ctx, u32 physical)
    {
        BiosMachine* m = s_current;
        if (!m->process_word_hidden_ && m->log_filtered_ &&
            (m->named_slots_ & BiosMachine::named_slot_bit(physical)) == 0 && physical != (kSentinel & kLow29) &&
            !m->probe_armed_ && (m->step_out_at_ == 0 || physical != m->step_out_at_)) [[likely]] {
            if (!m->intercept_bios_calls)
                return 0;
            if (bios_hle_dispatch(ctx, physical) != 0)
                return 1;
            if ((m->named_slots_ & BiosMachine::named_slot_bit(physical)) == 0)
                return 0;
            return run_double(m, ctx, physical);
        }
        return dispatch_in_full(ctx, physical);
    }
    [[gnu::noinline]] static int dispatch_in_full(CPUState* ctx, u32 physical)
    {
        BiosMachine* m = s_current;
        m->restore_process_word();
        const u32* g = ctx->gpr;
        const bool named = (m->named_slots_ & BiosMachine::named_slot_bit(physical)) != 0;
        if (!m->log_filtered_ ||
            (named && std::find(m->logged_.begin(), m->logged_.end(), physical) != m->logged_.end()))
            m->dispatches_.push_back({physical, g[31], g[29], {g[4], g[5], g[6], g[7]}});
        if (physical == (kSentinel & kLow29))
            end(m, End::Returned);
        if (m->probe_armed_ && psx_get_in_exception() &&
            (physical == virezazi::kExceptionEntry || physical == kBevExceptionVector)) {
            if (!m->probe_taken_)
                m->probe_epc_ = ctx->cop0[kCop0Epc];
            m->probe_taken_ = true;
            ++m->probe_deliveries_;
            psx_write_word(kIStatAddress, ~kIrqVblankBit);
            psx_exception_longjmp();
        }
        if (m->step_out_at_ != 0 && physical == m->step_out_at_) {
            m->step_out_at_ = 0;
            step_out(m);
        }
        if (m->intercept_bios_calls && bios_hle_dispatch(ctx, physical) != 0)
            return 1;
        // (Read again: what ran since, a double's action among it, may have stood one in.)
        if ((m->named_slots_ & BiosMachine::named_slot_bit(physical)) == 0)
            return 0;
        return run_double(m, ctx, physical);
    }
    // The double named at the pc, if any.
    [[gnu::noinline]] static int run_double(BiosMachine* m, CPUState* ctx, u32 physical)
    {
        auto it = m->doubles_.find(physical);
        if (it == m->doubles_.end())
            return 0;
        const Double& d = it->second;
        if (d.action)
            d.action(ctx);
        if (d.then == Double::Then::Watch)
            return 0;
        if (d.sets_v0)
            ctx->gpr[kRegV0] = d.v0;
        if (d.then == Double::Then::Stop)
            end(m, End::Stopped);
        return 1;
    }

    // The loop left with the core's own interception hook, as the core configures it (the
    // dispatch in progress still goes through the hook above).
    static void step_out(const BiosMachine* m)
    {
        psx_bios_hle_hook_set(m->intercept_bios_calls ? &bios_hle_dispatch : nullptr);
        psx_bios_hle_quiet_set({&bios_hle_dispatch, &bios_hle_quiet, &bios_hle_records_only});
    }

    // Where the hook above does nothing at all. The interception is quiet where the
    // machine's own hook is (it acts at the call vectors, the reset vector and the intro's
    // entry alone).
    static int quiet(u32 physical)
    {
        const BiosMachine* m = s_current;
        return quiet_but_for_interception(physical) && (!m->intercept_bios_calls || bios_hle_quiet_here(physical))
                   ? 1
                   : 0;
    }
    // Where all the hook does is the interception's record of a call.
    static int recorded(u32 physical)
    {
        const BiosMachine* m = s_current;
        return m->intercept_bios_calls && bios_hle_records_only(physical) != 0 && quiet_but_for_interception(physical)
                   ? 1
                   : 0;
    }
    // Where the hook does nothing of its own: no log entry, no sentinel, probe or double, no
    // store watched and the process word back in place.
    static bool quiet_but_for_interception(u32 physical)
    {
        const BiosMachine* m = s_current;
        if (m->process_word_hidden_ || !m->log_filtered_ || m->on_store != nullptr ||
            physical == (kSentinel & kLow29) ||
            (m->probe_armed_ && (physical == virezazi::kExceptionEntry || physical == kBevExceptionVector)))
            return false;
        if ((m->named_slots_ & BiosMachine::named_slot_bit(physical)) == 0)
            return true;
        if (std::find(m->logged_.begin(), m->logged_.end(), physical) != m->logged_.end())
            return false;
        return m->doubles_.count(physical) == 0;
    }

    static void vblank()
    {
        BiosMachine* m = s_current;
        ++m->frames_run_;
        if (m->on_vblank)
            m->on_vblank(m->frames_run_);
        if (m->frames_run_ >= m->frames_budget_)
            end(m, End::OutOfTime);
    }

    // Ends the run: the scheduler's recovery point takes it from here.
    static void end(BiosMachine* m, End how)
    {
        m->end_ = how;
        psx_request_return_to_lobby();
    }
};

const PsxBiosBackend& synthetic_backend(const SyntheticImage& image)
{
    static PsxBiosImage descriptor;
    static PsxBiosBackend backend;
    descriptor = *VireZAZI_psx_bios_backend.image;
    descriptor.crc32 = image.crc32();
    backend = VireZAZI_psx_bios_backend;
    backend.image = &descriptor;
    return backend;
}

Double returning()
{
    return Double{};
}

Double returning_v0(u32 v0)
{
    Double d;
    d.sets_v0 = true;
    d.v0 = v0;
    return d;
}

Double stopping()
{
    Double d;
    d.then = Double::Then::Stop;
    return d;
}

const char* to_string(End end)
{
    switch (end) {
    case End::Returned:
        return "returned";
    case End::Stopped:
        return "stopped at a double";
    case End::OutOfTime:
        return "out of time";
    case End::Left:
        return "left with the pc slot 0";
    }
    return "?";
}

BiosMachine::BiosMachine(const SyntheticImage& image) : ctx(&s_ctx), r(s_ctx.gpr)
{
    if (s_current != nullptr)
        ADD_FAILURE() << "one BiosMachine at a time: the machine is the process's one machine";
    s_current = this;
    vblank_cycles = kVblankCyclesNtsc;
    psx_set_midframe_audio_pump(nullptr);
    core_rig::power_on(ctx, nullptr);
    std::memcpy(g_psx_memory.bios_rom, image.data().data(), SyntheticImage::kBytes);
    g_psx_precise_slice = 0;
    psx_plain_access_watch_recompute();
    g_psx_call_bail = 0;
    g_psx_dispatch_depth = 0;
    g_psx_cyc_bb_defer = 0;
    g_psx_load_delay = 1;
    psx_plain_access_watch_recompute();
    psx_bail_ledger_reset();
    EXPECT_EQ(psx_bios_activate(&synthetic_backend(image)), 1);
    psx_bios_hle_hook_set(nullptr);
    core_rig::register_game_text();
    g_sched_return_tcb = 0;
    g_sched_top_level_resume = 0;
    psx_clear_return_to_lobby();
    s_bus_write_word = ctx->write_word;
    s_bus_write_half = ctx->write_half;
    s_bus_write_byte = ctx->write_byte;
    psx_set_write_handlers(ctx, &MachineHooks::write_word, &MachineHooks::write_half, &MachineHooks::write_byte);
}

BiosMachine::~BiosMachine()
{
    psx_set_write_handlers(ctx, s_bus_write_word, s_bus_write_half, s_bus_write_byte);
    psx_set_vblank_present(nullptr);
    psx_bios_hle_hook_set(nullptr);
    s_current = nullptr;
}

BiosMachine* BiosMachine::current()
{
    return s_current;
}

// ---- Guest memory ----

void BiosMachine::put_word(u32 address, u32 value)
{
    std::memcpy(&g_psx_memory.ram[address & kRamMask & ~3u], &value, 4);
}

u32 BiosMachine::word(u32 address) const
{
    u32 v;
    std::memcpy(&v, &g_psx_memory.ram[address & kRamMask & ~3u], 4);
    return v;
}

namespace {

// Calls at_span(ram offset, first index, length) over the RAM spans of [address, address +
// count), the address wrapping over the RAM's size as each byte's own would.
template <typename AtSpan>
void each_ram_span(u32 address, size_t count, AtSpan at_span)
{
    size_t done = 0;
    while (done < count) {
        const u32 at = static_cast<u32>((address + done) & kRamMask);
        const size_t n = std::min<size_t>(count - done, kRamSize - at);
        at_span(at, done, n);
        done += n;
    }
}

} // namespace

void BiosMachine::put_bytes(u32 address, const std::string& bytes)
{
    each_ram_span(address, bytes.size(), [&](u32 at, size_t from, size_t n) {
        std::memcpy(&g_psx_memory.ram[at], bytes.data() + from, n);
    });
}

void BiosMachine::put_text(u32 address, const std::string& text)
{
    put_bytes(address, text);
    g_psx_memory.ram[(address + text.size()) & kRamMask] = 0;
}

std::string BiosMachine::bytes(u32 address, u32 count) const
{
    std::string out(count, '\0');
    each_ram_span(address, count,
                  [&](u32 at, size_t from, size_t n) { std::memcpy(out.data() + from, &g_psx_memory.ram[at], n); });
    return out;
}

std::string BiosMachine::text(u32 address) const
{
    std::string out;
    for (u32 i = 0; i < kRamSize; ++i) {
        const u8 b = g_psx_memory.ram[(address + i) & kRamMask];
        if (b == 0)
            break;
        out.push_back(static_cast<char>(b));
    }
    return out;
}

void BiosMachine::fill(u32 address, u32 count, u8 value)
{
    each_ram_span(address, count, [&](u32 at, size_t, size_t n) { std::memset(&g_psx_memory.ram[at], value, n); });
}

// ---- What the boot lays out ----

void BiosMachine::copy_kernel_image()
{
    const u32 rom = (virezazi::kKernelImageRom & kLow29) - kBiosRomBase;
    std::memcpy(&g_psx_memory.ram[virezazi::kKernelRam], &g_psx_memory.bios_rom[rom],
                virezazi::kKernelRamEnd - virezazi::kKernelRam);
}

void BiosMachine::install_kernel_calls()
{
    copy_kernel_image();
    const u32 templates[][2] = {{virezazi::kA0Template, virezazi::kA0Vector},
                                {virezazi::kB0Template, virezazi::kB0Vector},
                                {virezazi::kC0Template, virezazi::kC0Vector}};
    for (const auto& t : templates)
        std::memcpy(&g_psx_memory.ram[t[1]], &g_psx_memory.bios_rom[(t[0] & kLow29) - kBiosRomBase],
                    virezazi::kTemplateBytes);
}

void BiosMachine::set_kernel_call(u32 vector, u32 number, u32 routine)
{
    u32 table = vector == virezazi::kA0Vector   ? virezazi::kA0Table
                : vector == virezazi::kB0Vector ? virezazi::kB0Table
                                                : virezazi::kC0Table;
    EXPECT_TRUE(vector == virezazi::kA0Vector || vector == virezazi::kB0Vector || vector == virezazi::kC0Vector);
    put_word(table + 4 * number, routine);
}

// ---- Doubles, dispatches, device writes ----

void BiosMachine::stand_in(u32 address, Double d)
{
    doubles_[address & kLow29] = std::move(d);
    named_slots_ |= named_slot_bit(address & kLow29);
}

void BiosMachine::take_out(u32 address)
{
    doubles_.erase(address & kLow29);
    name_slots_again();
}

void BiosMachine::name_slots_again()
{
    named_slots_ = 0;
    for (const auto& [address, d] : doubles_)
        named_slots_ |= named_slot_bit(address);
    for (u32 a : logged_)
        named_slots_ |= named_slot_bit(a);
}

void BiosMachine::forget_log()
{
    dispatches_.clear();
    device_writes_.clear();
}

void BiosMachine::log_only(const std::vector<u32>& addresses)
{
    log_filtered_ = true;
    logged_.clear();
    for (u32 a : addresses)
        logged_.push_back(a & kLow29);
    name_slots_again();
}

std::vector<Dispatch> BiosMachine::calls_to(u32 address) const
{
    std::vector<Dispatch> out;
    for (const Dispatch& d : dispatches_)
        if (d.pc == (address & kLow29))
            out.push_back(d);
    return out;
}

std::vector<u32> BiosMachine::sequence_of(const std::vector<u32>& addresses) const
{
    std::vector<u32> out;
    for (const Dispatch& d : dispatches_)
        for (u32 a : addresses)
            if (d.pc == (a & kLow29)) {
                out.push_back(a);
                break;
            }
    return out;
}

std::string BiosMachine::debug_port_text() const
{
    std::string out;
    for (const DeviceWrite& w : device_writes_)
        if ((w.address & kLow29) == virezazi::kDebugPort && w.width == 1)
            out.push_back(static_cast<char>(w.value));
    return out;
}

void BiosMachine::arm_vblank_probe()
{
    probe_armed_ = true;
    // The exception vector as the boot lays it out: the ROM template's jump to the
    // kernel's exception entry, where the probe answers.
    std::memcpy(&g_psx_memory.ram[virezazi::kExceptionStub],
                &g_psx_memory.bios_rom[(virezazi::kExceptionTemplate & kLow29) - kBiosRomBase], virezazi::kTemplateBytes);
    psx_write_word(kIMaskAddress, kIrqVblankBit);
    ctx->cop0[kCop0Sr] |= kSrIec | kSrIm2;
}

// ---- Runs ----

End BiosMachine::call(u32 entry, std::initializer_list<u32> args, u32 frames)
{
    u32 n = kRegA0;
    for (u32 a : args)
        r[n++] = a;
    r[29] = kStack;
    r[31] = kSentinel;
    return run_from(entry, frames, true);
}

End BiosMachine::run(u32 pc, u32 frames)
{
    return run_from(pc, frames, (pc & kLow29) == (virezazi::kResetVector & kLow29));
}

End BiosMachine::run_from(u32 pc, u32 frames, bool fresh)
{
    // A run that keeps nothing of its stores (no on_store, no device write kept) leaves the
    // context's own store handlers in place, as the machine runs with them.
    const bool stores_watched = on_store != nullptr || !log_filtered_;
    if (stores_watched)
        psx_set_write_handlers(ctx, &MachineHooks::write_word, &MachineHooks::write_half, &MachineHooks::write_byte);
    else
        psx_set_write_handlers(ctx, s_bus_write_word, s_bus_write_half, s_bus_write_byte);
    end_ = End::Left;
    frames_budget_ = frames;
    frames_run_ = 0;
    psx_bios_hle_hook_set(&MachineHooks::dispatch);
    psx_bios_hle_quiet_set({&MachineHooks::dispatch, &MachineHooks::quiet, &MachineHooks::recorded});
    psx_set_vblank_present(&MachineHooks::vblank);
    ctx->pc = pc;
    // A boot or a call is no resume. On entry the scheduler resumes the thread the kernel's
    // process record names (as it must after a thread switch), and after a reset or a boot
    // RAM still names that thread: the scheduler would take it up where it was (in a CD
    // wait whose interrupt the reset has dropped, or in the boot) instead of the pc asked
    // for. The word is hidden from the entry alone and is back before the first
    // instruction runs, so the guest sees RAM as it was.
    if (fresh && word(kKernelProcess) != 0) {
        process_word_ = word(kKernelProcess);
        process_word_hidden_ = true;
        put_word(kKernelProcess, 0);
    }
    psx_scheduler_run(ctx);
    restore_process_word();
    psx_set_vblank_present(nullptr);
    psx_bios_hle_hook_set(nullptr);
    psx_clear_return_to_lobby();
    return end_;
}

void BiosMachine::reset(const char* disc)
{
    std::memset(ctx->gpr, 0, sizeof ctx->gpr);
    ctx->hi = 0;
    ctx->lo = 0;
    ctx->cop0[kCop0Sr] = kBootStatus;
    ctx->cop0[kCop0Cause] = 0;
    ctx->pending_load_dest = kNoLoadReg;
    timers_init();
    dma_init();
    sio_init();
    interrupts_init();
    cdrom_init(disc);
    g_sched_return_tcb = 0;
    g_sched_top_level_resume = 0;
}

void BiosMachine::stop()
{
    MachineHooks::end(this, End::Stopped);
}

void BiosMachine::restore_process_word()
{
    if (!process_word_hidden_)
        return;
    process_word_hidden_ = false;
    put_word(kKernelProcess, process_word_);
}

u32 changed_registers(const u32 (&before)[32], const u32 (&after)[32])
{
    u32 mask = 0;
    for (u32 i = 0; i < 32; ++i)
        if (before[i] != after[i])
            mask |= 1u << i;
    return mask;
}

} // namespace biostest
