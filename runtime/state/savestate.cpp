/*
 * Save and load requests are carried out in two stages: a request call checks its arguments and
 * records a slot number or a private copy of a blob, and savestate_poll later does the work on the
 * CPU state it is given, the save before the load. savestate_configure has to come first, because
 * slot paths and container checks use the directory, checksum and entry PC it stores. The disc
 * scope belongs before it, since its clean-up and report already build on the disc token. Outcomes
 * stay in file-level flags and status fields until callers read or take them.
 */
#include "runtime/state/savestate.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/core/irq_check.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/machine/psx_cycles.h"
#include "runtime/core/psx_scheduler.h"
#include "runtime/machine/interrupts.h"
#include "runtime/core/traps.h"
#include "runtime/cdrom/cdrom.h"
#include "runtime/gpu/gpu.h"
#include "runtime/platform/byte_io.h"
#include "runtime/platform/host_files.h"
#include "runtime/state/boot_state.h"
#include "runtime/state/state_services.h"

namespace fs = std::filesystem;

namespace {

// Negative, so that "a request is pending" can be tested as >= 0.
constexpr int kNoSlot = -1;
// Longest time a save waits for a usable resume PC before it fails; a pending load waits behind
// it.
constexpr uint32_t kDeferLimitMs = 2000;
// Once this file exists in the root directory, the sorting of old files by BIOS is not run again.
constexpr const char* kMarkerName = ".pst_bios_isolated";

// ---- Slot files ----
int s_configured = 0;
uint32_t s_bios_checksum = 0;
uint32_t s_entry_pc = 0;
// Set only when a BIOS token is given. s_dir is the directory the slot files really go in,
// normally this root plus the token.
char s_root[512] = {};
char s_bios_token[32] = {};
uint32_t s_virezazi_wordsum = 0;
char s_dir[512] = {};
// Empty or, for disc 2, "_disc2". Sixteen bytes just hold the largest int: 5 characters, 10 digits
// and the terminator.
char s_disc_token[16] = {};

// ---- Requests ----
int s_save_pending = kNoSlot;
int s_load_pending = kNoSlot;
// The slot whose wait began at s_save_defer_t0. When it differs from the pending slot, the wait
// has not started yet.
int s_save_defer_slot = kNoSlot;
uint32_t s_save_defer_t0 = 0;
// Owned here and allocated with malloc. While it is set, poll_load uses it in place of the slot's
// file.
uint8_t* s_load_blob = nullptr;
size_t s_load_blob_len = 0;
uint32_t s_last_save_pc = 0;
// One-shot results: each stays set until its take function reads it or a new request of its kind
// clears it.
int s_save_failed = 0, s_load_failed = 0, s_load_completed = 0;
// Goes up once for each save or load that ends, well or badly, so a reader can tell a new result
// from an old one.
uint32_t s_status_generation = 0;
int s_status_pending = 0;
int s_status_last_ok = 0;
int s_status_last_load = 0;
int s_status_last_slot = kNoSlot;

bool slot_valid(int slot)
{
    return slot >= 0 && slot < kSaveStateSlotCount;
}

void strip_separators(std::string& path)
{
    // The size test keeps a lone "/" from becoming an empty path.
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\'))
        path.pop_back();
}

void make_dirs(const char* path)
{
    if (!path || !*path)
        return;
    std::string p(path);
    // 511 characters are what the 512-byte directory buffers can hold.
    if (p.size() > 511)
        p.resize(511);
    strip_separators(p);
    for (char& c : p)
        if (c == '\\')
            c = '/';
    std::error_code ec;
    fs::create_directories(p, ec);  // failures show at the open that follows
}

void format_slot_file(int slot, const char* ext, char* buffer, size_t size)
{
    // Entry PC 0x80012345, disc token "_disc2" and slot 3 in "saves" give
    // saves/state_80012345_disc2_slot03.pst. With an empty s_dir the name is relative to the
    // working directory.
    std::snprintf(buffer, size, "%s%sstate_%08X%s_slot%02d.%s", s_dir, s_dir[0] ? "/" : "", s_entry_pc,
                  s_disc_token, slot, ext);
}

bool thumb_path(int slot, char* buffer, size_t size)
{
    if (!s_configured || !slot_valid(slot) || !buffer || size == 0)
        return false;
    format_slot_file(slot, "thumb", buffer, size);
    return true;
}

// A run killed while it saved a slot may have left its temporary file (megabytes for a
// state) beside it; those of processes that no longer run go at start-up, as the memory
// cards' do, not only when that slot is saved again.
void remove_stale_slot_temporaries()
{
    // Room for the longest name: 511 for the directory and 43 for "/state_", eight hex digits, a
    // 15-character disc token, "_slot", two digits and ".thumb", so 554 and the terminator.
    char path[600];
    for (int slot = 0; slot < kSaveStateSlotCount; ++slot)
        for (const char* ext : {"pst", "thumb"}) {
            format_slot_file(slot, ext, path, sizeof path);
            host_remove_stale_temporaries(path);
        }
}

bool is_hex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// "state_" + 1..8 hex digits + "_slot" + two digits + ".pst".
bool legacy_name(const std::string& name)
{
    // A reverse search from position 0 can match only at the start, which makes this a prefix
    // test.
    if (name.rfind("state_", 0) != 0)
        return false;
    size_t i = 6, digits = 0;
    while (i < name.size() && is_hex(name[i])) {
        ++i;
        ++digits;
    }
    if (digits < 1 || digits > 8)
        return false;
    // The length is compared first, so the indexed reads stay inside the name. For
    // state_80012345_slot03.pst, i is 14 and 14 + 5 + 2 + 4 = 25 fits; a disc token after the
    // digits makes the name fail.
    return name.size() == i + 5 + 2 + 4 &&
           name.compare(i, 5, "_slot") == 0 && std::isdigit(static_cast<unsigned char>(name[i + 5])) &&
           std::isdigit(static_cast<unsigned char>(name[i + 6])) && name.compare(i + 7, 4, ".pst") == 0;
}

// Picks the sub-directory from the first three words of the file. A file that can't be opened, is
// too short or has another magic or version falls through to the default, as does each file while
// s_virezazi_wordsum is zero.
const char* token_of_legacy(const fs::path& file)
{
    uint8_t head[12];
    FILE* f = std::fopen(file.c_str(), "rb");
    size_t got = 0;
    if (f) {
        got = std::fread(head, 1, sizeof head, f);
        std::fclose(f);
    }
    if (got == sizeof head) {
        LeReader in(head);
        const uint32_t magic = in.u32(), version = in.u32(), bios = in.u32();
        if (magic == kBootStateMagic && version == kBootStateVersion && s_virezazi_wordsum != 0 &&
            bios == s_virezazi_wordsum)
            return "virezazi";
    }
    return "scph1001";
}

// Moves old-style files from the root into one sub-directory per BIOS token. It needs s_root and
// s_virezazi_wordsum to be set already.
void migrate_by_bios()
{
    if (!s_root[0])
        return;
    const fs::path root(s_root);
    std::error_code ec;
    if (fs::exists(root / kMarkerName, ec))
        return;
    make_dirs(s_root);
    int moved = 0, skipped = 0;
    // The error_code forms end the scan on a directory error instead of throwing. Errors for a
    // single file go to e2, so one failed move doesn't stop the rest.
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::error_code e2;
        if (it->is_directory(e2) || !legacy_name(name))
            continue;
        const fs::path dir = root / token_of_legacy(it->path());
        fs::create_directories(dir, e2);
        const fs::path target = dir / name;
        // A file already at the target wins, because a POSIX rename would silently replace it.
        if (fs::exists(target, e2)) {
            ++skipped;
            continue;
        }
        fs::rename(it->path(), target, e2);
        if (e2)
            ++skipped;
        else
            ++moved;
    }
    char marker[128];
    std::snprintf(marker, sizeof marker, "durezavor-pst-bios-isolated-v1\nmoved=%d\nskipped=%d\n", moved, skipped);
    // Written even when files were skipped or nothing was found, so skipped files stay in the root
    // and are not tried again.
    host_write_file_atomic(root / kMarkerName, std::string_view(marker));
    if (moved || skipped) {
        std::printf("durezavor: savestate BIOS isolate \xE2\x80\x94 migrated %d legacy .pst (skipped %d) under %s\n",
                    moved, skipped, s_root);
        std::fflush(stdout);
    }
}

