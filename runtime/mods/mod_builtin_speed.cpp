// "psx.cd-speed" and "psx.fast-loading": the disc speed and the load acceleration, from
// the options of the packages that switch them on.
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "runtime/mods/mod_builtin_plugins.h"
#include "runtime/mods/mod_plugin_api.h"
#include "runtime/mods/mod_services.h"
#include "runtime/mods/mod_frontend_hooks.h"

namespace DUREzavorV4 {

namespace {

constexpr const char* kCdSpeedPackage = "psx.enhancement.cd-speed";
constexpr const char* kCdSpeedFeature = "cd-speed";
constexpr const char* kFastLoadingPackage = "psx.enhancement.fast-loading";
constexpr const char* kFastLoadingFeature = "fast-loading";

constexpr uint32_t kDefaultDivisor = 4;
constexpr uint32_t kDefaultInstantBudget = 32;
constexpr uint32_t kDefaultLoadMultiplier = 4;

bool option_is_true(const char* package, const char* feature, const char* option)
{
    char value[16];
    return psx_mod_option_value(package, feature, option, value, sizeof value) == 1 && std::strcmp(value, "true") == 0;
}

// A positive decimal count as the C library reads it (leading blanks and a sign allowed,
// nothing after the digits). A count too large for 32 bits saturates, so the front end
// sees it out of range and refuses it rather than a value cut to its low bits.
bool option_count(const char* package, const char* feature, const char* option, uint32_t& count)
{
    char value[32];
    if (psx_mod_option_value(package, feature, option, value, sizeof value) != 1)
        return false;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(value, &end, 10);
    if (end == value || *end != 0 || parsed <= 0)
        return false;
    count = (errno == ERANGE || uint64_t(parsed) > UINT32_MAX) ? UINT32_MAX : uint32_t(parsed);
    return true;
}

} // namespace

void builtin_cd_speed_activate()
{
    uint32_t count = 0;
    if (option_is_true(kCdSpeedPackage, kCdSpeedFeature, "instant")) {
        const bool given = option_count(kCdSpeedPackage, kCdSpeedFeature, "instant_budget", count);
        (void)g_mod_frontend_hooks.psx_mod_set_disc_speed(0, given ? count : kDefaultInstantBudget);
        return;
    }
    const bool given = option_count(kCdSpeedPackage, kCdSpeedFeature, "multiplier", count);
    (void)g_mod_frontend_hooks.psx_mod_set_disc_speed(given ? count : kDefaultDivisor, 0);
}

void builtin_fast_loading_activate()
{
    if (option_is_true(kFastLoadingPackage, kFastLoadingFeature, "uncapped")) {
        (void)g_mod_frontend_hooks.psx_mod_set_load_acceleration(0, 0);
        return;
    }
    uint32_t count = 0;
    const bool given = option_count(kFastLoadingPackage, kFastLoadingFeature, "multiplier", count);
    (void)g_mod_frontend_hooks.psx_mod_set_load_acceleration(given ? count : kDefaultLoadMultiplier, 0);
}

void psx_register_builtin_speed_plugins()
{
    (void)psx_mod_register_activation_plugin("psx.fast-loading", builtin_fast_loading_activate);
    (void)psx_mod_register_activation_plugin("psx.cd-speed", builtin_cd_speed_activate);
}

namespace {
const bool s_registered = (psx_register_builtin_speed_plugins(), true);
}

} // namespace DUREzavorV4
