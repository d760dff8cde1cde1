/*
 * Counting a frame marks a capture as due, and the poll call, which has the CPU context, then
 * takes the snapshot or carries out a pending load. Machine data sits in the ring under its frame
 * number, while two parallel arrays, oldest first, hold the ticks and thumbnails that the browser
 * shows. Browsing just moves a selection and records a load request, so the machine is not touched
 * until the next poll. Settings are resolved once, environment variables before stored
 * preferences, and configure has to succeed before anything is captured.
 */
#include "runtime/state/psx_rewind.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/core/traps.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/gpu/mdec.h"
#include "runtime/host_input/host_osd.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/psx_rewind_state.h"
#include "runtime/state/rbe_snap_ring.h"
#include "runtime/state/state_services.h"

namespace {

// Stands for "nothing captured yet", which makes the first counted frame due at once whatever the
// interval.
constexpr uint32_t kNoCapture = 0xFFFFFFFFu;

// -1 means not resolved yet; the setters test for it to decide whether a new value takes effect
// now or is just remembered.
int s_enabled = -1;
int s_enabled_pref = -1;
uint32_t s_interval = 15;
int s_interval_pref = -1;
uint32_t s_fmv_interval = 4;
uint32_t s_depth = 50;
int s_depth_pref = -1;
uint32_t s_bios = 0, s_entry = 0;
// The ring and both arrays are allocated together in configure and freed together in release_all.
// Entries 0..s_count-1 are in use, in rising tick order, and index i means the same snapshot in
// both arrays.
RbeSnapRing* s_ring = nullptr;
uint32_t* s_ticks = nullptr;
RewindThumb* s_thumbs = nullptr;
int s_count = 0, s_sel = 0;
int s_configured = 0;
uint32_t s_frame = 0;
uint32_t s_last_capture_frame = kNoCapture;
// Stays set when a capture attempt gives up, so the next poll tries again.
int s_capture_due = 0;
int s_open = 0;
int s_load_pending = 0;
uint32_t s_load_tick = 0;
// 1 slides the panel in, -1 slides it out, 0 is at rest. A zero s_anim_t0 lets the next present
// tick supply the start time.
int s_anim_dir = 0;
uint32_t s_anim_t0 = 0;
float s_slide = 0;
int s_panel_dirty = 1;
int s_left_was = 0, s_right_was = 0, s_acc_was = 0, s_can_was = 0;
int s_rep_dir = 0;
uint32_t s_rep_next = 0;

const char* env_text(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
}

// A decimal setting; out of 0..most (negatives included) it is most, 0 becomes 1.
uint32_t env_frames(const char* text, long most)
{
    const long v = std::strtol(text, nullptr, 10);
    if (v < 0 || v > most)
        return uint32_t(most);
    return v == 0 ? 1u : uint32_t(v);
}

// Does its work once, until the test reset. For the on switch, a set variable wins over the
// preference, and any text not starting with '0' turns rewind on; with neither given it is off.
void resolve()
{
    if (s_enabled != -1)
        return;
    if (const char* v = env_text("PSX_REWIND"))
        s_enabled = v[0] != '0' ? 1 : 0;
    else
        s_enabled = s_enabled_pref == 1 ? 1 : 0;
    if (const char* v = env_text("PSX_REWIND_INTERVAL"))
        s_interval = psx_rewind_snap_interval(env_frames(v, 60));
    else
        s_interval = psx_rewind_snap_interval(s_interval_pref > 0 ? uint32_t(s_interval_pref) : 15u);
    s_fmv_interval = 4;
    if (const char* v = env_text("PSX_REWIND_FMV_INTERVAL"))
        s_fmv_interval = env_frames(v, 16);
    if (const char* v = env_text("PSX_REWIND_DEPTH")) {
        long d = std::strtol(v, nullptr, 10);
        // The range limit comes first, then the snap to a step: 120 snaps to 100, while 1 is
        // raised to 4 and then snaps to 50. A negative value gives 200.
        d = d < 0 ? 200 : d < 4 ? 4 : d > 200 ? 200 : d;
        s_depth = psx_rewind_snap_depth(uint32_t(d));
    } else {
        s_depth = psx_rewind_snap_depth(s_depth_pref > 0 ? uint32_t(s_depth_pref) : 50u);
    }
}

// Guards the frame, poll and toggle calls; resolving here lets them be called before configure.
bool live()
{
    resolve();
    return s_enabled == 1 && s_configured && s_ring;
}

// Pointers are nulled after freeing, so a repeated call cannot free the arrays twice. The resolved
// settings survive, which lets configure build again straight afterwards.
void release_all()
{
    rbe_snap_ring_destroy(s_ring);
    std::free(s_thumbs);
    std::free(s_ticks);
    s_ring = nullptr;
    s_thumbs = nullptr;
    s_ticks = nullptr;
    s_count = 0;
    s_configured = 0;
    s_open = 0;
    s_slide = 0;
    s_anim_dir = 0;
    s_load_pending = 0;
    s_capture_due = 0;
}

// Starts the slide-out only; the panel is still presented until s_slide reaches zero.
void close_browser()
{
    s_open = 0;
    s_anim_dir = -1;
    s_anim_t0 = 0;
}

void step(int delta)
{
    if (s_count <= 0)
        return;
    // The selection stops at either end instead of wrapping round.
    int sel = s_sel + delta;
    s_sel = sel < 0 ? 0 : sel > s_count - 1 ? s_count - 1 : sel;
    s_panel_dirty = 1;
}

bool request_selected_load()
{
    if (s_count <= 0)
        return false;
    // The tick is kept rather than the index, because the ring looks snapshots up by tick.
    s_load_tick = s_ticks[s_sel];
    s_load_pending = 1;
    close_browser();
    return true;
}

bool capture_pc_ok(uint32_t pc)
{
    return state_resume_pc_valid(pc);
}

void fill_thumb(RewindThumb& t)
{
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    const int w = info.width > 0 ? info.width : 320;
    const int h = info.height > 0 ? info.height : 240;
    // Nearest-pixel scaling to 128 x 96: at 320 x 240, x = 127 reads column 317 and y = 95 reads
    // row 237. Alpha is forced to opaque, except that a disabled display gives zero pixels.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 128; ++x)
            t.pixels[y * 128 + x] =
                info.disabled ? 0u : (gpu_display_pixel_argb(&info, (x * w) >> 7, (y * h) / 96) | 0xFF000000u);
}

// Each early return leaves s_capture_due set, so an unsuitable moment delays the snapshot instead
// of losing it.
void capture(CPUState* ctx, uint32_t resume_pc)
{
    if (!ctx || !s_ring)
        return;
    const uint32_t tick = s_frame;
    // Listed in order of preference: the first address that passes the check becomes the point
    // where a restored machine continues.
    const uint32_t candidates[] = {
        psx_irq_resume_context_snapshot_site() != 0 ? psx_irq_resume_context_snapshot_pc() : 0u,
        resume_pc,
        ctx->pc,
        psx_compiled_irq_resume_pc(),
        psx_last_irq_check_pc(),
        g_machine_hooks.resume_pc_fallback(),
        ctx->gpr[kRegRa],
    };
    uint32_t pc = 0;
    for (uint32_t c : candidates)
        if (capture_pc_ok(c)) {
            pc = c;
            break;
        }
    if (pc == 0) {
        psx_irq_resume_context_snapshot_safe_at(0);
        return;
    }
    if (!psx_irq_resume_context_snapshot_safe_at(pc) || !psx_is_dispatchable(pc))
        return;
    // The resume address goes into a copy, so the running context keeps its own pc.
    CPUState copy = *ctx;
    copy.pc = pc;
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!boot_state_save_buffer_raw(&copy, s_bios, s_entry, &data, &size) || !data || size == 0) {
        std::free(data);
        return;
    }
    if (!rbe_snap_ring_store(s_ring, tick, data, size))
        return;
    int index = -1;
    // A tick that is already listed keeps its place, and its thumbnail is refreshed without
    // growing the list.
    for (int i = 0; i < s_count; ++i)
        if (s_ticks[i] == tick)
            index = i;
    if (index < 0) {
        if (s_count < int(s_depth)) {
            index = s_count++;
        } else {
            // A full list drops its oldest entry: with a depth of 50, entries 1..49 move to 0..48
            // and the new one takes index 49. Both arrays must shift alike to stay paired.
            std::memmove(s_ticks, s_ticks + 1, sizeof(uint32_t) * (s_depth - 1));
            std::memmove(s_thumbs, s_thumbs + 1, sizeof(RewindThumb) * (s_depth - 1));
            index = int(s_depth) - 1;
        }
        s_sel = index;
    }
    s_ticks[index] = tick;
    s_thumbs[index].tick = tick;
    fill_thumb(s_thumbs[index]);
    s_panel_dirty = 1;
    s_last_capture_frame = s_frame;
    s_capture_due = 0;
}