void report_unscoped()
{
    // Without a disc token the old-style name is the current one, so those files are still listed.
    if (!s_disc_token[0])
        return;
    int count = 0;
    std::error_code ec;
    for (fs::directory_iterator it(s_dir[0] ? fs::path(s_dir) : fs::path("."), ec), end; !ec && it != end;
         it.increment(ec))
        if (legacy_name(it->path().filename().string()))
            ++count;
    if (count > 0) {
        std::printf("durezavor: %d savestate(s) in %s predate per-disc naming and are not listed; nothing in them "
                    "says which disc they were taken on, so rename with the disc token to use one.\n",
                    count, s_dir);
        std::fflush(stdout);
    }
}

void finish(int ok)
{
    ++s_status_generation;
    s_status_pending = 0;
    s_status_last_ok = ok;
}

// The mask rejects both 0 and 0x80000000. The two constants are the MIPS exception vectors, which
// lie in handler code and not in the interrupted program.
bool candidate_ok(uint32_t pc)
{
    return (pc & 0x7FFFFFFF) != 0 && (pc & 3) == 0 && pc != 0x80000080 && pc != 0xBFC00180 &&
           psx_is_dispatchable(pc);
}

// pc stays 0 when no candidate was usable. safe is kept apart from the verdict so that the
// deferral message can print it.
struct ResumeChoice {
    uint32_t pc = 0;
    bool may_save = false;
    int safe = 0;
};

