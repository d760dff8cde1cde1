// Model operations of settings that other consoles' hosts offer (integer scaling, an HD
// texture pack, MSU-1 music, a virtual stylus). This program's host offers none of them;
// the settings panels still draw and operate their rows for a host that does.
#pragma once

struct LauncherModel;

int launcher_model_virtual_stylus_available(const LauncherModel* model);
int launcher_model_virtual_stylus_enabled(const LauncherModel* model);
void launcher_model_toggle_virtual_stylus(LauncherModel* model);
void launcher_model_toggle_msu1(LauncherModel* model);
void launcher_model_set_msu1_dir(LauncherModel* model, const char* folder);
void launcher_model_toggle_integer_scale(LauncherModel* model);
void launcher_model_toggle_hdpack(LauncherModel* model);
void launcher_model_set_hdpack_dir(LauncherModel* model, const char* folder);

// Transfer Pak ports 0 .. the host's port count - 1; other ports are ignored.
void launcher_model_set_tpak_rom(LauncherModel* model, int port, const char* path);
void launcher_model_set_tpak_save(LauncherModel* model, int port, const char* path);
void launcher_model_clear_tpak(LauncherModel* model, int port);
int launcher_model_tpak_enabled(const LauncherModel* model, int port);
void launcher_model_toggle_tpak(LauncherModel* model, int port);
// Asks the host about every port's cartridge again (valid flags).
void launcher_model_tpak_refresh(LauncherModel* model);

// The cartridge battery save: import another file over it, or remove it; the previous
// save is kept beside it as "<save>.bak" first.
void launcher_model_import_sram(LauncherModel* model, const char* source);
void launcher_model_clear_sram(LauncherModel* model);

// Writes the MSU-1 patched copy of the medium beside it and selects it; or declines.
void launcher_model_apply_msu1_patch(LauncherModel* model);
void launcher_model_skip_msu1_patch(LauncherModel* model);

void launcher_model_set_solar_zip(LauncherModel* model, const char* text);
void launcher_model_set_solar_country(LauncherModel* model, const char* text);
void launcher_model_set_solar_source(LauncherModel* model, int fixed);
void launcher_model_set_solar_manual_step(LauncherModel* model, int level);
void launcher_model_set_solar_full_sun(LauncherModel* model, int irradiance);

void launcher_model_toggle_zapper_mouse(LauncherModel* model);
void launcher_model_toggle_zapper_crosshair(LauncherModel* model);

// The user's ROM patch; preparation (before Play) applies it to the verified medium and
// publishes the result in the host's cache. 1: Play may go on.
void launcher_model_set_rom_patch(LauncherModel* model, const char* path);
void launcher_model_clear_rom_patch(LauncherModel* model);
void launcher_model_toggle_rom_patch(LauncherModel* model);
int launcher_model_prepare_rom_patch(LauncherModel* model);