// The request is cleared first, so a load that fails is not repeated on every poll. On success the
// last call leaves for the guest code, so all bookkeeping has to be finished before it.
void restore(CPUState* ctx)
{
    s_load_pending = 0;
    const uint32_t tick = s_load_tick;
    s_open = 0;
    s_anim_dir = -1;
    if (!ctx)
        return;
    if (!psx_hle_scheduler_enabled()) {
        std::fprintf(stderr, "durezavor: rewind load needs HLE scheduler\n");
        std::fflush(stderr);
        return;
    }
    size_t size = 0;
    const void* data = rbe_snap_ring_peek(s_ring, tick, &size);
    if (!data || !boot_state_load_buffer_resumable(data, size, s_bios, s_entry, ctx))
        return;
    const uint32_t pc = ctx->pc;
    if (!state_resume_pc_valid(pc))
        return;
    // Snapshots after the restored frame belong to a run that is now abandoned, so they leave the
    // ring and both arrays. With ticks 15, 30, 45 and 60, loading 30 keeps 15 and 30, packed to
    // the front in order.
    rbe_snap_ring_drop_after(s_ring, tick);
    int kept = 0;
    for (int i = 0; i < s_count; ++i) {
        if (s_ticks[i] > tick)
            continue;
        if (kept != i) {
            s_ticks[kept] = s_ticks[i];
            std::memcpy(&s_thumbs[kept], &s_thumbs[i], sizeof(RewindThumb));
        }
        ++kept;
    }
    s_count = kept;
    if (s_sel >= s_count)
        s_sel = s_count > 0 ? s_count - 1 : 0;
    // Counting goes on from the restored frame, and the snapshot just loaded counts as the last
    // capture: after loading 30 at interval 15, the next one is due at 45.
    s_frame = tick;
    s_last_capture_frame = tick;
    s_panel_dirty = 1;
    // Timing, interrupts and the disc are brought into line with the loaded state before the guest
    // runs again.
    psx_cycles_resync_after_restore(ctx);
    interrupts_resync_after_restore();
    cdrom_accelerate_after_savestate();
    g_state_frontend.psx_frontend_on_savestate_loaded();
    host_osd_push("Rewind loaded", 1200);
    psx_scheduler_resume_at(pc);
}

} // namespace

