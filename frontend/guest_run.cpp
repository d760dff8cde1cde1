// The guest run: the CPU context, the BIOS boot plan, save states and rewind, the optional
// traces, then the scheduler on the main thread until the guest's top-level code ends.
// Afterwards the exit trace, the completion lines and the shutdown, or the teardown for a
// return to the netplay lobby.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

#include "frontend/command_line.h"
#include "frontend/exit_trace.h"
#include "frontend/frontend_seams.h"
#include "frontend/host_frame_services.h"
#include "frontend/netplay_frontend.h"
#include "frontend/perf_diag.h"
#include "netplay/psx_netplay.h"
#include "frontend/runtime_paths.h"
#include "frontend/startup.h"
#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/memory.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/machine/psx_icache.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/core/traps.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/guest_code/dirty_ram_dispatch.h"
#include "runtime/guest_code/precise_slice.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/log.h"
#include "runtime/gpu/gpu_gl_renderer.h"
#include "runtime/host_input/host_keymap.h"
#include "runtime/sio/memcard.h"
#include "runtime/sound_host/host_audio_output.h"
#include "runtime/state/state_entries.h"

namespace fs = std::filesystem;

namespace {

// The MIPS reset address, in the uncached KSEG1 segment.
constexpr u32 kResetVector = 0xBFC00000;
constexpr u32 kBootStatus = 0x00400000;  // boot exception vectors

// Static storage keeps the address valid for the whole process, which matters because run_guest
// hands out pointers to this context and into its registers.
alignas(64) CPUState s_cpu;

// The order runs from the dependent object to its owner: GL goes down while its window still
// exists, then texture, renderer and window. Destroying an SDL renderer frees its textures, so
// taking the texture later would free it twice. The cleared handles make a second call do nothing.
void release_host_video()
{
    if (g_gl_active) {
        gl_renderer_shutdown();
        g_gl_active = false;
    }
    if (sdl_texture != nullptr)
        SDL_DestroyTexture(sdl_texture);
    if (sdl_renderer != nullptr)
        SDL_DestroyRenderer(sdl_renderer);
    if (sdl_window != nullptr)
        SDL_DestroyWindow(sdl_window);
    sdl_texture = nullptr;
    sdl_renderer = nullptr;
    sdl_window = nullptr;
}

// The host side torn down for the lobby: no exit trace, no orderly shutdown.
int return_to_lobby()
{
    netplay_restore_vsync();
    psx_netplay_shutdown();
    seam_rewind_shutdown();
    // This path does not go through shutdown_runtime, so the memory cards have to be written out
    // here.
    memcard_flush_all();
    sdl_audio_close_output();
    // Controllers and video are released before SDL_Quit, which closes the SDL subsystems their
    // handles belong to.
    release_player_controllers();
    release_host_video();
    delete[] sdl_pixel_buf;
    sdl_pixel_buf = nullptr;
    // The size is cleared with the pointer, so nothing can take the freed buffer for one that
    // still has room.
    sdl_pixel_buf_pixels = 0;
    netplay_release_lobby();
    SDL_Quit();
    return 0;
}

void prepare_cpu()
{
    // The wipe has to come first, since it would erase what cpu_state_setup and the assignments
    // below fill in.
    std::memset(&s_cpu, 0, sizeof s_cpu);
    cpu_state_setup(&s_cpu);
    s_cpu.pending_load_dest = kNoLoadReg;
    s_cpu.pc = kResetVector;
    s_cpu.cop0[kCop0Sr] = kBootStatus;
    psx_icache_reset();
}

void configure_boot_plan(const Startup& s)
{
    // An environment variable that is set overrides the configured choice in both directions, so
    // it can also switch the feature off. The separate is-set test keeps an absent variable from
    // reading as off.
    bool interception = s.bios_hle;
    if (host_env_is_set("PSX_BIOS_HLE"))
        interception = host_env_flag("PSX_BIOS_HLE");
    bool keep_intro = s.bios_hle_keep_intro;
    if (host_env_is_set("PSX_BIOS_HLE_KEEP_INTRO"))
        keep_intro = host_env_flag("PSX_BIOS_HLE_KEEP_INTRO");
    // The plan function sees only 0 or 1 per slot: what the user wants, and what the BIOS image
    // and the game make possible. Slots not filled here stay 0.
    u32 in[kHlePlanInputs] = {};
    in[kHlePlanCallWanted] = interception ? 1 : 0;
    in[kHlePlanKeepIntro] = keep_intro ? 1 : 0;
    in[kHlePlanFastBoot] = s.fast_boot ? 1 : 0;
    in[kHlePlanHasDeliverAnchor] = psx_bios_image.deliver_event_ret != 0 ? 1 : 0;
    in[kHlePlanHasShellAnchor] = psx_bios_image.shell_entry_phys != 0 ? 1 : 0;
    in[kHlePlanEntryKnown] = s.game.entry_pc != 0 ? 1 : 0;
    u32 out[kHlePlanOutputs] = {};
    psx_bios_hle_plan(out, in);
    // Passing a null pointer to %s is undefined, so an image without a name is shown as a question
    // mark.
    const char* image = psx_bios_image.image_id != nullptr ? psx_bios_image.image_id : "?";
    if (out[kHlePlanCallTierWarning])
        psx_log_info("bios_hle kernel-call tier unavailable on %s (no DeliverEvent anchor); kernel calls stay LLE",
                     image);
    if (out[kHlePlanIntroSkipWarning])
        psx_log_info("BIOS boot-skip unavailable on %s (no shell entry anchor); playing the real intro", image);
    // The plan's answers are applied, not the wishes, so a tier the image cannot support stays
    // off. The log line below asks the back end what is really in force.
    psx_bios_hle_configure(out[kHlePlanCallTier], out[kHlePlanIntroSkip]);
    psx_log_info("bios_backend=%s  bios_boot=%s  image=%s", psx_bios_hle_backend_name(),
                 psx_bios_hle_boot_skip_enabled() ? "HLE (shell skipped)" : "LLE (real intro)", image);
}

// The first file found wins and the two are not merged: beside the executable, then the working
// directory. With neither, the key map is loaded with a null path.
void load_hotkeys(const Startup& s)
{
    std::error_code ec;
    fs::path beside = fs::path(exe_dir_from_argv(s.argv0.c_str())) / "config.ini";
    // The error_code overload does not throw, so a path that cannot be examined simply counts as
    // no file.
    if (fs::is_regular_file(beside, ec)) {
        host_keymap_load(beside.string().c_str());
        return;
    }
    if (fs::is_regular_file("config.ini", ec))
        host_keymap_load("config.ini");
    else
        host_keymap_load(nullptr);
}

void configure_machine_state(const Startup& s)
{
    const u32 entry = s.game.entry_pc;
    // Without a known entry address, save states, rewind and PSX_LOAD_SLOT are all left
    // unconfigured.
    if (entry == 0)
        return;
    // Only games with several discs pass the selected disc on; a single-disc game passes 0.
    seam_savestate_set_disc_scope(s.game.discs.size() > 1 ? s.selected_disc : 0);
    const u32 checksum = memory_get_bios_checksum();
    const PsxBiosBackend* builtin = psx_bios_bundled();
    // The comparison is by pointer, so another back end does not count as the bundled one. Only
    // the kind string depends on this; the bundled image's word sum is passed whenever that image
    // exists.
    const bool builtin_active = builtin != nullptr && psx_bios_active == builtin;
    seam_savestate_configure(s.memcard_dir.string(), checksum, entry, builtin_active ? "virezazi" : "scph1001",
                             builtin != nullptr && builtin->image != nullptr ? builtin->image->image_wordsum : 0);
    seam_rewind_configure(g_rewind_enabled != 0, g_rewind_depth, g_rewind_interval, checksum, entry);
    if (const char* v = host_env_text("PSX_LOAD_SLOT")) {
        int slot = std::atoi(v);
        // Slots count from 0 here, so 0 to 11 are the ones the on-screen messages call 1 to 12. A
        // number outside that range is dropped without a message.
        if (slot >= 0 && slot <= 11) {
            if (s.netplay.enabled)
                psx_log_info("PSX_LOAD_SLOT=%d ignored (use the save-state menu after netplay starts)", slot);
            else if (g_state_entries.savestate_request_load(slot))
                psx_log_info("PSX_LOAD_SLOT=%d staged", slot);
        }
    }
}

void arm_traces()
{
    if (host_env_flag("PSX_PARITY_TRACE")) {
        u32 tcb = env_uint("PSX_PARITY_TCB", 0xA000E35C);
        u32 trigger = env_uint("PSX_PARITY_TRIGGER", 0x800CD3F8);
        std::vector<u32> watch = {0x801FEB78, 0x8006D9AC, 0x800CD3F8, 0x800CD3FC, 0x800CD404, 0x800200F4};
        // These six addresses are only a default. A non-empty PSX_PARITY_WATCH replaces the whole
        // list and does not add to it.
        const char* list = host_env_text("PSX_PARITY_WATCH");
        if (list != nullptr && list[0] != '\0')
            watch = parse_watch_list(list);
        // The addresses are set before the trace is armed, so it does not start with an old
        // configuration.
        seam_parity_trace_config(tcb, trigger, watch.data(), int(watch.size()));
        seam_parity_trace_arm(1);
        psx_log_info("parity trace ARMED tcb=0x%08X trigger=0x%08X (%d watch)", tcb, trigger, int(watch.size()));
        // The flush gets the line out even if the guest later hangs or crashes.
        std::fflush(stdout);
    }
    // The parity trace brings the device trace with it, while PSX_DEVTRACE arms the device trace
    // alone.
    if (host_env_flag("PSX_PARITY_TRACE") || host_env_flag("PSX_DEVTRACE")) {
        seam_device_trace_arm(1);
        psx_log_info("device-event trace ARMED");
        std::fflush(stdout);
    }
}

} // namespace