ResumeChoice choose_resume_pc(CPUState* ctx, uint32_t hint)
{
    const int site = psx_irq_resume_context_snapshot_site();
    // In order of preference: the first that passes candidate_ok is taken, and later ones are not
    // tried even if that choice is then refused for saving.
    const uint32_t candidates[] = {
        site != 0 ? psx_irq_resume_context_snapshot_pc() : 0u,
        hint,
        ctx ? ctx->pc : 0u,
        psx_compiled_irq_resume_pc(),
        psx_last_irq_check_pc(),
        g_machine_hooks.resume_pc_fallback(),
        ctx ? ctx->gpr[kRegRa] : 0u,
    };
    ResumeChoice c;
    for (uint32_t pc : candidates) {
        if (candidate_ok(pc)) {
            c.pc = pc;
            break;
        }
    }
    if (c.pc == 0) {
        c.safe = psx_irq_resume_context_snapshot_safe_at(0);
        return c;
    }
    c.safe = psx_irq_resume_context_snapshot_safe_at(c.pc);
    // Dropping the top three bits makes the address segments compare equal: 0x80012340 and
    // 0xA0012340 differ only in bit 29. A nonzero hint makes this comparison unnecessary.
    const bool same_place = hint != 0 || (ctx && ((c.pc ^ ctx->pc) & 0x1FFFFFFF) == 0);
    c.may_save = psx_is_dispatchable(c.pc) && same_place && c.safe;
    return c;
}

void print_defer_values(const char* head, int slot, CPUState* ctx, uint32_t hint, int safe)
{
    std::fprintf(stderr,
                 "savestate: %s slot %d \xE2\x80\x94 no safe resume PC (hint=0x%08X cpu=0x%08X compiled=0x%08X "
                 "last=0x%08X sticky=0x%08X ra=0x%08X safe=%d site=%d)\n",
                 head, slot, hint, ctx ? ctx->pc : 0u, psx_compiled_irq_resume_pc(), psx_last_irq_check_pc(),
                 g_machine_hooks.resume_pc_fallback(), ctx ? ctx->gpr[kRegRa] : 0u, safe,
                 psx_irq_resume_context_snapshot_site());
}

