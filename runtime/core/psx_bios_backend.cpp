/*
 * Keeps the registered BIOS backends and turns the active one's routine declarations into the
 * table the dispatch loop searches. Registrations fill the registry during static initialization;
 * psx_bios_activate then copies the chosen image descriptor and build_table derives the rows,
 * kernel bodies and shell ranges from it. The table is gathered again through bios_table::rebuild
 * when the routine set changes. The hook setters and the build also keep bits of the shared
 * dispatch watch word in step with the state stored here.
 */
#include "runtime/core/psx_bios_backend.h"
#include "runtime/core/psx_bios_table.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/core/bios_hle_plan.h"
#include "runtime/machine/code_pages.h"
#include "runtime/core/guest_routine_tables.h"
#include "runtime/machine/machine_state.h"
#include "runtime/machine/memory.h"

// The registry, its count and g_psx_cps_mode have constant initializers, so they hold their start
// values before any registration object's constructor runs, whichever source that object is in.
const PsxBiosBackend* psx_bios_registry[kMaxBiosBackends] = {};
u32 psx_bios_registry_count = 0;

const PsxBiosBackend* psx_bios_active = nullptr;
// psx_bios_image, the kernel bodies, g_debug_current_func_addr and g_psx_call_bail live in
// machine_state.cpp: the bus and the code pages read them.
i32 g_psx_dispatch_depth = 0;
u64 g_psx_bail_first = 0;
u64 g_psx_bail_flattened = 0;
u64 g_psx_bail_resolved = 0;

void psx_bail_flattened_count()
{
    // The bit is only set here, never cleared, so the next dispatch sees that the count has moved.
    ++g_psx_bail_flattened;
    psx_dispatch_watch(kDispatchWatchBailFlattened, true);
}
u64 g_dispatch_static_hits = 0;
u64 g_dispatch_text_runs = 0;
u64 g_dispatch_call_stub_runs = 0;
i32 g_psx_cps_mode = 0;
PsxBiosHleHook g_psx_bios_hle_hook = nullptr;
PsxBiosHleQuietAt g_psx_bios_hle_quiet = {nullptr, nullptr, nullptr};
PsxBiosHleHook g_psx_bios_hle_core_quiet_hook = nullptr;

PsxBiosHleHook psx_bios_hle_core_quiet_hook_of_quiet()
{
    return g_psx_bios_hle_quiet.quiet == &bios_hle_quiet ? g_psx_bios_hle_quiet.hook : nullptr;
}

namespace {

// The dispatch watch's bit for an interception whose quiet answer is not the core's.
void keep_interception_not_core_bit()
{
    // With no hook the bit is clear. With hook H installed it is clear only if the quiet record
    // also names H and its answer is bios_hle_quiet; any other pairing sets it.
    psx_dispatch_watch(kDispatchWatchInterceptionNotCore,
                       g_psx_bios_hle_hook != nullptr && g_psx_bios_hle_hook != g_psx_bios_hle_core_quiet_hook);
}

} // namespace

// Where quiet.hook is the installed hook, quiet.quiet must not be null: psx_bios_hle_quiet_at
// calls it unchecked. The record is stored first because the core word is derived from it, and the
// watch bit from that word. Both setters recompute the bit, so the hook and its record may be set
// in either order.
void psx_bios_hle_quiet_set(const PsxBiosHleQuietAt& quiet)
{
    g_psx_bios_hle_quiet = quiet;
    g_psx_bios_hle_core_quiet_hook = psx_bios_hle_core_quiet_hook_of_quiet();
    keep_interception_not_core_bit();
}

void psx_bios_hle_hook_set(PsxBiosHleHook hook)
{
    g_psx_bios_hle_hook = hook;
    psx_dispatch_watch(kDispatchWatchInterception, hook != nullptr);
    keep_interception_not_core_bit();
    bios_hle_loop_hook_written();
}

