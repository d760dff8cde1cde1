// "psx.pgxp": precise geometry and perspective-correct texturing, and the CPU tracking
// mode from the package's "cpu_mode" option.
#include <cstring>

#include "runtime/mods/mod_builtin_plugins.h"
#include "runtime/mods/mod_plugin_api.h"
#include "runtime/mods/mod_services.h"

namespace DUREzavorV4 {

void builtin_pgxp_activate()
{
    gte_geometry_correction_set(1);
    gpu_texture_correction_set(1);
    char value[16];
    const bool cpu_mode = psx_mod_option_value("psx.enhancement.pgxp", "pgxp", "cpu_mode", value, sizeof value) == 1 &&
                          std::strcmp(value, "true") == 0;
    (void)pgxp_set_cpu_mode(cpu_mode ? 1 : 0);
}

void psx_register_builtin_pgxp_plugin()
{
    (void)psx_mod_register_activation_plugin("psx.pgxp", builtin_pgxp_activate);
}

namespace {
const bool s_registered = (psx_register_builtin_pgxp_plugin(), true);
}

} // namespace DUREzavorV4
