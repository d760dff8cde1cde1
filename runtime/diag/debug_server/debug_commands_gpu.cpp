// The GPU, GTE and frame-record commands: the GPU's state, command counters, GP0 ring and
// shaded-quad capture, VRAM, the GP1 write trace, the GTE's registers and (empty) rings,
// the precise-vertex and geometry-correction switches and counters, and the per-frame
// records the server keeps (frame history, fingerprints, read watch, memory snapshots,
// display copies) with the dispatch tail. The GPU, the GTE and the recorders own all of
// it; these handlers switch, select and format. Files go only into the run's output
// folder, under the plain file name the client gives.
#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/psx_bios_backend.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_frame_record.h"
#include "runtime/diag/debug_server/debug_history.h"
#include "runtime/diag/debug_server/debug_io_traces.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"
#include "runtime/diag/trace/fntrace.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/gte.h"
#include "runtime/gpu/gte_precision.h"
#include "runtime/gpu/pgxp.h"
#include "runtime/platform/host_files.h"
#include "runtime/widescreen/ws_engine.h"

namespace {

using ull = unsigned long long;
using ll = long long;

// Marks a missing key, so that handlers can tell it from 0 and from small negative numbers such as
// -1. A client that sends this very value is treated as having sent nothing.
constexpr i32 kAbsent = INT_MIN;
// Large replies stop taking entries here, well inside the reply buffer's 64 MiB.
constexpr size_t kReplyBudget = 48u << 20;

i32 field(const char* request, const char* name)
{
    return json_get_int(request, name, kAbsent);
}

// The fallback passes through the same bounds as a value from the client, so callers can size
// buffers from the result.
i32 clamped(const char* request, const char* name, i32 fallback, i32 lo, i32 hi)
{
    return std::clamp(json_get_int(request, name, fallback), lo, hi);
}

// Written as a quoted string because JSON has no hexadecimal numbers.
void hex_word(std::string& out, u32 v)
{
    debug_appendf(out, "\"0x%08X\"", v);
}

// Reads exactly count words from the pointer, and a count of 0 gives an empty array.
void word_array(std::string& out, const u32* words, int count)
{
    out += '[';
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        hex_word(out, words[i]);
    }
    out += ']';
}

// A reply built as one text: sent whole, or "oom" when its memory cannot be had.
template <typename Build>
void send_built(int id, const char* oom_message, Build build)
{
    // The text is completed before anything is sent, so running out of memory halfway produces one
    // clean error reply instead of a cut one. The build callback may throw bad_alloc but must not
    // send a reply itself.
    std::string out;
    try {
        build(out);
    } catch (const std::bad_alloc&) {
        debug_reply_error(id, oom_message);
        return;
    }
    debug_server_send_line(out.c_str());
}

// ---- The GP1 write trace ----

struct Gp1Entry {
    // The number of the write since the last start. Its slot is this number modulo
    // kGp1TraceEntries.
    u64 seq;
    // func and pc are taken from the debug globals for the current function and the last store,
    // while cpu_pc comes from the CPU state, so the two addresses can differ.
    u32 val, func, pc, cpu_pc, ra, sp, a0, a1, sr, epc, frame;
};
// Null until debug_gp1_trace_start has run. The recorder and cmd_gp1_dump both test for that.
Gp1Entry* s_gp1 = nullptr;
// Counts the writes since the last start, including those already overwritten, and is also the
// number the next entry gets.
u64 s_gp1_total = 0;

// ---- Frame history ----

// The record of a frame the history holds, null otherwise.
const FrameHistoryRecord* history_record(ll frame)
{
    // The sign test has to come before the cast, since -1 would turn into an enormous frame
    // number.
    return frame >= 0 ? debug_frame_history_get(u64(frame)) : nullptr;
}

// Start and end of a frame-range request; false with the refusal sent.
bool frame_span(int id, const char* request, ll* start, ll* end)
{
    // Both ends belong to the range: 0 to 199 is the longest allowed from 0, at 200 frames, and 0
    // to 200 is refused. An end below the start passes and gives an empty list.
    const i32 s = field(request, "start"), e = field(request, "end");
    if (s == kAbsent || e == kAbsent) {
        debug_reply_error(id, "missing start/end");
        return false;
    }
    // Subtracted in 64 bits, because two distant 32-bit values could overflow.
    if (ll(e) - ll(s) >= 200) {
        debug_reply_error(id, "max 200 frames per request");
        return false;
    }
    *start = s;
    *end = e;
    return true;
}

// The path a frame-record file goes to; false with the refusal sent.
bool out_path(int id, const char* request, std::string* name, std::string* path)
{
    // Gives two forms of the destination: the plain name, which the PNG writer takes, and the full
    // path, which the VRAM writer and the replies use. The name is set only on success.
    char text[512];
    if (!json_get_str(request, "path", text, sizeof text) || !text[0]) {
        debug_reply_error(id, "missing path");
        return false;
    }
    if (!debug_server_output_path(text, path)) {
        debug_reply_error(id, "path must be a file name in the output folder");
        return false;
    }
    *name = text;
    return true;
}

// The display-ring slot holding `frame`; false with the refusal sent.
const DisplayRingSlot* display_slot(int id, i32 frame)
{
    // The mask acts as a modulo only while kDisplayRingSlots is a power of two. With 8 slots,
    // frame 21 would fall in slot 5.
    const DisplayRingSlot* slot = debug_display_ring_slot(u32(frame) & (kDisplayRingSlots - 1));
    if (slot == nullptr || slot->display == nullptr) {
        debug_reply_error(id, "display ring not started");
        return nullptr;
    }
    // Frames a whole ring apart share a slot, so the stored frame number must be compared. Without
    // this, an old frame's request would be answered with a newer picture.
    if (!slot->valid || slot->frame != u32(frame)) {
        debug_reply_error(id, "frame not in display ring");
        return nullptr;
    }
    return slot;
}

