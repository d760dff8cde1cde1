// The debug server's control commands: liveness and exit, pad input steering, the turbo
// flag, savestate requests, guest memory and register access, the lockstep windows, idle
// skipping and the configuration layer's reports.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/config/game_options.h"
#include "runtime/config/text_xlate.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/memory.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/trace/crash_trace.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/guest_code/lockstep_compare.h"
#include "runtime/diag/debug_server/debug_server_hooks.h"
#include "runtime/diag/trace/diag_entries.h"

namespace dbgcmd {

// Input steering and the turbo flag: what the commands leave for the rest of the run.
constexpr u32 kRouteSteps = 4096;
// One stretch of a recorded route: the pad word to hold and for how many frames.
// cmd_input_route_append admits only positive frames and words from 0 to 65535, so the later casts
// to u32 lose nothing.
struct RouteStep {
    i32 frames;
    i32 buttons;
};
// The commands write this state and the override hooks at the end of the file read it and count it
// down. A running route takes precedence over the single button override.
struct InputSteering {
    // -1 stands for no override. The hook hands it on as 0xFFFFFFFF, which no 16-bit pad word can
    // equal.
    i32 override_buttons = -1;
    // Zero beside a valid word means the word is held until a command replaces it, because the
    // hook counts down only values above zero.
    i32 override_frames = 0;
    bool axis_override = false;
    // Kept in the order lx, ly, rx, ry, with 0x80 as the centre.
    u8 axis[4] = {0x80, 0x80, 0x80, 0x80};
    RouteStep route[kRouteSteps] = {};
    u32 route_steps = 0;
    u32 route_index = 0;
    // Hook reads left in the step at route_index, not in the whole route.
    u32 route_remaining = 0;
    bool route_active = false;
    bool turbo = false;
};
namespace {
InputSteering s_input;  // read by the override hooks below
} // namespace

// What the savestate command asked for: the machine-state layer carries the request out.
struct SavestateAsk {
    // Counts requests that got as far as being accepted or refused by slot or hook. Requests
    // turned away earlier, for a missing slot, a bad op or the netplay bar, leave it alone.
    u64 generation = 0;
    int last_ok = 0;
    const char* last_op = "save";
    int last_slot = -1;
};
namespace {
SavestateAsk s_savestate;
} // namespace

// Rewrites the four axes together, so an axis the request leaves out goes back to the centre. For
// example, lx 300 alone gives 255, 128, 128, 128 with the override on.
void set_sticks(const char* request)
{
    static const char* const kNames[4] = {"lx", "ly", "rx", "ry"};
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        i32 v = json_get_int(request, kNames[i], -1);
        if (v >= 0)
            any = true;
        s_input.axis[i] = static_cast<u8>(v < 0 ? 128 : (v > 255 ? 255 : v));
    }
    // Assigned, not or-ed: a request without any axis releases sticks that an earlier one held.
    s_input.axis_override = any;
}

void cmd_ping(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu,\"dispatch_miss_total\":%llu,"
                          "\"dispatch_miss_unique\":%d}",
                          id, static_cast<unsigned long long>(s_frame_count),
                          static_cast<unsigned long long>(crash_trace_unknown_seq_get()),
                          crash_trace_unknown_unique_count());
}

// Does not return. The reply has to go out before the shutdown, and the exit origin is set ahead
// of std::exit, which still runs the registered exit handlers.
void cmd_quit(int id, const char*)
{
    char text[64];
    // The longest possible text is 28 characters, so n is the true length and stays within the
    // buffer.
    int n = std::snprintf(text, sizeof text, "{\"id\":%d,\"ok\":true}", id);
    debug_server_send_raw(text, static_cast<size_t>(n));
    g_diag_entries.psx_crash_trace_set_exit_origin("tcp_quit");
    debug_server_finish_command();
    debug_server_shutdown();
    std::exit(0);
}

// Like the next three handlers, it changes nothing and answers with an error that tells the client
// why the command is gone or what to query.
void cmd_pause(int id, const char*)
{
    debug_reply_error(id, "pause is removed; query a ring buffer (fn_entry_tail, wtrace_dump, gpu_frame_dump, "
                          "etc.) instead of synthesizing a snapshot");
}
void cmd_continue(int id, const char*)
{
    debug_reply_error(id, "continue is removed (pause is removed; nothing to resume)");
}
void cmd_step(int id, const char*)
{
    debug_reply_error(id, "step is removed; query a ring buffer over the window of interest instead of advancing N "
                          "frames synchronously");
}
void cmd_run_to_frame(int id, const char*)
{
    debug_reply_error(id, "run_to_frame is removed; use frame_range / read_frame_ram against the live frame ring "
                          "buffer instead");
}

