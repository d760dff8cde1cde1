#include "launcher/launcher_console_ops.h"

#include "launcher/launcher_files.h"
#include "launcher/launcher_model.h"

namespace {

void flip(int32_t& flag)
{
    flag = flag == 0 ? 1 : 0;
}

} // namespace

int launcher_model_virtual_stylus_available(const LauncherModel* m)
{
    return m && m->info.virtual_stylus_offered ? 1 : 0;
}

int launcher_model_virtual_stylus_enabled(const LauncherModel* m)
{
    return m && m->info.virtual_stylus_offered && m->settings.virtual_stylus >= 0 ? 1 : 0;
}

void launcher_model_toggle_virtual_stylus(LauncherModel* m)
{
    if (m && m->info.virtual_stylus_offered)
        m->settings.virtual_stylus = m->settings.virtual_stylus >= 0 ? -1 : 1;
}

void launcher_model_toggle_msu1(LauncherModel* m)
{
    if (m && m->info.msu1_offered)
        flip(m->settings.msu1_enabled);
}

void launcher_model_set_msu1_dir(LauncherModel* m, const char* folder)
{
    if (m)
        lm_copy_text(m->settings.msu1_dir, folder);
}

void launcher_model_toggle_integer_scale(LauncherModel* m)
{
    if (m && m->info.integer_scale_offered)
        flip(m->settings.integer_scale);
}

void launcher_model_toggle_hdpack(LauncherModel* m)
{
    if (m && m->info.hdpack_offered)
        flip(m->settings.hdpack_enabled);
}

void launcher_model_set_hdpack_dir(LauncherModel* m, const char* folder)
{
    if (m)
        lm_copy_text(m->settings.hdpack_dir, folder);
}