const char* rec_kind_name(u32 kind)
{
    // The order has to follow the kind numbers of the read watch, which are also what
    // cmd_record_frame_dump filters by: 2 is mmiow. A number outside the table gives a question
    // mark.
    static const char* const kNames[] = {"ramw", "spw", "mmiow", "mmior", "ramr"};
    return kind < 5 ? kNames[kind] : "?";
}

// The first character of the "tolerance" value that is not a space, quote or colon, or
// null when the key is absent.
const char* tolerance_text(const char* request)
{
    // Looks for the key as plain text, at its first appearance, because the value may be a
    // fraction and json_get_int returns whole numbers.
    const char* at = std::strstr(request, "\"tolerance\"");
    if (at == nullptr)
        return nullptr;
    at += std::strlen("\"tolerance\"");
    // Passing over quotes lets both 0.5 and "0.5" through. The loop also ends at the string's
    // terminator, so a key without a value yields an empty text.
    while (*at == ' ' || *at == '"' || *at == ':')
        ++at;
    return at;
}

} // namespace

// Allocates the ring on the first call and keeps it for later ones. If the allocation fails the
// pointer stays null, recording does nothing and a later start tries again.
void debug_gp1_trace_start()
{
    if (s_gp1 == nullptr)
        s_gp1 = static_cast<Gp1Entry*>(std::calloc(kGp1TraceEntries, sizeof(Gp1Entry)));
    // Resetting the count is enough to hide the old entries, because the dump reads no further
    // than the count allows.
    s_gp1_total = 0;
}

// Runs for each recorded GP1 write, and returns at once when the trace has not been started.
void debug_gp1_trace_record(u32 value)
{
    if (s_gp1 == nullptr)
        return;
    const CPUState* cpu = g_debug_cpu;
    // Once the ring is full, this is the slot of the oldest entry, which is overwritten.
    Gp1Entry& e = s_gp1[s_gp1_total % kGp1TraceEntries];
    e.seq = s_gp1_total;
    e.val = value;
    e.func = g_debug_current_func_addr;
    e.pc = g_debug_last_store_pc;
    // Without a CPU the register fields are written as 0. They cannot be skipped, since the slot
    // may still hold an older entry's values.
    e.cpu_pc = cpu ? cpu->pc : 0;
    e.ra = cpu ? cpu->gpr[31] : 0;
    e.sp = cpu ? cpu->gpr[29] : 0;
    e.a0 = cpu ? cpu->gpr[4] : 0;
    e.a1 = cpu ? cpu->gpr[5] : 0;
    e.sr = cpu ? cpu->cop0[kCop0Sr] : 0;
    e.epc = cpu ? cpu->cop0[kCop0Epc] : 0;
    e.frame = u32(s_frame_count);
    // Advanced last, so that the slot and the seq above are formed from the same number.
    ++s_gp1_total;
}

namespace dbgcmd {

// ---- GPU ----

void cmd_gpu_state(int id, const char*)
{
    // The structures and counters start at zero, so a field that its getter does not fill prints
    // as 0. Everything is collected first and then formatted into a single JSON object by the
    // appends below.
    GpuDisplayInfo d{};
    gpu_get_display_info(&d);
    u32 x1 = 0, x2 = 0, y1 = 0, y2 = 0, hres1 = 0, hres2 = 0;
    gpu_get_crtc_debug(&x1, &x2, &y1, &y2, &hres1, &hres2);
    u64 nop = 0, fill = 0, draw = 0, env = 0, copy = 0;
    gpu_get_gp0_stats(&nop, &fill, &draw, &env, &copy);
    GpuDrawArea area{};
    gpu_get_draw_area(&area);
    int split = 0, left_age = 0, right_age = 0;
    gpu_vertical_split_debug(&split, &left_age, &right_age);
    WsDebug ws{};
    gpu_ws_get_debug(&ws);

    std::string out;
    debug_appendf(out,
                  "{\"id\":%d,\"ok\":true,\"display_x\":%d,\"display_y\":%d,\"width\":%d,\"height\":%d,"
                  "\"screen_offset_y\":%d,\"depth\":%d,\"depth24\":%d,\"disabled\":%d,\"h_display\":[%u,%u],"
                  "\"v_display\":[%u,%u],\"hres1\":%u,\"hres2\":%u,\"gpustat\":\"0x%08X\",",
                  id, d.display_x, d.display_y, d.width, d.height, d.screen_offset_y, d.depth24 ? 24 : 15,
                  d.depth24 ? 1 : 0, d.disabled ? 1 : 0, x1, x2, y1, y2, hres1, hres2, gpu_read_gpustat());
    // The split counts as active here when both ages are below 9: ages 0 and 8 qualify, 0 and 9 do
    // not.
    debug_appendf(out,
                  "\"gp0_writes\":%llu,\"gp0_nop\":%llu,\"gp0_fill\":%llu,\"gp0_draw\":%llu,\"gp0_env\":%llu,"
                  "\"gp0_copy\":%llu,\"draw_area\":[%u,%u,%u,%u],\"draw_offset\":[%d,%d],"
                  "\"vertical_split\":{\"active\":%d,\"left_age\":%d,\"right_age\":%d},",
                  ull(gpu_get_gp0_count()), ull(nop), ull(fill), ull(draw), ull(env), ull(copy), area.left, area.top,
                  area.right, area.bottom, area.offset_x, area.offset_y, left_age < 9 && right_age < 9 ? 1 : 0,
                  left_age, right_age);
    // Opens the ws object, which stays open across the next appends. A field meant for the outer
    // object has to be added before this point.
    debug_appendf(out,
                  "\"ws\":{\"configured\":%u,\"active\":%u,\"game_mode\":%u,\"present_native_43\":%u,"
                  "\"x_margin\":%d,\"activation_margin\":%d,\"squash\":[%d,%d],\"mode\":%d,\"nw_extra\":%d,"
                  "\"cur_frame\":%llu,\"last_tag_frame\":%u,\"last_3d_frame\":%u,\"gte_verts\":%u,"
                  "\"last_world3d_frame\":%u,\"ovh_prims\":%u,\"last_ovh_frame\":%u,",
                  ws.configured, ws.active, ws.game_mode, ws.present_native_43, ws.x_margin, ws.activation_margin,
                  ws.squash[0], ws.squash[1], ws.mode, ws.nw_extra, ull(ws.cur_frame), ws.last_tag_frame,
                  ws.last_3d_frame, ws.gte_verts, ws.last_world3d_frame, ws.ovh_prims, ws.last_ovh_frame);
    debug_appendf(out,
                  "\"auto_ui\":{\"configured\":%d,\"dense\":%d,\"ot_rank\":%d,\"candidates\":%llu,\"transforms\":%llu},",
                  ws.auto_ui.configured, ws.auto_ui.dense, ws.auto_ui.ot_rank, ull(ws.auto_ui.candidates),
                  ull(ws.auto_ui.transforms));
    const auto& c = ws.aspect_cone;
    debug_appendf(out,
                  "\"aspect_cone\":{\"calls\":%llu,\"identity_43\":%llu,\"vanilla_keep\":%llu,\"visible_keep\":%llu,"
                  "\"guard_keep\":%llu,\"hysteresis_keep\":%llu,\"outside_reject\":%llu,\"queue_reject\":%llu,"
                  "\"queue_highwater\":[%u,%u,%u]},",
                  ull(c.calls), ull(c.identity_43), ull(c.vanilla_keep), ull(c.visible_keep), ull(c.guard_keep),
                  ull(c.hysteresis_keep), ull(c.outside_reject), ull(c.queue_reject), c.queue_highwater[0],
                  c.queue_highwater[1], c.queue_highwater[2]);
    // The three closing braces end terrain_angle, ws and the whole reply, so this append must
    // remain the last.
    debug_appendf(out, "\"terrain_angle\":{\"calls\":%llu,\"identity_43\":%llu,\"max_vanilla\":%d,\"max_widened\":%d}}}",
                  ull(ws.terrain_angle.calls), ull(ws.terrain_angle.identity_43), ws.terrain_angle.max_vanilla,
                  ws.terrain_angle.max_widened);
    debug_server_send_line(out.c_str());
}

// The frame span tells a client which frames cmd_gpu_frame_dump can still find, and max_words how
// much of a command an entry can show.
void cmd_gpu_ring_stats(int id, const char*)
{
    u32 oldest = 0, newest = 0;
    gpu_gp0_ring_frame_span(&oldest, &newest);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"max_words\":%d,\"oldest_frame\":%u,"
                          "\"newest_frame\":%u}",
                          id, ull(gpu_gp0_ring_total()), gpu_gp0_ring_capacity(), gpu_gp0_ring_max_words(), oldest,
                          newest);
}

