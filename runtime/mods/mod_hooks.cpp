// The committed plan in the running game: executable patches at the entry dispatch and
// after a state restore, disc patches and overlays on every sector read, and the plugins
// with the C interface they are given.
#include "runtime/mods/mod_hooks.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "runtime/machine/cpu_state.h"
#include "runtime/machine/memory.h"
#include "runtime/disc/iso_reader.h"
#include "runtime/guest_code/guest_code_services.h"
#include "runtime/widescreen/ws_engine.h"
#include "runtime/mods/mod_memory.h"
#include "runtime/mods/mod_plugin_api.h"
#include "runtime/mods/mod_registry.h"
#include "runtime/mods/mod_runtime.h"
#include "runtime/mods/mod_services.h"
#include "runtime/core/dispatch_steps.h"
#include "runtime/core/vblank_listeners.h"
#include "runtime/machine/machine_hooks.h"
#include "runtime/diag/trace/diag_entries.h"

namespace DUREzavorV4 {

namespace {

constexpr int kModeByte = 15;
constexpr int kSubmodeByte = 18;
constexpr uint8_t kSubmodeForm2 = 0x20;
constexpr int kForm1UserData = 24;

bool plan_in_force()
{
    return state().active && state().committed.ok;
}

// The text and its NUL into the buffer, only when it is not empty and fits.
int copy_out(const std::string& text, char* out, uint32_t capacity)
{
    if (text.empty() || text.size() + 1 > capacity)
        return 0;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 1;
}

// The first guest byte of the plan's executable writes that is neither the expected byte
// nor (with `restored` given) the byte the plan itself stores there; true when every byte
// passes.
bool executable_guards_hold(const ModResolution& plan, const std::map<uint32_t, uint8_t>* restored, uint32_t& at)
{
    for (const ModResolution::Write& write : plan.writes) {
        if (write.target != ModPatchTarget::main_exe)
            continue;
        for (size_t i = 0; i < write.expected.size(); ++i) {
            const uint32_t address = uint32_t(write.offset + i);
            const uint8_t byte = uint8_t(psx_read_byte(address));
            if (byte == write.expected[i])
                continue;
            if (restored) {
                const auto planned = restored->find(address);
                if (planned != restored->end() && planned->second == byte)
                    continue;
            }
            at = address;
            return false;
        }
    }
    return true;
}

// Stores every executable write; the number stored.
size_t apply_executable_writes(const ModResolution& plan)
{
    size_t applied = 0;
    for (const ModResolution::Write& write : plan.writes)
        if (write.target == ModPatchTarget::main_exe) {
            apply_main_write(write);
            ++applied;
        }
    return applied;
}

// Guest address -> the byte the plan's executable writes leave there (the last writer wins).
std::map<uint32_t, uint8_t> planned_bytes(const ModResolution& plan)
{
    std::map<uint32_t, uint8_t> bytes;
    const auto put = [&](uint64_t base, const ModBytes& data) {
        for (size_t i = 0; i < data.size(); ++i)
            bytes[uint32_t(base + i)] = data[i];
    };
    for (const ModResolution::Write& write : plan.writes) {
        if (write.target != ModPatchTarget::main_exe)
            continue;
        if (write.fields.empty())
            put(write.offset, write.bytes);
        else
            for (const ModResolution::Write::Field& field : write.fields)
                put(write.offset + field.offset, field.bytes);
    }
    return bytes;
}

void print_reapplied(const ModResolution& plan, size_t applied)
{
    if (applied > 0)
        std::printf("durezavor: reapplied mod plan %s after savestate restore\n", plan.fingerprint.c_str());
}

// One pass over a buffer seen as sector `lba` of one stream. False when a guard failed
// (the disc part of the plan is then off for the run).
bool patch_pass(ModPatchTarget target, uint32_t lba, uint8_t* buffer, uint64_t size)
{
    RuntimeMods& st = state();
    const ModResolution& plan = st.committed;
    const bool raw = target == ModPatchTarget::disc_raw;
    const uint64_t base = uint64_t(lba) * size;
    const uint64_t end = base + size;

    const ModSectorIndex& write_index = raw ? st.raw_write_index : st.user_write_index;
    std::vector<const ModResolution::Write*> writes;
    if (const auto found = write_index.find(lba); found != write_index.end())
        for (uint64_t position : found->second) {
            const ModResolution::Write& write = plan.writes[size_t(position)];
            if (write.target == target && write.offset >= base && write.offset + write.expected.size() <= end)
                writes.push_back(&write);
        }
    for (const ModResolution::Write* write : writes)
        if (!write->expected.empty() &&
            std::memcmp(buffer + (write->offset - base), write->expected.data(), write->expected.size()) != 0) {
            std::fprintf(stderr,
                         "durezavor: disc mod plan %s rejected at LBA %u+%zu (expected-byte guard failed; disc "
                         "overlay disabled)\n",
                         plan.fingerprint.c_str(), lba, size_t(write->offset - base));
            st.disc_rejected = true;
            return false;
        }
    // The manifest keeps every stored byte inside the guard, so inside the buffer.
    for (const ModResolution::Write* write : writes) {
        if (write->fields.empty()) {
            std::memcpy(buffer + (write->offset - base), write->bytes.data(), write->bytes.size());
            continue;
        }
        for (const ModResolution::Write::Field& field : write->fields)
            std::memcpy(buffer + (write->offset - base + field.offset), field.bytes.data(), field.bytes.size());
    }

    const ModSectorIndex& overlay_index = raw ? st.raw_overlay_index : st.user_overlay_index;
    if (const auto found = overlay_index.find(lba); found != overlay_index.end())
        for (uint64_t position : found->second) {
            const ModResolution::Overlay& overlay = plan.overlays[size_t(position)];
            const uint64_t from = std::max(overlay.offset, base);
            const uint64_t to = std::min(overlay.offset + overlay.data.size(), end);
            if (from < to)
                std::memcpy(buffer + (from - base), overlay.data.data() + (from - overlay.offset), size_t(to - from));
        }
    return true;
}

// Function-entry plugins, in registration order.
struct FunctionEntryPlugin {
    std::string name;
    uint32_t address = 0;
    PsxModFunctionEntryFn callback = nullptr;
};

std::vector<FunctionEntryPlugin>& function_entry_plugins()
{
    static std::vector<FunctionEntryPlugin> s_plugins;
    return s_plugins;
}

void run_plugins(void (*invoke)(const std::string&))
{
    RuntimeMods& st = state();
    if (!plan_in_force())
        return;
    for (const ModResolution::Plugin& plugin : st.committed.plugins) {
        st.current_plugin = &plugin;
        invoke(plugin.id);
        st.current_plugin = nullptr;
    }
}

} // namespace

void mod_clear_function_entry_plugins_for_tests()
{
    function_entry_plugins().clear();
}

} // namespace DUREzavorV4

