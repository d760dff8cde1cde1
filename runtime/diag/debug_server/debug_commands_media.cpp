// The sound, movie and load-acceleration commands: the SPU's registers, voices, RAM and
// event ring, the MDEC's state and event trace, the movie-skip view, and the switches of
// the load accelerators with their counters. The devices and the frontend own every value;
// these handlers only read, switch and format.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "runtime/core/data_shards.h"
#include "runtime/core/irq_check.h"
#include "runtime/core/load_accel.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/diag_services.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/cdrom/cdrom_diag.h"
#include "runtime/gpu/mdec.h"
#include "runtime/gpu/mdec_diag.h"
#include "runtime/sio/pad.h"
#include "runtime/sound/spu.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"

namespace {

using ull = unsigned long long;

// Request fields that count entries: default when absent, then kept within [1, limit].
u32 clamped_count(const char* request, const char* name, i32 fallback, i32 limit)
{
    // The clamp runs on the signed value, before the cast. A request of -5 therefore becomes 1
    // instead of a huge unsigned count, and 9999 with a limit of 4096 becomes 4096. Callers size
    // their buffers from the result, so it must not be 0 or above the limit.
    return u32(std::clamp(json_get_int(request, name, fallback), 1, limit));
}

// A switch request: only 0 and 1 change anything (−1, the default, and any other value
// leave the switch as it is).
bool switch_value(const char* request, const char* name, u32* value)
{
    *value = u32(json_get_int(request, name, -1));
    // The default -1 turns into 0xFFFFFFFF as a u32, so this one comparison turns away negative
    // numbers as well as 2 and above. The value is stored even when the answer is false, so
    // callers may use it only after a true result.
    return *value <= 1;
}

// The compact error these commands answer when a reply buffer cannot be had.
void refuse_alloc(int id)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"err\":\"alloc\"}", id);
}

// Names the event kinds for the JSON reply. A kind without a case still yields a printable string,
// so the %s that receives it has something valid to print.
const char* spu_event_kind(u8 kind)
{
    switch (kind) {
    case SPU_EVENT_KEY_ON: return "KEYON";
    case SPU_EVENT_KEY_OFF: return "KEYOFF";
    case SPU_EVENT_END: return "END_STOP";
    case SPU_EVENT_LOOP: return "END_LOOP";
    case SPU_EVENT_IRQ: return "IRQ";
    default: return "?";
    }
}

const char* mdec_event_kind(u32 kind)
{
    // Kinds count from 1 while the table counts from 0, so kind 3 reads kNames[2], "cmd_begin".
    // Kind 0 and kinds above 11 give "unknown". The bound 11 is the length of the table written by
    // hand: a new name needs both changed together.
    static const char* const kNames[] = {"reset",        "ctrl_write", "cmd_begin",   "cmd_done",
                                         "decode_done",  "dma_in_start", "dma_in_end", "dma_out_start",
                                         "dma_out_end",  "output_drained", "read_underflow"};
    return kind >= 1 && kind <= 11 ? kNames[kind - 1] : "unknown";
}

// Keeps one bit for each of the 24 voices, so a mask printed with %06X cannot grow past six
// digits.
constexpr u32 k24 = 0xFFFFFF;
// Cuts an address to 20 bits, which is what %05X prints in five digits.
constexpr u32 k20 = 0xFFFFF;

// The members the statistics writers of the accelerators produce, in a reply of their
// own: {"id":N,"ok":true,<members>}.
template <typename Writer>
void send_stats(int id, size_t capacity, Writer write, bool line_feed)
{
    // The writer is a template parameter so that each caller can pass a lambda that adapts its own
    // statistics function, some of which take the size as int and others as size_t. The buffer
    // lives until the reply has been formatted and is then released by the unique_ptr.
    std::unique_ptr<char[]> members(new char[capacity]);
    // Starts as an empty string, so the %s below reads terminated text even if the writer leaves
    // the buffer alone.
    members[0] = '\0';
    write(members.get(), capacity);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,%s}%s", id, members.get(), line_feed ? "\n" : "");
}

} // namespace