void cmd_gpu_opcodes(int id, const char*)
{
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"opcodes\":{", id);
    // Opcodes that were not counted are left out, so the comma depends on whether one has been
    // listed and not on the opcode number.
    bool first = true;
    for (int op = 0; op < 256; ++op) {
        const u32 n = gpu_get_opcode_count(u8(op));
        if (n == 0)
            continue;
        debug_appendf(out, "%s\"0x%02X\":%u", first ? "" : ",", op, n);
        first = false;
    }
    out += "}}";
    debug_server_send_line(out.c_str());
}

// Copies one frame's commands out of the GP0 ring and then lists them. The reply's count is the
// number copied, so a shorter entries array shows that the size budget cut the list.
void cmd_gpu_frame_dump(int id, const char* request)
{
    const i32 frame = field(request, "frame");
    if (frame == kAbsent || frame < 0)
        return debug_reply_error(id, "missing frame");
    const int count = clamped(request, "count", 8192, 1, 65536);
    // Allocated without throwing because this lies outside send_built, which turns only failures
    // inside its callback into a reply.
    std::unique_ptr<Gp0RingRecord[]> records(new (std::nothrow) Gp0RingRecord[size_t(count)]);
    if (!records)
        return debug_reply_error(id, "alloc failed");
    const int found = gpu_gp0_ring_dump_frame(u32(frame), records.get(), count);
    const int max_words = gpu_gp0_ring_max_words();
    send_built(id, "alloc failed", [&](std::string& out) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"frame\":%d,\"count\":%d,\"max_words\":%d,\"entries\":[", id, frame,
                      found, max_words);
        // Each entry found may take 400 bytes of the reply on average; the rest is cut.
        const size_t budget = out.size() + 400u * size_t(found);
        // An entry is put together on its own and joined to the reply only if it fits. The cut
        // therefore falls between two entries and the JSON stays valid.
        std::string entry;
        for (int i = 0; i < found; ++i) {
            const Gp0RingRecord& r = records[size_t(i)];
            entry.clear();
            debug_appendf(entry,
                          "%s{\"seq\":%u,\"op\":\"0x%02X\",\"n\":%u,\"src\":\"0x%08X\",\"ot\":%d,\"pc\":\"0x%08X\","
                          "\"func\":\"0x%08X\",\"ra\":\"0x%08X\",\"w\":",
                          i ? "," : "", r.seq, r.opcode, r.word_count, r.source_addr, r.ot_rank, r.store_pc,
                          r.func_addr, r.guest_ra);
            // n reports the full word_count while w stops at max_words, so an n above the length
            // of w marks a command that was stored only in part.
            word_array(entry, r.words, std::min<int>(r.word_count, max_words));
            if (r.opcode == 0x80) {
                entry += ",\"csp\":";
                hex_word(entry, r.guest_sp);
                // Zero return addresses are dropped and the rest moved together: A, 0, B is listed
                // as A, B, so a position in the list is not a position in the record.
                u32 bld[6];
                int n = 0;
                for (u32 w : r.stack_ras)
                    if (w != 0)
                        bld[n++] = w;
                entry += ",\"bld\":";
                word_array(entry, bld, n);
            }
            entry += '}';
            // The budget is shared by the list: ten entries found allow 4000 bytes after the
            // opening text, and a long entry can use what shorter ones before it left over.
            if (out.size() + entry.size() > budget)
                break;
            out += entry;
        }
        out += "]}";
    });
}