// The save part; false when a deferring save holds the load back.
bool poll_save(CPUState* ctx, uint32_t hint)
{
    const int slot = s_save_pending;
    const ResumeChoice c = choose_resume_pc(ctx, hint);
    if (c.may_save) {
        s_save_pending = kNoSlot;
        s_save_defer_slot = kNoSlot;
        if (hint == 0)
            std::fprintf(stderr, "savestate: slot %d resume_pc was 0 \xE2\x80\x94 using fallback pc=0x%08X\n", slot,
                         c.pc);
        char path[600];
        int ok = 0;
        if (s_configured && slot_valid(slot) && ctx && savestate_slot_path(slot, path, sizeof path)) {
            make_dirs(s_dir);
            // The chosen PC goes into a copy, so the running CPU state keeps its own.
            CPUState copy = *ctx;
            copy.pc = c.pc;
            ok = boot_state_save(&copy, s_bios_checksum, s_entry_pc, path);
            if (ok) {
                s_last_save_pc = c.pc;
                s_save_failed = 0;
                // The result is ignored: a state whose picture couldn't be written still counts as
                // saved.
                savestate_capture_thumb(slot);
            } else {
                s_last_save_pc = 0;
                s_save_failed = 1;
            }
            finish(ok);
            std::fprintf(stderr, "savestate: %s slot %d @ pc=0x%08X -> %s\n", ok ? "SAVED" : "SAVE FAILED", slot,
                         c.pc, path);
        } else {
            s_last_save_pc = 0;
            s_save_failed = 1;
            finish(0);
        }
        // The first argument is 0 for a save and 1 for a load.
        g_state_frontend.psx_frontend_on_savestate_notify(0, slot, ok);
        return true;
    }
    const uint32_t now = state_now_ms();
    // Only the first refused poll of a request starts the clock and logs, as polls may follow each
    // other quickly.
    if (slot != s_save_defer_slot) {
        s_save_defer_slot = slot;
        s_save_defer_t0 = now;
        print_defer_values("deferring", slot, ctx, hint, c.safe);
    }
    // Unsigned subtraction survives a wrap of the clock: from 0xFFFFFF00 to 0x00000100 is 0x200,
    // or 512 ms.
    if (now - s_save_defer_t0 < kDeferLimitMs)
        return false;
    s_save_pending = kNoSlot;
    s_save_defer_slot = kNoSlot;
    s_last_save_pc = 0;
    s_save_failed = 1;
    finish(0);
    print_defer_values("SAVE FAILED", slot, ctx, hint, c.safe);
    g_state_frontend.psx_frontend_on_savestate_notify(0, slot, 0);
    return true;
}

// Common end of the failed loads; by now poll_load has cleared the pending slot, so nothing is
// retried.
void load_failed(int slot)
{
    s_load_failed = 1;
    g_state_frontend.psx_frontend_on_savestate_notify(1, slot, 0);
    finish(0);
}