namespace dbgcmd {

// ---- Sound ----

void cmd_spu_status(int id, const char*)
{
    // Both snapshots start zeroed and are filled by separate calls: the first carries levels and
    // frame counters, the second the register masks, addresses and sweep state. The reply mixes
    // fields from the two.
    SpuDebugInfo info{};
    SpuGlobalState g{};
    spu_debug_info(&info);
    spu_get_global_state(&g);
    // Registers, masks and addresses go out as hex text of fixed width, counters and volumes as
    // plain numbers. The CD volumes pass through i16 first so that they print signed: a raw 0xFFFF
    // shows as -1. The arguments must stay in the order of the format string, which spans several
    // literals.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"ctrl\":\"0x%04X\",\"active_mask\":\"0x%06X\",\"main_l\":%d,\"main_r\":%d,"
        "\"cd_l\":%d,\"cd_r\":%d,\"key_on_count\":%u,\"render_frames\":%llu,\"nonzero_frames\":%llu,"
        "\"last_peak\":%d,\"peak\":%d,\"cd_frames\":%u,\"cd_push_frames\":%llu,\"cd_overflow_frames\":%llu,"
        "\"cd_underflow_frames\":%llu,\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\",\"endx\":\"0x%06X\","
        "\"irq_flag\":%u,\"irq_addr\":\"0x%05X\",\"reverb_on\":%u,\"reverb_mbase\":\"0x%05X\",\"reverb_cur\":\"0x%05X\","
        "\"capture_pos\":\"0x%03X\",\"noise_lfsr\":\"0x%04X\",\"sweep_l_mask\":\"0x%06X\",\"sweep_r_mask\":\"0x%06X\","
        "\"sweep_main\":%u}",
        id, info.control & 0xFFFF, info.active_mask & k24, int(info.main_vol_l), int(info.main_vol_r),
        int(i16(info.cd_vol_l)), int(i16(info.cd_vol_r)), info.key_on_count, ull(info.render_frames),
        ull(info.nonzero_frames), int(info.last_peak), int(info.peak), info.cd_frame_count, ull(info.cd_push_frames),
        ull(info.cd_overflow_frames), ull(info.cd_underflow_frames), g.pitch_mod & k24, g.noise_on & k24,
        g.reverb_on & k24, g.endx & k24, unsigned(g.irq_flag), g.irq_addr & k20, unsigned(g.reverb_master),
        g.reverb_base & k20, g.rev_cur & k20, g.capture_pos & 0xFFF, unsigned(g.noise_lfsr), g.sweep_l_mask & k24,
        g.sweep_r_mask & k24, g.main_sweep);
}

// Writes the global masks first and then one object per voice into a single reply buffer. The
// global state is read once before the loop, and each voice is read just before it is formatted.
void cmd_spu_voices(int id, const char*)
{
    SpuGlobalState g{};
    spu_get_global_state(&g);
    DebugReply reply(16 * 1024);
    if (!reply.ok())
        return refuse_alloc(id);
    reply.put("{\"id\":%d,\"ok\":true,\"ctrl\":\"0x%04X\",\"main_l\":\"0x%04X\",\"main_r\":\"0x%04X\","
                  "\"kon\":\"0x%06X\",\"koff\":\"0x%06X\",\"pmon\":\"0x%06X\",\"non\":\"0x%06X\",\"eon\":\"0x%06X\","
                  "\"endx\":\"0x%06X\",\"active_mask\":\"0x%06X\",\"voices\":[",
                  id, unsigned(g.control), unsigned(g.main_vol_l), unsigned(g.main_vol_r), g.kon & k24, g.koff & k24,
                  g.pitch_mod & k24, g.noise_on & k24, g.reverb_on & k24, g.endx & k24, g.active_mask & k24);
    std::string entry;
    // The SPU has 24 voices, and the index v is also what the client sees as "v". The entry string
    // is reused from voice to voice, which is why it is cleared on every pass.
    for (u32 v = 0; v < 24; ++v) {
        SpuVoiceState s{};
        spu_get_voice_state(v, &s);
        entry.clear();
        // The start and loop registers count units of 8 bytes, so they are multiplied to give byte
        // addresses: a start of 0x0200 prints as 0x01000. The current and repeat addresses are
        // printed without scaling, so all four can be compared directly.
        debug_appendf(entry,
                      "%s{\"v\":%u,\"active\":%u,\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\",\"pitch\":\"0x%04X\","
                      "\"start\":\"0x%05X\",\"loop\":\"0x%05X\",\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\","
                      "\"cur_addr\":\"0x%05X\",\"repeat_addr\":\"0x%05X\",\"flags\":\"0x%02X\",\"sample_idx\":%u,"
                      "\"phase\":\"0x%04X\",\"env\":\"0x%04X\",\"env_phase\":%u,\"vol_cur_l\":%d,\"vol_cur_r\":%d}",
                      v ? "," : "", v, s.active, unsigned(s.vol_l), unsigned(s.vol_r), unsigned(s.pitch),
                      u32(s.start) * 8, u32(s.repeat) * 8, unsigned(s.adsr1), unsigned(s.adsr2), s.cur_addr,
                      s.repeat_addr, unsigned(s.block_flags), unsigned(s.position), unsigned(s.pitch_counter),
                      unsigned(s.env_level), unsigned(s.env_phase), int(s.cur_vol_l), int(s.cur_vol_r));
        // A voice goes in as a complete object or not at all. When one is refused the loop ends,
        // and the closing brackets below still complete a valid, shorter list.
        if (!reply.put_whole(entry, 8))
            break;
    }
    reply.put("]}");
    debug_server_send_line(reply.c_str());
}