// Lists ring entries whose frame lies between frame_lo and frame_hi, both included. Since count
// limits the matches listed, a small count gives the oldest matches unless newest is set.
void cmd_gp1_dump(int id, const char* request)
{
    const i32 lo = json_get_int(request, "frame_lo", 0);
    const i32 hi = json_get_int(request, "frame_hi", INT_MAX);
    const int count = clamped(request, "count", 4096, 1, i32(kGp1TraceEntries));
    const bool newest = json_get_int(request, "newest", 0) != 0;
    if (s_gp1 == nullptr)
        return debug_reply_error(id, "gp1 trace not initialized");
    const u64 total = s_gp1_total;
    const u64 available = std::min<u64>(total, kGp1TraceEntries);
    send_built(id, "oom", [&](std::string& out) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, ull(total),
                      ull(available));
        int emitted = 0;
        for (u64 k = 0; k < available && emitted < count && out.size() < kReplyBudget; ++k) {
            // With room for 4 entries and a total of 10, the ring holds 6 to 9. The plain order
            // visits 6, 7, 8, 9 and newest visits 9, 8, 7, 6.
            const u64 seq = newest ? total - 1 - k : total - available + k;
            const Gp1Entry& e = s_gp1[seq % kGp1TraceEntries];
            // Compared as signed 64-bit values, so a negative frame_lo works as a bound and a
            // frame above INT_MAX does not turn negative.
            if (ll(e.frame) < ll(lo) || ll(e.frame) > ll(hi))
                continue;
            debug_appendf(out,
                          "%s{\"seq\":%llu,\"val\":\"0x%08X\",\"func\":\"0x%08X\",\"pc\":\"0x%08X\",\"cpu_pc\":\"0x%08X\","
                          "\"ra\":\"0x%08X\",\"sp\":\"0x%08X\",\"a0\":\"0x%08X\",\"a1\":\"0x%08X\",\"sr\":\"0x%08X\","
                          "\"epc\":\"0x%08X\",\"frame\":%u}",
                          emitted ? "," : "", ull(e.seq), e.val, e.func, e.pc, e.cpu_pc, e.ra, e.sp, e.a0, e.a1, e.sr,
                          e.epc, e.frame);
            ++emitted;
        }
        // Written after the array because the number is not known until the filter, the count and
        // the size budget have had their say.
        debug_appendf(out, "],\"emitted\":%d}", emitted);
    });
}

// Reads a rectangle of up to 128 by 128 pixels. The digits follow row by row without separators,
// so the pixel at col and row starts at character (row * w + col) * 4.
void cmd_vram_peek(int id, const char* request)
{
    const i32 x = json_get_int(request, "x", 0);
    const i32 y = json_get_int(request, "y", 0);
    const int w = clamped(request, "w", 8, 1, 128);
    const int h = clamped(request, "h", 1, 1, 128);
    send_built(id, "alloc failed", [&](std::string& out) {
        // Four digits a pixel and 96 bytes for the opening text: the default 8 by 1 reserves 128.
        out.reserve(size_t(w) * size_t(h) * 4 + 96);
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"x\":%d,\"y\":%d,\"w\":%d,\"h\":%d,\"hex\":\"", id, x, y, w, h);
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                // Widened to 64 bits because x and y come unbounded from the client, and adding to
                // a value near INT_MAX would overflow.
                const ll px = ll(x) + col, py = ll(y) + row;
                const bool inside = px >= 0 && px < kGpuVramWidth && py >= 0 && py < kGpuVramHeight;
                // Pixels outside VRAM are written as 0000, which keeps the length at w * h * 4
                // digits wherever the rectangle lies.
                debug_appendf(out, "%04x", inside ? gpu_vram_peek(u32(px), u32(py)) : 0u);
            }
        out += "\"}";
    });
}

// Only arms the capture. The quads are collected as the GPU draws, and cmd_get_quads fetches them
// afterwards.
void cmd_capture_quads(int id, const char*)
{
    gpu_arm_shaded_quad_capture();
    debug_reply_ok(id);
}

void cmd_get_quads(int id, const char*)
{
    const ShadedQuadCapture* quads = nullptr;
    const int count = gpu_get_shaded_quad_capture(&quads);
    // The listing keeps within 8,192 bytes, stopping once within 256 bytes of that.
    constexpr size_t kBuffer = 8192, kMargin = 256;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"count\":%d,\"quads\":[", id, count);
    // count in the reply is the number captured, while this loop may stop sooner at the size
    // limit. A client should go by the length of the array.
    for (int i = 0; i < count && quads != nullptr && out.size() + kMargin < kBuffer; ++i) {
        const ShadedQuadCapture& q = quads[i];
        debug_appendf(out,
                      "%s{\"v\":[%d,%d,%d,%d,%d,%d,%d,%d],\"c\":[\"0x%06X\",\"0x%06X\",\"0x%06X\",\"0x%06X\"]}",
                      i ? "," : "", q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], q.color[0],
                      q.color[1], q.color[2], q.color[3]);
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

// ---- GTE and precise vertices ----

void cmd_gte_state(int id, const char*)
{
    // Takes both register sets from the CPU state, 32 control words and then 32 data words, and
    // needs a CPU to be set.
    const CPUState* cpu = g_debug_cpu;
    if (cpu == nullptr)
        return debug_reply_error(id, "no cpu");
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"gte_exec\":%u,\"gte_ctrl\":", id, gte_get_exec_count());
    word_array(out, cpu->cop2_ctrl, 32);
    out += ",\"gte_data\":";
    word_array(out, cpu->cop2_data, 32);
    out += '}';
    debug_server_send_line(out.c_str());
}

namespace {

// A GTE ring's entries as its writer gives them, in room for `count` of them (this GTE keeps
// no rings: the text is empty and nothing is emitted); null when the room cannot be had.
std::unique_ptr<char[]> gte_entries(int count, u32 (*dump)(char*, u32), u32* emitted)
{
    // Allows 256 bytes an entry and one for the terminator, so 64 entries get 16385 bytes.
    const size_t size = size_t(count) * 256 + 1;
    std::unique_ptr<char[]> text(new (std::nothrow) char[size]);
    if (text) {
        // Terminated before the writer runs, so the text is a valid empty string even if nothing
        // is written into it.
        text[0] = '\0';
        *emitted = dump(text.get(), u32(size));
    }
    return text;
}

} // namespace