void poll_load(CPUState* ctx)
{
    const int slot = s_load_pending;
    s_load_pending = kNoSlot;
    const uint32_t t0 = state_now_ms();
    const bool blob = s_load_blob != nullptr && s_load_blob_len > 0;
    if (blob) {
        const int ok = boot_state_load_buffer_resumable(s_load_blob, s_load_blob_len, s_bios_checksum, s_entry_pc, ctx);
        const size_t len = s_load_blob_len;
        // Freed before the result is looked at, since a successful load leaves this function
        // without returning.
        std::free(s_load_blob);
        s_load_blob = nullptr;
        s_load_blob_len = 0;
        if (!ok) {
            std::fprintf(stderr, "savestate: LOAD FAILED blob (%zu bytes, entry=%08X)\n", len, s_entry_pc);
            load_failed(slot);
            return;
        }
    } else {
        char path[600];
        if (!s_configured || slot > 11 || !savestate_slot_path(slot, path, sizeof path)) {
            std::fprintf(stderr, "savestate: LOAD FAILED slot %d (no path)\n", slot);
            load_failed(slot);
            return;
        }
        if (!boot_state_load_resumable(path, s_bios_checksum, s_entry_pc, ctx)) {
            std::fprintf(stderr, "savestate: LOAD FAILED slot %d %s\n", slot, path);
            load_failed(slot);
            return;
        }
    }
    const char* suffix = blob ? " [blob]" : "";
    const uint32_t pc = ctx ? ctx->pc : 0;
    // Checked only now because the PC comes out of the loaded state. A null ctx gives 0 and fails
    // here too.
    if (!state_resume_pc_valid(pc)) {
        std::fprintf(stderr, "savestate: LOAD FAILED slot %d \xE2\x80\x94 resume pc=0x%08X (null/undispatchable)%s\n",
                     slot, pc, suffix);
        load_failed(slot);
        return;
    }
    const uint32_t t1 = state_now_ms();
    // These bring timing, interrupts and the disc drive in line with the restored state, so they
    // come before the guest runs again.
    psx_cycles_resync_after_restore(ctx);
    interrupts_resync_after_restore();
    cdrom_accelerate_after_savestate();
    ++s_status_generation;
    s_load_completed = 1;
    s_status_pending = 0;
    s_status_last_ok = 1;
    g_state_frontend.psx_frontend_on_savestate_loaded();
    const uint32_t t2 = state_now_ms();
    std::fprintf(stderr,
                 "savestate: LOADED slot %d -> resuming pc=0x%08X (boot=%.1f frontend=%.1f poll_total=%.1f ms)%s\n",
                 slot, pc, double(t1 - t0), double(t2 - t1), double(t2 - t0), suffix);
    g_state_frontend.psx_frontend_on_savestate_notify(1, slot, 1);
    // Control goes to the guest at pc and does not come back, so flags, notices and the log line
    // must all be done above.
    psx_scheduler_resume_at(pc);
}

// Returns 1 to refuse. The protocol requests skip this check, so they work while the machine is
// shared.
int refuse_while_shared()
{
    if (!g_state_frontend.machine_shared())
        return 0;
    std::fprintf(stderr, g_state_frontend.shared_run_host() ? "savestate: during netplay use host Shift+F / F (synced path)\n"
                                               : "savestate: netplay guest cannot save/load (host-only)\n");
    return 1;
}

// A return of 1 means accepted, not saved. A second request before the next poll replaces the
// first one's slot.
int file_save(int slot)
{
    if (!s_configured) {
        std::fprintf(stderr, "savestate: not configured\n");
        return 0;
    }
    if (!slot_valid(slot))
        return 0;
    s_save_failed = 0;
    s_last_save_pc = 0;
    // Gives the new request its full waiting time, even when the same slot was already being
    // deferred.
    s_save_defer_slot = kNoSlot;
    s_save_pending = slot;
    s_status_pending = 1;
    s_status_last_load = 0;
    s_status_last_slot = slot;
    return 1;
}

int file_load(int slot)
{
    if (!s_configured) {
        std::fprintf(stderr, "savestate: not configured\n");
        return 0;
    }
    if (!slot_valid(slot))
        return 0;
    // A finished load resumes through the scheduler, so it is refused here before anything is
    // recorded.
    if (!psx_hle_scheduler_enabled()) {
        std::fprintf(stderr, "savestate: load requires the HLE scheduler (default); PSX_HLE_SCHEDULER=0 run cannot "
                             "load states.\n");
        return 0;
    }
    s_load_pending = slot;
    s_status_last_slot = slot;
    s_load_failed = 0;
    s_load_completed = 0;
    s_status_pending = 1;
    s_status_last_load = 1;
    return 1;
}

int take(int& flag)
{
    const int v = flag;
    flag = 0;
    return v;
}

} // namespace

// ---- Slot files ----

