// Widened view cones and view angles. Some of the game's visibility tests are view-cone
// tests in the 3D world (an SLT or SLTI of a fixed-point cosine against a threshold), and
// some code loads a fixed view angle with an ADDI/ADDIU to decide how much terrain to draw.
// At configured sites the engine re-tests the object against a cone widened horizontally
// by the cull margin (with a guard band, hysteresis per object and limits on the game's
// object queues, so widening never starves the game's own objects), and replaces the
// loaded angle by the wider one.
#include <algorithm>

#include "runtime/machine/cpu_state.h"
#include "runtime/widescreen/ws_aspect_cone_math.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/widescreen/ws_engine_state.h"
#include "runtime/widescreen/ws_site_table.h"

void ws_aspect_cone_fill_debug(WsDebug* out);

namespace {

constexpr int kSiteCapacity = 64;
constexpr int kQueues = 3;
constexpr u32 kStateEntries = 512;
constexpr u32 kStateProbes = 8;
// An object not seen at a site for longer is forgotten.
constexpr u32 kStateForgetFrames = 120;

struct Counters {
    u64 calls, identity_43, vanilla_keep, visible_keep, guard_keep, hysteresis_keep, outside_reject, queue_reject;
};

struct WsConeSite {
    u32 pc;
    u32 word;
    u32 cosine_threshold;
    u8 object_reg, x_reg, z_reg, y_reg;
    u8 queue_guard;
    Counters counters;
};

struct ConeState {
    u32 pc;
    u32 obj;
    u32 frame;
    u8 kept;
};

WsSiteTable<WsConeSite, kSiteCapacity> ws_aspect_cone_sites;

u32 ws_aspect_cone_forward_addr = 0;
u32 ws_aspect_cone_object_type_offset = 0;
int ws_aspect_cone_hysteresis_pixels = 0;
u32 ws_aspect_cone_queue_reserve = 0;
u32 ws_aspect_cone_queue_count_addrs[kQueues] = {};
u32 ws_aspect_cone_queue_capacities[kQueues] = {};
u32 ws_aspect_cone_queue_type_masks[kQueues] = {};

ConeState ws_aspect_cone_state[kStateEntries];
Counters s_cone_totals = {};
u32 ws_aspect_cone_queue_highwater[kQueues] = {};
int ws_aspect_cone_wide_latched = 0;

WsSiteTable<WsWordSite, kSiteCapacity> ws_angle_sites;
u64 ws_angle_calls = 0;
u64 ws_angle_43_identity = 0;
i32 ws_angle_max_vanilla = 0;
i32 ws_angle_max_widened = 0;

// Counts on the site and in the totals.
void count(WsConeSite& site, u64 Counters::*which)
{
    ++(site.counters.*which);
    ++(s_cone_totals.*which);
}

void clear_state()
{
    std::fill(std::begin(ws_aspect_cone_state), std::end(ws_aspect_cone_state), ConeState{});
}

// The per-object record of this (site, object): the existing one, else a free or forgotten
// entry among the probes, else the least recently seen probe. A new record starts not kept.
ConeState& state_for(u32 pc, u32 obj)
{
    const u32 now = ws_now();
    const u32 hash = (obj >> 2) * 0x9E3779B1u ^ (pc >> 2) * 0x85EBCA77u;
    // Looking for the object's own record among all probes first keeps its hysteresis even
    // when an earlier probe has been freed since the record was made.
    for (u32 k = 0; k < kStateProbes; ++k) {
        ConeState& e = ws_aspect_cone_state[(hash + k) & (kStateEntries - 1)];
        if (e.pc == pc && e.obj == obj) {
            e.frame = now;
            return e;
        }
    }
    ConeState* oldest = nullptr;
    for (u32 k = 0; k < kStateProbes; ++k) {
        ConeState& e = ws_aspect_cone_state[(hash + k) & (kStateEntries - 1)];
        if (e.obj == 0 || now - e.frame > kStateForgetFrames) {
            e = ConeState{pc, obj, now, 0};
            return e;
        }
        if (!oldest || e.frame < oldest->frame)
            oldest = &e;
    }
    *oldest = ConeState{pc, obj, now, 0};
    return *oldest;
}

// The object's queue is full up to the reserve the game keeps for its own objects.
bool queue_full(u32 obj)
{
    const u32 type = ws_peek_byte(obj + ws_aspect_cone_object_type_offset);
    if (type >= 32)
        return false;
    for (int q = 0; q < kQueues; ++q) {
        if ((ws_aspect_cone_queue_type_masks[q] >> type & 1) == 0)
            continue;
        const u32 capacity = ws_aspect_cone_queue_capacities[q];
        if (capacity == 0 || ws_aspect_cone_queue_count_addrs[q] == 0)
            return false;
        const u32 n = ws_peek_half(ws_aspect_cone_queue_count_addrs[q]);
        return ws_aspect_cone_queue_reserve >= capacity || n >= capacity - ws_aspect_cone_queue_reserve;
    }
    return false;
}

int cone_decision(WsConeSite& site, int vanilla, u32 obj, int x, int z, int y)
{
    count(site, &Counters::calls);
    const int m = psx_ws_x_margin();
    if (m <= 0) {
        count(site, &Counters::identity_43);
        if (ws_aspect_cone_wide_latched) {
            // Widening stopped: objects start fresh when it returns.
            clear_state();
            ws_aspect_cone_wide_latched = 0;
        }
        return vanilla;
    }
    ws_aspect_cone_wide_latched = 1;
    for (int q = 0; q < kQueues; ++q)
        if (ws_aspect_cone_queue_count_addrs[q] != 0)
            ws_aspect_cone_queue_highwater[q] =
                std::max<u32>(ws_aspect_cone_queue_highwater[q], ws_peek_half(ws_aspect_cone_queue_count_addrs[q]));

    ConeState& state = state_for(site.pc, obj);
    if (vanilla == 0) {
        count(site, &Counters::vanilla_keep);
        state.kept = 1;
        return 0;
    }

    const int fx = i16(ws_peek_half(ws_aspect_cone_forward_addr));
    const int fz = i16(ws_peek_half(ws_aspect_cone_forward_addr + 2));
    const int fy = i16(ws_peek_half(ws_aspect_cone_forward_addr + 4));
    const int threshold = int(site.cosine_threshold);
    auto inside = [&](int margin) { return psx_ws_aspect_cone_contains(x, z, y, fx, fz, fy, threshold, margin) != 0; };

    if (inside(std::max(m - g_ws.cull_guard_pixels, 0))) {
        count(site, &Counters::visible_keep);
        state.kept = 1;
        return 0;
    }
    // Between the guard-reduced cone and the full widened one lies the guard band; an
    // object kept last time stays kept a little further out (hysteresis).
    const bool outer = inside(m);
    if (!outer && (!state.kept || !inside(m + ws_aspect_cone_hysteresis_pixels))) {
        count(site, &Counters::outside_reject);
        state.kept = 0;
        return 1;
    }
    if (site.queue_guard && (obj == 0 || queue_full(obj))) {
        count(site, &Counters::queue_reject);
        state.kept = 0;
        return 1;
    }
    state.kept = 1;
    count(site, outer ? &Counters::guard_keep : &Counters::hysteresis_keep);
    return 0;
}

i32 widen_and_note(i32 angle, int margin)
{
    const i32 w = psx_ws_widen_angle_q12(angle, margin);
    ws_angle_max_vanilla = std::max(ws_angle_max_vanilla, angle);
    ws_angle_max_widened = std::max(ws_angle_max_widened, w);
    return w;
}

// The angle to use for a loaded angle: the widened one while the margin is positive.
i32 angle_to_use(i32 angle)
{
    ++ws_angle_calls;
    const int m = psx_ws_x_margin();
    if (m <= 0) {
        ++ws_angle_43_identity;
        return angle;
    }
    return widen_and_note(angle, m);
}

} // namespace