void cmd_gte_latch_dump(int id, const char* request)
{
    u32 emitted = 0;
    // gte_entries leaves emitted alone when it returns null, which is why the handlers test the
    // text before they use the count.
    const auto text = gte_entries(clamped(request, "count", 64, 1, 256), gte_latch_dump_json, &emitted);
    if (!text)
        return debug_reply_error(id, "oom");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"latch_total\":%u,\"emitted\":%u,\"entries\":[%s]}", id,
                          gte_latch_total(), emitted, text.get());
}

void cmd_gte_frame_stats(int id, const char* request)
{
    u32 emitted = 0;
    // The limit comes under the key "frames" here, not "count". The largest value, 512, asks for
    // 131073 bytes.
    const auto text = gte_entries(clamped(request, "frames", 120, 1, 512), gte_fstat_dump_json, &emitted);
    if (!text)
        return debug_reply_error(id, "oom");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"emitted\":%u,\"frames\":[%s]}", id, emitted, text.get());
}

void cmd_gte_intpl_dump(int id, const char* request)
{
    const int offset = std::max(0, json_get_int(request, "offset", 0));
    u32 emitted = 0;
    const auto text = gte_entries(clamped(request, "count", 64, 1, 512), gte_intpl_ring_dump_json, &emitted);
    if (!text)
        return debug_reply_error(id, "oom");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"emitted\":%u,\"offset\":%d,\"entries\":[%s]}", id,
                          gte_intpl_ring_total(), emitted, offset, text.get());
}

void cmd_gte_ring_dump(int id, const char* request)
{
    u32 emitted = 0;
    const auto text = gte_entries(clamped(request, "count", 64, 1, 512), gte_rtp_ring_dump_json, &emitted);
    if (!text)
        return debug_reply_error(id, "oom");
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%u,\"emitted\":%u,\"entries\":[%s]}", id,
                          gte_rtp_ring_total(), emitted, text.get());
}

// The settings are optional and are applied before the reply, so a request without any is a query.
// A negative number counts as no change, just like a missing key.
void cmd_pgxp(int id, const char* request)
{
    const i32 geometry = field(request, "geometry");
    const i32 texture = field(request, "texture");
    if (geometry != kAbsent && geometry >= 0) {
        // Geometry goes first and the texture state is read only afterwards. With geometry 1 and
        // texture 0 texture correction ends up off; with geometry 1 alone its state at that point
        // is set again.
        gte_geometry_correction_set(geometry != 0);
        // Geometry correction may take PGXP with it; texture correction is set afresh.
        gpu_texture_correction_set(texture != kAbsent && texture >= 0 ? texture != 0
                                                                      : gpu_texture_correction_enabled() != 0);
    } else if (texture != kAbsent && texture >= 0) {
        gpu_texture_correction_set(texture != 0);
    }
    const i32 cpu_mode = field(request, "cpu_mode");
    if (cpu_mode != kAbsent && cpu_mode >= 0)
        pgxp_set_cpu_mode(cpu_mode != 0);
    if (const char* t = tolerance_text(request)) {
        // Requiring a digit, a minus sign or a point keeps out plain words that strtod would
        // accept, such as nan and inf.
        if ((*t >= '0' && *t <= '9') || *t == '-' || *t == '.') {
            char* end = nullptr;
            const double v = std::strtod(t, &end);
            // A lone minus sign passes the test above, but strtod then consumes nothing and leaves
            // end at t, so the tolerance stays as it was.
            if (end != t)
                pgxp_set_tolerance(float(v));
        }
    }
    // The values are read back through the getters, so the client sees the state after the changes
    // and not an echo of its request.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"enabled\":%d,\"cpu_mode\":%d,\"tolerance\":%.3f,\"suppress\":%u,"
                          "\"active\":%d}",
                          id, pgxp_enabled(), pgxp_cpu_mode(), double(pgxp_tolerance()), pgxp_test_suppress_depth(),
                          pgxp_test_active());
}

void cmd_geom_correction(int id, const char*)
{
    // The counters have three sources. The outer lookups and misses are those of the GTE, texcorr
    // belongs to the GPU's texture correction, and the lookups inside pgxp are counted separately
    // there.
    u32 lookups = 0, hits = 0, unrecorded = 0, ambiguous = 0;
    gte_geometry_correction_stats(&lookups, &hits, &unrecorded, &ambiguous);
    u64 attempts = 0, armed = 0, no_correction = 0, no_source = 0, no_depth = 0;
    gpu_texture_correction_stats(&attempts, &armed, &no_correction, &no_source, &no_depth);
    PgxpStats p{};
    pgxp_get_stats(&p);
    debug_server_send_fmt(
        "{\"id\":%d,\"ok\":true,\"geometry_correction\":%d,\"geometry_vertex_hits\":%u,\"perspective_triangles\":%d,"
        "\"texcorr\":{\"attempts\":%llu,\"armed\":%llu,\"no_correction\":%llu,\"no_source\":%llu,\"no_depth\":%llu},"
        "\"lookups\":%u,\"miss_unrecorded\":%u,\"miss_ambiguous\":%u,"
        "\"pgxp\":{\"enabled\":%d,\"cpu_mode\":%d,\"tolerance\":%.3f,\"lookups\":%llu,\"dataflow_hit\":%llu,"
        "\"fallback_hit\":%llu,\"native\":%llu,\"value_mismatch\":%llu,\"trunc_reject\":%llu,"
        "\"tolerance_reject\":%llu,\"w_valid\":%llu,\"produced\":%llu,\"swc2_stores\":%llu}}",
        id, gte_geometry_correction_enabled() ? 1 : 0, hits, gpu_texture_correction_hits(), ull(attempts), ull(armed),
        ull(no_correction), ull(no_source), ull(no_depth), lookups, unrecorded, ambiguous, pgxp_enabled(),
        pgxp_cpu_mode(), double(pgxp_tolerance()), ull(p.lookups), ull(p.dataflow_hit), ull(p.fallback_hit),
        ull(p.native), ull(p.value_mismatch), ull(p.trunc_reject), ull(p.tolerance_reject), ull(p.w_valid),
        ull(p.produced), ull(p.swc2_stores));
}

