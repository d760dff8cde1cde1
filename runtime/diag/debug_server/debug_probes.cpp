// PC probes, the cycle watch and the call-focus trace: instruments aimed at particular
// guest addresses. The probes and the cycle watch observe the translated functions the
// dispatcher enters (its dispatch hook, filled while the server runs); nothing in this
// program appends to the call-focus trace, whose dumps therefore stay empty.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/debug_server/debug_commands.h"
#include "runtime/diag/debug_server/debug_probes.h"
#include "runtime/diag/debug_server/debug_server.h"
#include "runtime/diag/debug_server/debug_server_internal.h"

namespace {

using ull = unsigned long long;

// Dropping the top three address bits folds the KUSEG, KSEG0 and KSEG1 views of a word together:
// 0x80044580 and 0xA0044580 both become 0x00044580. Probes and the cycle watch compare addresses
// in this form; the address-range break does not.
constexpr u32 kPhys = 0x1FFFFFFF;
constexpr u32 kProbeSlots = 16;
// Upper bound of s_sample_max: the arm command clamps its n to 64 and the environment preset uses
// 48, so the sample index stays inside s_samples. Raise that clamp and this constant together.
constexpr u32 kProbeSamples = 64;
// Equals the largest max_hits that cmd_cyc_watch accepts, so a watch disarms before its ring could
// wrap and the dump can read from slot 0 upwards.
constexpr u32 kCycRing = 1024;
constexpr u32 kCallFocusEntries = 1048576;

// Running totals and last values for one probed address, with pc in masked form. The mode, depth
// and ot fields keep the 0 from the reset, since the dispatch hook does not fill them.
struct ProbeSlot {
    u32 pc;
    u64 count;
    u32 t0_zero, t0_nonzero, last_t0, last_fp, last_v0, last_mode, last_depth, last_ot_base, last_ot_index, last_frame;
};
// One hit, in order of arrival over all probes together. The first s_sample_max hits are kept and
// later ones change just the slot counters, so the samples show how a run began.
struct ProbeSample {
    u32 pc, frame, t0, fp, v0, mode, depth, ot_base, ot_index;
};
ProbeSlot s_probe[kProbeSlots];
u32 s_probe_n = 0;
int s_probe_armed = 0;
ProbeSample s_samples[kProbeSamples];
u32 s_sample_n = 0;
u32 s_sample_max = 32;

// In a region watch, pc is the end address and cycles the time since the anchor; in a plain watch,
// pc is the anchor and cycles the absolute cycle count.
struct CycHit {
    u32 hit_index, pc;
    u64 cycles;
};
// Has two modes, chosen by end_phys: 0 stamps each arrival at the anchor, anything else times the
// stretch from anchor to end. The initial last_pc has bits above the 29-bit mask, so it can match
// no real address.
struct CycWatch {
    int armed = 0;
    u32 anchor = 0, anchor_phys = 0, end = 0, end_phys = 0;
    int in_region = 0;
    u64 region_start = 0;
    u32 hits = 0, max_hits = 16;
    u32 last_pc = 0xFFFFFFFF;
    u64 last_cycle = ~0ull;
    CycHit ring[kCycRing];
};
CycWatch s_cyc;
DirtyBreak s_break;

// One record is 208 bytes, so the whole trace takes 218,103,808 bytes. The order of f is fixed by
// kNames in cmd_call_focus_dump, whose filters also rely on f[0] being the function and f[3] the
// frame.
struct CallFocusEntry {
    u64 seq;
    u32 f[50];
};
CallFocusEntry* s_call_focus = nullptr;
u64 s_call_focus_seq = 0;

// Preset probe lists, one per selector 1 to 5. Shorter rows are padded with 0, which
// probe_add_list skips.
const u32 kIntroLists[5][9] = {
    {0x80044580, 0x80044C80, 0x80044CB0, 0x80044CDC, 0x80044D10, 0x80044D18, 0x80044DA4, 0x80044E58, 0x80044EC8},
    {0x80044580, 0x800440A0, 0x80044120, 0x80044154, 0x800441A8, 0x800441C0, 0x80044268, 0x80044DA4, 0},
    {0x8006A52C, 0x8006A564, 0x8006A57C, 0x8006A590, 0x8006A5B4, 0x8006A610, 0x8006A69C, 0x8006A6B8, 0},
    {0x8006A608, 0x80023094, 0x80053E10, 0x800440A0, 0x80044580, 0x800441A8, 0x80052F98, 0x800444EC, 0x80044DA4},
    {0x8006AAF0, 0x8006AB58, 0x8006ACE0, 0x8006A52C, 0x8006A608, 0x8006AE90, 0x8006AD20, 0x80044580, 0},
};

// A full table, address 0 or an address already present is ignored without a report. Duplicates
// must stay out because the dispatch hook stops at the first matching slot.
void probe_add(u32 address)
{
    const u32 p = address & kPhys;
    if (p == 0 || s_probe_n >= kProbeSlots)
        return;
    for (u32 i = 0; i < s_probe_n; ++i)
        if (s_probe[i].pc == p)
            return;
    s_probe[s_probe_n] = ProbeSlot{};
    s_probe[s_probe_n++].pc = p;
}

// Selectors 2 to 5 pick rows 1 to 4; every other value, 1 included, picks row 0. So 3 gives row 2
// and 7 gives row 0.
void probe_add_list(int selector)
{
    const int list = (selector >= 2 && selector <= 5) ? selector - 1 : 0;
    for (u32 a : kIntroLists[list])
        if (a != 0)
            probe_add(a);
}

// Forgets the addresses as well as the hits. s_sample_max is left alone, so a caller that wants
// another limit sets it itself.
void probe_reset()
{
    s_probe_armed = 0;
    s_probe_n = 0;
    std::memset(s_probe, 0, sizeof s_probe);
    std::memset(s_samples, 0, sizeof s_samples);
    s_sample_n = 0;
}

u32 reg(int r)
{
    return g_debug_cpu ? g_debug_cpu->gpr[r] : 0;
}

// True means the field is present, even when it holds no hex digits (the value is then 0). An
// absent field leaves *value untouched, which lets callers preload defaults. A bare decimal 4096
// reaches here as "0x1000" through json_get_str, while a quoted "4096" is read as 0x4096.
bool hex_text(const char* request, const char* name, char* text, size_t size, u32* value)
{
    if (json_get_str(request, name, text, size) == nullptr)
        return false;
    *value = 0;
    debug_parse_hex(text, value);
    return true;
}

// Base 0 lets strtoull take the "0x64" that json_get_str makes of a bare 100, as well as quoted
// decimal or hex text. Text without a leading number returns false.
bool u64_text(const char* request, const char* name, u64* value)
{
    char text[32];
    if (json_get_str(request, name, text, sizeof text) == nullptr || text[0] == '\0')
        return false;
    char* end = nullptr;
    *value = std::strtoull(text, &end, 0);
    return end != text;
}

} // namespace