// Picks the nearest step. The comparison is strict, so a tie keeps the smaller one: 6 lies 2 from
// both 4 and 8 and gives 4. Zero gives 1.
uint32_t psx_rewind_snap_interval(uint32_t frames)
{
    static const uint32_t kSteps[] = {1, 4, 8, 12, 15};
    if (frames >= 15)
        return 15;
    uint32_t best = kSteps[0];
    for (uint32_t s : kSteps) {
        const uint32_t d = s > frames ? s - frames : frames - s;
        const uint32_t bd = best > frames ? best - frames : frames - best;
        if (d < bd)
            best = s;
    }
    return best;
}

// Nearest step again, with ties going down: 75 gives 50, 76 gives 100.
uint32_t psx_rewind_snap_depth(uint32_t snapshots)
{
    static const uint32_t kSteps[] = {50, 100, 150, 200};
    if (snapshots <= 50)
        return 50;
    if (snapshots >= 200)
        return 200;
    uint32_t best = kSteps[0];
    for (uint32_t s : kSteps) {
        const uint32_t d = s > snapshots ? s - snapshots : snapshots - s;
        const uint32_t bd = best > snapshots ? best - snapshots : snapshots - best;
        if (d < bd)
            best = s;
    }
    return best;
}

// The preference is always stored, but it changes a resolved state only when PSX_REWIND is not
// set.
void psx_rewind_set_enabled(int on)
{
    s_enabled_pref = on ? 1 : 0;
    if (!env_text("PSX_REWIND") && s_enabled != -1)
        s_enabled = s_enabled_pref;
}

// Once resolved, the new spacing applies from the next counted frame, even over a value taken from
// the environment.
void psx_rewind_set_interval(unsigned frames)
{
    const uint32_t v = psx_rewind_snap_interval(frames);
    s_interval_pref = int(v);
    if (s_enabled != -1)
        s_interval = v;
}

