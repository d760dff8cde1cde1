/*
 * Notes each watched call in a ring of single crossings and sums the calls per host frame into a
 * second ring. A frame's totals build up in the s_xf_ variables and are closed late: the first
 * watched call of another frame pushes them, as nothing here runs at a frame's end. The watch list
 * and the trip thresholds settle on first use, from the environment unless the API has set them.
 * The JSON report pushes the open frame too, so asking for it changes the summary ring. The site
 * counters close their frames in the same late way, each with its own history.
 */
#include "runtime/core/exec_probes.h"

#include <pthread.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/diag/fatal/fatal.h"
#include "runtime/platform/host_env.h"

DiagRing<XprobeSummary, kXsumEntries> g_xsum;
DiagRing<XprobeDetail, kXdetEntries> g_xdet;
i32 g_xprobe_frame_trip = 0;
i32 g_xprobe_stk_kb = 0;
i32 g_xprobe_warmup = 0;
u32 g_callret_lo = 0;
u32 g_callret_hi = 0;
SiteCounter g_site_interp = {{}, 0, 0xFFFFFFFF, 0};
SiteCounter g_site_dd954 = {{}, 0, 0xFFFFFFFF, 0};
SiteCounter g_site_dd264 = {{}, 0, 0xFFFFFFFF, 0};

namespace {

// Frame numbers are 32 bits wide and kept in 64, so -1 can never equal a real frame.
constexpr i64 kNoFrame = -1;

u32 s_xprobe_watch[kXprobeWatchMax];
u32 s_xprobe_watch_n = 0;
bool s_watch_settled = false;  // read from the environment, or set through the API
bool s_tuning_read = false;

i64 s_xf_frame = kNoFrame;
u64 s_xf_cyc_start = 0;
u32 s_xf_crossings = 0;
u32 s_xf_a954 = 0;
i32 s_xf_depth_max = 0;
u32 s_xf_stk_max_kb = 0;
i64 s_xf_first_depth_frame = kNoFrame;
u64 s_xf_first_depth_cycle = 0;
u64 s_xf_first_detail = 0;  // sequence number of the open frame's first detail entry
bool s_xf_has_detail = false;
u32 s_xprobe_tripped = 0;
u32 s_trip_frame = 0;

// The base of 0 lets strtoul take hexadecimal, octal and decimal, so "0x8001A954, 4096" gives two
// entries. Null or empty text gives an empty list, which counts as settled too.
void parse_watch(const char* text)
{
    s_xprobe_watch_n = 0;
    const char* p = text;
    while (p != nullptr && s_xprobe_watch_n < kXprobeWatchMax) {
        while (*p == ' ' || *p == '\t' || *p == ',' || *p == ';')
            ++p;
        char* end = nullptr;
        const unsigned long v = std::strtoul(p, &end, 0);
        // Nothing was converted: this is the end of the text or the first word that is no number,
        // and the rest is ignored.
        if (end == p)
            break;
        // Stored masked, because watched() masks its target as well; an address then matches
        // whichever segment it is called through.
        s_xprobe_watch[s_xprobe_watch_n++] = static_cast<u32>(v) & kPhysMask;
        p = end;
    }
    s_watch_settled = true;
}

void settle_watch()
{
    if (!s_watch_settled) {
        const char* text = host_env_text("PSX_XPROBE_WATCH");
        parse_watch(text != nullptr ? text : "");
    }
}

// Base 10 only, so "0x10" reads as 0 and leaves that threshold off. A variable that is unset or
// empty leaves the present value alone.
void read_tuning()
{
    if (s_tuning_read)
        return;
    s_tuning_read = true;
    auto number = [](const char* name, i32* out) {
        const char* v = host_env_text(name);
        if (v != nullptr && *v != '\0')
            *out = static_cast<i32>(std::strtol(v, nullptr, 10));
    };
    number("PSX_XPROBE_FRAME_TRIP", &g_xprobe_frame_trip);
    number("PSX_XPROBE_STK_KB", &g_xprobe_stk_kb);
    number("PSX_XPROBE_WARMUP", &g_xprobe_warmup);
}

bool watched(u32 target)
{
    const u32 p = target & kPhysMask;
    for (u32 i = 0; i < s_xprobe_watch_n; ++i)
        if (s_xprobe_watch[i] == p)
            return true;
    return false;
}

// Host stack in use on this thread, in KiB.
u32 stack_in_use_kb()
{
    // The top of this thread's stack, looked up once per thread. If the lookup fails it stays 0,
    // the function returns 0 and the next call tries again.
    thread_local uintptr_t base = 0;
    if (base == 0) {
        pthread_attr_t attr;
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            if (pthread_attr_getstack(&attr, &addr, &size) == 0)
                base = reinterpret_cast<uintptr_t>(addr) + size;
            pthread_attr_destroy(&attr);
        }
    }
    // The address of a local stands for the present stack pointer. The stack grows downwards, so
    // the distance from the top is what is in use: 5000 bytes give 4 KiB, rounded down.
    volatile char here = 0;
    const uintptr_t at = reinterpret_cast<uintptr_t>(&here);
    return base > at ? static_cast<u32>((base - at) >> 10) : 0;
}