// Copies a stretch of sound RAM and returns it as hex text. The length defaults to 16 bytes and is
// held to 4096, and the address is handed to spu_ram_peek as the client gave it.
void cmd_spu_ram(int id, const char* request)
{
    const u32 addr = u32(json_get_int(request, "addr", 0));
    const u32 len = clamped_count(request, "len", 16, 4096);
    std::unique_ptr<u8[]> bytes(new (std::nothrow) u8[len]);
    // Two digits per byte plus the terminator: 16 bytes need 33 characters. The nothrow form
    // returns null on failure, which the check below turns into an error reply instead of an
    // exception.
    std::unique_ptr<char[]> hex(new (std::nothrow) char[2 * size_t(len) + 1]);
    if (!bytes || !hex) {
        debug_server_send_fmt("{\"id\":%d,\"ok\":false,\"err\":\"alloc\"}", id);
        return;
    }
    // The peek may return fewer bytes than asked. Everything after this line uses the returned
    // count, because the rest of the buffer was not initialised and must not be printed.
    const u32 copied = spu_ram_peek(addr, bytes.get(), len);
    static const char kDigits[] = "0123456789ABCDEF";
    // The high half of the byte comes first, so 0x3A becomes "3" and then "A".
    for (u32 i = 0; i < copied; ++i) {
        hex[2 * i] = kDigits[bytes[i] >> 4];
        hex[2 * i + 1] = kDigits[bytes[i] & 15];
    }
    hex[2 * size_t(copied)] = '\0';
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"addr\":\"0x%05X\",\"len\":%u,\"hex\":\"%s\"}", id, addr, copied,
                          hex.get());
}

void cmd_spu_events(int id, const char* request)
{
    const u32 want = clamped_count(request, "count", 256, 4096);
    std::unique_ptr<SpuEvent[]> events(new (std::nothrow) SpuEvent[want]);
    if (!events)
        return refuse_alloc(id);
    // The number received may be below the number wanted, down to 0. The text buffer is sized from
    // it, with 256 bytes to spare, so an empty ring still gets a buffer and answers with an empty
    // list.
    const u32 got = spu_event_get(events.get(), want);
    // The entries first (the count before them is known only once they are listed).
    DebugReply entries(256 * size_t(got) + 256);
    if (!entries.ok())
        return refuse_alloc(id);
    std::string entry;
    u32 listed = 0;
    for (u32 i = 0; i < got; ++i) {
        const SpuEvent& e = events[i];
        entry.clear();
        debug_appendf(entry,
                      "%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"v\":%d,\"pitch\":\"0x%04X\",\"addr\":\"0x%05X\","
                      "\"adsr_lo\":\"0x%04X\",\"adsr_hi\":\"0x%04X\",\"vol_l\":\"0x%04X\",\"vol_r\":\"0x%04X\"}",
                      listed ? "," : "", ull(e.seq), e.frame, spu_event_kind(e.kind), int(e.voice), unsigned(e.pitch),
                      e.address, unsigned(e.adsr1), unsigned(e.adsr2), unsigned(e.vol_l), unsigned(e.vol_r));
        if (!entries.put_whole(entry, 8))
            break;
        // Counts only entries that really went in. It decides the comma before the next entry and
        // becomes "count" in the reply, so the two agree even when the list is cut short.
        ++listed;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"count\":%u,\"events\":[%s]}", id,
                          ull(spu_event_total()), listed, entries.c_str());
}

void cmd_spu_events_reset(int id, const char*)
{
    spu_event_reset();
    debug_server_send_fmt("{\"id\":%d,\"ok\":true}\n", id);
}

// ---- Movies ----

