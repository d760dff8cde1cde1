/*
 * Builds the machine that device tests run on: real device code wired to doubles that log into one
 * shared `state`. DeviceTest::SetUp fills the hook records first and then calls fresh_machine,
 * which clears `state`, resets the devices and activates a BIOS backend without translated bodies.
 * The dispatch loop therefore hands addresses to stand_in::dirty_ram_dispatch, which calls a host
 * routine registered for that address or steps through guest words with run_guest. Tests script
 * the doubles by setting fields of `state` after SetUp, and read the results from the same place.
 */
#include "tests/runtime/machine/device_rig.h"

#include <cstring>

#include "runtime/machine/dma.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/dispatch_tiers.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/timers.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/device_ports.h"
#include "runtime/sio/sio.h"
#include "runtime/sound/spu.h"
#include "runtime/core/core_hooks.h"

namespace rig {

State state;
CPUState* ctx = nullptr;

namespace {

// Static storage, because fresh_machine hands pointers to its SR and Cause words to the bus and
// the interrupt controller; they stay valid between tests.
alignas(64) CPUState s_ctx;

// Fetches straight from the RAM array, so a fetch neither goes through the context's bus handlers
// nor charges cycles. The address is rounded down to a word: an offset of 0x10006 reads the word
// at 0x10004.
u32 ram_word(u32 address)
{
    u32 v;
    std::memcpy(&v, &g_psx_memory.ram[address & kRamMask & ~3u], 4);
    return v;
}

// ---- The stepping interpreter ----

constexpr u64 kStepLimit = 100000;  // a handler that runs longer has gone wrong

// Widens a 16-bit immediate with its sign: 0xFFFC becomes 0xFFFFFFFC, so adding it subtracts 4 in
// wrapping u32 arithmetic.
u32 sign16(u32 w)
{
    return static_cast<u32>(static_cast<i32>(static_cast<i16>(w & 0xFFFF)));
}

// Next goes on at pc + 4 and leaves `target` unused. Branch and Leave both run the delay slot and
// the interrupt check first; then Branch stays in run_guest at the target, while Leave returns to
// the dispatch loop with it.
enum class Flow { Next, Branch, Leave };

struct Decoded {
    Flow flow = Flow::Next;
    u32 target = 0;
};

// Executes one instruction that is not in a delay slot's position of interest; returns
// what it does to the flow.
Decoded execute(CPUState* c, u32 pc, u32 w)
{
    u32 op = w >> 26;
    u32 rs = (w >> 21) & 31;
    u32 rt = (w >> 16) & 31;
    u32 rd = (w >> 11) & 31;
    u32 imm = w & 0xFFFF;
    u32* r = c->gpr;
    Decoded d;
    // Register 0 must read as zero, so writes to it are dropped. This also makes the all-zero
    // word, a shift of register 0 into itself, a no-op.
    auto set = [&](u32 reg, u32 v) {
        if (reg != 0)
            r[reg] = v;
    };
    switch (op) {
    case 0x00: {
        u32 fn = w & 0x3F;
        if (fn == 0x00)
            set(rd, r[rt] << ((w >> 6) & 31));
        else if (fn == 0x21)
            set(rd, r[rs] + r[rt]);
        else if (fn == 0x08)
            d = {Flow::Leave, r[rs]};
        else
            ADD_FAILURE() << "stepper: unknown SPECIAL word " << std::hex << w << " at " << pc;
        break;
    }
    case 0x02:
        // The upper four bits come from the delay slot's address. At 0x80001000 a field of 0x4000
        // gives 0x80000000 | 0x10000 = 0x80010000.
        d = {Flow::Branch, ((pc + 4) & 0xF0000000) | ((w & 0x03FFFFFF) << 2)};
        break;
    case 0x04:
        // A branch not taken still reports Branch, with the address after its delay slot, so that
        // run_guest ends the block and checks interrupts either way. The offset counts words from
        // the delay slot: at 0x80001008 an immediate of 0xFFFE gives 0x8000100C - 8 = 0x80001004.
        if (r[rs] == r[rt])
            d = {Flow::Branch, pc + 4 + (sign16(imm) << 2)};
        else
            d = {Flow::Branch, pc + 8};
        break;
    case 0x05:
        if (r[rs] != r[rt])
            d = {Flow::Branch, pc + 4 + (sign16(imm) << 2)};
        else
            d = {Flow::Branch, pc + 8};
        break;
    case 0x09:
        set(rt, r[rs] + sign16(imm));
        break;
    // ANDI and ORI use the immediate zero-extended, unlike ADDIU above: ORI with 0x8000 touches
    // bit 15 alone.
    case 0x0C:
        set(rt, r[rs] & imm);
        break;
    case 0x0D:
        set(rt, r[rs] | imm);
        break;
    case 0x0F:
        set(rt, imm << 16);
        break;
    case 0x10:
        if (rs == 0x00) {
            set(rt, c->cop0[rd]);
        } else if (rs == 0x04) {
            c->cop0[rd] = r[rt];
            // Both words feed the pending-interrupt state, so Cause is brought up to date before
            // the next check looks at it.
            if (rd == kCop0Sr || rd == kCop0Cause)
                psx_irq_refresh_cause_ip2();
        } else if (w == 0x42000010) {
            // RFE pops the interrupt-enable and mode stack: bits 5-2 move down to 3-0, and bits
            // 5-4 also keep their value. Low bits 0x14 become 0x10 | 0x05 = 0x15. The escape is
            // only marked here; the jump through a register that carries this RFE in its delay
            // slot then leaves to the loop.
            u32 sr = c->cop0[kCop0Sr];
            c->cop0[kCop0Sr] = (sr & ~0x0Fu) | ((sr >> 2) & 0x0F);
            psx_rfe_mark_escape();
        } else {
            ADD_FAILURE() << "stepper: unknown COP0 word " << std::hex << w;
        }
        break;
    // The loaded value is in the register at once; the stepper has no load delay, so the next
    // instruction already sees it.
    case 0x23:
        set(rt, c->read_word(r[rs] + sign16(imm)));
        break;
    case 0x2B:
        // Set before the write, so that whatever the bus handler runs already sees this store's
        // pc.
        g_debug_last_store_pc = pc;
        c->write_word(r[rs] + sign16(imm), r[rt]);
        break;
    default:
        // The failure is recorded without stopping the test. The flow stays Next, so the stepper
        // passes over the word.
        ADD_FAILURE() << "stepper: unknown word " << std::hex << w << " at " << pc;
        break;
    }
    return d;
}

// Runs guest words from pc until a jump through a register leaves the routine: the pc
// slot then holds its target. Every control transfer is a block end with its check.
void run_guest(CPUState* c, u32 pc)
{
    for (;;) {
        // The count lives in `state`, so the limit covers the guest code of a whole test since
        // fresh_machine, not one call. A control transfer and its delay slot count as one step but
        // cost two cycles.
        if (++state.guest_steps > kStepLimit) {
            ADD_FAILURE() << "stepper: no way out of the guest code";
            c->pc = 0;
            return;
        }
        u32 w = ram_word(pc);
        psx_cyc_charge(1);
        Decoded d = execute(c, pc, w);
        if (d.flow == Flow::Next) {
            pc += 4;
            continue;
        }
        // The target was worked out before the slot runs, so a slot that changes the jump's
        // register or the branch's operands does not change where control goes.
        u32 slot = ram_word(pc + 4);
        psx_cyc_charge(1);
        Decoded in_slot = execute(c, pc + 4, slot);
        if (in_slot.flow != Flow::Next)
            ADD_FAILURE() << "stepper: control transfer in a delay slot at " << std::hex << pc + 4;
        // The charged cycles, the slot's included, must reach the clock before the check, or it
        // would judge device events by an older time.
        psx_cyc_batch_flush();
        // The check gets the target and not the current pc, since both the transfer and its slot
        // are finished and that is where the guest goes on.
        psx_check_interrupts_at(c, d.target);
        if (d.flow == Flow::Leave) {
            c->pc = d.target;
            return;
        }
        pc = d.target;
    }
}

void rig_dispatch(CPUState* c, u32 pc)
{
    psx_dispatch_impl(c, pc, 0);
}

void rig_dispatch_call(CPUState* c, u32 pc, u32 return_pc)
{
    psx_dispatch_impl(c, pc, return_pc);
}

// A backend with no translated bodies: the real dispatch loop sends everything to the
// RAM-code dispatcher below.
const PsxBiosImage s_rig_image = {0x500, 0x4BA0, 0x1E4D4, 0, 0, 0x80000, 0, 0, "", "RIG", 1, 0, 0};
// The backend below keeps a pointer to this set and to the image, so all three have static
// storage.
PsxRoutineSet s_rig_routines{"rig"};
const PsxBiosBackend s_rig_backend = {"rig", &s_rig_image, rig_dispatch, rig_dispatch_call, &s_rig_routines};

} // namespace

CPUState* fresh_machine()
{
    // Clears everything a test has scripted, host routines included, so tests register theirs
    // after this call. It also disarms the scheduler's recovery point.
    state = State{};
    psx_cycles_reset_for_boot();
    cpu_state_setup(&s_ctx);
    ctx = &s_ctx;
    memory_set_sr_ptr(&s_ctx.cop0[kCop0Sr]);
    psx_irq_set_cause_ptr(&s_ctx.cop0[kCop0Cause]);
    vblank_cycles = kVblankCyclesNtsc;
    psx_set_midframe_audio_pump(nullptr);
    timers_init();
    dma_init();
    sio_init();
    interrupts_init();
    psx_bios_activate(&s_rig_backend);
    // A long jump out of a nested dispatch skips the returns in between, so depths and flags like
    // these could carry over from one test into the next.
    g_psx_dispatch_depth = 0;
    g_dirty_safe_resume_pc = 0;
    g_cosim_dirty_pump_site = 0;
    g_call_unit_depth = 0;
    g_exec_phase = 0;
    g_dirty_interp_active = 0;
    g_psx_cyc_bb_defer = 0;
    psx_set_idle_skip_enabled(0);
    return ctx;
}

void put_words(u32 address, const u32* words, size_t count)
{
    // Copies past the bus handlers. Only the start address is masked, so the caller keeps the
    // whole run inside RAM; `count` is in words.
    std::memcpy(&g_psx_memory.ram[address & kRamMask], words, 4 * count);
}

void install_vector_stub(u32 handler)
{
    // ADDIU sign-extends the low half, so a low half with bit 15 set needs one more in the upper.
    // For 0x80018F00, hi is 0x8002, and 0x80020000 + 0xFFFF8F00 wraps to 0x80018F00.
    u32 hi = (handler >> 16) + ((handler & 0x8000) ? 1 : 0);
    const u32 stub[4] = {
        0x3C1A0000 | (hi & 0xFFFF),      // lui   k0, hi
        0x275A0000 | (handler & 0xFFFF), // addiu k0, k0, lo
        0x03400008,                      // jr    k0
        0x00000000,                      // nop
    };
    put_words(kExceptionVector, stub, 4);
}

void run_cycles(u64 n)
{
    while (n > 0) {
        // Splits a 64-bit count into u32 charges and flushes after each, so long waits reach the
        // devices in pieces: 0x18000 goes as 0x10000 and then 0x8000. Zero does nothing.
        u32 step = n > 0x10000 ? 0x10000 : static_cast<u32>(n);
        psx_cyc_charge(step);
        psx_cyc_batch_flush();
        n -= step;
    }
}

// fresh_machine leaves the pump hook null, so a test that wants this count installs the function
// itself.
void counting_audio_pump()
{
    ++state.audio_pumps;
}

} // namespace rig