// Does not close the frame. After a report the same frame may be pushed again with higher counts,
// and its cycles run up to the moment of each push.
void push_summary()
{
    g_xsum.append(XprobeSummary{static_cast<u32>(s_xf_frame), s_xf_crossings, s_xf_a954, s_xf_depth_max,
                                s_xf_stk_max_kb, psx_get_cycle_count() - s_xf_cyc_start});
}

bool is_a954(u32 target)
{
    return (target & kPhysMask) == (kXprobeA954 & kPhysMask);
}

// Appends to a bounded buffer; never writes past it, always terminated.
struct Out {
    char* buf;
    size_t size;
    size_t len = 0;
    size_t room() const { return size > len ? size - len : 0; }
    void add(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        if (room() <= 1)
            return;
        va_list ap;
        va_start(ap, fmt);
        const int n = std::vsnprintf(buf + len, room(), fmt, ap);
        va_end(ap);
        // vsnprintf returns the length the whole text would have had. With 10 bytes of room and a
        // text of 25, len grows by 9, the last byte holds the terminator, and later calls add
        // nothing.
        if (n > 0)
            len += static_cast<size_t>(n) < room() ? static_cast<size_t>(n) : room() - 1;
    }
};

const char* watched_op_name(u8 op)
{
    static const char* const kNames[] = {"JAL", "JALR", "JR", "J", "DD", "BR", "RES"};
    return op < 7 ? kNames[op] : "?";
}

// Differs from watched_op_name only for op 6, which prints as "?" here and as "RES" there.
const char* detail_op_name(u8 op)
{
    return op < 6 ? watched_op_name(op) : "?";
}

void add_entry(Out& out, const char* sep, const XprobeDetail& d, const char* op, bool with_irq)
{
    out.add("%s{\"f\":%u,\"cyc\":%llu,\"op\":\"%s\",\"site\":%u,\"src\":\"0x%08X\",\"tgt\":\"0x%08X\",\"ds\":\"0x%08X\","
            "\"sp\":\"0x%08X\",\"ra\":\"0x%08X\",\"d\":%u,\"stk\":%u",
            sep, d.frame, static_cast<unsigned long long>(d.cycle), op, d.site, d.return_pc, d.target, d.value, d.sp,
            d.ra, d.depth, d.stack_kb);
    if (with_irq)
        out.add(",\"ist\":\"0x%X\",\"imk\":\"0x%X\"", d.i_stat, d.i_mask);
    out.add("}");
}

} // namespace