// ---- Frame records ----

void cmd_frame(int id, const char*)
{
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%llu}", id, ull(s_frame_count));
}

// Gives the full record of one frame. The errors separate a frame outside the ring's window from a
// slot inside it that does not yield the record.
void cmd_get_frame(int id, const char* request)
{
    const i32 frame = field(request, "frame");
    if (frame == kAbsent)
        return debug_reply_error(id, "missing frame");
    const u64 count = debug_history_count();
    // The order matters: the sign is tested before the cast, and frame below count before the
    // subtraction, which would wrap otherwise. With 100 entries and a count of 250, frames 150 to
    // 249 pass.
    if (debug_frame_history_ring() == nullptr || frame < 0 || u64(frame) >= count ||
        count - u64(frame) > kFrameHistoryEntries)
        return debug_reply_error(id, "frame not in buffer");
    const FrameHistoryRecord* r = history_record(frame);
    if (r == nullptr)
        return debug_reply_error(id, "frame record mismatch");
    send_built(id, "alloc failed", [&](std::string& out) {
        char text[1024];
        // The name may fill its array without a terminator, so strnlen bounds the copy. It is then
        // escaped, because a quote or backslash in it would break the JSON.
        json_escape_string(text, std::string(r->tracking, strnlen(r->tracking, sizeof r->tracking)).c_str());
        // Some keys differ from the record's field names: verify_pass is compare, dispatch_count
        // is reserved0 and total_dispatches is frame_again. The dc of cmd_frame_timeseries reads
        // reserved0 as well.
        debug_appendf(out,
                      "{\"id\":%d,\"ok\":true,\"frame\":%llu,\"verify_pass\":%u,\"diff_count\":%u,\"cop0_sr\":\"0x%08X\","
                      "\"cop0_cause\":\"0x%08X\",\"cop0_epc\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"i_mask\":\"0x%08X\","
                      "\"display\":{\"x\":%u,\"y\":%u,\"w\":%u,\"h\":%u,\"disabled\":%u},\"pad_buttons\":\"0x%04X\","
                      "\"sio_stat\":\"0x%04X\",\"sio_ctrl\":\"0x%04X\",\"dispatch_count\":%llu,\"total_dispatches\":%llu,"
                      "\"last_func\":\"%s\",\"gpr\":",
                      id, ull(r->frame), r->compare, r->diff_count, r->sr, r->cause, r->epc, r->i_stat, r->i_mask,
                      r->display_x, r->display_y, r->display_w, r->display_h, r->display_disabled, r->pad0_buttons,
                      r->sio_stat, r->sio_ctrl, ull(r->reserved0), ull(r->frame_again), text);
        word_array(out, r->gpr, 32);
        out += '}';
    });
}

// Frames start..end, comma-separated, each through emit(frame, its record or null when the
// history no longer holds it).
template <typename Emit>
void list_frames(std::string& out, ll start, ll end, Emit emit)
{
    for (ll f = start; f <= end; ++f) {
        // The comma is written here, so emit has to write exactly one JSON value for a frame, even
        // a missing one. Entry i of the array then belongs to frame start + i.
        if (f > start)
            out += ',';
        emit(f, history_record(f));
    }
}

// The compact form of the frame listing, with short keys and a null for a frame the history does
// not hold.
void cmd_frame_timeseries(int id, const char* request)
{
    ll start = 0, end = 0;
    if (!frame_span(id, request, &start, &end))
        return;
    send_built(id, "alloc failed", [&](std::string& out) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"ts\":[", id);
        list_frames(out, start, end, [&](ll f, const FrameHistoryRecord* r) {
            if (r == nullptr) {
                out += "null";
                return;
            }
            debug_appendf(out,
                          "{\"f\":%lld,\"v\":%u,\"sr\":\"0x%08X\",\"ist\":\"0x%08X\",\"imk\":\"0x%08X\",\"pad\":\"0x%04X\","
                          "\"dc\":%llu}",
                          f, r->compare, r->sr, r->i_stat, r->i_mask, r->pad0_buttons, ull(r->reserved0));
        });
        out += "]}";
    });
}

void cmd_frame_range(int id, const char* request)
{
    ll start = 0, end = 0;
    if (!frame_span(id, request, &start, &end))
        return;
    send_built(id, "alloc failed", [&](std::string& out) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"frames\":[", id);
        list_frames(out, start, end, [&](ll f, const FrameHistoryRecord* r) {
            // A missing frame is given as an object that still carries its number. The key
            // "available" appears only in these, so its absence means the record is there.
            if (r == nullptr)
                debug_appendf(out, "{\"frame\":%lld,\"available\":false}", f);
            else
                debug_appendf(out, "{\"frame\":%lld,\"verify\":%u,\"sr\":\"0x%08X\",\"i_stat\":\"0x%08X\",\"pad\":\"0x%04X\"}",
                              f, r->compare, r->sr, r->i_stat, r->pad0_buttons);
        });
        out += "]}";
    });
}