void savestate_set_disc_scope(int disc)
{
    if (disc > 0)
        std::snprintf(s_disc_token, sizeof s_disc_token, "_disc%d", disc);
    else
        s_disc_token[0] = '\0';
}

// Three layouts: without a directory the files go in the working directory, without a BIOS token
// straight into dir, and with both into dir/token.
void savestate_configure(const char* dir, uint32_t bios_checksum, uint32_t entry_pc, const char* bios_token,
                         uint32_t virezazi_wordsum)
{
    s_configured = 1;
    s_bios_checksum = bios_checksum;
    s_entry_pc = entry_pc;
    s_root[0] = s_dir[0] = s_bios_token[0] = '\0';
    if (!dir || !*dir) {
        remove_stale_slot_temporaries();
        return;
    }
    if (!bios_token || !*bios_token) {
        std::snprintf(s_dir, sizeof s_dir, "%s", dir);
        make_dirs(s_dir);
        remove_stale_slot_temporaries();
        return;
    }
    std::string root(dir);
    strip_separators(root);
    std::snprintf(s_root, sizeof s_root, "%s", root.c_str());
    std::snprintf(s_bios_token, sizeof s_bios_token, "%s", bios_token);
    s_virezazi_wordsum = virezazi_wordsum;
    // Runs after the root and word sum are stored, and before the stale-file pass and the report
    // look at the final directory.
    migrate_by_bios();
    const std::string dir_text = std::string(s_root) + "/" + s_bios_token;
    // When root and token together pass 511 characters, the root itself is used instead of a
    // cut-off path.
    std::snprintf(s_dir, sizeof s_dir, "%s", dir_text.size() > 511 ? s_root : dir_text.c_str());
    make_dirs(s_dir);
    remove_stale_slot_temporaries();
    report_unscoped();
}

const char* savestate_dir()
{
    return s_dir;
}

const char* savestate_root_dir()
{
    return s_root;
}

const char* savestate_bios_token()
{
    return s_bios_token;
}

uint32_t savestate_virezazi_wordsum()
{
    return s_virezazi_wordsum;
}

void savestate_get_integrity(uint32_t* bios_checksum, uint32_t* entry_pc)
{
    if (bios_checksum)
        *bios_checksum = s_bios_checksum;
    if (entry_pc)
        *entry_pc = s_entry_pc;
}

// Only builds the name; a return of 1 doesn't mean that the file exists.
int savestate_slot_path(int slot, char* buffer, size_t size)
{
    if (!s_configured || !buffer || size == 0 || !slot_valid(slot))
        return 0;
    format_slot_file(slot, "pst", buffer, size);
    return 1;
}

