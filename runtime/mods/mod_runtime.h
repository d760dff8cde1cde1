// The mod runtime: one process-wide record, reached only through state(), that turns the
// user's mod selection into a plan and puts it in force for one run. Start-up initialises
// it from the mods folder, the launcher edits the selection through the provider table,
// and the commit resolves the selection, checks the plan against the disc (every disc
// guard and stock-overlay checksum at once), builds the derived disc and installs the
// plan; the machine's hooks (mod_hooks.h) then apply it. Everything runs on the main
// thread; nothing is locked.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runtime/machine/machine_state.h"
#include "runtime/mods/mod_image_hash.h"
#include "runtime/mods/mod_packages.h"
#include "runtime/mods/mod_provider.h"

namespace DUREzavorV4 {

using ModSectorIndex = std::map<uint32_t, std::vector<uint64_t>>;

// Whether the executable writes were applied or refused for this boot. Every write of it
// keeps the dispatch watch's bit for it (set while not handled), so that the diagnostics'
// recorder tests that word rather than this flag; `value` is the byte the mod runtime
// publishes for the dispatch (g_mod_entry_settled). A copy made is not the state and sets
// nothing; a copy assigned to the state is a write.
struct ModEntryHandled {
    bool value = false;
    ModEntryHandled() = default;
    ModEntryHandled(const ModEntryHandled&) = default;
    ModEntryHandled& operator=(bool handled)
    {
        value = handled;
        psx_dispatch_watch(kDispatchWatchModEntry, !handled);
        return *this;
    }
    ModEntryHandled& operator=(const ModEntryHandled& other) { return *this = other.value; }
    operator bool() const { return value; }
};

struct RuntimeMods {
    ModPackageManager manager;
    ModResolution committed;  // the plan in force; its fingerprint names it in messages
    ModResolution preview;    // re-resolved after each launcher edit, for its diagnostics
    // Which writes and overlays of `committed` touch each disc sector, for raw
    // 2352-byte reads and for 2048-byte user-data reads.
    ModSectorIndex raw_write_index;
    ModSectorIndex user_write_index;
    ModSectorIndex raw_overlay_index;
    ModSectorIndex user_overlay_index;
    std::string game_id;
    std::string last_error;  // the last failure of a runtime or provider operation
    std::string exe_sha256;
    std::string disc_sha256;
    std::filesystem::path disc_path;
    std::filesystem::path derived_disc_path;  // the image to mount instead, when the plan builds one
    uint32_t entry_address = 0;               // the game's entry address AND 0x1FFFFFFF
    bool active = false;                      // the store was scanned and the selection loaded
    ModEntryHandled entry_handled;            // executable writes applied or refused for this boot
    bool disc_patches_enabled = false;
    bool disc_rejected = false;                          // a disc guard failed; patching stays off
    const ModResolution::Plugin* current_plugin = nullptr;  // the plugin whose function is running
    // The executable guard refused the plan at the entry dispatch: it stays refused for
    // the run, whatever state is loaded later.
    bool exe_rejected = false;
    // The file `disc_sha256` was computed from, with its size and time: while they hold,
    // the hash is reused instead of reading the whole disc again.
    ImageFileIdentity disc_sha256_of;
};

// Built on first use (thread-safe), destroyed at exit.
RuntimeMods& state();

// ---- Initialisation and commit ----
// Scans the store under `mods_root` and loads the selection; false with the store's
// reason (the runtime then stays inactive: no hook does anything, the game runs without
// mods). The executable image is hashed for the packages' targets; an image that cannot
// be hashed leaves the hash empty.
bool mod_runtime_initialize(const std::filesystem::path& mods_root, const std::string& game_id,
                            uint32_t entry_address, const std::filesystem::path& exe_image,
                            std::string* error = nullptr);
// Resolves the selection for the disc, checks the plan (executable patches inside guest
// RAM; the disc guards and the stock-overlay checksums against the image that will be
// mounted), builds its derived disc, saves the selection and installs the plan. True
// without doing anything while inactive. On failure the previous plan stays in force.
bool mod_runtime_commit(const std::filesystem::path& disc, std::string* error = nullptr);
// No mods for a netplay session: the plan is dropped (the saved selection is kept).
bool mod_runtime_clear_for_netplay(std::string* error = nullptr);
const std::string& mod_runtime_fingerprint();
// The derived disc to mount instead of the chosen one; empty when the plan has none.
const std::filesystem::path& mod_runtime_effective_disc_path();
// The one table the launcher reaches the mods through.
const TavrixLauncherCModProvider* mod_runtime_launcher_provider();

// The disc hash the selection needs, kept up to date for `disc_path`: read only when a
// selected package with a feature on names its disc by hash, and read again only when the
// file changed. Empty otherwise (and when the disc cannot be read).
void mod_runtime_update_disc_hash();

// ---- Provider getters ----
// Each takes the provider's context first and ignores it. A null text or record or a
// negative index gives 0; a record is zeroed and filled only when the result is 1.
// Packages are visited in id order, versions in text order, the rest in manifest order;
// "selected version" is the store's selected_package.
int provider_package_count(void* context);
int provider_package_get(void* context, int index, TavrixLauncherCModPackage* out);
int provider_version_count(void* context, const char* package_id);
int provider_version_get(void* context, const char* package_id, int index, TavrixLauncherCModVersion* out);
int provider_choice_get(void* context, const char* package_id, const char* option_id, int index,
                        TavrixLauncherCModChoice* out);
int provider_feature_count(void* context);
int provider_feature_get(void* context, int index, TavrixLauncherCModFeature* out);
int provider_feature_choice_get(void* context, const char* package_id, const char* feature_id, const char* option_id,
                                int index, TavrixLauncherCModChoice* out);
int provider_feature_resource_count(void* context, const char* package_id, const char* feature_id);
int provider_diagnostic_count(void* context, const char* package_id, const char* feature_id);
const char* provider_error(void* context);
int provider_option_get(void* context, const char* package_id, int index, TavrixLauncherCModOption* out);
int provider_feature_option_get(void* context, const char* package_id, const char* feature_id, int index,
                                TavrixLauncherCModOption* out);
int provider_diagnostic_get(void* context, const char* package_id, const char* feature_id, int index,
                            TavrixLauncherCModDiagnostic* out);
int provider_feature_resource_get(void* context, const char* package_id, const char* feature_id, int index,
                                  TavrixLauncherCModResource* out);

// ---- Provider changes ----
// Each applies one change to the store; on success the launcher's preview plan is
// resolved again (once a commit has recorded a disc) and the error text emptied, on
// failure the store's reason is kept for provider_error. A missing argument gives 0 and
// changes nothing.
int provider_install(void* context, const char* archive_path);
int provider_remove(void* context, const char* package_id, const char* version);
int provider_enable(void* context, const char* package_id, int enabled);
int provider_select(void* context, const char* package_id, const char* version);
int provider_set_option(void* context, const char* package_id, const char* option_id, const char* value);
int provider_feature_enable(void* context, const char* package_id, const char* feature_id, int enabled);
int provider_feature_set_option(void* context, const char* package_id, const char* feature_id,
                                const char* option_id, const char* value);
int provider_feature_resource_set_path(void* context, const char* package_id, const char* feature_id,
                                       const char* resource_id, const char* path);
int provider_commit(void* context, const char* disc_path);
int provider_commit_netplay(void* context, const char* disc_path);

// The package's options of one feature, in manifest order.
std::vector<const ModOption*> provider_feature_options(const ModPackage& package, const std::string& feature_id);

// The diagnostic names the feature in either of its two pairs.
bool diagnostic_matches(const ModResolution::Diagnostic& diagnostic, const std::string& package_id,
                        const std::string& feature_id);

// Stores one main-executable write into guest RAM (no guard check: the caller compares
// first) and marks the stored ranges as changed code.
void apply_main_write(const ModResolution::Write& write);

// Every byte a main-executable write reads (its guard) or stores lies in the 2 MiB of
// guest RAM, through KUSEG, KSEG0 or KSEG1: such a write can never reach an I/O register.
bool main_write_in_ram(const ModResolution::Write& write);

// One argument as the Microsoft C runtime's command-line parser reads it back: unchanged
// without blanks or quotes, else quoted with the backslashes before quotes doubled.
std::string quote_windows_argument(const std::string& argument);

} // namespace DUREzavorV4
