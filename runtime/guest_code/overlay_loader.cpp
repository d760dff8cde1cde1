// The overlay loader's start-up and control: the private cache root, the first scan and
// the PSX_OVERLAY_* switches; the interrupt checks native code makes through the services
// table, with their suppression options; call units (native functions called from the
// interpreter, which delivers pending interrupts itself once they return); and the
// two-phase publication of libraries built while the game runs.
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "runtime/machine/plain_access_watch.h"
#include "runtime/machine/cpu_state.h"
#include "runtime/core/data_shards.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/guest_code/overlay_loader.h"
#include "runtime/guest_code/overlay_loader_internal.h"
#include "runtime/guest_code/overlay_path_canon.h"
#include "runtime/guest_code/overlay_posix.h"
#include "runtime/platform/host_env.h"
#include "runtime/platform/host_time.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/core/core_hooks.h"

// Carries a mapped but not yet initialised library from prepare to commit. It must end in exactly
// one call of commit or discard, since either one frees it.
struct PreparedLibrary {
    void* module = nullptr;
    std::string path;  // canonical
};

bool g_overlay_loader_on = false;

namespace overlay_detail {

// The one loader state; every module of the loader reaches it through the internal header.
LoaderState g_loader;

namespace {

std::string s_cache_root;  // as given

constexpr u32 kCdromBit = 1u << kIrqLineCdrom;
constexpr int kUnitCap = 64;
// Marks last_check_cycle as unset, so the first check under a budget is not held back by a
// comparison with a cycle count that was never taken.
constexpr u64 kNoCheckYet = ~0ull;

// The interrupt check's long jumps land with an epoch; the pc is not needed here.
void escape_fixup_hook(u64 epoch, u32)
{
    escape_fixup_impl(epoch);
}

// One entry per native call from the interpreter: the exception epoch at entry, and the depth to
// go back to if a long jump abandons the call.
struct UnitFrame {
    u64 epoch;
    i32 depth_before;
};

// Every call of ci_gate raises exactly one of these counters, so their sum is the number of checks
// native code asked for.
struct CiCounters {
    u64 unit = 0;
    u64 suppressed = 0;
    u64 nothing_pending = 0;
    u64 masked = 0;
    u64 no_delivery = 0;
    u64 entered = 0;
};

CiCounters s_ci;
UnitFrame s_units[kUnitCap];
// May exceed kUnitCap. Deeper calls are still counted but have no frame in s_units, so every index
// into the array has to be tested against the cap.
int s_unit_n = 0;
// -1 means that the environment has not been read yet; afterwards it is 0 or 1.
i32 s_unit_defer = -1;

// Only the first character decides: "0", "no" and also "0x1" are off, while an unset variable or
// any other first character is not.
bool starts_off(const char* text)
{
    return text != nullptr && (text[0] == '0' || text[0] == 'N' || text[0] == 'n');
}

bool non_empty(const char* name)
{
    const char* text = host_env_text(name);
    return text != nullptr && text[0] != '\0';
}

// Base 0 follows the C prefixes, so "0x10" gives 16 and "010" gives 8. The variable must be set,
// which callers establish with non_empty, because strtoul may not be given null.
u32 env_number(const char* name)
{
    return static_cast<u32>(std::strtoul(host_env_text(name), nullptr, 0));
}

// The id becomes one directory level. A slash, "." or ".." would lead to another directory, so
// such an id is refused instead of being cleaned up.
bool plain_name(const char* id)
{
    if (id == nullptr || id[0] == '\0' || std::strlen(id) > kGameIdMax)
        return false;
    if (std::strcmp(id, ".") == 0 || std::strcmp(id, "..") == 0)
        return false;
    return std::strchr(id, '/') == nullptr;
}

// The result points into the string passed in and is valid only as long as that string is.
const char* file_name_of(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// A path a publication may name: its canonical form below the canonical root, with a
// library file name.
bool publishable(const char* canonical)
{
    if (!cache_path_has_root(canonical, g_loader.canonical_root.c_str()))
        return false;
    // The temporary string made from canonical lives to the end of this full expression, which
    // covers the parse. Keeping the file name pointer in a variable would leave it dangling.
    return psx_overlay_cache_name_parse(file_name_of(canonical), nullptr, nullptr) != 0;
}

// Entries are separated by commas, spaces or tabs, and zero or unreadable ones are dropped. From
// "0x80010000, junk 12" the values 0x80010000 and 12 are added.
void seed_native_block(const char* text)
{
    const char* p = text;
    while (*p != '\0') {
        while (*p == ',' || *p == ' ' || *p == '\t')
            ++p;
        if (*p == '\0')
            break;
        char* end = nullptr;
        const unsigned long value = std::strtoul(p, &end, 0);
        if (end != p && value != 0)
            overlay_loader_native_block_add(static_cast<u32>(value));
        // Text without a number leaves end equal to p, so one character is skipped by hand;
        // otherwise the loop would never move on. The rest of the word is then passed over, so
        // "12abc" adds only 12.
        p = end != p ? end : p + 1;
        while (*p != '\0' && *p != ',' && *p != ' ' && *p != '\t')
            ++p;
    }
    const int n = overlay_loader_native_block_list(nullptr, 0);
    loader_log("PSX_NATIVE_BLOCK seeded %d native-block entr%s from '%s'", n, n == 1 ? "y" : "ies", text);
}

void read_switches()
{
    if (host_env_flag("PSX_OVERLAY_NATIVE_OFF")) {
        g_loader.native_exec = false;
        loader_log("PSX_OVERLAY_NATIVE_OFF set: native overlay exec OFF from boot");
    }
    // Full suppression wins over the rate limit: when both variables are set,
    // PSX_OVERLAY_IRQ_RATELIMIT is not read.
    const bool suppress = host_env_flag("PSX_OVERLAY_IRQ_SUPPRESS");
    if (suppress) {
        g_loader.irq.suppress = true;
        g_loader.irq.rate_limit = 0;
        loader_log("PSX_OVERLAY_IRQ_SUPPRESS set: native overlay IRQ checks suppressed from boot");
    }
    if (!suppress && non_empty("PSX_OVERLAY_IRQ_RATELIMIT")) {
        u32 n = env_number("PSX_OVERLAY_IRQ_RATELIMIT");
        g_loader.irq.suppress = true;
        // A rate limit of 0 would mean that no check passes, so a given 0 becomes 1, which lets
        // every call through.
        g_loader.irq.rate_limit = n == 0 ? 1 : n;
        loader_log("PSX_OVERLAY_IRQ_RATELIMIT set: native overlay IRQ checks every %u call(s)",
                   g_loader.irq.rate_limit);
    }
    if (non_empty("PSX_OVERLAY_IRQ_BUDGET")) {
        g_loader.irq.budget = env_number("PSX_OVERLAY_IRQ_BUDGET");
        loader_log("PSX_OVERLAY_IRQ_BUDGET set: native overlay IRQ checks every %u guest cycle(s)",
                   g_loader.irq.budget);
    }
    if (host_env_flag("PSX_OVERLAY_IRQ_NO_CDROM")) {
        g_loader.irq.no_cdrom = true;
        loader_log("PSX_OVERLAY_IRQ_NO_CDROM set: native overlay CDROM-only IRQ checks suppressed");
    }
    if (host_env_flag("PSX_OVERLAY_IRQ_DEFER_CDROM")) {
        g_loader.irq.defer_cdrom = true;
        loader_log("PSX_OVERLAY_IRQ_DEFER_CDROM set: native overlay CDROM IRQ delivery deferred");
    }
    if (host_env_flag("PSX_OVERLAY_IRQ_POST_PUMP")) {
        g_loader.irq.post_pump = true;
        loader_log("PSX_OVERLAY_IRQ_POST_PUMP set: native overlay dispatch-return IRQ pump enabled");
    }
    if (host_env_flag("PSX_OVERLAY_DIFF")) {
        g_loader.diff_mode = true;
        loader_log("PSX_OVERLAY_DIFF set: native/interp shadow diff ON from boot");
    }
    if (non_empty("PSX_OVERLAY_DIFF_ADDR")) {
        // Stored under kPhysMask, so the address may be given in any form that differs only
        // outside the mask.
        g_loader.diff_addr = env_number("PSX_OVERLAY_DIFF_ADDR") & kPhysMask;
        loader_log("PSX_OVERLAY_DIFF_ADDR set: shadow diff restricted to 0x%08X", env_number("PSX_OVERLAY_DIFF_ADDR"));
    }
}

// Steps 1-6 of both wrappers; true when the check is to be made.
bool ci_gate(CPUState* ctx)
{
    // Inside a call unit the interpreter delivers pending interrupts after the native function
    // returns, so the check must not deliver them in the middle of it.
    if (g_call_unit_depth > 0) {
        ++s_ci.unit;
        return false;
    }
    IrqSettings& irq = g_loader.irq;
    // The call counter moves only while suppression is on with a non-zero limit. With a limit of
    // 4, calls 1 to 3 are skipped and the fourth goes on.
    const bool rate_skip = irq.suppress && (irq.rate_limit == 0 || (++irq.calls % irq.rate_limit) != 0);
    // no_cdrom skips the check only when the CD-ROM is the sole line both pending and enabled. If
    // another line is pending with it, the check goes ahead for both.
    if (g_loader.in_shadow || rate_skip || (irq.no_cdrom && (i_stat & i_mask) == kCdromBit)) {
        ++s_ci.suppressed;
        ++irq.suppressed;
        return false;
    }
    if (irq.budget != 0) {
        const u64 now = psx_get_cycle_count();
        // With a budget of 1000 and the last check at cycle 5000, a call at 5600 is skipped and
        // one at 6000 goes on. If the cycle count has gone back, the unsigned difference wraps to
        // a huge value and the check is made.
        if (irq.last_check_cycle != kNoCheckYet && now - irq.last_check_cycle < irq.budget) {
            ++s_ci.suppressed;
            ++irq.suppressed;
            return false;
        }
        // The stamp is taken before the tests below, so the budget spaces out the attempts,
        // including those that then find nothing to deliver.
        irq.last_check_cycle = now;
    }
    if ((i_stat & i_mask) == 0) {
        ++s_ci.nothing_pending;
        return false;
    }
    const u32 sr = ctx->cop0[kCop0Sr];
    if ((sr & kSrIec) == 0 || (sr & kSrIm2) == 0) {
        ++s_ci.masked;
        return false;
    }
    if (!psx_interrupt_delivery_needed(ctx)) {
        ++s_ci.no_delivery;
        return false;
    }
    ++s_ci.entered;
    return true;
}

// The CD-ROM deferral: its pending bit is hidden from the check it surrounds.
struct CdromDeferral {
    bool hidden = false;
    // Clearing the bit alone is not enough, because the cause register holds a state derived from
    // it, so that is recomputed at once. hidden records that the bit was really taken away.
    CdromDeferral()
    {
        if (g_loader.irq.defer_cdrom && (i_stat & kCdromBit) != 0) {
            hidden = true;
            i_stat &= ~kCdromBit;
            psx_irq_refresh_cause_ip2();
        }
    }
    ~CdromDeferral()
    {
        if (hidden) {
            // The bit is put back with OR, so changes the check made to other lines of i_stat
            // survive. When nothing was hidden, no CD-ROM interrupt is raised here.
            i_stat |= kCdromBit;
            psx_irq_refresh_cause_ip2();
        }
    }
};

} // namespace

// Does not pass through ci_gate, so the rate limit and the CD-ROM options have no effect here. It
// does share last_check_cycle with the gate, so a check made in either place uses up the budget of
// both.
void overlay_post_dispatch_irq_pump(CPUState* ctx)
{
    IrqSettings& irq = g_loader.irq;
    if (!irq.post_pump || g_loader.in_shadow)
        return;
    if (irq.budget != 0) {
        const u64 now = psx_get_cycle_count();
        if (irq.last_check_cycle != kNoCheckYet && now - irq.last_check_cycle < irq.budget) {
            ++irq.suppressed;
            return;
        }
        irq.last_check_cycle = now;
    }
    if (ctx->pc != 0)
        psx_check_interrupts_at(ctx, ctx->pc);
    else
        psx_check_interrupts(ctx);
}

// Drops the call units that a long jump has left behind. With recorded epochs 3, 5, 7 and a
// landing epoch of 5, the last two go, one unit stays, and the depth becomes what it was before
// the second call.
void units_trim_after_escape(u64 epoch, bool all)
{
    if (all) {
        s_unit_n = 0;
        g_call_unit_depth = 0;
        return;
    }
    // Units beyond the cap have no frame, so the search starts at the last recorded one.
    int keep = s_unit_n < kUnitCap ? s_unit_n : kUnitCap;
    while (keep > 0 && s_units[keep - 1].epoch >= epoch)
        --keep;
    // keep equal to kUnitCap means that no recorded frame was dropped. Nothing changes then, and
    // s_units is not read past its end.
    if (keep < s_unit_n && keep < kUnitCap) {
        g_call_unit_depth = s_units[keep].depth_before;
        s_unit_n = keep;
    }
}

} // namespace overlay_detail

using namespace overlay_detail;

// ---- Start-up ----

int overlay_loader_init(const char* cache_root, const char* game_id, u32 config_hash)
{
    // A repeated start first undoes the earlier one, libraries and hooks included, so that no
    // state of another root or game id remains.
    if (g_loader.active || g_loader.canonical_root_ready.load())
        overlay_loader_reset();
    // 1.
    candidates_reset();
    // 2. The root and the game id name directories: a cut or a path in either would be
    // another place, so both are refused whole.
    if (cache_root == nullptr || cache_root[0] == '\0' || std::strlen(cache_root) > kRootMax) {
        loader_log("overlay cache root refused: %s", cache_root == nullptr || cache_root[0] == '\0'
                                                          ? "none given"
                                                          : "longer than 511 characters");
        return 0;
    }
    if (!plain_name(game_id)) {
        loader_log("overlay game id refused: '%.63s' is not one plain name of at most 63 characters",
                   game_id != nullptr ? game_id : "");
        return 0;
    }
    std::string canonical, why;
    if (!psx_overlay_posix_prepare_root(cache_root, &canonical, &why)) {
        loader_log("overlay cache root refused: %s", why.c_str());
        return 0;
    }
    s_cache_root = cache_root;
    g_loader.canonical_root = canonical;
    // The release store follows the assignment of canonical_root, so readers that load the flag
    // with acquire see the complete string. map_library refuses everything until this point, so it
    // has to come before any library is loaded.
    g_loader.canonical_root_ready.store(true, std::memory_order_release);
    g_loader.game_id = game_id;
    g_loader.config_hash = config_hash;
    ds_init(cache_root, game_id);
    // 3-4.
    fill_services_table();
    scan_cache_dir();
    load_bios_resident_shards();
    // 5.
    g_loader.warm_enabled = !starts_off(host_env_text("PSX_OVERLAY_IMAGE_WARM"));
    // Sets the warm start five seconds from now, in nanoseconds of the monotonic host clock.
    g_loader.warm_start_ns.store(host_mono_ns() + 5000000000LL);
    warm_seed_boot_text();
    // 6-7.
    if (const char* block = host_env_text("PSX_NATIVE_BLOCK"); block != nullptr && block[0] != '\0')
        seed_native_block(block);
    read_switches();
    // 8.
    g_core_hooks.overlay_loader_shadow_escape_fixup = escape_fixup_hook;
    g_core_hooks.overlay_loader_shadow_native_thread_switch_bail = thread_switch_bail_impl;
    g_core_hooks.overlay_loader_shadow_scheduler_escape_fixup = scheduler_escape_fixup_impl;
    g_machine_hooks.overlay_loader_note_code_write = note_code_write_impl;
    g_machine_hooks.overlay_loader_active_write_check = active_write_check_impl;
    g_machine_hooks.overlay_loader_resync_validation_after_restore = resync_validation_impl;
    // Set last, when the hooks and switches are in place. Until then overlay_loader_call_native
    // returns 0 and publications are refused.
    g_loader.active = true;
    return 1;
}

// Returns the loader to its state before start-up. It clears active first, so that calls which
// test the flag are turned away from here on.
void overlay_loader_reset()
{
    g_loader.active = false;
    // The hooks go back to the entries of the "none" tables before the state they work on is torn
    // down.
    const MachineHooks none = machine_hooks_none();
    g_core_hooks.overlay_loader_shadow_escape_fixup = core_hooks_none().overlay_loader_shadow_escape_fixup;
    g_core_hooks.overlay_loader_shadow_native_thread_switch_bail = core_hooks_none().overlay_loader_shadow_native_thread_switch_bail;
    g_core_hooks.overlay_loader_shadow_scheduler_escape_fixup = core_hooks_none().overlay_loader_shadow_scheduler_escape_fixup;
    g_machine_hooks.overlay_loader_note_code_write = none.overlay_loader_note_code_write;
    g_machine_hooks.overlay_loader_active_write_check = none.overlay_loader_active_write_check;
    g_machine_hooks.overlay_loader_resync_validation_after_restore = none.overlay_loader_resync_validation_after_restore;
    cache_reset();
    // Candidates go before the libraries, because they refer to code that libraries_reset unmaps.
    candidates_reset();
    libraries_reset();
    shadow_reset();
    bad_entry_reset();
    g_loader.irq = IrqSettings{};
    s_ci = CiCounters{};
    s_unit_n = 0;
    // Makes the next overlay_unit_defer_enabled call read the environment again.
    s_unit_defer = -1;
    g_call_unit_depth = 0;
    psx_set_overlay_flush_pending_cycles(nullptr);
    // Must follow the clearing above, since the watch is kept or dropped according to whether a
    // flush function is still set.
    psx_plain_access_watch_keep(kPlainWatchOverlayFlush, g_overlay_flush_pending_cycles != nullptr);
    g_loader.load_frozen = false;
    g_loader.canonical_root_ready.store(false);
    s_cache_root.clear();
    g_loader.canonical_root.clear();
    g_loader.game_id.clear();
    g_loader.config_hash = 0;
}

// ---- Interrupt checks of native code ----

void overlay_ci_wrapper(CPUState* ctx)
{
    if (!ci_gate(ctx))
        return;
    // Must be a named object: it hides the CD-ROM bit until the function ends, whereas an unnamed
    // temporary would restore it before the check.
    CdromDeferral deferral;
    psx_check_interrupts(ctx);
}

void overlay_ci_at_wrapper(CPUState* ctx, u32 pc)
{
    if (!ci_gate(ctx))
        return;
    // The idle note is held back when pc is the return address, compared under kPhysMask, or when
    // it lies within the ranges of the innermost active candidate. The second test is skipped if
    // the first already holds or no candidate is active.
    bool idle_note = ((pc ^ ctx->gpr[kRegRa]) & kPhysMask) == 0;
    const int innermost = active_innermost();
    if (!idle_note && innermost >= 0)
        idle_note = range_contains(g_loader.cand[innermost], pc & kPhysMask);
    CdromDeferral deferral;
    // A counter and not a flag, so a nested check that raises and lowers it leaves the outer
    // suppression in force.
    if (idle_note)
        ++g_idle_note_suppress;
    psx_check_interrupts_at(ctx, pc);
    if (idle_note)
        --g_idle_note_suppress;
}

// Clearing calls restarts the rate count, so with a limit of 4 the next three checks are skipped.
// With on set, a limit of 0 suppresses all checks; the budget and CD-ROM options stay as they are.
void overlay_loader_set_irq_suppress(int on, u32 rate_limit)
{
    g_loader.irq.calls = 0;
    g_loader.irq.suppressed = 0;
    g_loader.irq.suppress = on != 0;
    g_loader.irq.rate_limit = rate_limit;
}

void overlay_loader_get_irq_suppress(int* on, u32* rate_limit, u64* suppressed)
{
    if (on)
        *on = g_loader.irq.suppress ? 1 : 0;
    if (rate_limit)
        *rate_limit = g_loader.irq.rate_limit;
    if (suppressed)
        *suppressed = g_loader.irq.suppressed;
}

// Null pointers are skipped. suppressed here can differ from the figure of
// overlay_loader_get_irq_suppress, which also counts skipped post-dispatch pumps and is zeroed
// when the suppression is set.
void overlay_loader_get_ci_skip_diag(u64* unit, u64* suppressed, u64* nothing_pending, u64* masked, u64* no_delivery,
                                     u64* entered)
{
    if (unit)
        *unit = s_ci.unit;
    if (suppressed)
        *suppressed = s_ci.suppressed;
    if (nothing_pending)
        *nothing_pending = s_ci.nothing_pending;
    if (masked)
        *masked = s_ci.masked;
    if (no_delivery)
        *no_delivery = s_ci.no_delivery;
    if (entered)
        *entered = s_ci.entered;
}

// ---- Call units ----

int overlay_unit_defer_enabled()
{
    // Read once and then kept, so changing the variable later has no effect until a reset. An
    // unset variable leaves deferral on.
    if (s_unit_defer < 0)
        s_unit_defer = starts_off(host_env_text("PSX_OVERLAY_UNIT_DEFER")) ? 0 : 1;
    return s_unit_defer;
}

int overlay_loader_call_unit_depth()
{
    return g_call_unit_depth;
}

int overlay_loader_call_native(CPUState* ctx, u32 target)
{
    // A result of 0 tells the interpreter that no native code ran and that it has to execute the
    // target itself.
    if (!g_loader.active || !g_loader.native_exec)
        return 0;
    const u32 p = target & kPhysMask;
    // Leaves before a unit is opened when the address is neither an indexed entry nor an exact
    // lazy one, which keeps the common miss cheap.
    if (entry_index_first(p) < 0 && !lazy_has_exact_entry(p))
        return 0;
    const bool fingerprints = overlay_fp_enabled() != 0;
    OverlayRegSnapshot before;
    if (fingerprints)
        overlay_regs_snap(ctx, &before);
    const bool units = overlay_unit_defer_enabled() != 0;
    const i32 depth = g_call_unit_depth;
    if (units) {
        // The epoch lets units_trim_after_escape tell which units a long jump has abandoned.
        // Beyond the cap only the counters move.
        if (s_unit_n < kUnitCap)
            s_units[s_unit_n] = UnitFrame{psx_exception_setjmp_epoch(), depth};
        ++s_unit_n;
        ++g_call_unit_depth;
    }
    const int ran = overlay_loader_dispatch(ctx, target);
    if (units) {
        // The saved depth is written back, not decremented, because units_trim_after_escape may
        // have changed both counters during the dispatch. The test on s_unit_n keeps it from going
        // below zero for the same reason.
        g_call_unit_depth = depth;
        if (s_unit_n > 0)
            --s_unit_n;
    }
    if (ran && fingerprints)
        overlay_fp_log(target, &before, ctx, 1);
    return ran;
}

// ---- Publication ----

PreparedLibrary* overlay_loader_prepare_published(const char* path)
{
    // The first phase: it checks and maps the library but neither initialises nor registers it.
    // Every refusal gives null, and a non-null result belongs to the caller.
    if (!g_loader.active || path == nullptr || path[0] == '\0')
        return nullptr;
    if (!g_loader.canonical_root_ready.load(std::memory_order_acquire)) {
        loader_log("publication rejected: cache root %s does not canonicalize", s_cache_root.c_str());
        return nullptr;
    }
    struct stat st;
    // lstat does not follow a link, so a symbolic link fails the regular file test even when its
    // target is a regular file.
    if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;  // missing, or a link
    char canonical[1024];
    if (!overlay_path_canonicalize(path, canonical, sizeof canonical) || !publishable(canonical))
        return nullptr;
    OverlayTrustedFile file;
    std::string why;
    if (!psx_overlay_posix_open_trusted(g_loader.canonical_root, canonical, &file, &why))
        return nullptr;
    char again[1024];
    PreparedLibrary* prepared = nullptr;
    // The name is resolved a second time from the open descriptor, because the path may have come
    // to mean another file since the first check. The library is mapped from this same descriptor,
    // and the path stored is the one it gave.
    if (overlay_path_canonicalize_handle(file.fd, again, sizeof again) && publishable(again)) {
        void* module = psx_overlay_posix_library_open(file, &why);
        if (module != nullptr)
            prepared = new PreparedLibrary{module, again};
    }
    psx_overlay_posix_close_file(&file);
    return prepared;
}

// Ends a prepared library that will not be committed: it unmaps the module and frees the record.
// The refusals in commit call it themselves, so it must not be called after a commit.
void overlay_loader_discard_prepared(PreparedLibrary* prepared)
{
    if (prepared == nullptr)
        return;
    psx_overlay_posix_library_close(prepared->module);
    delete prepared;
}

// The second phase. It consumes prepared whatever the outcome and returns 0 for a refusal,
// otherwise the result of load_one_dll, where -1 is a recognised duplicate.
int overlay_loader_commit_published(PreparedLibrary* prepared)
{
    if (prepared == nullptr)
        return 0;
    auto refuse = [&] {
        overlay_loader_discard_prepared(prepared);
        return 0;
    };
    if (g_loader.load_frozen || g_machine_hooks.resimulating() || !g_loader.active ||
        prepared->path.empty())
        return refuse();
    char canonical[1024];
    // Time may have passed since the first phase, so the stored path must still resolve to itself.
    // If a directory on the way has become a link, the two strings differ and the library is
    // refused.
    if (!overlay_path_canonicalize(prepared->path.c_str(), canonical, sizeof canonical) ||
        prepared->path != canonical || !publishable(canonical))
        return refuse();
    if (path_is_loaded(prepared->path))
        return refuse();
    // The table limit is tested before load_one_dll, so even a copy of an already loaded pair is
    // refused when the table is full.
    if (g_loader.ndlls >= kMaxLoadedDlls) {
        loader_log("*** LOADED-DLL TABLE FULL (%d): refusing %s -- its region stays interpreted. Raise MAX_LOADED_DLLS.",
                   kMaxLoadedDlls, prepared->path.c_str());
        return refuse();
    }
    const int result = load_one_dll(prepared->path, prepared->module);
    // Only the record is freed. The module already belongs to load_one_dll, which keeps or
    // releases it, so closing it here would release it twice.
    delete prepared;
    return result;
}

// ---- Control and status ----

void overlay_loader_rescan()
{
    // Does nothing while loading is frozen or the machine is resimulating, so the set of known
    // libraries does not change during either.
    if (!g_loader.active || g_loader.load_frozen || g_machine_hooks.resimulating())
        return;
    scan_cache_dir();
    load_bios_resident_shards();
    advance_loader_generation();
    g_loader.checked_n = 0;
}

// The second half of a rescan alone: it advances the generation and empties the checked list
// without reading the cache directory. Unlike the rescan, it also works while loading is frozen.
void overlay_loader_clear_lazy_miss()
{
    advance_loader_generation();
    g_loader.checked_n = 0;
}

// Blocks rescans and commits. Preparing a publication remains possible, but a commit made during
// the freeze discards the prepared library and does not keep it for later.
void overlay_loader_set_load_freeze(int frozen)
{
    g_loader.load_frozen = frozen != 0;
}

int overlay_loader_load_frozen()
{
    return g_loader.load_frozen ? 1 : 0;
}

void overlay_loader_check_cache() {}

// Any output pointer may be null and is then skipped, but the checked addresses are listed only if
// both checked and listed are given.
void overlay_loader_get_status(int* active, int* valid_count, int* checked_count, char* root, size_t root_capacity,
                               char* game_id, size_t game_id_capacity, u32* checked, int checked_capacity,
                               int* listed, u32* last_crc, int* file_found)
{
    auto copy_text = [](const std::string& text, char* out, size_t capacity) {
        if (out == nullptr || capacity == 0)
            return;
        // Text that does not fit is cut and still ends in a zero byte: with a capacity of 8, a
        // ten-character id gives seven characters.
        const size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    };
    if (active)
        *active = g_loader.active ? 1 : 0;
    if (valid_count)
        *valid_count = g_loader.valid_count;
    if (checked_count)
        *checked_count = g_loader.checked_n;
    copy_text(s_cache_root, root, root_capacity);
    copy_text(g_loader.game_id, game_id, game_id_capacity);
    if (checked != nullptr && listed != nullptr) {
        // The list is cut to the caller's capacity while checked_count still gives the full
        // number, so comparing the two shows a cut. A negative capacity copies nothing and reports
        // 0.
        const int n = g_loader.checked_n < checked_capacity ? g_loader.checked_n : checked_capacity;
        for (int i = 0; i < n; ++i)
            checked[i] = g_loader.checked[i];
        *listed = n > 0 ? n : 0;
    }
    if (last_crc)
        *last_crc = g_loader.last_crc;
    if (file_found)
        *file_found = g_loader.file_found ? 1 : 0;
}