// Holds a pad word, given as a number, for a limited count of hook reads, two by default. A frames
// value of zero or less holds it without limit. While a route runs, the route's word still wins.
void cmd_press(int id, const char* request)
{
    i32 buttons = json_get_int(request, "buttons", -1);
    if (buttons < 0)
        return debug_reply_error(id, "missing buttons");
    s_input.override_buttons = buttons;
    s_input.override_frames = json_get_int(request, "frames", 2);
    set_sticks(request);
    debug_reply_ok(id);
}

// Unlike cmd_press, this takes the pad word as hex text and holds it until a later command
// replaces or clears it.
void cmd_set_input(int id, const char* request)
{
    char text[32];
    u32 buttons = 0;
    if (json_get_str(request, "buttons", text, sizeof text) == nullptr)
        return debug_reply_error(id, "missing buttons");
    debug_parse_hex(text, &buttons);
    s_input.override_buttons = static_cast<i32>(buttons);
    // Zero keeps the hook from counting the word down.
    s_input.override_frames = 0;
    set_sticks(request);
    debug_reply_ok(id);
}

// Ends both kinds of steering and centres the sticks but keeps the recorded steps, so
// cmd_input_route_start can play them again.
void cmd_clear_input(int id, const char*)
{
    s_input.route_active = false;
    s_input.route_index = 0;
    s_input.route_remaining = 0;
    s_input.override_buttons = -1;
    s_input.override_frames = 0;
    s_input.axis_override = false;
    for (u8& a : s_input.axis)
        a = 0x80;
    debug_reply_ok(id);
}

void cmd_input_route_clear(int id, const char*)
{
    s_input.route_active = false;
    // Dropping the count is enough to forget the route, since entries at or past route_steps are
    // not read.
    s_input.route_steps = 0;
    s_input.route_index = 0;
    s_input.route_remaining = 0;
    debug_reply_ok(id);
}

// Adds one step at the end. Appending is refused during playback, so the length the hook compares
// its index with does not grow under it.
void cmd_input_route_append(int id, const char* request)
{
    const i32 frames = json_get_int(request, "frames", -1);
    const i32 buttons = json_get_int(request, "buttons", -1);
    if (s_input.route_active)
        return debug_reply_error(id, "input route is active");
    if (frames <= 0)
        return debug_reply_error(id, "frames must be positive");
    if (buttons < 0 || buttons > 65535)
        return debug_reply_error(id, "buttons must be a 16-bit pad word");
    if (s_input.route_steps >= kRouteSteps)
        return debug_reply_error(id, "input route is full");
    // The check above leaves the index at 4095 at most. The reply gives the count after the
    // addition.
    s_input.route[s_input.route_steps++] = RouteStep{frames, buttons};
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"steps\":%u}\n", id, s_input.route_steps);
}

void cmd_input_route_start(int id, const char*)
{
    if (s_input.route_steps == 0)
        return debug_reply_error(id, "input route is empty");
    // The manual override is dropped so that an older word does not come back when the route runs
    // out.
    s_input.override_buttons = -1;
    s_input.override_frames = 0;
    s_input.axis_override = false;
    s_input.route_index = 0;
    // The hook loads a step's frame count only when it moves on to that step, so the first one has
    // to be loaded here.
    s_input.route_remaining = static_cast<u32>(s_input.route[0].frames);
    s_input.route_active = true;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"steps\":%u,\"start_frame\":%llu}\n", id, s_input.route_steps,
                          static_cast<unsigned long long>(s_frame_count));
}

// Leaves route_index where it was, for cmd_input_route_status to show. A stopped route cannot be
// resumed, because starting rewinds to step 0.
void cmd_input_route_stop(int id, const char*)
{
    s_input.route_active = false;
    s_input.route_remaining = 0;
    debug_reply_ok(id);
}

// A route that ran to its end shows active false, index equal to steps and remaining 0.
void cmd_input_route_status(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"active\":%s,\"steps\":%u,\"index\":%u,\"remaining\":%u}\n", id,
                          s_input.route_active ? "true" : "false", s_input.route_steps, s_input.route_index,
                          s_input.route_remaining);
}