int savestate_slot_exists(int slot)
{
    char path[600];
    if (!savestate_slot_path(slot, path, sizeof path))
        return 0;
    struct stat st{};
    // An empty file counts as no slot, as it does in savestate_slot_mtime and savestate_read_slot.
    return ::stat(path, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 ? 1 : 0;
}

int savestate_slot_mtime(int slot, int64_t* out_time)
{
    // Cleared first, so a caller that ignores the return value reads 0 for a missing slot.
    if (out_time)
        *out_time = 0;
    char path[600];
    if (!savestate_slot_path(slot, path, sizeof path))
        return 0;
    struct stat st{};
    if (::stat(path, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0)
        return 0;
    if (out_time)
        *out_time = int64_t(st.st_mtime);
    return 1;
}

int savestate_capture_thumb(int slot)
{
    char path[600];
    if (!thumb_path(slot, path, sizeof path))
        return 0;
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    // A display without a usable size is sampled as 320 by 240.
    const int w = info.width > 0 ? info.width : 320;
    const int h = info.height > 0 ? info.height : 240;
    std::vector<uint8_t> file(kThumbFileBytes);
    LeWriter out(file.data());
    out.u32(kThumbMagic);
    out.u32(kThumbWidth);
    out.u32(kThumbHeight);
    // Nearest-pixel scaling. The shift by 7 divides by the width of 128, so it must change with
    // kThumbWidth: at 320 by 240 the last thumbnail pixel (127, 95) reads (317, 237). The OR makes
    // each pixel opaque.
    for (int y = 0; y < kThumbHeight; ++y)
        for (int x = 0; x < kThumbWidth; ++x)
            out.u32(info.disabled ? 0xFF000000u
                                  : (gpu_display_pixel_argb(&info, (x * w) >> 7, (y * h) / kThumbHeight) | 0xFF000000u));
    return host_write_file_atomic(path, file.data(), file.size()) ? 1 : 0;
}

int savestate_read_thumb(int slot, uint32_t* pixels, int width, int height)
{
    char path[600];
    // No scaling is done on reading, so the caller must pass exactly 128 by 96 and room for 12,288
    // pixels.
    if (!pixels || width != kThumbWidth || height != kThumbHeight || !thumb_path(slot, path, sizeof path))
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    uint8_t head[12];
    bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
    if (ok) {
        LeReader in(head);
        ok = in.u32() == kThumbMagic && in.u32() == uint32_t(kThumbWidth) && in.u32() == uint32_t(kThumbHeight);
    }
    // The whole body is read before pixels is touched, so a short file leaves the caller's picture
    // as it was.
    std::vector<uint8_t> body(size_t(kThumbWidth) * kThumbHeight * 4);
    ok = ok && std::fread(body.data(), 1, body.size(), f) == body.size();
    std::fclose(f);
    if (!ok)
        return 0;
    LeReader in(body.data());
    for (size_t i = 0; i < size_t(kThumbWidth) * kThumbHeight; ++i)
        pixels[i] = in.u32();
    return 1;
}

// On success the caller owns the buffer and releases it with std::free; on failure it gets null
// and 0.
int savestate_read_slot(int slot, uint8_t** out_data, size_t* out_size)
{
    if (!out_data || !out_size)
        return 0;
    *out_data = nullptr;
    *out_size = 0;
    char path[600];
    if (!savestate_slot_path(slot, path, sizeof path))
        return 0;
    FILE* f = std::fopen(path, "rb");
    if (!f)
        return 0;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    // Rejects a failed size query, an empty file and anything above 8 MiB before memory is
    // allocated.
    if (size <= 0 || size_t(size) > kSlotFileMaxBytes || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return 0;
    }
    auto* data = static_cast<uint8_t*>(std::malloc(size_t(size)));
    const bool ok = data && std::fread(data, 1, size_t(size), f) == size_t(size);
    std::fclose(f);
    if (!ok) {
        std::free(data);
        return 0;
    }
    *out_data = data;
    *out_size = size_t(size);
    return 1;
}

// reason becomes "not_configured", "missing", the container check's own text, or empty on success;
// it may be null.
int savestate_slot_compatible(int slot, char* reason, size_t reason_size)
{
    auto say = [&](const char* text) {
        if (reason && reason_size)
            std::snprintf(reason, reason_size, "%s", text);
    };
    if (!s_configured) {
        say("not_configured");
        return 0;
    }
    uint8_t* data = nullptr;
    size_t size = 0;
    if (!savestate_read_slot(slot, &data, &size)) {
        say("missing");
        return 0;
    }
    char local[256];
    const int ok = boot_state_check_buffer(data, size, s_bios_checksum, s_entry_pc, local, sizeof local);
    std::free(data);
    say(ok ? "" : local);
    return ok;
}

// Stores the bytes as given and leaves the slot's thumbnail alone; savestate_slot_compatible is
// what checks the container.
int savestate_write_slot(int slot, const void* data, size_t length)
{
    if (!data || length == 0)
        return 0;
    char path[600];
    if (!s_configured || !savestate_slot_path(slot, path, sizeof path)) {
        std::fprintf(stderr, "savestate: write_slot=%d failed (not configured / bad slot) dir='%s' configured=%d\n",
                     slot, s_dir, s_configured);
        return 0;
    }
    make_dirs(s_dir);
    std::string error;
    if (!host_write_file_atomic(path, data, length, &error)) {
        std::fprintf(stderr, "savestate: write_slot('%s') failed: %s\n", path, error.c_str());
        return 0;
    }
    return 1;
}

// ---- Requests ----

int savestate_request_save(int slot)
{
    return refuse_while_shared() ? 0 : file_save(slot);
}

int savestate_request_load(int slot)
{
    return refuse_while_shared() ? 0 : file_load(slot);
}

int savestate_request_save_protocol(int slot)
{
    return file_save(slot);
}

int savestate_request_load_protocol(int slot)
{
    // A leftover blob would otherwise be loaded in place of the slot's file.
    std::free(s_load_blob);
    s_load_blob = nullptr;
    s_load_blob_len = 0;
    return file_load(slot);
}

int savestate_request_load_blob_protocol(const void* data, size_t length)
{
    if (!s_configured) {
        std::fprintf(stderr, "savestate: load_blob \xE2\x80\x94 not configured\n");
        return 0;
    }
    if (!data || length == 0 || length > kBootStateMaxBytes)
        return 0;
    if (!psx_hle_scheduler_enabled()) {
        std::fprintf(stderr, "savestate: load_blob requires the HLE scheduler\n");
        return 0;
    }
    auto* copy = static_cast<uint8_t*>(std::malloc(length));
    if (!copy) {
        std::fprintf(stderr, "savestate: load_blob malloc(%zu) failed\n", length);
        return 0;
    }
    // The old blob is freed only after the copy is made, so a failed allocation leaves it in place
    // and data may even point into it.
    std::memcpy(copy, data, length);
    std::free(s_load_blob);
    s_load_blob = copy;
    s_load_blob_len = length;
    s_load_failed = 0;
    s_load_completed = 0;
    // Any value from 0 up wakes poll_load, which then takes the blob and never opens slot 0's
    // file. Logs and notices show slot 0.
    s_load_pending = 0;
    return 1;
}

int savestate_pending()
{
    return s_save_pending >= 0 || s_load_pending >= 0 ? 1 : 0;
}

void savestate_status_json(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    // Only the members of a JSON object, without braces, so the caller can place them inside a
    // larger one.
    std::snprintf(buffer, size, "\"generation\":%u,\"pending\":%d,\"last_ok\":%d,\"last_op\":\"%s\",\"last_slot\":%d",
                  s_status_generation, s_status_pending, s_status_last_ok, s_status_last_load ? "load" : "save",
                  s_status_last_slot);
}

int savestate_take_load_completed()
{
    return take(s_load_completed);
}

int savestate_take_load_failed()
{
    return take(s_load_failed);
}

int savestate_take_save_failed()
{
    return take(s_save_failed);
}

// Zero from the moment a save is accepted until it succeeds, and after a failure.
uint32_t savestate_last_save_pc()
{
    return s_last_save_pc;
}

void savestate_poll(CPUState* ctx, uint32_t hint)
{
    // While a save is deferred the load must wait, or it would replace the very state that was to
    // be saved.
    if (s_save_pending >= 0 && !poll_save(ctx, hint))
        return;
    if (s_load_pending >= 0)
        poll_load(ctx);
}

void savestate_reset_for_tests()
{
    s_configured = 0;
    s_bios_checksum = s_entry_pc = 0;
    s_root[0] = s_dir[0] = s_bios_token[0] = s_disc_token[0] = '\0';
    s_virezazi_wordsum = 0;
    s_save_pending = s_load_pending = s_save_defer_slot = kNoSlot;
    s_save_defer_t0 = 0;
    std::free(s_load_blob);
    s_load_blob = nullptr;
    s_load_blob_len = 0;
    s_last_save_pc = 0;
    s_save_failed = s_load_failed = s_load_completed = 0;
    s_status_generation = 0;
    s_status_pending = s_status_last_ok = s_status_last_load = 0;
    s_status_last_slot = kNoSlot;
}
