// Initialisation, commit and the netplay clear of the mod runtime, and the checks a plan
// must pass before it is installed.
#include <algorithm>
#include <cstdio>

#include "runtime/disc/disc_path.h"
#include "runtime/disc/cue_sheet.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/mods/mod_derived_disc.h"
#include "runtime/mods/mod_hooks.h"
#include "runtime/mods/mod_runtime.h"
#include "runtime/platform/log.h"

namespace DUREzavorV4 {

namespace fs = std::filesystem;

namespace {

// Records the reason in the shared state as well as for the caller, and returns false so that a
// check can end with "return fail(...)".
bool fail(std::string* error, const std::string& text)
{
    state().last_error = text;
    if (error)
        *error = text;
    return false;
}

std::string party(const std::string& package, const std::string& feature)
{
    return package + "/" + feature;
}

// Keeps the low 32 bits only: 0x180010000 prints as 0x80010000.
std::string hex32(uint64_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", unsigned(uint32_t(value)));
    return text;
}

bool is_disc_target(ModPatchTarget target)
{
    return target == ModPatchTarget::disc_raw || target == ModPatchTarget::disc_user;
}

// Meant for disc targets: whatever is not disc_raw gets the user-data size, main_exe included.
uint32_t sector_size(ModPatchTarget target)
{
    return target == ModPatchTarget::disc_raw ? PS1::kSectorRawBytes : PS1::kSectorUserBytes;
}

// The plan reads the disc: a disc write with a guard, or an overlay with a stock checksum.
bool plan_checks_disc(const ModResolution& plan)
{
    // Lets a plan without guards or stock checksums pass without a disc image being opened.
    for (const ModResolution::Write& write : plan.writes)
        if (is_disc_target(write.target) && !write.expected.empty())
            return true;
    for (const ModResolution::Overlay& overlay : plan.overlays)
        if (!overlay.expected_sha256.empty())
            return true;
    return false;
}

// Every guard of the plan's disc writes and every stock checksum of its overlays, on the
// image the game will read: the derived disc when the plan builds one, else the chosen
// disc. A disc that does not carry the bytes the plan was made for is refused here,
// before the game starts, instead of at some later read.
bool check_disc(const ModResolution& plan, const fs::path& image, std::string* error)
{
    if (!plan_checks_disc(plan))
        return true;
    if (image.empty())
        return fail(error, "the selected mods patch the disc, but no disc image was chosen");
    const fs::path mounted = resolve_disc_path(image).mount_path;
    const bool chd = path_has_extension_ci(mounted, ".chd");
    PS1::ISOReader reader;
    if (!reader.Open(mounted.string()))
        return fail(error, (chd ? "cannot open stock CHD range: " : "cannot open stock image range: ") +
                               mounted.string());

    // Sized for a raw sector, so it holds the result of either kind of read.
    std::vector<uint8_t> sector(PS1::kSectorRawBytes);
    for (const ModResolution::Write& write : plan.writes) {
        if (!is_disc_target(write.target) || write.expected.empty())
            continue;
        const uint32_t size = sector_size(write.target);
        // Offsets count bytes in the target's own sector size: offset 5000 is LBA 2+904 in user
        // data (2048 bytes a sector) but LBA 2+296 in raw sectors (2352).
        const uint64_t lba = write.offset / size;
        const uint64_t at = write.offset % size;
        const bool raw = write.target == ModPatchTarget::disc_raw;
        const std::string where = " at LBA " + std::to_string(lba) + "+" + std::to_string(at);
        // One sector is read per guard, so the guard must end inside it. At 2046 in user data two
        // bytes fit exactly; a third is refused, and the comparison below would otherwise run past
        // the sector's data.
        if (at + write.expected.size() > size)
            return fail(error, party(write.package, write.feature) + ": disc patch crosses a sector" + where);
        // The range is tested in 64 bits before the number is narrowed, so a huge LBA can't wrap
        // round to a sector that exists.
        const bool read = lba < reader.GetSectorCount() &&
                          (raw ? reader.ReadRawSector(uint32_t(lba), sector.data())
                               : reader.ReadSector(uint32_t(lba), sector.data()));
        if (!read)
            return fail(error, party(write.package, write.feature) + ": cannot read the disc" + where);
        if (!std::equal(write.expected.begin(), write.expected.end(), sector.begin() + long(at)))
            return fail(error, party(write.package, write.feature) +
                                   ": disc expected-byte guard failed" + where + " (the disc is not the one the mod "
                                   "was made for)");
    }
    for (const ModResolution::Overlay& overlay : plan.overlays) {
        if (overlay.expected_sha256.empty())
            continue;
        std::string hash, why;
        // An overlay may span many sectors, so its range is hashed instead of compared. The stock
        // range is as long as the data that replaces it.
        if (!sha256_disc_range(reader, chd, overlay.target, overlay.offset, overlay.data.size(), hash, &why))
            return fail(error, why);
        if (hash != overlay.expected_sha256)
            return fail(error, party(overlay.package, overlay.feature) + ": stock overlay range checksum failed");
    }
    return true;
}

bool check_executable_writes(const ModResolution& plan, std::string* error)
{
    for (const ModResolution::Write& write : plan.writes)
        if (write.target == ModPatchTarget::main_exe && !main_write_in_ram(write))
            return fail(error, party(write.package, write.feature) + ": executable patch at " + hex32(write.offset) +
                                   " is outside guest RAM");
    return true;
}

// A selected package with a feature on names its disc by hash.
bool selection_needs_disc_hash(const ModPackageManager& manager)
{
    // Hashing a disc image means reading it, so this decides whether the hash is needed at all. A
    // package counts once one of its features is on.
    for (const auto& [id, versions] : manager.packages) {
        (void)versions;
        const ModPackage* package = manager.selected_package(id);
        if (!package)
            continue;
        bool on = false;
        for (const ModFeature& feature : package->features)
            on = on || manager.feature_enabled(id, feature.id);
        if (!on)
            continue;
        for (const ModTarget& target : package->targets)
            if (!target.disc_sha256.empty())
                return true;
    }
    return false;
}

// The indexes hold positions in the committed plan's lists, so they must be cleared or rebuilt
// whenever that plan is replaced.
void clear_indexes(RuntimeMods& st)
{
    st.raw_write_index.clear();
    st.user_write_index.clear();
    st.raw_overlay_index.clear();
    st.user_overlay_index.clear();
}

// Call after st.committed is set. Raw and user sectors have separate maps because their offsets
// are divided by different sizes.
void index_plan(RuntimeMods& st)
{
    clear_indexes(st);
    const ModResolution& plan = st.committed;
    for (size_t i = 0; i < plan.writes.size(); ++i) {
        // A write is filed under the sector of its first byte. Executable writes go into neither
        // map.
        const ModResolution::Write& write = plan.writes[i];
        if (write.target == ModPatchTarget::disc_raw)
            st.raw_write_index[uint32_t(write.offset / PS1::kSectorRawBytes)].push_back(i);
        else if (write.target == ModPatchTarget::disc_user)
            st.user_write_index[uint32_t(write.offset / PS1::kSectorUserBytes)].push_back(i);
    }
    for (size_t i = 0; i < plan.overlays.size(); ++i) {
        const ModResolution::Overlay& overlay = plan.overlays[i];
        // With no data the "- 1" below would point before the overlay, and at offset 0 it would
        // wrap to a huge sector number.
        if (overlay.data.empty())
            continue;
        const bool raw = overlay.target == ModPatchTarget::disc_raw;
        const uint64_t size = raw ? PS1::kSectorRawBytes : PS1::kSectorUserBytes;
        ModSectorIndex& index = raw ? st.raw_overlay_index : st.user_overlay_index;
        // An overlay is filed under each sector it touches: 100 user bytes at offset 2000 end at
        // byte 2099, so sectors 0 and 1 both list it.
        const uint64_t last = (overlay.offset + overlay.data.size() - 1) / size;
        for (uint64_t sector = overlay.offset / size; sector <= last; ++sector)
            index[uint32_t(sector)].push_back(i);
    }
}

} // namespace

// Leaves the hash empty when it is not needed or can't be had. The identity is stored beside it,
// so an unchanged image is not hashed again on the next commit.
void mod_runtime_update_disc_hash()
{
    RuntimeMods& st = state();
    if (st.disc_path.empty() || !selection_needs_disc_hash(st.manager)) {
        st.disc_sha256.clear();
        st.disc_sha256_of = {};
        return;
    }
    ImageFileIdentity identity;
    if (!image_file_identity(st.disc_path, identity)) {
        st.disc_sha256.clear();
        st.disc_sha256_of = {};
        return;
    }
    if (!st.disc_sha256.empty() && identity == st.disc_sha256_of)
        return;
    std::string hash;
    if (!sha256_file(st.disc_path, hash, nullptr))
        hash.clear();
    st.disc_sha256 = hash;
    // After a failed hash the identity is cleared too, so the next call tries again.
    st.disc_sha256_of = hash.empty() ? ImageFileIdentity{} : identity;
}

// Must succeed before a commit has any effect: active is set last, and until then
// mod_runtime_commit returns true without doing anything. The whole state is reset first, so an
// earlier committed plan is gone even when this fails.
bool mod_runtime_initialize(const fs::path& mods_root, const std::string& game_id, uint32_t entry_address,
                            const fs::path& exe_image, std::string* error)
{
    RuntimeMods& st = state();
    st = RuntimeMods();
    mod_runtime_install_hooks();
    st.manager.set_root(mods_root);
    st.game_id = game_id;
    // Drops the top three address bits, so 0x80010000 and 0xA0010000 both become 0x00010000.
    st.entry_address = entry_address & 0x1FFFFFFF;
    if (!st.manager.scan(&st.last_error) || !st.manager.load_state(&st.last_error)) {
        if (error)
            *error = st.last_error;
        return false;
    }
    // A hash that can't be made does not stop initialisation; it stays empty and is handed to
    // resolve that way.
    if (!exe_image.empty() && !sha256_plain_file(exe_image, st.exe_sha256, nullptr))
        st.exe_sha256.clear();
    st.last_error.clear();
    st.active = true;
    return true;
}

// The committed plan is replaced only after every step has passed, so a failure leaves the
// previous one installed. The disc path, its hash and the preview have changed by then.
bool mod_runtime_commit(const fs::path& disc, std::string* error)
{
    RuntimeMods& st = state();
    if (!st.active)
        return true;
    st.disc_path = disc;
    mod_runtime_update_disc_hash();

    ModResolution plan = st.manager.resolve(st.game_id, st.exe_sha256, st.disc_sha256);
    // Kept even when the plan is refused, so its errors remain readable in the preview.
    st.preview = plan;
    if (!plan.ok) {
        std::string joined;
        for (const std::string& reason : plan.errors)
            joined += (joined.empty() ? "" : "\n") + reason;
        return fail(error, joined);
    }
    // Needs no disc, so it runs before a derived disc is built, which can take long.
    if (!check_executable_writes(plan, error))
        return false;
    fs::path derived;
    if (!materialize_derived_disc(st.manager.root, st.disc_path, plan, derived, &st.last_error)) {
        if (error)
            *error = st.last_error;
        return false;
    }
    if (!check_disc(plan, derived.empty() ? st.disc_path : derived, error))
        return false;
    // With nothing installed and nothing chosen there is no selection to keep: a run
    // without mods writes nothing (and works from a folder it cannot write to).
    const bool nothing_to_keep = st.manager.packages.empty() && st.manager.selections.empty();
    // Saving comes before installing: if it fails, the session goes on with the plan it had.
    if (!nothing_to_keep && !st.manager.save_state(&st.last_error)) {
        if (error)
            *error = st.last_error;
        return false;
    }
    // The plan is moved from here on; index_plan reads the committed copy.
    st.committed = std::move(plan);
    index_plan(st);
    st.derived_disc_path = derived;
    st.entry_handled = false;
    st.exe_rejected = false;
    st.last_error.clear();
    return true;
}

// Drops the plan but not the user's selections, and saves nothing. The runtime stays active, so a
// later commit resolves the same choices again.
bool mod_runtime_clear_for_netplay(std::string* error)
{
    RuntimeMods& st = state();
    if (error)
        error->clear();
    if (!st.active)
        return true;
    st.committed = ModResolution();
    st.preview = ModResolution();
    clear_indexes(st);
    st.derived_disc_path.clear();
    st.entry_handled = st.disc_patches_enabled = st.disc_rejected = st.exe_rejected = false;
    st.last_error.clear();
    psx_log_info("mods cleared for netplay (vanilla session)");
    return true;
}

// Refers to the committed plan itself, so the text changes with the next successful commit or
// clear; copy it to keep it.
const std::string& mod_runtime_fingerprint()
{
    return state().committed.fingerprint;
}

// Empty when the committed plan has no derived disc. Otherwise it names a cue sheet or a bare
// image, depending on what the stock disc was.
const fs::path& mod_runtime_effective_disc_path()
{
    return state().derived_disc_path;
}

} // namespace DUREzavorV4