void cmd_turbo(int id, const char* request)
{
    // INT32_MIN marks a missing key, so that 0 can be told from no value. "enabled" is tried
    // first, then "on", and a value other than 0 switches turbo on.
    constexpr i32 kAbsent = INT32_MIN;
    i32 v = json_get_int(request, "enabled", kAbsent);
    if (v == kAbsent)
        v = json_get_int(request, "on", kAbsent);
    if (v == kAbsent)
        return debug_reply_error(id, "missing enabled");
    s_input.turbo = v != 0;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, s_input.turbo ? 1 : 0);
}

void cmd_turbo_state(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d}", id, s_input.turbo ? 1 : 0);
}

// Files a request through the hooks and reports whether it was accepted. The checks before the
// hook call reply with an error and leave the recorded status untouched.
void cmd_savestate(int id, const char* request)
{
    const i32 slot = json_get_int(request, "slot", -1);
    char op[16];
    if (slot < 0)
        return debug_reply_error(id, "missing slot");
    if (json_get_str(request, "op", op, sizeof op) == nullptr)
        return debug_reply_error(id, "missing op");
    const bool save = std::strcmp(op, "save") == 0;
    if (!save && std::strcmp(op, "load") != 0)
        return debug_reply_error(id, "op must be save|load");
    if (g_debug_server_hooks.local_states_barred() != 0)
        return debug_reply_error(id, "savestate refused (netplay guest; host-only)");
    // Slots run from 0 to 11. The short circuit keeps slot 12 and above away from the hooks, yet
    // such a request is still recorded as refused.
    const int accepted = slot <= 11 && (save ? g_debug_server_hooks.savestate_request_save(slot)
                                             : g_debug_server_hooks.savestate_request_load(slot));
    // Recorded ahead of the refusal reply, so cmd_savestate_status shows refused requests too.
    s_savestate.generation++;
    s_savestate.last_ok = accepted ? 1 : 0;
    s_savestate.last_op = save ? "save" : "load";
    s_savestate.last_slot = slot;
    if (!accepted)
        return debug_reply_error(id, "savestate request refused (LLE run cannot load states; check slot / "
                                     "configuration / netplay host)");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"op\":\"%s\",\"slot\":%d}", id, save ? "save" : "load", slot);
}

void cmd_savestate_status(int id, const char*)
{
    // last_ok tells whether the last request was accepted, and pending is a fixed 0.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"generation\":%llu,\"pending\":0,\"last_ok\":%d,"
                          "\"last_op\":\"%s\",\"last_slot\":%d}",
                          id, static_cast<unsigned long long>(s_savestate.generation), s_savestate.last_ok,
                          s_savestate.last_op, s_savestate.last_slot);
}

// Sends the refusal itself, so a caller that gets false must return without a second reply.
bool read_addr(int id, const char* request, u32* addr)
{
    char text[32];
    if (json_get_str(request, "addr", text, sizeof text) == nullptr) {
        debug_reply_error(id, "missing addr");
        return false;
    }
    *addr = 0;
    debug_parse_hex(text, addr);
    return true;
}

void cmd_read_ram(int id, const char* request)
{
    u32 addr = 0;
    if (!read_addr(id, request, &addr))
        return;
    i32 len = json_get_int(request, "len", 1);
    if (len < 1)
        len = 1;
    if (len > 2097152)
        len = 2097152;
    // Two digits a byte and 256 more for the opening and closing text: 16 bytes ask for 288. The
    // writes in the loop are unchecked and depend on this size.
    const size_t cap = static_cast<size_t>(len) * 2 + 256;
    char* text = static_cast<char*>(std::malloc(cap));
    if (text == nullptr)
        return debug_reply_error(id, "alloc failed");
    int pos = std::snprintf(text, cap, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"", id, addr,
                            len);
    static const char kHex[] = "0123456789abcdef";
    for (i32 i = 0; i < len; ++i) {
        const u32 b = psx_read_byte(addr + static_cast<u32>(i)) & 0xFF;
        text[pos++] = kHex[b >> 4];
        text[pos++] = kHex[b & 15];
    }
    text[pos++] = '"';
    text[pos++] = '}';
    text[pos] = '\0';
    debug_server_send_line(text);
    std::free(text);
}