// ---- Configuration ----

void gpu_ws_set_aspect_cone(const i32* pcs, const i32* words, const i32* cosine_thresholds, const i32* object_regs,
                            const i32* x_regs, const i32* z_regs, const i32* y_regs, const i32* queue_guard, int count,
                            u32 forward_addr, int object_type_offset, int hysteresis_pixels, int queue_reserve,
                            const i32* queue_count_addrs, const i32* queue_capacities, const i32* queue_type_masks)
{
    auto reg = [](const i32* regs, int i) { return u8(regs ? regs[i] & 31 : 0); };
    ws_aspect_cone_sites.assign(pcs && words ? count : 0, [&](int i) {
        WsConeSite s{};
        s.pc = u32(pcs[i]);
        s.word = u32(words[i]);
        s.cosine_threshold = cosine_thresholds ? u32(cosine_thresholds[i]) : 0;
        s.object_reg = reg(object_regs, i);
        s.x_reg = reg(x_regs, i);
        s.z_reg = reg(z_regs, i);
        s.y_reg = reg(y_regs, i);
        s.queue_guard = queue_guard ? u8(queue_guard[i] != 0) : 1;
        return s;
    });
    ws_aspect_cone_forward_addr = forward_addr;
    ws_aspect_cone_object_type_offset = u32(std::clamp(object_type_offset, 0, 65535));
    ws_aspect_cone_hysteresis_pixels = std::clamp(hysteresis_pixels, 0, 256);
    ws_aspect_cone_queue_reserve = u32(std::clamp(queue_reserve, 0, 256));
    for (int q = 0; q < kQueues; ++q) {
        ws_aspect_cone_queue_count_addrs[q] = queue_count_addrs ? u32(queue_count_addrs[q]) : 0;
        ws_aspect_cone_queue_capacities[q] = queue_capacities ? u32(queue_capacities[q]) : 0;
        ws_aspect_cone_queue_type_masks[q] = queue_type_masks ? u32(queue_type_masks[q]) : 0;
        ws_aspect_cone_queue_highwater[q] = 0;
    }
    clear_state();
    s_cone_totals = Counters{};
    ws_aspect_cone_wide_latched = 0;
}