void DeviceTest::SetUp()
{
    // The records are filled before the machine is reset, so calls made by the device set-up
    // already land in the doubles. Clearing the call log last leaves the test with only its own
    // calls.
    CoreTest::SetUp();
    rig::fill_records();
    ctx = rig::fresh_machine();
    doubles::calls.clear();
}

using rig::state;

// The machine, the run layer and the DMA controller reach these through their ports and
// records, so their names stay apart from the libraries' own, which the rig links too.
namespace stand_in {

// ---- GPU ----
void gpu_set_gp0_linked_list_node(u32 node, u32 count) { state.gpu.nodes.emplace_back(node, count); }
void gpu_vblank_tick()
{
    ++state.gpu.vblank_ticks;
    state.gpu.vblank_tick_cycles.push_back(psx_get_cycle_count());
}

// ---- Widescreen announcements ----
void gpu_ws_begin_linked_list() { ++state.gpu.ws_begins; }
void gpu_ws_end_linked_list() { ++state.gpu.ws_ends; }
void gpu_ws_prepass_linked_list(u32 address) { state.gpu.ws_prepasses.push_back(address); }
void gpu_ws_restore_linked_list_rank(i32 rank) { state.gpu.ws_restored_ranks.push_back(rank); }

// ---- MDEC ----
bool mdec_dma_write_ready() { return state.mdec.write_ready; }
bool mdec_dma_read_ready() { return state.mdec.read_ready; }
void mdec_dma_write_word(u32 word) { state.mdec.in.push_back(word); }
u32 mdec_dma_write_words(const u32* words, u32 count)
{
    // Lets a test tell the block path from the single-word path, since both append to `in`. The
    // whole block is taken without looking at write_ready.
    ++state.mdec.block_calls;
    state.mdec.in.insert(state.mdec.in.end(), words, words + count);
    return count;
}
// Each word differs from the one before (0xA000, 0xA001, ...), so a test can see order and gaps in
// what reached RAM.
u32 mdec_dma_read_word() { return state.mdec.out_next++; }
void mdec_debug_dma_in_start(u32) {}
void mdec_debug_dma_out_start(u32) {}
void mdec_debug_dma_in_end(u32, u32) {}
void mdec_debug_dma_out_end(u32, u32) {}

// ---- CD-ROM: a load in progress as the doubles set it, and the sector buffer ----
int cdrom_load_in_progress() { return doubles::cdrom_loading; }
u32 cdrom_cycles_to_irq(u32 mask);  // the drive's event double (doubles.cpp)
int cdrom_dma_ready() { return state.cdrom.request && !state.cdrom.words.empty() ? 1 : 0; }
u32 cdrom_dma_read()
{
    // An empty buffer reads as 0. The data request is not looked at here; cdrom_dma_ready and the
    // run below do that.
    if (state.cdrom.words.empty())
        return 0;
    u32 w = state.cdrom.words.front();
    state.cdrom.words.pop_front();
    return w;
}
u32 cdrom_dma_read_words(u32* out, u32 most)
{
    ++state.cdrom.run_calls;
    u32 n = 0;
    // Stops at whichever comes first: `most`, a dropped request or an empty buffer. With 3 words
    // left and `most` at 8 it returns 3 and leaves out[3] onward untouched.
    for (; n < most && state.cdrom.request && !state.cdrom.words.empty(); ++n)
        out[n] = cdrom_dma_read();
    return n;
}
u32 cdrom_dma_words_ready() { return cdrom_dma_ready() != 0 ? static_cast<u32>(state.cdrom.words.size()) : 0; }
int cdrom_dma_sector_word_count() { return int(state.cdrom.sector_words); }
i32 cdrom_get_setloc_lba() { return state.cdrom.setloc_lba; }

// ---- SPU ----
u16 spu_ctrl_read() { return state.spu.ctrl; }
void spu_dma_write(u32 word) { state.spu.written.push_back(word); }
u32 spu_dma_read() { return state.spu.read_next++; }

// ---- Diagnostics ----
void device_trace_note(u32 source, u32 detail) { state.irq_raises.emplace_back(source, static_cast<i32>(detail)); }
void savestate_poll(CPUState*, u32 pc)
{
    ++state.savestate_polls;
    state.last_poll_pc = pc;
}

// ---- RAM-code dispatcher: the dispatch loop hands every address here (the rig's backend
// has an empty table) ----
int dirty_ram_dispatch(CPUState* c, u32 pc, u32)
{
    // Without this bound, code that keeps dispatching to itself would hang the test run.
    if (state.dispatched.size() > 10000) {
        ADD_FAILURE() << "dispatch: endless loop";
        c->pc = 0;
        return 1;
    }
    state.dispatched.push_back(pc);
    if (pc == kExceptionSentinel) {
        // What the RAM-code dispatcher does when a handler returns to the sentinel.
        c->pc = 0;
        // pc is cleared before this call because control may not come back from it.
        psx_exception_longjmp();
    }
    // The lookup takes the address exactly as dispatched, with no masking, so a routine must be
    // registered under the same segment address the guest uses. Nothing here sets pc afterwards:
    // the host routine leaves the next address itself, as run_guest does.
    auto routine = state.routines.find(pc);
    if (routine != state.routines.end())
        routine->second(c);
    else
        rig::run_guest(c, pc);
    return 1;
}

// ---- Scheduler ----
i32 psx_hle_scheduler_enabled() { return state.sched.enabled; }
i32 psx_scheduler_top_level_resume_active() { return state.sched.top_level_resume; }
u32 psx_sched_current_tcb(CPUState* c)
{
    // Two steps through guest memory: the kernel pointer leads to the process block, whose first
    // word is the current TCB. A null process gives TCB 0, and the setter below then writes
    // nothing.
    u32 process = c->read_word(kKernelProcessPtr);
    return process == 0 ? 0 : c->read_word(process);
}
void psx_sched_set_current_tcb(CPUState* c, u32 tcb)
{
    u32 process = c->read_word(kKernelProcessPtr);
    if (process != 0)
        c->write_word(process, tcb);
}
void psx_sched_save_context(CPUState*, u32 tcb, u32 resume_pc) { state.sched.saves.emplace_back(tcb, resume_pc); }
void psx_scheduler_switch_to(u32 target)
{
    state.sched.switched_to = target;
    // `recovery` holds a usable context only after the test has called setjmp on it, and the
    // function that did so must still be running. ADD_FAILURE alone would carry on into the jump,
    // hence the abort.
    if (!state.sched.armed) {
        ADD_FAILURE() << "a thread switch left the check with no recovery point armed";
        std::abort();
    }
    // Does not return to the caller; the test continues at its setjmp, which yields 1.
    std::longjmp(state.sched.recovery, 1);
}

} // namespace stand_in