// Returns 1 when the netplay session cannot start, 0 when the player goes back to the lobby, and
// otherwise the status of report_run_end. The CPU must be prepared before pointers to it are
// handed out, and every binding must be done before the scheduler starts.
int run_guest(Startup& s)
{
    // 1. The session: the disc check, the bind check and the start.
    if (s.netplay.enabled && !netplay_verify_and_start(s.netplay, s.mounted_disc))
        return 1;
    // 2-4. The CPU and the BIOS boot plan.
    prepare_cpu();
    configure_boot_plan(s);
    s_cpu.pc = kResetVector;
    s_cpu.cop0[kCop0Sr] = kBootStatus;
    // 5-6. Hotkeys, save states and rewind.
    load_hotkeys(s);
    configure_machine_state(s);
    // 7-8.
    psx_netplay_bind_guest_saves();
    // The memory and interrupt code get pointers to the CPU's own status and cause words, so there
    // is no second copy to keep in step.
    memory_set_sr_ptr(&s_cpu.cop0[kCop0Sr]);
    psx_irq_set_cause_ptr(&s_cpu.cop0[kCop0Cause]);
    seam_debug_server_set_cpu(&s_cpu);
    post_load_probe_set_cpu(&s_cpu);
    psx_netplay_bind_cpu(&s_cpu);
    seam_selfcheck_init(&s_cpu, memory_get_bios_checksum(), s.game.entry_pc);
    psx_log_line(false, kLogRuntimePrefix, "executing from PC=0x%08X", s_cpu.pc);
    psx_log_info("thread scheduler = %s (PSX_HLE_SCHEDULER)",
                 psx_hle_scheduler_enabled() ? "HLE (deterministic TCB)" : "LLE (host fibers)");
    std::fflush(stdout);
    // 9-10. Optional traces.
    arm_traces();
    // 11-12. A session waits for its peer first; then the guest runs until the scheduler
    // returns.
    if (!netplay_arm_before_guest())
        return return_to_lobby();
    // This call blocks for the whole run; what follows works on a guest that has stopped.
    psx_scheduler_run(&s_cpu);

    if (psx_return_to_lobby_requested() && g_netplay_from_lobby)
        return return_to_lobby();

    FnTraceSource source{seam_fntrace_seq, seam_fntrace_entry};
    // The trace is written before the shutdown, while the CPU context still holds the guest's last
    // state.
    write_exit_trace("psx_cps_exit_trace.json", s_cpu, source);
    if (host_env_flag("PSX_EXIT_HALT"))
        psx_fatal_halt("top-level dispatch returned PC=0 (abnormal boot exit \u2014 inspect live)");
    const int status = report_run_end(s_cpu.pc);
    psx_log_line(false, kLogRuntimePrefix,
                 "[slice diag] slice_fired=%llu slice_irq_taken=%llu dirty_insns=%llu exit_pc=0x%08X reason=%u "
                 "iter=%u dispatchable=%u dirty=%u in_text=%u want=%u",
                 static_cast<unsigned long long>(g_slice_fired), static_cast<unsigned long long>(g_slice_irq_taken),
                 static_cast<unsigned long long>(g_dirty_ram_insns_run), g_slice_exit_pc, g_slice_exit_reason,
                 g_slice_exit_iter, g_slice_exit_dispatchable, g_slice_exit_dirty, g_slice_exit_in_text,
                 g_slice_exit_want);
    // The runtime shuts down while SDL and the window still exist. SDL_Quit comes last because
    // releasing the video still calls SDL.
    shutdown_runtime();
    release_host_video();
    SDL_Quit();
    return status;
}

// The result becomes the run's exit status: 0 when every transfer could be run, 1 otherwise. pc
// appears only in the success line; a failed run names the last unknown target instead.
int report_run_end(u32 pc)
{
    // A transfer nothing could run, let pass with PSX_FAIL_FAST_UNKNOWN_DISPATCH=0, ended the
    // guest code it was in: the run failed, whatever followed.
    if (psx_unknown_dispatch_count() == 0) {
        psx_log_line(false, kLogRuntimePrefix, "execution completed, PC=0x%08X", pc);
        return 0;
    }
    psx_log_line(true, kLogRuntimePrefix,
                 "execution stopped: %llu transfer(s) nothing could run, the last to 0x%08X (see "
                 "psx_last_run_report.json)",
                 static_cast<unsigned long long>(psx_unknown_dispatch_count()), psx_unknown_dispatch_last());
    return 1;
}