// Lists fingerprints from the oldest still held to the newest. count limits the matches listed, so
// a small one without frame_lo returns the oldest.
void cmd_frame_fingerprint(int id, const char* request)
{
    const int count = clamped(request, "count", 1024, 1, i32(kFingerprintRecords));
    const i32 lo = json_get_int(request, "frame_lo", -1);
    const i32 hi = json_get_int(request, "frame_hi", -1);
    const u64 total = debug_fingerprint_total();
    const u64 available = std::min<u64>(total, kFingerprintRecords);
    send_built(id, "oom", [&](std::string& out) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"entries\":[", id, ull(total),
                      ull(available));
        int emitted = 0;
        for (u64 k = 0; k < available && emitted < count; ++k) {
            // Turns the age order into a ring position: with 4 records and a total of 10, k = 0 is
            // record 6 in position 2.
            const FingerprintRecord* f = debug_fingerprint_at(u32((total - available + k) % kFingerprintRecords));
            if (f == nullptr)
                break;
            // A negative bound is open. With frame_lo 10 alone, frames from 10 on are listed; the
            // test below handles frame_hi alone. The casts to u32 are reached only for bounds that
            // are not negative.
            if (lo >= 0 && (f->frame < u32(lo) || (hi >= 0 && f->frame > u32(hi))))
                continue;
            if (lo < 0 && hi >= 0 && f->frame > u32(hi))
                continue;
            debug_appendf(out,
                          "%s{\"frame\":%u,\"wr\":\"0x%016llx\",\"pc\":\"0x%016llx\",\"wc\":%llu,\"mmio\":\"0x%016llx\","
                          "\"mc\":%llu,\"sp\":\"0x%016llx\",\"sc\":%llu,\"cyc\":%llu}",
                          emitted ? "," : "", f->frame, ull(f->write_hash), ull(f->pc_hash), ull(f->write_count),
                          ull(f->io_hash), ull(f->io_count), ull(f->stack_hash), ull(f->stack_count), ull(f->cycles));
            ++emitted;
        }
        out += "]}\n";
    });
}

void cmd_record_frame(int id, const char* request)
{
    // A request without a frame passes -1 on to the read watch.
    debug_read_watch_arm(json_get_int(request, "frame", -1));
    // armed_frame is read back from the watch. Next to cur_frame it shows whether the armed frame
    // is still to come.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed_frame\":%lld,\"cur_frame\":%llu}", id,
                          debug_read_watch_frame(), ull(s_frame_count));
}

// Pages through the records of the armed frame. offset counts stored records and not matches of
// the kind filter, so a client continues from the last listed i plus 1.
void cmd_record_frame_dump(int id, const char* request)
{
    const int offset = std::max(0, json_get_int(request, "offset", 0));
    const int count = clamped(request, "count", 1500, 1, 4000);
    const i32 kind = json_get_int(request, "kind", -1);
    u32 total = 0;
    u64 overflow = 0;
    const RecRecord* records = debug_read_watch_records(&total, &overflow);
    send_built(id, "oom", [&](std::string& out) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"frame\":%lld,\"total\":%u,\"overflow\":%llu,\"offset\":%d,\"entries\":[",
                      id, debug_read_watch_frame(), total, ull(overflow), offset);
        int emitted = 0;
        // The limit applies to records listed, so with a kind filter the loop may pass over many
        // more than count. A null list gives an empty array.
        for (u32 i = u32(offset); records != nullptr && i < total && emitted < count; ++i) {
            const RecRecord& r = records[i];
            // A kind of -1, the default, takes all records.
            if (kind != -1 && r.kind != u32(kind))
                continue;
            debug_appendf(out,
                          "%s{\"i\":%u,\"kind\":\"%s\",\"addr\":\"0x%08X\",\"val\":\"0x%08X\",\"pc\":\"0x%08X\","
                          "\"ra\":\"0x%08X\",\"cyc\":%llu}",
                          emitted ? "," : "", i, rec_kind_name(r.kind), r.addr, r.value, r.pc, r.ra, ull(r.cycle));
            ++emitted;
        }
        out += "]}\n";
    });
}

// Answers from the memory snapshots stored with the frame's record, not from present memory, so
// only ranges covered by a snapshot slot can be read.
void cmd_read_frame_ram(int id, const char* request)
{
    const i32 frame = field(request, "frame");
    if (frame == kAbsent)
        return debug_reply_error(id, "missing frame");
    if (debug_frame_history_ring() == nullptr)
        return debug_reply_error(id, "ring buffer not allocated");
    char text[32];
    u32 addr = 0;
    if (!json_get_str(request, "addr", text, sizeof text) || !debug_parse_hex(text, &addr))
        return debug_reply_error(id, "missing addr");
    const int len = clamped(request, "len", 1, 1, 128);
    const FrameHistoryRecord* r = history_record(frame);
    if (r == nullptr)
        return debug_reply_error(id, "frame not in buffer");
    for (int slot = 0; slot < 4; ++slot) {
        const u32 base = r->snapshot_addr[slot];
        // A base of 0 marks an unused slot, and the range must lie within one 128-byte snapshot.
        // From base 0x80010000, 16 bytes at 0x80010070 just fit and 17 do not. The sums are 64-bit
        // so that an address near the top cannot wrap.
        if (base == 0 || base > addr || u64(addr) + u64(len) > u64(base) + 128)
            continue;
        std::string out;
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"frame\":%d,\"addr\":\"0x%08X\",\"len\":%d,\"hex\":\"", id, frame,
                      addr, len);
        for (int i = 0; i < len; ++i)
            debug_appendf(out, "%02x", r->snapshot[slot][addr - base + u32(i)]);
        out += "\"}";
        debug_server_send_line(out.c_str());
        // The first slot that covers the range answers, even if a later one overlaps it.
        return;
    }
    // Also reached when a range runs from one snapshot into another, since slots are not joined.
    debug_reply_error(id, "address not in any snapshot region for this frame");
}

void cmd_set_snapshot(int id, const char* request)
{
    const i32 slot = field(request, "slot");
    // A missing slot reads as INT_MIN and so falls under this refusal too.
    if (slot < 0 || slot > 3)
        return debug_reply_error(id, "invalid slot (0-3)");
    char text[32];
    u32 addr = 0;
    if (!json_get_str(request, "addr", text, sizeof text) || !debug_parse_hex(text, &addr))
        return debug_reply_error(id, "missing addr");
    // Address 0 switches the slot off, in keeping with cmd_read_frame_ram, which takes a base of 0
    // as unused.
    debug_frame_snapshot_set(slot, addr != 0, addr);
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"slot\":%d,\"addr\":\"0x%08X\"}", id, slot, addr);
}