// Stores a single byte, the low eight bits of the hex text in "val": 1234 stores 34.
void cmd_write_ram(int id, const char* request)
{
    u32 addr = 0;
    if (!read_addr(id, request, &addr))
        return;
    char text[32];
    u32 val = 0;
    if (json_get_str(request, "val", text, sizeof text) == nullptr)
        return debug_reply_error(id, "missing val");
    debug_parse_hex(text, &val);
    psx_write_byte(addr, val & 0xFF);
    debug_reply_ok(id);
}

void cmd_mem_words(int id, const char* request)
{
    u32 addr = 0;
    if (!read_addr(id, request, &addr))
        return;
    // Reads 1 to 256 words, 16 by default, each four bytes after the one before.
    i32 count = json_get_int(request, "count", 16);
    count = count < 1 ? 1 : (count > 256 ? 256 : count);
    std::string text;
    // A listed word takes 13 characters: a comma, two quotes and the ten of 0x with eight digits.
    text.reserve(static_cast<size_t>(count) * 13 + 96);
    char piece[96];
    std::snprintf(piece, sizeof piece, "{\"id\":%d,\"ok\":true,\"addr\":\"0x%08X\",\"words\":[", id, addr);
    text += piece;
    for (i32 i = 0; i < count; ++i) {
        std::snprintf(piece, sizeof piece, "%s\"0x%08X\"", i ? "," : "", psx_read_word(addr + 4u * static_cast<u32>(i)));
        text += piece;
    }
    text += "]}";
    debug_server_send_line(text.c_str());
}

void cmd_get_registers(int id, const char*)
{
    // The registers come from the CPU state the server was given, which may not be set yet. cop0
    // entries 12, 13 and 14 are the MIPS status, cause and exception address registers.
    const CPUState* c = g_debug_cpu;
    if (c == nullptr)
        return debug_reply_error(id, "no cpu");
    std::string text;
    char piece[160];
    std::snprintf(piece, sizeof piece, "{\"id\":%d,\"ok\":true,\"frame\":%llu,\"gpr\":[", id,
                  static_cast<unsigned long long>(s_frame_count));
    text += piece;
    for (int r = 0; r < 32; ++r) {
        std::snprintf(piece, sizeof piece, "%s\"0x%08X\"", r ? "," : "", c->gpr[r]);
        text += piece;
    }
    std::snprintf(piece, sizeof piece,
                  "],\"hi\":\"0x%08X\",\"lo\":\"0x%08X\",\"cop0_sr\":\"0x%08X\",\"cop0_cause\":\"0x%08X\",", c->hi,
                  c->lo, c->cop0[12], c->cop0[13]);
    text += piece;
    // i_stat and i_mask are globals of the interrupt code and not part of CPUState.
    std::snprintf(piece, sizeof piece, "\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\",\"pc\":\"0x%08X\"}",
                  c->cop0[14], i_stat, i_mask, c->pc);
    text += piece;
    debug_server_send_line(text.c_str());
}

// Shared by both lockstep commands, which pass in their own setters. Negative or missing values
// change nothing, and the window needs both ends: lo 100 without hi leaves it as it was.
void lockstep_window(const char* request, void (*set_window)(u32, u32), void (*set_record_only)(int))
{
    const i32 lo = json_get_int(request, "lo", -1);
    const i32 hi = json_get_int(request, "hi", -1);
    const i32 record_only = json_get_int(request, "record_only", -1);
    if (record_only >= 0)
        set_record_only(record_only);
    if (lo >= 0 && hi >= 0)
        set_window(static_cast<u32>(lo), static_cast<u32>(hi));
}

void cmd_lockstep(int id, const char* request)
{
    // Settings are applied before the report is fetched, so a request without any of them works as
    // a plain query.
    lockstep_window(request, ls_set_window, ls_set_record_only);
    char report[4096];
    // Emptied first, so that a report left unwritten becomes null and the reply stays valid JSON.
    report[0] = '\0';
    ls_get_diverge_json(report, sizeof report);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lockstep\":%s}", id, report[0] ? report : "null");
}

void cmd_lockstep_func(int id, const char* request)
{
    lockstep_window(request, ls_func_set_window, ls_func_set_record_only);
    char report[8192];
    report[0] = '\0';
    ls_get_func_json(report, sizeof report);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"lockstep_func\":%s}", id, report[0] ? report : "null");
}