// The order matters: the frame's totals are brought up to date first, then the detail entry is
// appended, and the thresholds are tested last, so the rings already hold the crossing that trips
// them.
void dirty_ram_xprobe_call_note(CPUState* ctx, u32 target, u32 return_pc, u32 phase)
{
    settle_watch();
    if (!watched(target))
        return;
    const u32 frame = static_cast<u32>(s_frame_count);
    const u64 now = psx_get_cycle_count();
    if (s_xf_frame == static_cast<i64>(frame)) {
        ++s_xf_crossings;
        if (is_a954(target))
            ++s_xf_a954;
        if (g_mixed_depth > s_xf_depth_max)
            s_xf_depth_max = g_mixed_depth;
        // Kept for the whole run, not per frame: once set, only the reset for tests clears it.
        if (g_mixed_depth > 0 && s_xf_first_depth_frame == kNoFrame) {
            s_xf_first_depth_frame = frame;
            s_xf_first_depth_cycle = now;
        }
    } else {
        if (s_xf_frame != kNoFrame)
            push_summary();
        s_xf_frame = frame;
        s_xf_cyc_start = now;
        s_xf_crossings = 1;
        s_xf_a954 = is_a954(target) ? 1 : 0;
        s_xf_depth_max = 0;
        s_xf_stk_max_kb = 0;
        s_xf_has_detail = false;
        // The nesting count starts afresh with each newly opened frame, so the detail entry of a
        // frame's first crossing shows depth 0.
        g_mixed_depth = 0;
    }
    const u32 stk = stack_in_use_kb();
    if (stk > s_xf_stk_max_kb)
        s_xf_stk_max_kb = stk;

    if (!s_xf_has_detail) {
        s_xf_has_detail = true;
        // Taken before the append, so this is the number the coming entry will get. The report
        // uses it to find where the frame starts in the detail ring.
        s_xf_first_detail = g_xdet.sequence();
    }
    // Brought into the 16 bits of the entry: -2 becomes 0 and 70000 becomes 65535.
    const i32 depth = g_mixed_depth < 0 ? 0 : g_mixed_depth > 0xFFFF ? 0xFFFF : g_mixed_depth;
    g_xdet.append(XprobeDetail{frame,
                               now,
                               return_pc,
                               target,
                               ctx->gpr[phase == 0 ? kRegA0 : kRegV0],
                               ctx->gpr[kRegSp],
                               ctx->gpr[kRegRa],
                               stk,
                               i_stat,
                               i_mask,
                               static_cast<u16>(depth),
                               kXprobeOpDispatch,
                               static_cast<u8>(kXprobeSiteCallService + phase)});


    read_tuning();
    // After one trip nothing halts again until the probe is armed anew or reset.
    if (s_xprobe_tripped || static_cast<i64>(frame) < g_xprobe_warmup)
        return;
    // Strictly more than the threshold. Both phases of a dispatch count, so with a threshold of
    // 100 fifty complete dispatches pass and the next note trips.
    const bool crossings_over = g_xprobe_frame_trip > 0 && s_xf_crossings > static_cast<u32>(g_xprobe_frame_trip);
    const bool stack_over = g_xprobe_stk_kb > 0 && stk > static_cast<u32>(g_xprobe_stk_kb);
    if (crossings_over || stack_over) {
        // Stored before the halt, so that a report made from then on shows the trip and its frame.
        s_xprobe_tripped = 1;
        s_trip_frame = frame;
        psx_fatal_halt(
            "xprobe: interp<->compiled boundary onset trip (per-frame crossings/host-stack over armed threshold — see "
            "xprobe rings)");
    }
}

// The open frame's counts stay, so a lower threshold can trip at the very next watched call. The
// watch list is left alone too.
void dirty_ram_xprobe_arm(i32 frame_trip, i32 stk_kb, i32 warmup)
{
    s_xprobe_tripped = 0;
    s_tuning_read = true;  // armed here: the environment no longer decides
    g_xprobe_frame_trip = frame_trip;
    g_xprobe_stk_kb = stk_kb;
    g_xprobe_warmup = warmup;
}

// The site counters and the call/return window are not part of this reset.
void dirty_ram_xprobe_reset_for_tests()
{
    g_xsum.clear();
    g_xdet.clear();
    g_xprobe_frame_trip = 0;
    g_xprobe_stk_kb = 0;
    g_xprobe_warmup = 0;
    s_xprobe_watch_n = 0;
    s_watch_settled = false;
    s_tuning_read = false;
    s_xf_frame = kNoFrame;
    s_xf_cyc_start = 0;
    s_xf_crossings = 0;
    s_xf_a954 = 0;
    s_xf_depth_max = 0;
    s_xf_stk_max_kb = 0;
    s_xf_first_depth_frame = kNoFrame;
    s_xf_first_depth_cycle = 0;
    s_xf_first_detail = 0;
    s_xf_has_detail = false;
    s_xprobe_tripped = 0;
    s_trip_frame = 0;
}

// Null clears the list just as empty text does.
void dirty_ram_xprobe_watch_set(const char* text)
{
    parse_watch(text != nullptr ? text : "");
}

int dirty_ram_xprobe_watch_get(int i, u32* out_pc)
{
    settle_watch();
    if (i < 0 || static_cast<u32>(i) >= s_xprobe_watch_n)
        return 0;
    if (out_pc)
        *out_pc = s_xprobe_watch[i];
    return 1;
}

int dirty_ram_xprobe_watch_count()
{
    settle_watch();
    return static_cast<int>(s_xprobe_watch_n);
}