void cmd_mdec_state(int id, const char*)
{
    MdecDebugState s{};
    mdec_debug_get_state(&s);
    // The command word and last status go out in hex, the rest as plain numbers. The trace total
    // comes from a separate call, since it belongs to the event trace and not to this snapshot.
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"command\":\"0x%08X\",\"expected_halfwords\":%u,\"input_count\":%u,"
        "\"output_size\":%u,\"output_pos\":%u,\"output_depth\":%u,\"output_signed\":%u,\"output_bit15\":%u,"
        "\"busy\":%u,\"input_full\":%u,\"enable_dma_in\":%u,\"enable_dma_out\":%u,\"last_status\":\"0x%08X\","
        "\"decode_macroblocks\":%u,\"decode_blocks\":%u,\"decode_stop_reason\":%u,\"decode_input_pos\":%u,"
        "\"decode_input_end\":%u,\"dma_in_words\":%u,\"dma_out_words\":%u,\"dma_read_underflows\":%u,"
        "\"trace_total\":%llu}",
        id, s.command, s.expected_halfwords, s.input_count, s.output_size, s.output_pos, s.output_depth,
        s.output_signed, s.output_bit15, s.busy, s.input_full, s.enable_dma_in, s.enable_dma_out, s.last_status,
        s.decode_macroblocks, s.decode_blocks, s.decode_stop_reason, s.decode_input_pos, s.decode_input_end,
        s.dma_in_words, s.dma_out_words, s.dma_read_underflows, ull(mdec_debug_get_event_total()));
}

// Returns the events of a half-open sequence range: seq_lo is included, seq_hi is not. The range
// is first settled from defaults and request, then limited to what the ring can hold, and only
// then copied.
void cmd_mdec_trace(int id, const char* request)
{
    const u64 total = mdec_debug_get_event_total();
    // Only the last 4096 events count as available. With a total of 5000 the oldest is 904, and
    // the default start below is 4744. The comparisons keep the unsigned subtractions from
    // wrapping while the total is still small.
    const u64 oldest = total >= 4096 ? total - 4096 : 0;
    u64 lo = total >= 256 ? total - 256 : 0;
    u64 hi = total;
    // The bounds arrive as text so that they can use the full 64 bits, and base 0 also accepts a
    // 0x prefix. Text without digits gives 0, which for seq_hi means an empty range.
    char field[32];
    if (json_get_str(request, "seq_lo", field, sizeof field))
        lo = std::strtoull(field, nullptr, 0);
    if (json_get_str(request, "seq_hi", field, sizeof field))
        hi = std::strtoull(field, nullptr, 0);
    // Limits the bounds to existing events: a request for 0 to 9999 at a total of 5000 becomes 904
    // to 5000. This has to come before the lo < hi test, since it can turn a range that looked
    // valid into an empty one.
    lo = std::max(lo, oldest);
    hi = std::min(hi, total);
    const u32 want = clamped_count(request, "count", 256, 4096);
    std::unique_ptr<MdecTraceEvent[]> events(new (std::nothrow) MdecTraceEvent[want]);
    if (!events) {
        debug_reply_error(id, "oom");
        return;
    }
    const u32 got = lo < hi ? mdec_debug_copy_events(lo, hi, events.get(), want) : 0;
    DebugReply reply(384 * size_t(got) + 256);
    if (!reply.ok())
        return debug_reply_error(id, "oom");
    // The bounds in the reply are the limited ones, so a client can see which range was really
    // searched.
    reply.put("{\"id\":%d,\"ok\":true,\"total\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[",
              id, ull(total), ull(oldest), ull(lo), ull(hi));
    std::string entry;
    u32 emitted = 0;
    for (u32 i = 0; i < got; ++i) {
        const MdecTraceEvent& e = events[i];
        entry.clear();
        debug_appendf(entry,
                      "%s{\"seq\":%llu,\"frame\":%u,\"kind\":\"%s\",\"value\":\"0x%08X\",\"command\":\"0x%08X\","
                      "\"input_count\":%u,\"expected_halfwords\":%u,\"output_size\":%u,\"output_pos\":%u,"
                      "\"macroblocks\":%u,\"blocks\":%u,\"stop_reason\":%u,\"underruns\":%u}",
                      emitted ? "," : "", ull(e.seq), e.frame, mdec_event_kind(e.kind), e.value, e.command,
                      e.input_count, e.expected_halfwords, e.output_size, e.output_pos, e.macroblocks, e.blocks,
                      e.stop_reason, e.underruns);
        // The tail written after the loop takes at most 23 characters, even with a ten-digit
        // count, which fits within the 32 passed here.
        if (!reply.put_whole(entry, 32))
            break;
        ++emitted;
    }
    reply.put("],\"emitted\":%u}", emitted);
    debug_server_send_line(reply.c_str());
}