void pc_probe_parse_list(const char* text)
{
    if (text == nullptr)
        return;
    // strtok writes terminators into its input, so it works on a copy; the source may be the
    // environment's own string. Text past 511 characters is dropped.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%s", text);
    // With base 0 an address needs its 0x prefix to be read as hex. A token that is no number
    // gives 0, which probe_add ignores.
    for (char* tok = std::strtok(buffer, ", \t\n"); tok != nullptr; tok = std::strtok(nullptr, ", \t\n"))
        probe_add(static_cast<u32>(std::strtoul(tok, nullptr, 0)));
}

void debug_probes_start()
{
    const char* vq = std::getenv("PSX_VQ_INTRO_PROBE");
    // A value that is empty or begins with 0 leaves the preset off. Otherwise the reset comes
    // before both lists, so the addresses of PSX_PC_PROBE join the preset ones instead of
    // replacing them.
    if (vq != nullptr && *vq != '\0' && *vq != '0') {
        probe_reset();
        s_sample_max = 48;
        probe_add_list(static_cast<int>(std::strtol(vq, nullptr, 0)));
    }
    const char* pcs = std::getenv("PSX_PC_PROBE");
    if (pcs != nullptr && *pcs != '\0')
        pc_probe_parse_list(pcs);
    // Looks at the table and not at the variables, so addresses still held from an earlier run of
    // the server in this process arm the probes again.
    if (s_probe_n > 0) {
        s_probe_armed = 1;
        std::printf("durezavor: pc_probe armed (%d pcs)\n", static_cast<int>(s_probe_n));
        std::fflush(stdout);
    }
    if (s_call_focus == nullptr)
        s_call_focus = static_cast<CallFocusEntry*>(std::calloc(kCallFocusEntries, sizeof(CallFocusEntry)));
    s_call_focus_seq = 0;
    g_machine_hooks.debug_server_trace_dispatch = debug_server_trace_dispatch;
}