using namespace DUREzavorV4;

extern "C" {

void mod_runtime_install_hooks(void)
{
    machine_hooks_set_mod_on_dispatch(mod_runtime_on_dispatch);
    // The check returns at once while the entry is handled: a dispatch may read that itself.
    g_mod_entry_settled = PsxModEntrySettled{mod_runtime_on_dispatch, &state().entry_handled.value};
    psx_vblank_listener_set(PsxVblankListener::mods, mod_runtime_on_vblank);
    g_machine_hooks.psx_mod_function_entry = psx_mod_function_entry;
    g_disc_sector_patch_hook = mod_runtime_patch_disc_sector;
    mod_memory_install();
}

} // extern "C"

// Inside the C block these would be C names the linker sees, whatever namespace holds them.
namespace {

// The entry dispatch itself: the plan's executable writes go in, or are refused.
[[gnu::noinline]] void apply_at_entry(RuntimeMods& st)
{
    st.entry_handled = true;
    const ModResolution& plan = st.committed;
    uint32_t at = 0;
    if (!executable_guards_hold(plan, nullptr, at)) {
        st.exe_rejected = true;
        std::fprintf(stderr,
                     "durezavor: mod plan %s rejected at 0x%08X (expected-byte guard failed; booting unmodified)\n",
                     plan.fingerprint.c_str(), at);
        return;
    }
    apply_executable_writes(plan);
    if (!plan.writes.empty())
        std::printf("durezavor: applied mod plan %s\n", plan.fingerprint.c_str());
}

// The state as the entry check last found it (the check runs on the guest thread only).
RuntimeMods* s_dispatch_state = nullptr;

[[gnu::noinline]] void on_first_dispatch(uint32_t pc);

} // namespace

extern "C" {

// Runs on every dispatch: with the state found once, the common answer (nothing to do) is
// three tests and no frame.
void mod_runtime_on_dispatch(uint32_t pc)
{
    RuntimeMods* st = s_dispatch_state;
    if (st == nullptr) [[unlikely]]
        return on_first_dispatch(pc);
    // Handled first: that is the answer for the whole run once the game's entry went by.
    if (st->entry_handled || !st->active || (pc & kPhysMask) != st->entry_address) [[likely]]
        return;
    apply_at_entry(*st);
}

} // extern "C"

namespace {

void on_first_dispatch(uint32_t pc)
{
    s_dispatch_state = &state();
    mod_runtime_on_dispatch(pc);
}

} // namespace