void cmd_mdec_trace_clear(int id, const char*)
{
    mdec_debug_clear();
    debug_reply_ok(id);
}

void cmd_fmv_state(int id, const char*)
{
    // The frontend fills these through the hook. The path starts as null, and null is shown as the
    // text "(null)".
    int enabled = 0;
    u32 total_table = 0, movie_id = 0, no_xa_hold = 0;
    const char* path = nullptr;
    g_debug_server_hooks.debug_get_fmv_config(&enabled, &total_table, &movie_id, &no_xa_hold, &path);
    char escaped[1024];
    // Quotes and backslashes in a path would otherwise end or distort the JSON string it is placed
    // in.
    json_escape_string(escaped, path ? path : "(null)");
    MdecDebugState s{};
    mdec_debug_get_state(&s);
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"config_path\":\"%s\",\"auto_skip_fmv\":%d,\"fmv_skip_no_xa_hold\":%d,"
        "\"fmv_skip_total_table\":\"0x%08X\",\"fmv_skip_movie_id\":\"0x%08X\",\"mdec_decode_count\":%u,"
        "\"mdec_decode_macroblocks\":%u,\"mdec_dma_out_words\":%u,\"xa_stream_active\":%d,"
        "\"cd_dataready_fires\":%llu,\"cd_irq_delivered\":%llu,\"pad1\":\"0x%04X\"}",
        id, escaped, enabled, int(no_xa_hold), total_table, movie_id, mdec_get_decode_count(), s.decode_macroblocks,
        s.dma_out_words, cdrom_xa_stream_active(), ull(cdrom_get_dataready_fires()), ull(g_cdrom_deliver_count),
        unsigned(sio_get_pad_buttons()));
}

// ---- Load acceleration ----

void cmd_turbo_loads(int id, const char* request)
{
    u32 n = 0;
    FrontendTurboReport r{};
    // The hook takes both turbo switches, loads first and audio sink second, where -1 leaves a
    // switch alone. A request with n of 0 or 1 sets the first one, and a missing n or a 7 becomes
    // -1, making the call a plain query. The same call fills the report that is sent.
    g_debug_server_hooks.frontend_turbo_switches(switch_value(request, "n", &n) ? i32(n) : -1, -1, &r);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"load_active\":%d,\"game_started\":%d,"
                          "\"turbo_frames\":%llu}\n",
                          id, r.loads_enabled, cdrom_load_in_progress(), fntrace_is_game_started(),
                          ull(r.loads_frames));
}

void cmd_turbo_audio_sink(int id, const char* request)
{
    u32 n = 0;
    FrontendTurboReport r{};
    // The mirror of cmd_turbo_loads: here the loads switch gets the -1 and n goes to the audio
    // sink. Swapping the two arguments would switch the wrong accelerator.
    g_debug_server_hooks.frontend_turbo_switches(-1, switch_value(request, "n", &n) ? i32(n) : -1, &r);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"active\":%d,\"discarded_spu_frames\":%llu}\n", id,
                          r.sink_enabled, r.sink_active, ull(r.sink_frames));
}

void cmd_warm_cd_route(int id, const char* request)
{
    u32 v = 0;
    if (switch_value(request, "enable", &v))
        cdrom_warm_route_set_enabled(int(v));
    // The switch is set before the statistics are written, so the reply is produced after the
    // change has been made.
    send_stats(id, 512, [](char* out, size_t size) { cdrom_warm_route_stats_json(out, int(size)); }, true);
}

void cmd_data_shards(int id, const char* request)
{
    u32 v = 0;
    if (switch_value(request, "enable", &v))
        ds_set_enabled(v);
    send_stats(id, 1024, [](char* out, size_t size) { ds_stats_json(out, size); }, false);
}

void cmd_vsync_query_hle(int id, const char* request)
{
    // One variable serves three independent switches. That works because switch_value overwrites
    // it on each call and the setter runs only when that call returned true. Fields missing from
    // the request leave their switch as it is, so any combination can be sent at once.
    u32 v = 0;
    if (switch_value(request, "enable", &v))
        psx_vsync_query_hle_set_enabled(v);
    if (switch_value(request, "horizon", &v))
        psx_vsync_query_hle_set_horizon_enabled(v);
    if (switch_value(request, "extra", &v))
        psx_vsync_query_hle_set_extra_horizon_enabled(v);
    send_stats(id, 512, [](char* out, size_t size) { psx_vsync_query_hle_stats_json(out, size); }, false);
}

} // namespace dbgcmd