namespace {


// Reads the window bounds from psx_bios_image, which must already be this backend's. A backend
// without a routine set gets an empty table.
void build_table(const PsxBiosBackend* backend)
{
    bios_table::g_table.rows.clear();
    bios_table::g_table.body_of_row.clear();
    bios_table::g_table.bodies.clear();
    bios_table::g_table.shell_range_of_row.clear();
    // Inverted bounds mean an empty range: the first RAM row replaces both, and without one no key
    // can lie between them.
    bios_table::g_table.ram_lo = 0xFFFFFFFF;
    bios_table::g_table.ram_hi = 0;
    std::memset(bios_table::g_table.cache, 0, sizeof bios_table::g_table.cache);
    bios_table::Table& t = bios_table::g_table;
    t.kernel_rom_phys = kBiosRomBase + psx_bios_image.kbless_rom_off;
    t.kernel_bytes = psx_bios_image.kbless_ram_hi - psx_bios_image.kbless_ram_lo;
    t.kernel_ram = psx_bios_image.kbless_ram_lo;
    t.shell_ram = psx_bios_image.shell_entry_phys;
    t.shell_bytes = psx_bios_image.shell_bytes;
    t.shell_rom_phys = psx_bios_image.shell_rom_phys;
    t.no_text_rows = true;
    bios_table::g_table.generation = backend->routines != nullptr ? backend->routines->generation : 0;
    // Points at the set's own counter, so a later registration makes it differ from the copy
    // above. Without a set it points at that copy and the two can never differ.
    t.live_generation = backend->routines != nullptr ? &backend->routines->generation : &t.generation;
    if (backend->routines != nullptr) {
        for (const PsxRoutineRow& row : psx_routine_rows(*backend->routines, psx_bios_dispatch_key)) {
            bios_table::g_table.rows.push_back(PsxBiosDispatchEntry{row.key, row.resume_pc, row.function});
            if (row.key <= kRamMask) {
                bios_table::g_table.ram_lo = std::min(bios_table::g_table.ram_lo, row.key);
                bios_table::g_table.ram_hi = std::max(bios_table::g_table.ram_hi, row.key);
                if (psx_game_address_in_text(row.key))
                    t.no_text_rows = false;
            }
            u32 body = bios_table::kNoBody;
            // The upper bound is exclusive. Every row in the window gets its own body record, so
            // two rows of one routine give two records with the same range but different keys.
            if (row.key >= psx_bios_image.kbless_ram_lo && row.key < psx_bios_image.kbless_ram_hi) {
                u32 start = psx_bios_dispatch_key(row.decl->range_start);
                body = static_cast<u32>(bios_table::g_table.bodies.size());
                bios_table::g_table.bodies.push_back(PsxKernelBody{row.key, start, start + row.decl->range_bytes});
            }
            bios_table::g_table.body_of_row.push_back(body);
            // A shell row is a ROM key, never one of the kernel window (the dispatch loop
            // relies on it: a kernel row is checked by its body alone).
            bios_table::ShellRange shell{};
            const u32 shell_ram = row.decl->range_start & kRamMask;
            // The unsigned subtractions test both ends at once, since a value below the base wraps
            // to a huge number. The last test keeps the range inside the shell: with 0x1000 shell
            // bytes and a start 0xF00 into them, at most 0x100 bytes pass.
            if (body == bios_table::kNoBody && t.shell_bytes != 0 && row.key - t.shell_rom_phys < t.shell_bytes &&
                shell_ram - t.shell_ram < t.shell_bytes && row.decl->range_bytes <= t.shell_ram + t.shell_bytes - shell_ram)
                shell = {shell_ram, row.decl->range_bytes};
            // Pushed even when empty, because rows, body_of_row and shell_range_of_row share one
            // index.
            bios_table::g_table.shell_range_of_row.push_back(shell);
        }
    }
    // Written both ways, so a rebuild without text rows clears the bit the former table left.
    psx_dispatch_watch(kDispatchWatchBiosTextRows, !t.no_text_rows);
    // The shell's code ranges are watched from the lowest on, so that stores into them date
    // the answers of shell_copy_intact.
    shell_code_watch_clear();
    // Pointers into shell_range_of_row stay valid here because the vector no longer grows; sorting
    // them leaves the row order untouched.
    std::vector<bios_table::ShellRange*> shell;
    for (bios_table::ShellRange& r : bios_table::g_table.shell_range_of_row)
        if (r.bytes != 0)
            shell.push_back(&r);
    std::sort(shell.begin(), shell.end(), [](const auto* a, const auto* b) { return a->ram < b->ram; });
    for (bios_table::ShellRange* r : shell)
        r->watched = shell_code_watch_range(r->ram, r->bytes);
    // Published after the last push_back, which may move the storage; each build must renew the
    // pointer.
    psx_bios_kernel_bodies = bios_table::g_table.bodies.empty() ? nullptr : bios_table::g_table.bodies.data();
    psx_bios_kernel_body_count = static_cast<u32>(bios_table::g_table.bodies.size());
}

} // namespace