void debug_probes_stop()
{
    // Puts the machine's default hook back; the probe table and the call-focus allocation stay for
    // a later start.
    g_machine_hooks.debug_server_trace_dispatch = machine_hooks_none().debug_server_trace_dispatch;
}

namespace {

void cyc_watch_step(u32 pc)
{
    CycWatch& w = s_cyc;
    if (!w.armed)
        return;
    const u32 key = pc & kPhys;
    const u64 now = psx_get_cycle_count();
    // The same address reported again at an unchanged cycle count is one arrival, not two. Without
    // this, a watch whose anchor and end are the same address would open and close a region on a
    // repeated report.
    if (key == w.last_pc && now == w.last_cycle)
        return;
    w.last_pc = key;
    w.last_cycle = now;
    if (w.end_phys != 0) {
        // The anchor counts only while no region is open, so reaching it again does not move the
        // start: anchor at cycle 1000, anchor at 1200, end at 1500 records 500. An end address met
        // outside a region is ignored.
        if (!w.in_region && key == w.anchor_phys) {
            w.in_region = 1;
            w.region_start = now;
        } else if (w.in_region && key == w.end_phys) {
            w.ring[w.hits % kCycRing] = CycHit{w.hits, key, now - w.region_start};
            w.in_region = 0;
            // hits is raised after the record is stored, so hit_index starts at 0 and max_hits 1
            // disarms on the first completed region.
            if (++w.hits >= w.max_hits)
                w.armed = 0;
        }
    } else if (key == w.anchor_phys) {
        if (w.hits < w.max_hits) {
            w.ring[w.hits % kCycRing] = CycHit{w.hits, key, now};
            if (++w.hits >= w.max_hits)
                w.armed = 0;
        } else {
            w.armed = 0;
        }
    }
}

} // namespace

int debug_server_dirty_break_maybe_pause(u32 pc, CPUState* ctx)
{
    // Runs before the break's early return, so the cycle watch advances for every address passed
    // in, whether or not a break is armed.
    cyc_watch_step(pc);
    DirtyBreak& b = s_break;
    // The comparison uses the full address, without the mask: a range given as 0x80010000 to
    // 0x80010004 does not match pc 0x00010000. The upper bound is excluded, so a range with lo
    // equal to hi cannot fire.
    if (!b.active || pc < b.lo || pc >= b.hi)
        return 0;
    ++b.hits;
    // Disarming at the first hit protects the values captured below from later entries into the
    // range until the break is armed again.
    b.active = false;
    b.target = pc;
    // By the MIPS calling convention register 31 is the return address, 4 to 7 are the first four
    // arguments and 29 is the stack pointer. Without a context they are recorded as 0.
    b.ra = ctx ? ctx->gpr[31] : 0;
    for (int i = 0; i < 4; ++i)
        b.a[i] = ctx ? ctx->gpr[4 + i] : 0;
    b.sp = ctx ? ctx->gpr[29] : 0;
    b.frame = static_cast<u32>(s_frame_count);
    return 1;
}

void debug_dirty_break_arm(u32 lo, u32 hi)
{
    // Saved because the next assignment wipes the whole structure; the count therefore adds up
    // over successive arms.
    const u64 hits = s_break.hits;
    s_break = DirtyBreak{};
    s_break.active = true;
    s_break.lo = lo;
    s_break.hi = hi;
    s_break.hits = hits;
}

void debug_dirty_break_clear()
{
    // The captured values and the hit count stay readable after the break is cleared.
    s_break.active = false;
}

const DirtyBreak& debug_dirty_break()
{
    // Refers to the live state, so a later arm or hit changes what the caller sees through it.
    return s_break;
}