// These doubles answer through the machine's hooks and ports, the dispatch loop's tiers and
// the scheduler's and the CD-ROM's records, as the owners' functions would. The real devices,
// which the rig links too, register themselves at start-up, so every test fills the records
// again (DeviceTest::SetUp).
void rig::fill_records()
{
    g_dispatch_tiers.dirty_ram_dispatch = stand_in::dirty_ram_dispatch;
    g_machine_hooks.device_trace_note = stand_in::device_trace_note;
    g_core_hooks.savestate_poll = stand_in::savestate_poll;
    // These two records are replaced whole and by position, so the order of the functions must
    // follow the order of the struct's members.
    g_cdrom_entries = CdromEntries{stand_in::cdrom_load_in_progress, stand_in::cdrom_cycles_to_irq};
    g_scheduler_entries = SchedulerEntries{stand_in::psx_hle_scheduler_enabled, stand_in::psx_scheduler_top_level_resume_active,
                                           stand_in::psx_sched_current_tcb, stand_in::psx_sched_set_current_tcb,
                                           stand_in::psx_sched_save_context, stand_in::psx_scheduler_switch_to};
    // The ports are set one by one, so a port not named here keeps what it already holds.
    g_device_ports.cdrom_dma_ready = stand_in::cdrom_dma_ready;
    g_device_ports.cdrom_dma_read = stand_in::cdrom_dma_read;
    g_device_ports.cdrom_dma_read_words = stand_in::cdrom_dma_read_words;
    g_device_ports.cdrom_dma_words_ready = stand_in::cdrom_dma_words_ready;
    g_device_ports.cdrom_dma_sector_word_count = stand_in::cdrom_dma_sector_word_count;
    g_device_ports.cdrom_get_setloc_lba = stand_in::cdrom_get_setloc_lba;
    g_device_ports.gpu_set_gp0_linked_list_node = stand_in::gpu_set_gp0_linked_list_node;
    g_device_ports.gpu_vblank_tick = stand_in::gpu_vblank_tick;
    g_device_ports.mdec_dma_write_ready = stand_in::mdec_dma_write_ready;
    g_device_ports.mdec_dma_write_word = stand_in::mdec_dma_write_word;
    g_device_ports.mdec_dma_write_words = stand_in::mdec_dma_write_words;
    g_device_ports.mdec_dma_read_ready = stand_in::mdec_dma_read_ready;
    g_device_ports.mdec_dma_read_word = stand_in::mdec_dma_read_word;
    g_device_ports.mdec_debug_dma_in_start = stand_in::mdec_debug_dma_in_start;
    g_device_ports.mdec_debug_dma_in_end = stand_in::mdec_debug_dma_in_end;
    g_device_ports.mdec_debug_dma_out_start = stand_in::mdec_debug_dma_out_start;
    g_device_ports.mdec_debug_dma_out_end = stand_in::mdec_debug_dma_out_end;
    g_device_ports.spu_dma_read = stand_in::spu_dma_read;
    g_device_ports.spu_dma_write = stand_in::spu_dma_write;
    g_device_ports.spu_ctrl_read = stand_in::spu_ctrl_read;
    g_device_ports.gpu_ws_begin_linked_list = stand_in::gpu_ws_begin_linked_list;
    g_device_ports.gpu_ws_end_linked_list = stand_in::gpu_ws_end_linked_list;
    g_device_ports.gpu_ws_prepass_linked_list = stand_in::gpu_ws_prepass_linked_list;
    g_device_ports.gpu_ws_restore_linked_list_rank = stand_in::gpu_ws_restore_linked_list_rank;
}

namespace {
// Fills the records during static initialisation as well, for code that runs before the first
// SetUp. The order among source files is not fixed, so this alone cannot guarantee that the
// doubles win.
[[maybe_unused]] const bool s_records_filled = [] {
    rig::fill_records();
    return true;
}();
} // namespace