extern "C" {

void mod_runtime_on_savestate_loaded(void)
{
    RuntimeMods& st = state();
    if (!plan_in_force() || st.exe_rejected)
        return;
    const ModResolution& plan = st.committed;
    if (st.entry_handled) {
        print_reapplied(plan, apply_executable_writes(plan));
        return;
    }
    if (plan.writes.empty()) {
        st.entry_handled = true;
        return;
    }
    const std::map<uint32_t, uint8_t> planned = planned_bytes(plan);
    uint32_t at = 0;
    if (!executable_guards_hold(plan, &planned, at)) {
        std::fprintf(stderr,
                     "durezavor: mod plan %s rejected after savestate restore at 0x%08X (expected-byte guard "
                     "failed)\n",
                     plan.fingerprint.c_str(), at);
        return;
    }
    const size_t applied = apply_executable_writes(plan);
    st.entry_handled = true;
    print_reapplied(plan, applied);
}

void mod_runtime_enable_disc_patches(void)
{
    if (state().active)
        state().disc_patches_enabled = true;
}

int mod_runtime_patch_disc_sector(uint32_t lba, int raw, uint8_t* buffer, int length)
{
    RuntimeMods& st = state();
    if (!st.active || !st.disc_patches_enabled || st.disc_rejected || !buffer || length <= 0 || !st.committed.ok)
        return 0;
    if (!raw)
        return patch_pass(ModPatchTarget::disc_user, lba, buffer, uint64_t(length)) ? 0 : 1;
    if (!patch_pass(ModPatchTarget::disc_raw, lba, buffer, uint64_t(length)))
        return 1;
    // A Mode 2 Form 1 sector also carries user data at 24: the user-stream patches reach
    // the game however it reads the sector.
    if (length >= kForm1UserData + int(PS1::kSectorUserBytes) && buffer[kModeByte] == 2 &&
        (buffer[kSubmodeByte] & kSubmodeForm2) == 0)
        return patch_pass(ModPatchTarget::disc_user, lba, buffer + kForm1UserData, PS1::kSectorUserBytes) ? 0 : 1;
    return 0;
}

void mod_runtime_activate_plugins(void)
{
    run_plugins(mod_invoke_activation_plugin);
}

void mod_runtime_on_vblank(void)
{
    run_plugins(mod_invoke_vblank_plugin);
}

void psx_mod_function_entry(CPUState* ctx, uint32_t address)
{
    if (!ctx)
        return;
    const std::vector<FunctionEntryPlugin>& plugins = function_entry_plugins();
    for (size_t i = 0; i < plugins.size(); ++i)
        if (plugins[i].address == address)
            plugins[i].callback(ctx, address);
}

int psx_mod_register_function_entry_plugin(const char* name, uint32_t address, PsxModFunctionEntryFn callback)
{
    if (!name || !*name || address == 0 || !callback)
        return 0;
    std::vector<FunctionEntryPlugin>& plugins = function_entry_plugins();
    for (const FunctionEntryPlugin& plugin : plugins)
        if (plugin.name == name && plugin.address == address)
            return 0;
    plugins.push_back({name, address, callback});
    return 1;
}

int psx_mod_option_value(const char* package_id, const char* feature_id, const char* option_id, char* out,
                         uint32_t capacity)
{
    if (out && capacity)
        out[0] = 0;
    if (!package_id || !feature_id || !option_id || !out || !capacity || !plan_in_force())
        return 0;
    return copy_out(state().manager.feature_option_value(package_id, feature_id, option_id), out, capacity);
}

int psx_mod_current_resource_path(const char* resource_id, char* out, uint32_t capacity)
{
    if (out && capacity)
        out[0] = 0;
    const ModResolution::Plugin* plugin = state().current_plugin;
    if (!resource_id || !*resource_id || !out || !capacity || !plan_in_force() || !plugin)
        return 0;
    for (const ModResolution::Resource& resource : state().committed.resources)
        if (resource.package == plugin->package && resource.feature == plugin->feature && resource.id == resource_id)
            return copy_out(resource.path.string(), out, capacity);
    return 0;
}

int psx_mod_game_started(void)
{
    return g_diag_entries.fntrace_is_game_started() ? 1 : 0;
}

uint8_t psx_mod_read_byte(uint32_t address)
{
    return uint8_t(psx_read_byte(address));
}

uint16_t psx_mod_read_half(uint32_t address)
{
    return uint16_t(psx_read_half(address));
}

uint32_t psx_mod_read_word(uint32_t address)
{
    return psx_read_word(address);
}

void psx_mod_write_byte(uint32_t address, uint8_t value)
{
    psx_write_byte(address, value);
}

void psx_mod_write_half(uint32_t address, uint16_t value)
{
    psx_write_half(address, value);
}

void psx_mod_write_word(uint32_t address, uint32_t value)
{
    psx_write_word(address, value);
}

void psx_mod_write_code_word(uint32_t address, uint32_t value)
{
    psx_write_word(address, value);
    dirty_ram_mark_executable_range(address & kPhysMask, 4);
}

uint32_t psx_mod_alloc_guest_memory(uint32_t length, uint32_t alignment)
{
    return psx_mod_memory_alloc(length, alignment);
}

uint32_t psx_mod_alloc_gpu_dma_memory(uint32_t length, uint32_t alignment)
{
    return psx_mod_gpu_dma_memory_alloc(length, alignment);
}

int psx_mod_widescreen_x_margin(void)
{
    return psx_ws_x_margin();
}

int psx_mod_display_width(void)
{
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return info.width;
}

int psx_mod_display_height(void)
{
    GpuDisplayInfo info{};
    gpu_get_display_info(&info);
    return info.height;
}

} // extern "C"