void cmd_get_snapshots(int id, const char*)
{
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"snapshots\":[", id);
    // Inactive slots are listed too, so the position in the array equals the slot number.
    for (int slot = 0; slot < 4; ++slot) {
        bool active = false;
        u32 addr = 0;
        debug_frame_snapshot_get(slot, &active, &addr);
        debug_appendf(out, "%s{\"slot\":%d,\"addr\":\"0x%08X\",\"active\":%d}", slot ? "," : "", slot, addr,
                      active ? 1 : 0);
    }
    out += "]}";
    debug_server_send_line(out.c_str());
}

void cmd_display_ring_stats(int id, const char*)
{
    u32 valid = 0, oldest = 0, newest = 0;
    for (u32 i = 0; i < kDisplayRingSlots; ++i) {
        const DisplayRingSlot* slot = debug_display_ring_slot(i);
        if (slot == nullptr || !slot->valid)
            continue;
        // The first valid slot sets both ends, so the initial 0 is not mistaken for the oldest
        // frame. Slots are visited by position, which need not be frame order: 40, 38, 41 give 38
        // and 41.
        oldest = valid == 0 ? slot->frame : std::min(oldest, slot->frame);
        newest = valid == 0 ? slot->frame : std::max(newest, slot->frame);
        ++valid;
    }
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"capacity\":%u,\"valid\":%u,\"oldest_frame\":%u,\"newest_frame\":%u}",
                          id, kDisplayRingSlots, valid, oldest, newest);
}

// Saves a stored display picture as a PNG in the output folder. The request and the slot are
// checked before the pixel buffer is allocated, so a refused request writes nothing.
void cmd_display_ring_get(int id, const char* request)
{
    const i32 frame = field(request, "frame");
    if (frame == kAbsent)
        return debug_reply_error(id, "missing frame");
    std::string name, path;
    if (!out_path(id, request, &name, &path))
        return;
    const DisplayRingSlot* slot = display_slot(id, frame);
    if (slot == nullptr)
        return;
    // The conversion below reads one 16-bit word per pixel, which does not hold for 24-bit
    // pictures.
    if (slot->depth24)
        return debug_reply_error(id, "frame is 24bpp scanout (unsupported)");
    const size_t pixels = size_t(slot->width) * size_t(slot->height);
    std::unique_ptr<u8[]> rgb(new (std::nothrow) u8[pixels * 3]);
    if (!rgb)
        return debug_reply_error(id, "alloc failed");
    for (size_t i = 0; i < pixels; ++i) {
        const u16 p = slot->display[i];
        // Red is in the lowest five bits, then green, then blue, and bit 15 is ignored. The shift
        // by 3 makes 248 the brightest value: 0x001F becomes 248, 0, 0 and 0x7FFF becomes 248
        // three times.
        rgb[3 * i] = u8((p & 0x1F) << 3);
        rgb[3 * i + 1] = u8(((p >> 5) & 0x1F) << 3);
        rgb[3 * i + 2] = u8(((p >> 10) & 0x1F) << 3);
    }
    // The picture has pixels, so the writer fails only where the file cannot be written.
    if (!debug_server_write_png(name.c_str(), rgb.get(), slot->width, slot->height, nullptr))
        return debug_reply_error(id, "cannot open file");
    char escaped[1024];
    // A host path may contain backslashes, which would break the JSON string unless escaped.
    json_escape_string(escaped, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%d,\"path\":\"%s\",\"width\":%u,\"height\":%u}", id, frame,
                          escaped, slot->width, slot->height);
}

// Writes the VRAM copy stored with a display frame as raw 16-bit words, low byte first. It does
// not interpret the pixels, so 24-bit frames are accepted here.
void cmd_display_ring_aux(int id, const char* request)
{
    static_assert(std::endian::native == std::endian::little, "the VRAM copy is written as it lies in memory");
    const i32 frame = field(request, "frame");
    if (frame == kAbsent)
        return debug_reply_error(id, "missing frame");
    std::string name, path;
    if (!out_path(id, request, &name, &path))
        return;
    const DisplayRingSlot* slot = display_slot(id, frame);
    if (slot == nullptr)
        return;
    // The full VRAM area is written whatever the size of the displayed picture, and the reply
    // counts it in words, not bytes.
    constexpr size_t kWords = size_t(kGpuVramWidth) * kGpuVramHeight;
    if (!host_write_file_atomic(path, slot->vram, kWords * sizeof(u16), nullptr, HostLinks::replace))
        return debug_reply_error(id, "cannot open file");
    char escaped[1024];
    json_escape_string(escaped, path.c_str());
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"frame\":%d,\"path\":\"%s\",\"vram_words\":%zu}", id, frame, escaped,
                          kWords);
}

// Lists the newest entries of the dispatch tail, oldest of them first, at most 128 in one reply.
void cmd_disp_ring(int id, const char* request)
{
    const int count = clamped(request, "count", 64, 1, 128);
    const u64 total = g_disp_tail.sequence();
    // The smallest of what was asked, what has been recorded and what the ring holds. With 5
    // recorded and 64 asked, n is 5, and total - n below cannot go under zero.
    const u64 n = std::min<u64>({u64(count), total, u64(g_disp_tail.size())});
    send_built(id, "oom", [&](std::string& out) {
        debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"entries\":[", id, ull(total));
        bool first = true;
        for (u64 seq = total - n; seq < total; ++seq) {
            const DispTailEntry* e = g_disp_tail.at(seq);
            // An entry that can no longer be had is left out, so the comma follows the first flag
            // and the seq numbers may have gaps.
            if (e == nullptr)
                continue;
            debug_appendf(out, "%s{\"seq\":%llu,\"cycle\":%llu,\"target\":\"0x%08X\",\"ra\":\"0x%08X\",\"sp\":\"0x%08X\"}",
                          first ? "" : ",", ull(seq), ull(e->cycle), e->pc, e->ra, e->sp);
            first = false;
        }
        out += "]}";
    });
}

} // namespace dbgcmd