void debug_server_trace_dispatch(u32 address)
{
    if (s_probe_armed) {
        const u32 p = address & kPhys;
        for (u32 i = 0; i < s_probe_n; ++i) {
            ProbeSlot& s = s_probe[i];
            if (s.pc != p)
                continue;
            // Registers 8, 30 and 2 are t0, fp and v0 in MIPS numbering. With no CPU set, reg
            // gives 0 and the hit counts under t0_zero.
            const u32 t0 = reg(8);
            ++s.count;
            ++(t0 == 0 ? s.t0_zero : s.t0_nonzero);
            s.last_t0 = t0;
            s.last_fp = reg(30);
            s.last_v0 = reg(2);
            s.last_frame = static_cast<u32>(s_frame_count);
            // The drawing state words are the game's; this program knows none: 0.
            if (s_sample_n < s_sample_max)
                s_samples[s_sample_n++] = ProbeSample{p, s.last_frame, t0, s.last_fp, s.last_v0, 0, 0, 0, 0};
            break;
        }
    }
    // The result is dropped: from the dispatcher a break hit is recorded for a later query and
    // execution goes on.
    debug_server_dirty_break_maybe_pause(address, g_debug_cpu);
}

namespace dbgcmd {

void cmd_pc_probe_arm(int id, const char* request)
{
    // The old probes go before the request is examined, so a request refused below leaves the
    // table empty and disarmed.
    probe_reset();
    s_sample_max = static_cast<u32>(std::clamp(json_get_int(request, "n", 32), 1, 64));
    const int vq = json_get_int(request, "vq_intro", 0);
    // The preset goes in first and takes its slots: with vq_intro 1 it fills 9 of the 16, leaving
    // 7 for the addresses in pcs.
    if (vq != 0)
        probe_add_list(vq);
    char pcs[512];
    // A list of several addresses has to be quoted, because json_get_str ends a bare value at the
    // first comma.
    if (json_get_str(request, "pcs", pcs, sizeof pcs) != nullptr && pcs[0] != '\0')
        pc_probe_parse_list(pcs);
    if (s_probe_n == 0)
        return debug_reply_error(id, "pc_probe_arm needs pcs=... and/or vq_intro=1..5");
    s_probe_armed = 1;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":1,\"n_pcs\":%u,\"sample_max\":%u,\"vq_intro\":%d}", id,
                          s_probe_n, s_sample_max, vq);
}

void cmd_pc_probe_dump(int id, const char*)
{
    // Each send adds a line feed, so this reply is one JSON object spread over several lines. The
    // breaks fall between JSON tokens, where white space is allowed.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"armed\":%d,\"n_pcs\":%u,\"sample_max\":%u,\"samples_n\":%u,\"slots\":[",
                          id, s_probe_armed, s_probe_n, s_sample_max, s_sample_n);
    for (u32 i = 0; i < s_probe_n; ++i) {
        const ProbeSlot& s = s_probe[i];
        debug_server_send_fmt("%s{\"pc\":\"0x%08X\",\"count\":%llu,\"t0_zero\":%u,\"t0_nonzero\":%u,\"last_t0\":\"0x%08X\","
                              "\"last_fp\":\"0x%08X\",\"last_v0\":\"0x%08X\",\"last_mode\":%u,\"last_depth\":%u,"
                              "\"last_ot_base\":\"0x%08X\",\"last_ot_index\":%u,\"last_frame\":%u}",
                              i ? "," : "", s.pc, static_cast<ull>(s.count), s.t0_zero, s.t0_nonzero, s.last_t0,
                              s.last_fp, s.last_v0, s.last_mode, s.last_depth, s.last_ot_base, s.last_ot_index,
                              s.last_frame);
    }
    debug_server_send_line("],\"samples\":[");
    for (u32 i = 0; i < s_sample_n; ++i) {
        const ProbeSample& s = s_samples[i];
        debug_server_send_fmt("%s{\"pc\":\"0x%08X\",\"frame\":%u,\"t0\":\"0x%08X\",\"fp\":\"0x%08X\",\"v0\":\"0x%08X\","
                              "\"mode\":%u,\"depth\":%u,\"ot_base\":\"0x%08X\",\"ot_index\":%u}",
                              i ? "," : "", s.pc, s.frame, s.t0, s.fp, s.v0, s.mode, s.depth, s.ot_base, s.ot_index);
    }
    debug_server_send_line("]}");
}

void cmd_pc_probe_clear(int id, const char*)
{
    probe_reset();
    debug_reply_ok(id);
}