void cmd_idle_skip(int id, const char* request)
{
    const i32 enable = json_get_int(request, "enable", -1);
    // Values other than 0 and 1 leave the setting alone, which makes a bare request a query of the
    // counters.
    if (enable == 0 || enable == 1)
        psx_set_idle_skip_enabled(enable);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"skips\":%llu,\"cycles_skipped\":%llu,"
                          "\"last_pc\":\"0x%08X\",\"last_quantum\":%u}",
                          id, psx_idle_skip_is_enabled(), static_cast<unsigned long long>(g_idle_skip_count),
                          static_cast<unsigned long long>(g_idle_skip_cycles), g_idle_skip_last_pc,
                          g_idle_skip_last_quantum);
}

void cmd_game_options(int id, const char*)
{
    char report[3072];
    report[0] = '\0';
    game_options_debug_json(report, sizeof report);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"go\":%s}", id, report[0] ? report : "null");
}

void cmd_xlate(int id, const char* request)
{
    char sub[32];
    if (json_get_str(request, "sub", sub, sizeof sub) == nullptr)
        std::snprintf(sub, sizeof sub, "stats");
    // The report gets 1 MiB from the heap, too large for the stack, and is freed once the reply
    // has been formatted from it.
    constexpr int kCap = 1048576;
    char* report = static_cast<char*>(std::malloc(kCap));
    if (report == nullptr)
        return debug_reply_error(id, "oom");
    report[0] = '\0';
    text_xlate_debug_json(sub, report, kCap);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"xlate\":%s}", id, report[0] ? report : "null");
    std::free(report);
}

} // namespace dbgcmd

u32 debug_guest_ra()
{
    // Register 31 is the return address in the MIPS convention, and 29 below is the stack pointer.
    // Both read as 0 while there is no CPU.
    return g_debug_cpu ? g_debug_cpu->gpr[31] : 0;
}

u32 debug_guest_sp()
{
    return g_debug_cpu ? g_debug_cpu->gpr[29] : 0;
}

// Reading uses up a frame of the route or the override, so the frame counts hold only when this is
// asked once per frame. Use debug_server_input_override_view to look without counting.
u32 debug_server_get_input_override()
{
    using dbgcmd::s_input;
    if (s_input.route_active && s_input.route_index < s_input.route_steps) {
        const u32 word = static_cast<u32>(s_input.route[s_input.route_index].buttons);
        if (s_input.route_remaining > 0)
            --s_input.route_remaining;
        // The word was taken before the index moves, so a step's last read still returns its own
        // buttons. Steps of 2 frames A and 1 frame B give A, A, B, and the fourth read falls
        // through to the manual override.
        if (s_input.route_remaining == 0) {
            ++s_input.route_index;
            if (s_input.route_index < s_input.route_steps)
                s_input.route_remaining = static_cast<u32>(s_input.route[s_input.route_index].frames);
            else
                s_input.route_active = false;
        }
        return word;
    }
    const i32 word = s_input.override_buttons;
    // With frames at 2, the first read leaves 1, the second leaves 0 and drops the override but
    // still returns the word, and the third returns 0xFFFFFFFF.
    if (word >= 0 && s_input.override_frames > 0 && --s_input.override_frames == 0)
        s_input.override_buttons = -1;
    return static_cast<u32>(word);
}

// Returns 0 and leaves the caller's array alone when no axis is overridden. The sticks have no
// frame count of their own, so they stay until a command changes them.
int debug_server_get_axis_override(u8* sticks)
{
    using dbgcmd::s_input;
    if (!s_input.axis_override)
        return 0;
    for (int i = 0; i < 4; ++i)
        sticks[i] = s_input.axis[i];
    return 1;
}

int debug_server_turbo_enabled()
{
    return dbgcmd::s_input.turbo ? 1 : 0;
}

// Copies the override without counting it down. Null pointers are skipped. The axes are filled in
// even when axes_valid comes back 0, and the array must have room for four.
void debug_server_input_override_view(i32* buttons, i32* frames, u8* axes, int* axes_valid)
{
    using dbgcmd::s_input;
    if (buttons)
        *buttons = s_input.override_buttons;
    if (frames)
        *frames = s_input.override_frames;
    if (axes)
        for (int i = 0; i < 4; ++i)
            axes[i] = s_input.axis[i];
    if (axes_valid)
        *axes_valid = s_input.axis_override ? 1 : 0;
}
