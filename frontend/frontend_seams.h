// The places where start-up, the run, the host frame and the shutdown call subsystems
// that are not part of this program yet: machine state (save states, rewind, the self-check), the debug server
// and the widescreen engine's tables. Each seam is called exactly where the owner's service
// will be; until the owner lands it does nothing (or answers "none", "not available") and
// says so. When an owner lands, its seam's body becomes the call of the owner's service (the
// mod runtime's and the diagnostics' have: they call it; the debug server's CPU seam hands
// the context to the crash and freeze reports). The seams name nothing of the frontend, so
// every part of it may call them; the hooks records that name the frontend's own functions
// are filled in frontend_hooks.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

struct CPUState;
struct TavrixLauncherCModProvider;
namespace DUREzavorV4 {
struct GameConfig;
}

// ---- Diagnostics ----
void seam_starvation_ring_reset();
void seam_freeze_heartbeat_start(const char* thread_name);
// The modal menus hold the machine on purpose: the freeze watch does not count that time.
void seam_freeze_watch_hold(bool held);
void seam_fntrace_set_game_range(uint32_t entry_pc);
void seam_audio_trace_init();
void seam_latency_ring_set_backend(const char* name);
void seam_latency_ring_set_present_mode(int swap_interval);
void seam_debug_server_set_cpu(CPUState* ctx);
void seam_debug_server_shutdown();
void seam_parity_trace_config(uint32_t tcb, uint32_t trigger, const uint32_t* watch, int count);
void seam_parity_trace_arm(int on);
void seam_device_trace_arm(int on);
// The function-entry trace the exit trace reads: the sequence counter, and entry n.
struct FnTraceEntry {
    uint32_t frame, target, ra, a0, a1, sp;
};
uint64_t seam_fntrace_seq();
FnTraceEntry seam_fntrace_entry(uint64_t seq);

// ---- Machine state ----
void seam_savestate_set_disc_scope(int disc);
void seam_savestate_configure(const std::string& dir, uint32_t bios_checksum, uint32_t entry_pc,
                              const char* bios_kind, uint32_t builtin_identity);
void seam_rewind_configure(bool enabled, int depth, int interval, uint32_t bios_checksum, uint32_t entry_pc);
void seam_rewind_shutdown();
void seam_selfcheck_init(CPUState* ctx, uint32_t bios_checksum, uint32_t entry_pc);

// ---- Mods ----
// False with a reason when the mod store cannot be used.
bool seam_mods_initialize(const std::filesystem::path& dir, const std::string& serial, uint32_t entry_pc,
                          const std::filesystem::path& exe_path, std::string& error);
bool seam_mods_commit(const std::filesystem::path& disc, std::string& error);
bool seam_mods_clear_for_netplay(std::string& error);
void seam_mods_activate_plugins();
std::filesystem::path seam_mods_effective_disc_path();
void seam_mods_enable_disc_patches();
const TavrixLauncherCModProvider* seam_mods_launcher_provider();
// Re-applies the committed plan after a state load.
void seam_mods_on_savestate_loaded();

// ---- Diagnostics: the audio trace's count of rendered SPU frames ----
uint64_t seam_audio_trace_rendered_frames();