void cmd_cyc_watch(int id, const char* request)
{
    char text[64];
    u32 anchor = 0, end = 0;
    if (!hex_text(request, "pc", text, sizeof text, &anchor))
        return debug_reply_error(id, "cyc_watch requires pc");
    // A missing end keeps the 0 set above and selects the plain watch; so does an end whose low 29
    // bits are 0.
    hex_text(request, "end", text, sizeof text, &end);
    CycWatch& w = s_cyc;
    w.anchor = anchor;
    w.anchor_phys = anchor & kPhys;
    w.end = end;
    w.end_phys = end & kPhys;
    w.max_hits = static_cast<u32>(std::clamp(json_get_int(request, "n", 16), 1, 1024));
    w.hits = 0;
    w.in_region = 0;
    w.region_start = 0;
    // Forgets the last arrival, so the first one after arming is not mistaken for a repeat from
    // the previous watch.
    w.last_pc = 0xFFFFFFFF;
    w.last_cycle = ~0ull;
    std::memset(w.ring, 0, sizeof w.ring);
    w.armed = 1;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
                          "\"end_phys\":\"0x%08X\",\"region\":%d,\"max_hits\":%u}",
                          id, w.anchor, w.anchor_phys, w.end, w.end_phys, w.end_phys != 0 ? 1 : 0, w.max_hits);
}

void cmd_cyc_watch_dump(int id, const char*)
{
    const CycWatch& w = s_cyc;
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"anchor\":\"0x%08X\",\"anchor_phys\":\"0x%08X\",\"end\":\"0x%08X\","
                          "\"end_phys\":\"0x%08X\",\"region\":%d,\"armed\":%d,\"max_hits\":%u,\"hits\":%u,\"entries\":[",
                          id, w.anchor, w.anchor_phys, w.end, w.end_phys, w.end_phys != 0 ? 1 : 0, w.armed, w.max_hits,
                          w.hits);
    // The watch may still be armed here; the entries are the hits so far, oldest first.
    for (u32 i = 0; i < std::min(w.hits, kCycRing); ++i)
        debug_server_send_fmt("%s{\"hit_index\":%u,\"pc\":\"0x%08X\",\"cycles\":%llu}", i ? "," : "", w.ring[i].hit_index,
                              w.ring[i].pc, static_cast<ull>(w.ring[i].cycles));
    debug_server_send_line("]}");
}

void cmd_cyc_watch_clear(int id, const char*)
{
    CycWatch& w = s_cyc;
    const u32 max_hits = w.max_hits;
    w.armed = 0;
    w.anchor = w.anchor_phys = w.end = w.end_phys = 0;
    w.hits = 0;
    w.in_region = 0;
    w.region_start = 0;
    std::memset(w.ring, 0, sizeof w.ring);
    w.max_hits = max_hits;
    debug_reply_ok(id);
}

