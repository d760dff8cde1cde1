// The run: the program is interpreted instruction by instruction here, with every call
// followed rather than made as a nested host call, so a call into a kernel vector is seen
// before it would run. Interrupts are checked at every control transfer, as the
// dispatcher does; a handler the program installs runs through the dispatch loop over a
// backend that translates nothing, so all of its code is interpreted too.
//
// The lean run hands the program to the dispatch loop instead, under the scheduler: the
// RAM-code dispatcher runs it in its lean run, as the machine runs code it has no
// translation for. Every dispatch is looked at first, so a call into a kernel vector, a
// jump out of RAM or an instruction the interpreter cannot take ends the run there; the
// vertical blank that completes the frames ends it too.
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/gpu/gpu.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/interp.h"
#include "tests/tools/psxexe_run/exe_machine.h"

namespace {


// No BIOS image: a backend with no translated routines and no kernel copy.
const PsxBiosImage kNoBios = {0, 0, 0, 0, 0, 0x80000, 0, 0, "", "psxexe-run", 1, 0, 0};

exe_run::RunResult* s_result = nullptr;
std::jmp_buf s_kernel_call_exit;

bool is_kernel_vector(u32 physical)
{
    return physical == 0xA0 || physical == 0xB0 || physical == 0xC0;
}

void note_kernel_call(CPUState* ctx, u32 physical)
{
    s_result->kind = exe_run::RunResult::kKernelCall;
    s_result->vector = physical;
    s_result->function = ctx->gpr[kRegT1];
    s_result->pc = ctx->gpr[kRegRa];
}

// A kernel call made inside a nested dispatch (an exception handler the program
// installed): the run ends there, so nothing of the nested frames is needed again.
int kernel_call_hook(CPUState* ctx, u32 physical)
{
    if (!is_kernel_vector(physical))
        return 0;
    note_kernel_call(ctx, physical);
    std::longjmp(s_kernel_call_exit, 1);
}

// ---- The lean run ----

u64 s_lean_start = 0;
u64 s_lean_frames = 0;

void stop_lean_run(const char* format, u32 a, u32 b = 0)
{
    s_result->kind = exe_run::RunResult::kStopped;
    std::snprintf(s_result->message, sizeof s_result->message, format, a, b);
    psx_request_return_to_lobby();
}

int lean_dispatch_hook(CPUState* ctx, u32 physical)
{
    if (is_kernel_vector(physical)) {
        note_kernel_call(ctx, physical);
        psx_request_return_to_lobby();
    }
    if (physical >= kRamSize || (physical & 3) != 0)
        stop_lean_run("execution left RAM: address 0x%08X (there is no BIOS image)", physical);
    u32 word;
    std::memcpy(&word, &g_psx_memory.ram[physical], 4);
    if (!interp_word_admissible(word))
        stop_lean_run("the instruction 0x%08X at 0x%08X cannot be executed", word, physical);
    return 0;
}

void lean_vblank()
{
    if (g_vblank_raise_count - s_lean_start >= s_lean_frames)
        psx_request_return_to_lobby();
}

} // namespace

PSX_DEFINE_BIOS_BACKEND(ExeRun, "psxexe-run", kNoBios);

namespace exe_run {

RunResult run_frames(CPUState* ctx, uint64_t frames)
{
    RunResult result;
    s_result = &result;
    psx_bios_activate(&ExeRun_psx_bios_backend);
    psx_bios_hle_hook_set(kernel_call_hook);
    g_precise_mode = 1;

    const u64 start = g_vblank_raise_count;
    volatile u32 pc = ctx->pc;
    g_unsupported_seen = 0;  // the run stops at the first instruction it cannot execute
    if (setjmp(s_kernel_call_exit) == 0) {
        while (g_vblank_raise_count - start < frames) {
            const u32 physical = pc & 0x1FFFFFFFu;
            if (is_kernel_vector(physical)) {
                note_kernel_call(ctx, physical);
                break;
            }
            if (physical >= kRamSize || (pc & 3) != 0) {
                result.kind = RunResult::kStopped;
                std::snprintf(result.message, sizeof result.message,
                              "execution left RAM: pc 0x%08X (there is no BIOS image)", static_cast<u32>(pc));
                break;
            }
            const u32 word = ctx->read_word(pc);
            u32 next = pc + 4;
            if (exec_one_fetched(ctx, pc, word, &next) == 0) {
                pc = next;
                continue;
            }
            if (g_unsupported_seen) {
                result.kind = RunResult::kStopped;
                std::snprintf(result.message, sizeof result.message,
                              "the instruction 0x%08X at 0x%08X cannot be executed (%s)", g_unsupported_insn,
                              g_unsupported_pc, g_unsupported_reason ? g_unsupported_reason : "unknown");
                break;
            }
            const u32 target = ctx->pc;
            dirty_ram_pump_boundary(ctx, target, 0);
            pc = ctx->pc != 0 ? ctx->pc : target;
        }
    }
    psx_bios_hle_hook_set(nullptr);
    g_precise_mode = 0;
    result.frames = g_vblank_raise_count - start;
    s_result = nullptr;
    return result;
}

RunResult run_frames_lean(CPUState* ctx, uint64_t frames)
{
    RunResult result;
    s_result = &result;
    psx_bios_activate(&ExeRun_psx_bios_backend);
    psx_bios_hle_hook_set(lean_dispatch_hook);
    g_precise_mode = 0;
    s_lean_start = g_vblank_raise_count;
    s_lean_frames = frames;
    psx_set_vblank_present(lean_vblank);
    const u64 unsupported_before = g_dirty_ram_unsupported_midblock;
    psx_clear_return_to_lobby();
    psx_scheduler_run(ctx);
    psx_clear_return_to_lobby();
    psx_set_vblank_present(nullptr);
    psx_bios_hle_hook_set(nullptr);
    // An instruction the interpreter met inside a run and could not take ends the run there.
    if (result.kind == RunResult::kFrames && g_dirty_ram_unsupported_midblock != unsupported_before) {
        result.kind = RunResult::kStopped;
        std::snprintf(result.message, sizeof result.message, "the instruction 0x%08X at 0x%08X cannot be executed (%s)",
                      g_dirty_ram_last_unsupported_insn, g_dirty_ram_last_unsupported_pc,
                      g_dirty_ram_last_unsupported_reason ? g_dirty_ram_last_unsupported_reason : "unknown");
    } else if (result.kind == RunResult::kFrames && g_vblank_raise_count - s_lean_start < frames) {
        result.kind = RunResult::kStopped;
        std::snprintf(result.message, sizeof result.message, "the program returned with the pc slot 0");
    }
    result.frames = g_vblank_raise_count - s_lean_start;
    s_result = nullptr;
    return result;
}

} // namespace exe_run
