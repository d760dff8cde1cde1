// The launcher's record of the netplay screens, inert until the netplay library fills it,
// and the defaults of the launcher's own netplay state.
#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"
#include "launcher/launcher_netplay.h"

namespace {

constexpr LauncherNetplayScreens s_none = {
    .start = [](LauncherModel*) {},
    .available = [](const LauncherModel*) { return false; },
    .draw_view = [](LauncherModel*, const LauncherTheme*) {},
    .draw_dialogs = [](LauncherModel*, const LauncherTheme*, int) {},
    .draw_host_modal = [](LauncherModel*, const LauncherTheme*) {},
    .draw_room_modal = [](LauncherModel*, const LauncherTheme*) {},
    .host_lobby = [](LauncherModel*) {},
    .open_network_settings = [](LauncherModel*) {},
    .refresh = [](LauncherModel*) {},
};

} // namespace

constinit LauncherNetplayScreens g_launcher_netplay_screens = s_none;

LauncherNetplayScreens launcher_netplay_screens_none()
{
    return s_none;
}

void lm_netplay_defaults(LauncherModel* m)
{
    if (!m)
        return;
    m->np.selected = -1;
    lm_copy_text(m->np.direct_port, "7777");
    // The match options' defaults: rollback on, delay 2, prediction 6.
    m->np.rollback = 1;
    m->np.input_delay = 2;
    m->np.input_prediction = 6;
}