void cmd_call_focus_dump(int id, const char* request)
{
    if (s_call_focus == nullptr)
        return debug_reply_error(id, "call_focus not initialized");
    const u64 total = s_call_focus_seq;
    const u64 available = std::min<u64>(total, kCallFocusEntries);
    // Sequences run from oldest up to but not including total: with total 1,048,580 the trace
    // holds 1,048,576 records and the oldest is 4. The requested bounds are clamped into that
    // span, and an empty trace makes all of them 0, so neither loop below runs.
    const u64 oldest = total - available;
    u64 seq_lo = oldest, seq_hi = total, v = 0;
    if (u64_text(request, "seq_lo", &v))
        seq_lo = std::clamp(v, oldest, total);
    if (u64_text(request, "seq_hi", &v))
        seq_hi = std::clamp(v, oldest, total);
    char text[32];
    u32 func_lo = 0, func_hi = 0xFFFFFFFF, func = 0;
    // A func field wins over func_lo and func_hi and becomes the half-open range [func, func + 1),
    // the form the filter tests.
    if (hex_text(request, "func", text, sizeof text, &func)) {
        func_lo = func;
        func_hi = func + 1;
    } else {
        hex_text(request, "func_lo", text, sizeof text, &func_lo);
        hex_text(request, "func_hi", text, sizeof text, &func_hi);
    }
    u64 frame_lo = 0, frame_hi = 0xFFFFFFFF;
    u64_text(request, "frame_lo", &frame_lo);
    u64_text(request, "frame_hi", &frame_hi);
    const int count = std::clamp(json_get_int(request, "count", 128), 1, 512);
    const bool newest = json_get_int(request, "newest", 0) != 0;
    // Size at which no further entry is started, 162,816 bytes for the default count of 128. It is
    // tested before an entry is written, so the text can pass it by one entry.
    const size_t limit = static_cast<size_t>(count) * 1280 - 1024;
    std::string out;
    debug_appendf(out, "{\"id\":%d,\"ok\":true,\"total\":%llu,\"available\":%llu,\"oldest\":%llu,\"seq_lo\":%llu,\"seq_hi\":%llu,\"entries\":[",
            id, static_cast<ull>(total), static_cast<ull>(available), static_cast<ull>(oldest), static_cast<ull>(seq_lo),
            static_cast<ull>(seq_hi));
    static const char* const kNames[50] = {
        "func",   "ra",     "pc",     "frame",  "sp",     "v0",     "v1",     "a0",     "a1",    "a2",
        "a3",     "t0",     "t1",     "s0",     "s1",     "s2",     "s3",     "stk10",  "stk14", "stk18",
        "stk20",  "stk40",  "obj",    "obj10",  "obj14",  "obj18",  "obj30",  "obj30_0", "obj30_1", "obj34",
        "obj35",  "obj36",  "obj37",  "obj38",  "obj3c",  "obj40",  "obj44",  "obj45",  "obj46", "obj49",
        "obj4a",  "obj50",  "obje0",  "obje3",  "obje4",  "obje5",  "obje6",  "obje8",  "obje9", "objea"};
    // Picks the fields printed as plain decimal: the frame (3), 27 to 33, and 36 onwards. The rest
    // are printed as hex strings.
    auto decimal = [](int k) { return k == 3 || (k >= 27 && k <= 33) || k >= 36; };
    int emitted = 0;
    auto consider = [&](u64 q) {
        const CallFocusEntry& e = s_call_focus[q % kCallFocusEntries];
        // A slot answers for q only if it carries that sequence number. The upper bounds of
        // function and frame are excluded.
        if (e.seq != q || e.f[0] < func_lo || e.f[0] >= func_hi || e.f[3] < frame_lo || e.f[3] >= frame_hi ||
            out.size() >= limit)
            return;
        debug_appendf(out, "%s{\"seq\":%llu", emitted ? "," : "", static_cast<ull>(e.seq));
        for (int k = 0; k < 50; ++k) {
            if (decimal(k))
                debug_appendf(out, ",\"%s\":%u", kNames[k], e.f[k]);
            else
                debug_appendf(out, ",\"%s\":\"0x%08X\"", kNames[k], e.f[k]);
        }
        out += "}";
        ++emitted;
    };
    if (newest) {
        // q stays one above the record looked at, so the unsigned counter can stop at seq_lo 0
        // without wrapping. Entries come out newest first.
        for (u64 q = seq_hi; q > seq_lo && emitted < count; --q)
            consider(q - 1);
    } else {
        for (u64 q = seq_lo; q < seq_hi && emitted < count; ++q)
            consider(q);
    }
    debug_appendf(out, "],\"emitted\":%d}", emitted);
    debug_server_send_line(out.c_str());
}

void cmd_call_focus_stats(int id, const char*)
{
    const u64 total = s_call_focus_seq;
    const u64 available = std::min<u64>(total, kCallFocusEntries);
    // newest_seq is 0 both for an empty trace and for one holding a single record; total tells
    // them apart.
    debug_server_send_fmt("{\"id\":%d,\"ok\":true,\"total\":%llu,\"capacity\":%u,\"oldest_seq\":%llu,\"newest_seq\":%llu}", id,
                          static_cast<ull>(total), kCallFocusEntries, static_cast<ull>(total - available),
                          static_cast<ull>(total ? total - 1 : 0));
}

void cmd_call_focus_reset(int id, const char*)
{
    s_call_focus_seq = 0;
    if (s_call_focus)
        std::memset(s_call_focus, 0, kCallFocusEntries * sizeof(CallFocusEntry));
    debug_reply_ok(id);
}

} // namespace dbgcmd