void psx_rewind_set_depth(unsigned snapshots)
{
    const uint32_t v = psx_rewind_snap_depth(snapshots);
    s_depth_pref = int(v);
    if (s_enabled != -1)
        s_depth = v;
}

// Starts with an empty history, dropping snapshots from an earlier setup. The checksum and entry
// address are kept because each save and load passes them along. When rewind is off, nothing is
// allocated.
void psx_rewind_configure(uint32_t bios_checksum, uint32_t entry_pc)
{
    resolve();
    if (s_enabled != 1)
        return;
    release_all();
    s_bios = bios_checksum;
    s_entry = entry_pc;
    s_ring = rbe_snap_ring_create(s_depth);
    s_thumbs = static_cast<RewindThumb*>(std::calloc(s_depth, sizeof(RewindThumb)));
    s_ticks = static_cast<uint32_t*>(std::calloc(s_depth, sizeof(uint32_t)));
    if (s_ring && s_thumbs && s_ticks) {
        s_configured = 1;
        s_frame = 0;
        s_last_capture_frame = kNoCapture;
        s_count = 0;
        s_sel = 0;
        // The time shown is the normal spacing times the depth at 60 frames a second: 15 * 50 / 60
        // is 12.5 seconds.
        std::fprintf(stderr, "durezavor: rewind on (interval=%u fmv=%u depth=%u ~%.1fs) \xE2\x80\x94 F8 / View / L3\n",
                     s_interval, s_fmv_interval, s_depth, double(s_interval) * s_depth / 60.0);
        std::fflush(stderr);
        return;
    }
    // Frees whichever allocations did succeed, then switches rewind off so the other calls treat
    // it as disabled.
    release_all();
    std::fprintf(stderr, "durezavor: rewind alloc failed \xE2\x80\x94 disabled\n");
    std::fflush(stderr);
    s_enabled = 0;
}

void psx_rewind_shutdown()
{
    release_all();
}

int psx_rewind_enabled()
{
    return live() ? 1 : 0;
}

// The counter stands still while the browser is open or the machine is shared, so browsing never
// makes a capture due.
void psx_rewind_note_frame()
{
    if (!live() || s_open || g_state_frontend.machine_shared())
        return;
    ++s_frame;
    uint32_t step_frames = s_interval;
    // Movies may shorten the spacing but never lengthen it: an interval of 1 stays 1 even though
    // the movie value is 4.
    if (gpu_display_is_depth24() || mdec_recently_active(8) || cdrom_xa_stream_active())
        step_frames = s_fmv_interval < s_interval ? s_fmv_interval : s_interval;
    if (s_last_capture_frame == kNoCapture || s_frame - s_last_capture_frame >= step_frames)
        s_capture_due = 1;
}

void psx_rewind_poll(CPUState* ctx, uint32_t resume_pc)
{
    if (!live())
        return;
    // A load goes before a due capture, which could otherwise push the chosen snapshot out of a
    // full list.
    if (s_load_pending)
        restore(ctx);
    else if (s_capture_due && !s_open && !g_state_frontend.machine_shared())
        capture(ctx, resume_pc);
}

int psx_rewind_toggle()
{
    if (!live()) {
        host_osd_push("Rewind is off \xE2\x80\x94 enable it in Settings", 1800);
        return 0;
    }
    if (g_state_frontend.machine_shared()) {
        host_osd_push("Rewind off during netplay", 1500);
        return 0;
    }
    if (s_open) {
        close_browser();
        return 1;
    }
    s_open = 1;
    s_anim_dir = 1;
    s_anim_t0 = 0;
    // Buttons count as already held on opening, so one that is still down must be released before
    // it acts in the browser.
    s_left_was = s_right_was = s_acc_was = s_can_was = 1;
    s_rep_dir = 0;
    if (s_count > 0) {
        s_sel = s_count - 1;
        host_osd_push("Rewind", 1200);
    } else {
        host_osd_push("Rewind (no snaps yet)", 1200);
    }
    s_panel_dirty = 1;
    return 1;
}

int psx_rewind_cancel()
{
    if (!s_open)
        return 0;
    close_browser();
    return 1;
}

int psx_rewind_accept()
{
    return s_open && request_selected_load() ? 1 : 0;
}

// Returns the number of snapshots, not the new position; zero means closed or empty.
int psx_rewind_move(int delta)
{
    if (!s_open)
        return 0;
    step(delta);
    return s_count;
}