int dirty_ram_xprobe_json(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    // Pushed first so that the summary below includes the frame still running.
    if (s_xf_frame != kNoFrame)
        push_summary();
    Out out{buffer, size};
    // With no nested crossing seen yet, first_depth_frame prints as 4294967295, the -1 cast to 32
    // bits.
    out.add("{\n    \"tripped\": %d, \"trip_frame\": %u, \"mixed_depth_now\": %d,\n    \"first_depth_frame\": %u, "
            "\"first_depth_cycle\": %llu,\n    \"frame_trip\": %d, \"stk_kb_trip\": %d, \"warmup\": %d,\n",
            static_cast<int>(s_xprobe_tripped), s_trip_frame, g_mixed_depth, static_cast<u32>(s_xf_first_depth_frame),
            static_cast<unsigned long long>(s_xf_first_depth_cycle), g_xprobe_frame_trip, g_xprobe_stk_kb,
            g_xprobe_warmup);

    const u64 oldest = g_xdet.oldest();
    out.add("    \"watched\": [");
    const char* sep = "";
    // Goes from the oldest entry on, so a small buffer loses the newest ones. An entry at its
    // widest is shorter than 240 bytes, so none is cut in the middle.
    for (u64 n = oldest; n < g_xdet.sequence() && out.room() > 240; ++n) {
        const XprobeDetail& d = *g_xdet.at(n);
        // Dispatch entries were checked against the list when they were noted and stay in even if
        // it has changed since; other entries are checked against the present list.
        if (d.op != kXprobeOpDispatch && !watched(d.target))
            continue;
        add_entry(out, sep, d, watched_op_name(d.op), false);
        sep = ",";
    }
    out.add("],\n");

    out.add("    \"summary\": [");
    sep = "";
    for (u64 n = g_xsum.oldest(); n < g_xsum.sequence() && out.room() > 160; ++n) {
        const XprobeSummary& s = *g_xsum.at(n);
        out.add("%s{\"f\":%u,\"cr\":%u,\"a954\":%u,\"dmax\":%d,\"stk\":%u,\"cyc\":%llu}", sep, s.frame, s.crossings,
                s.a954, s.max_depth, s.max_stack_kb, static_cast<unsigned long long>(s.cycles));
        sep = ",";
    }
    out.add("],\n");

    // The open frame's entries with the 24 before them, or the last 24.
    u64 first = g_xdet.sequence() > 24 ? g_xdet.sequence() - 24 : 0;
    // With the frame's first entry at 90 and the oldest at 0, the output starts at 66. If the ring
    // has already overwritten the frame's first entries, it starts at the oldest one left.
    if (s_xf_has_detail)
        first = s_xf_first_detail > oldest + 24 ? s_xf_first_detail - 24 : oldest;
    out.add("    \"detail\": [");
    sep = "";
    for (u64 n = first; n < g_xdet.sequence() && out.room() > 240; ++n) {
        const XprobeDetail& d = *g_xdet.at(n);
        add_entry(out, sep, d, detail_op_name(d.op), true);
        sep = ",";
    }
    out.add("]\n  }");
    return static_cast<int>(out.len);
}

// Three calls in frame 7 and then one in frame 9 append the pair 7 and 3, leave no entry for frame
// 8, and start frame 9 at 1.
void site_counter_note(SiteCounter* c)
{
    const u32 frame = static_cast<u32>(s_frame_count);
    if (c->cur_frame == frame) {
        ++c->cur_count;
        return;
    }
    if (c->cur_frame != 0xFFFFFFFF) {
        c->history.append(SiteCounterEntry{c->cur_frame, c->cur_count, psx_get_cycle_count()});
        // The maximum covers closed frames only; the running frame's count joins it when a later
        // frame begins.
        if (c->cur_count > c->max_per_frame)
            c->max_per_frame = c->cur_count;
    }
    c->cur_frame = frame;
    c->cur_count = 1;
}

int dirty_ram_re954_json(char* buffer, size_t size)
{
    if (buffer == nullptr || size == 0)
        return 0;
    buffer[0] = '\0';
    Out out{buffer, size};
    const struct {
        const char* name;
        const SiteCounter* counter;
    } blocks[] = {{"reentry_interp_8001A954", &g_site_interp},
                  {"dispatch_8001A954", &g_site_dd954},
                  {"dispatch_80046264", &g_site_dd264}};
    for (const auto& b : blocks) {
        const SiteCounter& c = *b.counter;
        out.add("  \"%s\": {\"max_per_frame\":%u,\"cur_frame\":%u,\"cur_count\":%u,\"history\":[", b.name,
                c.max_per_frame, c.cur_frame, c.cur_count);
        const char* sep = "";
        for (u64 n = c.history.oldest(); n < c.history.sequence() && out.room() > 96; ++n) {
            const SiteCounterEntry& e = *c.history.at(n);
            out.add("%s{\"f\":%u,\"n\":%u,\"cyc\":%llu}", sep, e.frame, e.count,
                    static_cast<unsigned long long>(e.cycle));
            sep = ",";
        }
        // Every block ends with a comma, the last one too, so the caller has to put another member
        // after them.
        out.add("]},\n");
    }
    return static_cast<int>(out.len);
}

int callret_armed()
{
    // The upper bound is exclusive, so equal bounds, such as the initial 0 and 0, mean the watch
    // is off.
    return g_callret_lo < g_callret_hi ? 1 : 0;
}