constinit bios_table::Table bios_table::g_table;

// A routine registered or removed since the table was built (tests do that): gather it
// again and forget the kernel-body verdicts, whose indices may have moved.
void bios_table::rebuild()
{
    // Needs an active backend, as build_table dereferences it.
    build_table(psx_bios_active);
    psx_kernel_bless_resync_after_restore();
}

u32 bios_table::search(u32 key)
{
    // Relies on rows ascending by address. With keys 0x10, 0x20, 0x30, a search for 0x18 looks at
    // index 1, then 0, ends with lo = hi = 1 and returns kNoRow; an empty table returns it at
    // once.
    const PsxBiosDispatchEntry* begin = g_table.rows.data();
    u32 lo = 0;
    u32 hi = static_cast<u32>(g_table.rows.size());
    while (lo < hi) {
        u32 mid = lo + (hi - lo) / 2;
        u32 at = begin[mid].address;
        if (key < at)
            hi = mid;
        else if (key > at)
            lo = mid + 1;
        else
            return mid;
    }
    return kNoRow;
}

// ---- Registry ----

PsxBiosBackendRegistration::PsxBiosBackendRegistration(const PsxBiosBackend& backend)
{
    // Only the pointer is kept, so the backend must live as long as the program. A ninth
    // registration is not entered. The order among sources is unspecified, and with it which entry
    // the searches below meet first.
    if (psx_bios_registry_count < kMaxBiosBackends)
        psx_bios_registry[psx_bios_registry_count++] = &backend;
    g_psx_cps_mode = 1;
}

const PsxBiosBackend* psx_bios_find(const char* image_id)
{
    if (image_id == nullptr)
        return nullptr;
    for (u32 i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosImage* image = psx_bios_registry[i]->image;
        if (image != nullptr && image->image_id != nullptr && std::strcmp(image->image_id, image_id) == 0)
            return psx_bios_registry[i];
    }
    return nullptr;
}

const PsxBiosBackend* psx_bios_bundled()
{
    for (u32 i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosImage* image = psx_bios_registry[i]->image;
        if (image != nullptr && image->bundled != 0)
            return psx_bios_registry[i];
    }
    return nullptr;
}

int psx_bios_has_selectable()
{
    // A backend without an image counts neither here nor in psx_bios_bundled.
    for (u32 i = 0; i < psx_bios_registry_count; ++i) {
        const PsxBiosImage* image = psx_bios_registry[i]->image;
        if (image != nullptr && image->bundled == 0)
            return 1;
    }
    return 0;
}

int psx_bios_activate(const PsxBiosBackend* backend)
{
    // Refusing before the first write leaves the previous backend fully active.
    if (backend == nullptr || backend->image == nullptr)
        return 0;
    psx_bios_active = backend;
    psx_bios_image = *backend->image;
    build_table(backend);
    // The kernel window and bodies belong to this image now.
    psx_kernel_bless_reset_for_boot();
    psx_bios_hle_configure(0, 0);
    return 1;
}

const PsxBiosDispatchEntry* psx_bios_dispatch_table(u32* out_count)
{
    if (psx_bios_active == nullptr) {
        if (out_count)
            *out_count = 0;
        return nullptr;
    }
    // Comes before the count and the pointer are read, since a rebuild can change both; the
    // returned pointer does not outlast the next one.
    bios_table::refresh();
    if (out_count)
        *out_count = static_cast<u32>(bios_table::g_table.rows.size());
    return bios_table::g_table.rows.data();
}

u32 psx_bios_dispatch_key(u32 pc)
{
    return bios_table::key_of(pc);
}
