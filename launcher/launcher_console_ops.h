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
