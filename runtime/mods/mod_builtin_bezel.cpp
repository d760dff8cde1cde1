// "psx.bezel": the bezel artwork the user chose for the package and feature that switch
// the plugin on.
#include "runtime/mods/mod_builtin_plugins.h"
#include "runtime/mods/mod_plugin_api.h"
#include "runtime/mods/mod_services.h"
#include "runtime/platform/log.h"
#include "runtime/mods/mod_frontend_hooks.h"

namespace DUREzavorV4 {

void builtin_bezel_activate()
{
    char path[1024] = {};
    if (psx_mod_current_resource_path("artwork", path, sizeof path) == 1) {
        (void)g_mod_frontend_hooks.psx_mod_set_bezel_artwork(path);
        return;
    }
    psx_log_info("bezel artwork enabled with no image selected");
}

void psx_register_builtin_bezel_plugin()
{
    (void)psx_mod_register_activation_plugin("psx.bezel", builtin_bezel_activate);
}

namespace {
const bool s_registered = (psx_register_builtin_bezel_plugin(), true);
}

} // namespace DUREzavorV4