// Takes button levels and finds the presses itself. When several arrive together, cancel wins over
// accept, accept over left, and left over right.
void psx_rewind_nav_held(int left, int right, int accept, int cancel, uint32_t now)
{
    if (!s_open)
        return;
    const bool left_edge = left && !s_left_was;
    const bool right_edge = right && !s_right_was;
    const bool cancel_edge = cancel && !s_can_was;
    const bool accept_edge = accept && !s_acc_was;
    // Stored ahead of the early returns; otherwise a held button would look newly pressed on the
    // next call.
    s_left_was = left;
    s_right_was = right;
    s_acc_was = accept;
    s_can_was = cancel;
    if (cancel_edge) {
        close_browser();
        return;
    }
    if (accept_edge) {
        request_selected_load();
        return;
    }
    if (left_edge) {
        step(-1);
        s_rep_dir = -1;
        // The first repeat waits 280 ms and later ones 70 ms: a press at 1000 steps at once, then
        // at 1280 and 1350 at the earliest.
        s_rep_next = now + 280;
        return;
    }
    if (right_edge) {
        step(+1);
        s_rep_dir = +1;
        s_rep_next = now + 280;
        return;
    }
    if (left) {
        // The signed difference keeps the comparison right when the 32-bit clock wraps. The
        // direction test stops a button held since opening from repeating before it is pressed
        // anew.
        if (s_rep_dir == -1 && int32_t(now - s_rep_next) >= 0) {
            step(-1);
            s_rep_next = now + 70;
        }
    } else if (right) {
        if (s_rep_dir == +1 && int32_t(now - s_rep_next) >= 0) {
            step(+1);
            s_rep_next = now + 70;
        }
    } else {
        s_rep_dir = 0;
    }
}

void psx_rewind_present_tick(uint32_t now)
{
    if (s_anim_dir == 0)
        return;
    if (s_anim_t0 == 0)
        s_anim_t0 = now == 0 ? 1 : now;
    float p = float(now - s_anim_t0) / 180.0f;
    p = p > 1.0f ? 1.0f : p < 0.0f ? 0.0f : p;
    // Fast start, soft end over 180 ms: after 90 ms p is 0.5 and e is 0.75, so an opening panel is
    // three quarters in and a closing one a quarter.
    const float e = 1.0f - (1.0f - p) * (1.0f - p);
    if (s_anim_dir > 0) {
        s_slide = e;
        if (e >= 0.999f) {
            s_slide = 1.0f;
            s_anim_dir = 0;
            s_anim_t0 = 0;
        }
    } else {
        s_slide = 1.0f - e;
        if (s_slide <= 0.001f) {
            s_slide = 0.0f;
            s_anim_dir = 0;
            s_anim_t0 = 0;
        }
    }
}

float psx_rewind_slide()
{
    return s_slide;
}

int psx_rewind_is_open()
{
    return s_open;
}

// Remains true after closing until the slide-out has finished.
bool psx_rewind_needs_present()
{
    return s_slide > 0.01f || s_open || s_anim_dir != 0;
}

uint32_t psx_rewind_interval()
{
    resolve();
    return s_interval;
}

uint32_t psx_rewind_fmv_interval()
{
    resolve();
    return s_fmv_interval;
}

uint32_t psx_rewind_depth()
{
    resolve();
    return s_depth;
}

int psx_rewind_count()
{
    return s_count;
}

int psx_rewind_selected()
{
    return s_sel;
}

uint32_t psx_rewind_entry_tick(int index)
{
    return index >= 0 && index < s_count ? s_ticks[index] : 0;
}

uint32_t psx_rewind_frame()
{
    return s_frame;
}

int psx_rewind_capture_due()
{
    return s_capture_due;
}

void psx_rewind_reset_for_tests()
{
    release_all();
    s_enabled = s_enabled_pref = -1;
    s_interval = 15;
    s_interval_pref = -1;
    s_fmv_interval = 4;
    s_depth = 50;
    s_depth_pref = -1;
    s_frame = 0;
    s_last_capture_frame = kNoCapture;
    s_sel = 0;
    s_panel_dirty = 1;
    s_anim_t0 = 0;
    s_rep_dir = 0;
}

// Hands out the address of the dirty flag so that the overlay can clear it after drawing. The
// array pointers hold only until the next release.
RewindView psx_rewind_view()
{
    return RewindView{s_slide, &s_panel_dirty, s_count, s_sel, s_ticks, s_thumbs};
}