void gpu_ws_set_angle_sites(const u32* pcs, const u32* words, int count)
{
    ws_angle_sites.assign(pcs && words ? count : 0, [&](int i) { return WsWordSite{pcs[i], words[i]}; });
    ws_angle_calls = ws_angle_43_identity = 0;
    ws_angle_max_vanilla = ws_angle_max_widened = 0;
}

// ---- Site hooks ----

int psx_ws_aspect_cone_site(CPUState* ctx, u32 pc, u32 word, u32 vanilla, int* out)
{
    WsConeSite* site =
        ws_aspect_cone_sites.find(pc, [word](const WsConeSite& s) { return word == 0 || s.word == word; });
    if (!site)
        return 0;
    if (out) {
        const u32* r = ctx->gpr;
        *out = cone_decision(*site, int(vanilla), r[site->object_reg], i16(r[site->x_reg]), i16(r[site->z_reg]),
                             i16(r[site->y_reg]));
    }
    return 1;
}

int psx_ws_aspect_cone_result(u32 pc, int vanilla, u32 obj, int x, int z, int y)
{
    WsConeSite* site = ws_aspect_cone_sites.find(pc);
    return site ? cone_decision(*site, vanilla, obj, x, z, y) : vanilla;
}

int gpu_ws_get_aspect_cone_site_debug(u32 pc, WsAspectConeSiteDebug* out)
{
    const WsConeSite* site = out ? ws_aspect_cone_sites.find(pc) : nullptr;
    if (!site)
        return 0;
    const Counters& c = site->counters;
    *out = WsAspectConeSiteDebug{site->pc | 0x80000000u, c.calls,      c.identity_43,     c.vanilla_keep,
                                 c.visible_keep,         c.guard_keep, c.hysteresis_keep, c.outside_reject,
                                 c.queue_reject};
    return 1;
}

int psx_ws_angle_site(u32 pc, u32 word, u32* out)
{
    if (!ws_angle_sites.find(pc, [word](const WsWordSite& s) { return s.word == word; }))
        return 0;
    if (out)
        *out = u32(angle_to_use(i16(word & 0xFFFF)));
    return 1;
}

u32 psx_ws_angle_widen(u32 angle)
{
    return u32(angle_to_use(i32(angle)));
}

void ws_aspect_cone_fill_debug(WsDebug* out)
{
    const Counters& c = s_cone_totals;
    out->aspect_cone = {c.calls,      c.identity_43,     c.vanilla_keep,   c.visible_keep,
                        c.guard_keep, c.hysteresis_keep, c.outside_reject, c.queue_reject,
                        {ws_aspect_cone_queue_highwater[0], ws_aspect_cone_queue_highwater[1],
                         ws_aspect_cone_queue_highwater[2]}};
    out->terrain_angle = {ws_angle_calls, ws_angle_43_identity, ws_angle_max_vanilla, ws_angle_max_widened};
}
