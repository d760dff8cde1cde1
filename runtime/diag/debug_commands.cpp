// The debug server's one command table, in name order: the server checks the order at
// start-up and finds a name by halves. Two names may share a handler.
#include <cstring>

#include "runtime/diag/debug_commands.h"
#include "runtime/diag/debug_server_internal.h"

using namespace dbgcmd;

const DebugCommand g_debug_commands[] = {
    {"a0_history", cmd_a0_history},
    {"audio_events", cmd_audio_events},
    {"audio_stats", cmd_audio_stats},
    {"audio_wav", cmd_audio_wav},
    {"bioscall_dump", cmd_bioscall_dump},
    {"c0_history", cmd_c0_history},
    {"call_focus_dump", cmd_call_focus_dump},
    {"call_focus_reset", cmd_call_focus_reset},
    {"call_focus_stats", cmd_call_focus_stats},
    {"callret_watch", cmd_callret_watch},
    {"capture_freeze", cmd_capture_freeze},
    {"card_data_writes", cmd_card_data_writes},
    {"card_data_writes_reset", cmd_card_data_writes_reset},
    {"card_read_summary", cmd_card_read_summary},
    {"card_read_summary_reset", cmd_card_read_summary_reset},
    {"cd_overwrite", cmd_cd_overwrite},
    {"cd_read_log", cmd_cd_read_log},
    {"cdrom_bursts", cmd_cdrom_bursts},
    {"cdrom_command_history", cmd_cdrom_command_history},
    {"cdrom_command_history_clear", cmd_cdrom_command_history_clear},
    {"cdrom_instant_rate", cmd_cdrom_instant_rate},
    {"cdrom_sector_dump", cmd_cdrom_sector_dump},
    {"cdrom_sector_history", cmd_cdrom_sector_history},
    {"cdrom_sector_history_clear", cmd_cdrom_sector_history_clear},
    {"cdrom_state", cmd_cdrom_state},
    {"cdrom_timing", cmd_cdrom_timing},
    {"cdrom_timing_dump", cmd_cdrom_timing_dump},
    {"cdrom_trace_clear", cmd_cdrom_trace_clear},
    {"cdrom_trace_dump", cmd_cdrom_trace_dump},
    {"ce_profile", cmd_ce_profile},
    {"chain_trace", cmd_chain_trace},
    {"clear_input", cmd_clear_input},
    {"continue", cmd_continue},
    {"cyc_watch", cmd_cyc_watch},
    {"cyc_watch_clear", cmd_cyc_watch_clear},
    {"cyc_watch_dump", cmd_cyc_watch_dump},
    {"d44_ring", cmd_d44_ring},
    {"data_shards", cmd_data_shards},
    {"devtrace_ctl", cmd_devtrace_ctl},
    {"devtrace_dump", cmd_devtrace_dump},
    {"dispatch_check", cmd_dispatch_check},
    {"dispatch_stats", cmd_dispatch_stats},
    {"dispatch_tail", cmd_dispatch_tail},
    {"dma_cdrom_history", cmd_dma_cdrom_history},
    {"dma_state", cmd_dma_state},
    {"dma_trace_clear", cmd_dma_trace_clear},
    {"dma_trace_dump", cmd_dma_trace_dump},
    {"dump_ram", cmd_read_ram},
    {"event_ring_clear", cmd_event_ring_clear},
    {"event_ring_dump", cmd_event_ring_dump},
    {"event_ring_tail", cmd_event_ring_tail},
    {"first_failure", cmd_first_failure},
    {"fmv_state", cmd_fmv_state},
    {"fn_clear", cmd_fn_clear},
    {"fn_disable", cmd_fn_disable},
    {"fn_entry_dump", cmd_fn_entry_dump},
    {"fn_entry_tail", cmd_fn_entry_tail},
    {"fn_exit_dump", cmd_fn_exit_dump},
    {"fn_filter", cmd_fn_filter},
    {"fn_stats", cmd_fn_stats},
    {"fntrace_arm", cmd_fntrace_arm},
    {"fntrace_arm_clear", cmd_fntrace_arm_clear},
    {"fntrace_armed", cmd_fntrace_armed},
    {"fntrace_clear", cmd_fntrace_clear},
    {"fntrace_dump", cmd_fntrace_dump},
    {"freeze_check", cmd_freeze_check},
    {"game_options", cmd_game_options},
    {"get_registers", cmd_get_registers},
    {"history", cmd_history},
    {"hle_dump", cmd_hle_dump},
    {"idle_skip", cmd_idle_skip},
    {"input_route_append", cmd_input_route_append},
    {"input_route_clear", cmd_input_route_clear},
    {"input_route_start", cmd_input_route_start},
    {"input_route_status", cmd_input_route_status},
    {"input_route_stop", cmd_input_route_stop},
    {"latency", cmd_latency},
    {"lockstep", cmd_lockstep},
    {"lockstep_func", cmd_lockstep_func},
    {"mdec_state", cmd_mdec_state},
    {"mdec_trace", cmd_mdec_trace},
    {"mdec_trace_clear", cmd_mdec_trace_clear},
    {"mem_words", cmd_mem_words},
    {"mmio_clear", cmd_mmio_clear},
    {"mmio_dump", cmd_mmio_dump},
    {"parity_ctl", cmd_parity_ctl},
    {"parity_dump", cmd_parity_dump},
    {"pause", cmd_pause},
    {"pc_probe_arm", cmd_pc_probe_arm},
    {"pc_probe_clear", cmd_pc_probe_clear},
    {"pc_probe_dump", cmd_pc_probe_dump},
    {"phase_hot", cmd_phase_hot},
    {"phase_profile", cmd_phase_profile},
    {"ping", cmd_ping},
    {"press", cmd_press},
    {"probe_clear", cmd_probe_clear},
    {"probe_trace", cmd_probe_trace},
    {"quit", cmd_quit},
    {"ra_load_watch", cmd_ra_load_watch},
    {"read_ram", cmd_read_ram},
    {"record_reads_dump", cmd_record_reads_dump},
    {"restore_trace", cmd_restore_trace},
    {"restore_trace_clear", cmd_restore_trace_clear},
    {"restore_trace_window", cmd_restore_trace_window},
    {"rtrace_arm", cmd_rtrace_arm},
    {"rtrace_clear", cmd_rtrace_clear},
    {"rtrace_dump", cmd_rtrace_dump},
    {"rtrace_ranges", cmd_rtrace_ranges},
    {"rtrace_stats", cmd_rtrace_stats},
    {"run_to_frame", cmd_run_to_frame},
    {"s3_smear_watch", cmd_s3_smear_watch},
    {"savestate", cmd_savestate},
    {"savestate_status", cmd_savestate_status},
    {"set_input", cmd_set_input},
    {"sp_ring", cmd_sp_ring},
    {"spu_events", cmd_spu_events},
    {"spu_events_reset", cmd_spu_events_reset},
    {"spu_ram", cmd_spu_ram},
    {"spu_status", cmd_spu_status},
    {"spu_voices", cmd_spu_voices},
    {"sreg_trace_clear", cmd_sreg_trace_clear},
    {"sreg_trace_dump", cmd_sreg_trace_dump},
    {"sreg_trace_find", cmd_sreg_trace_find},
    {"sreg_trace_stats", cmd_sreg_trace_stats},
    {"stack_profile", cmd_stack_profile},
    {"starv_ring", cmd_starv_ring},
    {"step", cmd_step},
    {"synth_recurse", cmd_synth_recurse},
    {"thread_ctx_ring", cmd_thread_ctx_ring},
    {"thread_trace", cmd_thread_trace},
    {"thread_trace_clear", cmd_thread_trace_clear},
    {"turbo", cmd_turbo},
    {"turbo_audio_sink", cmd_turbo_audio_sink},
    {"turbo_loads", cmd_turbo_loads},
    {"turbo_state", cmd_turbo_state},
    {"unknown_dispatch_log", cmd_unknown_dispatch_log},
    {"unwatch", cmd_unwatch},
    {"vsync_query_hle", cmd_vsync_query_hle},
    {"warm_cd_route", cmd_warm_cd_route},
    {"watch", cmd_watch},
    {"write_ram", cmd_write_ram},
    {"wtrace_add", cmd_wtrace_add},
    {"wtrace_all_dump", cmd_wtrace_all_dump},
    {"wtrace_all_reset", cmd_wtrace_all_reset},
    {"wtrace_all_stats", cmd_wtrace_all_stats},
    {"wtrace_arm", cmd_wtrace_add},
    {"wtrace_boot_dump", cmd_wtrace_boot_dump},
    {"wtrace_boot_reset", cmd_wtrace_boot_clear},
    {"wtrace_boot_stats", cmd_wtrace_boot_stats},
    {"wtrace_boot_summary", cmd_wtrace_boot_summary},
    {"wtrace_clear", cmd_wtrace_clear},
    {"wtrace_del", cmd_wtrace_del},
    {"wtrace_disarm", cmd_wtrace_del},
    {"wtrace_disarm_all", cmd_wtrace_disarm_all},
    {"wtrace_dump", cmd_wtrace_dump},
    {"wtrace_range", cmd_wtrace_range},
    {"wtrace_ranges", cmd_wtrace_ranges},
    {"wtrace_reset", cmd_wtrace_clear},
    {"wtrace_stats", cmd_wtrace_stats},
    {"wtrace_trans_dump", cmd_wtrace_trans_dump},
    {"wtrace_trans_reset", cmd_wtrace_trans_reset},
    {"wtrace_trans_stats", cmd_wtrace_trans_stats},
    {"xlate", cmd_xlate},
    {"xprobe", cmd_xprobe},
    {"xprobe_arm", cmd_xprobe_arm},
    {"xprobe_watch", cmd_xprobe_watch},
    {nullptr, nullptr},
};

size_t debug_command_count()
{
    return sizeof g_debug_commands / sizeof g_debug_commands[0] - 1;
}

bool debug_command_table_is_sorted(const DebugCommand* table, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (table[i].name == nullptr || table[i].handler == nullptr)
            return false;
        if (i > 0 && std::strcmp(table[i - 1].name, table[i].name) >= 0)
            return false;
    }
    return true;
}

const DebugCommand* debug_command_find(const char* name)
{
    size_t lo = 0;
    size_t hi = debug_command_count();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const int c = std::strcmp(g_debug_commands[mid].name, name);
        if (c == 0)
            return &g_debug_commands[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}
